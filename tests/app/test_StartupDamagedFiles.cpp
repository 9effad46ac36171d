// The start-up road over every file the program reads at start, each damaged, with its notices
// answered in real message boxes while the splash is up.
#include "app/FatalMessage.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "app/SplashWnd.h"
#include "app/TargetFile.h"
#include "measure/layers/MagnificationFile.h"
#include "measure/layers/UnitFile.h"
#include "measure/table/CatalogueFiles.h"
#include "ui/widgets/DialogMessages.h"
#include "view/GridLines.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include "ProgramInstallation.h"
#include "QtAppEnvironment.h"
#include "fixtures/AppEvents.h"
#include "tests/RealTimeSlack.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <memory>
#include <random>

namespace {

const auto* const kDamagedStartApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

enum class StartFile {
    Settings,
    Types,
    Columns,
    Rows,
    Lua,
    Presets,
    Magnifications,
    Units,
    Targets,
    Grids,
    Splash
};
enum class Damage { RandomBytes, CutToHalf, Empty, SignatureBadContent };
enum class Answer { Return, Escape, Mouse };
enum class Edition { Microscope, Astronomy };

const char* Name(StartFile f)
{
    static const char* const names[] = {
        "settings",       "types (.joj)",  "columns (.jco)", "rows (.jro)", "Lua objects (.jlu)",
        "presets (.jct)", "magnification", "units",          "targets",     "grid presets",
        "splash picture"};
    return names[int(f)];
}

const char* Name(Damage d)
{
    static const char* const names[] = {"random bytes", "cut to half", "empty",
                                        "signature with bad content"};
    return names[int(d)];
}

const char* Name(Answer a)
{
    static const char* const names[] = {"Return", "Escape", "mouse"};
    return names[int(a)];
}

// The catalogue kind a file stands for, or none.
std::optional<CatalogueKind> KindOf(StartFile f)
{
    switch (f) {
    case StartFile::Types:
        return CatalogueKind::MeasurementTypes;
    case StartFile::Columns:
        return CatalogueKind::ColumnTypes;
    case StartFile::Rows:
        return CatalogueKind::RowTypes;
    case StartFile::Lua:
        return CatalogueKind::LuaObjects;
    case StartFile::Presets:
        return CatalogueKind::ColumnPresets;
    default:
        return std::nullopt;
    }
}

// One record of each catalogue, written as a user's program writes it.
QByteArray CatalogueRecords(CatalogueKind kind)
{
    switch (kind) {
    case CatalogueKind::MeasurementTypes:
        return R"([{"guid":"a","name":"Two lines","vec":["LINE","ELLIPSE2P"]}])";
    case CatalogueKind::ColumnTypes:
        return R"([{"guid":"c","name":"Caf\u00e9"}])";
    case CatalogueKind::RowTypes:
        return R"([{"guid":"r","name":"Row"}])";
    case CatalogueKind::LuaObjects:
        return R"([{"cguid":"c","code":"function main() end","draw":"POINT","e":"length",)"
               R"("guid":"l","mguid":"null","mtype":0,"rguid":"null"}])";
    case CatalogueKind::ColumnPresets:
        return R"([{"name":"P","vec":[{"guid":"","mtype":3,"visible":1,"width":80}]}])";
    }
    return {};
}

QByteArray ReadDamagedFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A settings file as the program keeps it, long enough that half of it ends inside a line.
QByteArray GoodSettings(const QByteArray& product)
{
    const QByteArray key = "[Software\\Corvane\\" + product + "\\" + product;
    QByteArray hex;
    for (int i = 0; i < 66; ++i)
        hex += (i ? "," : "") + QByteArray::number(i * 7 % 256, 16).rightJustified(2, '0');
    return "REGISTRY-STORE 1\n" + key + "\\Settings]\n\"SplashWnd\"=dword:00000001\n" +
           "\"MaxRecentFiles\"=dword:00000004\n" + key +
           "\\Workspace]\n\"FrameGeometry\"=hex:" + hex + "\n" + key +
           "\\Recent File List]\n\"File1\"=\"/data/slides/cells 01.tif\"\n";
}

// The file as a user's profile holds it when nothing went wrong; written through the program's
// writers where the layout has a digest.
QByteArray GoodFile(StartFile f, const QByteArray& product, const QString& scratch)
{
    if (const auto kind = KindOf(f)) {
        const FileTag& tag = CatalogueTag(*kind);
        return QByteArray(reinterpret_cast<const char*>(tag.data()), qsizetype(tag.size())) +
               CatalogueRecords(*kind);
    }
    switch (f) {
    case StartFile::Settings:
        return GoodSettings(product);
    case StartFile::Splash:
        return ReadDamagedFile(QStringLiteral(ORB_PROGRAM_DIR "/orbelund.dis"));
    case StartFile::Magnifications: {
        auto table = std::make_unique<MagnificationTable>();
        *table = {};
        const std::u16string name = u"10X";
        std::copy(name.begin(), name.end(), (*table)[0].name);
        (*table)[0].resolution = 2.5e6;
        EXPECT_TRUE(WriteMagnificationFile(*table, 0, scratch));
        break;
    }
    case StartFile::Units:
        LoadUnitTable({}); // the predefined units
        EXPECT_TRUE(SaveUnitTable(scratch));
        break;
    case StartFile::Targets:
        EXPECT_TRUE(WriteTargetFile(scratch, {QStringLiteral("M31"), QStringLiteral("NGC 7000")}));
        break;
    case StartFile::Grids:
        EXPECT_EQ(
            WriteGridPresetFile(scratch, {GridPreset{QStringLiteral("Thirds"),
                                                     {GridLine{1, 100, 0}, GridLine{0, 80, 0}}}}),
            GridFileOk);
        break;
    default:
        break;
    }
    return ReadDamagedFile(scratch);
}

// The file damaged: what a broken disk, an interrupted copy or a hand edit leaves.
QByteArray Damaged(StartFile f, Damage d, const QByteArray& good)
{
    switch (d) {
    case Damage::RandomBytes: {
        std::mt19937 random(unsigned(f) * 31 + 7);
        QByteArray bytes(4096, Qt::Uninitialized);
        for (char& c : bytes)
            c = char(random() & 0xFF);
        return bytes;
    }
    case Damage::CutToHalf:
        return good.left(good.size() / 2);
    case Damage::Empty:
        return {};
    case Damage::SignatureBadContent:
        break;
    }
    // The signature the reader checks first, then content it must refuse.
    if (const auto kind = KindOf(f)) {
        // A name whose bytes are not text.
        QByteArray bad = good.left(qsizetype(CatalogueTag(*kind).size()));
        return bad + "[{\"guid\":\"x\",\"name\":\"\xFF\xFE"
                     "broken\"}]";
    }
    switch (f) {
    case StartFile::Settings:
        return "REGISTRY-STORE 1\n[Software\\Corvane\n\"SplashWnd\"=dword:zz\n\x01\x02\xFF\xFE\n";
    case StartFile::Magnifications:
    case StartFile::Units: {
        // Right size and layout, a digest that no longer matches.
        QByteArray bad = good;
        for (qsizetype i = bad.size() / 3; i < bad.size() / 3 + 64; ++i)
            bad[i] = char(~bad[i]);
        return bad;
    }
    case StartFile::Splash: {
        // The 28-byte header kept, the picture's own header scrambled wrong.
        QByteArray bad = good;
        for (qsizetype i = 28; i < 28 + 54 && i < bad.size(); ++i)
            bad[i] = char(bad[i] ^ 0x5A);
        return bad;
    }
    case StartFile::Targets:
    case StartFile::Grids: {
        // A count of four thousand million entries after the signature.
        QByteArray bad = good;
        bad.replace(16, 4, QByteArray("\xF0\xFF\xFF\xFF", 4));
        return bad;
    }
    default:
        return good;
    }
}

struct DamagedStart {
    StartFile file;
    Damage damage;
    Edition edition;
    Answer answer;
    bool notice; // the user is told at start
};

// Every file meets every damage once; the answers and the editions turn over the cases so that
// each file meets each way of answering and, where both editions read it, both editions.
std::vector<DamagedStart> Cases(std::initializer_list<StartFile> files)
{
    std::vector<DamagedStart> cases;
    for (StartFile f : files) {
        int told = 0; // the file's cases with a notice so far: they take the answers in turn
        for (Damage d :
             {Damage::RandomBytes, Damage::CutToHalf, Damage::Empty, Damage::SignatureBadContent}) {
            DamagedStart c{f, d, Edition::Microscope, Answer::Return, true};
            if (f == StartFile::Targets ||
                ((f == StartFile::Settings || f == StartFile::Grids) && int(d) % 2 == 1))
                c.edition = Edition::Astronomy;
            // Told: settings, the magnification table, units, targets and grid presets set
            // aside, catalogues left out. Quiet: a splash picture that does not read shows no
            // splash.
            c.notice = f != StartFile::Splash;
            if (c.notice)
                c.answer = Answer((int(f) + told++) % 3);
            cases.push_back(c);
        }
    }
    return cases;
}

// Answers the message boxes the start shows, each once the splash has lived its full time, in
// the way the case asks; records what it met.
class NoticeAnswerer {
public:
    explicit NoticeAnswerer(Answer answer) : m_answer(answer)
    {
        m_clock.start();
        QObject::connect(&m_poll, &QTimer::timeout, [this] { poll(); });
        m_poll.start(20);
    }

    int answered = 0;
    bool splashUpAtAnswer = true;

private:
    void poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == m_last)
            return;
        // Longer than the splash lives once the main window is up (2000 ms), counted from
        // its creation; a notice with no splash behind it waits as long.
        const QPointer<CSplashWnd> splash = CSplashWnd::Current();
        const qint64 age = splash ? splash->AgeMs() : m_clock.elapsed();
        if (age < 2200 && m_clock.elapsed() < 10000 * ORB_REAL_TIME_SLACK)
            return;
        splashUpAtAnswer = splashUpAtAnswer && splash;
        m_last = box;
        ++answered;
        switch (m_answer) {
        case Answer::Return:
            QTest::keyClick(box, Qt::Key_Return);
            break;
        case Answer::Escape:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case Answer::Mouse:
            QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
            break;
        }
    }

    Answer m_answer;
    QTimer m_poll;
    QElapsedTimer m_clock;
    QPointer<QMessageBox> m_last;
};

QString DamagedPath(const Installation& install, const QByteArray& product, StartFile f)
{
    if (f == StartFile::Splash)
        return install.bin + QStringLiteral("/orbelund.dis");
    if (f == StartFile::Settings)
        return install.root.path() + QStringLiteral("/config/Corvane/") +
               QString::fromLatin1(product) + QStringLiteral("/registry.txt");
    static const char* const extensions[] = {"",     ".joj",  ".jco",  ".jro", ".jlu",
                                             ".jct", ".magn", ".unit", ".tgt", ".grid"};
    return install.root.path() + QStringLiteral("/data/Corvane/") + QString::fromLatin1(product) +
           QStringLiteral("/orbelund") + QLatin1String(extensions[int(f)]);
}

void RunDamagedStart(const DamagedStart& c)
{
    SCOPED_TRACE(std::string(Name(c.file)) + ", " + Name(c.damage) + ", " +
                 (c.edition == Edition::Astronomy ? "astronomy" : "microscope") +
                 " edition, answered by " + Name(c.answer));
    Installation install;
    const QByteArray product = UniqueProductName();
    install.writeOem(c.edition == Edition::Astronomy ? "ascom=\"TRUE\"" : "",
                     "app=\"" + product + "\" pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
    // The splash the build makes, beside the program.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORB_PROGRAM_DIR "/orbelund.dis"),
                            install.bin + QStringLiteral("/orbelund.dis")));
    const QString damaged = DamagedPath(install, product, c.file);
    QDir().mkpath(QFileInfo(damaged).path());
    const QByteArray good =
        GoodFile(c.file, product, install.root.path() + QStringLiteral("/good.bin"));
    ASSERT_FALSE(good.isEmpty());
    const QByteArray damagedBytes = Damaged(c.file, c.damage, good);
    Write(damaged, damagedBytes);
    const QString image = install.root.path() + QStringLiteral("/slide.png");
    cv::Mat pixels(30, 40, CV_8UC3);
    cv::randu(pixels, 0, 255);
    ASSERT_TRUE(cv::imwrite(image.toStdString(), pixels));

    QStringList shown;
    StartOptions options = install.options(&shown);
    const MessageSink boxes = MessageBoxSink();
    options.messages = [&shown, boxes](MessageIcon icon, const QString& text) {
        shown.append(text);
        boxes(icon, text);
    };
    options.arguments = {image};
    NoticeAnswerer answerer(c.answer);
    CScopeApp app(std::move(options));
    ASSERT_EQ(app.InitInstance(), StartResult::Running);
    if (c.notice) {
        ASSERT_EQ(shown.size(), 1) << shown.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(shown.front().contains(damaged)) << shown.front().toStdString();
        // Files the program writes again in this session go aside first, named in the notice;
        // a catalogue stays in place until its entries are saved.
        if (!KindOf(c.file)) {
            const QString aside = damaged + QStringLiteral(".corrupt-1");
            EXPECT_TRUE(shown.front().contains(aside)) << shown.front().toStdString();
            EXPECT_TRUE(QFileInfo::exists(aside));
        } else {
            // The notice says what happens to the file: nothing yet.
            const QString& told = shown.front();
            EXPECT_TRUE(told.startsWith(
                QStringLiteral("The measurement catalogue %1 could not be read: ").arg(damaged)))
                << told.toStdString();
            EXPECT_TRUE(told.endsWith(
                QStringLiteral(" Its entries are missing from the menus and lists. The file stays "
                               "where it is, unchanged; when entries of this kind are saved again, "
                               "it is first renamed to a .corrupt file beside the new one.")))
                << told.toStdString();
        }
        EXPECT_EQ(answerer.answered, 1);
        // The answer reached the program while the splash was still up, and took it away.
        EXPECT_TRUE(answerer.splashUpAtAnswer);
        EXPECT_FALSE(CSplashWnd::Current());
    } else {
        EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
    }
    // A splash picture that does not read means no splash, and nothing said.
    if (c.file == StartFile::Splash) {
        EXPECT_FALSE(CSplashWnd::Current());
    }
    CMainFrame* frame = app.mainFrame();
    ASSERT_NE(frame, nullptr);
    DrainAppEvents();
    EXPECT_TRUE(frame->isVisible());
    ASSERT_NE(frame->activeScopeFrame(), nullptr);
    EXPECT_EQ(frame->activeScopeFrame()->view()->documentPath(), image);
    EXPECT_TRUE(frame->close());
    app.ExitInstance();
    // What the user had survives the session and its exit, byte for byte.
    if (c.notice) {
        EXPECT_EQ(
            ReadDamagedFile(KindOf(c.file) ? damaged : damaged + QStringLiteral(".corrupt-1")),
            damagedBytes);
    }
    // A splash still up belongs to this start: the next one makes its own.
    if (const QPointer<CSplashWnd> splash = CSplashWnd::Current())
        splash->close();
    DrainAppEvents();
}

void RunDamagedStarts(std::initializer_list<StartFile> files)
{
    for (const DamagedStart& c : Cases(files))
        RunDamagedStart(c);
}

} // namespace

// The suites run as processes of their own, side by side; the notices wait for the splash.
TEST(DamagedSettingsAtStart, ComesUpWithTheImageAfterTheNotice)
{
    RunDamagedStarts({StartFile::Settings, StartFile::Grids});
}

TEST(DamagedCataloguesAtStart, TypesAndColumns)
{
    RunDamagedStarts({StartFile::Types, StartFile::Columns});
}

TEST(DamagedCataloguesAtStartRows, RowsAndLuaObjects)
{
    RunDamagedStarts({StartFile::Rows, StartFile::Lua});
}

TEST(DamagedTablesAtStart, ColumnPresetsAndMagnifications)
{
    RunDamagedStarts({StartFile::Presets, StartFile::Magnifications});
}

TEST(DamagedSideFilesAtStart, UnitsTargetsAndSplash)
{
    RunDamagedStarts({StartFile::Units, StartFile::Targets, StartFile::Splash});
}

// One value of the settings that is not text: the program starts with every other setting (the
// recent file among them), names the value in one notice and keeps the file as it was.
TEST(SettingNotTextAtStart, IsLeftOutAndTheOtherSettingsKept)
{
    Installation install;
    const QByteArray product = UniqueProductName();
    install.writeOem("", "app=\"" + product + "\" pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
    const QString settings = DamagedPath(install, product, StartFile::Settings);
    QDir().mkpath(QFileInfo(settings).path());
    const QByteArray key = "[Software\\Corvane\\" + product + "\\" + product;
    const QByteArray text = GoodSettings(product) + key +
                            "\\Settings]\n\"External\"=\"/opt/caf\xe9/viewer\"\n";
    Write(settings, text);

    QStringList shown;
    StartOptions options = install.options(&shown);
    CScopeApp app(std::move(options));
    ASSERT_EQ(app.InitInstance(), StartResult::Running);
    ASSERT_EQ(shown.size(), 1) << shown.join(QLatin1Char('|')).toStdString();
    const QString told = shown.front();
    EXPECT_TRUE(told.contains(settings)) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("Settings\\External"))) << told.toStdString();
    EXPECT_TRUE(told.contains(settings + QStringLiteral(".corrupt-1"))) << told.toStdString();
    EXPECT_EQ(ReadDamagedFile(settings + QStringLiteral(".corrupt-1")), text);
    // The other settings of that file are in use.
    EXPECT_EQ(app.recentFiles().paths(), QStringList{QStringLiteral("/data/slides/cells 01.tif")});
    EXPECT_TRUE(app.mainFrame()->close());
    app.ExitInstance();
}

// A settings file whose signature is followed by random bytes drops many values that are not
// text: the notice names a few and how many more, and its closing sentence, where the file as it
// was is kept, still shows in the box on the screen.
TEST(SettingNotTextAtStart, ManyValuesAreNamedAFewAndTheClosingSentenceShows)
{
    Installation install;
    const QByteArray product = UniqueProductName();
    install.writeOem("", "app=\"" + product + "\" pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
    const QString settings = DamagedPath(install, product, StartFile::Settings);
    QDir().mkpath(QFileInfo(settings).path());
    QByteArray text = "REGISTRY-STORE 1\n";
    std::mt19937 random(20261218);
    for (int i = 0; i < 3000; ++i)
        text += char(random() & 0xFF);
    // Values that are not text, more than a notice lists, whatever the random bytes made.
    const QByteArray key = "[Software\\Corvane\\" + product + "\\" + product + "\\Settings]\n";
    text += "\n" + key;
    for (int i = 0; i < 40; ++i)
        text += "\"Odd" + QByteArray::number(i) + "\"=\"caf\xe9\t\t\t\t\t\t\t\t\t\t\"\n";
    Write(settings, text);

    QStringList shown;
    StartOptions options = install.options(&shown);
    CScopeApp app(std::move(options));
    ASSERT_EQ(app.InitInstance(), StartResult::Running);
    ASSERT_EQ(shown.size(), 1) << shown.join(QLatin1Char('|')).toStdString();
    const QString told = shown.front();
    const QString closing = QStringLiteral("Every other setting is kept. The file as it was is kept as ") +
                            settings + QStringLiteral(".corrupt-1.");
    EXPECT_TRUE(told.endsWith(closing)) << told.toStdString();
    const QString list = told.section(QStringLiteral("left out:\n"), 1).section(QStringLiteral("\nEvery other"), 0, 0);
    const QStringList lines = list.split(u'\n');
    EXPECT_LE(lines.size(), 6) << list.toStdString();
    EXPECT_TRUE(lines.back().startsWith(QStringLiteral("and ")) && lines.back().endsWith(QStringLiteral(" more")))
        << lines.back().toStdString();
    for (const QString& line : lines)
        for (const QChar c : line)
            EXPECT_NE(c.category(), QChar::Other_Control) << int(c.unicode());
    EXPECT_EQ(ReadDamagedFile(settings + QStringLiteral(".corrupt-1")), text);
    // The box that shows it keeps the whole text: nothing cut away at its end (long paths may
    // get break opportunities, zero-width spaces).
    QMessageBox box(QMessageBox::Warning, QStringLiteral("t"), told);
    FitMessageBoxToScreen(box, nullptr);
    EXPECT_EQ(box.text().remove(QChar(0x200B)), told);
    EXPECT_TRUE(box.detailedText().isEmpty());
    EXPECT_TRUE(app.mainFrame()->close());
    app.ExitInstance();
}
