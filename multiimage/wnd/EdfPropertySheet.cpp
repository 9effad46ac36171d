// The EDF settings wizard and its pages.
#include "multiimage/wnd/EdfPropertySheet.h"

#include "image/ImageServices.h"
#include "multiimage/fusion/FusionRules.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "ui/widgets/DialogLayout.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>
#include <QWizardPage>

namespace {

// Runs a wizard that gathers the settings for fusing several images and keeps them in the profile
// for the next run. The sheet owns the method, the alignment, the value block and the chosen
// images; its pages hold references to these and write into them in validatePage(), when the user
// moves on. The constructor has to load the profile before it creates the pages, since they fill
// controls from those members. nextId() picks the path: methods 0 and 1 go through the pyramid
// values to the alignment, method 2 goes to the reference image page and ends there.
const QString Edf = QStringLiteral("Edf");
const QString EdfPyd = QStringLiteral("EdfPyd");
const QString EdfPydStack = QStringLiteral("EdfPydStack");
const QString EdfAlign = QStringLiteral("EdfAlign");

int ProfileInt(const QString& section, const char* key, int fallback)
{
    return ImageProfileInt(section, QString::fromLatin1(key), fallback);
}

void WriteInt(const QString& section, const char* key, int value)
{
    ImageWriteProfileInt(section, QString::fromLatin1(key), value);
}

QLabel* Description(const char* key, QWidget* parent)
{
    auto* label = new QLabel(i18n_string(QString::fromLatin1(key)), parent);
    label->setWordWrap(true);
    return label;
}

// A slider with its label and the read-out of its value.
struct ValueSlider {
    QSlider* slider;
    QLabel* readout;
};

// Fills one grid row with a caption, a slider and a read-out that follows it. The range is set
// before the signal is connected, so the slider's first move from 0 to the lower bound leaves the
// read-out empty; a caller that needs text at once has to set it.
ValueSlider AddSlider(QGridLayout* grid, int row, const QString& text, int id, int readoutId,
                      int low, int high, QWidget* parent)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(low, high);
    SetControlId(slider, id);
    auto* readout = new QLabel(parent);
    SetControlId(readout, readoutId);
    readout->setMinimumWidth(48);
    grid->addWidget(new QLabel(text, parent), row, 0);
    grid->addWidget(slider, row, 1);
    grid->addWidget(readout, row, 2);
    QObject::connect(slider, &QSlider::valueChanged, readout,
                     [readout](int v) { readout->setText(QString::number(v)); });
    return {slider, readout};
}

class SelectPage : public QWizardPage {
public:
    SelectPage(std::vector<PickImage> sources, std::vector<PickImage>& chosen) : m_chosenOut(chosen)
    {
        setTitle(i18n_string(QStringLiteral("ids_edfself")));
        ImagePickLists::Rules rules;
        rules.sameSize = true;
        rules.availableLabel = QStringLiteral("Open:");
        rules.chosenLabel = QStringLiteral("Selected:");
        rules.ids[0] = 1244;
        rules.ids[1] = 1239;
        rules.ids[2] = 1249;
        rules.ids[3] = 1253;
        rules.ids[4] = 1256;
        rules.ids[5] = 1259;
        m_lists = new ImagePickLists(std::move(sources), rules, this);
        // QWizard asks isComplete() again on this signal; without it the Next button would keep
        // its old state after images are added or removed.
        m_lists->setOnChange([this] { emit completeChanged(); });
        (new QVBoxLayout(this))->addWidget(m_lists);
        i18n_dialog(this, QStringLiteral("IDD_EDF_SELECT"));
    }
    bool isComplete() const override { return m_lists->chosen().size() >= 2; }
    bool validatePage() override
    {
        if (m_lists->chosen().size() < 2)
            return false;
        m_chosenOut = m_lists->chosen();
        return true;
    }
    ImagePickLists* lists() const { return m_lists; }

private:
    ImagePickLists* m_lists;
    std::vector<PickImage>& m_chosenOut;
};

// Offers the methods in a combo box whose index is the method number. The order of the entries
// must therefore match the tests elsewhere: nextId() sends index 2 to FmPage and the others to
// PydPage.
class MethodPage : public QWizardPage {
public:
    explicit MethodPage(int& method) : m_method(method)
    {
        setTitle(i18n_string(QStringLiteral("ids_edfmethod")));
        auto* layout = new QVBoxLayout(this);
        auto* text = Description("ids_edfmdesc", this);
        SetControlId(text, 1141);
        layout->addWidget(text);
        m_combo = new QComboBox(this);
        SetControlId(m_combo, 1143);
        for (const char* key : {"ids_edfc", "ids_edfw", "ids_edff"})
            m_combo->addItem(i18n_string(QString::fromLatin1(key)));
        m_combo->setCurrentIndex(ClampEdfMethod(method));
        layout->addWidget(m_combo);
        layout->addStretch();
        i18n_dialog(this, QStringLiteral("IDD_EDF_METHOD"));
    }
    bool validatePage() override
    {
        m_method = ClampEdfMethod(m_combo->currentIndex());
        WriteInt(Edf, "Method", m_method);
        return true;
    }
    QComboBox* combo() const { return m_combo; }

private:
    int& m_method;
    QComboBox* m_combo;
};

// Edits three pyramid values, stored separately for method 0 and method 1. One index ties a
// slider, its profile key and its slot in the value block together, so they must be reordered
// together: slider 0, labelled Detail Clarity, is stored under Brightness0 or Brightness1 and goes
// to value[0].
class PydPage : public QWizardPage {
public:
    PydPage(const int& method, EdfParams& params) : m_method(method), m_params(params)
    {
        setTitle(i18n_string(QStringLiteral("ids_options")));
        auto* layout = new QVBoxLayout(this);
        auto* text = Description("ids_edfpdesc", this);
        SetControlId(text, 1145);
        layout->addWidget(text);
        auto* grid = new QGridLayout;
        m_sliders[0] =
            AddSlider(grid, 0, QStringLiteral("Detail Clarity:"), 1421, 1141, 10, 240, this);
        m_sliders[1] =
            AddSlider(grid, 1, QStringLiteral("Total Brightness:"), 1423, 1177, 10, 240, this);
        m_sliders[2] =
            AddSlider(grid, 2, QStringLiteral("Background Brightness:"), 1425, 1182, 10, 240, this);
        layout->addLayout(grid);
        auto* defaults = new QPushButton(QStringLiteral("Defaults"), this);
        SetControlId(defaults, 1092);
        // The method is looked up at the click, as it may have changed since the page was built.
        // Nothing is stored until validatePage().
        connect(defaults, &QPushButton::clicked, this, [this] {
            const auto values = PyramidDefaults(m_method);
            for (int i = 0; i < 3; ++i)
                m_sliders[i].slider->setValue(values[size_t(i)]);
        });
        layout->addWidget(defaults, 0, Qt::AlignRight);
        layout->addStretch();
        i18n_dialog(this, QStringLiteral("IDD_EDF_PYD"));
    }
    void initializePage() override
    {
        // Going back and forward again with the same method keeps the slider positions the user
        // has set; a different method loads its own stored values. The initial -1 makes the first
        // visit load.
        if (m_loaded == m_method)
            return;
        m_loaded = m_method;
        const QString suffix = m_method == 0 ? QStringLiteral("0") : QStringLiteral("1");
        const int fallback[3] = {107, 125, 93};
        const char* keys[3] = {"Brightness", "Foreground", "Background"};
        for (int i = 0; i < 3; ++i) {
            const int v = ClampPyramidValue(
                ImageProfileInt(EdfPyd, QString::fromLatin1(keys[i]) + suffix, fallback[i]));
            m_sliders[i].slider->setValue(v);
            // setValue() emits nothing when the slider already stands at v, as with v = 10 on a
            // slider fresh from AddSlider(), so the text is also set directly.
            m_sliders[i].readout->setText(QString::number(v));
        }
    }
    bool validatePage() override
    {
        const QString suffix = m_method == 0 ? QStringLiteral("0") : QStringLiteral("1");
        const char* keys[3] = {"Brightness", "Foreground", "Background"};
        for (int i = 0; i < 3; ++i) {
            m_params.value[i] = ClampPyramidValue(m_sliders[i].slider->value());
            ImageWriteProfileInt(EdfPyd, QString::fromLatin1(keys[i]) + suffix, m_params.value[i]);
        }
        return true;
    }

private:
    const int& m_method;
    EdfParams& m_params;
    ValueSlider m_sliders[3];
    int m_loaded = -1;
};

// Chooses how frames are aligned and, for choice 2, the largest angle. The profile keeps the
// slider position, while the value block holds the angle derived from it; the sheet converts the
// stored position on loading, and SliderFromMaxAngle() turns the angle back into a position here.
class AlignPage : public QWizardPage {
public:
    AlignPage(int& alignment, EdfParams& params) : m_alignment(alignment), m_params(params)
    {
        setTitle(i18n_string(QStringLiteral("ids_edfaa")));
        auto* layout = new QVBoxLayout(this);
        auto* text = Description("ids_edfadesc", this);
        SetControlId(text, 1145);
        layout->addWidget(text);
        m_group = new QButtonGroup(this);
        const std::pair<int, const char*> radios[] = {
            {1197, "None"}, {1207, "Shift + Scale"}, {1206, "Shift + Scale + Rotate"}};
        for (int i = 0; i < 3; ++i) {
            auto* radio = new QRadioButton(QString::fromLatin1(radios[i].second), this);
            SetControlId(radio, radios[i].first);
            m_group->addButton(radio, i);
            layout->addWidget(radio);
        }
        auto* row = new QHBoxLayout;
        m_label = new QLabel(QStringLiteral("Maximum Angle:"), this);
        SetControlId(m_label, 1177);
        m_slider = new QSlider(Qt::Horizontal, this);
        m_slider->setRange(1, 201);
        SetControlId(m_slider, 1421);
        m_readout = new QLabel(this);
        SetControlId(m_readout, 1141);
        m_readout->setMinimumWidth(56);
        row->addWidget(m_label);
        row->addWidget(m_slider, 1);
        row->addWidget(m_readout);
        layout->addLayout(row);
        layout->addStretch();
        m_group->button(std::clamp(alignment, 0, 2))->setChecked(true);
        m_slider->setValue(SliderFromMaxAngle(params.value[EdfMaxAngle]));
        // The starting state is set before these connections exist, and idClicked reports user
        // clicks but not setChecked(), so enableAngle() and showAngle() are called once by hand
        // below.
        connect(m_slider, &QSlider::valueChanged, this, [this] { showAngle(); });
        connect(m_group, &QButtonGroup::idClicked, this, [this] { enableAngle(); });
        enableAngle();
        showAngle();
        i18n_dialog(this, QStringLiteral("IDD_EDF_ALIGN"));
    }
    bool validatePage() override
    {
        // checkedId() gives -1 when no button is checked; the clamp turns that into 0, which is no
        // alignment.
        m_alignment = std::clamp(m_group->checkedId(), 0, 2);
        WriteInt(EdfAlign, "AutoAlign", m_alignment);
        // With choices 0 and 1 the angle stays as it was in both the value block and the profile,
        // so a later switch to 2 finds the earlier one.
        if (m_alignment == 2) {
            int position = m_slider->value();
            // The slider's range already keeps the position within these limits. The fallback 101
            // is the middle of 1 to 201, and also what the sheet uses when the profile has no
            // entry.
            if (position < 1 || position > 201)
                position = 101;
            m_params.value[EdfMaxAngle] = MaxAngleFromSlider(position);
            WriteInt(EdfAlign, "MaxAngleP", position);
        }
        return true;
    }

private:
    void enableAngle()
    {
        const bool on = m_group->checkedId() == 2;
        for (QWidget* w : {static_cast<QWidget*>(m_label), static_cast<QWidget*>(m_slider),
                           static_cast<QWidget*>(m_readout)})
            w->setEnabled(on);
    }
    void showAngle()
    {
        // The angle is a whole number of tenths: 15 is passed on as 1.5 and shown with one
        // decimal.
        const int tenths = MaxAngleFromSlider(m_slider->value());
        m_readout->setText(FormatDecimal(tenths / 10.0, 1) +
                           i18n_string(QStringLiteral("ids_anglesym1")));
    }

    int& m_alignment;
    EdfParams& m_params;
    QButtonGroup* m_group;
    QLabel* m_label;
    QSlider* m_slider;
    QLabel* m_readout;
};

// The last page for method 2. It reads the profile itself instead of the value block; in both
// places a nonzero entry means on and a missing one counts as 1.
class FmPage : public QWizardPage {
public:
    explicit FmPage(EdfParams& params) : m_params(params)
    {
        setTitle(i18n_string(QStringLiteral("ids_edffm")));
        auto* layout = new QVBoxLayout(this);
        m_box = new QCheckBox(QStringLiteral("Determine the reference image automatically"), this);
        SetControlId(m_box, 1059);
        m_box->setChecked(ProfileInt(Edf, "AutoRef", 1) != 0);
        layout->addWidget(m_box);
        layout->addStretch();
        i18n_dialog(this, QStringLiteral("IDD_EDF_FM"));
    }
    bool validatePage() override
    {
        m_params.value[EdfAutoRef] = m_box->isChecked() ? 1 : 0;
        WriteInt(Edf, "AutoRef", m_params.value[EdfAutoRef]);
        return true;
    }

private:
    EdfParams& m_params;
    QCheckBox* m_box;
};

} // namespace

CEdfPropertySheet::CEdfPropertySheet(EdfSheetMode mode, std::vector<PickImage> sources,
                                     QWidget* parent)
    : QWizard(parent), m_mode(mode)
{
    setWindowTitle(i18n_string(QStringLiteral("ids_edf")));
    setWizardStyle(QWizard::ClassicStyle);
    m_method = ClampEdfMethod(ProfileInt(Edf, "Method", 0));
    m_alignment = std::clamp(ProfileInt(EdfAlign, "AutoAlign", 0), 0, 2);
    // The stack values ride in the block as the pyramid-stack method would read them.
    m_params.value[EdfDepthmap] = ProfileInt(EdfPydStack, "Depthmap", 3);
    m_params.value[EdfIslands] = ProfileInt(EdfPydStack, "Islands", 5);
    m_params.value[EdfLowpass] = ProfileInt(EdfPydStack, "Lowpass", 250);
    m_params.value[EdfHighpass] = ProfileInt(EdfPydStack, "Highpass", 750);
    m_params.value[EdfContrast] = ProfileInt(EdfPydStack, "Contrast", 5);
    ClampStackValues(m_params);
    m_params.value[EdfAutoRef] = ProfileInt(Edf, "AutoRef", 1) != 0 ? 1 : 0;
    m_params.value[EdfMaxAngle] = MaxAngleFromSlider(ProfileInt(EdfAlign, "MaxAngleP", 101));
    if (mode == EdfSheetOpenImages)
        setPage(SelectPage, new ::SelectPage(std::move(sources), m_chosen));
    // Inside the class the plain names are PageId enumerators, so the leading :: is needed to
    // reach the page classes of the same name.
    setPage(MethodPage, new ::MethodPage(m_method));
    setPage(PydPage, new ::PydPage(m_method, m_params));
    setPage(AlignPage, new ::AlignPage(m_alignment, m_params));
    setPage(FmPage, new ::FmPage(m_params));
    // The selection page is registered in mode 1 alone, so the other modes have to start at the
    // method page.
    setStartId(mode == EdfSheetOpenImages ? SelectPage : MethodPage);
    setOption(QWizard::NoBackButtonOnStartPage, true);
}

int CEdfPropertySheet::nextId() const
{
    switch (currentId()) {
    case SelectPage:
        return MethodPage;
    case MethodPage: {
        // The combo box is read instead of m_method, which keeps the old choice until
        // validatePage() has run. The search starts at the method page because control ids repeat
        // between pages: 1141 is a text here and a read-out on PydPage.
        const auto* combo = GetDlgItem<QComboBox>(page(MethodPage), 1143);
        return combo && combo->currentIndex() == 2 ? FmPage : PydPage;
    }
    case PydPage:
        return AlignPage;
    default:
        // -1 ends the wizard, after AlignPage as well as FmPage. On the way through FmPage the
        // alignment page is skipped, so alignment() returns the value loaded from the profile.
        return -1;
    }
}
