// Sample data and pages of the gallery.
#include "GallerySamples.h"

#include "platform/i18n/I18n.h"
#include "ui/widgets/MiscPage.h"
#include "ui/widgets/PreferencesSheet.h"
#include "ui/widgets/TreeOptionsEditors.h"

#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

// Computes the gallery's sample inputs from formulas with fixed constants, so that each run shows
// the same pictures. The profile and histogram are returned as plain vectors, the option tree is
// filled in place, and the preview image is built once and shared through a pointer. The
// preferences pages are only registered here, as factories that build a page when the sheet asks
// for it; most show the sample tree under a caption.
SampleProfile MakeSampleProfile(int count)
{
    SampleProfile p;
    for (auto* v : {&p.red, &p.green, &p.blue, &p.luma})
        v->resize(size_t(count));
    uint32_t noise = 12345;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / count;
        // The 32-bit multiplication wraps on purpose, as a linear congruential generator needs.
        // The jitter uses the upper half because the low bits of such a generator repeat quickly;
        // % 9 and - 4 bring it to -4..4.
        noise = noise * 1103515245u + 12345u;
        const int jitter = int((noise >> 16) % 9) - 4;
        // Two bell curves: a wide one of height 1 at 35% of the length and a narrower one of
        // height 0.7 at 70%. Where cell is 1, the bases are red 80, green 30 and blue 200, before
        // ripple and jitter.
        const double cell =
            std::exp(-std::pow((t - 0.35) * 14, 2)) + 0.7 * std::exp(-std::pow((t - 0.7) * 20, 2));
        const int r = std::clamp(int(200 - 120 * cell + 15 * std::sin(t * 40)) + jitter, 0, 255);
        const int g = std::clamp(int(180 - 150 * cell + 10 * std::sin(t * 53)) + jitter, 0, 255);
        const int b = std::clamp(int(90 + 110 * cell) + jitter, 0, 255);
        p.red[size_t(i)] = r;
        p.green[size_t(i)] = g;
        p.blue[size_t(i)] = b;
        // The weights add up to 1000, so equal channels keep their value. For 80, 30, 200 the sum
        // is 64330, which gives 64.
        p.luma[size_t(i)] = (299 * r + 587 * g + 114 * b) / 1000;
    }
    return p;
}

std::vector<float> MakeSampleHistogram(int bitDepth)
{
    const int bins = 1 << bitDepth;
    // The four channels follow one another, bins values each: with 8 bits, level 10 of channel 1
    // is at 256 + 10 = 266.
    std::vector<float> values(size_t(4 * bins));
    // Each pair is the centre and the width of one channel's main peak, as fractions of the level
    // range.
    const double peaks[4][2] = {{0.45, 0.12}, {0.62, 0.10}, {0.40, 0.09}, {0.30, 0.14}};
    for (int c = 0; c < 4; ++c) {
        for (int j = 0; j < bins; ++j) {
            // Dividing by bins - 1 puts the last level at exactly 1, so the depth must be at least
            // 1.
            const double x = double(j) / (bins - 1);
            const double v = std::exp(-std::pow((x - peaks[c][0]) / peaks[c][1], 2)) +
                             0.3 * std::exp(-std::pow((x - 0.85) / 0.05, 2));
            values[size_t(c * bins + j)] = float(1000 * v);
        }
    }
    return values;
}

void FillSampleTree(CTreeOptionsCtrl* tree)
{
    const QStyle* style = tree->style();
    tree->SetImageList({style->standardIcon(QStyle::SP_ComputerIcon),
                        style->standardIcon(QStyle::SP_DirIcon),
                        style->standardIcon(QStyle::SP_FileDialogDetailedView)});
    // The second argument picks an icon from the list set above, counted from 0; -1, used further
    // down, names none of them.
    QTreeWidgetItem* general = tree->InsertGroupItem("General", 0, nullptr);
    tree->InsertCheckBox("Show the camera pane at start", general, true);
    tree->InsertCheckBox("Zoom with Ctrl and the wheel", general, true);
    QTreeWidgetItem* recent = tree->InsertGroupItem("Recent files: 4", 2, general);
    tree->SetItemEditor(recent, &CTreeOptionsNumEdit::Class);
    tree->ItemData(recent)->buttonClass = &CTreeOptionsSpinCtrlRecentFiles::Class;
    tree->ItemData(recent)->kind = TOK_EDITSPIN;
    QTreeWidgetItem* external = tree->InsertGroupItem("External editor: /usr/bin/gimp", 2, general);
    tree->SetExternalProgramEditor(external);
    QTreeWidgetItem* panes = tree->InsertCheckBox("Panels of the camera pane", nullptr, false);
    tree->InsertCheckBox("Exposure and gain", panes, true);
    tree->InsertCheckBox("White balance", panes, true);
    QTreeWidgetItem* cooling = tree->InsertCheckBox("Cooling", panes, false);
    tree->SetCheckEnable(cooling, false);
    // Two of the three children are checked and Cooling is not, which is the mix the parent has to
    // show.
    tree->SetCheck(panes->child(0), true); // the parent becomes semi-checked
    QTreeWidgetItem* units = tree->InsertGroupItem("Temperature unit", 1, nullptr);
    tree->InsertRadioButton("Celsius", units, true);
    tree->InsertRadioButton("Fahrenheit", units, false);
    QTreeWidgetItem* colour = tree->InsertGroupItem("Grid colour", -1, nullptr);
    tree->SetItemEditor(colour, &CTreeOptionsBrowseButton::Class);
    tree->ItemData(colour)->kind = TOK_COLOUR;
    tree->SetColour(colour, RGB(0, 160, 230));
    QTreeWidgetItem* address = tree->InsertGroupItem("Camera address", 2, nullptr);
    tree->SetItemEditor(address, &CTreeOptionsIPAddressCtrl::Class);
    tree->SetIPAddress(address, 0xC0A80164u);
    QTreeWidgetItem* note = tree->InsertGroupItem("Note: ", 2, nullptr);
    tree->SetItemEditor(note, &CTreeOptionsMultiLineEdit::Class);
    tree->expandAll();
}

namespace {

class SamplePage : public CPreferencesPage {
public:
    explicit SamplePage(const QString& caption)
    {
        auto* layout = new QVBoxLayout(this);
        auto* title = new QLabel(caption, this);
        QFont f = title->font();
        f.setBold(true);
        title->setFont(f);
        layout->addWidget(title);
        auto* tree = new CTreeOptionsCtrl(this);
        FillSampleTree(tree);
        // Connected only after the tree is filled, so that filling it doesn't mark the page as
        // modified.
        tree->setOwnerNotify([this](const TreeOptionsNotify&) { SetModified(); });
        layout->addWidget(tree, 1);
    }
};

} // namespace

void RegisterSamplePreferencePages()
{
    for (bool astro : {true, false}) {
        for (const PreferencesPageSlot& slot : PreferencesPageSlots(astro)) {
            const QString caption = i18n_string(QString::fromLatin1(slot.captionKey));
            // The caption is captured by value because the page is built later, when slot and
            // caption are gone. It is also translated here, at registration, and not again when
            // the page opens.
            RegisterPreferencesPage(slot.pageClass, [caption](const PreferencesContext&) {
                return new SamplePage(caption);
            });
        }
    }
    // The Misc page is the real one, over sample values and the languages found.
    RegisterMiscPage([](const PreferencesContext& context) {
        MiscPageHooks hooks;
        hooks.values.splashExists = true;
        hooks.values.uiStyle = context.uiStyle;
        hooks.values.external = QStringLiteral("/usr/bin/gimp");
        // Entries whose panel is 0 get no value; each of the others starts switched on, except 17.
        for (const MiscCameraPanel& p : MiscCameraPanels(context.astro))
            if (p.panel)
                hooks.values.panels.push_back({p.panel, p.panel != 17});
        hooks.languages = i18n_list();
        return hooks;
    });
}

PreviewTarget SamplePreviewTarget()
{
    // Static because the returned target holds this image's address: it has to outlive the
    // dialogs, and they all work on the same pixels.
    static PackedDibPtr image = [] {
        PackedDibPtr d = AllocateDib(320, 240, 24);
        for (int r = 0; r < 240; ++r)
            for (int x = 0; x < 320; ++x) {
                uint8_t* p = DibStoredRow(d.get(), r) + 3 * x;
                // Compares squared distances to avoid a root: on the middle row x = 219 gives 59 *
                // 59 = 3481 and is inside, x = 220 gives 3600 and is outside.
                const bool disc = (x - 160) * (x - 160) + (r - 120) * (r - 120) < 60 * 60;
                // A 24-bit DIB stores blue, green, red. Blue rises from 0 at x = 0 to 255 at x =
                // 319, green likewise over the 240 rows, and red stays at 128 outside the disc.
                p[0] = uint8_t(disc ? 220 : x * 255 / 319);
                p[1] = uint8_t(disc ? 60 : r * 255 / 239);
                p[2] = uint8_t(disc ? 40 : 128);
            }
        return d;
    }();
    return PreviewTarget{&image, {}, nullptr, {}};
}
