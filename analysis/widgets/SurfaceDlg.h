// The surface plot: a 24-bit image as a height field drawn with fixed-function OpenGL, turned
// and tilted with the left button or two sliders, panned with the right, zoomed with the wheel,
// with labelled axes and the render and lighting pages.
#pragma once

#include "analysis/SurfaceModel.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QOpenGLWidget>

#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QOpenGLFunctions_1_1;
class C3DDlg;

class C3DSurface : public QOpenGLWidget {
public:
    C3DSurface(const PackedDib* image, QWidget* parent = nullptr);
    ~C3DSurface() override;
    void ResetView();
    SurfaceState& state() { return m_state; }
    const SurfaceImageStats& stats() const { return m_stats; }
    const PackedDib* image() const { return m_image; }
    // Milliseconds of the last frame's drawing (for the redraw measurement).
    double lastFrameMs() const { return m_lastFrameMs; }
    // Repaints and times the redraw up to the shown frame (logged for the redraw measurement).
    void Redraw();

    // The angles changed by a drag or the first paint: the sliders follow.
    std::function<void()> onRotated;

protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;

private:
    void BuildGlyphTextures();
    void DrawAxes();
    void DrawLabel(const char* text, float x, float y, float z, float sx, float sy, float grey);
    void DrawMesh();
    void Vertex(const SurfaceGrid& g, size_t index, int32_t x, int32_t row, const Vec3* normal);

    const PackedDib* m_image;
    SurfaceImageStats m_stats;
    SurfaceState m_state;
    QOpenGLFunctions_1_1* m_gl = nullptr;
    std::array<unsigned, 13> m_glyphs{};
    bool m_glyphsBuilt = false;
    bool m_rotating = false, m_panning = false;
    QPoint m_last;
    SurfaceViewport m_viewport{};
    double m_lastFrameMs = 0;
    QElapsedTimer m_redrawTimer;
};

class CRenderModeDlg : public QWidget {
public:
    explicit CRenderModeDlg(C3DDlg* dlg);
    void SyncControls();
    void OnTrueColor();
    QRadioButton* mode[3];
    QCheckBox* polygon;
    QCheckBox* trueColour;
    QSlider* horizontal;
    QSlider* vertical;
    QLabel* horizontalLabel;
    QLabel* verticalLabel;

private:
    C3DDlg* m_dlg;
};

class CLightingDlg : public QWidget {
public:
    explicit CLightingDlg(C3DDlg* dlg);
    void SyncControls();
    void OnEnableLight();
    QCheckBox* enable;
    std::array<QSlider*, 6> sliders{};
    std::array<QLabel*, 6> labels{};

private:
    C3DDlg* m_dlg;
};

class C3DDlg : public QDialog {
public:
    C3DDlg(const PackedDib* image, QWidget* parent = nullptr);
    C3DSurface* surface() const { return m_surface; }
    CRenderModeDlg* renderPage() const { return m_render; }
    CLightingDlg* lightingPage() const { return m_lighting; }
    void SyncRotationControls();
    void OnReset();
    void OnToggleExpand();
    void OnAxisShown(bool shown);
    QSlider* turnSlider() const { return m_turn; }
    QSlider* tiltSlider() const { return m_tilt; }

private:
    C3DSurface* m_surface;
    CRenderModeDlg* m_render;
    CLightingDlg* m_lighting;
    QTabWidget* m_tabs;
    QPushButton* m_expand;
    QCheckBox* m_axis;
    QSlider* m_turn;
    QSlider* m_tilt;
    QLabel* m_turnLabel;
    QLabel* m_tiltLabel;
};
