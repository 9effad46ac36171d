// The profile workbook, read back from its package as a spreadsheet program reads it.
#include "analysis/ProfileSheet.h"
#include "tests/CommaLocaleProcess.h"
#include "tests/WorkbookNumbers.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <zip.h>

#include <regex>
#include <string>

namespace {

// The cells of the first sheet as "A1=12;B1=3;..." in file order.
std::string SheetCells(const QString& path)
{
    int error = 0;
    zip_t* z = zip_open(path.toUtf8().constData(), ZIP_RDONLY, &error);
    if (!z)
        return "<no package>";
    zip_stat_t st;
    std::string xml;
    if (zip_stat(z, "xl/worksheets/sheet1.xml", 0, &st) == 0) {
        xml.resize(size_t(st.size));
        zip_file_t* f = zip_fopen(z, "xl/worksheets/sheet1.xml", 0);
        if (f) {
            zip_fread(f, xml.data(), st.size);
            zip_fclose(f);
        }
    }
    zip_close(z);
    std::string out;
    const std::regex cell(R"re(<c r="([A-Z]+[0-9]+)"[^>]*><v>([^<]*)</v></c>)re");
        for (auto it = std::sregex_iterator(xml.begin(), xml.end(), cell);
             it != std::sregex_iterator(); ++it) out += (*it)[1].str() + "=" + (*it)[2].str() + ";";
    return out;
}

TEST(ProfileSheet, ColourAndGreyRowsAsTheSpreadsheetReadsThem)
{
    QTemporaryDir dir;
    const QString colour = dir.filePath(QStringLiteral("colour.xlsx"));
    // Brightness of (300, 0, 0) is 0.299 x 300 = 89.7, kept as its whole part; of pure blue
    // 0.114 x 1000 = 114; white 4000 is capped at the level, 255.
    ASSERT_TRUE(WriteProfileWorkbook(colour, {{300, 0, 0}, {0, 0, 1000}, {4000, 4000, 4000}}, 255));
    EXPECT_EQ(SheetCells(colour),
              "A1=300;B1=0;C1=0;D1=89;A2=0;B2=0;C2=1000;D2=114;A3=4000;B3=4000;C3=4000;D3=255;");

    const QString grey = dir.filePath(QStringLiteral("grey.xlsx"));
    ASSERT_TRUE(WriteProfileWorkbook(grey, {{7, 7, 7}, {200, 200, 200}}, 100));
    EXPECT_EQ(SheetCells(grey), "A1=7;A2=100;");

    EXPECT_FALSE(WriteProfileWorkbook(dir.filePath(QStringLiteral("no/such/folder/p.xlsx")),
                                      {{1, 1, 1}}, 255));
}

// A German session as the program runs it: the workbook reads back as a spreadsheet program
// reads it (its page margins were once written "0,7").
TEST(ProfileSheet, UnderACommaLocaleTheWorkbookReadsBackWithPoints)
{
    const CommaLocaleProcess german;
    ASSERT_TRUE(german.active()) << "de_DE.UTF-8 is not generated";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("profile.xlsx"));
    ASSERT_TRUE(WriteProfileWorkbook(path, {{300, 0, 0}, {0, 0, 1000}}, 255));
    const WorkbookNumberCheck check = CheckWorkbookNumbers(path);
    EXPECT_TRUE(check.faults.empty()) << check.faults.front();
    EXPECT_EQ(check.cells, 8);
    EXPECT_EQ(SheetCells(path), "A1=300;B1=0;C1=0;D1=89;A2=0;B2=0;C2=1000;D2=114;");
}

} // namespace
