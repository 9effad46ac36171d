// Small modal dialogs shared by several windows: image DPI, the capture wait countdown, the
// name entry, and the start of an extra program named by the OEM file.
#pragma once

#include <QDialog>
#include <QElapsedTimer>

#include <cstdint>

class CSpinButtonCtrl;
class QLabel;
class QLineEdit;
class QPushButton;

// The image-DPI dialog: an unsigned number with a spin control.
class CDpiDlg : public QDialog {
public:
    explicit CDpiDlg(int32_t dpi, QWidget* parent = nullptr);
    int32_t dpi() const { return m_dpi; }
    QLineEdit* edit() const { return m_edit; }
    CSpinButtonCtrl* spin() const { return m_spin; }
    void accept() override;

private:
    int32_t m_dpi;
    QLineEdit* m_edit;
    CSpinButtonCtrl* m_spin;
};

// The countdown shown while the capture library waits; it ends by itself at the first tick
// after the wait has passed.
class CWaitDlg : public QDialog {
public:
    explicit CWaitDlg(uint32_t waitMs, QWidget* parent = nullptr);
    uint32_t waitMs() const { return m_waitMs; }
    QLabel* countLabel() const { return m_count; }
    // One tick of timer 1 with the elapsed time (tests drive it directly).
    void OnTick(uint32_t elapsedMs);

private:
    uint32_t m_waitMs;
    QElapsedTimer m_start;
    QLabel* m_count;
};

// Runs the wait dialog modally (the capture library's wait callback).
void ShowWaitDialog(int32_t waitMs);

// The base behaviour of every one-line name dialog: the name trimmed, OK only with a name
// when one is required.
class CNameDlg : public QDialog {
public:
    CNameDlg(const QString& title, const QString& name, bool requireName,
             QWidget* parent = nullptr);
    QString name() const { return m_name; }
    QLineEdit* edit() const { return m_edit; }
    QPushButton* okButton() const { return m_ok; }

protected:
    virtual void OnChangeName();

private:
    bool m_requireName;
    QString m_name;
    QLineEdit* m_edit;
    QPushButton* m_ok;
};

// The path of an extra program: the parent folder of the program's folder joined with the
// entry's x64 path, or its x86 path when that is empty; empty without a program folder.
QString ExtraProgramPath(const QString& programFolder, const QString& x64, const QString& x86);
// Opens it: a program is started with no arguments (never through a shell), any other file
// with the desktop's program for it. False when nothing could be started.
bool OpenExtraProgram(const QString& path);
