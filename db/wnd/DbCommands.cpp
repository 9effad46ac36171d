// The Database menu's dialogs and the record insertion.
#include "db/wnd/DbCommands.h"

#include "db/Db.h"
#include "db/DbFieldFormat.h"
#include "db/DbRecords.h"
#include "db/DbSession.h"
#include "db/wnd/DbConnectDlg.h"
#include "db/wnd/DbFrame.h"
#include "db/wnd/DbInsertDlg.h"
#include "db/wnd/DbNewWizard.h"
#include "db/wnd/DbOptionDlg.h"
#include "db/wnd/DbRecordModel.h"

#include <QComboBox>

// Each function works on the session's current objects and returns quietly when one it needs is
// absent: an open database for inserting, a profile for the dialogs. The dialogs only collect
// values; storing, connecting or refreshing the browser follows once they are accepted, except
// that the wizard's result is not looked at here. The browser frame is optional throughout, so a
// record can be stored without one.
bool InsertDbRecord(std::vector<DbImageBlob>& images, QWidget* parent)
{
    CDb* db = CurrentDb();
    if (!db || !db->IsOpen())
        return false;
    CDbInsertDlg dlg(db->columns, DbSessionProfile(), parent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    if (!InsertDbRecordValues(*db, dlg.values(), images))
        return false;
    if (CDbFrame* frame = CurrentDbFrame())
        frame->requery(true);
    return true;
}

void RunDbConnect(QWidget* parent)
{
    // With an open database there is nothing to ask: default values are passed on and neither the
    // profile nor a password is needed.
    if (const CDb* db = CurrentDb(); db && db->IsOpen()) {
        OnDbConnect(COdbcSourceImpl{});
        return;
    }
    RegistryProfile* profile = DbSessionProfile();
    if (!profile)
        return;
    CDbConnectDlg dlg(*profile, DbSessionPasswords(), parent);
    if (dlg.exec() == QDialog::Accepted)
        OnDbConnect(dlg.values());
}

void RunDbNew(QWidget* parent)
{
    RegistryProfile* profile = DbSessionProfile();
    if (!profile)
        return;
    CDbNewWizard wizard(*profile, DbSessionPasswords(), parent);
    wizard.exec();
}

void RunDbOptions(QWidget* parent)
{
    RegistryProfile* profile = DbSessionProfile();
    if (!profile)
        return;
    CDbOptionDlg dlg(*profile, parent);
    if (dlg.exec() != QDialog::Accepted)
        return;
    CDbFrame* frame = CurrentDbFrame();
    if (!frame)
        return;
    const DbOptionChange& change = dlg.change();
    // The reconnect replaces the frame, so the function ends here and does not touch `frame`
    // again.
    if (change.layoutChanged) {
        SetDbDateLayout(dlg.newLayout());
        ReconnectDb();
        return;
    }
    const CDb* db = CurrentDb();
    if (!db || !db->IsOpen())
        return;
    DbRecordQuery& query = frame->model()->query();
    // Emptying both find fields of the query makes them differ from the box, which gets onFind
    // past its test for an unchanged search.
    if (change.searchChanged && !query.findText.isEmpty()) {
        // The typed text is applied again under the new mode.
        query.findText.clear();
        query.findColumn.clear();
        frame->onFind();
    } else if (change.decimalsChanged) {
        frame->model()->dropBlocks();
    }
}
