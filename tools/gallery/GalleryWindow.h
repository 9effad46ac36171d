// The gallery's main window: toolbar, docking pane, status bar and one tab per group of
// controls, and the dialogs opened from it.
#pragma once

#include <QMainWindow>

#include <functional>
#include <memory>
#include <vector>

class CGraphImpl;
class QTabWidget;

// A dialog of the gallery, made on demand (shown modally, or grabbed for a screenshot).
struct GalleryDialog {
    QString name;
    std::function<std::unique_ptr<QWidget>(QWidget* parent)> make;
};

class GalleryWindow : public QMainWindow {
public:
    GalleryWindow();

    QTabWidget* tabs() const { return m_tabs; }
    const std::vector<GalleryDialog>& dialogs() const { return m_dialogs; }
    // Opens the colour popup of the sample colour button (for a screenshot).
    QWidget* OpenSamplePopup();

private:
    QWidget* makeControlsPage();
    QWidget* makeTreePage();
    QWidget* makeGraphsPage();
    QWidget* makeDialogsPage();
    void makeDialogs();

    QTabWidget* m_tabs;
    std::vector<GalleryDialog> m_dialogs;
    QWidget* m_colourButton = nullptr;
};
