// The database windows in the program.
#include "app/DatabaseWindows.h"

#include "app/FrameMenus.h"
#include "app/MainFrame.h"
#include "app/MessageIds.h"
#include "app/RecordReportPage.h"
#include "db/DbConnectionString.h"
#include "db/DbSession.h"
#include "db/DbUi.h"
#include "db/wnd/DbCommands.h"
#include "db/wnd/DbFrame.h"
#include "image/DibQImage.h"
#include "image/ImageSaveInfo.h"
#include "platform/i18n/I18n.h"
#include "platform/imgora/Imgora.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopedValueRollback>
#include <QTimer>

namespace {

// Connects the database code to the main window. The installed hooks open the browser frame as an
// MDI child, close it and ask for a password; opening and closing both use FrameWindow to find the
// child that holds the current browser. The browser in turn gets hooks of its own for thumbnails,
// reports, options and opening images. Separate functions open a record's image bound to its
// stored original and turn Database menu ids into dialogs.
QImage DecodeThumbnail(const QByteArray& bytes)
{
    ImageSaveInfo info{};
    PackedDib* dib = Imgora_OpenMemory(bytes.constData(), size_t(bytes.size()), &info);
    if (!dib)
        return {};
    // The deep copy gives the image pixels of its own, so it stays valid after the dib is freed on
    // the next line.
    QImage image = DibToQImage(dib).copy();
    Imgora_Free(dib);
    // The loader may hand back a measurement block through info as a separate allocation; a
    // thumbnail has no use for it, so it is released here.
    if (info.measureBlob)
        Imgora_Free(info.measureBlob);
    return image;
}

QMdiSubWindow* FrameWindow(const CMainFrame* main)
{
    CDbFrame* frame = CurrentDbFrame();
    if (!main || !frame)
        return nullptr;
    // The match is on the content widget, not on a title or type, so a child whose browser
    // closeFrame has detached is no longer found.
    for (QMdiSubWindow* sub : main->findChildren<QMdiSubWindow*>())
        if (sub->widget() == frame)
            return sub;
    return nullptr;
}

} // namespace

// Each lambda keeps its own copy of the context, so the hooks do not depend on the caller's
// object. The main window is asked for at each call and may be null.
void InstallDatabaseWindowHooks(DbUiHooks& hooks, DatabaseWindowsContext context)
{
    hooks.openFrame = [context] {
        CMainFrame* main = context.mainFrame ? context.mainFrame() : nullptr;
        CDb* db = CurrentDb();
        if (!main || !db)
            return;
        // A browser that is already open is brought forward instead of making a second one.
        if (QMdiSubWindow* open = FrameWindow(main)) {
            if (QMdiArea* area = open->mdiArea())
                area->setActiveSubWindow(open);
            return;
        }
        DbFrameHooks frameHooks;
        frameHooks.profile = context.profile;
        frameHooks.tempFolder = context.tempFolder;
        frameHooks.openImageFile = context.openImage;
        frameHooks.openRecordImage = context.openRecordImage;
        frameHooks.decodeThumbnail = &DecodeThumbnail;
        frameHooks.statusChanged = [main] { main->UpdateImageStatusPanes(); };
        // Reports of a record's images go the image windows' way: each picture with the shapes
        // saved in its file drawn in, and their measurement rows.
        frameHooks.reportTemplates = [] {
            const ViewServices& s = TheViewServices();
            return s.reportTemplates ? s.reportTemplates() : QStringList();
        };
        frameHooks.createReport = [main](std::vector<DbStoredFile> files, const QString& name) {
            const ViewServices& s = TheViewServices();
            ReportData data;
            // A file that yields no page is skipped, and image and table are added together so
            // that equal indexes belong to the same file. Of three files with one unusable, the
            // report gets two images and two tables; only when none is usable does the hook answer
            // false.
            for (const DbStoredFile& file : files)
                if (std::optional<RecordReportPage> page =
                        MakeRecordReportPage(file.name, file.bytes, !s.astronomy, s.profile)) {
                    data.images.push_back(std::move(page->image));
                    data.tables.push_back(std::move(page->table));
                }
            if (data.images.empty())
                return false;
            if (s.createReport)
                s.createReport(std::move(data), name, main);
            return true;
        };
        // Later, from the main window: a changed date layout replaces the frame that asked.
        frameHooks.options = [main] {
            // The zero delay lets the browser's own call return before the dialog can replace that
            // browser. With main as the context object, the pending call is dropped if the main
            // window is destroyed first.
            QTimer::singleShot(0, main, [main] { RunDbOptions(main); });
        };
        auto* content = new CDbFrame(*db, std::move(frameHooks));
        QMdiSubWindow* sub = main->OpenChildFrame(content, Msg::KindDatabase, true);
        // Without a child window nothing has taken over the browser, so it is deleted here.
        if (!sub) {
            delete content;
            return;
        }
        sub->showMaximized();
    };
    hooks.closeFrame = [context] {
        if (QMdiSubWindow* open = FrameWindow(context.mainFrame ? context.mainFrame() : nullptr)) {
            // The browser goes at once: the connection it reads from is about to go.
            QWidget* browser = open->widget();
            // Detaching comes before the delete so that the child window no longer refers to the
            // browser, and after the pointer was fetched, because widget() would then return null.
            open->setWidget(nullptr);
            delete browser;
            // Its window is closed as any window is, so the document area turns to the next
            // one and fills with it (a window deleted outright left the others shrunk).
            open->close();
        }
    };
    hooks.askPassword = [context](const DbConnectionValues& values) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(
            context.mainFrame ? context.mainFrame() : nullptr,
            i18n_string(QStringLiteral("ids_db")),
            i18n_string(QStringLiteral("ids_dbpassword")).arg(values.user, values.host),
            QLineEdit::Password, QString(), &ok);
        // Cancel gives no value, while OK on an empty field gives an empty string, so the caller
        // can tell a blank password from a refusal.
        if (!ok)
            return std::nullopt;
        return text;
    };
}

CScopeView* OpenRecordImage(CMainFrame* main, const QString& path, const QString& blobId,
                            const QString& fileName)
{
    if (!main)
        return nullptr;
    ViewServices& s = TheViewServices();
    // The recent-files callback is shared by the whole program. It is emptied only for the length
    // of this function and put back on every return path, including the early ones.
    const QScopedValueRollback keepRecent(s.addRecentFile, {});
    CScopeFrame* frame = main->OnOpenPath(path);
    // The key is set only on a view that really holds an image, so a failed open never leaves a
    // window bound to the record.
    if (!frame || !frame->view() || !frame->view()->image())
        return nullptr;
    frame->view()->SetDatabaseKey(blobId, fileName);
    return frame->view();
}

// True means that the id belonged to this menu and its dialog was run, not that the user accepted
// it.
bool OnDatabaseMenuCommand(uint32_t id, CMainFrame* frame)
{
    switch (id) {
    case Cmd::DbConnect:
        RunDbConnect(frame);
        return true;
    case Cmd::DbNew:
        RunDbNew(frame);
        return true;
    case Cmd::DbOptions:
        RunDbOptions(frame);
        return true;
    default:
        return false;
    }
}
