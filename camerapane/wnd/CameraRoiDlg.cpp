// CCameraRoiDlg: apply or clear the camera's ROI, the numeric ROI dialog and the ROI presets.
#include "camerapane/wnd/CameraRoiDlg.h"

#include "camerapane/CameraControl.h"
#include "camerapane/wnd/CameraPaneServices.h"
#include "camerapane/wnd/RoimanDlg.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "platform/win/RegistryProfile.h"
#include "ui/widgets/SmallDialogs.h"
#include "ui/widgets/VisualManagerDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace {

enum : uint32_t {
    IdRoiApply = 1464,
    IdClear = 1054,
    IdSize = 1572,
    IdPresets = 1462,
};

// A preset name: at most 63 characters, refused when another preset has it.
class CRoiPresetNameDlg : public CNameDlg {
public:
    CRoiPresetNameDlg(QStringList taken, QWidget* parent)
        : CNameDlg(i18n_string("ids_name"), QString(), true, parent), m_taken(std::move(taken))
    {
        // The limit is applied while typing; OnPresetMenu cuts the name to the same length again
        // before storing it.
        edit()->setMaxLength(RoiPresetMaxNameLength);
    }
    void accept() override
    {
        // Outer blanks are dropped before the comparison and case counts, so "Left " clashes with
        // "Left" but "left" does not. Returning without the base accept keeps the dialog open for
        // another name.
        if (m_taken.contains(edit()->text().trimmed())) {
            PaneServices().messageBox(i18n_string("ids_errsamename"), 0x40, this);
            return;
        }
        CNameDlg::accept();
    }

private:
    QStringList m_taken;
};

} // namespace

// Drops the fraction, then clears the lowest bit: 7.9 becomes 7, then 6. It is used for left and
// top edges, which move outward to an even pixel.
int32_t EvenDown(double v)
{
    return int32_t(v) & ~1;
}

// Drops the fraction first and then lifts an odd result: 7.2 becomes 7, then 8, while 8.9 becomes
// 8. It is used for right and bottom edges.
int32_t EvenUp(double v)
{
    const int32_t t = int32_t(v);
    return (t & 1) ? t + 1 : t;
}

// The two maxima are the picture size in the units typed here; accept checks offsets, sizes and
// their sums against them.
CRoiDlg::CRoiDlg(uint32_t maxWidth, uint32_t maxHeight, QWidget* parent)
    : QDialog(parent), m_maxWidth(maxWidth), m_maxHeight(maxHeight)
{
    setObjectName(QStringLiteral("IDD_ROI"));
    auto* form = new QFormLayout;
    // The field order is x offset, y offset, width, height. setValues and the bounds in accept
    // index the fields the same way, so the order must change in all three together.
    const std::array<const char*, 4> keys = {"ids_xoff", "ids_yoff", "ids_width", "ids_height"};
    const std::array<uint32_t, 4> ids = {1039, 1041, 1050, 1057};
    for (size_t i = 0; i < 4; ++i) {
        edits[i] = new QLineEdit;
        edits[i]->setObjectName(QString::number(ids[i]));
        edits[i]->setMaxLength(4);
        form->addRow(i18n_string(keys[i]), edits[i]);
    }
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(box, &QDialogButtonBox::accepted, this, &CRoiDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(box);
}

void CRoiDlg::setValues(uint32_t vx, uint32_t vy, uint32_t w, uint32_t h)
{
    const std::array<uint32_t, 4> v = {vx, vy, w, h};
    for (size_t i = 0; i < 4; ++i)
        edits[i]->setText(QString::number(v[i]));
}

QString CRoiDlg::RangeRefusal(uint32_t low, uint32_t high) const
{
    const QString range = i18n_string("ids_intminmax").arg(low).arg(high);
    return QStringLiteral("%1\r\n%2").arg(i18n_string("ids_outofrange"), range);
}

// Empty unless a region is already applied. accept appends it when a value or a sum is too large,
// and not when a size is too small, where clearing the region would not help.
QString CRoiDlg::ClearFirstLine() const
{
    return m_regionApplied ? QStringLiteral("\r\n") + i18n_string("ids_roiclearfirst")
                           : QString();
}

// Fields are checked one by one, then each offset together with its size. The public results are
// written after every check has passed, so a refused entry never changes them.
void CRoiDlg::accept()
{
    // Offsets may start at 0, but a width or height must be at least 16.
    const std::array<std::pair<uint32_t, uint32_t>, 4> bounds = {
        {{0, m_maxWidth}, {0, m_maxHeight}, {16, m_maxWidth}, {16, m_maxHeight}}};
    std::array<uint32_t, 4> v{};
    for (size_t i = 0; i < 4; ++i) {
        const std::optional<int64_t> typed = ParseWholeNumber(edits[i]->text());
        // The parsed number is 64 bits wide, so negative and oversized input is turned away here,
        // before the cast to uint32_t could wrap it.
        const bool ok = typed && *typed >= 0 && *typed <= UINT32_MAX;
        const uint32_t n = ok ? uint32_t(*typed) : 0;
        QString refusal;
        // Parity is tested before the range: a width of 15 is refused as not even, a width of 14
        // as out of range.
        if (!ok || (n & 1))
            refusal = RefusedWholeNumberText(edits[i]->text(), i18n_string("ids_even"));
        else if (n < bounds[i].first || n > bounds[i].second)
            refusal = RangeRefusal(bounds[i].first, bounds[i].second) +
                      (n > bounds[i].second ? ClearFirstLine() : QString());
        if (!refusal.isEmpty()) {
            // The first refused field gets the focus and the later ones are not looked at until
            // the next attempt.
            edits[i]->setFocus();
            PaneServices().messageBox(refusal, 0x40, this);
            return;
        }
        v[i] = n;
    }
    auto tooFar = [this](const char* offsetKey, const char* sizeKey, uint32_t sum, uint32_t max) {
        // The numbers reach the text through arg(), never through a translated format.
        const QString text =
            QStringLiteral("%1\r\n%2 + %3 = %4 > %5")
                .arg(i18n_string("ids_outofrange"), i18n_string(offsetKey), i18n_string(sizeKey))
                .arg(sum)
                .arg(max) +
            ClearFirstLine();
        PaneServices().messageBox(text, 0x40, this);
    };
    // Two values can each be in range and still reach past the edge: offset 1000 and width 1000
    // make 2000 in a picture 1920 wide.
    if (v[0] + v[2] > m_maxWidth) {
        tooFar("ids_xoff", "ids_width", v[0] + v[2], m_maxWidth);
        return;
    }
    if (v[1] + v[3] > m_maxHeight) {
        tooFar("ids_yoff", "ids_height", v[1] + v[3], m_maxHeight);
        return;
    }
    x = v[0];
    y = v[1];
    width = v[2];
    height = v[3];
    QDialog::accept();
}

CCameraRoiDlg::CCameraRoiDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraBaseDlg(state, parent)
{
    SetTemplateSize(180, 44);
    // The button doubles as a display: its text is the size of the drawn box, and a click opens
    // the numeric dialog.
    m_size = AddControl(new QPushButton, IdSize, 7, 5, 166, 14);
    m_size->setFlat(true);
    m_apply = AddControl(new QPushButton(QStringLiteral("Apply")), IdRoiApply, 7, 24, 52, 14);
    m_clear = AddControl(new QPushButton(QStringLiteral("Clear")), IdClear, 64, 24, 52, 14);
    m_presetButton = AddControl(new QToolButton, IdPresets, 121, 24, 52, 14);
    m_presetButton->setText(QStringLiteral("Preset"));
    m_presetButton->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_presetButton);
    m_presetButton->setMenu(menu);
    // The menu is rebuilt each time it opens, so its entries follow the current preset list and
    // the ROI then in force.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { BuildPresetMenu(*menu); });
    // Entries of the Load submenu arrive here as well, because Qt also emits triggered on the
    // parent menu. The command number travels in the action's data.
    connect(menu, &QMenu::triggered, this,
            [this](QAction* a) { OnPresetMenu(a->data().toUInt()); });
    connect(m_apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(m_clear, &QPushButton::clicked, this, [this] { OnClear(); });
    connect(m_size, &QPushButton::clicked, this, [this] { OnSizeButton(); });
    AddAnchors({{IdSize, 2}});
}

// Besides an SDK camera, this needs a trigger run state of 0, so no ROI is changed while a run is
// in another state.
bool CCameraRoiDlg::roiAllowed() const
{
    return kind() == CameraKind::Sdk && camera() && PaneServices().triggerRunState() == 0;
}

bool CCameraRoiDlg::videoDeviceRoi() const
{
    // Video devices with the vendor property sets that carry an ROI.
    return kind() == CameraKind::DirectShow && (*state().vendorFlags & 0xA) != 0;
}

RoiModel CCameraRoiDlg::model() const
{
    RoiModel m;
    const ModelRecord& r = *state().modelInfo;
    if (r.name)
        m.name = QString::fromUtf16(r.name);
    // The order is kept, because the index from get_eSize is used to address this list. At most 16
    // entries are copied, even if the record gives a higher count.
    for (uint32_t i = 0; i < r.previewCount && i < 16; ++i)
        m.resolutions.emplace_back(int32_t(r.resolutions[i].width),
                                   int32_t(r.resolutions[i].height));
    return m;
}

// Without a camera the answer is 0, which is also a valid index, so the preset methods check for
// the camera themselves.
uint32_t CCameraRoiDlg::currentResolution() const
{
    uint32_t index = 0;
    if (camera())
        camera()->get_eSize(&index);
    return index;
}

// The list is emptied first, so presets of a former camera or resolution do not linger when
// nothing can be loaded. Presets belong to one model and one resolution.
void CCameraRoiDlg::LoadPresets()
{
    m_presets.clear();
    const RegistryProfile* profile = PaneServices().profile();
    if (kind() == CameraKind::Sdk && camera() && profile)
        m_presets = LoadRoiPresets(*profile, model(), currentResolution());
}

// Stores the whole list under the model name and the resolution current at this moment, so
// m_presets must already belong to that resolution.
void CCameraRoiDlg::SavePresets()
{
    const RegistryProfile* profile = PaneServices().profile();
    if (profile && camera())
        SaveRoiPresets(*profile, m_presets, model().name, currentResolution());
}

void CCameraRoiDlg::Refresh()
{
    const bool on = roiAllowed() || videoDeviceRoi();
    EnableWindowThemed(m_apply, on);
    EnableWindowThemed(m_clear, on);
    EnableWindowThemed(m_size, on);
    // Presets need an SDK camera; a video device gets the apply, clear and size buttons but not
    // this one.
    EnableWindowThemed(m_presetButton, roiAllowed());
    selection.reset();
    m_size->setText(QString());
    LoadPresets();
}

void CCameraRoiDlg::OnCameraStateChanged(bool, uint32_t bits)
{
    if ((kind() != CameraKind::Sdk && kind() != CameraKind::DirectShow) || !(bits & 0xE9B))
        return;
    // An SDK camera also loses its buttons while BusyNoStill is set. A video device does not
    // depend on that flag.
    const bool sdkOn = roiAllowed() && !(stateFlags() & CameraStateFlags::BusyNoStill);
    const bool on = sdkOn || videoDeviceRoi();
    for (QWidget* w : {static_cast<QWidget*>(m_apply), static_cast<QWidget*>(m_clear),
                       static_cast<QWidget*>(m_size)})
        EnableWindowThemed(w, on);
    EnableWindowThemed(m_presetButton, sdkOn);
    // Presets are kept per resolution, so a new video size calls for another list.
    if (bits & CameraStateFlags::VideoResized)
        LoadPresets();
}

void CCameraRoiDlg::Reload(int factory)
{
    // A value of 0 changes nothing here; with any other value the shown size and the preset list
    // are renewed.
    if (!factory)
        return;
    ShowSelectionSize();
    LoadPresets();
}

void CCameraRoiDlg::ShowSelectionSize()
{
    // The box drawn on the live view, in pixels of the binned live image.
    CameraPaneServices::LiveRoiBox box;
    if (!PaneServices().liveRoiBox(box) || !box.drawn)
        return;
    // A bin below 1 is taken as 1, which also keeps the divisions below from dividing by zero.
    const int32_t bin = std::max(1, box.bin);
    // Each edge is rounded outward before subtracting. With bin 2, left 101 and right 407 become
    // 50 and 204, a width of 154.
    const int32_t width = EvenUp(box.right / bin) - EvenDown(box.left / bin);
    const int32_t height = EvenUp(box.bottom / bin) - EvenDown(box.top / bin);
    m_size->setText(
        QStringLiteral("%1 %2 %3").arg(width).arg(i18n_string("ids_mul")).arg(height));
}

void CCameraRoiDlg::ShowLiveSelection(double left, double top, double right, double bottom)
{
    // Edges left of or above the picture are pulled to 0 before rounding. A box that is empty
    // after rounding clears the selection instead of storing it.
    const int32_t l = EvenDown(std::max(0.0, left)), t = EvenDown(std::max(0.0, top));
    const int32_t r = EvenUp(std::max(0.0, right)), b = EvenUp(std::max(0.0, bottom));
    if (r > l && b > t)
        selection = RoiPreset{l, t, r, b, 0, {}};
    else
        selection.reset();
    // The text comes from the live window's own box, not from the selection just stored.
    ShowSelectionSize();
}

void CCameraRoiDlg::ApplyRoi(const RoiPreset& r)
{
    // The live window keeps its picture, the capture size and the regions in step with it.
    PaneServices().applyLiveRoi(r.left, r.top, r.right, r.bottom);
}

// Wider than videoDeviceRoi: any DirectShow device passes, whatever its vendor flags.
bool CCameraRoiDlg::liveRoiAllowed() const
{
    return roiAllowed() || kind() == CameraKind::DirectShow;
}

// No coordinates are passed on; the live window is told to switch its ROI on, and OnClear tells it
// to switch it off.
void CCameraRoiDlg::OnApply()
{
    if (liveRoiAllowed())
        PaneServices().setLiveRoi(true);
}

void CCameraRoiDlg::OnClear()
{
    if (liveRoiAllowed())
        PaneServices().setLiveRoi(false);
}

void CCameraRoiDlg::OnSizeButton()
{
    CameraPaneServices::LiveRoiBox box;
    if (!PaneServices().liveRoiBox(box))
        return;
    const int32_t bin = std::max(1, box.bin);
    CRoiDlg dlg(uint32_t(std::max(0, box.imageWidth)), uint32_t(std::max(0, box.imageHeight)),
                this);
    dlg.setRegionApplied(box.regionApplied);
    if (box.drawn) {
        // Same division and rounding as in ShowSelectionSize, so the dialog opens with the size
        // the button shows.
        const int32_t x = EvenDown(box.left / bin), y = EvenDown(box.top / bin);
        dlg.setValues(uint32_t(std::max(0, x)), uint32_t(std::max(0, y)),
                      uint32_t(std::max(0, EvenUp(box.right / bin) - x)),
                      uint32_t(std::max(0, EvenUp(box.bottom / bin) - y)));
    } else {
        // With no box drawn the sizes start at 0, which accept refuses until at least 16 is typed.
        dlg.setValues(0, 0, 0, 0);
    }
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Scales back to the live window's units. With bin 2, offset 50 and width 154 give left 100
    // and right 408.
    double left = double(dlg.x) * bin, top = double(dlg.y) * bin;
    double right = double(dlg.x + dlg.width) * bin, bottom = double(dlg.y + dlg.height) * bin;
    // Kept inside the picture as shown: a box past an edge moves back to end there.
    if (right > box.limitWidth) {
        // The box keeps its width while it moves: with a limit of 400, edges 100 and 408 become 92
        // and 400. If it is wider than the picture, left stops at 0 and the width shrinks.
        left = std::max(0.0, left - (right - box.limitWidth));
        right = box.limitWidth;
    }
    if (bottom > box.limitHeight) {
        top = std::max(0.0, top - (bottom - box.limitHeight));
        bottom = box.limitHeight;
    }
    // This places the box in the live window; switching the ROI on remains a separate step through
    // OnApply.
    PaneServices().setLiveRoiBox(left, top, right, bottom);
}

void CCameraRoiDlg::BuildPresetMenu(QMenu& menu)
{
    menu.clear();
    auto add = [&menu](QMenu& into, const QString& text, uint32_t command) {
        QAction* a = into.addAction(text);
        a->setData(command);
        return a;
    };
    add(menu, QStringLiteral("&Defaults"), RoiMenu::Defaults);
    QAction* save = add(menu, QStringLiteral("&Save..."), RoiMenu::Save);
    QMenu* load = menu.addMenu(QStringLiteral("&Load"));
    add(menu, QStringLiteral("&Management..."), RoiMenu::Management);
    // No ROI in force: nothing to save.
    uint32_t x = 0, y = 0, w = 0, h = 0;
    const uint32_t index = currentResolution();
    const RoiModel m = model();
    // An ROI at least as large as the current resolution counts as none. If the ROI cannot be
    // read, Save stays enabled, and OnPresetMenu repeats the test before storing anything.
    if (camera() && Succeeded(camera()->get_Roi(&x, &y, &w, &h)) && index < m.resolutions.size() &&
        int32_t(w) >= m.resolutions[index].first && int32_t(h) >= m.resolutions[index].second)
        save->setEnabled(false);
    if (m_presets.empty()) {
        // A disabled entry stands in for an empty list, so the submenu still has something to
        // show.
        load->addAction(i18n_string("ids_none"))->setEnabled(false);
        return;
    }
    // The command is FirstLoad plus the list index, so the third preset is FirstLoad + 2, and
    // OnPresetMenu subtracts FirstLoad again. A star marks a default preset.
    for (size_t i = 0; i < m_presets.size(); ++i) {
        const RoiPreset& p = m_presets[i];
        QString name = QString::fromStdU16String(p.name);
        // Qt reads a single ampersand in a menu text as a shortcut mark, so "A&B" has to be
        // written "A&&B" to appear as typed.
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        add(*load,
            QStringLiteral("%1 [%2 %3 %4]%5")
                .arg(name)
                .arg(p.right - p.left)
                .arg(i18n_string("ids_mul"))
                .arg(p.bottom - p.top)
                .arg(p.def ? QStringLiteral("*") : QString()),
            RoiMenu::FirstLoad + uint32_t(i));
    }
}

void CCameraRoiDlg::OnPresetMenu(uint32_t command)
{
    if (command == RoiMenu::Defaults) {
        if (!roiAllowed())
            return;
        // The first preset marked as default is applied; with none marked, Defaults clears the
        // ROI.
        for (const RoiPreset& p : m_presets)
            if (p.def) {
                ApplyRoi(p);
                return;
            }
        OnClear();
        return;
    }
    if (command == RoiMenu::Save) {
        if (!camera())
            return;
        // The existing names go to the name dialog, which refuses a duplicate before anything is
        // stored.
        QStringList names;
        for (const RoiPreset& p : m_presets)
            names << QString::fromStdU16String(p.name);
        CRoiPresetNameDlg dlg(names, this);
        if (dlg.exec() != QDialog::Accepted)
            return;
        uint32_t x = 0, y = 0, w = 0, h = 0;
        const uint32_t index = currentResolution();
        const RoiModel m = model();
        // The ROI is read after the name dialog has closed, so what is stored is the ROI in force
        // then. A failed read or an unknown resolution stores nothing.
        if (!Succeeded(camera()->get_Roi(&x, &y, &w, &h)) || index >= m.resolutions.size())
            return;
        if (int32_t(w) >= m.resolutions[index].first && int32_t(h) >= m.resolutions[index].second)
            return; // the full frame is no preset
        // The camera reports offset and size, while a preset holds edges: x 100 with width 400 is
        // stored as left 100, right 500. A new preset is not marked as default.
        m_presets.push_back(RoiPreset{int32_t(x), int32_t(y), int32_t(x + w), int32_t(y + h), 0,
                                      dlg.name().left(RoiPresetMaxNameLength).toStdU16String()});
        SavePresets();
        return;
    }
    if (command == RoiMenu::Management) {
        if (!camera())
            return;
        // The management dialog is given the presets and its result is taken over and stored after
        // OK; cancelling leaves the list as it was.
        CRoimanDlg dlg(m_presets, model(), currentResolution(), this);
        if (dlg.exec() != QDialog::Accepted)
            return;
        m_presets = dlg.presets();
        SavePresets();
        return;
    }
    // The range check keeps the index inside the list, and the permission is asked again because a
    // run may have started while the menu was open.
    if (command >= RoiMenu::FirstLoad && command < RoiMenu::FirstLoad + m_presets.size()) {
        if (roiAllowed())
            ApplyRoi(m_presets[command - RoiMenu::FirstLoad]);
    }
}
