// DPI, wait and name dialogs, and extra programs.
#include "ui/widgets/SmallDialogs.h"

#include "platform/i18n/I18n.h"
#include "platform/win/FileByName.h"
#include "platform/win/FileNameText.h"
#include "platform/win/FileUriList.h"
#include "platform/win/ProgramStart.h"
#include "ui/DialogRules.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DialogMessages.h"
#include "ui/widgets/FieldRefusal.h"
#include "ui/widgets/SpinButtonCtrl.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Builds the DPI, wait and name dialogs, and finds and opens an extra program. The DPI and name
// dialogs share one OK/Cancel row whose OK reaches the virtual accept, so CDpiDlg can check its
// text before closing. CWaitDlg has no buttons and is driven by a timer through OnTick.
// ExtraProgramPath only works on the text of a path; OpenExtraProgram then looks at the file to
// choose how to open it.
QDialogButtonBox* OkCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    SetControlId(buttons->button(QDialogButtonBox::Ok), IDOK);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), IDCANCEL);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

CDpiDlg::CDpiDlg(int32_t dpi, QWidget* parent) : QDialog(parent), m_dpi(dpi)
{
    setWindowTitle(QStringLiteral("DPI"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("DPI:"), this);
    label->setObjectName(QStringLiteral("dpi"));
    SetControlId(label, IDC_STATIC);
    m_edit = new QLineEdit(this);
    SetControlId(m_edit, 1039);
    m_spin = new CSpinButtonCtrl(this);
    SetControlId(m_spin, 1149);
    m_spin->SetBuddy(m_edit);
    row->addWidget(label);
    row->addWidget(m_edit, 1);
    row->addWidget(m_spin);
    layout->addLayout(row);
    layout->addWidget(OkCancel(this));

    i18n_dialog(this, QStringLiteral("IDD_DPI"));
    // The spin control starts with a range of 0 to 100, so without this call a step up from 300
    // would be clamped to 100. The upper bound is INT32_MAX, the same as in accept's refusal text.
    m_spin->SetRange32(0, 2147483647);
    m_edit->setText(QString::number(m_dpi));
    // SetPos does not write to the edit, so text and position are set separately. The position is
    // what a step starts from when the text is not a number.
    m_spin->SetPos(m_dpi);
}

void CDpiDlg::accept()
{
    const std::optional<int32_t> value = ParseDpiText(m_edit->text());
    if (!value) {
        const QString word = i18n_string(QStringLiteral("ids_integerinvalid"));
        // The refusal text may come back empty; the general invalid-number text is then shown.
        // Either way m_dpi keeps its old value and the dialog stays open.
        const QString why = WholeNumberRefusal(m_edit->text().trimmed(), 0, INT32_MAX, word);
        m_edit->setFocus();
        ShowDialogMessage(this, MsgIcon::Information, why.isEmpty() ? word : why);
        return;
    }
    m_dpi = *value;
    QDialog::accept();
}

CWaitDlg::CWaitDlg(uint32_t waitMs, QWidget* parent) : QDialog(parent), m_waitMs(waitMs)
{
    // The clock starts before the widgets are built, so the time spent on that counts towards the
    // wait.
    m_start.start();
    setWindowTitle(QStringLiteral("Wait"));
    auto* layout = new QHBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Please wait:"), this);
    label->setObjectName(QStringLiteral("wait"));
    SetControlId(label, IDC_STATIC);
    m_count = new QLabel(this);
    SetControlId(m_count, 1141);
    layout->addWidget(label);
    layout->addWidget(m_count, 1);

    i18n_dialog(this, QStringLiteral("IDD_WAIT"));
    m_count->setText(WaitInitialText(m_waitMs));
    auto* timer = new QTimer(this);
    timer->setInterval(1000);
    // Each tick passes the measured time, not a count of ticks, so late ticks do not stretch the
    // countdown. The end is checked on ticks alone, about once a second, so the dialog may stay a
    // little longer than the wait.
    connect(timer, &QTimer::timeout, this, [this] { OnTick(uint32_t(m_start.elapsed())); });
    timer->start();
}

void CWaitDlg::OnTick(uint32_t elapsedMs)
{
    if (WaitEnds(m_waitMs, elapsedMs)) {
        done(IDCANCEL);
        return;
    }
    m_count->setText(WaitTickText(m_waitMs, elapsedMs));
}

void ShowWaitDialog(int32_t waitMs)
{
    CWaitDlg dialog{uint32_t(waitMs)};
    // exec runs its own event loop, which lets the timer fire and windows repaint while the caller
    // is held here.
    dialog.exec();
}

CNameDlg::CNameDlg(const QString& title, const QString& name, bool requireName, QWidget* parent)
    : QDialog(parent), m_requireName(requireName), m_name(name)
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    m_edit = new QLineEdit(this);
    SetControlId(m_edit, 1039);
    layout->addWidget(m_edit);
    QDialogButtonBox* buttons = OkCancel(this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);

    i18n_dialog(this, QStringLiteral("IDD_NAME"));
    m_edit->setText(m_name);
    // Sets the first state of OK, so m_ok must already be assigned. During construction this call
    // reaches the base version even if a subclass overrides it; later edits reach the override.
    OnChangeName();
    connect(m_edit, &QLineEdit::textChanged, this, [this] { OnChangeName(); });
}

void CNameDlg::OnChangeName()
{
    // A typed "  Cell 1 " is kept as "Cell 1". m_name is private, so an override has to call this
    // version for name() to follow the edit.
    m_name = m_edit->text().trimmed();
    if (m_requireName)
        m_ok->setEnabled(NameOkEnabled(true, m_name));
}

QString ExtraProgramPath(const QString& programFolder, const QString& x64, const QString& x86)
{
    // Without a folder the path below would begin at "/.." and no longer depend on where the
    // program lies.
    if (programFolder.isEmpty())
        return {};
    // The folder need not exist: the parent is taken from the path itself.
    const QString parent = QDir::cleanPath(programFolder + QStringLiteral("/.."));
    // For the folder /opt/app/bin and the entry tools\view, the parent is /opt/app and the result
    // /opt/app/tools/view. Backslashes are turned first so that the entry splits into folders on
    // every platform.
    QString relative = !x64.isEmpty() ? x64 : x86;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(parent + QLatin1Char('/') + relative);
}

bool OpenExtraProgram(const QString& path)
{
    if (path.isEmpty())
        return false;
    // By the path's bytes: the program may lie below a folder whose name is not text.
    if (IsRegularFilePath(path) && IsExecutablePath(path))
        return StartProgram(AbsoluteFilePath(path), {}, {}, nullptr, ParentFolderPath(path));
    // Whatever is not an executable regular file ends up here. The URI is already percent-encoded,
    // so fromEncoded is used to keep its escapes from being encoded a second time.
    return QDesktopServices::openUrl(QUrl::fromEncoded(FileUri(path)));
}
