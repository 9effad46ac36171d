// The toolbar customisation dialog: the menus' commands by category, dragged from its list
// onto the main toolbar. While it is open the toolbar takes drops and its menu buttons do not
// open their menus; it deletes itself when closed.
#pragma once

#include <QDialog>
#include <QMimeData>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QListWidget;
class QMenuBar;
class QToolBar;

// One category of the Commands page: a top-level menu's commands, or all of them.
struct CommandCategory {
    QString name;
    std::vector<std::pair<uint32_t, QString>> commands; // id, shown text
};

// The categories of a menu bar: one per top-level menu (its commands and those of its
// submenus, each once), then the all-commands category under allName, sorted by text.
std::vector<CommandCategory> MenuCommandCategories(const QMenuBar* bar, const QString& allName);

// The drag format of a command taken from the dialog's list.
inline constexpr char ToolbarCommandMime[] = "application/x-orbelund-toolbar-command";
QMimeData* ToolbarCommandMimeData(uint32_t id);

class CMFCToolBarsCustomizeDialogEx : public QDialog {
public:
    // dropped is asked to place a command on the toolbar before the action at a toolbar
    // position (null for the end); customising is told when the mode starts and ends.
    CMFCToolBarsCustomizeDialogEx(QWidget* frame, const QMenuBar* menus, QToolBar* toolbar,
                                  std::function<void(uint32_t, QAction*)> dropped,
                                  std::function<void(bool)> customising);
    ~CMFCToolBarsCustomizeDialogEx() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCategory(int row);

    // Held as a widget: the filter still sees the bar's events while the bar is taken apart,
    // when it is no longer a toolbar.
    QPointer<QWidget> m_toolbar;
    std::function<void(uint32_t, QAction*)> m_dropped;
    std::function<void(bool)> m_customising;
    std::vector<CommandCategory> m_categories;
    QListWidget* m_categoryList = nullptr;
    QListWidget* m_commandList = nullptr;
};
