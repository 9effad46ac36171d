// CWatermarkDlg: checks the transparency and the file before anything goes to the capture
// library; a failed check keeps the dialog open.
#include "view/wnd/WatermarkDlg.h"
#include "ui/widgets/DialogFolderAlias.h"
#include "ui/MiscSettings.h"

#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "platform/tesvik/LiveOverlay.h"
#include "platform/win/FileByName.h"
#include "platform/win/RegistryProfile.h"
#include "video/LiveServices.h"
#include "video/LiveVideoGeometry.h"
#include "video/WatermarkBitmap.h"
#include "view/ViewServices.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Runs the dialog that sets the live picture's watermark. The constructor fills the edits, Browse
// puts a chosen path into the file edit, and accept does the rest: it checks the transparency,
// then the file, hands a WatermarkSource to tesvik_set_water, stores the transparency in the
// profile and closes. A refused number, a file that can't be opened or a bitmap that can't be used
// returns before the library is called, so the dialog stays open with the edits as typed.
constexpr int32_t InvalidArg = int32_t(0x80070057u);

QString WatermarkText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

} // namespace

// The clamp lets any starting value fit the two-character edit and pass the range check in accept:
// 150 opens as 99, -5 as 0.
CWatermarkDlg::CWatermarkDlg(TesvikHandle handle, int32_t transparency, QWidget* parent)
    : QDialog(parent), m_handle(handle), m_value(std::clamp(transparency, 0, 99)),
      m_transparency(new QLineEdit(this)), m_file(new QLineEdit(this))
{
    setObjectName(QStringLiteral("IDD_WATERMARK"));
    setWindowTitle(StripMnemonic(WatermarkText("ids_menu_watermark")));
    m_transparency->setObjectName(QStringLiteral("Transparency"));
    m_transparency->setMaxLength(2);
    m_transparency->setText(QString::number(m_value));
    m_file->setObjectName(QStringLiteral("WatermarkFile"));
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file);
    fileRow->addWidget(browse);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Transparency (%):"), m_transparency);
    form->addRow(QStringLiteral("File:"), fileRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CWatermarkDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void CWatermarkDlg::Browse()
{
    const QString filter =
        QStringLiteral("%1 (*.bmp *.dxf *.dwg);;Bitmap Files (*.bmp);;"
                       "Drawing Exchange Format (*.dxf);;AutoCAD Files "
                       "(*.dwg);;%2 (*)")
            .arg(WatermarkText("ids_allsupported"), WatermarkText("ids_allfiles"));
    // One object supplies the starting place and turns the dialog's answer back through real(), so
    // the edit gets that result and not the raw answer.
    const CDialogFolderAlias place(m_file->text());
    const QString path =
        place.real(QFileDialog::getOpenFileName(this, QString(), place.shown(), filter));
    // An empty path leaves the name already in the edit as it was.
    if (!path.isEmpty())
        m_file->setText(path);
}

void CWatermarkDlg::Tell(const QString& text)
{
    if (TheViewServices().messageBox)
        TheViewServices().messageBox(text, MsgBox::IconExclamation, this);
}

void CWatermarkDlg::accept()
{
    const std::optional<int64_t> typed = ParseWholeNumber(m_transparency->text());
    // The two-character limit still lets "-1" through, so the lower bound needs its own test.
    if (!typed || *typed < 0 || *typed > 99) {
        m_transparency->setFocus();
        Tell(RefusedWholeNumberText(m_transparency->text(), WatermarkText("ids_outofrange")));
        return;
    }
    const int value = int(*typed);
    m_value = value;
    const QString path = m_file->text().trimmed();
    const QString failed = QStringLiteral("%1: %2").arg(WatermarkText("ids_erropenfile"), path);
    const LiveVideoGeometry& g = TheLiveGeometry();
    QString calibration;
    double resolution = 0;
    const bool active = TheLiveServices().activeCalibration &&
                        TheLiveServices().activeCalibration(calibration, resolution);
    // These strings and bitmap below own the memory that source and the name argument point into,
    // so they must live until tesvik_set_water returns.
    const std::u16string name = calibration.toStdU16String(), wide = path.toStdU16String();
    // With an empty file name neither branch below runs, and the library gets both pointers null.
    WatermarkSource source{nullptr, nullptr};
    WatermarkBitmap bitmap;
    // Lower case makes "Plan.DXF" count as a drawing. Drawings go to the library by path without
    // being opened here; any other suffix is read as a bitmap.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (!path.isEmpty() && (suffix == QLatin1String("dxf") || suffix == QLatin1String("dwg"))) {
        source.path = wide.c_str();
    } else if (!path.isEmpty()) {
        QFile file;
        if (!OpenFileByName(file, path, QIODevice::ReadOnly)) {
            m_file->setFocus();
            Tell(failed);
            return;
        }
        bitmap = PrepareWatermark(file.readAll(), value);
        if (bitmap.error == WatermarkError::NotTrueColor) {
            Tell(WatermarkText("ids_watermarkdlg24bit"));
            return;
        }
        if (bitmap.error != WatermarkError::None) {
            m_file->setFocus();
            Tell(failed);
            return;
        }
        source.bitmap = bitmap.block.data();
    }
    // The calibration name is null when the activeCalibration hook is unset or returns false.
    const int32_t result = tesvik_set_water(m_handle, &source, GetLiveImageWidth(g),
                                            GetLiveImageHeight(g), active ? name.c_str() : nullptr);
    if (result == InvalidArg)
        Tell(failed);
    if (RegistryProfile* profile = TheViewServices().profile)
        profile->writeInt(QStringLiteral("Water"), QStringLiteral("Transparnet"), value);
    QDialog::accept();
}
