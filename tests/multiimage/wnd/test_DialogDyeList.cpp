// The dye list editor over a user's file with a row that does not read: every other dye is
// listed, the row is named once, and the first write keeps the old file beside the new one.
#include "tests/view/wnd/WidgetApp.h"

#include "image/ImageServices.h"
#include "multiimage/wnd/DialogDyeList.h"
#include "platform/i18n/I18n.h"
#include "platform/win/MessageBoxFlags.h"
#include "ui/widgets/DialogMessages.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const auto* const kDyeListApp = ::testing::AddGlobalTestEnvironment(new WidgetApp);

const char* const kUserFile = "Dyes of the lab\r\n"
                              "519\t495\t0\t255\t0\tAlexa 488\r\n"
                              "570\t550\t255\t255\t0\tCy3\r\n"
                              "670\tx\t255\t0\t0\tbroken\r\n"
                              "670\t649\t255\t0\t0\tCy5\r\n"
                              "461\t358\t0\t0\t255\tDAPI\r\n"
                              "-1\t-1\t-1\t-1\t-1";

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The user's file in a folder of its own, the editor's answers and the messages it showed.
struct DyeListFixture {
    QTemporaryDir dir;
    QString user;
    QStringList messages;
    ImageServices services;
    DialogMessageHook previousHook;

    DyeListFixture()
    {
        i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                  QStringLiteral("en"));
        user = QDir(dir.path()).filePath(QStringLiteral("p.dye"));
        QFile f(user);
        f.open(QIODevice::WriteOnly);
        f.write(kUserFile);
        f.close();
        InstallDyeFilePlaces({user.toStdString(), QDir(dir.path()).filePath("prog.dye").toStdString()});
        // Every question is answered Yes.
        services.messageBox = [](const QString&, uint32_t, QWidget*) { return int(MsgBox::IdYes); };
        InstallImageServices(&services);
        previousHook = SetDialogMessageHook([this](MsgIcon, const QString& text) {
            messages << text;
            return true;
        });
    }
    ~DyeListFixture()
    {
        SetDialogMessageHook(previousHook);
        InstallImageServices(nullptr);
        InstallDyeFilePlaces({});
    }
    QStringList NamesOnDisk() const
    {
        QStringList names;
        for (const DyeRow& row : ParseDyeFile(ReadAll(user).toStdString(), DyeRowRule::Strict).rows)
            names << QString::fromStdString(row.name);
        return names;
    }
};

} // namespace

TEST(DialogDyeList, ARowThatDoesNotReadHidesNoDyeAndIsNeverWrittenAway)
{
    // Each change that writes the file: the dyes the file holds afterwards.
    const struct {
        const char* change;
        QStringList after;
    } cases[] = {
        {"delete", {QStringLiteral("Cy3"), QStringLiteral("Cy5"), QStringLiteral("DAPI")}},
        {"new", {QStringLiteral("Alexa 488"), QStringLiteral("Cy3"), QStringLiteral("Cy5"),
                 QStringLiteral("DAPI"), QStringLiteral("Zeta")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        DyeListFixture fixture;
        CDialogDyeList dialog;
        EXPECT_EQ(dialog.names(), (QStringList{QStringLiteral("Alexa 488"), QStringLiteral("Cy3"),
                                               QStringLiteral("Cy5"), QStringLiteral("DAPI")}));
        // The row that did not read is named, with its line, once (its tabs as spaces).
        ASSERT_EQ(fixture.messages.size(), 1);
        EXPECT_TRUE(fixture.messages[0].contains(QStringLiteral("4: 670 x 255 0 0 broken")))
            << fixture.messages[0].toStdString();
        EXPECT_TRUE(fixture.messages[0].contains(QDir::toNativeSeparators(fixture.user)));

        if (QString::fromLatin1(c.change) == QStringLiteral("delete"))
            dialog.OnDelete(); // the first dye, "Alexa 488", is selected
        else
            ASSERT_TRUE(dialog.AddDye(QStringLiteral("Zeta")));
        EXPECT_EQ(fixture.NamesOnDisk(), c.after);
        // The file as it was, the row that did not read included, is kept beside it.
        EXPECT_EQ(ReadAll(fixture.user + QStringLiteral(".corrupt-1")), QByteArray(kUserFile));

        // Later writes have nothing more to keep: no second copy.
        ASSERT_TRUE(dialog.AddDye(QStringLiteral("Another")));
        EXPECT_TRUE(fixture.NamesOnDisk().contains(QStringLiteral("Another")));
        EXPECT_FALSE(QFile::exists(fixture.user + QStringLiteral(".corrupt-2")));
        EXPECT_EQ(fixture.messages.size(), 1);
    }
}

TEST(DialogDyeList, AWholeFileIsWrittenWithoutACopy)
{
    DyeListFixture fixture;
    QFile f(fixture.user);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("h\r\n519\t495\t0\t255\t0\tAlexa 488\r\n-1\t-1\t-1\t-1\t-1");
    f.close();
    CDialogDyeList dialog;
    EXPECT_TRUE(fixture.messages.isEmpty());
    ASSERT_TRUE(dialog.AddDye(QStringLiteral("Cy3")));
    EXPECT_EQ(fixture.NamesOnDisk(), (QStringList{QStringLiteral("Alexa 488"), QStringLiteral("Cy3")}));
    EXPECT_FALSE(QFile::exists(fixture.user + QStringLiteral(".corrupt-1")));
}

TEST(DialogDyeList, ADamagedFileIsNamedWithItsCountAndAFewRows)
{
    DyeListFixture fixture;
    // 4096 bytes of a fixed pseudo-random sequence: hundreds of rows that do not read.
    QByteArray bytes(4096, '\0');
    uint32_t x = 2463534242u;
    for (char& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = char(x & 0xFF);
    }
    QFile f(fixture.user);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    const size_t skipped =
        ParseDyeFile(bytes.toStdString(), DyeRowRule::Strict).skipped.size();
    ASSERT_GT(skipped, 5u);

    CDialogDyeList dialog;
    ASSERT_EQ(fixture.messages.size(), 1);
    const QString& text = fixture.messages[0];
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(fixture.user))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Rows left out: %1.").arg(skipped)));
    // Five rows of at most 80 characters, and a line saying there are more; no control
    // characters but the line ends between the rows.
    const QString rows =
        text.section(QStringLiteral("The first of them:\n"), 1).section(QStringLiteral("\nThe file"), 0, 0);
    const QStringList lines = rows.split(u'\n');
    ASSERT_EQ(lines.size(), 6) << rows.toStdString();
    EXPECT_EQ(lines.back(), QString(QChar(0x2026)));
    for (const QString& line : lines) {
        EXPECT_LE(line.size(), 6 + 80 + 1) << line.toStdString();
        for (const QChar c : line)
            EXPECT_NE(c.category(), QChar::Other_Control) << int(c.unicode());
    }
    EXPECT_LT(text.size(), 1000);
}

// Rows full of tabs draw as wide as the screen: the notice quotes them as plain text with their
// blanks collapsed, no wider than the rest of the box, and the box shown fits the screen.
TEST(DialogDyeList, RowsOfTabsAreQuotedNarrowAndTheNoticeFitsTheScreen)
{
    DyeListFixture fixture;
    QByteArray bytes = "Emission\tExcitation\tR\tG\tB\tName\r\n";
    for (int i = 1; i <= 20; ++i)
        bytes += "row" + QByteArray::number(i) + QByteArray(200, '\t') + "\r\n";
    QFile f(fixture.user);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();

    const std::vector<DyeSkippedLine> skipped =
        ParseDyeFile(bytes.toStdString(), DyeRowRule::Strict).skipped;
    ASSERT_EQ(skipped.size(), 20u);
    const QStringList rows = SkippedDyeRowsText(skipped).split(u'\n');
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0], QStringLiteral("2: row1"));
    EXPECT_EQ(rows[4], QStringLiteral("6: row5"));
    // A row of words and tabs keeps its words, one space between them, cut by width.
    const std::vector<DyeSkippedLine> wordy = {
        {3, "Texas\t\t\tRed\r\t" + std::string(300, 'W')}, {4, "a\x01\x1b" "b"}};
    const QStringList quoted = SkippedDyeRowsText(wordy).split(u'\n');
    ASSERT_EQ(quoted.size(), 2);
    EXPECT_TRUE(quoted[0].startsWith(QStringLiteral("3: Texas Red WWW"))) << quoted[0].toStdString();
    EXPECT_TRUE(quoted[0].endsWith(QChar(0x2026)));
    EXPECT_LE(QFontMetrics(QApplication::font()).horizontalAdvance(quoted[0]), 460);
    EXPECT_EQ(quoted[1], QStringLiteral("4: a\uFFFD\uFFFDb"));

    // The notice as the user sees it, answered by Return.
    SetDialogMessageHook({});
    QRect frame, screen;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        frame = box->frameGeometry();
        screen = box->screen()->availableGeometry();
        QTest::keyClick(box, Qt::Key_Return);
    });
    timer.start();
    CDialogDyeList dialog;
    timer.stop();
    ASSERT_TRUE(frame.isValid());
    EXPECT_LE(frame.height(), screen.height());
    EXPECT_LE(frame.width(), screen.width());
}
