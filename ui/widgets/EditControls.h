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

// The longest path a path field keeps unless its owner sets another limit.
inline constexpr int DefaultPathLimit = 260;

// An edit with a browse button at its right end that picks a file or a folder.
class CMFCEditBrowseCtrlEx : public QLineEdit {
public:
    enum class Mode { None, File, NewFile, Folder };
    explicit CMFCEditBrowseCtrlEx(QWidget* parent = nullptr);

    // The button picks an existing file; on screens of 144 DPI and more it gets the scaled image.
    void EnableFileBrowseButton(const QString& filter = QStringLiteral("All Files|*.*||"));
    // The button names a file to be written (it need not exist); a name chosen without an
    // extension gets defaultExtension (".avi").
    void EnableNewFileBrowseButton(const QString& defaultExtension, const QString& filter);
    void EnableFolderBrowseButton();
    // Where the chooser starts while the field is empty or holds a relative name (which the
    // owner resolves below this folder).
    void SetBrowseBase(const QString& folder) { m_base = folder; }
    // The longest path the owner keeps (DefaultPathLimit unless set). The field itself takes any length, so
    // nothing typed or pasted is cut in silence: a longer path is refused with a message, by
    // the browse button here and by the owner on OK (PathTooLongText).
    void SetPathLimit(int units) { m_pathLimit = units; }
    int PathLimit() const { return m_pathLimit; }
    Mode mode() const { return m_mode; }
    QAction* browseAction() const { return m_browse; }

    // The browse button's action: refuses a file name no file may have first, then opens the
    // chooser at the field's file or folder (or the nearest existing folder above it) and takes
    // its answer as if typed (textEdited), so the owner's example and modified state follow; a
    // path longer than the field holds is refused with a message.
    void OnBrowse();
    // Shows "ids_filenr" and rejects the name (false).
    bool OnIllegalFileName(const QString& name);

private:
    void AddBrowseButton();

    Mode m_mode = Mode::None;
    QString m_filter;
    QString m_defaultExtension;
    QString m_base;
    int m_pathLimit = DefaultPathLimit;
    QAction* m_browse = nullptr;
};

// "ids_pathtoolong" for a limit: the message a path longer than a field keeps is refused with.
QString PathTooLongText(int limit);

// Gives the browse button an image of 16 x 16 scaled to the screen DPI (used on screens of
// 144 DPI and more).
void LoadEditBrowseButtonImage(CMFCEditBrowseCtrlEx* edit);
