// The stitch settings wizard and the HDR image dialog.
#include "multiimage/wnd/StitchPropertySheet.h"

#include "image/ImageServices.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogLayout.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <QWizardPage>

namespace {

// Two dialogs over open images: a wizard that edits one StitchOptions value, and a picker for the
// images of an HDR. The wizard's constructor loads the options from the profile, and its pages
// hold references to the wizard's own option and image members, so what is entered on a page
// reaches the wizard when that page is left. The two option pages share a base class that does the
// saving, while the derived class only maps its controls to its fields. Callers read the outcome
// from the wizard or the dialog afterwards.
const QString Stitch = QStringLiteral("Stitch");

int Read(const char* key, int fallback)
{
    return ImageProfileInt(Stitch, QString::fromLatin1(key), fallback);
}

void Write(const char* key, int value)
{
    ImageWriteProfileInt(Stitch, QString::fromLatin1(key), value);
}

// m_out refers to a member of the wizard. The wizard's members are destroyed before QWidget
// deletes the child pages, so nothing in a page's destructor may use such a reference.
class ImagesPage : public QWizardPage {
public:
    ImagesPage(std::vector<PickImage> sources, std::vector<PickImage>& chosen) : m_out(chosen)
    {
        setTitle(i18n_string(QStringLiteral("ids_stitch")));
        m_lists = new ImagePickLists(std::move(sources), {}, this);
        // completeChanged makes QWizard ask isComplete again, which enables or disables Next as
        // images are picked and removed.
        m_lists->setOnChange([this] { emit completeChanged(); });
        (new QVBoxLayout(this))->addWidget(m_lists);
        i18n_dialog(this, QStringLiteral("IDD_STITCHIMAGE"));
    }
    bool isComplete() const override { return m_lists->chosen().size() >= 2; }
    bool validatePage() override
    {
        // The choice is copied out only when the page is left forwards, so the wizard's list stays
        // empty until then; going back and forth again overwrites it.
        m_out = m_lists->chosen();
        return m_out.size() >= 2;
    }

private:
    ImagePickLists* m_lists;
    std::vector<PickImage>& m_out;
};

// An options page: it keeps its values in the wizard's options, and in the profile, whenever
// it is left either way or the wizard finishes; Defaults shows the stitch mode's defaults.
class OptionPage : public QWizardPage {
public:
    explicit OptionPage(StitchOptions& options) : m_options(options)
    {
        setTitle(i18n_string(QStringLiteral("ids_stitch")));
    }
    bool validatePage() override
    {
        save();
        return true;
    }
    // QWizard calls this on Back, and its own version would reset registered fields. Cancel calls
    // neither this nor validatePage: edits on the current page are dropped, but those of pages
    // already left stay in the profile.
    void cleanupPage() override { save(); }

protected:
    // In these classes the name hides QWidget::show(). Both functions are pure, so the base
    // constructor must not call them; each derived constructor calls show once its controls exist.
    virtual void show(const StitchOptions& o) = 0;
    virtual void take(StitchOptions& o) const = 0;
    QPushButton* defaultsButton()
    {
        auto* defaults = new QPushButton(QStringLiteral("Defaults"), this);
        SetControlId(defaults, 1092);
        // Only the controls change here. The defaults reach the options and the profile when the
        // page is next saved.
        connect(defaults, &QPushButton::clicked, this,
                [this] { show(DefaultStitchOptions(m_options.mode)); });
        return defaults;
    }
    StitchOptions& m_options;

private:
    void save()
    {
        // take overwrites just this page's fields, so the write that follows stores the other
        // page's values as they stand in the shared options.
        take(m_options);
        WriteStitchOptions(m_options);
    }
};

// The position of an entry in its combo box is the stored value: picking the third projection
// gives index 2 and writes Wraptype 2. Inserting or reordering entries would change the meaning of
// values already in a profile.
class Option1Page : public OptionPage {
public:
    explicit Option1Page(StitchOptions& options) : OptionPage(options)
    {
        auto* form = new QFormLayout(this);
        const auto combo = [&](const char* label, int id, std::initializer_list<const char*> keys) {
            auto* box = new QComboBox(this);
            SetControlId(box, id);
            for (const char* key : keys)
                box->addItem(i18n_string(QString::fromLatin1(key)));
            form->addRow(QString::fromLatin1(label), box);
            return box;
        };
        // "None" is the last entry here, index 2, whereas in the seam and exposure lists it is
        // index 0.
        m_direction = combo("Panorama Straighten:", 1143, {"ids_horz", "ids_vert", "ids_none"});
        m_wrap = combo("Projection Type:", 1147,
                       {"ids_stitchplane", "ids_stitchcylindrical", "ids_stitchspherical",
                        "ids_stitchfisheye", "ids_stitchstereographic", "ids_stitchmercator",
                        "ids_stitchtransversemercator"});
        m_seam =
            combo("Seam Finder:", 1152,
                  {"ids_none", "ids_stitchseamfindervoronoi", "ids_stitchseamfindergraphcutcolor",
                   "ids_stitchseamfindergraphcutcolorgrad"});
        m_exposure = combo("Exposure Compensation:", 1156,
                           {"ids_none", "ids_stitchecgain", "ids_stitchecbg"});
        m_bundle = combo("Bundle Adjust:", 1160, {"ids_stitchbaray", "ids_stitchbareproj"});
        form->addRow(QString(), defaultsButton());
        show(m_options);
        i18n_dialog(this, QStringLiteral("IDD_STITCHOPTION1"));
    }

private:
    void take(StitchOptions& o) const override
    {
        o.direction = m_direction->currentIndex();
        o.wrapType = m_wrap->currentIndex();
        o.seamFinder = m_seam->currentIndex();
        o.exposure = m_exposure->currentIndex();
        o.bundleAdjust = m_bundle->currentIndex();
    }
    void show(const StitchOptions& o) override
    {
        m_direction->setCurrentIndex(o.direction);
        m_wrap->setCurrentIndex(o.wrapType);
        m_seam->setCurrentIndex(o.seamFinder);
        m_exposure->setCurrentIndex(o.exposure);
        m_bundle->setCurrentIndex(o.bundleAdjust);
    }
    QComboBox *m_direction, *m_wrap, *m_seam, *m_exposure, *m_bundle;
};

class Option2Page : public OptionPage {
public:
    explicit Option2Page(StitchOptions& options) : OptionPage(options)
    {
        auto* grid = new QGridLayout(this);
        const auto slider = [&](int row, const char* label, int id, int readoutId, int low) {
            auto* s = new QSlider(Qt::Horizontal, this);
            s->setRange(low, 100);
            SetControlId(s, id);
            auto* readout = new QLabel(this);
            SetControlId(readout, readoutId);
            readout->setMinimumWidth(32);
            // The read-out is filled by this signal alone, and the connection is made after
            // setRange, so it stays blank until show moves the slider.
            connect(s, &QSlider::valueChanged, readout,
                    [readout](int v) { readout->setText(QString::number(v)); });
            grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
            grid->addWidget(s, row, 1);
            grid->addWidget(readout, row, 2);
            return s;
        };
        m_match = slider(0, "Match Confidence:", 1421, 1141, 1);
        m_conf = slider(1, "Panorama Confidence:", 1423, 1177, 1);
        m_strength = slider(2, "Match Strength:", 1425, 1182, 0);
        m_blend = slider(3, "Blend Strength:", 1426, 1145, 0);
        grid->addWidget(defaultsButton(), 4, 2);
        show(m_options);
        i18n_dialog(this, QStringLiteral("IDD_STITCHOPTION2"));
    }

private:
    void take(StitchOptions& o) const override
    {
        o.matchConf = m_match->value();
        o.confThresh = m_conf->value();
        o.matchStrength = m_strength->value();
        o.blendStrength = m_blend->value();
    }
    void show(const StitchOptions& o) override
    {
        // Set twice so that the read-outs show equal values as well.
        for (auto [s, v] : {std::pair{m_match, o.matchConf},
                            {m_conf, o.confThresh},
                            {m_strength, o.matchStrength},
                            {m_blend, o.blendStrength}}) {
            // QSlider emits valueChanged only for a real change, so the slider first goes to an
            // end of its range that differs from v. With range 1 to 100, the slider at 1 and v =
            // 1, it moves to 100 and back to 1, and the read-out gets its text.
            s->setValue(v == s->minimum() ? s->maximum() : s->minimum());
            s->setValue(v);
        }
    }
    QSlider *m_match, *m_conf, *m_strength, *m_blend;
};

} // namespace

// The mode only selects the fallbacks for missing keys; the keys themselves are the same for every
// mode. Stored numbers may be out of range, so the result is clamped before the pages use it as
// list positions and slider values.
StitchOptions ReadStitchOptions(int32_t mode)
{
    const StitchOptions d = DefaultStitchOptions(mode);
    // Starting from the defaults keeps the fields that have no key, such as the mode.
    StitchOptions o = d;
    o.direction = Read("Direction", d.direction);
    o.wrapType = Read("Wraptype", d.wrapType);
    o.seamFinder = Read("SeamFinder", d.seamFinder);
    o.exposure = Read("ExposureCompensation", d.exposure);
    o.bundleAdjust = Read("BundleAdjust", d.bundleAdjust);
    o.matchConf = Read("matchconf", d.matchConf);
    o.confThresh = Read("confthresh", d.confThresh);
    o.matchStrength = Read("matchstrength", d.matchStrength);
    o.blendStrength = Read("blendstrength", d.blendStrength);
    return ClampStitchOptions(o);
}

// The key names must match those in ReadStitchOptions exactly, or a saved value would be replaced
// by its default at the next read.
void WriteStitchOptions(const StitchOptions& o)
{
    Write("Direction", o.direction);
    Write("Wraptype", o.wrapType);
    Write("SeamFinder", o.seamFinder);
    Write("ExposureCompensation", o.exposure);
    Write("BundleAdjust", o.bundleAdjust);
    Write("matchconf", o.matchConf);
    Write("confthresh", o.confThresh);
    Write("matchstrength", o.matchStrength);
    Write("blendstrength", o.blendStrength);
}

CStitchPropertySheet::CStitchPropertySheet(std::vector<PickImage> sources, QWidget* parent)
    : QWizard(parent), m_options(ReadStitchOptions(0))
{
    setWindowTitle(i18n_string(QStringLiteral("ids_stitch")));
    setWizardStyle(QWizard::ClassicStyle);
    // Taken before the move below, after which sources can no longer tell whether there were
    // images.
    const bool withImages = !sources.empty();
    if (withImages)
        setPage(ImagePage, new ImagesPage(std::move(sources), m_chosen));
    // Inside the wizard the plain name means the page id in PageId, so the class needs the leading
    // "::".
    setPage(Option1Page, new ::Option1Page(m_options));
    setPage(Option2Page, new ::Option2Page(m_options));
    setStartId(withImages ? ImagePage : Option1Page);
    // Both option pages may finish the wizard.
    page(Option1Page)->setFinalPage(true);
    // The image page is not a final page, so Finish stays disabled there. Finishing on the first
    // option page keeps the second page's values as they were read from the profile.
    setOption(QWizard::HaveFinishButtonOnEarlyPages, true);
    setOption(QWizard::NoBackButtonOnStartPage, true);
}

CHdrDlg::CHdrDlg(std::vector<PickImage> sources, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("High Dynamic Range (HDR)"));
    auto* layout = new QVBoxLayout(this);
    ImagePickLists::Rules rules;
    rules.sameSize = true;
    m_lists = new ImagePickLists(std::move(sources), rules, this);
    layout->addWidget(m_lists);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    SetControlId(ok, 1);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The callback reports later changes only, so it is also called once below to give OK its
    // initial state.
    const auto update = [this, ok] { ok->setEnabled(m_lists->chosen().size() > 1); };
    m_lists->setOnChange(update);
    update();
    i18n_dialog(this, QStringLiteral("IDD_HDR"));
}
