// CMiscPage: builds the settings tree once, reads it back on Apply, checks the numbers and
// writes the profile.
#include "ui/widgets/MiscPage.h"

#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "platform/win/RegistryProfile.h"
#include "ui/UiStyle.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DialogMessages.h"
#include "ui/widgets/TreeOptionsEditors.h"

#include <QStyle>
#include <QVBoxLayout>

namespace {

// The same key strings caption the tree here and index m_items, so a caption's language key is
// also the name ReadTree looks its item up by.
QString T(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// Images of the page's list: 0 the base of check boxes and radios, then the group icons.
enum MiscIcon {
    // The numbers are positions in the icon list BuildTree hands to SetImageList, so a new
    // enumerator needs an icon at the same place there. IconBase is an empty QIcon and
    // IconPrivacy, 7, is the eighth and last entry.
    IconBase = 0,
    IconFolder,
    IconSettings,
    IconValue,
    IconDisplay,
    IconCamera,
    IconLanguage,
    IconPrivacy
};

// The order carries the setting: uiStyle is the index of the selected name when the tree is built
// and when it is read, so 2 means "Visual Studio 2008". Sorting or inserting names would change
// what a stored number selects. A list shorter than UiStyleCount still compiles and ends in null
// names.
const char* const UiStyleNames[UiStyleCount] = {
    "Windows", "Windows 7",          "Visual Studio 2008", "Luna Blue", "Obsidian Black",  "Aqua",
    "Silver",  "Visual Studio 2005", "Office 2003",        "Office XP", "Visual Studio 97"};

// Both texts go into one arg call, which fills the markers in a single pass, so a percent marker
// inside the first translated text is not taken for the place of the second.
QString WithNote(const char* key, const char* note)
{
    return QStringLiteral("%1 (%2)").arg(T(key), T(note));
}

} // namespace

CMiscPage::CMiscPage(const PreferencesContext& context, MiscPageHooks hooks, QWidget* parent)
    : CPreferencesPage(parent), m_profile(context.profile), m_astro(context.astro),
      m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("IDD_MISC"));
    // Read from m_hooks because the hooks parameter has already been moved from. BuildTree takes
    // its starting values from m_values, so this copy has to come before it.
    m_values = m_hooks.values;
    m_tree = new CTreeOptionsCtrl(this);
    SetControlId(m_tree, TreeId);
    m_tree->SetSeparator(QStringLiteral(": "));
    m_tree->SetFlatCheckBoxes(false);
    m_tree->SetFlatRadioButtons(false);
    m_tree->SetToggleOnlyOnGlyph(true);
    m_tree->SetFocusEditorOnCreation(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree, 1);
    BuildTree();
    // Installed after BuildTree, so filling the tree cannot reach SetModified through this
    // callback and the page starts unmodified.
    m_tree->setOwnerNotify([this](const TreeOptionsNotify& n) {
        if (n.controlId == TreeId)
            SetModified();
    });
}

// Check boxes, groups and value items are found here; radio buttons are not, as only their parent
// group has a key. ReadTree depends on the null result to leave a setting alone when its item was
// not built.
QTreeWidgetItem* CMiscPage::item(const char* key) const
{
    const auto it = m_items.find(QString::fromLatin1(key));
    return it == m_items.end() ? nullptr : it->second;
}

// An empty text means the translated key itself is the heading. The item is filed under the plain
// key either way, so a heading with a note, such as the white balance one, is still found by
// "ids_whitebalance".
QTreeWidgetItem* CMiscPage::group(const char* key, int image, QTreeWidgetItem* parent,
                                  const QString& text)
{
    QTreeWidgetItem* g = m_tree->InsertGroupItem(text.isEmpty() ? T(key) : text, image, parent);
    m_items[QString::fromLatin1(key)] = g;
    return g;
}

QTreeWidgetItem* CMiscPage::check(const char* key, QTreeWidgetItem* parent, bool on)
{
    QTreeWidgetItem* c = m_tree->InsertCheckBox(T(key), parent, on);
    m_items[QString::fromLatin1(key)] = c;
    return c;
}

// A button's position is its value: the one at index selected is ticked, and a selected outside
// the list ticks none. With rgbGain true the caller passes 1, which ticks the second text, and
// ReadTree gets 1 back from radioIndex.
QTreeWidgetItem* CMiscPage::radios(QTreeWidgetItem* parent, const QStringList& texts, int selected)
{
    for (int i = 0; i < texts.size(); ++i)
        m_tree->InsertRadioButton(texts[i], parent, i == selected);
    return parent;
}

// Makes an item whose text is edited as a number and files it in m_numberItems, the list
// refuseNotWholeNumbers walks. A number field made without this helper would miss that check.
// Callers wanting a spin button change the kind and button class afterwards.
QTreeWidgetItem* CMiscPage::valueItem(const char* key, const QString& caption,
                                      QTreeWidgetItem* parent, int value)
{
    QTreeWidgetItem* v = m_tree->InsertGroupItem(caption, IconValue, parent);
    m_tree->SetItemEditor(v, &CTreeOptionsNumEdit::Class);
    m_tree->ItemData(v)->kind = TOK_NUMBEREDIT;
    m_tree->SetEditText(v, QString::number(value));
    m_items[QString::fromLatin1(key)] = v;
    m_numberItems.push_back(v);
    return v;
}

// Settings that do not apply are left out of the tree rather than hidden, so their keys never
// enter m_items. An item added under a new condition therefore needs ReadTree to cope with its
// absence.
void CMiscPage::BuildTree()
{
    const QStyle* s = style();
    m_tree->SetImageList(
        {QIcon(), s->standardIcon(QStyle::SP_DirIcon),
         s->standardIcon(QStyle::SP_FileDialogDetailedView),
         s->standardIcon(QStyle::SP_FileDialogInfoView), s->standardIcon(QStyle::SP_DesktopIcon),
         s->standardIcon(QStyle::SP_ComputerIcon), s->standardIcon(QStyle::SP_MessageBoxQuestion),
         s->standardIcon(QStyle::SP_DialogResetButton)});
    const MiscValues& v = m_values;
    const bool micro = !m_astro;

    // Without this item ReadTree finds no key and passes the splash value through unchanged.
    if (v.splashExists)
        check("ids_miscsplash", nullptr, v.splash);
    check("ids_miscscreensaver", nullptr, v.screenSaver);
    if (m_astro)
        check("ids_fnew", nullptr, v.focusNew);
    if (micro) {
        QTreeWidgetItem* wb = group("ids_whitebalance", IconCamera, nullptr,
                                    WithNote("ids_whitebalance", "ids_miscte"));
        radios(wb, {T("ids_temptint"), T("ids_rgbgain")}, v.rgbGain ? 1 : 0);
    }

    QTreeWidgetItem* ae = group("ids_autoe", IconCamera, nullptr);
    QTreeWidgetItem* policy = group("ids_policy", IconSettings, ae);
    // The four texts stand for policies 0 to 3 in this order; ReadTree clamps the index to the
    // same range.
    radios(policy, {T("ids_ae0"), WithNote("ids_ae1", "ids_default"), T("ids_ae2"), T("ids_ae3")},
           v.aePolicy);
    // The first arg call fills %1 and %2 together, and each later one fills the lowest marker
    // left. A default of 120 thus ends the caption in "120ms)".
    valueItem("ids_aeexpmax",
              QStringLiteral("%1 (%2:[%3, %4], %5:%6ms)")
                  .arg(T("ids_aeexpmax"), T("ids_range"))
                  .arg(MiscAeExpTimeRange.min)
                  .arg(MiscAeExpTimeRange.max)
                  .arg(T("ids_default"))
                  .arg(v.aeDefaultExpTime),
              ae, v.aeMaxExpTime);
    // The gain limits depend on the default gain. OnApply works them out again from the same
    // field, which ReadTree copies unchanged, so the caption and the refusal message name the same
    // limits.
    const MiscIntRange gain = MiscAeGainRange(v.aeDefaultGain);
    // The last percent sign is followed by a bracket, not a digit, so arg leaves it as text: a
    // default of 100 shows as "100%)".
    valueItem("ids_aegainmax",
              QStringLiteral("%1 (%2:[%3, %4], %5:%6%)")
                  .arg(T("ids_aegainmax"), T("ids_range"))
                  .arg(gain.min)
                  .arg(gain.max)
                  .arg(T("ids_default"))
                  .arg(v.aeDefaultGain),
              ae, v.aeMaxGain);
    QTreeWidgetItem* threshold = valueItem("ids_threshold",
                                           QStringLiteral("%1 (%2:[%3, %4], %5:%6)")
                                               .arg(T("ids_threshold"), T("ids_range"))
                                               .arg(MiscAeThresholdRange.min)
                                               .arg(MiscAeThresholdRange.max)
                                               .arg(T("ids_default"))
                                               .arg(5),
                                           ae, v.aeThreshold);
    // valueItem made this a plain number edit; the kind and button class are replaced here, while
    // the item stays in m_numberItems and is still checked as a whole number.
    m_tree->ItemData(threshold)->kind = TOK_EDITSPIN;
    m_tree->ItemData(threshold)->buttonClass = &CTreeOptionsSpinCtrlAeThreshold::Class;

    if (micro) {
        QTreeWidgetItem* tft = group("ids_misctft", IconFolder, nullptr);
        check("ids_misctftremind", tft, v.remindSaveNotSft);
        check("ids_miscbmp", tft, v.bmp);
        check("ids_csvutf8", tft, v.csvUtf8);
    }
    QTreeWidgetItem* stamp = group("ids_timestamp", IconSettings, nullptr);
    check("ids_timestamptxt", stamp, v.timestampTxt);
    QTreeWidgetItem* unit = group("ids_tempunit", IconCamera, nullptr);
    // Celsius is the first button, so true maps to index 0; ReadTree compares with 0 to undo this.
    radios(unit,
           {WithNote("ids_celsius", "ids_ucelsius"), WithNote("ids_fahrenheit", "ids_ufahrenheit")},
           v.centigrade ? 0 : 1);

    QTreeWidgetItem* panes = group("ids_miscsidebar", IconDisplay, nullptr);
    if (micro)
        check("ids_miscsidebarmeasurement", panes, v.autoMeasurePane);
    check("ids_miscsidebarfolders", panes, v.autoFoldersPane);
    check("ids_miscsidebarbrowse", panes, v.dblclickFolders);
    check("ids_miscsidebarcamerastartup", panes, v.startupCameraPane);

    QTreeWidgetItem* stitch =
        group("ids_stitch", IconFolder, nullptr, WithNote("ids_stitch", "ids_video"));
    check("ids_stitchautocrop", stitch, v.stitchAutoCrop);
    check("ids_stitchexpdis", stitch, v.stitchDisableAutoExpo);
    check("ids_stitchres", stitch, v.stitchRes);
    // The flag runs against the index: true ticks button 0 and false button 1. ReadTree tests for
    // 0, so swapping the two texts would need both places changed.
    radios(group("ids_stitchscroll", IconSettings, stitch), {T("ids_aggr"), T("ids_pasi")},
           v.stitchScrollMode ? 0 : 1);
    radios(group("ids_lbkclr", IconSettings, stitch),
           {T("ids_cpattern"), T("ids_white"), T("ids_black")}, v.stitchBackground);

    if (micro) {
        QTreeWidgetItem* edf =
            group("ids_edf", IconFolder, nullptr, WithNote("ids_edf", "ids_video"));
        check("ids_edfexpdis", edf, v.edfDisableAutoExpo);
        check("ids_edfres", edf, v.edfRes);
        radios(group("ids_edfmethod", IconSettings, edf, T("ids_edfmethod") + u':'),
               {T("ids_edfc"), T("ids_edfw"), T("ids_edfs")}, v.edfMethod);
        // edfSize holds the position in this list, not the percentage: 0 is 40%, 3 is 25% and 6 is
        // 10%. A size added in the middle would shift the meaning of the values after it.
        radios(group("ids_edfsize", IconSettings, edf),
               {QStringLiteral("40%"), QStringLiteral("35%"), QStringLiteral("30%"),
                QStringLiteral("25%"), QStringLiteral("20%"), QStringLiteral("15%"),
                QStringLiteral("10%")},
               v.edfSize);
        QTreeWidgetItem* exportGroup = group("ids_exportmea", IconFolder, nullptr);
        check("ids_exportshowdlg", exportGroup, v.exportShowDlg);
        QTreeWidgetItem* external = group("ids_external", IconSettings, nullptr);
        // Built by hand because it holds a program path, not a number. It stays out of
        // m_numberItems, where its text would be refused as no whole number, and so has to be
        // entered in m_items here.
        QTreeWidgetItem* exe = m_tree->InsertGroupItem(T("ids_exe"), IconValue, external);
        m_tree->SetExternalProgramEditor(exe);
        m_tree->SetEditText(exe, v.external);
        m_items[QStringLiteral("ids_exe")] = exe;
    }

    radios(group("ids_zoom", IconSettings, nullptr), {T("ids_zoomnoctrl"), T("ids_zoomctrl")},
           v.ctrlZoom ? 1 : 0);

    QTreeWidgetItem* panels = group("ids_shcsidebar", IconCamera, nullptr);
    for (const MiscCameraPanel& p : MiscCameraPanels(m_astro)) {
        const QString text = StripMnemonic(T(p.textKey));
        // Panel 0 is shown ticked and cannot be changed. It is not added to m_panelItems, so
        // ReadTree reports no tick for it.
        if (p.panel == 0) {
            m_tree->SetCheckEnable(m_tree->InsertCheckBox(text, panels, true), false);
            continue;
        }
        // A panel without an entry in v.panels counts as visible. If a panel is listed twice, the
        // later entry wins.
        bool visible = true;
        for (const MiscPanelTick& t : v.panels)
            if (t.panel == p.panel)
                visible = t.visible;
        // The panel number travels with the item as its user data; ReadTree takes it from there,
        // so the order of the panels does not matter when they are read back.
        m_panelItems.push_back(m_tree->InsertCheckBox(text, panels, visible, p.panel));
    }

    if (micro) {
        QTreeWidgetItem* cursor = group("ids_cursor", IconDisplay, nullptr);
        // The stored value starts at -1 for none, hence the added 1: -1 ticks button 0, 5 ticks
        // button 6, and a stored 9 is first clamped to 5. ReadTree converts the index back with
        // CursorHvFromIndex.
        radios(group("ids_cursorcross", IconSettings, cursor),
               {T("ids_none"), T("ids_crosssingle"), T("ids_cross1"), T("ids_cross3"),
                T("ids_cross5"), T("ids_cross7"), T("ids_cross9")},
               std::clamp(v.cursorHv, -1, 5) + 1);
        radios(group("ids_type", IconSettings, cursor),
               {T("ids_cursorcross"), T("ids_cursorcrosshair"), T("ids_cursorpoint"),
                T("ids_cursornull")},
               std::clamp(v.cursorType, 0, 3));
    }

    QStringList styles;
    for (const char* name : UiStyleNames)
        styles << QString::fromLatin1(name);
    radios(group("ids_miscuistyle", IconDisplay, nullptr), styles, v.uiStyle);

    QTreeWidgetItem* lang =
        group("ids_misclang", IconLanguage, nullptr, WithNote("ids_misclang", "ids_miscte"));
    // The default choice is put ahead of the library's languages, so the buttons are one longer
    // than the list. MiscLanguageIndex and MiscLanguageAt get the same m_hooks.languages, which
    // must keep its order while the page lives.
    radios(lang, QStringList{T("ids_default")} + MiscLanguageTexts(m_hooks.languages),
           MiscLanguageIndex(m_hooks.languages, v.language));

    QTreeWidgetItem* cl =
        group("ids_miscopencl", IconSettings, nullptr, WithNote("ids_miscopencl", "ids_miscte"));
    // With no device the choice is shown as No and both buttons are disabled. ReadTree tests the
    // same list and then keeps the stored OpenCL values, so opening the page on such a machine
    // does not switch the setting off.
    if (m_hooks.openclDevices.empty()) {
        radios(cl, {T("ids_no"), T("ids_yes")}, 0);
        for (int i = 0; i < cl->childCount(); ++i)
            m_tree->SetRadioEnable(cl->child(i), false);
    } else {
        // Button 0 is No and device i sits at i + 1. When OpenCL is on but the stored key is empty
        // or matches no device, the first device is ticked; a match with the second of two devices
        // gives 2.
        int selected = 0;
        if (v.opencl) {
            selected = 1;
            for (size_t i = 0; i < m_hooks.openclDevices.size(); ++i)
                if (!v.openclDev.isEmpty() && m_hooks.openclDevices[i].second == v.openclDev)
                    selected = int(i) + 1;
        }
        QStringList texts{T("ids_no")};
        for (const auto& [name, key] : m_hooks.openclDevices)
            texts << QStringLiteral("%1 (%2)").arg(T("ids_yes"), name);
        radios(cl, texts, selected);
    }

    QTreeWidgetItem* privacy = group("ids_miscprivacy", IconPrivacy, nullptr);
    QTreeWidgetItem* recent =
        valueItem("ids_miscrecent", T("ids_miscrecent"), privacy, v.maxRecentFiles);
    m_tree->ItemData(recent)->kind = TOK_EDITSPIN;
    m_tree->ItemData(recent)->buttonClass = &CTreeOptionsSpinCtrlRecentFiles::Class;
    check("ids_miscclear", privacy, v.clearRecentFiles);
    check("ids_miscrestore", privacy, v.saveCurrentDirectory);

    // Every group opens; a tree of headings alone would hide what the page is for.
    m_tree->expandAll();
    m_tree->scrollToTop();
}

// A null item, or one whose state GetCheck does not fill in, counts as off.
bool CMiscPage::checked(QTreeWidgetItem* it) const
{
    bool on = false;
    if (it)
        m_tree->GetCheck(it, on);
    return on;
}

// A missing group also gives 0, which is a real choice for the radio groups. Callers whose group
// may be absent must test item() first, or they would overwrite the setting with its first choice.
int CMiscPage::radioIndex(const char* key) const
{
    int index = 0;
    if (QTreeWidgetItem* g = item(key))
        m_tree->GetRadioIndex(g, index);
    return index;
}

MiscValues CMiscPage::ReadTree() const
{
    // Starting from the last applied values means that whatever has no item in this edition, and
    // fields the page does not show, such as the default gain, come through unchanged.
    MiscValues v = m_values;
    auto flag = [this](const char* key, bool& value) {
        if (QTreeWidgetItem* it = item(key))
            value = checked(it);
    };
    auto number = [this](const char* key, int32_t& value) {
        if (QTreeWidgetItem* it = item(key)) {
            // The editor function works on an int, so the value goes through a local one, which
            // starts with the present number.
            int n = value;
            DDX_TreeEditInt(true, m_tree, it, n);
            value = n;
        }
    };
    flag("ids_miscsplash", v.splash);
    flag("ids_miscscreensaver", v.screenSaver);
    flag("ids_fnew", v.focusNew);
    // Guarded because radioIndex would answer 0 for the missing group and turn a stored rgbGain
    // off.
    if (item("ids_whitebalance"))
        v.rgbGain = radioIndex("ids_whitebalance") == 1;
    v.aePolicy = std::clamp(radioIndex("ids_policy"), 0, 3);
    number("ids_aeexpmax", v.aeMaxExpTime);
    number("ids_aegainmax", v.aeMaxGain);
    number("ids_threshold", v.aeThreshold);
    flag("ids_misctftremind", v.remindSaveNotSft);
    flag("ids_miscbmp", v.bmp);
    flag("ids_csvutf8", v.csvUtf8);
    flag("ids_timestamptxt", v.timestampTxt);
    v.centigrade = radioIndex("ids_tempunit") == 0;
    flag("ids_miscsidebarmeasurement", v.autoMeasurePane);
    flag("ids_miscsidebarfolders", v.autoFoldersPane);
    flag("ids_miscsidebarbrowse", v.dblclickFolders);
    flag("ids_miscsidebarcamerastartup", v.startupCameraPane);
    flag("ids_stitchautocrop", v.stitchAutoCrop);
    flag("ids_stitchexpdis", v.stitchDisableAutoExpo);
    flag("ids_stitchres", v.stitchRes);
    v.stitchScrollMode = radioIndex("ids_stitchscroll") == 0;
    v.stitchBackground = radioIndex("ids_lbkclr");
    // The "ids_edf" group stands for everything BuildTree makes only when micro is true, including
    // the export, external program and cursor items. Moving one of those out of that condition
    // means taking it out of this block too.
    if (item("ids_edf")) {
        flag("ids_edfexpdis", v.edfDisableAutoExpo);
        flag("ids_edfres", v.edfRes);
        v.edfMethod = radioIndex("ids_edfmethod");
        v.edfSize = radioIndex("ids_edfsize");
        flag("ids_exportshowdlg", v.exportShowDlg);
        v.external = m_tree->GetEditText(item("ids_exe"));
        v.cursorHv = CursorHvFromIndex(radioIndex("ids_cursorcross"));
        v.cursorType = radioIndex("ids_type");
    }
    v.ctrlZoom = radioIndex("ids_zoom") == 1;
    // v began as a copy of m_values, so the old ticks must go before the present ones are added,
    // or each panel would be listed twice.
    v.panels.clear();
    for (QTreeWidgetItem* it : m_panelItems)
        v.panels.push_back({uint32_t(m_tree->ItemData(it)->userData), checked(it)});
    v.uiStyle = radioIndex("ids_miscuistyle");
    v.language = MiscLanguageAt(m_hooks.languages, radioIndex("ids_misclang"));
    if (!m_hooks.openclDevices.empty()) {
        const int k = radioIndex("ids_miscopencl");
        v.opencl = k > 0;
        // Button k belongs to device k - 1, so 2 takes the second device's key. Choosing No clears
        // only the opencl flag and keeps the last device key.
        if (k > 0 && size_t(k) <= m_hooks.openclDevices.size())
            v.openclDev = m_hooks.openclDevices[size_t(k) - 1].second;
    }
    number("ids_miscrecent", v.maxRecentFiles);
    flag("ids_miscclear", v.clearRecentFiles);
    flag("ids_miscrestore", v.saveCurrentDirectory);
    return v;
}

void CMiscPage::refuseNumber(QTreeWidgetItem* it, MiscIntRange range)
{
    // The field is selected and scrolled into view before the message opens, so it can be seen
    // behind the message and is current once that closes.
    if (it) {
        m_tree->setCurrentItem(it);
        m_tree->scrollToItem(it);
    }
    ShowDialogMessage(this, MsgIcon::Exclamation,
                      i18n_string(QStringLiteral("ids_intminmax")).arg(range.min).arg(range.max));
}

bool CMiscPage::refuseNotWholeNumbers()
{
    for (QTreeWidgetItem* it : m_numberItems) {
        const QString typed = m_tree->GetEditText(it).trimmed();
        // An empty field passes here. Blanks around a number are trimmed first, and the walk stops
        // at the first bad field, so one message appears per attempt.
        if (typed.isEmpty() || ParseWholeNumber(typed))
            continue;
        m_tree->setCurrentItem(it);
        m_tree->scrollToItem(it);
        ShowDialogMessage(this, MsgIcon::Exclamation,
                          i18n_string(QStringLiteral("ids_integerinvalid")));
        return false;
    }
    return true;
}

bool CMiscPage::OnApply()
{
    // Text still in an open editor has to reach its item first, since both the whole number check
    // and ReadTree look at the items.
    m_tree->CommitEditor();
    if (!refuseNotWholeNumbers())
        return false;
    const MiscValues after = ReadTree();
    // The comparison takes the old values as well as the new ones and runs before anything is
    // written, so a refused number leaves the profile and m_values as they were.
    switch (FindBadMiscNumber(m_values, after)) {
    case MiscBadNumber::AeMaxExpTime:
        refuseNumber(item("ids_aeexpmax"), MiscAeExpTimeRange);
        return false;
    case MiscBadNumber::AeMaxGain:
        refuseNumber(item("ids_aegainmax"), MiscAeGainRange(after.aeDefaultGain));
        return false;
    case MiscBadNumber::AeThreshold:
        refuseNumber(item("ids_threshold"), MiscAeThresholdRange);
        return false;
    case MiscBadNumber::RecentFiles:
        refuseNumber(item("ids_miscrecent"), MiscRecentFilesRange);
        return false;
    case MiscBadNumber::None:
        break;
    }
    // Without a profile nothing is stored and the effects stay at their defaults, but the new
    // values are still adopted and handed to the program.
    MiscEffects effects;
    if (m_profile)
        effects =
            WriteMiscValues(*m_profile, m_astro, !m_hooks.openclDevices.empty(), m_values, after);
    // The old values are kept aside because the callback needs both sets. m_values is updated
    // before the call, so a callback that asks appliedValues() already gets the new ones.
    const MiscValues before = m_values;
    m_values = after;
    if (m_hooks.applied)
        m_hooks.applied(before, after, effects);
    SetModified(false);
    return true;
}

void RegisterMiscPage(std::function<MiscPageHooks(const PreferencesContext&)> makeHooks)
{
    // The sheet finds a factory by the pageClass text of its slot table, so this name must match
    // the entry there. The lambda keeps its own copy of makeHooks and runs it once for each page
    // made; an empty one gives a page with default values and no lists.
    RegisterPreferencesPage("CMiscPage", [makeHooks](const PreferencesContext& context) {
        // Made without a parent: the sheet's stacked widget takes ownership when it inserts the
        // page.
        return new CMiscPage(context, makeHooks ? makeHooks(context) : MiscPageHooks{});
    });
}
