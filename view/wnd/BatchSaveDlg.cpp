// The batch-save dialog: the naming box filled from the program's naming; OK keeps the choice in
// the profile section "Auto" and hands the naming back to the program.
#include "view/wnd/BatchSaveDlg.h"

#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogMessages.h"
#include "view/ViewServices.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

// Wraps the naming box in a dialog with OK and Cancel. The constructor fills the box from the
// setup and the stored sequence values; accept reads it back, stores the choice in the profile,
// sets what the getters return and passes the naming on. Cancel skips all of that, so the getters
// carry a choice only after acceptance.
CBatchSaveDlg::CBatchSaveDlg(CaptureNamingSetup setup, QWidget* parent)
    : QDialog(parent), m_setup(std::move(setup))
{
    setObjectName(QStringLiteral("IDD_BATCHSAVE"));
    setWindowTitle(i18n_string(QStringLiteral("ids_batchsave")));
    m_box = new CCaptureNamingBox(this);
    m_box->message = [this](const QString& text) {
        ShowDialogMessage(this, MsgIcon::Information, text);
    };
    const auto seqStart = ViewProfileInt(QStringLiteral("Auto"), QStringLiteral("SeqStart"), 1);
    // A negative stored start is raised to 0 before the cast, since -1 would turn into 4294967295.
    m_box->Fill(m_setup, uint32_t(std::max(0, seqStart)),
                ViewProfileInt(QStringLiteral("Auto"), QStringLiteral("SeqEnable"), 0) != 0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(i18n_string(QStringLiteral("ids_cancel")));
    connect(buttons, &QDialogButtonBox::accepted, this, &CBatchSaveDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_box);
    layout->addWidget(buttons);
    resize(520, sizeHint().height());
}

void CBatchSaveDlg::accept()
{
    TriggerNaming naming;
    // Passing true has the folder tested as well. A refused entry keeps the dialog open with
    // nothing stored.
    if (!m_box->Read(true, naming))
        return;
    m_numbering = false;
    // Other name formats leave the stored sequence values as they are, and an unticked box keeps
    // the old start number for later.
    if (naming.nameFormat == NumberedNameFormat) {
        m_numbering = m_box->sequenceEnabled();
        if (m_numbering) {
            m_start = m_box->sequenceStart();
            ViewWriteProfileInt(QStringLiteral("Auto"), QStringLiteral("SeqStart"),
                                int32_t(m_start));
        }
        ViewWriteProfileInt(QStringLiteral("Auto"), QStringLiteral("SeqEnable"),
                            m_numbering ? 1 : 0);
    }
    ViewWriteProfileInt(QStringLiteral("Auto"), QStringLiteral("Subdir"), naming.subfolder);
    ViewWriteProfileString(QStringLiteral("Auto"), QStringLiteral("Path"), naming.folder);
    m_folder = naming.folder;
    if (m_setup.storeNaming)
        m_setup.storeNaming(naming, NamingTakesExtension(m_box->formatId(), m_setup.astro));
    QDialog::accept();
}
