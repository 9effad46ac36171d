// The adjust dialogs with their live preview.
#include "imageops/wnd/AdjustDlgs.h"

#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogLayout.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

// Only stores the kind and creates the preview. Each derived constructor then adds its sliders
// with AddSlider and calls Finish last.
CAdjustDlgBase::CAdjustDlgBase(AdjustKind kind, PreviewTarget target, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_preview(new LivePreview(std::move(target), this))
{
}

QSlider* CAdjustDlgBase::AddSlider(QGridLayout* grid, int row, const QString& name, int nameId,
                                   int sliderId, int labelId, const AdjustSlider& spec)
{
    auto* nameLabel = new QLabel(name, this);
    if (nameId)
        SetControlId(nameLabel, nameId);
    auto* slider = new QSlider(Qt::Horizontal, this);
    SetControlId(slider, sliderId);
    slider->setMinimumWidth(260);
    // A dragged thumb recomputes once, when it is released.
    slider->setTracking(false);
    slider->setTickPosition(QSlider::TicksBelow);
    auto* value = new QLabel(this);
    SetControlId(value, labelId);
    value->setMinimumWidth(40);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(nameLabel, row, 0);
    grid->addWidget(slider, row, 1);
    grid->addWidget(value, row, 2);
    // The order of AddSlider calls sets the index, which is shared by m_sliders, m_valueLabels and
    // the slots of m_values.slider. Both vectors must be filled before SetSlider, which looks the
    // controls up by this index.
    const int index = int(m_sliders.size());
    m_sliders.push_back(slider);
    m_valueLabels.push_back(value);
    SetSlider(index, spec);
    // Connected after the start value is set, so building the dialog requests no preview. With
    // tracking off, a drag reaches this signal only at the release.
    connect(slider, &QSlider::valueChanged, this, [this, index] { OnSliderChanged(index); });
    // The number follows the thumb while it is dragged; the image follows at the release.
    connect(slider, &QSlider::sliderMoved, value,
            [value](int position) { value->setText(QString::number(position)); });
    return slider;
}

void CAdjustDlgBase::SetSlider(int index, const AdjustSlider& spec)
{
    QSlider* s = m_sliders[size_t(index)];
    // A new range or value would otherwise emit valueChanged and start a preview. With the signal
    // blocked, the label has to be written by hand below. The range is set before the value
    // because QSlider limits a value to its current range.
    const QSignalBlocker block(s);
    s->setRange(spec.min, spec.max);
    s->setTickInterval(spec.tick);
    s->setPageStep(spec.tick);
    s->setValue(spec.start);
    m_valueLabels[size_t(index)]->setText(QString::number(spec.start));
}

void CAdjustDlgBase::Finish(QGridLayout* grid, const char* layoutKey, const QString& caption)
{
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    SetControlId(m_ok, IDOK);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), IDCANCEL);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAdjustDlgBase::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAdjustDlgBase::reject);
    layout->addWidget(buttons);
    i18n_dialog(this, QString::fromLatin1(layoutKey));
    // OK stays disabled until a slider changes the values, so an untouched dialog can only be
    // cancelled.
    m_ok->setEnabled(false);
    // ReadValues and ValueText are virtual. Finish runs from the derived constructor's body, where
    // calls already reach that class's overrides; from the base constructor they would not.
    ReadValues();
    for (size_t i = 0; i < m_valueLabels.size(); ++i)
        m_valueLabels[i]->setText(ValueText(int(i)));
}

QString CAdjustDlgBase::ValueText(int index) const
{
    return QString::number(m_sliders[size_t(index)]->value());
}

void CAdjustDlgBase::ReadValues()
{
    // Bounded by both sizes: a dialog with fewer sliders leaves the remaining slots at their
    // earlier values.
    for (size_t i = 0; i < m_sliders.size() && i < m_values.slider.size(); ++i)
        m_values.slider[i] = m_sliders[i]->value();
}

void CAdjustDlgBase::OnSliderChanged(int index)
{
    // The comparison covers all the values, not just this slider's, and an unchanged set neither
    // enables OK nor recomputes the image.
    const AdjustValues before = m_values;
    ReadValues();
    m_valueLabels[size_t(index)]->setText(ValueText(index));
    if (m_values == before)
        return;
    m_ok->setEnabled(true);
    RequestPreview();
}

void CAdjustDlgBase::RequestPreview()
{
    // Remembered so that accept can tell whether the last preview was made with the final values.
    // The job captures copies and so does not depend on members that later slider moves change.
    m_requested = m_values;
    m_preview->Request(
        [kind = m_kind, values = m_values](PackedDib* image) {
            ApplyAdjust(image, kind, values);
            return 0;
        },
        ++m_tag);
}

void CAdjustDlgBase::accept()
{
    const AdjustValues final = m_values;
    // If the last request used exactly these values, its tag is passed again; otherwise a new one
    // is taken. After three requests that means 3 for unchanged values and 4 for others. Tag 0
    // means no preview was ever requested, so it is never reused.
    const uint64_t tag = m_requested == final && m_tag ? m_tag : ++m_tag;
    const int status = m_preview->ApplyFinal(
        [kind = m_kind, final](PackedDib* image) {
            ApplyAdjust(image, kind, final);
            return 0;
        },
        tag);
    if (status < 0)
        return; // no memory for the result: the image stays as it was, the dialog open
    QDialog::accept();
}

void CAdjustDlgBase::reject()
{
    // Qt also routes Escape and the window's close button through reject, so the previewed change
    // is undone on those paths too.
    m_preview->Restore();
    QDialog::reject();
}

CAdjustBCDlg::CAdjustBCDlg(PreviewTarget target, QWidget* parent)
    : CAdjustDlgBase(AdjustKind::BrightnessContrast, std::move(target), parent)
{
    auto* grid = new QGridLayout;
    // Minimum, maximum, tick and page step, start value.
    const AdjustSlider range{-150, 150, 10, 0};
    AddSlider(grid, 0, QStringLiteral("Brightness"), 0, 1389, 1405, range);
    AddSlider(grid, 1, QStringLiteral("Contrast"), 0, 1223, 1407, range);
    Finish(grid, "IDD_ADJUSTBC", QStringLiteral("Adjust Brightness/Contrast"));
}

CAdjustColorDlg::CAdjustColorDlg(PreviewTarget target, QWidget* parent)
    : CAdjustDlgBase(AdjustKind::Color, std::move(target), parent)
{
    auto* grid = new QGridLayout;
    auto* models = new QGroupBox(this);
    auto* row = new QHBoxLayout(models);
    auto* group = new QButtonGroup(this);
    const std::pair<int, const char*> buttons[] = {
        {1146, "RGB"}, {1026, "CMYK"}, {1159, "HSI"}, {1165, "HLS"}};
    for (int m = 0; m < 4; ++m) {
        auto* b = new QRadioButton(QString::fromLatin1(buttons[m].second), models);
        SetControlId(b, buttons[m].first);
        row->addWidget(b);
        // The button's id is the model number that OnModel stores and gives to ColorSlidersOf, so
        // the order of the buttons array must match that numbering.
        group->addButton(b, m);
        m_models.push_back(b);
    }
    m_models[0]->setChecked(true);
    grid->addWidget(models, 0, 0, 1, 3);
    const ColorModelSliders rgb = ColorSlidersOf(0);
    const int sliderIds[3] = {1421, 1423, 1425}, labelIds[3] = {1483, 1487, 1491},
              nameIds[3] = {1470, 1473, 1477};
    for (int i = 0; i < 3; ++i)
        AddSlider(grid, i + 1, QString::fromLatin1(rgb.names[size_t(i)]), nameIds[i], sliderIds[i],
                  labelIds[i], rgb.sliders[size_t(i)]);
    // AddSlider returns only the slider, so the name labels are fetched from grid column 0 for
    // OnModel to rename. Grid rows start at 1 here, below the model buttons, while slider indexes
    // start at 0.
    for (int i = 0; i < 3; ++i)
        m_names.push_back(qobject_cast<QLabel*>(grid->itemAtPosition(i + 1, 0)->widget()));
    connect(group, &QButtonGroup::idClicked, this, [this](int m) { OnModel(m); });
    Finish(grid, "IDD_COLOR", QStringLiteral("Adjust Color"));
}

void CAdjustColorDlg::OnModel(int model)
{
    // The last preview stays shown until a slider moves or the dialog closes.
    m_values.model = model;
    const ColorModelSliders sliders = ColorSlidersOf(model);
    for (int i = 0; i < 3; ++i) {
        m_names[size_t(i)]->setText(QString::fromLatin1(sliders.names[size_t(i)]));
        SetSlider(i, sliders.sliders[size_t(i)]);
    }
    // SetSlider blocks the signals, so ReadValues does not run on a model change and the stored
    // values are reset here. OK is disabled again until a slider moves under the new model.
    m_values.slider = {0, 0, 0};
    m_ok->setEnabled(false);
}

CAdjustGammaDlg::CAdjustGammaDlg(PreviewTarget target, QWidget* parent)
    : CAdjustDlgBase(AdjustKind::Gamma, std::move(target), parent)
{
    auto* grid = new QGridLayout;
    QSlider* s =
        AddSlider(grid, 0, QString(), 0, 1217, 1408, {0, GammaPositions, 1, GammaStartPosition});
    // Drops the connection made by AddSlider, which would show the raw position during a drag; the
    // next one shows the gamma instead. The valueChanged connection stays, so releasing the thumb
    // still updates the preview.
    disconnect(s, &QSlider::sliderMoved, nullptr, nullptr);
    connect(s, &QSlider::sliderMoved, this,
            [this](int position) { m_valueLabels[0]->setText(GammaText(position)); });
    m_values.gamma = 1.0;
    Finish(grid, "IDD_GAMMA", QStringLiteral("Gamma Adjustment"));
}

QString CAdjustGammaDlg::ValueText(int) const
{
    return GammaText(m_sliders[0]->value());
}

void CAdjustGammaDlg::ReadValues()
{
    // The base stores the raw position and the next line adds the gamma derived from it, so both
    // take part in the comparison in OnSliderChanged.
    CAdjustDlgBase::ReadValues();
    m_values.gamma = GammaOfPosition(m_sliders[0]->value());
}

CAdjustHmsDlg::CAdjustHmsDlg(PreviewTarget target, QWidget* parent)
    : CAdjustDlgBase(AdjustKind::Hms, std::move(target), parent)
{
    auto* grid = new QGridLayout;
    const AdjustSlider range{-100, 100, 10, 0};
    // The rows follow the order of AdjustDibHms's amounts: highlight, midtone, shadow in slots 0,
    // 1 and 2. Reordering these calls would change which slot each slider fills.
    AddSlider(grid, 0, QStringLiteral("Highlight"), 0, 1313, 1414, range);
    AddSlider(grid, 1, QStringLiteral("Midtone"), 0, 1320, 1415, range);
    AddSlider(grid, 2, QStringLiteral("Shadow"), 0, 1339, 1416, range);
    Finish(grid, "IDD_HMS", QStringLiteral("Highlight/Midtone/Shadow"));
}
