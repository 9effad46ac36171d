// CFoldersPane: the folders pane, a folder tree with a small toolbar above it. The selected
// folder is the browser's folder; the pane keeps a back and forward history and remembers the
// folder from one run to the next.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAction;
class FolderTreeModel;
class QToolBar;
class QTimer;
class QTreeView;
class RegistryProfile;

struct FoldersPaneHost {
    RegistryProfile* profile = nullptr; // may be null (tests)
    // Opens (or activates) the browser window.
    std::function<void()> activateBrowser;
    // The selection changed: the browse view reloads when it exists.
    std::function<void()> folderChanged;
    // The capture folder (create: made when missing); empty when there is none.
    std::function<QString(bool create)> captureFolder;
    // The capture library's recording folder; empty when it has none.
    std::function<QString()> recordingFolder;
    // The desktop shows a folder.
    std::function<void(const QString& folder)> openFolder;
};

namespace FoldersCmd {
inline constexpr uint32_t Back = 30204;
inline constexpr uint32_t Forward = 30205;
inline constexpr uint32_t GoToCapture = 30206;
inline constexpr uint32_t Browse = 30207;
inline constexpr uint32_t OpenCapture = 31569;
inline constexpr uint32_t OpenRecording = 31570;
} // namespace FoldersCmd

class CFoldersPane : public QWidget {
public:
    explicit CFoldersPane(FoldersPaneHost host, QWidget* parent = nullptr);

    // GetSelectedFolder: the selected folder with a trailing separator; empty when none.
    QString GetSelectedFolder() const;
    // Selects a folder in the tree, expanding down to it (its path by its bytes, as
    // FileNameText.h keeps them). False when it does not exist.
    bool SelectFolder(const QString& folder);
    void RunCommand(uint32_t id);
    bool CommandEnabled(uint32_t id) const;
    QTreeView* tree() const { return m_tree; }
    QAction* action(uint32_t id) const;
    const QStringList& backHistory() const { return m_back; }
    const QStringList& forwardHistory() const { return m_forward; }
    // Settings\DblclickFolders, read at start-up.
    void setDoubleClickOpensBrowser(bool on) { m_doubleClickOpens = on; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnSelectionChanged();
    // Scrolls the tree to the folder being revealed while it is still the selected one.
    void RevealSelectedFolder();
    // Rows of that folder came or moved: the revealed folder is looked for again once the
    // model is done with them.
    void OnFolderRowsChanged(const QString& folder);
    void UpdateActions();
    void UpdateToolTips();
    bool SaveCurrentDirectory() const;

    FoldersPaneHost m_host;
    QToolBar* m_toolbar;
    QTreeView* m_tree;
    FolderTreeModel* m_model;
    QStringList m_back;    // newest at the back; the last entry is the folder selected now
    QStringList m_forward; // newest at the back
    bool m_doubleClickOpens = true;
    // The folder SelectFolder last chose: folders that appear on the way to it (or a tree laid
    // out later) move it, so the tree scrolls to it again until the user scrolls, clicks or
    // types in the tree.
    QString m_revealing;
    QTimer* m_revealTimer;
};
