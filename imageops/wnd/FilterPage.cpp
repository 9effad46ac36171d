// The filter sheet's page base: activation, settings traffic, boxes and radio groups.
#include "imageops/wnd/FilterPage.h"

#include "imageops/ImageOpsKey.h"
#include "imageops/wnd/FilterPreviewBox.h"
#include "imageops/wnd/NumberBox.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

// Moves values between a page's controls, its settings and their store, while derived pages supply
// the reading, showing, saving and the filter itself. OnSetActive prepares and shows the page,
// Changed carries each edit on to the settings and the preview, and OnKillActive or OnClose takes
// the controls a last time. The settings sit in the middle: controls are read into them before
// anything is saved, shown or previewed.
CFilterPage::CFilterPage(FilterPageHost& host, FilterPageIndex index, const char* captionKey,
                         const char* labelKey, QWidget* parent)
    : QWidget(parent), m_host(host), m_index(index), m_captionKey(captionKey), m_labelKey(labelKey)
{
}

QString CFilterPage::caption() const
{
    return i18n_string(QString::fromLatin1(m_captionKey));
}

QString CFilterPage::undoLabel() const
{
    return i18n_string(QString::fromLatin1(m_labelKey));
}

void CFilterPage::OnSetActive()
{
    if (!m_initialised) {
        // Set before the call, so Initialise runs once even if it leads back here.
        m_initialised = true;
        Initialise();
    }
    WriteCurrentPage(m_index, ImageOpsKey());
    UpdateControlStates();
    ShowSettings();
    if (m_preview)
        m_preview->SetOrigin(QPoint(0, 0));
}

bool CFilterPage::OnKillActive()
{
    const bool valid = TakeControls(true);
    // Saving does not depend on the check; its result only tells the sheet whether the page may be
    // left.
    SaveSettings();
    return valid;
}

void CFilterPage::OnClose()
{
    if (!m_initialised)
        return; // never shown: it changed nothing
    TakeControls(false);
    SaveSettings();
}

void CFilterPage::Changed()
{
    // The order matters: the preview gets its filter from FilterNow, which works from the
    // settings, so they must be current before it is invalidated. The boxes are read without the
    // check, so no range message comes from here.
    TakeControls(false);
    if (SavesOnChange())
        SaveSettings();
    if (m_preview)
        m_preview->Invalidate();
}

CNumberBox* CFilterPage::AddNumberBox(int32_t min, int32_t max)
{
    auto* box = new CNumberBox(min, max, this);
    // A value outside the range is told when the box is left, not first at Apply.
    box->refusesOutsideRangeOnLeave = true;
    // Typing marks the page modified; the value is taken when the box loses the focus.
    connect(box->edit(), &QLineEdit::textEdited, this, [this] { m_host.SetModified(); });
    box->onSpin = [this] { m_host.SetModified(); };
    box->onFocusOut = [this] { Changed(); };
    return box;
}

QGroupBox* CFilterPage::RadioGroup(const QString& title, const std::vector<const char*>& texts,
                                   QButtonGroup*& group, bool states)
{
    auto* box = new QGroupBox(title, this);
    auto* column = new QVBoxLayout(box);
    group = new QButtonGroup(box);
    for (size_t i = 0; i < texts.size(); ++i) {
        auto* b = new QRadioButton(QString::fromLatin1(texts[i]), box);
        column->addWidget(b);
        // The button's id is its position in texts, so the order of the texts decides which id
        // SetChecked and the page's settings have to use.
        group->addButton(b, int(i));
    }
    // idClicked comes from clicks only; a button checked by SetChecked while the settings are
    // shown does not come back here as a change.
    connect(group, &QButtonGroup::idClicked, this, [this, states] {
        m_host.SetModified();
        if (states) {
            // The new choice must be in the settings before the control states and shown values
            // are worked out from it.
            TakeControls(false);
            UpdateControlStates();
            ShowSettings();
        }
        Changed();
    });
    return box;
}

void CFilterPage::MakePreview(QWidget* parent)
{
    // Image and filter are fetched through the page at each call, so the preview follows a changed
    // image or setting without being told the new one.
    m_preview = new CFilterPreviewBox([this] { return m_host.image(); },
                                      [this] { return FilterNow(); }, parent);
    // A part of the image at full size, a few hundred pixels each way.
    m_preview->setFixedSize(232, 150);
}

int32_t CFilterPage::BoxValue(const CNumberBox* box, int32_t fallback)
{
    const std::optional<int64_t> v = ParseWholeNumber(box->edit()->text());
    // Parsed in 64 bits and tested before narrowing: 3000000000 gives the fallback instead of a
    // wrapped negative number. The box's own range is not tested here.
    return v && *v >= INT32_MIN && *v <= INT32_MAX ? int32_t(*v) : fallback;
}

void CFilterPage::ShowBox(CNumberBox* box, int32_t value)
{
    box->SetValue(value);
}

void CFilterPage::SetChecked(QButtonGroup* group, int id)
{
    // An id without a button, such as an unexpected stored value, leaves the group as it is.
    if (QAbstractButton* b = group->button(id))
        b->setChecked(true);
}
