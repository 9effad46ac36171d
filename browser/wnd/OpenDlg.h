// COpenDlg: the File Open dialog with a panel that previews the selected image and shows its
// path, width and height; CBitmapPreview is the preview area.
#pragma once

#include <QFileDialog>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;

// Where a w x h image is drawn in a cw x ch preview: the whole image stretched to the largest
// size that fits inside the one-pixel frame, centred the other way.
QRect PreviewTargetRect(int w, int h, int cw, int ch);

class CBitmapPreview : public QWidget {
public:
    explicit CBitmapPreview(bool astronomy, QWidget* parent = nullptr);
    // True when an image with a width and height was loaded and is shown.
    bool LoadFile(const QString& path);
    void FreeImage();
    int imageWidth() const { return m_width; }
    int imageHeight() const { return m_height; }
    const QImage& image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_astronomy;
    QImage m_image; // reduced to the preview's size; the sizes are the file's own
    int m_width = 0, m_height = 0;
};

class COpenDlg : public QFileDialog {
public:
    // preview: the switch as the profile holds it; previewChanged stores a change.
    COpenDlg(bool astronomy, bool preview, std::function<void(bool)> previewChanged,
             QWidget* parent = nullptr);
    CBitmapPreview* preview() const { return m_preview; }
    QCheckBox* previewBox() const { return m_previewBox; }
    QString pathText() const;
    QString widthText() const;
    QString heightText() const;
    // The selection-change steps for a path (the dialog calls it on every change).
    void OnSelectionChanged(const QString& path);

private:
    void Clear();

    CBitmapPreview* m_preview;
    QCheckBox* m_previewBox;
    QLabel* m_path;
    QLabel* m_width;
    QLabel* m_height;
    std::function<void(bool)> m_previewChanged;
    QString m_current;
};
