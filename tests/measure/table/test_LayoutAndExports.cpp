// The stored column layout and the export formats: stored layouts as an older or damaged
// installation leaves them, files as another program reads them back.
#include "tests/measure/shapes/MeasureFixtures.h"

#include "measure/table/ListCatalogues.h"
#include "measure/table/ListCells.h"
#include "measure/table/MeasureExports.h"
#include "measure/table/MeasureListLayout.h"
#include "platform/win/RegistryKey.h"
#include "platform/win/RegistryStore.h"
#include "platform/win/ScreenDpi.h"
#include "platform/win/WholeFileWrite.h"
#include "tests/CommaLocaleProcess.h"
#include "tests/FileSizeLimit.h"
#include "tests/WorkbookNumbers.h"
#include "tests/platform/i18n/ScopedDecimalSeparator.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <functional>

namespace {

using Slots = std::array<uint32_t, kListSlots>;

Slots BuiltinOrder(int n)
{
    Slots o{};
    for (int i = 0; i < n; ++i)
        o[size_t(i)] = uint32_t(i);
    return o;
}

QByteArray Pack(const Slots& a, int count = kListSlots)
{
    QByteArray out(count * 4, '\0');
    for (int i = 0; i < count; ++i)
        qToLittleEndian<uint32_t>(a[size_t(i)], out.data() + i * 4);
    return out;
}

class StoredLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        ColumnTypeCatalogue().clear();
        ScreenDpi.horizontalDpi = 96;
        store = std::make_unique<RegistryStore>(dir.path());
        key = RegistryKey::create(*store, QStringLiteral("Software\\test\\layerdll"));
        ASSERT_TRUE(key);
    }
    void TearDown() override { ColumnTypeCatalogue().clear(); }
    QTemporaryDir dir;
    std::unique_ptr<RegistryStore> store;
    std::optional<RegistryKey> key;
};

TEST_F(StoredLayout, RejectedOrdersLeaveTheLayoutAlone)
{
    const Slots widths{};
    Slots visible{};
    visible.fill(1);
    struct Case {
        const char* what;
        Slots order;
    };
    std::vector<Case> cases;
    Slots o = BuiltinOrder(5);
    o[4] = 2;
    cases.push_back({"duplicate id", o});
    o = BuiltinOrder(5);
    o[1] = 3;
    cases.push_back({"slot 1 not the name", o});
    o = BuiltinOrder(5);
    o[3] = 0;
    cases.push_back({"id after an empty slot", o});
    o = BuiltinOrder(5);
    o[4] = 26;
    cases.push_back({"id of 26", o});
    o = BuiltinOrder(5);
    o[4] = 0x80000000u;
    cases.push_back({"user column past the catalogue", o});
    for (const Case& c : cases) {
        MeasureListLayout l = MakeDefaultListLayout();
        EXPECT_FALSE(ValidateListColumnLayout(l, c.order, widths, visible)) << c.what;
    }
    // A column type that the stored order lacks makes it invalid too.
    AddColumnType("11111111-2222-4333-8444-555555555555", QStringLiteral("Twice"));
    MeasureListLayout l = MakeDefaultListLayout();
    EXPECT_FALSE(ValidateListColumnLayout(l, BuiltinOrder(26), widths, visible));
}

TEST_F(StoredLayout, WidthsAreKeptWithinTheirBounds)
{
    Slots widths{};
    widths[1] = 0;
    widths[2] = 5;
    widths[3] = 1000;
    widths[4] = 200;
    Slots visible{};
    MeasureListLayout l = MakeDefaultListLayout();
    ASSERT_TRUE(ValidateListColumnLayout(l, BuiltinOrder(26), widths, visible));
    EXPECT_EQ(l.width[1], 96);
    EXPECT_EQ(l.width[2], 16);
    EXPECT_EQ(l.width[3], 512);
    EXPECT_EQ(l.width[4], 200);
}

TEST_F(StoredLayout, OlderThirteenSlotOrderGetsTheLaterColumns)
{
    Slots order = BuiltinOrder(13);
    std::swap(order[2], order[3]);
    key->setBinary(QStringLiteral("MeasureListOrder"), Pack(order, 13));
    Slots visible{};
    visible.fill(1);
    key->setBinary(QStringLiteral("MeasureListVisible"), Pack(visible));
    MeasureListLayout l = MakeDefaultListLayout();
    ASSERT_TRUE(LoadListColumnLayout(*key, l));
    EXPECT_EQ(l.key[2], 3);
    EXPECT_EQ(l.key[3], 2);
    for (int i = 13; i < 26; ++i)
        EXPECT_EQ(l.key[size_t(i)], i);
    // First start: no stored order at all is refused, the default stays.
    key->deleteValue(QStringLiteral("MeasureListOrder"));
    MeasureListLayout fresh = MakeDefaultListLayout();
    EXPECT_FALSE(LoadListColumnLayout(*key, fresh));
}

TEST_F(StoredLayout, DeletedUserColumnIsDroppedAndTheRestSurvives)
{
    ColumnType* a = AddColumnType("aaaaaaaa-0000-4000-8000-000000000001", QStringLiteral("A"));
    ColumnType* b = AddColumnType("bbbbbbbb-0000-4000-8000-000000000002", QStringLiteral("B"));
    MeasureListLayout live = MakeDefaultListLayout();
    AppendShownUserColumns(live);
    ASSERT_EQ(live.key[26], a->key);
    ASSERT_EQ(live.key[27], b->key);
    live.width[5] = 150;
    live.visible[13] = 1;
    // The user deletes column A; the layout still names it when the program ends.
    ColumnTypeCatalogue().erase(ColumnTypeCatalogue().begin());
    SaveListColumnLayout(*key, live);

    MeasureListLayout next = MakeDefaultListLayout();
    AppendShownUserColumns(next);
    ASSERT_TRUE(LoadListColumnLayout(*key, next)) << "the layout must survive the next start";
    EXPECT_EQ(next.width[5], 150);
    EXPECT_EQ(next.visible[13], 1);
    EXPECT_EQ(next.key[26], b->key);
    EXPECT_EQ(next.key[27], 0);
}

TEST(CsvCells, QuotingAsASpreadsheetReadsIt)
{
    const std::pair<const char*, const char*> cases[] = {
        {"12.5", "12.5"},
        {"12,5", "\"12,5\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        // A line break inside a field would start a new record unless quoted.
        {"a\nb", "\"a\nb\""},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CsvCell(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(HtmlCells, EveryMarkupCharacterIsEscaped)
{
    EXPECT_EQ(HtmlEscape(QStringLiteral("<b>\"x\" & 'y'</b>")),
              QStringLiteral("&lt;b&gt;&quot;x&quot; &amp; &#39;y&#39;&lt;/b&gt;"));
}

TEST(SpreadsheetColumns, LettersOfColumnNumbers)
{
    EXPECT_EQ(SpreadsheetColumnName(0), QStringLiteral("A"));
    EXPECT_EQ(SpreadsheetColumnName(25), QStringLiteral("Z"));
    EXPECT_EQ(SpreadsheetColumnName(26), QStringLiteral("AA"));
    EXPECT_EQ(SpreadsheetColumnName(29), QStringLiteral("AD"));
    EXPECT_EQ(SpreadsheetColumnName(701), QStringLiteral("ZZ"));
}

class Exports : public MeasureTest {
protected:
    void SetUp() override
    {
        MeasureTest::SetUp();
        ColumnTypeCatalogue().clear();
        RowTypeList().clear();
        ScreenDpi.horizontalDpi = 96;
        layout = MakeDefaultListLayout();
        RefreshListColumnNames(layout);
    }
    TestShape* Line(const QString& name, double length)
    {
        auto* s = Add<TestShape>(MeasureKind::Line, ShapeGeometryType::Line);
        s->SetStoredName(name);
        s->length = length;
        s->SetFinished(true);
        return s;
    }
    // A file of the zip package, as any reader sees it.
    QByteArray ZipEntry(const QString& zip, const QString& entry)
    {
        QProcess p;
        p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, entry});
        p.waitForFinished();
        return p.readAllStandardOutput();
    }
    QTemporaryDir dir;
    MeasureListLayout layout;
};

TEST_F(Exports, WorkbookKeepsFormulaLikeNamesAsText)
{
    Line(QStringLiteral("=1+1"), 50);
    Line(QStringLiteral("-2"), 3);
    MeasureTable t = BuildAllTableRows(*controller, layout);
    const MeasureTable* tables[] = {&t};
    const MeasureListLayout pruned = PruneEmptyColumns(layout, tables);
    const QString path = dir.filePath(QStringLiteral("m.xlsx"));
    QString error;
    ASSERT_TRUE(WriteMeasureWorkbook(path, pruned, tables, &error)) << error.toStdString();
    const QByteArray sheet = ZipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml"));
    const QByteArray strings = ZipEntry(path, QStringLiteral("xl/sharedStrings.xml"));
    ASSERT_FALSE(sheet.isEmpty());
    EXPECT_FALSE(sheet.contains("<f>")) << "no cell may be a formula";
    EXPECT_TRUE(strings.contains("<t>=1+1</t>"));
    EXPECT_TRUE(strings.contains("<t>50.00</t>"));
    // Only the name and length columns have values: the rest are pruned, so B1 is the length.
    EXPECT_TRUE(sheet.contains("r=\"B3\""));
    EXPECT_FALSE(sheet.contains("r=\"C2\""));
}

// Every export a user keeps is a document like the others: readable by all, not owner-only.
// A full folder gives the system's reason and leaves nothing behind.
TEST_F(Exports, WorkbookCsvAndHtmlAreReadableByAllAndFailWithTheReason)
{
    Line(QStringLiteral("a"), 1);
    MeasureTable t = BuildAllTableRows(*controller, layout);
    const MeasureTable* tables[] = {&t};
    const MeasureListLayout pruned = PruneEmptyColumns(layout, tables);
    struct Case {
        const char* name;
        std::function<bool(const QString& path, QString* error)> write;
    };
    const Case cases[] = {
        {"m.xlsx",
         [&](const QString& path, QString* error) {
             return WriteMeasureWorkbook(path, pruned, tables, error);
         }},
        {"m.csv",
         [&](const QString& path, QString* error) {
             return WriteWholeFile(path, CsvExportBytes(pruned, t, true), error);
         }},
        {"m.html",
         [&](const QString& path, QString* error) {
             return WriteWholeFile(path, HtmlReportBytes(*controller, pruned), error);
         }},
    };
    const QFile::Permissions readableByAll = QFile::ReadOwner | QFile::WriteOwner |
                                             QFile::ReadUser | QFile::WriteUser |
                                             QFile::ReadGroup | QFile::ReadOther;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.filePath(QLatin1String(c.name));
        QString error;
        ASSERT_TRUE(c.write(path, &error)) << error.toStdString();
        EXPECT_EQ(QFile::permissions(path), readableByAll);
        const QString full = folder.filePath(QStringLiteral("full-") + QLatin1String(c.name));
        bool written = true;
        {
            const FileSizeLimit limit(16);
            ASSERT_TRUE(limit.active());
            written = c.write(full, &error);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(EFBIG)));
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QLatin1String(c.name)});
    }
}

TEST_F(Exports, FailedWriteKeepsTheOldFile)
{
    Line(QStringLiteral("a"), 1);
    const QString path = dir.filePath(QStringLiteral("old.csv"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // The disk fills during the write: a file-size limit below the export's size stops every
    // byte past it, also for the superuser, for whom a read-only folder would not.
    QString error;
    const MeasureTable t = BuildAllTableRows(*controller, layout);
    const QByteArray bytes = CsvExportBytes(layout, t, true);
    ASSERT_GT(bytes.size(), 16);
    bool written = true;
    {
        const FileSizeLimit full(16);
        ASSERT_TRUE(full.active());
        written = WriteWholeFile(path, bytes, &error);
    }
    EXPECT_FALSE(written);
    // The system's reason, not what the writing library made of it.
    EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(EFBIG)));
    QFile back(path);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray("old"));
    // Nothing of the new file is left beside the old one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("old.csv")});
    // A folder that does not exist fails for every user.
    error.clear();
    EXPECT_FALSE(WriteWholeFile(dir.filePath(QStringLiteral("none/x.csv")), "x", &error));
    EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(ENOENT)));
}

TEST_F(Exports, CsvRowsAndByteOrderMark)
{
    Line(QStringLiteral("a,b"), 2.5);
    const MeasureTable t = BuildAllTableRows(*controller, layout);
    const MeasureTable* tables[] = {&t};
    MeasureListLayout pruned = PruneEmptyColumns(layout, tables);
    // Captions as a language file may give them, one with a comma and quotes in it.
    pruned.caption[0] = QStringLiteral("No.");
    pruned.caption[1] = QStringLiteral("Name");
    for (int32_t i = 2; i < kListSlots; ++i)
        pruned.caption[size_t(i)] = QStringLiteral("Column \"%1\", unused").arg(i);
    for (int32_t i = 0; i < kListSlots; ++i)
        if (pruned.key[size_t(i)] == 5)
            pruned.caption[size_t(i)] = QStringLiteral("Length, \"mm\"");
    const QByteArray utf8 = CsvExportBytes(pruned, t, true);
    // Index, name and length are the columns left after pruning: the header names them, so a
    // reader knows which column is which.
    EXPECT_EQ(utf8, QByteArray("\xEF\xBB\xBF"
                               "No.,Name,\"Length, \"\"mm\"\"\"\r\n"
                               "1,\"a,b\",2.50\r\n"));
    EXPECT_FALSE(CsvExportBytes(pruned, t, false).startsWith("\xEF\xBB\xBF"));
}

// Under a comma locale the list shows commas, while every file keeps the point (and a CSV its
// commas between the cells only).
TEST_F(Exports, CommaNotationShownWhileFilesKeepThePoint)
{
    const ScopedDecimalSeparator german(u',');
    TestShape* s = Line(QStringLiteral("a"), 2.5);
    EXPECT_EQ(ShapeCellText(*s, 5, false), QStringLiteral("2,50"));
    const MeasureTable t = BuildAllTableRows(*controller, layout);
    const MeasureTable* tables[] = {&t};
    const MeasureListLayout pruned = PruneEmptyColumns(layout, tables);
    EXPECT_TRUE(CsvExportBytes(pruned, t, false).endsWith("\r\n1,a,2.50\r\n"))
        << CsvExportBytes(pruned, t, false).toStdString();
    EXPECT_TRUE(HtmlReportBytes(*controller, pruned).contains(">2.50<"));
    // The list shows commas again once the export is built.
    EXPECT_EQ(ShapeCellText(*s, 5, false), QStringLiteral("2,50"));
}

// A German session as the program runs it: every file of the list, and the workbook of a
// shape's segment values, reads back as a spreadsheet program reads it (the workbook writer once
// wrote <pageMargins left="0,7"> and <v>12,25</v> here, which such a reader refuses).
TEST_F(Exports, UnderACommaLocaleEveryFileReadsBackWithPoints)
{
    const CommaLocaleProcess german;
    ASSERT_TRUE(german.active()) << "de_DE.UTF-8 is not generated";
    Line(QStringLiteral("a"), 2.5);
    Line(QStringLiteral("b"), 1234.75);
    const MeasureTable t = BuildAllTableRows(*controller, layout);
    const MeasureTable* tables[] = {&t};
    const MeasureListLayout pruned = PruneEmptyColumns(layout, tables);

    const QString book = dir.filePath(QStringLiteral("list.xlsx"));
    QString error;
    ASSERT_TRUE(WriteMeasureWorkbook(book, pruned, tables, &error)) << error.toStdString();
    const WorkbookNumberCheck list = CheckWorkbookNumbers(book);
    EXPECT_TRUE(list.faults.empty()) << list.faults.front();
    EXPECT_GE(list.numbers, 6) << "margins and column widths";
    EXPECT_TRUE(ZipEntry(book, QStringLiteral("xl/sharedStrings.xml")).contains("<t>1234.75</t>"));

    const QString segments = dir.filePath(QStringLiteral("segments.xlsx"));
    ASSERT_TRUE(WriteValueColumnWorkbook(
        segments, {QStringLiteral("50.00"), QStringLiteral("12.25")}, &error))
        << error.toStdString();
    const WorkbookNumberCheck values = CheckWorkbookNumbers(segments);
    EXPECT_TRUE(values.faults.empty()) << values.faults.front();
    EXPECT_EQ(values.cells, 2);
    EXPECT_TRUE(ZipEntry(segments, QStringLiteral("xl/worksheets/sheet1.xml"))
                    .contains("<c r=\"A2\"><v>12.25</v></c>"));

    const QByteArray csv = CsvExportBytes(pruned, t, false);
    EXPECT_TRUE(csv.endsWith("\r\n1,a,2.50\r\n2,b,1234.75\r\n")) << csv.toStdString();
    const QByteArray html = HtmlReportBytes(*controller, pruned);
    EXPECT_TRUE(html.contains(">2.50<") && html.contains(">1234.75<")) << html.toStdString();
}

TEST_F(Exports, DeletionLogAppendsWithoutIndexAndName)
{
    TestShape* s = Line(QStringLiteral("x"), 7);
    const QString path = dir.filePath(QStringLiteral("log.csv"));
    QString error;
    Shape* shapes[] = {s};
    ASSERT_TRUE(AppendDeletionLog(path, shapes, layout, true, &error));
    ASSERT_TRUE(AppendDeletionLog(path, shapes, layout, false, &error));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    // The log is not pruned: eleven columns after index and name, the length the fourth.
    const QByteArray row = ",,,7.00,,,,,,,\r\n";
    EXPECT_EQ(all, QByteArray("\xEF\xBB\xBF") + row + row);

    // An existing file without the mark stays in the locale's encoding.
    const QString plain = dir.filePath(QStringLiteral("plain.csv"));
    QFile p(plain);
    ASSERT_TRUE(p.open(QIODevice::WriteOnly));
    p.write("x\r\n");
    p.close();
    ASSERT_TRUE(AppendDeletionLog(plain, shapes, layout, true, &error));
    ASSERT_TRUE(p.open(QIODevice::ReadOnly));
    EXPECT_EQ(p.readAll(), QByteArray("x\r\n") + row);
}

} // namespace
