// The database windows against the live servers: records entered in the record-entry dialog,
// browsed in the frame's block-reading model, edited in place, found, sorted and deleted, and
// the column layout kept across connections.
#include "db/DbColumnCommands.h"
#include "db/DbRecords.h"
#include "db/DbSession.h"
#include "db/wnd/DbColumnDlg.h"
#include "db/wnd/DbConnectDlg.h"
#include "db/wnd/DbFrame.h"
#include "db/wnd/DbInsertDlg.h"
#include "db/wnd/DbNewWizard.h"
#include "db/wnd/DbRecordModel.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/DialogMessages.h"
#include "ui/widgets/ModalChoosers.h"

#include "LiveServers.h"
#include "tests/platform/i18n/ScopedDecimalSeparator.h"
#include "tests/view/wnd/WidgetApp.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

const auto* const kLiveUiBrowserApp =
    ::testing::AddGlobalTestEnvironment(new WidgetApp("orbelund"));

QString Q(const char* s)
{
    return QString::fromUtf8(s);
}

class LiveUiBrowserTest : public LiveDbTest {
protected:
    void SetUp() override
    {
        LiveDbTest::SetUp();
        if (HasFatalFailure())
            return;
        previous = SetDialogMessageHook([this](MsgIcon, const QString& text) {
            dialogMessages << text;
            return true;
        });
    }
    void TearDown() override
    {
        frame.reset();
        SetDialogMessageHook(previous);
        LiveDbTest::TearDown();
    }

    std::unique_ptr<CDbFrame> OpenFrame(CDb& on, std::function<void(DbFrameHooks&)> more = {})
    {
        DbFrameHooks hooks;
        hooks.profile = &profile;
        hooks.tempFolder = dir.filePath(Q("tmp"));
        hooks.openImageFile = [this](const QString& path) { opened << path; };
        if (more)
            more(hooks);
        auto f = std::make_unique<CDbFrame>(on, std::move(hooks));
        f->resize(1200, 600);
        f->show();
        QApplication::processEvents();
        // The whole of today and the days around it: the records are stamped now.
        f->timeFrom()->setDateTime(QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0)));
        f->timeTo()->setDateTime(QDateTime(QDate::currentDate().addDays(1), QTime(23, 59, 59)));
        f->onTimeRange();
        f->requery(false);
        return f;
    }

    // Fills the record-entry dialog's editors as a user would, confirms it and stores the
    // record with one image.
    void EnterRecord(const QString& name, const QString& count, const QString& ratio)
    {
        CDbInsertDlg dlg(db->columns, &profile);
        qobject_cast<QLineEdit*>(dlg.editor(StandardColumn("Name") - 3))->setText(name);
        qobject_cast<QLineEdit*>(dlg.editor(StandardColumn("SampleCount") - 3))->setText(count);
        qobject_cast<QLineEdit*>(dlg.editor(StandardColumn("Ratio") - 3))->setText(ratio);
        dlg.accept();
        ASSERT_EQ(dlg.result(), QDialog::Accepted) << dialogMessages.join('\n').toStdString();
        std::vector<DbImageBlob> images(1);
        const QByteArray bytes = ("image of " + name).toUtf8();
        images[0].data = std::make_unique<uint8_t[]>(size_t(bytes.size()));
        std::memcpy(images[0].data.get(), bytes.constData(), size_t(bytes.size()));
        images[0].size = uint64_t(bytes.size());
        images[0].fileName = name + Q(".tif");
        ASSERT_TRUE(InsertDbRecordValues(*db, dlg.values(), images))
            << ui->messages.join('\n').toStdString();
    }

    int Section(const CDbFrame& f, const char* column) const
    {
        for (int s = 0; s < f.model()->columnCount(); ++s)
            if (db->columns[size_t(f.model()->columnAt(s))].name == Q(column))
                return s;
        return -1;
    }

    QStringList Column(const CDbFrame& f, const char* column) const
    {
        QStringList texts;
        const int s = Section(f, column);
        for (int r = 0; r < f.model()->rowCount(); ++r)
            texts << f.model()->data(f.model()->index(r, s), Qt::DisplayRole).toString();
        return texts;
    }

    QString Table(const char* name) const
    {
        return server->kind == DbmsKind::PostgreSql ? Q("\"%1\"").arg(Q(name)) : Q(name);
    }

    // Records "row 0" … "row n-1" stored beside the code under test.
    void InsertRows(int n)
    {
        QStringList statements;
        for (int i = 0; i < n; ++i)
            statements << (server->kind == DbmsKind::PostgreSql
                               ? Q("INSERT INTO TBMAINZY (CID, CTIME, CIMAGE, \"Name\") VALUES "
                                   "(NEXTVAL('SMAINXL'), NOW(), '', 'row %1')")
                           : server->kind == DbmsKind::Sqlite
                               ? Q("INSERT INTO TBMAINZY (CID, CTIME, CIMAGE, Name) VALUES "
                                   "(NULL, datetime('now', 'localtime'), '', 'row %1')")
                               : Q("INSERT INTO TBMAINZY (CID, CTIME, CIMAGE, Name) VALUES "
                                   "(NULL, NOW(), '', 'row %1')"))
                              .arg(i);
        RawSql(values, statements);
    }

    QTemporaryDir dir;
    RegistryStore store{dir.filePath(Q("profile"))};
    RegistryProfile profile{store, RegistryProfile::profileKeyPath(Q("Corvane"), Q("Orbelund"))};
    std::unique_ptr<CDbFrame> frame;
    DialogMessageHook previous;
    QStringList dialogMessages;
    QStringList opened;
};
LIVE_SERVER_TESTS(LiveUiBrowserTest);

// The rule under the column id reads as meant (no server needed).
TEST(DbColumnDialogText, TheIdRuleReadsAsMeant)
{
    CDbColumnDlg dialog({}, -1, true, DbColumn{});
    const auto* rule = dialog.findChild<QLabel*>(QStringLiteral("IDC_DBRULE"));
    ASSERT_NE(rule, nullptr);
    EXPECT_TRUE(rule->text().endsWith(QStringLiteral("cannot begin with digits.")))
        << rule->text().toStdString();
}

TEST_P(LiveUiBrowserTest, EnterBrowseEditFindSortAndDelete)
{
    EnterRecord(Q("O'Brien"), Q("3"), Q(""));
    // An empty double went in as 0.0 and is remembered as such for the next record.
    EXPECT_EQ(profile.getString(Q("DbDef"), Q("Ratio"), {}), Q("0.0"));
    EnterRecord(Q("alpha"), Q("1"), Q("2.5"));
    EnterRecord(Q("100%_pure"), Q("2"), Q("1e3"));
    // (A file database's own text of a real number keeps a ".0".)
    EXPECT_EQ(RawSql(values, {Q("SELECT %1 FROM TBMAINZY ORDER BY CID").arg(Table("Ratio"))}),
              server->kind == DbmsKind::Sqlite ? (QStringList{Q("0.0"), Q("2.5"), Q("1000.0")})
                                               : (QStringList{Q("0"), Q("2.5"), Q("1000")}));

    frame = OpenFrame(*db);
    ASSERT_EQ(frame->model()->rowCount(), 3);
    EXPECT_EQ(Column(*frame, "Name"), (QStringList{Q("O'Brien"), Q("alpha"), Q("100%_pure")}));
    const QStringList peer = RawSql(values, {Q("SELECT CIMAGE FROM TBMAINZY ORDER BY CID")});
    ASSERT_EQ(peer.size(), 3);
    EXPECT_EQ(frame->model()->recordImages(0), peer[0]);

    // In-place edit of a number cell, then a refused one.
    const int count = Section(*frame, "SampleCount");
    ASSERT_TRUE(frame->model()->setData(frame->model()->index(1, count), Q("42"), Qt::EditRole));
    EXPECT_EQ(RawSql(values, {Q("SELECT %1 FROM TBMAINZY ORDER BY CID").arg(Table("SampleCount"))}),
              (QStringList{Q("3"), Q("42"), Q("2")}));
    EXPECT_FALSE(frame->model()->setData(frame->model()->index(1, count), Q("4x"), Qt::EditRole));

    // Find a text with a quote in it, then one with LIKE's own characters in it.
    QComboBox* column = frame->findColumnCombo();
    column->setCurrentIndex(column->findData(int(StandardColumn("Name"))));
    frame->findTextCombo()->setEditText(Q("O'Brien"));
    frame->onFind();
    EXPECT_EQ(Column(*frame, "Name"), QStringList{Q("O'Brien")});
    EXPECT_EQ(frame->statusText().section(' ', 0, 1), Q("%1: 1/3").arg(Text("ids_total")));
    frame->findTextCombo()->setEditText(Q("100%_*"));
    frame->onFind();
    EXPECT_EQ(Column(*frame, "Name"), QStringList{Q("100%_pure")});
    EXPECT_EQ(frame->findHistory(), (QStringList{Q("100%_*"), Q("O'Brien")}));
    frame->findTextCombo()->setEditText(QString());
    frame->onFind();
    ASSERT_EQ(frame->model()->rowCount(), 3);

    // Sorting by a column, and again the other way; the images column does not sort.
    frame->sortBy(count);
    EXPECT_EQ(Column(*frame, "SampleCount"), (QStringList{Q("2"), Q("3"), Q("42")}));
    frame->sortBy(count);
    EXPECT_EQ(Column(*frame, "SampleCount"), (QStringList{Q("42"), Q("3"), Q("2")}));
    frame->sortBy(Section(*frame, "CIMAGE"));
    EXPECT_EQ(Column(*frame, "SampleCount"), (QStringList{Q("42"), Q("3"), Q("2")}));

    // A record's image opens from a file the program writes, holding the stored bytes.
    frame->openRecordImages(1);
    ASSERT_EQ(opened.size(), 1);
    QFile file(opened[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("image of O'Brien"));
    // Named after the stored file, with the quote made plain.
    EXPECT_EQ(QFileInfo(opened[0]).fileName(), Q("O_Brien.tif"));

    // Deleting two records takes their images with them.
    frame->list()->selectRow(0);
    frame->list()->selectionModel()->select(
        frame->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ui->answerYes = true;
    ASSERT_TRUE(frame->OnCommand(30231));
    EXPECT_EQ(Column(*frame, "Name"), QStringList{Q("O'Brien")});
    EXPECT_EQ(RawSql(values, {Q("SELECT COUNT(*) FROM TBIMGTX")}), QStringList{Q("1")});
}

TEST_P(LiveUiBrowserTest, RecordEntryTakesTheFirstValueTypedAtOnce)
{
    // Typed as a user would, straight after Insert: the first field has the keyboard.
    CDbInsertDlg dlg(db->columns, &profile);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    EXPECT_EQ(QApplication::focusWidget(), dlg.editor(0));
    QTest::keyClicks(QApplication::focusWidget(), Q("O'Brien"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    const std::vector<DbFieldValue>& values = dlg.values();
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.front().value.toString(), Q("O'Brien"));
}

TEST_P(LiveUiBrowserTest, RecordEntryKeepsTheKeyboardAndAsksBeforeAnEmptyRecord)
{
    CDbInsertDlg dlg(db->columns, &profile);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    QWidget* first = dlg.editor(0);
    ASSERT_EQ(QApplication::focusWidget(), first);
    // A click beside the fields (on a field's label) leaves the keyboard with the field.
    const QList<QLabel*> labels = dlg.findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    QTest::mouseClick(labels.front(), Qt::LeftButton, {}, labels.front()->rect().center());
    EXPECT_EQ(QApplication::focusWidget(), first);

    // Nothing typed: Return asks first, and No keeps the dialog open.
    ui->answerYes = false;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(ui->questions, QStringList{Text("ids_dbemptyrecord")});
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_NE(dlg.result(), QDialog::Accepted);

    QTest::keyClicks(QApplication::focusWidget(), Q("typed"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(ui->questions.size(), 1); // a record with a value is stored without a question
    ASSERT_FALSE(dlg.values().empty());
    EXPECT_EQ(dlg.values().front().value.toString(), Q("typed"));

    // Asked and confirmed, an empty record is stored as the user wants (no profile: nothing
    // remembered from the record above fills a field).
    CDbInsertDlg empty(db->columns, nullptr);
    ui->answerYes = true;
    empty.accept();
    EXPECT_EQ(empty.result(), QDialog::Accepted);
    EXPECT_EQ(ui->questions.size(), 2);
}

TEST_P(LiveUiBrowserTest, RecordEntryKeepsItsFieldsInViewBesideALongName)
{
    // A display name as long as the settings table keeps.
    std::vector<DbColumn> columns = db->columns;
    columns[StandardColumn("Name")].displayName = QString(256, QLatin1Char('n'));
    CDbInsertDlg dlg(columns, nullptr);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    for (size_t k = 0; k + DbFirstUserColumn < columns.size(); ++k)
        EXPECT_FALSE(dlg.editor(k)->visibleRegion().isEmpty()) << "field " << k << " out of view";
}

TEST_P(LiveUiBrowserTest, RowsAreReadInBlocksAsTheyComeIntoView)
{
    const int records = 3 * DbRecordModel::BlockRows + 7;
    InsertRows(records);
    frame = OpenFrame(*db);
    DbRecordModel* model = frame->model();
    ASSERT_EQ(model->rowCount(), records);
    const int name = Section(*frame, "Name");
    // The last row first, then the first: each is read with its own block.
    EXPECT_EQ(model->data(model->index(records - 1, name), Qt::DisplayRole).toString(),
              Q("row %1").arg(records - 1));
    EXPECT_EQ(model->data(model->index(0, name), Qt::DisplayRole).toString(), Q("row 0"));
    EXPECT_EQ(model->data(model->index(DbRecordModel::BlockRows, name), Qt::DisplayRole).toString(),
              Q("row %1").arg(DbRecordModel::BlockRows));
    frame->onPage(2); // last page
    EXPECT_EQ(frame->list()->rowAt(frame->list()->viewport()->height() - 2), records - 1);
}

TEST_P(LiveUiBrowserTest, ReturnOnADeleteQuestionKeepsTheData)
{
    EnterRecord(Q("alpha"), Q("1"), Q("2.5"));
    DbFieldValue photo;
    photo.value = Q("/tmp/cell.png");
    photo.blob.size = 2;
    photo.blob.data = std::make_unique<uint8_t[]>(2);
    const std::optional<QString> blob =
        ReplaceDbImageCell(*db, StandardColumn("Photo"), 1, std::nullopt, photo);
    ASSERT_TRUE(blob) << ui->messages.join('\n').toStdString();
    frame = OpenFrame(*db);
    ASSERT_EQ(frame->model()->rowCount(), 1);

    // The real questions, answered with Return as a hurried user does: each keeps its data.
    const DialogMessageHook hook = SetDialogMessageHook({});
    QStringList asked;
    QTimer returnKey;
    returnKey.setInterval(10);
    QObject::connect(&returnKey, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            asked << box->text();
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    returnKey.start();
    frame->deleteImageCell(0, Section(*frame, "Photo"));
    frame->deleteColumn(Section(*frame, "SampleCount"));
    frame->list()->selectRow(0);
    frame->deleteRecords();
    returnKey.stop();
    SetDialogMessageHook(hook);

    // Three questions: the image cell's (whatever its wording), the column's and the record's.
    ASSERT_EQ(asked.size(), 3) << asked.join('\n').toStdString();
    EXPECT_EQ(asked[1], Text("ids_dbdelc"));
    EXPECT_EQ(asked[2], Text("ids_dbdeleterecord"));
    EXPECT_EQ(ReadDbCellText(*db, Q("Photo"), 1), *blob + Q("*cell.png"));
    std::unique_ptr<CDb> again = Connect();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->columns[StandardColumn("SampleCount")].name, Q("SampleCount"));
    EXPECT_EQ(RawSql(values, {Q("SELECT COUNT(*) FROM TBMAINZY")}), QStringList{Q("1")});
    EXPECT_EQ(RawSql(values, {Q("SELECT COUNT(*) FROM TBIMGTX")}), QStringList{Q("2")});
}

TEST_P(LiveUiBrowserTest, PagingReachesTheLastPageAndTheBoxShowsThePage)
{
    frame = OpenFrame(*db);
    const int r = frame->rowsPerPage();
    ASSERT_GE(r, 4);
    // Seven full pages and a short eighth, which the grid cannot scroll to its top.
    const int records = 7 * r + r / 2;
    InsertRows(records);
    frame->requery(false);
    auto* box = frame->findChild<QLineEdit*>(Q("DbPageBox"));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    const auto page = [](int p) { return Q("%1: %2/8").arg(Text("ids_page")).arg(p); };
    const auto go = [&](const char* typed) {
        box->setText(Q(typed));
        QTest::keyClick(box, Qt::Key_Return);
    };
    EXPECT_EQ(frame->pagePaneText(), page(1));
    EXPECT_EQ(box->text(), Q("1"));

    go("3");
    EXPECT_EQ(frame->list()->rowAt(0), 2 * r);
    EXPECT_EQ(frame->pagePaneText(), page(3));

    frame->onPage(2); // last page
    EXPECT_EQ(frame->list()->rowAt(frame->list()->viewport()->height() - 2), records - 1);
    EXPECT_EQ(frame->pagePaneText(), page(8));
    EXPECT_EQ(box->text(), Q("8"));
    frame->onPage(1); // there is no next page
    EXPECT_EQ(frame->pagePaneText(), page(8));

    frame->onPage(-1);
    EXPECT_EQ(frame->list()->rowAt(0), 6 * r);
    EXPECT_EQ(frame->pagePaneText(), page(7));
    EXPECT_EQ(box->text(), Q("7"));

    // A page that does not exist changes nothing, and the box shows the page again.
    go("9");
    EXPECT_EQ(frame->list()->rowAt(0), 6 * r);
    EXPECT_EQ(box->text(), Q("7"));
    // Nor does a page typed with a separator, which once lost it to become page 5; the user is
    // told why.
    dialogMessages.clear();
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, Q("0,5"));
    QTest::keyClick(box, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(frame->list()->rowAt(0), 6 * r);
    EXPECT_EQ(box->text(), Q("7"));
    EXPECT_EQ(dialogMessages, QStringList{Text("ids_integerinvalid")});

    // Refresh reads the records again and stays on the page.
    ASSERT_TRUE(frame->OnCommand(31257));
    EXPECT_EQ(frame->list()->rowAt(0), 6 * r);
    EXPECT_EQ(frame->pagePaneText(), page(7));
}

// A find text kept in the history means what it meant when it was typed: "12,5" found twelve
// and a half in a German session, and in an English one it finds the same row (it once found
// the values 5 to 12), shown and kept as "12.5" from then on.
TEST_P(LiveUiBrowserTest, AFindTextKeptFromAnotherNotationKeepsItsMeaning)
{
    EnterRecord(Q("half"), Q("1"), Q("12.5"));
    EnterRecord(Q("other"), Q("2"), Q("6.5"));
    const auto findRatio = [this](const QString& typed) {
        QComboBox* column = frame->findColumnCombo();
        column->setCurrentIndex(column->findData(int(StandardColumn("Ratio"))));
        frame->findTextCombo()->setEditText(typed);
        frame->onFind();
    };
    {
        const ScopedDecimalSeparator german(u',');
        frame = OpenFrame(*db);
        findRatio(Q("12,5"));
        EXPECT_EQ(Column(*frame, "Name"), QStringList{Q("half")});
        frame.reset(); // the history is kept with the frame's end
    }
    const ScopedDecimalSeparator english(u'.');
    frame = OpenFrame(*db);
    QComboBox* texts = frame->findTextCombo();
    ASSERT_EQ(texts->count(), 1);
    EXPECT_EQ(texts->itemText(0), Q("12,5"));
    QComboBox* column = frame->findColumnCombo();
    column->setCurrentIndex(column->findData(int(StandardColumn("Ratio"))));
    texts->setCurrentIndex(0);
    frame->onFind();
    EXPECT_EQ(Column(*frame, "Name"), QStringList{Q("half")});
    EXPECT_EQ(texts->currentText(), Q("12.5"));
    EXPECT_EQ(frame->findHistory(), QStringList{Q("12.5")});
    // Typed in this session, "12,5" is the values 5 to 12, as this notation writes them.
    findRatio(Q("12,5"));
    EXPECT_EQ(Column(*frame, "Name"), QStringList{Q("other")});
    frame.reset();
    frame = OpenFrame(*db);
    EXPECT_EQ(frame->findHistory(), (QStringList{Q("12,5"), Q("12.5")}));
}

// A find text the frame refuses is not kept: "1.234" in a German session could be read two
// ways and finds nothing, and once kept it ran in an English session and found the 1.23 row
// without a word.
TEST_P(LiveUiBrowserTest, ARefusedFindTextIsNotKept)
{
    EnterRecord(Q("small"), Q("1"), Q("1.23"));
    EnterRecord(Q("large"), Q("2"), Q("1234"));
    {
        const ScopedDecimalSeparator german(u',');
        frame = OpenFrame(*db);
        QComboBox* column = frame->findColumnCombo();
        column->setCurrentIndex(column->findData(int(StandardColumn("Ratio"))));
        frame->findTextCombo()->setEditText(Q("1.234"));
        frame->onFind();
        QApplication::processEvents();
        const QStringList said = ui->messages;
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].contains(Q("1.234"))) << said[0].toStdString();
        EXPECT_TRUE(frame->findHistory().isEmpty());
        EXPECT_EQ(frame->findTextCombo()->count(), 0);
        frame.reset();
    }
    const ScopedDecimalSeparator english(u'.');
    frame = OpenFrame(*db);
    EXPECT_TRUE(frame->findHistory().isEmpty());
    EXPECT_EQ(frame->findTextCombo()->count(), 0);
}

TEST_P(LiveUiBrowserTest, ColumnDialogKeepsARefusedDefinitionAndLimitsTheDisplayName)
{
    // The server refuses one display name, as it refuses any value it cannot keep.
    if (server->kind == DbmsKind::Sqlite)
        RawSql(values, {Q("CREATE TRIGGER refusing BEFORE INSERT ON TBCFGPZ WHEN NEW.CNAME = "
                          "'refused' BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                        Q("CREATE TRIGGER refusing2 BEFORE UPDATE ON TBCFGPZ WHEN NEW.CNAME = "
                          "'refused' BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    else
        RawSql(values, {Q("ALTER TABLE TBCFGPZ ADD CONSTRAINT refusing CHECK (CNAME <> 'refused')")});
    frame = OpenFrame(*db);
    const QString longName(303, QLatin1Char('n'));
    bool stayedOpen = false;
    QString keptId, keptName;
    int shownLength = -1;
    // The dialog is modal: it is filled in once it shows, as a user does.
    QTimer::singleShot(0, [&] {
        auto* dlg = dynamic_cast<CDbColumnDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->idEdit()->setText(Q("Extra"));
        dlg->displayEdit()->setText(Q("refused"));
        GetDlgItem<QPushButton>(dlg, IDOK)->click();
        stayedOpen = dlg->isVisible();
        keptId = dlg->idEdit()->text();
        keptName = dlg->displayEdit()->text();
        dlg->displayEdit()->setText(longName);
        shownLength = int(dlg->displayEdit()->text().size());
        GetDlgItem<QPushButton>(dlg, IDOK)->click();
    });
    ui->messages.clear();
    frame->addColumn();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(keptId, Q("Extra"));
    EXPECT_EQ(keptName, Q("refused"));
    EXPECT_EQ(ui->messages.size(), 1); // the server's refusal
    // The name as long as the settings table keeps it, stored whole.
    EXPECT_EQ(shownLength, 256);
    const QString key = server->kind == DbmsKind::PostgreSql ? Q("extra") : Q("Extra");
    EXPECT_EQ(RawSql(values, {Q("SELECT CNAME FROM TBCFGPZ WHERE CID = '%1'").arg(key)}),
              QStringList{longName.left(256)});

    // Modify: the refused name leaves the dialog open; Cancel then keeps the stored one.
    frame = OpenFrame(*db);
    QTimer::singleShot(0, [&] {
        auto* dlg = dynamic_cast<CDbColumnDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->displayEdit()->setText(Q("refused"));
        GetDlgItem<QPushButton>(dlg, IDOK)->click();
        stayedOpen = dlg->isVisible();
        dlg->reject();
    });
    stayedOpen = false;
    frame->modifyColumn(Section(*frame, "Name"));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(frame->model()->headerData(Section(*frame, "Name"), Qt::Horizontal, Qt::DisplayRole)
                  .toString(),
              Q("Display Name"));
}

TEST_P(LiveUiBrowserTest, ImageCellMenuSaysWhatEachDeleteTakes)
{
    // A record whose image column holds a file.
    const QString path = dir.filePath(Q("O'Brien.png"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("picture bytes");
    }
    std::vector<DbFieldValue> v(db->columns.size() - DbFirstUserColumn);
    for (size_t k = 0; k < v.size(); ++k) {
        const DbValueKind kind = db->columns[k + DbFirstUserColumn].kind;
        v[k].value = kind == DbValueKind::Timestamp ? QVariant(QDateTime::currentDateTime())
                     : kind == DbValueKind::Date    ? QVariant(QDate::currentDate())
                     : kind == DbValueKind::Bit     ? QVariant(true)
                                                    : QVariant(QString());
    }
    DbFieldValue& photo = v[StandardColumn("Photo") - DbFirstUserColumn];
    photo.value = path;
    ASSERT_TRUE(ReadFileIntoBlob(photo.blob, path));
    std::vector<DbImageBlob> none;
    ASSERT_TRUE(InsertDbRecordValues(*db, v, none)) << ui->messages.join('\n').toStdString();

    frame = OpenFrame(*db);
    ASSERT_EQ(frame->model()->rowCount(), 1);
    const int cell = Section(*frame, "Photo");
    frame->list()->selectRow(0);
    QMenu menu;
    frame->buildCellMenu(menu, 0, cell);
    QStringList captions;
    for (QAction* a : menu.actions())
        if (!a->isSeparator() && !a->menu())
            captions << a->text();
    // One entry takes the cell's file, another the record: never under one caption.
    EXPECT_EQ(captions.removeDuplicates(), 0) << captions.join(" | ").toStdString();
    EXPECT_TRUE(captions.contains(Text("ids_menu_dbdeletefile")));
    EXPECT_TRUE(captions.contains(Text("ids_menu_dbdeleterecord")));

    // The cell's question names the file; Yes takes the file and leaves the record.
    for (QAction* a : menu.actions())
        if (a->text() == Text("ids_menu_dbdeletefile"))
            a->trigger();
    ASSERT_EQ(dialogMessages.size(), 1);
    EXPECT_EQ(dialogMessages[0], Text("ids_dbdeletefile").arg(Q("O'Brien.png")));
    EXPECT_EQ(RawSql(values, {Q("SELECT COUNT(*) FROM TBIMGTX")}), QStringList{Q("0")});
    EXPECT_EQ(RawSql(values, {Q("SELECT COUNT(*) FROM TBMAINZY")}), QStringList{Q("1")});
}

TEST_P(LiveUiBrowserTest, ColumnLayoutSurvivesANewConnection)
{
    frame = OpenFrame(*db);
    const int name = Section(*frame, "Name");
    ASSERT_GE(name, 0);
    // Narrow the Name column, hide Small, move Ratio to the front.
    frame->list()->horizontalHeader()->resizeSection(name, 90);
    const int32_t nameWidth = db->columns[StandardColumn("Name")].width;
    frame->hideColumn(Section(*frame, "Small"));
    const int ratio = Section(*frame, "Ratio");
    frame->list()->horizontalHeader()->moveSection(ratio, 0);
    QApplication::processEvents();
    frame.reset(); // writes the widths not yet written

    std::unique_ptr<CDb> again = Connect();
    ASSERT_TRUE(again);
    const DbColumn& n = again->columns[StandardColumn("Name")];
    EXPECT_EQ(n.width, nameWidth);
    EXPECT_FALSE(again->columns[StandardColumn("Small")].visible);
    EXPECT_EQ(again->columns[StandardColumn("Ratio")].order, 0);
    CDbFrame reopened(*again, {});
    EXPECT_EQ(again->columns[size_t(reopened.model()->columnAt(0))].name, Q("Ratio"));
}

TEST_P(LiveUiBrowserTest, CopyReportAndStatusPanes)
{
    EnterRecord(Q("O'Brien"), Q("3"), Q(""));
    EnterRecord(Q("tab\there"), Q("1"), Q(""));
    EnterRecord(Q("third"), Q("2"), Q(""));
    QByteArrayList handed;
    std::vector<std::pair<size_t, QString>> reports;
    bool readable = true;
    frame = OpenFrame(*db, [&](DbFrameHooks& h) {
        h.reportTemplates = [] { return QStringList{Q("a.docx"), Q("b.xlsx")}; };
        // The report gets the stored files as they are: their measurements come with them.
        h.createReport = [&](std::vector<DbStoredFile> files, const QString& name) {
            for (const DbStoredFile& f : files)
                handed << f.name.toUtf8() + '|' + f.bytes;
            reports.emplace_back(files.size(), name);
            return readable;
        };
    });
    ASSERT_EQ(frame->model()->rowCount(), 3);
    EXPECT_EQ(frame->totalPaneText(), Q("%1: 3").arg(Text("ids_total")));
    EXPECT_EQ(frame->pagePaneText(), Q("%1: 1/1").arg(Text("ids_page")));

    // Copy: the shown columns in shown order, a header line, one line per selected record.
    frame->list()->horizontalHeader()->moveSection(
        frame->list()->horizontalHeader()->visualIndex(Section(*frame, "Name")), 0);
    QApplication::processEvents();
    EXPECT_FALSE(frame->OnUpdateCommand(57634).value_or(true));
    frame->list()->selectRow(0);
    frame->list()->selectionModel()->select(
        frame->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_TRUE(frame->OnUpdateCommand(57634).value_or(false));
    ASSERT_TRUE(frame->OnCommand(57634));
    const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 4); // three lines and the end of the last
    EXPECT_TRUE(lines[3].isEmpty());
    EXPECT_EQ(lines[0].section(QLatin1Char('\t'), 0, 0), Q("Display Name"));
    EXPECT_EQ(lines[1].section(QLatin1Char('\t'), 0, 0), Q("O'Brien"));
    // A tab inside a cell would shift every later cell: it is copied as a space.
    EXPECT_EQ(lines[2].section(QLatin1Char('\t'), 0, 0), Q("tab here"));
    const int columns = lines[0].count(QLatin1Char('\t'));
    EXPECT_EQ(lines[1].count(QLatin1Char('\t')), columns);
    EXPECT_EQ(lines[2].count(QLatin1Char('\t')), columns);
    EXPECT_TRUE(lines[0].contains(Q("Display SampleCount")));

    // Reports: only of exactly one record with images; the template commands by position.
    EXPECT_FALSE(frame->OnUpdateCommand(31516).value_or(true));
    frame->list()->selectRow(0);
    EXPECT_TRUE(frame->OnUpdateCommand(31516).value_or(false));
    EXPECT_TRUE(frame->OnUpdateCommand(30651).value_or(false));
    EXPECT_FALSE(frame->OnUpdateCommand(30652).value_or(true));
    ASSERT_TRUE(frame->OnCommand(31516));
    ASSERT_TRUE(frame->OnCommand(30651));
    ASSERT_TRUE(frame->OnCommand(30660)); // beyond the templates: nothing
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], std::make_pair(size_t(1), QString()));
    EXPECT_EQ(reports[1], std::make_pair(size_t(1), Q("b.xlsx")));
    ASSERT_FALSE(handed.isEmpty());
    EXPECT_EQ(handed.front(), QByteArray("O'Brien.tif|image of O'Brien"));
    // Files that hold no image say so.
    ui->messages.clear();
    readable = false;
    ASSERT_TRUE(frame->OnCommand(31516));
    EXPECT_EQ(ui->messages, QStringList{Text("ids_erropenfile")});

    // The panes follow a find.
    QComboBox* column = frame->findColumnCombo();
    column->setCurrentIndex(column->findData(int(StandardColumn("Name"))));
    frame->findTextCombo()->setEditText(Q("third"));
    frame->onFind();
    EXPECT_EQ(frame->totalPaneText(), Q("%1: 1/3").arg(Text("ids_total")));
}

TEST_P(LiveUiBrowserTest, ConnectDialogRoad)
{
    OnDbDisconnect();
    CDbConnectDlg dlg(profile, nullptr, {values.driver});
    auto* host = GetDlgItem<QLineEdit>(&dlg, 1039);
    auto* user = GetDlgItem<QLineEdit>(&dlg, 1050);
    auto* password = GetDlgItem<QLineEdit>(&dlg, 1057);
    auto* database = GetDlgItem<QLineEdit>(&dlg, 1044);
    auto* ok = GetDlgItem<QPushButton>(&dlg, IDOK);
    auto* browse = dlg.findChild<QPushButton*>(Q("DbFileBrowse"));
    ASSERT_TRUE(host && user && password && database && ok && browse);
    const bool file = server->kind == DbmsKind::Sqlite;
    // A database file is chosen with the file chooser; server, user and password do not apply.
    EXPECT_EQ(host->isEnabled(), !file);
    EXPECT_EQ(password->isEnabled(), !file);
    EXPECT_EQ(browse->isVisibleTo(&dlg), file);
    if (file) {
        const ScopedChooserHook chooser([&](const ChooserRequest& r) {
            EXPECT_EQ(r.kind, ChooserKind::OpenFile);
            return std::optional<ChooserAnswer>(ChooserAnswer{values.database, 0, {}});
        });
        database->setText(values.database + Q(";Timeout=1"));
        EXPECT_FALSE(ok->isEnabled());
        browse->click();
        EXPECT_EQ(database->text(), values.database);
    } else {
        host->setText(values.host);
        user->setText(values.user);
        database->setText(values.database);
    }
    ASSERT_TRUE(ok->isEnabled());
    dlg.accept();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(profile.getString(Q("Db"), Q("Db"), {}), values.database);
    ASSERT_TRUE(OnDbConnect(dlg.values())) << ui->messages.join('\n').toStdString();
    ASSERT_NE(CurrentDb(), nullptr);
    EXPECT_EQ(CurrentDb()->columns.size(), StandardColumns().size());
    OnDbDisconnect();
}

// Finish of the new-database wizard against a server that cannot be reached: the user is told
// the connection failed, and the wizard stays open on its columns, so going Back to mend the
// server and finishing again makes the database with the columns defined once.
TEST_P(LiveUiBrowserTest, ANewDatabaseThatCannotBeMadeKeepsTheWizardAndItsColumns)
{
    if (server->kind == DbmsKind::Sqlite)
        GTEST_SKIP() << "a database file has no server to miss";
    OnDbDisconnect();
    const DbConnectionValues fresh = FreshDatabase(*server);
    CDbNewWizard wizard(profile, nullptr, {fresh.driver});
    wizard.show();
    auto* host = GetDlgItem<QLineEdit>(&wizard, 1039);
    auto* user = GetDlgItem<QLineEdit>(&wizard, 1050);
    auto* database = GetDlgItem<QLineEdit>(&wizard, 1044);
    ASSERT_TRUE(host && user && database);
    host->setText(Q("127.0.0.1:1")); // nothing listens there
    user->setText(fresh.user);
    database->setText(fresh.database);
    wizard.next();
    ASSERT_EQ(wizard.currentId(), 1);
    wizard.columns() = StandardColumns();
    wizard.refill();

    EXPECT_FALSE(wizard.validateCurrentPage());
    ASSERT_EQ(ui->messages.size(), 1) << ui->messages.join('\n').toStdString();
    EXPECT_TRUE(ui->messages[0].startsWith(Text("ids_dberrconnect")))
        << ui->messages[0].toStdString();
    EXPECT_EQ(CurrentDb(), nullptr);
    EXPECT_EQ(wizard.currentId(), 1);
    EXPECT_EQ(wizard.columnList()->topLevelItemCount(), int(StandardColumns().size()));

    wizard.back();
    host->setText(fresh.host);
    wizard.next();
    ASSERT_EQ(wizard.currentId(), 1);
    EXPECT_TRUE(wizard.validateCurrentPage()) << ui->messages.join('\n').toStdString();
    ASSERT_NE(CurrentDb(), nullptr);
    EXPECT_EQ(CurrentDb()->columns.size(), StandardColumns().size());
    OnDbDisconnect();
}

} // namespace
