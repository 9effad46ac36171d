// The advanced filter dialogs and the report of the library's failures.
#include "imageops/wnd/AdvancedFilterDlg.h"

#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DialogMessages.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

// Filter dialogs built from a spec table: sliders, optional mode buttons and, for the denoisers, a
// Defaults button. A released slider or Defaults leads to ApplyStep, which hands the current
// values to LivePreview under a rising tag; the result comes back through onPreviewDone, which
// clears the busy cursor and reports a failure. OK applies the values for good and Cancel restores
// the image, both after stopping the start timer. m_requested, m_tag and m_pending tie these steps
// together: they tell OK whether the last request already had its values and the timer whether a
// first preview is still due.
void ReportFilterResult(int result, QWidget* parent)
{
    if (result >= 0)
        return;
    ShowDialogMessage(parent, MsgIcon::Exclamation,
                      i18n_string(result == -2 ? QStringLiteral("ids_memory")
                                               : QStringLiteral("ids_actionfailed")));
}

CAdvancedFilterDlg::CAdvancedFilterDlg(AdvancedFilter filter, PreviewTarget target, QWidget* parent)
    : QDialog(parent), m_filter(filter), m_spec(AdvancedFilterSpecOf(filter)),
      m_preview(new LivePreview(std::move(target), this))
{
    setWindowTitle(QString::fromLatin1(m_spec.caption));
    auto* layout = new QVBoxLayout(this);
    if (m_spec.hasModes) {
        auto* modes = new QGroupBox(QStringLiteral("Filter"), this);
        auto* row = new QHBoxLayout(modes);
        // Both mode buttons exist only for specs with modes; elsewhere their pointers stay null,
        // and values() relies on that.
        m_recursive = new QRadioButton(QStringLiteral("Recursive"), modes);
        m_recursive->setObjectName(QStringLiteral("IDC_RECURSIVE"));
        m_normalized = new QRadioButton(QStringLiteral("Normalized Convolution"), modes);
        m_normalized->setObjectName(QStringLiteral("IDC_NORMALIZED"));
        row->addWidget(m_recursive);
        row->addWidget(m_normalized);
        // The mode is taken at the next preview (a slider release) or at OK.
        m_recursive->setChecked(true);
        layout->addWidget(modes);
    }
    auto* grid = new QGridLayout;
    int row = 0;
    for (const AdvancedSlider& s : m_spec.sliders) {
        auto* caption = new QLabel(QString::fromLatin1(s.caption), this);
        auto* slider = new QSlider(Qt::Horizontal, this);
        SetControlId(slider, s.id);
        slider->setRange(s.min, s.max);
        slider->setValue(s.start);
        // Without tracking, a drag emits valueChanged once, at release, so the filter does not run
        // for each position passed; sliderMoved still fires during the drag and keeps the label in
        // step.
        slider->setTracking(false);
        slider->setMinimumWidth(240);
        auto* value = new QLabel(QString::number(s.start), this);
        SetControlId(value, s.labelId);
        value->setMinimumWidth(36);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(caption, row, 0);
        grid->addWidget(slider, row, 1);
        grid->addWidget(value, row, 2);
        ++row;
        m_sliders.push_back(slider);
        m_labels.push_back(value);
        // Connected after setValue, so setting the start value does not count as a release and
        // starts no preview.
        connect(slider, &QSlider::valueChanged, this, [this] { OnSliderReleased(); });
        connect(slider, &QSlider::sliderMoved, value,
                [value](int position) { value->setText(QString::number(position)); });
    }
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    SetControlId(buttons->button(QDialogButtonBox::Ok), IDOK);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), IDCANCEL);
    if (m_spec.denoiser) {
        m_defaults = buttons->addButton(QStringLiteral("Defaults"), QDialogButtonBox::ResetRole);
        SetControlId(m_defaults, 1092);
        // The sliders hold their start values now, so there is nothing to reset until the first
        // change enables the button.
        m_defaults->setEnabled(false);
        connect(m_defaults, &QPushButton::clicked, this, [this] { OnDefaults(); });
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &CAdvancedFilterDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAdvancedFilterDlg::reject);
    layout->addWidget(buttons);
    i18n_dialog(this, QString::fromLatin1(m_spec.layoutKey));
    setWindowTitle(QString::fromLatin1(m_spec.caption)); // BM3D shares the layout of NLM

    // Set before the first ApplyStep below, so that no preview can finish without its handler.
    // Results of 0 and above only clear the cursor.
    m_preview->onPreviewDone = [this](int status) {
        unsetCursor();
        ReportFilterResult(status, this);
    };
    if (m_spec.denoiser) {
        // The slow denoisers first let the dialog show, then start their first preview.
        m_timer.setSingleShot(true);
        // A slider released within these 200 ms runs ApplyStep first and clears m_pending; the
        // timeout then finds nothing to do, and the same filter is not run twice.
        m_timer.setInterval(200);
        connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
        m_timer.start();
    } else {
        ApplyStep();
    }
}

AdvancedValues CAdvancedFilterDlg::values() const
{
    AdvancedValues v;
    for (QSlider* s : m_sliders)
        v.sliders.push_back(s->value());
    // Recursive is also the answer for filters without modes, where m_normalized is null.
    v.recursive = !m_normalized || !m_normalized->isChecked();
    return v;
}

void CAdvancedFilterDlg::UpdateLabels()
{
    for (size_t i = 0; i < m_sliders.size(); ++i)
        m_labels[i]->setText(QString::number(m_sliders[i]->value()));
}

void CAdvancedFilterDlg::OnTimer()
{
    if (m_pending)
        ApplyStep();
}

void CAdvancedFilterDlg::OnSliderReleased()
{
    UpdateLabels();
    if (m_defaults)
        m_defaults->setEnabled(true);
    // The label and the Defaults button are brought up to date before this return, since another
    // slider may have moved while the strength stayed the same. m_lastStrength starts at -1,
    // before any preview was asked for.
    if (m_filter == AdvancedFilter::Llc && m_sliders[0]->value() == m_lastStrength)
        return; // that strength is shown already
    ApplyStep();
}

void CAdvancedFilterDlg::OnDefaults()
{
    m_defaults->setEnabled(false);
    for (size_t i = 0; i < m_sliders.size(); ++i) {
        // With signals let through, each changed slider would start a preview of its own and
        // enable the Defaults button again. Blocked, all sliders move first and one ApplyStep
        // follows; the labels then have to be refreshed by hand.
        const QSignalBlocker block(m_sliders[i]);
        m_sliders[i]->setValue(m_spec.sliders[i].start);
    }
    UpdateLabels();
    ApplyStep();
}

void CAdvancedFilterDlg::ApplyStep()
{
    m_pending = false;
    const AdvancedValues v = values();
    m_lastStrength = v.sliders.empty() ? -1 : v.sliders[0];
    // Values that filter nothing need no run. The values and a new tag are recorded all the same,
    // so m_requested describes what the view shows; accept makes the same test first and therefore
    // does not pass on this tag for these values.
    if (AdvancedFilterSkips(m_filter, v)) {
        // Strength 1: no filtering, the image as it was shows.
        unsetCursor();
        m_requested = v;
        ++m_tag;
        m_preview->Restore();
        return;
    }
    setCursor(Qt::BusyCursor);
    // The request's function holds its own copies of filter and values, so sliders moved while it
    // runs do not change its work. m_requested keeps the same values for the comparison in accept.
    m_requested = v;
    m_preview->Request(
        [filter = m_filter, v](PackedDib* image) { return RunAdvancedFilter(image, filter, v); },
        ++m_tag);
}

void CAdvancedFilterDlg::accept()
{
    m_pending = false;
    // OK may come before the denoisers' first preview; without the stop, the timeout could ask for
    // one after the final result was applied.
    m_timer.stop();
    const AdvancedValues final = values();
    int status = 0;
    if (AdvancedFilterSkips(m_filter, final)) {
        m_preview->Restore();
    } else {
        // If the values equal the last ones asked for, the current tag goes along, otherwise a new
        // one. With m_tag 3 and nothing touched it is 3; after a click on the other mode button,
        // which starts no preview itself, the values differ and it becomes 4. A tag of 0 means
        // nothing was requested yet, so the first is 1.
        const uint64_t tag = m_requested == final && m_tag ? m_tag : ++m_tag;
        status = m_preview->ApplyFinal(
            [filter = m_filter, final](PackedDib* image) {
                return RunAdvancedFilter(image, filter, final);
            },
            tag);
    }
    unsetCursor();
    if (status < 0) {
        // The image stays as it was and the dialog open, so the user may try other values.
        ReportFilterResult(status, this);
        return;
    }
    QDialog::accept();
}

void CAdvancedFilterDlg::reject()
{
    // The pending preview is dropped before the image is restored, so that the timer cannot start
    // a filter on it afterwards.
    m_pending = false;
    m_timer.stop();
    m_preview->Restore();
    unsetCursor();
    QDialog::reject();
}
