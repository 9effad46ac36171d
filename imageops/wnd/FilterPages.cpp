// The enhancement, edge and morphology pages of the filter sheet.
#include "imageops/wnd/FilterPages.h"

#include "imageops/Enhance.h"
#include "imageops/FilterSheetApply.h"
#include "imageops/ImageOpsKey.h"
#include "imageops/Morphology.h"
#include "imageops/wnd/FilterPreviewBox.h"
#include "imageops/wnd/NumberBox.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "ui/widgets/DialogLayout.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Checked reads of the numeric boxes in order; the first box out of range stops the exchange.
class BoxReader {
public:
    // With check false no box can fail, so ok() stays true.
    BoxReader(QWidget* page, bool check) : m_page(page), m_check(check) {}
    // In checked mode Validate decides and fills value. In unchecked mode a text that does not
    // parse, or a number outside 32 bits, leaves value as it was, so half-typed input keeps the
    // last readable setting; the box's own range is not tested on this path.
    void operator()(const CNumberBox* box, int32_t& value)
    {
        if (!m_ok && m_check)
            return;
        if (m_check) {
            m_ok = box->Validate(m_page, value);
            return;
        }
        // The 64-bit result is compared before it is narrowed: 3000000000 is above INT32_MAX
        // (2147483647), so value keeps its old number instead of a wrapped one.
        if (const std::optional<int64_t> v = ParseWholeNumber(box->edit()->text());
            v && *v >= INT32_MIN && *v <= INT32_MAX)
            value = int32_t(*v);
    }
    bool ok() const { return m_ok; }

private:
    QWidget* m_page;
    bool m_check;
    bool m_ok = true;
};

// A group with no button checked reports -1, and then the stored setting passed as fallback stays
// in force.
int CheckedId(const QButtonGroup* group, int fallback)
{
    const int id = group->checkedId();
    return id >= 0 ? id : fallback;
}

// The label gets its parent from Qt once the grid joins the page's layout. It is returned so that
// it can be hidden together with its box.
QLabel* BoxRow(QGridLayout* grid, int row, const QString& text, CNumberBox* box)
{
    auto* label = new QLabel(text);
    grid->addWidget(label, row, 0);
    grid->addWidget(box, row, 1);
    return label;
}

void Show(QWidget* a, QWidget* b, bool shown)
{
    a->setVisible(shown);
    b->setVisible(shown);
}

} // namespace

// ---- Image enhancement ----

CEnhancePage::CEnhancePage(FilterPageHost& host, QWidget* parent)
    : CFilterPage(host, FilterPageEnhance, "ids_filterenhance", "ids_pdenhancement", parent),
      m_settings(LoadEnhanceSettings(ImageOpsKey()))
{
    setObjectName(QStringLiteral("IDD_ENHANCE"));
    auto* layout = new QHBoxLayout(this);
    QGroupBox* filters = RadioGroup(QStringLiteral("Filter"),
                                    {"Low Pass", "High Pass", "Gauss", "High Gauss", "Equalization",
                                     "Sharpness", "Flatten", "Median", "Rank"},
                                    m_filters, false);
    layout->addWidget(filters);
    // A filter choice other than Flatten rebuilds the options and the boxes shown.
    connect(m_filters, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == EnhanceFlatten)
            return;
        // The order matters: the controls are read while the old options still exist, then the
        // options are rebuilt for the new filter, then the boxes are rewritten from m_settings,
        // which replaces any text that could not be read.
        TakeControls(false);
        UpdateControlStates();
        ShowSettings();
    });

    auto* right = new QVBoxLayout;
    auto* grid = new QGridLayout;
    m_strength = AddNumberBox(StrengthRange.min, StrengthRange.max);
    m_passes = AddNumberBox(PassesRange.min, PassesRange.max);
    m_window = AddNumberBox(WindowSizeRange.min, WindowSizeRange.max);
    m_rank = AddNumberBox(MedianRankRange.min, MedianRankRange.max);
    m_strengthLabel = BoxRow(grid, 0, QStringLiteral("Strength"), m_strength);
    m_passesLabel = BoxRow(grid, 1, QStringLiteral("Passes"), m_passes);
    m_windowLabel = BoxRow(grid, 2, QStringLiteral("Windows"), m_window);
    m_rankLabel = BoxRow(grid, 3, QStringLiteral("Rank"), m_rank);
    right->addLayout(grid);
    auto* sample = new QGroupBox(QStringLiteral("Sample"), this);
    auto* sampleLayout = new QVBoxLayout(sample);
    MakePreview(sample);
    sampleLayout->addWidget(m_preview);
    right->addWidget(sample);
    m_option = new QGroupBox(QStringLiteral("Option"), this);
    m_optionLayout = new QGridLayout(m_option);
    right->addWidget(m_option);
    layout->addLayout(right, 1);
}

CFilterPage::Filter CEnhancePage::FilterNow() const
{
    // The settings come from the key, not from m_settings, so a change reaches the filter only
    // after SaveSettings. The returned function holds its own copy and touches no page member,
    // which lets it run later on the preview's worker thread.
    const EnhanceSettings s = ReadEnhanceForFilter(ImageOpsKey());
    return [s](PackedDib* image) { return ApplyEnhancePage(image, s); };
}

// Copies the controls into m_settings. With check true the boxes after the first rejected one are
// not read, but the radios and the check box still are, so a false result can leave m_settings
// partly updated.
bool CEnhancePage::TakeControls(bool check)
{
    m_settings.filterType = CheckedId(m_filters, m_settings.filterType);
    BoxReader read(this, check);
    read(m_strength, m_settings.strength);
    read(m_passes, m_settings.passes);
    read(m_window, m_settings.windowSize);
    read(m_rank, m_settings.medianRank);
    // The run-time options: the first checked radio, and the check box of the equalisation.
    const bool equalize = m_optionControls.size() == 5;
    const size_t radios = equalize ? 4 : m_optionControls.size();
    for (size_t i = 0; i < radios; ++i) {
        if (m_optionControls[i]->isChecked()) {
            (equalize ? m_settings.equalizeSelection : m_settings.structType) = int32_t(i);
            break;
        }
    }
    if (equalize)
        m_settings.localEqualize = m_optionControls[4]->isChecked() ? 1 : 0;
    return read.ok();
}

void CEnhancePage::ShowSettings()
{
    // The option controls are not set here: RebuildOptions checks them from m_settings as it
    // creates them.
    SetChecked(m_filters, m_settings.filterType);
    ShowBox(m_strength, m_settings.strength);
    ShowBox(m_passes, m_settings.passes);
    ShowBox(m_window, m_settings.windowSize);
    ShowBox(m_rank, m_settings.medianRank);
}

void CEnhancePage::SaveSettings()
{
    SaveEnhanceSettings(m_settings, ImageOpsKey());
}

// Works from m_settings.filterType, not from the radios, so after a click TakeControls has to run
// first.
void CEnhancePage::UpdateControlStates()
{
    const int32_t type = m_settings.filterType;
    if (type == EnhanceEqualization) {
        Show(m_strength, m_strengthLabel, false);
        Show(m_passes, m_passesLabel, false);
        Show(m_window, m_windowLabel, true);
        m_window->setEnabled(m_settings.localEqualize != 0);
        Show(m_rank, m_rankLabel, false);
    } else {
        Show(m_window, m_windowLabel, false);
        Show(m_passes, m_passesLabel, true);
        Show(m_rank, m_rankLabel, type == EnhanceRank);
        // The comparison relies on the order of the filter constants: those up to EnhanceHighGauss
        // and the sharpness show a strength, the rest show passes alone, with the rank filter
        // adding its own box.
        Show(m_strength, m_strengthLabel, type <= EnhanceHighGauss || type == EnhanceSharpness);
    }
    RebuildOptions();
}

// Deletes and recreates the option controls for the current filter. It must not be called from a
// click on one of those controls, since the button would be destroyed while its signal is still
// being delivered.
void CEnhancePage::RebuildOptions()
{
    // Deleting a button also takes it out of its layout and group; the list is cleared right
    // after, so TakeControls never meets a dangling pointer.
    for (QAbstractButton* b : m_optionControls)
        delete b;
    m_optionControls.clear();
    auto* group = new QButtonGroup(m_option);
    // The position in m_optionControls has to equal the id, because TakeControls stores the
    // position and the lookups below find the button by id.
    auto addRadio = [&](const QString& text, int row, int column, int id) {
        auto* b = new QRadioButton(text, m_option);
        SetControlId(b, 0x3000 + id);
        group->addButton(b, id);
        m_optionLayout->addWidget(b, row, column);
        m_optionControls.push_back(b);
    };
    if (m_settings.filterType == EnhanceEqualization) {
        addRadio(i18n_string(QStringLiteral("ids_linear")), 0, 0, 0);
        addRadio(i18n_string(QStringLiteral("ids_exp")), 1, 0, 1);
        addRadio(i18n_string(QStringLiteral("ids_log")), 2, 0, 2);
        addRadio(i18n_string(QStringLiteral("ids_pdbestfit")), 0, 1, 3);
        // The check box stays out of the button group, so it toggles without clearing a radio, and
        // it needs a click connection of its own. It has to be appended last: TakeControls reads
        // it at index 4.
        auto* local = new QCheckBox(i18n_string(QStringLiteral("ids_pdequalize")), m_option);
        SetControlId(local, 0x3004);
        local->setChecked(m_settings.localEqualize != 0);
        m_optionLayout->addWidget(local, 1, 1);
        m_optionControls.push_back(local);
        connect(local, &QCheckBox::clicked, this, [this] { OnOptionClicked(); });
        // A stored selection outside 0 to 3 finds no button; then none is checked and TakeControls
        // leaves the number as it is.
        if (QAbstractButton* b = group->button(m_settings.equalizeSelection))
            b->setChecked(true);
    } else {
        // structType is a position, not a size: 1 means 7 x 7 for High Gauss, whose list runs from
        // 5 x 5 to 9 x 9, but 5 x 5 for the other filters. Switching filters keeps the position,
        // so the size can change.
        const bool highGauss = m_settings.filterType == EnhanceHighGauss;
        const char* sizes[] = {"3 x 3", "5 x 5", "7 x 7", "9 x 9"};
        for (int i = 0; i < 3; ++i)
            addRadio(QString::fromLatin1(sizes[i + (highGauss ? 1 : 0)]), i, 0, i);
        if (QAbstractButton* b = group->button(m_settings.structType))
            b->setChecked(true);
    }
    // idClicked follows user clicks only, so the setChecked calls above do not mark the sheet as
    // modified.
    connect(group, &QButtonGroup::idClicked, this, [this] { OnOptionClicked(); });
}

void CEnhancePage::OnOptionClicked()
{
    m_host.SetModified();
    TakeControls(false);
    // The window box is switched here directly instead of through UpdateControlStates, which would
    // rebuild the options and delete the button just clicked.
    if (m_settings.filterType == EnhanceEqualization)
        m_window->setEnabled(m_settings.localEqualize != 0);
    Changed();
}

// ---- Edge enhancement ----

CEdgePage::CEdgePage(FilterPageHost& host, QWidget* parent)
    : CFilterPage(host, FilterPageEdge, "ids_filteredge", "ids_pdedge", parent),
      m_settings(LoadEdgeSettings(ImageOpsKey()))
{
    setObjectName(QStringLiteral("IDD_EDGE"));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(
        RadioGroup(QStringLiteral("Filters"),
                   {"Sobel", "Roberts", "Sculpt", "Laplace", "Variance", "Horizontal", "Vertical"},
                   m_filters, true));
    auto* right = new QVBoxLayout;
    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    auto* optionLayout = new QVBoxLayout(options);
    m_sizeBox = RadioGroup(QString(), {"3 x 3", "5 x 5", "7 x 7"}, m_sizes, false);
    optionLayout->addWidget(m_sizeBox);
    auto* grid = new QGridLayout;
    m_passes = AddNumberBox(PassesRange.min, PassesRange.max);
    m_strength = AddNumberBox(StrengthRange.min, StrengthRange.max);
    m_passesLabel = BoxRow(grid, 0, QStringLiteral("Passes"), m_passes);
    m_strengthLabel = BoxRow(grid, 1, QStringLiteral("Strength"), m_strength);
    optionLayout->addLayout(grid);
    right->addWidget(options);
    auto* sample = new QGroupBox(QStringLiteral("Sample"), this);
    auto* sampleLayout = new QVBoxLayout(sample);
    MakePreview(sample);
    sampleLayout->addWidget(m_preview);
    right->addWidget(sample);
    layout->addLayout(right, 1);
}

CFilterPage::Filter CEdgePage::FilterNow() const
{
    const EdgeSettings s = ReadEdgeForFilter(ImageOpsKey());
    return [s](PackedDib* image) { return ApplyEdgePage(image, s); };
}

bool CEdgePage::TakeControls(bool check)
{
    m_settings.filterType = CheckedId(m_filters, m_settings.filterType);
    m_settings.structType = CheckedId(m_sizes, m_settings.structType);
    // Both boxes are read even while hidden, so their numbers survive a switch to a filter that
    // does not show them.
    BoxReader read(this, check);
    read(m_passes, m_settings.passes);
    read(m_strength, m_settings.strength);
    return read.ok();
}

void CEdgePage::ShowSettings()
{
    SetChecked(m_filters, m_settings.filterType);
    SetChecked(m_sizes, m_settings.structType);
    ShowBox(m_passes, m_settings.passes);
    ShowBox(m_strength, m_settings.strength);
}

void CEdgePage::SaveSettings()
{
    SaveEdgeSettings(m_settings, ImageOpsKey());
}

void CEdgePage::UpdateControlStates()
{
    const int32_t t = m_settings.filterType;
    // Sizes: Laplace, Variance and the directional edges; passes and strength: Sculpt,
    // Laplace and the directional edges.
    m_sizeBox->setVisible(t >= 3);
    // For t = 4 (Variance) the size group shows while both boxes are hidden; for t = 2 (Sculpt) it
    // is the other way round; 0 and 1 hide all three.
    const bool passes = t == 2 || t == 3 || t == 5 || t == 6;
    Show(m_passes, m_passesLabel, passes);
    Show(m_strength, m_strengthLabel, passes);
}

// ---- Morphology ----

CMorPage::CMorPage(FilterPageHost& host, QWidget* parent)
    : CFilterPage(host, FilterPageMorph, "ids_filtermorp", "ids_pdmorphologic", parent),
      m_settings(LoadMorphSettings(ImageOpsKey()))
{
    setObjectName(QStringLiteral("IDD_MORPAGE"));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(RadioGroup(QStringLiteral("Filters"),
                                 {"Erode", "Dilate", "Open", "Close", "Top hat", "Well", "Gradient",
                                  "Distance", "Thinning", "Watershed"},
                                 m_filters, true));
    auto* middle = new QVBoxLayout;
    m_elementBox = RadioGroup(QStringLiteral("Structure"),
                              {"2 x 2 Square", "3 x 1 Row", "1 x 3 Colomn", "3 x 3 Cross",
                               "5 x 5 Circle", "7 x 7 Circle", "11 x 11 Circle"},
                              m_elements, false);
    middle->addWidget(m_elementBox);
    m_sizeBox = RadioGroup(QStringLiteral("Size"), {"3 x 3", "5 x 5", "7 x 7"}, m_sizes, false);
    middle->addWidget(m_sizeBox);
    middle->addStretch(1);
    layout->addLayout(middle);
    auto* right = new QVBoxLayout;
    auto* grid = new QGridLayout;
    m_threshold = AddNumberBox(ThresholdRange.min, ThresholdRange.max);
    m_passes = AddNumberBox(PassesRange.min, PassesRange.max);
    m_strength = AddNumberBox(StrengthRange.min, StrengthRange.max);
    m_thresholdLabel = BoxRow(grid, 0, QStringLiteral("Threshold"), m_threshold);
    m_passesLabel = BoxRow(grid, 1, QStringLiteral("Passes"), m_passes);
    m_strengthLabel = BoxRow(grid, 2, QStringLiteral("Strength"), m_strength);
    right->addLayout(grid);
    auto* sample = new QGroupBox(QStringLiteral("Sample"), this);
    auto* sampleLayout = new QVBoxLayout(sample);
    MakePreview(sample);
    sampleLayout->addWidget(m_preview);
    right->addWidget(sample);
    layout->addLayout(right, 1);
}

CFilterPage::Filter CMorPage::FilterNow() const
{
    const MorphSettings s = ReadMorphForFilter(ImageOpsKey());
    return [s](PackedDib* image) { return ApplyMorphPage(image, s); };
}

bool CMorPage::TakeControls(bool check)
{
    m_settings.filterType = CheckedId(m_filters, m_settings.filterType);
    m_settings.structOne = CheckedId(m_elements, m_settings.structOne);
    m_settings.structTwo = CheckedId(m_sizes, m_settings.structTwo);
    BoxReader read(this, check);
    read(m_threshold, m_settings.threshold);
    read(m_passes, m_settings.passes);
    read(m_strength, m_settings.strength);
    return read.ok();
}

void CMorPage::ShowSettings()
{
    SetChecked(m_filters, m_settings.filterType);
    SetChecked(m_elements, m_settings.structOne);
    SetChecked(m_sizes, m_settings.structTwo);
    ShowBox(m_threshold, m_settings.threshold);
    ShowBox(m_passes, m_settings.passes);
    ShowBox(m_strength, m_settings.strength);
}

void CMorPage::SaveSettings()
{
    SaveMorphSettings(m_settings, ImageOpsKey());
}

void CMorPage::UpdateControlStates()
{
    // The grey-level filters do not serve colour images.
    const PackedDib* image = m_host.image();
    // Without an image nothing counts as colour, and the grey-level filters stay enabled.
    const bool colour = image && image->header.biBitCount == 24;
    // The loop needs a radio for each id in this span, as button() returns null for an unknown id.
    for (int id = MorphGradient; id <= MorphWatershed; ++id)
        m_filters->button(id)->setEnabled(!colour);
    // A disabled radio cannot stay selected, so the choice falls back to erosion, and ShowSettings
    // moves the mark before the visibility below is worked out from the new type.
    if (colour && m_settings.filterType >= MorphGradient) {
        m_settings.filterType = MorphErode;
        ShowSettings();
    }
    const int32_t t = m_settings.filterType;
    // These comparisons rely on the order of the constants. Top hat shows the size group, passes
    // and strength; the gradient drops the strength; from MorphDistance on only the threshold is
    // left.
    m_elementBox->setVisible(t <= MorphClose);
    m_sizeBox->setVisible(t >= MorphTopHat && t <= MorphGradient);
    Show(m_passes, m_passesLabel, t <= MorphGradient);
    Show(m_threshold, m_thresholdLabel, t >= MorphDistance);
    Show(m_strength, m_strengthLabel, t == MorphTopHat || t == MorphWell);
}
