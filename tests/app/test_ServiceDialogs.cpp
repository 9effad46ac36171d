// The About box's texts and the hidden service dialogs, driven as a user would.
#include "QtAppEnvironment.h"

#include "app/AboutDlg.h"
#include "app/EngineeringDlgs.h"
#include "app/VendorRequestText.h"
#include "camerapane/CameraControl.h"
#include "platform/i18n/I18n.h"
#include "platform/tesvik/TesvikSource.h"
#include "view/ViewServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Checks the texts behind the About box and the vendor request fields as plain functions, then
// works the dialogs through their widgets, with accept standing for the confirming button. Camera,
// updater and SDK flags are replaced by fakes and lambdas that record what a dialog hands on. The
// environment is registered during static initialisation; googletest takes ownership of it and
// sets it up before the first test. Loaded texts, the message box hook, the frame rate and factory
// mode outlast a single test, so each test sets or restores what it relies on.
const auto* const kServiceDialogsApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

void LoadEnglishTexts()
{
    i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
              QStringLiteral("en"));
}

// The company name contains the product name, which is the case where the title leaves the company
// out. The table's rows edit a fresh copy, so no row sees another's changes.
AboutInputs Scope()
{
    AboutInputs in;
    in.product = QStringLiteral("Scope");
    in.company = QStringLiteral("Scope Labs");
    // A mark is given as letters: r becomes ® and tm becomes ™ in the title, while the caption
    // shows neither.
    in.productMark = QStringLiteral("r");
    in.url = QStringLiteral("https://scope.example/");
    in.display = QStringLiteral("scope.example");
    in.tel = QStringLiteral("+1 555 0100");
    in.email = QStringLiteral("help@scope.example");
    in.version = QStringLiteral("4.11.21522");
    in.buildDate = QStringLiteral("Dec 15 2026");
    in.buildTime = QStringLiteral("08:00:00");
    return in;
}

TEST(AboutTexts, TitleCaptionLinkAndContactsFollowTheOemFile)
{
    LoadEnglishTexts();
    struct Case {
        const char* what;
        void (*edit)(AboutInputs&);
        const char* title;
        const char* caption;
        bool link;
        bool contacts;
    } cases[] = {
        {"product inside company name", [](AboutInputs&) {}, "Scope\u00ae", "About Scope", true,
         true},
        {"distinct names with marks",
         [](AboutInputs& in) {
             in.company = QStringLiteral("Corvane");
             in.companyMark = QStringLiteral("tm");
         },
         "Corvane\u2122 Scope\u00ae", "About Scope", true, true},
        {"display title wins",
         [](AboutInputs& in) {
             in.appDisplay = QStringLiteral("Lab Viewer");
             in.showAppDisplayOnMainWindow = true;
         },
         "Lab Viewer", "About Lab Viewer", true, true},
        {"company in caption", [](AboutInputs& in) { in.showCompanyOnMainWindow = true; },
         "Scope\u00ae", "About Scope Labs Scope", true, true},
        {"japanese puts About last",
         [](AboutInputs& in) {
             // Only the word order follows the language here: the loaded texts stay English, so
             // About is still the English word but moves to the end.
             in.showCompanyOnMainWindow = true;
             in.language = QStringLiteral("ja");
         },
         "Scope\u00ae", "Scope Labs Scope About", true, true},
        {"url 0 hides the link", [](AboutInputs& in) { in.url = QStringLiteral("0"); },
         "Scope\u00ae", "About Scope", false, true},
        {"only a telephone hides both lines", [](AboutInputs& in) { in.email.clear(); },
         "Scope\u00ae", "About Scope", true, false},
    };
    for (const Case& c : cases) {
        AboutInputs in = Scope();
        c.edit(in);
        const AboutTexts t = MakeAboutTexts(in);
        // The table's strings are UTF-8 bytes, so ® takes two of them and fromUtf8 is needed to
        // get one character back.
        EXPECT_EQ(t.title, QString::fromUtf8(c.title)) << c.what;
        EXPECT_EQ(t.caption, QString::fromUtf8(c.caption)) << c.what;
        EXPECT_EQ(t.linkVisible, c.link) << c.what;
        EXPECT_EQ(t.contactsVisible, c.contacts) << c.what;
    }
    const AboutTexts t = MakeAboutTexts(Scope());
    EXPECT_EQ(t.version, QStringLiteral("Version: x64, 4.11.21522"));
    EXPECT_EQ(t.build, QStringLiteral("Built: Dec 15 2026 08:00:00"));
    EXPECT_EQ(t.tel, QStringLiteral("Tel: +1 555 0100"));
}

TEST(AboutDlg, CtrlCCopiesFiveLinesLinkLastAndTheUpgradeButtonFollowsTheUpdater)
{
    LoadEnglishTexts();
    AboutInputs in = Scope();
    in.company = QStringLiteral("Corvane");
    const AboutTexts texts = MakeAboutTexts(in);
    CAboutDlg dlg(
        texts, [] { return false; }, nullptr);
    // Shown first because isVisible is false for the children of a window not yet shown, and the
    // check on the button would then pass whatever the updater said.
    dlg.show();
    EXPECT_FALSE(dlg.upgradeButton()->isVisible());
    QTest::keyClick(&dlg, Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 6); // five lines, each ended by CR LF
    EXPECT_EQ(lines[0], QStringLiteral("Corvane Scope\u00ae"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Copyright")));
    EXPECT_EQ(lines[2], texts.version);
    EXPECT_EQ(lines[3], texts.build);
    EXPECT_EQ(lines[4], QStringLiteral("scope.example"));
    EXPECT_TRUE(lines[5].isEmpty());

    int runs = 0;
    CAboutDlg ready(
        texts, [] { return true; }, [&runs] { ++runs; });
    ready.show();
    ASSERT_TRUE(ready.upgradeButton()->isVisible());
    QTest::mouseClick(ready.upgradeButton(), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(ready.isVisible()); // the dialog stays open
    // Without both contact lines they are not shown at all.
    in.tel.clear();
    // The e-mail address is still set, so one missing contact is enough. label has to find no
    // widget at all, not a hidden one.
    CAboutDlg shorter(MakeAboutTexts(in), nullptr, nullptr);
    EXPECT_EQ(shorter.label(1055), nullptr);
    EXPECT_EQ(shorter.label(1327), nullptr);
}

TEST(VendorRequestText, FieldsParseAsHexadecimalAndRefuseTheRest)
{
    // Blanks around the digits are ignored and either case is accepted. FFFF is the top of 16
    // bits, so 10000 is one too many, and a 0x prefix is refused although the digits are
    // hexadecimal.
    EXPECT_EQ(ParseHex16(QStringLiteral(" b0 ")), uint16_t(0xB0));
    EXPECT_EQ(ParseHex16(QStringLiteral("FFFF")), uint16_t(0xFFFF));
    for (const char* bad : {"", "10000", "0x10", "1G", "-1"})
        EXPECT_FALSE(ParseHex16(QString::fromLatin1(bad))) << bad;

    // A blank length is valid and means 0, whereas ParseHex16 refuses an empty field. 40 is
    // hexadecimal, so 64 bytes.
    EXPECT_EQ(ParseRequestLength(QStringLiteral("  ")), 0u);
    EXPECT_EQ(ParseRequestLength(QStringLiteral("40")), 0x40u);
    // Trailing junk, and a length no control transfer can carry (the buffer is sized from it).
    for (const char* bad : {"1G", "G", "10000", "FFFFFFFFFF"})
        EXPECT_FALSE(ParseRequestLength(QString::fromLatin1(bad))) << bad;

    // The text is read in pairs up to the given size: 0a, FF, then z1, where the bad digit counts
    // as 0 and gives 01, and the missing fourth byte becomes 00. A lone last digit is the high
    // half, so 123 gives 12 and 30.
    EXPECT_EQ(ParseRequestBuffer(QStringLiteral("0aFFz1"), 4),
              (std::vector<uint8_t>{0x0A, 0xFF, 0x01, 0x00}));
    EXPECT_EQ(ParseRequestBuffer(QStringLiteral("123"), 2), (std::vector<uint8_t>{0x12, 0x30}));
    const uint8_t bytes[] = {0x00, 0xAB, 0x7F};
    EXPECT_EQ(RequestBufferText(bytes, 3), QStringLiteral("00ab7f"));
    EXPECT_EQ(RequestResultText(0), QStringLiteral("HRESULT: OK"));
    // Codes with the top bit set are negative as int32_t, hence the casts. This failure has a word
    // of its own; the next is printed as eight digits.
    EXPECT_EQ(RequestResultText(int32_t(0x80004005u)), QStringLiteral("HRESULT: FAIL"));
    EXPECT_EQ(RequestResultText(int32_t(0x80070057u)), QStringLiteral("HRESULT: 0x80070057"));
}

// A camera that answers reads with a fixed pattern, transferring fewer bytes than asked.
class VendorCamera : public CameraControl {
public:
    // A call is recorded before the direction is looked at, so failing ones count too. Direction 0
    // is a write and copies length bytes from the caller; otherwise at most two bytes are given
    // back, fewer if length is smaller. A failing answer still fills data, so an empty buffer
    // field afterwards shows that the dialog dropped those bytes.
    int32_t VenReq(int32_t obscure, int32_t request, int32_t direction, int32_t index,
                   int32_t value, void* data, int32_t length, uint32_t* transferred) override
    {
        calls.push_back({obscure, request, direction, index, value, length});
        if (direction == 0) {
            written.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
            *transferred = uint32_t(length);
            return answer;
        }
        const uint8_t reply[] = {0xDE, 0xAD};
        const int n = std::min(length, 2);
        std::memcpy(data, reply, size_t(n));
        *transferred = uint32_t(n);
        return answer;
    }
    // VenReq fills this by position, with index ahead of value; changing the order here would swap
    // the recorded numbers without a compile error.
    struct Call {
        int32_t obscure, request, direction, index, value, length;
    };
    std::vector<Call> calls;
    std::vector<uint8_t> written;
    int32_t answer = 0;
};

TEST(VenReqDlg, SendsReadsAndWritesAndRefusesBadFields)
{
    LoadEnglishTexts();
    QStringList messages;
    // A real message box would wait for a click, so the hook notes the text and answers 1 at once.
    TheViewServices().messageBox = [&messages](const QString& text, uint32_t, QWidget*) {
        messages << text;
        return 1;
    };
    auto camera = std::make_shared<VendorCamera>();
    bool confirm = true;
    int asked = 0;
    CVenReqDlg dlg([camera] { return camera; },
                   [&] {
                       ++asked;
                       return confirm;
                   });
    dlg.requestEdit()->setText(QStringLiteral("1b0"));
    dlg.valueEdit()->setText(QStringLiteral("12"));
    dlg.indexEdit()->setText(QStringLiteral("3"));

    // A read of 4 bytes that transfers 2.
    dlg.directionCombo()->setCurrentIndex(1);
    dlg.obscureCheck()->setChecked(true);
    dlg.lengthEdit()->setText(QStringLiteral("4"));
    dlg.accept();
    ASSERT_EQ(camera->calls.size(), 1u);
    // The reference is good only until the next send, when push_back may move the elements.
    const auto& read = camera->calls[0];
    EXPECT_EQ(read.request, 0xB0); // low byte only
    EXPECT_EQ(read.value, 0x12);
    EXPECT_EQ(read.index, 3);
    EXPECT_EQ(read.obscure, 1);
    EXPECT_EQ(read.length, 4);
    // The field now holds the count transferred, so the next read asks for 2 bytes, not 4.
    EXPECT_EQ(dlg.lengthEdit()->text(), QStringLiteral("2"));
    EXPECT_EQ(dlg.bufferEdit()->text(), QStringLiteral("dead"));
    EXPECT_EQ(dlg.resultText()->text(), QStringLiteral("HRESULT: OK"));
    EXPECT_EQ(asked, 0);

    // A failed read clears the buffer and names the code.
    camera->answer = int32_t(0x8007001Fu);
    dlg.accept();
    EXPECT_TRUE(dlg.bufferEdit()->text().isEmpty());
    EXPECT_EQ(dlg.resultText()->text(), QStringLiteral("HRESULT: 0x8007001f"));

    // "1G" is refused and nothing is sent.
    camera->answer = 0;
    dlg.lengthEdit()->setText(QStringLiteral("1G"));
    dlg.accept();
    EXPECT_EQ(camera->calls.size(), 2u);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], i18n_string(QStringLiteral("ids_inputv")));

    // A write asks first; declined, nothing goes out; accepted, the buffer's bytes do.
    dlg.directionCombo()->setCurrentIndex(0);
    dlg.lengthEdit()->setText(QStringLiteral("3"));
    dlg.bufferEdit()->setText(QStringLiteral("0102ff"));
    confirm = false;
    dlg.accept();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(camera->calls.size(), 2u);
    confirm = true;
    dlg.accept();
    ASSERT_EQ(camera->calls.size(), 3u);
    EXPECT_EQ(camera->written, (std::vector<uint8_t>{0x01, 0x02, 0xFF}));
    EXPECT_EQ(dlg.resultText()->text(), QStringLiteral("HRESULT: OK"));

    // Without a live SDK camera Send does nothing.
    CVenReqDlg none([] { return std::shared_ptr<CameraControl>(); }, nullptr);
    none.requestEdit()->setText(QStringLiteral("1"));
    none.accept();
    EXPECT_EQ(none.resultText()->text(), QStringLiteral("RESULT:"));
    // The hook refers to the local messages, so it is removed before that list goes out of scope.
    TheViewServices().messageBox = nullptr;
}

TEST(SecretDlg, OkSetsFactoryModeFrameRateAndProcessingSwitches)
{
    int32_t sdkFlags = SdkFlagSimd;
    uint32_t networkFlags = 0;
    SecretDlgHooks hooks;
    hooks.getSdkPrivateFlag = [&] { return sdkFlags; };
    // Only the bits in the mask m change; the rest keep their value. For SdkFlagSimd to turn into
    // SdkFlagIpp alone, the dialog has to cover both bits, setting one and clearing the other.
    hooks.putSdkPrivateFlag = [&](int32_t v, int32_t m) { sdkFlags = (sdkFlags & ~m) | (v & m); };
    hooks.putNetworkPrivateFlag = [&](uint32_t v, uint32_t m) {
        networkFlags = (networkFlags & ~m) | (v & m);
    };
    // Starting from 80 makes the later check for 0 show that the emptied field was really passed
    // on.
    tesvik_set_framerate(80);
    {
        CSecretDlg dlg(hooks);
        EXPECT_TRUE(dlg.disableRadio()->isChecked()); // off until changed here
        EXPECT_FALSE(dlg.ippCheck()->isChecked());
        EXPECT_TRUE(dlg.simdCheck()->isChecked());
        EXPECT_EQ(dlg.frameRateEdit()->text(), QStringLiteral("80"));
        dlg.enableRadio()->setChecked(true);
        dlg.ippCheck()->setChecked(true);
        dlg.simdCheck()->setChecked(false);
        dlg.frameRateEdit()->clear();
        dlg.accept();
    }
    EXPECT_TRUE(FactoryModeEnabled());
    EXPECT_EQ(sdkFlags, SdkFlagIpp);
    EXPECT_EQ(networkFlags, NetworkFlagFactory);
    EXPECT_EQ(tesvik_get_framerate(), 0); // an empty field passes 0
    {
        // A new dialog reads the state the first one left, so Enable is now chosen. Switching it
        // off also clears the network bit and leaves factory mode off for tests that follow.
        CSecretDlg dlg(hooks);
        EXPECT_TRUE(dlg.enableRadio()->isChecked());
        dlg.disableRadio()->setChecked(true);
        dlg.accept();
    }
    EXPECT_FALSE(FactoryModeEnabled());
    EXPECT_EQ(networkFlags, 0u);
}

} // namespace
