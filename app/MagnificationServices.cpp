// The per-user magnification file and the calibration services of the views.
#include "app/MagnificationServices.h"

#include "app/CalibrateDlg.h"
#include "app/MagDlg.h"
#include "app/MessageIds.h"
#include "measure/layers/MagnificationFile.h"
#include "measure/layers/MagnificationTable.h"
#include "platform/i18n/I18n.h"
#include "platform/win/RegistryFile.h"
#include "platform/win/WindowMessages.h"
#include "video/LiveServices.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeView.h"

#include <QDir>

#include <optional>

namespace {

QString& FilePath()
{
    static QString path;
    return path;
}

} // namespace

QString InitMagnificationTable(const QString& path)
{
    FilePath() = path;
    if (path.isEmpty() ||
        ReadMagnificationFile(Magnifications, ActiveMagnification, path) != MagnFileRead::Damaged)
        return {};
    // Every calibration the user made is in that file: it is kept under another name, and
    // when even that fails the table is not stored this session rather than overwrite it.
    const std::optional<QString> aside = SetAsideCorruptFile(path);
    if (!aside) {
        FilePath().clear();
        return i18n_string(QStringLiteral("ids_magnunreadable"))
            .arg(QDir::toNativeSeparators(path));
    }
    return i18n_string(QStringLiteral("ids_magnsetaside"))
        .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(*aside));
}

void InstallCalibrationServices()
{
    TheLiveServices().activeCalibration = [](QString& name, double& resolution) {
        return ActiveMagnificationEntry(name, resolution);
    };
    TheViewServices().createCalibrationDialog = [](QWidget* view) -> QWidget* {
        auto* scopeView = dynamic_cast<CScopeView*>(view);
        return scopeView ? new CCalibrateDlg(scopeView) : nullptr;
    };
}

void ExitMagnificationTable()
{
    if (!FilePath().isEmpty())
        WriteMagnificationFile(Magnifications, ActiveMagnification, FilePath());
}

void StoreMagnificationTable()
{
    ExitMagnificationTable();
    PostMessage(TheViewServices().mainFrame, Msg::MagnificationChanged, 1, 0);
}

void OnMagnification(QWidget* owner)
{
    CMagDlg dlg(Magnifications, owner);
    if (dlg.exec() != QDialog::Accepted)
        return;
    Magnifications = dlg.table();
    ActiveMagnification = ClampMagnificationIndex(ActiveMagnification);
    StoreMagnificationTable();
}
