// Window ▸ Windows...: the open document windows in a list, to activate, save or close
// several at once.
#pragma once

#include <QDialog>

#include <cstdint>
#include <map>
#include <vector>

class QLabel;
class QListWidget;
class CMdiTabGroups;
class QMdiSubWindow;
class QPushButton;

class CMFCWindowsManagerDialogEx : public QDialog {
public:
    // Control ids of the buttons.
    static constexpr int Activate = 16920;
    static constexpr int Save = 16921;
    static constexpr int CloseWindows = 16922;
    static constexpr int TileHorizontal = 16924;
    static constexpr int Minimize = 16925;
    static constexpr int Cascade = 16926;
    static constexpr int TileVertical = 16928;

    explicit CMFCWindowsManagerDialogEx(CMdiTabGroups* area, QWidget* parent = nullptr);

    QListWidget* list() const { return m_list; }
    QLabel* label() const { return m_label; }
    // Null for an id without a button. OK has no id and is reached through okButton().
    QPushButton* button(int id) const;
    QPushButton* okButton() const { return m_ok; }

private:
    void fill();
    void updateButtons();
    // The selected windows from top to bottom of the list.
    std::vector<QMdiSubWindow*> selected() const;
    void activateSelected();
    void saveSelected();
    void closeSelected();
    // Takes Cascade, TileHorizontal, TileVertical or Minimize; the clicked handler sends it every
    // id it does not handle itself.
    void arrange(int id);

    // Not owned, and may be null.
    CMdiTabGroups* m_area;
    QListWidget* m_list = nullptr;
    QLabel* m_label = nullptr;
    QPushButton* m_ok = nullptr;
    // Keyed by the ids above and filled once in the constructor. updateButtons() dereferences
    // entries without a check, so each id it uses needs a button.
    std::map<int, QPushButton*> m_buttons;
};
