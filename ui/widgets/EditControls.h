// Edit controls that report Enter (and loss of focus) to their owner, and the edit with a
// browse button.
#pragma once

#include <QLineEdit>

#include <cstdint>
#include <functional>

class QAction;

// Enter sends the configured message number to the owner at once; every other key edits.
class CMFCEditWithReturn : public QLineEdit {
public:
    explicit CMFCEditWithReturn(QWidget* parent = nullptr);
    void setReturnMessage(uint32_t message, std::function<void(uint32_t message)> send);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    uint32_t m_message = 0;
    std::function<void(uint32_t)> m_send;
};

// Enter and loss of focus each post message 1174 to the owner, which then re-reads the value.
inline constexpr uint32_t MsgFocusEditCommit = 1174;
class CFocusEdit : public QLineEdit {
public:
    explicit CFocusEdit(QWidget* parent = nullptr);
    // Called later from the event loop, once per Enter and once per loss of focus.
    void setPostCommit(std::function<void()> post);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void post();
    std::function<void()> m_post;
};

// An edit with a browse button at its right end that picks a file or a folder.
class CMFCEditBrowseCtrlEx : public QLineEdit {
public:
    enum class Mode { None, File, Folder };
    explicit CMFCEditBrowseCtrlEx(QWidget* parent = nullptr);

    void EnableFileBrowseButton(const QString& filter = QStringLiteral("All Files|*.*||"));
    void EnableFolderBrowseButton();
    Mode mode() const { return m_mode; }
    QAction* browseAction() const { return m_browse; }

    // The browse button's action: refuses an illegal file name first, then opens the chooser
    // and takes its path.
    void OnBrowse();
    // Shows "ids_filenr" and rejects the name (false).
    bool OnIllegalFileName(const QString& name);

private:
    Mode m_mode = Mode::None;
    QString m_filter;
    QAction* m_browse = nullptr;
};

// Gives the browse button an image of 16 x 16 scaled to the screen DPI (used on screens of
// 144 DPI and more).
void LoadEditBrowseButtonImage(CMFCEditBrowseCtrlEx* edit);
