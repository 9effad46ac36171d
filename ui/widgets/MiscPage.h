// CMiscPage: the miscellaneous settings as one tree of groups, check boxes, radio groups and
// value items, the last page of the preferences sheet.
#pragma once

#include "ui/MiscSettings.h"
#include "ui/widgets/PreferencesSheet.h"

#include <functional>
#include <map>
#include <vector>

class CTreeOptionsCtrl;
class QTreeWidgetItem;

struct MiscPageHooks {
    // The values as the running program holds them (the page reads the rest from the profile).
    MiscValues values;
    // The languages of the localisation library and the OpenCL devices of the processing
    // library (name, key); an empty device list shows the OpenCL choice disabled.
    std::vector<I18nLanguage> languages;
    std::vector<std::pair<QString, QString>> openclDevices;
    // Apply wrote the profile: the program takes the values that act at once.
    std::function<void(const MiscValues& before, const MiscValues& after, const MiscEffects&)>
        applied;
};

class CMiscPage : public CPreferencesPage {
public:
    static constexpr int TreeId = 1187;

    CMiscPage(const PreferencesContext& context, MiscPageHooks hooks, QWidget* parent = nullptr);
    // Checks the numbers, writes the profile and hands the program what changed. Nothing is
    // written before: Cancel leaves every stored value as it was.
    bool OnApply() override;

    CTreeOptionsCtrl* tree() const { return m_tree; }
    // The values the tree shows now.
    MiscValues ReadTree() const;
    const MiscValues& appliedValues() const { return m_values; }
    // A group heading or value item by its language key (null when the edition has none).
    QTreeWidgetItem* item(const char* key) const;

private:
    void BuildTree();
    QTreeWidgetItem* group(const char* key, int image, QTreeWidgetItem* parent,
                           const QString& text = {});
    QTreeWidgetItem* check(const char* key, QTreeWidgetItem* parent, bool on);
    QTreeWidgetItem* radios(QTreeWidgetItem* parent, const QStringList& texts, int selected);
    QTreeWidgetItem* valueItem(const char* key, const QString& caption, QTreeWidgetItem* parent,
                               int value);
    int radioIndex(const char* key) const;
    bool checked(QTreeWidgetItem* item) const;
    void refuseNumber(QTreeWidgetItem* item, MiscIntRange range);
    // Refuses a number field holding anything but a whole number ("2,5", "1e3", "8a1"), which
    // reading its leading digits would take for another number. False when one did.
    bool refuseNotWholeNumbers();

    const RegistryProfile* m_profile;
    bool m_astro;
    MiscPageHooks m_hooks;
    MiscValues m_values; // as last applied
    CTreeOptionsCtrl* m_tree;
    std::map<QString, QTreeWidgetItem*> m_items;
    // The number fields, in the tree's order.
    std::vector<QTreeWidgetItem*> m_numberItems;
    std::vector<QTreeWidgetItem*> m_panelItems;
};

// Puts the page into the preferences sheet; the hooks are made when the sheet makes the page.
void RegisterMiscPage(std::function<MiscPageHooks(const PreferencesContext&)> makeHooks);
