// Application services: browse-format lookup, report templates, the application font.
#include "app/AppServices.h"
#include "app/Base64Table.h"
#include "analysis/SurfacePlotGlyphs.h"
#include "app/TesvikCallbacks.h"

#include "QtAppEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QTemporaryDir>

namespace {

// Registered while the program's statics are initialised, so googletest knows the environment
// before any test runs; it also takes ownership of the object. The font test needs the
// QApplication this makes, since Qt's font database works only with a GUI application.
const auto* const kAppServicesApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

} // namespace

// Each row holds an extension, two texts left empty here, and the switch. The answer is true only
// for a row that is both found and switched on, so a missing extension and a disabled one look the
// same to the caller.
TEST(AppServices, BrowseFormatLookupIgnoresCase)
{
    BrowseFormatTable table;
    table.append({QStringLiteral("jpg"), {}, {}, true});
    table.append({QStringLiteral("tif"), {}, {}, false});
    EXPECT_TRUE(IsBrowseFormatEnabled(table, QStringLiteral("JPG")));
    EXPECT_FALSE(IsBrowseFormatEnabled(table, QStringLiteral("tif"))); // switched off
    EXPECT_FALSE(IsBrowseFormatEnabled(table, QStringLiteral("png"))); // no row
}

TEST(AppServices, ReportTemplates)
{
    QTemporaryDir data;
    // Set before the first lookup, so that the search and the folder it makes stay inside the
    // temporary directory.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    // A fresh machine: the folder is made and nothing is found.
    EXPECT_TRUE(
        FindReportTemplates(QStringLiteral("*.docx"), QStringLiteral("Co"), QStringLiteral("Prod"))
            .isEmpty());
    const QString folder = data.path() + QStringLiteral("/Co/Prod");
    ASSERT_TRUE(QDir(folder).exists());
    // Created out of order and with a hidden file, so the expected list shows that names come back
    // sorted and that hidden files are left out. Each temporary QFile closes at once and leaves an
    // empty file behind.
    for (const char* name : {"b.docx", "a.docx", ".hidden.docx", "c.xlsx"})
        QFile(folder + QLatin1Char('/') + QLatin1String(name)).open(QIODevice::WriteOnly);
    // A folder whose name fits the pattern must not be listed as a template.
    QDir(folder).mkdir(QStringLiteral("folder.docx"));
    EXPECT_EQ(
        FindReportTemplates(QStringLiteral("*.docx"), QStringLiteral("Co"), QStringLiteral("Prod")),
        (QStringList{QStringLiteral("a.docx"), QStringLiteral("b.docx")}));
    EXPECT_EQ(
        FindReportTemplates(QStringLiteral("*.xlsx"), QStringLiteral("Co"), QStringLiteral("Prod")),
        QStringList{QStringLiteral("c.xlsx")});
}

TEST(AppServices, AppFontHeight)
{
    // Height 0: a copy of the default GUI font.
    const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    EXPECT_EQ(CreateAppFont(0), system);
    // As a logical font's height: negative is the character height, positive the cell height,
    // which holds the character height and the room above and below it.
    for (const int h : {12, 20, 33}) {
        const QFont em = CreateAppFont(-h);
        EXPECT_EQ(em.pixelSize(), h);
        EXPECT_EQ(em.family(), system.family());
        EXPECT_EQ(em.weight(), system.weight());
        const QFont cell = CreateAppFont(h);
        const int cellHeight = QFontMetrics(cell).height();
        // The cell height may fall up to two pixels short but must not exceed the request: for 20,
        // a height of 18, 19 or 20 passes.
        EXPECT_LE(cellHeight, h) << h;
        EXPECT_GE(cellHeight, h - 2) << h;
        EXPECT_LT(cell.pixelSize(), h) << h;
        EXPECT_EQ(cell.family(), system.family());
    }
}

TEST(AppServices, DemosaicMethodOfTheLiveCamera)
{
    struct Case {
        bool usable;
        int32_t option;
        uint8_t depth;
        int method;
    };
    // Option 4 gives method 2 at both depths, while option 1 gives method 1 only at 8 bits and
    // falls to 0 at 12. Other options, and a camera that is not usable, give 0.
    const Case cases[] = {
        {true, 4, 8, 2}, {true, 4, 12, 2}, {true, 1, 8, 1},  {true, 1, 12, 0},
        {true, 0, 8, 0}, {true, 2, 8, 0},  {false, 4, 8, 0}, {false, 1, 8, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DemosaicMethod(c.usable, c.option, c.depth), c.method)
            << c.usable << " " << c.option << " " << int(c.depth);
}

TEST(AppServices, SurfacePlotGlyphs)
{
    const SurfacePlotGlyph* zero = FindSurfacePlotGlyph(u'0');
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->number, 1);
    EXPECT_EQ(zero->width, 15);
    EXPECT_EQ(zero->height, 33);
    EXPECT_EQ(zero->position, 1152);
    const SurfacePlotGlyph* one = FindSurfacePlotGlyph(u'1');
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->left, 6);
    const SurfacePlotGlyph* x = FindSurfacePlotGlyph(u'X');
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->number, 11);
    EXPECT_EQ(x->width, 17);
    EXPECT_EQ(x->position, 1088);
    EXPECT_EQ(FindSurfacePlotGlyph(u'Z')->position, 896);
    // The lookup is case-sensitive: X has a glyph, x has none. Callers must expect null for
    // characters outside the table.
    EXPECT_EQ(FindSurfacePlotGlyph(u'x'), nullptr);
    EXPECT_EQ(FindSurfacePlotGlyph(u'-'), nullptr);
}

TEST(AppServices, Base64TableAgreesWithQt)
{
    // Qt's encoder writes the character of value v first for a byte v << 2.
    for (int v = 0; v < 64; ++v) {
        const char c = QByteArray(1, char(v << 2)).toBase64().at(0);
        EXPECT_TRUE(Base64DecodeTable[uint8_t(c)].valid) << c;
        EXPECT_EQ(Base64DecodeTable[uint8_t(c)].value, v) << c;
    }
    // Entry 0 counts as valid but holds 64, one past the largest six-bit value, so a decoder can
    // tell a terminating zero from data. Together with the 64 alphabet characters it makes the 65
    // valid entries counted below.
    EXPECT_TRUE(Base64DecodeTable[0].valid);
    EXPECT_EQ(Base64DecodeTable[0].value, 64);
    int valid = 0;
    for (const Base64Entry& e : Base64DecodeTable)
        valid += e.valid ? 1 : 0;
    EXPECT_EQ(valid, 65);
    EXPECT_FALSE(Base64DecodeTable[uint8_t('=')].valid);
    EXPECT_FALSE(Base64DecodeTable[uint8_t('-')].valid);
}
