// The line profile: one modeless window of the program that plots the pixel values along the
// selected line or polyline of the image view it follows, with zoom, copy, capture, save,
// exports, background colour and the statistics line.
#pragma once

#include <QDialog>

class CGraphImpl;
class QToolBar;
class QAction;

class CProfileDlg : public QDialog {
public:
    explicit CProfileDlg(bool showStats, QWidget* parent = nullptr);
    ~CProfileDlg() override;

    // The one dialog (null before the first Line Profile command).
    static CProfileDlg* Instance();

    void RefreshProfile();
    void UpdateToolbarState();
    void OnCommand(int command);
    QWidget* boundView() const { return m_boundView; }
    void setBoundView(QWidget* view);
    CGraphImpl* graph() const { return m_graph; }
    QAction* action(int command) const;
    // Text export to a path (colour columns as chosen); false when it cannot be written.
    bool ExportTextTo(const QString& path, bool red, bool green, bool blue, bool brightness);

protected:
    void reject() override;

private:
    void OnExportText();
    void OnExportSheet();
    void OnSave();
    void OnCopy(bool toNewImage);

    CGraphImpl* m_graph = nullptr;
    QToolBar* m_toolbar = nullptr;
    QWidget* m_boundView = nullptr;
    bool m_tipPending = true;
};

// Creates the dialog on first use and shows it.
CProfileDlg* OpenProfileDialog();
// Refreshes the dialog when it is visible and follows view.
void RefreshProfileDialog(QWidget* view);
// A view going away: the dialog forgets it and keeps its curves.
void ForgetProfileView(QWidget* view);
