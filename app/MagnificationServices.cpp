// The per-user magnification file and the calibration services of the views.
#include "app/MagnificationServices.h"

#include "app/CalibrateDlg.h"
#include "app/DamagedSideFile.h"
#include "app/MagDlg.h"
#include "app/MessageIds.h"
#include "measure/layers/MagnificationFile.h"
#include "measure/layers/MagnificationTable.h"
#include "platform/win/WindowMessages.h"
#include "video/LiveServices.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeView.h"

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
    const DamagedSideFile aside = SetAsideDamagedSideFile(
        path, QStringLiteral("ids_magnsetaside"), QStringLiteral("ids_magnunreadable"));
    if (!aside.setAside)
        FilePath().clear();
    return aside.notice;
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
