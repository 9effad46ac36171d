// CTargetPage: the astronomy edition's list of observation targets on the preferences sheet:
// add (CTargetNameDlg), remove, move up and down, import from and export to ".tgt" files.
#pragma once

#include "ui/widgets/PreferencesSheet.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QTreeWidget;

// The edits of the list, without widgets. Each returns false when nothing changed.
struct TargetListEdit {
    QStringList names;
    // A name equal to an existing one (case-sensitive) is refused: the existing name.
    std::optional<QString> Add(const QString& name);
    bool MoveUp(int index);
    bool MoveDown(int index);
    bool Remove(int index);
};

class CTargetNameDlg : public QDialog {
public:
    explicit CTargetNameDlg(QWidget* parent = nullptr);
    QString name() const { return m_name; }
    QLineEdit* edit() const { return m_edit; }
    QPushButton* okButton() const { return m_ok; }
    void accept() override;

private:
    QString m_name;
    QLineEdit* m_edit;
    QPushButton* m_ok;
};

struct TargetPageHooks {
    std::function<void(const QString& text)> inform;
    // Runs the name dialog; the trimmed name on OK.
    std::function<std::optional<QString>()> askName;
    // File choosers: the chosen path, empty when cancelled.
    std::function<QString()> openFile;
    std::function<QString()> saveFile;
};

class CTargetPage : public CPreferencesPage {
public:
    CTargetPage(const PreferencesContext& context, TargetPageHooks hooks,
                QWidget* parent = nullptr);
    bool OnApply() override;

    void RefreshList(int select);
    void OnAdd();
    void OnRemove();
    void OnUp();
    void OnDown();
    void OnImport();
    void OnExport();
    const QStringList& names() const { return m_list.names; }
    void setHooks(TargetPageHooks hooks) { m_hooks = std::move(hooks); }
    QTreeWidget* list() const { return m_view; }
    QPushButton* button(int i) const { return m_buttons[i]; } // add remove up down import export

private:
    int selectedRow() const;
    void UpdateButtons();

    TargetListEdit m_list;
    TargetPageHooks m_hooks;
    std::function<void(const QStringList&)> m_setTargets;
    QTreeWidget* m_view;
    QPushButton* m_buttons[6];
};

// Registers the page unless a page of that name is registered already.
void RegisterTargetPage(std::function<TargetPageHooks(QWidget* page)> makeHooks);
