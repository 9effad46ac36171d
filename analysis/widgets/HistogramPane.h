// The histogram pane: a vertical toolbar (pause, options, best fit, zoom, export) beside the
// histogram display; it shows the active image's histogram or follows a live camera.
#pragma once

#include <QDialog>
#include <QWidget>

#include <functional>

class CHistogramCtrl;
class QAction;
class QCheckBox;
class QComboBox;
class QToolBar;

// The camera object's histogram slot: registers (callback non-null) or unregisters.
using CameraHistogramCallback = void (*)(const uint32_t* counts, int32_t flags, void* context);
using CameraHistogramRegistrar =
    std::function<void(void* camera, CameraHistogramCallback callback, void* context)>;

class CHistogramPane : public QWidget {
public:
    CHistogramPane(CameraHistogramRegistrar registrar, QWidget* parent = nullptr);
    ~CHistogramPane() override;

    // The one pane of the program (null before it is made).
    static CHistogramPane* Instance();

    // A still image's counts; bitDepth 0 empties the graph.
    void ShowImageHistogram(int bitDepth, bool mono, const uint32_t* counts);
    // kind 1 with a camera follows it; kind 0 with a camera lets it go and keeps the curves;
    // kind −1: that camera closes (let go and emptied when it is the one followed); anything
    // else lets go and empties the graph.
    void AttachCamera(void* camera, int32_t kind);
    // The live window's own clean-up when its camera goes away.
    void ForgetCamera();
    // Follows the pane's visibility (registration while shown and not paused).
    void SetShown(bool shown);

    CHistogramCtrl* control() const { return m_ctrl; }
    bool paused() const { return m_paused; }
    void* camera() const { return m_camera; }
    QAction* action(int command) const;
    // Toolbar commands by id (31473 pause … 31659 export).
    void OnCommand(int command);
    void UpdateToolbarState();
    // Writes the export text of the shown counts to path; false when it cannot be written.
    bool ExportTo(const QString& path) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void Register(bool on);
    void OnExport();
    void OnOptions();

    CameraHistogramRegistrar m_registrar;
    CHistogramCtrl* m_ctrl = nullptr;
    QToolBar* m_toolbar = nullptr;
    void* m_camera = nullptr;
    bool m_shown = false;
    bool m_paused = false;
};

// The pane's options: Y axis linear or logarithmic, the statistics line.
class CHistogramOptionDlg : public QDialog {
public:
    CHistogramOptionDlg(bool linear, bool showStats, QWidget* parent = nullptr);
    bool linear() const;
    bool showStats() const;

private:
    QComboBox* m_axis;
    QCheckBox* m_stats;
};

// "%u %u" (grey) or "%u %u %u %u" (colour) a level, CR LF ended.
QByteArray HistogramExportText(const std::vector<uint32_t>& counts, int bins, bool mono);
