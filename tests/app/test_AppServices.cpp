// Application services: browse-format lookup, report templates, the application font.
#include "app/AppServices.h"

#include "QtAppEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>

namespace {

const auto* const QtApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

} // namespace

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
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    // A fresh machine: the folder is made and nothing is found.
    EXPECT_TRUE(
        FindReportTemplates(QStringLiteral("*.docx"), QStringLiteral("Co"), QStringLiteral("Prod"))
            .isEmpty());
    const QString folder = data.path() + QStringLiteral("/Co/Prod");
    ASSERT_TRUE(QDir(folder).exists());
    for (const char* name : {"b.docx", "a.docx", ".hidden.docx", "c.xlsx"})
        QFile(folder + QLatin1Char('/') + QLatin1String(name)).open(QIODevice::WriteOnly);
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
    const QFont base = CreateAppFont(0);
    EXPECT_EQ(base, QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    EXPECT_EQ(CreateAppFont(-17).pixelSize(), 17);
    EXPECT_EQ(CreateAppFont(12).family(), base.family());
}
