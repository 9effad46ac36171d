// The metadata preferences page over a list of its own: rows and columns per edition, check-box
// clicks, value and add dialogs, the Delete key, Apply storing the list and a stored list read
// back (or left at its defaults when damaged); the two dialogs' refusals; the sheet making it.
#include "tests/view/wnd/WidgetApp.h"

#include "browser/wnd/MetadataDlgs.h"
#include "browser/wnd/MetadataPage.h"
#include "platform/i18n/I18n.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "ui/widgets/DialogMessages.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Registered during static initialisation, so the environment is in place before the first test
// runs. GoogleTest owns the object and deletes it; the pointer just gives the registration call a
// place to run.
const auto* const kMetadataPageApp = ::testing::AddGlobalTestEnvironment(new WidgetApp);

// Expected texts go through the same lookup the page uses, so the checks follow a reworded
// translation and fail on a wrong key.
QString Tr(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// Catches the message boxes and answers questions with a set answer.
class Messages {
public:
    // The hook captures `this`, so the object must stay where it was built for as long as the hook
    // is set. It keeps the previous hook for the destructor, so instances have to end in the
    // reverse order of their making.
    explicit Messages(bool answer = true)
    {
        m_previous = SetDialogMessageHook([this, answer](MsgIcon icon, const QString& text) {
            shown.push_back({icon, text});
            return answer;
        });
    }
    ~Messages() { SetDialogMessageHook(m_previous); }
    // Boxes in the order they came up. Tests that try several inputs clear it before each one, so
    // a size of 1 means that this input raised exactly one box.
    std::vector<std::pair<MsgIcon, QString>> shown;

private:
    DialogMessageHook m_previous;
};

class MetadataPageTest : public ::testing::Test {
protected:
    // The texts come from the source tree, so ORB_SOURCE_DIR must be set for the run; with it
    // unset the path shrinks to "/res/i18n".
    void SetUp() override
    {
        i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                  QStringLiteral("en"));
        ASSERT_TRUE(dir.isValid());
    }

    // A page of the edition over `list`; `stores` counts the Apply calls.
    std::unique_ptr<CMetadataPage> MakePage(bool astro)
    {
        // The hooks point at the fixture's list, lock and profile, so a page must be destroyed
        // before the fixture. The tests hold it in a local pointer, which ends with the test body.
        MetadataPageHooks hooks;
        hooks.list = &list;
        hooks.lock = &lock;
        // Runs at Apply, not here. It reads `edition` through `this` at that moment, which is why
        // setting `edition` further down, after the lambda is made, still works.
        hooks.store = [this] {
            ++stores;
            // As the program stores it: the two binary profile values.
            auto write = [this](const char* entry, const std::u16string& text) {
                const std::vector<uint8_t> bytes = EncodeMetadataProfileValue(text);
                profile.writeBinary(QStringLiteral("Metadata"), QString::fromLatin1(entry),
                                    QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                               qsizetype(bytes.size())));
            };
            write("save", list.Save(edition));
            write("save2", list.SaveUserFields());
        };
        // Stands in for the value dialog. The request is recorded even when the answer is a
        // cancel, so `edits` counts dialogs opened, not values changed. An empty `nextValue` means
        // cancel, and a set one answers later requests too until it is replaced.
        hooks.editValue = [this](const MetadataEditRequest& request) -> std::optional<QString> {
            edits.push_back(request);
            return nextValue;
        };
        hooks.addField = [this](const MetadataList&) { return nextField; };
        edition = astro;
        return std::make_unique<CMetadataPage>(astro, std::move(hooks));
    }

    // A fresh list of the edition read from the profile, as the program does at start-up.
    MetadataList ReadBack(bool astro) const
    {
        // An entry that was not written yields an empty text, so a list read before the first
        // Apply is loaded from two empty strings.
        auto text = [this](const char* entry) {
            std::u16string decoded;
            if (const auto bytes =
                    profile.getBinary(QStringLiteral("Metadata"), QString::fromLatin1(entry)))
                DecodeMetadataProfileValue(std::vector<uint8_t>(bytes->begin(), bytes->end()),
                                           decoded);
            return decoded;
        };
        MetadataList fresh;
        // The defaults come first because the stored text is laid over them: a field whose piece
        // is absent or skipped keeps the state set here.
        fresh.InitDefaults(astro);
        fresh.LoadSaved(text("save"));
        fresh.LoadUserFields(text("save2"));
        return fresh;
    }

    int RowOf(const CMetadataPage& page, const char16_t* key)
    {
        // A row of a built-in field is identified by the address of that field inside `list`, so
        // the lookup works just for a page made over this very list. An unknown row fails the test
        // and returns the index one past the end.
        const MetadataRowId id = reinterpret_cast<MetadataRowId>(&list.Find(key));
        const auto& rows = page.rows();
        const auto at = std::find(rows.begin(), rows.end(), id);
        EXPECT_NE(at, rows.end());
        return int(at - rows.begin());
    }

    static QString Cell(const CMetadataPage& page, int row, int column)
    {
        const QTableWidgetItem* item = page.list()->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }

    // Sent straight to the table and handled before the call returns, so the test needs neither
    // keyboard focus nor an event loop and can check the result on the next line.
    static void PressDelete(CMetadataPage& page)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(page.list(), &press);
    }

    // The order of these members matters: the store is built from the folder and the profile from
    // the store. Destruction runs backwards, so the folder is removed last.
    QTemporaryDir dir;
    RegistryStore store{dir.filePath(QStringLiteral("registry"))};
    RegistryProfile profile{store, QStringLiteral("Software\\T\\T\\T")};
    MetadataList list;
    std::mutex lock;
    bool edition = false;
    int stores = 0;
    std::vector<MetadataEditRequest> edits;
    std::optional<QString> nextValue;
    std::optional<FitsAddCheck> nextField;
};

} // namespace

// Rows are the 61 built-in fields (0 to 60), the user fields from 61 on, then the add row. With
// one user field that makes 63 rows, the add row being 62. The other astronomy tests rely on the
// same numbers.
TEST_F(MetadataPageTest, AstronomyRowsColumnsAndTexts)
{
    list.InitDefaults(true);
    ASSERT_TRUE(list.AddUserField(u"SEEING", u"2.5", u"real", false));
    auto page = MakePage(true);

    EXPECT_EQ(page->description()->text(), Tr("ids_metadescascom"));
    QTableWidget* table = page->list();
    EXPECT_TRUE(table->showGrid());
    ASSERT_EQ(table->columnCount(), 5);
    const char* headers[] = {"ids_fits", "ids_exif", "ids_en", "ids_value", "ids_desc"};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(table->horizontalHeaderItem(c)->text(), Tr(headers[c])) << c;

    // Every built-in field, the user field, the add row.
    ASSERT_EQ(table->rowCount(), 63);
    EXPECT_EQ(Cell(*page, 0, 0), "INSTRUME");
    EXPECT_EQ(Cell(*page, 0, 1), "Model");
    EXPECT_EQ(Cell(*page, 0, 3), "[" + Tr("ids_auto") + "]");
    EXPECT_EQ(Cell(*page, 0, 4), Tr("ids_model"));
    EXPECT_EQ(Cell(*page, 61, 0), "SEEING");
    EXPECT_EQ(Cell(*page, 61, 3), "2.5");
    EXPECT_EQ(Cell(*page, 62, 0), "[" + Tr("ids_add") + "]");
    EXPECT_EQ(Cell(*page, 62, 4), Tr("ids_fitsadd"));
    // In this edition every field starts on.
    for (int r = 0; r < 61; ++r)
        EXPECT_EQ(table->item(r, 2)->data(Qt::UserRole + 1).toInt(), 1) << r;
    // The role next to Qt::UserRole holds the check box: 1 on, 0 off, -1 for a row that has none.
    // SEEING was added switched off, hence 0.
    EXPECT_EQ(table->item(61, 2)->data(Qt::UserRole + 1).toInt(), 0);
    EXPECT_EQ(table->item(62, 2)->data(Qt::UserRole + 1).toInt(), -1);

    // Shown, the columns take their shares of the list's width and overflow it.
    page->resize(800, 600);
    page->show();
    int total = 0;
    for (int c = 0; c < 5; ++c)
        total += table->columnWidth(c);
    EXPECT_GT(total, table->viewport()->width());
    EXPECT_EQ(table->columnWidth(4), table->columnWidth(1) * 4);
}

TEST_F(MetadataPageTest, ClicksSwitchFieldsAndMarkThePage)
{
    list.InitDefaults(true);
    ASSERT_TRUE(list.AddUserField(u"SEEING", u"", u"str", true));
    auto page = MakePage(true);
    // Looked up by key, so the test does not depend on where the field stands among the built-in
    // rows.
    const int observer = RowOf(*page, u"observer");

    page->OnListClick(observer, 3); // the value column: nothing
    EXPECT_TRUE(list.Find(u"observer").enabled);
    EXPECT_FALSE(page->IsModified());

    page->OnListClick(observer, 2);
    EXPECT_FALSE(list.Find(u"observer").enabled);
    EXPECT_EQ(page->list()->item(observer, 2)->data(Qt::UserRole + 1).toInt(), 0);
    EXPECT_TRUE(page->IsModified());

    // Row 61 is the user field, added switched on, so one click turns it off.
    page->OnListClick(61, 2);
    EXPECT_FALSE(list.userFields[0].enabled);
    page->OnListClick(62, 2); // the add row has no check box
    EXPECT_EQ(page->list()->rowCount(), 63);

    // Apply stores the list, and a list read back from the profile has the same choice.
    ASSERT_TRUE(page->OnApply());
    EXPECT_EQ(stores, 1);
    EXPECT_FALSE(page->IsModified());
    // Read from the profile into a new list, so the checks cover what was written, not what the
    // page still holds in memory. The untouched telescope field shows that Apply did not switch
    // off its neighbours.
    const MetadataList back = ReadBack(true);
    EXPECT_FALSE(back.Find(u"observer").enabled);
    EXPECT_TRUE(back.Find(u"telescope").enabled);
    ASSERT_EQ(back.userFields.size(), 1u);
    EXPECT_FALSE(back.userFields[0].enabled);
}

// `edits` grows by one for each dialog opened: the cancelled latitude is 0, the accepted one 1 and
// the user field 2. The columns used, 0, 3 and 4, show that a double-click outside the enabled
// column is enough.
TEST_F(MetadataPageTest, DoubleClicksEditValues)
{
    list.InitDefaults(true);
    ASSERT_TRUE(list.AddUserField(u"SEEING", u"2.5", u"real", true));
    auto page = MakePage(true);

    // Automatic fields and the enabled column open no dialog.
    page->OnListDblClick(RowOf(*page, u"model"), 3);
    page->OnListDblClick(RowOf(*page, u"latitude"), 2);
    EXPECT_TRUE(edits.empty());

    // Cancel changes nothing.
    page->OnListDblClick(RowOf(*page, u"latitude"), 3);
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(std::u16string(edits[0].type), u"latitude");
    EXPECT_EQ(std::u16string(edits[0].maxText), u"90");
    EXPECT_FALSE(page->IsModified());

    nextValue = QStringLiteral("47.5N");
    const int latitude = RowOf(*page, u"latitude");
    page->OnListDblClick(latitude, 0);
    EXPECT_EQ(list.Find(u"latitude").value, u"47.5N");
    EXPECT_EQ(Cell(*page, latitude, 3), "47.5N");
    EXPECT_TRUE(page->IsModified());

    nextValue = QStringLiteral("3.1");
    page->OnListDblClick(61, 4);
    ASSERT_EQ(edits.size(), 3u);
    // The request carries the value from before the edit, 2.5, although the answer is already set
    // to 3.1. A user keyword of type real has no range, so its lower bound is null, while latitude
    // came with limits.
    EXPECT_EQ(edits[2].value, "2.5");
    EXPECT_EQ(edits[2].minText, nullptr);
    EXPECT_EQ(list.userFields[0].value, u"3.1");
    EXPECT_EQ(Cell(*page, 61, 3), "3.1");

    // A value with the profile's separators in it survives Apply and a new start.
    nextValue = QStringLiteral("a=b;c$d");
    // In the stored text "=" parts a piece and ";" ends it. Written raw, this value would give the
    // piece too many parts, and such a piece is skipped at loading.
    page->OnListDblClick(RowOf(*page, u"observer"), 3);
    ASSERT_TRUE(page->OnApply());
    const MetadataList back = ReadBack(true);
    EXPECT_EQ(back.Find(u"observer").value, u"a=b;c$d");
    EXPECT_EQ(back.Find(u"latitude").value, u"47.5N");
    EXPECT_EQ(back.userFields.at(0).value, u"3.1");
}

TEST_F(MetadataPageTest, AddRowAddsUserKeywords)
{
    list.InitDefaults(true);
    auto page = MakePage(true);
    Messages messages;
    // 61 built-in fields and the add row, which is therefore row 61 until a keyword is added and
    // row 62 afterwards.
    ASSERT_EQ(page->list()->rowCount(), 62);

    page->OnListDblClick(61, 1); // cancelled
    EXPECT_EQ(page->list()->rowCount(), 62);

    FitsAddCheck field;
    field.keyword = QStringLiteral("SEEING");
    field.value = QStringLiteral("2.5");
    field.type = u"real";
    nextField = field;
    page->OnListDblClick(61, 2); // any column of the add row
    ASSERT_EQ(list.userFields.size(), 1u);
    EXPECT_EQ(list.userFields[0].keyword, u"SEEING");
    EXPECT_EQ(std::u16string(list.userFields[0].type), u"real");
    EXPECT_TRUE(list.userFields[0].enabled);
    ASSERT_EQ(page->list()->rowCount(), 63);
    EXPECT_EQ(Cell(*page, 61, 0), "SEEING");
    EXPECT_EQ(Cell(*page, 62, 0), "[" + Tr("ids_add") + "]");
    EXPECT_TRUE(page->IsModified());

    // A built-in keyword is dropped without a word.
    page->OnApply();
    field.keyword = QStringLiteral("OBJECT");
    nextField = field;
    page->OnListDblClick(62, 0);
    EXPECT_EQ(list.userFields.size(), 1u);
    EXPECT_EQ(page->list()->rowCount(), 63);
    EXPECT_FALSE(page->IsModified());
    EXPECT_TRUE(messages.shown.empty());
}

// 254 user keywords fill the list. The add row then lies at index 61 + 254 = 315, reached here as
// the last row.
TEST_F(MetadataPageTest, AddRowOpensNothingWhenEveryPositionIsTaken)
{
    list.InitDefaults(true);
    for (int i = 1; i <= 254; ++i)
        ASSERT_TRUE(
            list.AddUserField(u"K" + QString::number(i).toStdU16String(), u"", u"str", true));
    // Counting the calls is what tells "never asked" from "asked and cancelled": the hook returns
    // an empty answer, so the list would stay at 254 in both cases.
    int asked = 0;
    MetadataPageHooks hooks;
    hooks.list = &list;
    hooks.addField = [&asked](const MetadataList&) {
        ++asked;
        return std::optional<FitsAddCheck>();
    };
    CMetadataPage page(true, hooks);
    page.OnListDblClick(page.list()->rowCount() - 1, 0);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(list.userFields.size(), 254u);
}

// ONE, TWO and THREE take rows 61, 62 and 63, and the add row is 64.
TEST_F(MetadataPageTest, DeleteKeyRemovesOneUserKeyword)
{
    list.InitDefaults(true);
    for (const char16_t* k : {u"ONE", u"TWO", u"THREE"})
        ASSERT_TRUE(list.AddUserField(k, u"", u"str", true));
    auto page = MakePage(true);
    QTableWidget* table = page->list();

    {
        // Limited to this block so that its destructor has put the previous hook back before `yes`
        // is installed. Overlapping the other way round would remove the wrong hook.
        Messages no(false);
        table->selectRow(62);
        PressDelete(*page);
        ASSERT_EQ(no.shown.size(), 1u);
        EXPECT_EQ(no.shown[0].first, MsgIcon::Question);
        EXPECT_EQ(no.shown[0].second, Tr("ids_deleteitem"));
        EXPECT_EQ(list.userFields.size(), 3u);
    }
    Messages yes(true);
    // Built-in rows, the add row and a selection of two rows ask nothing.
    for (int row : {0, 60, 64}) {
        table->selectRow(row);
        PressDelete(*page);
    }
    // In this mode selectRow adds to the selection instead of replacing it, which is how two user
    // rows come to be selected together. Row 64 is still selected from the loop, so it has to be
    // cleared first.
    table->setSelectionMode(QAbstractItemView::MultiSelection);
    table->clearSelection();
    table->selectRow(61);
    table->selectRow(62);
    PressDelete(*page);
    EXPECT_TRUE(yes.shown.empty());
    EXPECT_EQ(list.userFields.size(), 3u);
    EXPECT_FALSE(page->IsModified());

    // Rows 61 and 62 are still selected, and a selection of two is ignored, so it is emptied
    // before TWO is picked alone.
    table->clearSelection();
    table->selectRow(62);
    PressDelete(*page);
    ASSERT_EQ(list.userFields.size(), 2u);
    EXPECT_EQ(list.userFields[0].keyword, u"ONE");
    EXPECT_EQ(list.userFields[1].keyword, u"THREE");
    // 65 rows less one. THREE moves up from row 63 to 62, so a row number taken before a deletion
    // may name another keyword after it.
    ASSERT_EQ(table->rowCount(), 64);
    EXPECT_EQ(Cell(*page, 62, 0), "THREE");
    EXPECT_TRUE(page->IsModified());
}

TEST_F(MetadataPageTest, MicroscopeEdition)
{
    list.InitDefaults(false);
    auto page = MakePage(false);
    Messages messages;
    EXPECT_EQ(page->description()->text(), Tr("ids_metadescmicro"));
    QTableWidget* table = page->list();
    // Without the FITS column everything moves one to the left: the check box is column 1 and the
    // value column 2, against 2 and 3 in the astronomy edition.
    ASSERT_EQ(table->columnCount(), 4);
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), Tr("ids_exif"));
    // The 13 fields, no add row; "timestamp" starts off.
    ASSERT_EQ(table->rowCount(), 13);
    EXPECT_EQ(Cell(*page, 12, 0), "Timestamp");
    EXPECT_EQ(table->item(12, 1)->data(Qt::UserRole + 1).toInt(), 0);

    page->OnListDblClick(RowOf(*page, u"copyright"), 1); // the enabled column
    page->OnListDblClick(12, 2);                         // the last row is a field here
    EXPECT_TRUE(edits.empty());

    // Row 12 would be the add row if the last row were taken for one whatever the edition. Here it
    // is the timestamp field, and the click must switch it on.
    page->OnListClick(12, 1);
    EXPECT_TRUE(list.Find(u"timestamp").enabled);
    nextValue = QStringLiteral("(c) Lab");
    page->OnListDblClick(RowOf(*page, u"copyright"), 2);
    EXPECT_EQ(list.Find(u"copyright").value, u"(c) Lab");

    // Row 10 is a built-in field, and this edition shows no user rows at all, so Delete must not
    // even ask.
    table->selectRow(10);
    PressDelete(*page);
    EXPECT_TRUE(messages.shown.empty());

    ASSERT_TRUE(page->OnApply());
    // Read back for the same edition that Apply saved under; both the defaults and the saved text
    // depend on it.
    const MetadataList back = ReadBack(false);
    EXPECT_TRUE(back.Find(u"timestamp").enabled);
    EXPECT_EQ(back.Find(u"copyright").value, u"(c) Lab");
}

// Each case writes raw bytes to the profile, reads them over fresh defaults and looks for any
// trace of them on the page. Both entries are overwritten each time, so the cases do not affect
// one another.
TEST_F(MetadataPageTest, DamagedStoredValuesLeaveTheDefaults)
{
    struct Case {
        const char* name;
        QByteArray save;
        QByteArray save2;
    };
    // Two bytes per character in the machine's own order, without the closing zero, so cutting one
    // byte is sure to leave an odd length.
    auto utf16 = [](const char16_t* text) {
        return QByteArray(reinterpret_cast<const char*>(text),
                          qsizetype(std::char_traits<char16_t>::length(text) * 2));
    };
    // In the first case "observer=en=0;" is 14 characters or 28 bytes, and chopping leaves 27. In
    // the second, "observer=en" has a part too few and "observer=en=0=1" one too many. Had either
    // been taken, observer could end up off, which the last check of the loop would show.
    const Case cases[] = {
        // One byte short of whole characters: ignored as a whole.
        {"odd length", utf16(u"observer=en=0;").chopped(1), utf16(u"ONE=1=str=x;").chopped(1)},
        // Wrong part counts, unknown keys, values of automatic fields, reserved and empty
        // keywords: each piece skipped on its own.
        {"bad pieces", utf16(u"observer=en;nosuch=en=0;model=val=typed;observer=en=0=1;=en=0;"),
         utf16(u"ONE=1=str;=1=str=x;OBJECT=1=str=M31;NAXIS=1=int=3;")},
    };
    for (const Case& c : cases) {
        profile.writeBinary(QStringLiteral("Metadata"), QStringLiteral("save"), c.save);
        profile.writeBinary(QStringLiteral("Metadata"), QStringLiteral("save2"), c.save2);
        // Replaced before the page is made, because the page identifies its rows by the addresses
        // of the list's fields.
        list = ReadBack(true);
        auto page = MakePage(true);
        EXPECT_EQ(page->list()->rowCount(), 62) << c.name; // no user field, the add row
        EXPECT_EQ(Cell(*page, RowOf(*page, u"model"), 3), "[" + Tr("ids_auto") + "]") << c.name;
        EXPECT_TRUE(list.Find(u"observer").enabled) << c.name;
    }
}

TEST(MetadataDialogs, EditDialogRefusesAndKeepsItsText)
{
    i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
              QStringLiteral("en"));
    Messages messages;
    // One dialog serves all the cases. The refused ones must come first, since they expect the
    // starting text "10", which an accepted value replaces.
    CEditDlg dialog(QStringLiteral("10"), u"latitude", u"-90", u"90");
    EXPECT_EQ(dialog.edit()->text(), "10");
    struct Case {
        const char* typed;
        const char* message; // null: closes with the value
    };
    const Case cases[] = {{"95", "ids_outofrange"}, {"abc", "ids_inputv"}, {" 45S ", nullptr}};
    for (const Case& c : cases) {
        messages.shown.clear();
        // QDialog keeps its last result, so it is reset before each try. accept() is called
        // directly, without exec(), and a refusal shows as a result that stays 0.
        dialog.setResult(0);
        dialog.edit()->setText(QString::fromLatin1(c.typed));
        dialog.accept();
        if (c.message) {
            ASSERT_EQ(messages.shown.size(), 1u) << c.typed;
            EXPECT_EQ(messages.shown[0].first, MsgIcon::Stop);
            EXPECT_EQ(messages.shown[0].second, Tr(c.message));
            EXPECT_NE(dialog.result(), QDialog::Accepted);
            // text() gives the last accepted value, not what stands in the edit box, so a refused
            // "95" must not show up here.
            EXPECT_EQ(dialog.text(), "10");
        } else {
            EXPECT_TRUE(messages.shown.empty());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            // The spaces around the input are trimmed and the hemisphere letter is kept.
            EXPECT_EQ(dialog.text(), "45S");
        }
    }
}

TEST(MetadataDialogs, AddDialogTypesAndRefusals)
{
    i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
              QStringLiteral("en"));
    MetadataList list;
    list.InitDefaults(true);
    // Taken in advance so that the second case below meets an existing keyword.
    ASSERT_TRUE(list.AddUserField(u"SEEING", u"", u"str", true));
    Messages messages;
    CFitsAddDlg dialog(list);
    ASSERT_EQ(dialog.typeCombo()->count(), 3);
    EXPECT_EQ(dialog.typeCombo()->itemText(0), Tr("ids_text"));
    EXPECT_EQ(dialog.typeCombo()->itemText(2), Tr("ids_int"));
    EXPECT_EQ(dialog.typeCombo()->currentIndex(), 0);

    struct Case {
        const char* keyword;
        int type;
        const char* value;
        const char* message;
    };
    // TOOLONGKW has nine characters, one more than a FITS keyword may have. Type 2 is the whole
    // number, which "fast" is not. The last case is accepted with spaces around both texts, and
    // its keyword comes back trimmed.
    const Case cases[] = {
        {"TOOLONGKW", 0, "", "ids_inputv"},
        {"SEEING", 0, "", "ids_fitssame"},
        {"RATE", 2, "fast", "ids_inputv"},
        {" RATE ", 2, " 12 ", nullptr},
    };
    for (const Case& c : cases) {
        messages.shown.clear();
        dialog.setResult(0);
        dialog.keywordEdit()->setText(QString::fromLatin1(c.keyword));
        dialog.typeCombo()->setCurrentIndex(c.type);
        dialog.valueEdit()->setText(QString::fromLatin1(c.value));
        dialog.accept();
        if (c.message) {
            ASSERT_EQ(messages.shown.size(), 1u) << c.keyword;
            EXPECT_EQ(messages.shown[0].second, Tr(c.message)) << c.keyword;
            EXPECT_NE(dialog.result(), QDialog::Accepted);
        } else {
            EXPECT_TRUE(messages.shown.empty());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.added().keyword, "RATE");
        }
    }
    EXPECT_EQ(dialog.added().keyword, "RATE");
}

TEST(MetadataDialogs, SheetMakesThePage)
{
    i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
              QStringLiteral("en"));
    int stores = 0;
    // The registry of pages is shared by the whole program, so an entry made earlier is removed
    // before this test puts its own maker there.
    UnregisterPreferencesPage("CMetadataPage");
    RegisterMetadataPage([&stores] {
        // No list is given, so the page works on the program's shared one, which is why the test
        // prepares and checks TheMetadataList().
        MetadataPageHooks hooks;
        hooks.store = [&stores] { ++stores; };
        return hooks;
    });
    {
        // The guard ends with this block, before the sheet exists. std::mutex is not recursive, so
        // code that takes this lock later on the same thread would hang if it were still held.
        std::lock_guard<std::mutex> guard(MetadataListLock());
        TheMetadataList() = MetadataList{};
        TheMetadataList().InitDefaults(false);
    }
    PreferencesContext context;
    context.astro = false;
    CPreferencesSheet sheet(nullptr, context, 0);
    int index = -1;
    // Found by class name, so the test holds wherever the sheet places the page.
    for (int i = 0; i < sheet.pageCount(); ++i)
        if (std::string(sheet.pageSlots()[size_t(i)].pageClass) == "CMetadataPage")
            index = i;
    ASSERT_GE(index, 0);
    auto* page = dynamic_cast<CMetadataPage*>(sheet.page(index));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->list()->rowCount(), 13);
    // In this edition column 1 is the check box, and row 0 is the model field.
    page->OnListClick(0, 1);
    EXPECT_FALSE(TheMetadataList().Find(u"model").enabled);
    EXPECT_TRUE(sheet.ApplyPages());
    EXPECT_EQ(stores, 1);
    // The registered maker refers to the local `stores`, so it must not outlive this test. The
    // shared list is emptied for the same reason: later tests should not inherit the change.
    UnregisterPreferencesPage("CMetadataPage");
    TheMetadataList() = MetadataList{};
}
