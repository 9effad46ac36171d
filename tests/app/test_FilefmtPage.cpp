// The File preferences page's way to each format's default options: which rows offer them, and
// that what the dialog chooses is what the next save starts from.
#include "app/FilefmtPage.h"
#include "platform/imgora/Imgora.h"
#include "platform/imgora/ImgoraFormats.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "view/ViewServices.h"
#include "view/wnd/FitsDlg.h"

#include "QtAppEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

// Drives the preferences page with a small format table and follows an options choice from the
// button or a double click, through the dialog, to the stored default. The selection tests need
// only the application environment registered here. The FormatDefaults fixture adds a temporary
// registry, the image library's settings and the view profile. WithModal answers the dialogs,
// since each blocks the call that opened it.
const auto* const kFilefmtPageApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

BrowseFormatTable Table()
{
    BrowseFormatTable table;
    // The tests address rows by this order: 0 fits, 1 fit, 2 jpg, 3 bmp, 4 png.
    for (const char* ext : {"fits", "fit", "jpg", "bmp", "png"})
        table.rows.push_back({QString::fromLatin1(ext), QStringLiteral("n"), QStringLiteral("d")});
    return table;
}

FilefmtPageHooks Hooks(bool astro)
{
    FilefmtPageHooks hooks;
    hooks.table = Table;
    hooks.astro = astro;
    return hooks;
}

// Runs act on the modal dialog the call opens, then lets the call return.
void WithModal(const std::function<void(QWidget*)>& act, const std::function<void()>& call)
{
    bool seen = false;
    // Queued before the call, because a modal dialog holds the call in its own event loop, and
    // that loop is what fires the timer. If no dialog opens, seen is still false when the call
    // returns.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // A failed assertion leaves only this lambda, so seen stays false and the check at the end
        // fails too.
        ASSERT_NE(modal, nullptr);
        seen = true;
        act(modal);
    });
    call();
    EXPECT_TRUE(seen);
}

TEST(FilefmtPage, ExtensionsFindTheLibrarysFormat)
{
    // Case and a leading dot make no difference. 0 means the library has no such format, which
    // includes fits: its options come from a dialog of their own.
    const struct {
        const char* ext;
        int32_t fmt;
    } cases[] = {{"jpg", ImgoraJpeg}, {".JPG", ImgoraJpeg}, {"Tif", ImgoraTiff},
                 {"png", ImgoraPng},  {"fits", 0},         {"", 0},
                 {"xyz", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatIdOfExtension(QString::fromLatin1(c.ext)), c.fmt) << c.ext;
}

TEST(FilefmtPage, OptionsButtonFollowsTheSelection)
{
    const struct {
        bool astro;
        std::vector<int> rows;
        bool enabled;
    } cases[] = {
        {true, {0}, true},      // fits: the FITS options
        {true, {1}, true},      // fit
        {false, {1}, false},    // the microscope edition has no FITS options
        {false, {2}, true},     // jpg: quality
        {true, {3}, false},     // bmp has nothing to set
        {true, {2, 4}, false},  // two rows
        {true, {}, false},
    };
    for (const auto& c : cases) {
        // A fresh page for each case, so no selection carries over and the button is first seen
        // disabled with nothing selected.
        CFilefmtPage page(Hooks(c.astro));
        EXPECT_FALSE(page.optionsButton()->isEnabled());
        for (int row : c.rows)
            page.list()->topLevelItem(row)->setSelected(true);
        EXPECT_EQ(page.optionsButton()->isEnabled(), c.enabled)
            << c.astro << " " << c.rows.size();
    }
}

class FormatDefaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Set before iopt_init, so that settings kept under the user's configuration folder go to
        // the temporary directory instead.
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        iopt_init(0, u"TestCo", u"TestProduct");
        store = std::make_unique<RegistryStore>(dir.filePath(QStringLiteral("registry")));
        profile = std::make_unique<RegistryProfile>(*store, QStringLiteral("Software\\T\\T\\T"));
        TheViewServices() = ViewServices{};
        TheViewServices().profile = profile.get();
    }
    void TearDown() override
    {
        iopt_fini();
        // The services hold a raw pointer to the profile, which the fixture destroys after
        // TearDown, so it is dropped here.
        TheViewServices() = ViewServices{};
    }
    static uint32_t DefaultWord(int32_t fmt)
    {
        ImgoraOptions options;
        iopt_get_default(&options, fmt);
        return options.word;
    }

    // Members are destroyed in reverse order: the profile goes before the store it refers to, and
    // the directory goes last.
    QTemporaryDir dir;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<RegistryProfile> profile;
};

TEST_F(FormatDefaults, TheLibrarysDialogStoresWhatTheNextSaveStartsFrom)
{
    ASSERT_EQ(DefaultWord(ImgoraJpeg), 90u);
    CFilefmtPage page(Hooks(false));
    page.list()->topLevelItem(2)->setSelected(true);
    WithModal(
        [](QWidget* modal) {
            EXPECT_EQ(modal->objectName(), QStringLiteral("ImgoraOptions"));
            auto* quality = modal->findChild<QSpinBox*>();
            ASSERT_NE(quality, nullptr);
            EXPECT_EQ(quality->value(), 90);
            quality->setValue(55);
            // Accepting ends the dialog's event loop, which lets the click return.
            static_cast<QDialog*>(modal)->accept();
        },
        [&] { page.optionsButton()->click(); });
    EXPECT_EQ(DefaultWord(ImgoraJpeg), 55u);
    // The choice belongs to one format: WebP keeps its 90 while JPEG moves to 55.
    EXPECT_EQ(DefaultWord(ImgoraWebp), 90u);

    // A new run finds the choice.
    iopt_fini();
    // Without iopt_init the library answers with its built-in 90, although 55 is stored; the next
    // init brings 55 back.
    EXPECT_EQ(DefaultWord(ImgoraJpeg), 90u);
    iopt_init(0, u"TestCo", u"TestProduct");
    EXPECT_EQ(DefaultWord(ImgoraJpeg), 55u);

    // Cancel keeps it.
    WithModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); },
              [&] { page.ShowFormatOptions(2); });
    EXPECT_EQ(DefaultWord(ImgoraJpeg), 55u);
}

TEST_F(FormatDefaults, StoredValuesTheLibraryCannotUseAreIgnored)
{
    const ImgoraOptions tooHigh{101, {}};
    EXPECT_FALSE(iopt_set_default(&tooHigh, ImgoraJpeg));
    const ImgoraOptions bmp{1, {}};
    // BMP has no options, so even a small word is refused.
    EXPECT_FALSE(iopt_set_default(&bmp, ImgoraBmp));
    EXPECT_EQ(DefaultWord(ImgoraJpeg), 90u);

    // Written by hand into the file: a short value and a word out of range.
    RegistryStore file(QStringLiteral("TestCo"), QStringLiteral("TestProduct"));
    ASSERT_TRUE(file.setValue(QStringLiteral("Imgora\\Options"), QString::number(ImgoraPng),
                              RegistryValue::fromBinary(QByteArray("\x05", 1))));
    // The first byte is the low end of the word: 40 there reads as word 40, and 7 further down as
    // word 7.
    QByteArray wide(12, '\0');
    wide[0] = char(40); // TIFF knows three compressions
    ASSERT_TRUE(file.setValue(QStringLiteral("Imgora\\Options"), QString::number(ImgoraTiff),
                              RegistryValue::fromBinary(wide)));
    EXPECT_EQ(DefaultWord(ImgoraPng), 3u);
    // The same twelve bytes with a usable word are taken at once, without a new iopt_init. So the
    // PNG value above was ignored for its length and the TIFF one for its word, not for where they
    // were written.
    wide[0] = char(7);
    ASSERT_TRUE(file.setValue(QStringLiteral("Imgora\\Options"), QString::number(ImgoraPng),
                              RegistryValue::fromBinary(wide)));
    EXPECT_EQ(DefaultWord(ImgoraPng), 7u);
    EXPECT_EQ(DefaultWord(ImgoraTiff), 1u);
}

TEST_F(FormatDefaults, AstronomyFitsRowsOpenTheFitsOptions)
{
    // Starts at 1, so the 0 read at the end can only come from the dialog.
    profile->writeInt(QStringLiteral("Settings"), QStringLiteral("FitsStretch"), 1);
    CFilefmtPage page(Hooks(true));
    WithModal(
        [](QWidget* modal) {
            auto* fits = dynamic_cast<CFitsDlg*>(modal);
            ASSERT_NE(fits, nullptr);
            fits->stretchList()->setCurrentIndex(0);
            fits->accept();
        },
        [&] {
            // Emits the signal directly in place of a mouse double click; row 1 is fit, and column
            // 0 lies outside the check box column.
            emit page.list()->itemDoubleClicked(page.list()->topLevelItem(1), 0);
        });
    EXPECT_EQ(profile->getInt(QStringLiteral("Settings"), QStringLiteral("FitsStretch"), -1), 0);

    // The check box column toggles; it opens nothing.
    QTimer::singleShot(0, [] { EXPECT_EQ(QApplication::activeModalWidget(), nullptr); });
    emit page.list()->itemDoubleClicked(page.list()->topLevelItem(1), 3);
    // With no dialog open, the queued check has not run yet; this turn of the event loop runs it.
    QApplication::processEvents();
}

} // namespace
