// CBatchRecordDlg: number of recordings and the pause of a batch recording.
#include "app/BatchRecordPage.h"

#include "platform/i18n/I18n.h"
#include "platform/win/RegistryProfile.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/WholeNumberSpinBox.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>

namespace {

// An unsigned decimal number; false when the text is none.
bool ReadUnsigned(const QString& text, uint64_t& value)
{
    // A text that is empty, holds other characters or overflows 64 bits leaves ok false.
    // toULongLong would accept a leading plus sign, so that is refused separately: " 12 " reads as
    // 12, "+12" is refused.
    bool ok = false;
    const QString t = text.trimmed();
    value = t.toULongLong(&ok, 10);
    return ok && !t.startsWith(QLatin1Char('+'));
}

// A number edit with a spin box beside it that writes into it. The edit keeps every key: Apply
// refuses what is no whole number, rather than a dropped key making another one ("2,5" as 25).
QLineEdit* EditWithSpin(QWidget* parent, QFormLayout* form, const QString& label, int min, int max,
                        uint32_t value)
{
    auto* edit = new QLineEdit(QString::number(value), parent);
    auto* spin = new WholeNumberSpinBox(parent);
    spin->setRange(min, max);
    // The clamp runs in 64 bits because a stored value above the int range would turn negative if
    // cast first. It limits the spin box alone: a stored 20000 with a maximum of 10000 still shows
    // as 20000 in the edit, since the signal is connected only afterwards.
    spin->setValue(int(std::clamp<int64_t>(value, min, max)));
    // A square box with transparent text leaves just the arrows to see; the number itself stands
    // in the edit.
    spin->setFixedWidth(spin->sizeHint().height());
    spin->setStyleSheet(QStringLiteral("QSpinBox { color: transparent; }"));
    QObject::connect(spin, &QSpinBox::valueChanged, edit,
                     [edit](int v) { edit->setText(QString::number(v)); });
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(spin);
    form->addRow(label, row);
    return edit;
}

} // namespace

BatchRecordCheck CheckBatchRecordFields(const QString& number, const QString& interval)
{
    BatchRecordCheck r;
    uint64_t n = 0, i = 0;
    if (!ReadUnsigned(number, n))
        return {1, "ids_integerinvalid"};
    // Ranges are tested on the 64-bit value, before the cast: 4294967298 would otherwise be cut
    // down to 2 and pass.
    if (n < 2 || n > 10000)
        return {1, "ids_outofrange"};
    r.number = uint32_t(n);
    if (!ReadUnsigned(interval, i))
        return {2, "ids_integerinvalid", r.number};
    // Zero is allowed here and means no pause. The number checked above goes along even when the
    // interval is refused.
    if (i > 36000)
        return {2, "ids_outofrange", r.number};
    r.interval = uint32_t(i);
    return r;
}

CBatchRecordDlg::CBatchRecordDlg(const PreferencesContext& context,
                                 std::function<void(const QString&)> refuse, QWidget* parent)
    : CPreferencesPage(parent), m_profile(context.profile), m_refuse(std::move(refuse))
{
    setObjectName(QStringLiteral("IDD_BATCHRECORD"));
    auto* form = new QFormLayout(this);
    m_number = EditWithSpin(this, form, QStringLiteral("Number of videos:"), 2, 10000,
                            context.batchRecord.number);
    m_interval = EditWithSpin(this, form, QStringLiteral("Time inteval (Second(s)):"), 0, 36000,
                              context.batchRecord.interval);
    i18n_dialog(this, "IDD_BATCHRECORD");
    // textChanged also fires for the setText that a spin step causes; textEdited would miss those
    // steps.
    connect(m_number, &QLineEdit::textChanged, this, [this] { SetModified(); });
    connect(m_interval, &QLineEdit::textChanged, this, [this] { SetModified(); });
}

bool CBatchRecordDlg::OnApply()
{
    const BatchRecordCheck r = CheckBatchRecordFields(m_number->text(), m_interval->text());
    // The first unusable field takes the focus with its text selected, and the return comes before
    // any write, so a bad interval does not store a good number either.
    if (r.field) {
        QLineEdit* edit = r.field == 1 ? m_number : m_interval;
        edit->setFocus();
        edit->selectAll();
        if (m_refuse)
            m_refuse(i18n_string(QString::fromLatin1(r.messageKey)));
        return false;
    }
    if (m_profile) {
        m_profile->writeInt(QStringLiteral("BatchRecord"), QStringLiteral("Number"),
                            int32_t(r.number));
        // The entry name is spelled this way in the profile; another spelling would lose the
        // stored values.
        m_profile->writeInt(QStringLiteral("BatchRecord"), QStringLiteral("Inteval"),
                            int32_t(r.interval));
    }
    SetModified(false);
    return true;
}

void RegisterBatchRecordPage(std::function<void(const QString&)> refuse)
{
    if (IsPreferencesPageRegistered("CBatchRecordDlg"))
        return;
    // The factory holds its own copy of refuse, so it can build pages long after this call has
    // returned.
    RegisterPreferencesPage("CBatchRecordDlg", [refuse](const PreferencesContext& context) {
        return new CBatchRecordDlg(context, refuse);
    });
}
