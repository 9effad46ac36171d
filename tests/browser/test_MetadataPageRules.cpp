// The metadata page's rules: columns and their widths, rows per edition, cell texts, toggles,
// what the value dialog accepts, what the add dialog accepts, and which rows Delete removes.
#include "browser/files/MetadataPageRules.h"
#include "platform/i18n/I18n.h"
#include "tests/platform/i18n/ScopedDecimalSeparator.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Marks each key so a test sees which text went where.
QString Mark(const QString& key)
{
    return QLatin1Char('<') + key + QLatin1Char('>');
}

// Must be given the list that is then tested, since the id is the address of a field inside it and
// means nothing for a copy. The check is an EXPECT because a fatal ASSERT cannot be used in a
// function that returns a value.
MetadataRowId RowOf(MetadataList& list, const char16_t* key)
{
    MetadataField& f = list.Find(key);
    EXPECT_NE(f.key, nullptr);
    return reinterpret_cast<MetadataRowId>(&f);
}

// Gives user rows 1 (SEEING, real, on) and 2 (DOME, text, off); the tests below count on these
// positions and states. Take built-in row ids from the returned list, once it is in its final
// place.
MetadataList AstroListWithUsers()
{
    MetadataList list;
    list.InitDefaults(true);
    EXPECT_TRUE(list.AddUserField(u"SEEING", u"2.5", u"real", true));
    EXPECT_TRUE(list.AddUserField(u"DOME", u"open", u"str", false));
    return list;
}

} // namespace

TEST(MetadataPageRules, ColumnsAndWidths)
{
    struct Case {
        bool astro;
        std::vector<std::string> keys;
        int enabledColumn;
        std::vector<int> widths; // for a client of 406 pixels and 3-pixel margins: 400 to share
    };
    // With 400 pixels to share, the widths are fixed parts: 60 is 15 percent, 80 is 20, 40 is 10,
    // 200 is 50 and 320 is 80. They add up to more than 400 in both editions, so the columns
    // together are wider than the list. Without the FITS column the value column takes 60 percent,
    // and the check box column moves from index 2 to 1.
    const Case cases[] = {
        {true,
         {"ids_fits", "ids_exif", "ids_en", "ids_value", "ids_desc"},
         2,
         {60, 80, 40, 200, 320}},
        {false, {"ids_exif", "ids_en", "ids_value", "ids_desc"}, 1, {80, 40, 240, 320}},
    };
    for (const Case& c : cases) {
        const std::vector<MetadataColumn>& columns = MetadataPageColumns(c.astro);
        std::vector<std::string> keys;
        // The captions are copied into strings so that the comparison is by text; comparing plain
        // character pointers would compare addresses.
        for (const MetadataColumn& col : columns)
            keys.emplace_back(col.captionKey);
        EXPECT_EQ(keys, c.keys) << c.astro;
        EXPECT_EQ(MetadataEnabledColumn(c.astro), c.enabledColumn);
        EXPECT_TRUE(columns[size_t(c.enabledColumn)].centred);
        EXPECT_EQ(MetadataColumnWidths(c.astro, 406, 3), c.widths) << c.astro;
    }
    // A list narrower than its margins gives empty columns, not negative ones.
    EXPECT_EQ(MetadataColumnWidths(false, 4, 3), (std::vector<int>{0, 0, 0, 0}));
}

TEST(MetadataPageRules, RowsPerEdition)
{
    MetadataList astro = AstroListWithUsers();
    const std::vector<MetadataRowId> rows = MetadataPageRows(astro, true);
    // 61 built-in fields, the two user fields by position, then the add row.
    ASSERT_EQ(rows.size(), 64u);
    EXPECT_EQ(rows.front(), RowOf(astro, u"model"));
    EXPECT_EQ(rows[60], RowOf(astro, u"rapnt"));
    // User rows carry their position counted from 1, because 0 is taken by the add row.
    EXPECT_EQ(rows[61], 1u);
    EXPECT_EQ(rows[62], 2u);
    EXPECT_EQ(rows[63], 0u);

    // The microscope edition lists the 13 fields from "model" to "timestamp" and nothing else,
    // even when the list holds user fields.
    MetadataList micro;
    micro.InitDefaults(false);
    // Pushed straight into the vector, past the checks of AddUserField, so that there is a user
    // field for the page to leave out.
    micro.userFields.push_back({true, u"str", u"X", u"y"});
    const std::vector<MetadataRowId> microRows = MetadataPageRows(micro, false);
    ASSERT_EQ(microRows.size(), 13u);
    EXPECT_EQ(microRows.back(), RowOf(micro, u"timestamp"));
    // Ids up to 254 belong to the add row and the user fields. A built-in id is an address and
    // must lie above them, or the two kinds could not be told apart.
    for (MetadataRowId id : microRows)
        EXPECT_GE(id, 255u);
}

TEST(MetadataPageRules, CellTexts)
{
    // The list is changed before the cells are asked for, and it must stay in place afterwards, as
    // the cases hold addresses of its fields.
    MetadataList list = AstroListWithUsers();
    list.Find(u"observer").value = u"Ada";
    list.Find(u"title").fitsKeyword = u"TITLE  \t"; // trailing blanks never show
    list.Find(u"timestamp").enabled = false;

    struct Case {
        MetadataRowId row;
        const char* fits;
        const char* exif;
        bool checkable;
        bool checked;
        const char* value;
        const char* description;
    };
    // An automatic field shows the marked ids_auto text in brackets in place of a value, and the
    // add row shows ids_add in the same way in its first column. A field without a description
    // gives an empty cell, as datetimedig does. The two rows that stand for no field have no check
    // box and so are never checked.
    const Case cases[] = {
        {RowOf(list, u"model"), "INSTRUME", "Model", true, true, "[<ids_auto>]", "<ids_model>"},
        {RowOf(list, u"observer"), "OBSERVER", "Artist", true, true, "Ada", "<ids_observer>"},
        {RowOf(list, u"datetimedig"), "DATE", "DateTimeDigitized", true, true, "[<ids_auto>]", ""},
        {RowOf(list, u"timestamp"), "TIMESTAM", "Timestamp", true, false, "[<ids_auto>]",
         "<ids_timestamp>"},
        {RowOf(list, u"title"), "TITLE", "", true, true, "", "<ids_title>"},
        {1, "SEEING", "", true, true, "2.5", ""},
        {2, "DOME", "", true, false, "open", ""},
        {0, "[<ids_add>]", "", false, false, "", "<ids_fitsadd>"},
        {3, "", "", false, false, "", ""}, // past the user fields: an empty row
    };
    for (const Case& c : cases) {
        // Mark stands in for the translation, so the expected texts hold keys in angle brackets
        // and do not depend on a language file.
        const MetadataRowCells cells = MetadataRowCellsOf(list, c.row, Mark);
        EXPECT_EQ(cells.fits, QString::fromUtf8(c.fits)) << c.fits;
        EXPECT_EQ(cells.exif, QString::fromUtf8(c.exif)) << c.fits;
        EXPECT_EQ(cells.checkable, c.checkable) << c.fits;
        EXPECT_EQ(cells.checked, c.checked) << c.fits;
        EXPECT_EQ(cells.value, QString::fromUtf8(c.value)) << c.fits;
        EXPECT_EQ(cells.description, QString::fromUtf8(c.description)) << c.fits;
    }
}

TEST(MetadataPageRules, ToggleAndEditRequests)
{
    MetadataList list = AstroListWithUsers();
    const MetadataRowId gain = RowOf(list, u"gain");
    const MetadataRowId latitude = RowOf(list, u"latitude");

    // The result tells whether the row has something to toggle, not the new state: both calls
    // return true, while the field goes off and then on again.
    EXPECT_TRUE(ToggleMetadataRow(list, gain));
    EXPECT_FALSE(list.Find(u"gain").enabled);
    EXPECT_TRUE(ToggleMetadataRow(list, gain));
    EXPECT_TRUE(list.Find(u"gain").enabled);
    // DOME starts switched off, so one toggle switches it on.
    EXPECT_TRUE(ToggleMetadataRow(list, 2));
    EXPECT_TRUE(list.userFields[1].enabled);
    EXPECT_FALSE(ToggleMetadataRow(list, 0));   // the add row has no check box
    EXPECT_FALSE(ToggleMetadataRow(list, 3));   // no third user field
    // 300 lies in the range of built-in ids, yet no field has that address. The id has to be
    // matched against the fields before it is followed, because reading memory at 300 would crash.
    EXPECT_FALSE(ToggleMetadataRow(list, 300)); // no field lives there

    // Automatic fields and the add row open no dialog.
    EXPECT_FALSE(MetadataEditRequestOf(list, gain));
    EXPECT_FALSE(MetadataEditRequestOf(list, 0));
    EXPECT_FALSE(MetadataEditRequestOf(list, 3));
    // A row that can be edited gives its type and, for coordinates, its limits as text. These are
    // what CheckMetadataValue takes as type, min and max.
    const auto lat = MetadataEditRequestOf(list, latitude);
    ASSERT_TRUE(lat);
    EXPECT_EQ(std::u16string(lat->type), u"latitude");
    EXPECT_EQ(std::u16string(lat->minText), u"-90");
    EXPECT_EQ(std::u16string(lat->maxText), u"90");
    const auto user = MetadataEditRequestOf(list, 1);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->value, "2.5");
    EXPECT_EQ(std::u16string(user->type), u"real");
    // User fields have no limits, which null pointers express; the value check is then given no
    // range.
    EXPECT_EQ(user->minText, nullptr);
    EXPECT_EQ(user->maxText, nullptr);
}

TEST(MetadataPageRules, ValueDialogChecks)
{
    struct Case {
        const char* text;
        const char16_t* type;
        const char16_t* min;
        const char16_t* max;
        const char* error; // null: accepted
        const char* stored;
    };
    // Blanks around the text go first, then an empty text is accepted whatever the type, which
    // lets a user clear a coordinate. Limits belong to the range: -90 passes and 90.5 does not,
    // and 190W is read as -190, below -180. An accepted text is kept as typed, so 47.5N and 1e3
    // are not rewritten. The value nan must be refused as invalid, since comparisons with it are
    // false and a plain range test could let it through. Whole numbers must fit 32 bits, so
    // 2147483647 is the largest.
    const Case cases[] = {
        {"  95 ", u"latitude", u"-90", u"90", "ids_outofrange", nullptr},
        {"abc", u"latitude", u"-90", u"90", "ids_inputv", nullptr},
        {"-90", u"latitude", u"-90", u"90", nullptr, "-90"},
        {"90.5", u"latitude", u"-90", u"90", "ids_outofrange", nullptr},
        {"47.5N", u"latitude", u"-90", u"90", nullptr, "47.5N"},
        {"N47.30.0", u"latitude", u"-90", u"90", nullptr, "N47.30.0"},
        {"nan", u"latitude", u"-90", u"90", "ids_inputv", nullptr},
        {"190W", u"longitude", u"-180", u"180", "ids_outofrange", nullptr},
        {"179.5E", u"longitude", u"-180", u"180", nullptr, "179.5E"},
        {"", u"latitude", u"-90", u"90", nullptr, ""},
        {"   ", u"longitude", u"-180", u"180", nullptr, ""},
        {"  Ada Lovelace ", nullptr, nullptr, nullptr, nullptr, "Ada Lovelace"},
        {"12.5", u"real", nullptr, nullptr, nullptr, "12.5"},
        {"1e3", u"real", nullptr, nullptr, nullptr, "1e3"},
        {"12.5mm", u"real", nullptr, nullptr, "ids_inputv", nullptr},
        {"12,5", u"real", nullptr, nullptr, "ids_inputv", nullptr},
        {"inf", u"real", nullptr, nullptr, "ids_inputv", nullptr},
        {"-42", u"int", nullptr, nullptr, nullptr, "-42"},
        {"4.2", u"int", nullptr, nullptr, "ids_inputv", nullptr},
        {"2147483647", u"int", nullptr, nullptr, nullptr, "2147483647"},
        {"2147483648", u"int", nullptr, nullptr, "ids_inputv", nullptr},
        {"-2147483649", u"int", nullptr, nullptr, "ids_inputv", nullptr},
        {"any text", u"str", nullptr, nullptr, nullptr, "any text"},
    };
    for (const Case& c : cases) {
        const MetadataValueCheck check =
            CheckMetadataValue(QString::fromUtf8(c.text), c.type, c.min, c.max);
        // EXPECT_STREQ takes null pointers and treats two of them as equal, so an accepted text is
        // checked here too.
        EXPECT_STREQ(check.errorKey, c.error) << '"' << c.text << '"';
        if (c.stored) {
            EXPECT_EQ(check.text, QString::fromUtf8(c.stored)) << c.text;
        }
    }
}

TEST(MetadataPageRules, AddDialogChecks)
{
    MetadataList list = AstroListWithUsers();
    using Focus = FitsAddCheck::Focus;
    struct Case {
        const char* keyword;
        const char* value;
        int type;
        const char* error;
        Focus focus;
        const char* keptKeyword;
        const char16_t* keptType;
    };
    // The type is an index: 0 is str, 1 real, 2 int, and an unknown one such as 5 falls back to
    // str. A keyword has one to eight ASCII letters or digits after trimming, so the nine of
    // ABCDEFGHI are too many and the two bytes that encode Ä are refused. Keywords are compared
    // without regard to case but kept as typed. N1 passes three times because the check adds
    // nothing to the list.
    const Case cases[] = {
        {"  FWHM ", " 3 ", 0, nullptr, Focus::Keyword, "FWHM", u"str"},
        {"Fwhm2", "3.25", 1, nullptr, Focus::Keyword, "Fwhm2", u"real"},
        {"N1", "-7", 2, nullptr, Focus::Keyword, "N1", u"int"},
        {"N1", "", 2, nullptr, Focus::Keyword, "N1", u"int"},
        {"N1", "x", 5, nullptr, Focus::Keyword, "N1", u"str"},
        // Built-in keywords pass here; the list drops them without a word.
        {"OBJECT", "M31", 0, nullptr, Focus::Keyword, "OBJECT", u"str"},
        {"ABCDEFGHI", "", 0, "ids_inputv", Focus::Keyword, nullptr, nullptr},
        {"AB-C", "", 0, "ids_inputv", Focus::Keyword, nullptr, nullptr},
        {"AB_C", "", 0, "ids_inputv", Focus::Keyword, nullptr, nullptr},
        {"A B", "", 0, "ids_inputv", Focus::Keyword, nullptr, nullptr},
        {"   ", "", 0, "ids_inputv", Focus::Keyword, nullptr, nullptr},
        {"\xc3\x84", "", 0, "ids_inputv", Focus::Keyword, nullptr, nullptr},
        {"SEEING", "1", 1, "ids_fitssame", Focus::Keyword, nullptr, nullptr},
        {"seeing", "1", 1, "ids_fitssame", Focus::Keyword, nullptr, nullptr},
        {"RATE", "fast", 1, "ids_inputv", Focus::Value, nullptr, nullptr},
        {"RATE", "3.5", 2, "ids_inputv", Focus::Value, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const FitsAddCheck check =
            CheckFitsAdd(QString::fromUtf8(c.keyword), QString::fromUtf8(c.value), c.type, list);
        EXPECT_STREQ(check.errorKey, c.error) << c.keyword << " / " << c.value;
        if (c.error) {
            // The focus names the input at fault: a bad or repeated keyword points to the keyword,
            // a value that does not fit its type to the value.
            EXPECT_EQ(check.focus, c.focus) << c.keyword << " / " << c.value;
            // Refused cases stop here: their kept texts are null, and building a std::u16string
            // from a null pointer is undefined.
            continue;
        }
        EXPECT_EQ(check.keyword, QString::fromUtf8(c.keptKeyword));
        EXPECT_EQ(check.value, QString::fromUtf8(c.value).trimmed());
        EXPECT_EQ(std::u16string(check.type), std::u16string(c.keptType)) << c.keyword;
    }
    // The range comes from two calls, so both must return the same container and not a fresh copy.
    // The order must match the type index used above: text 0, real 1, int 2.
    std::vector<std::string> items(FitsAddTypeKeys().begin(), FitsAddTypeKeys().end());
    EXPECT_EQ(items, (std::vector<std::string>{"ids_text", "ids_real", "ids_int"}));
}

TEST(MetadataPageRules, DeleteKeyRows)
{
    MetadataList list = AstroListWithUsers();
    EXPECT_TRUE(list.AddUserField(u"THIRD", u"", u"str", true));
    // That makes 65 rows, at positions 0 to 64. The cases below select by position in this list,
    // not by row id.
    const std::vector<MetadataRowId> rows = MetadataPageRows(list, true); // 61 + 3 + add row
    struct Case {
        int selected;
        bool astro;
        bool allowed;
    };
    const Case cases[] = {
        {61, true, true},   // first user field
        {63, true, true},   // last user field, just above the add row
        {64, true, false},  // the add row
        {60, true, false},  // a built-in field
        {0, true, false},   // the first row
        {-1, true, false},  // nothing selected
        {65, true, false},  // past the list
        {62, false, false}, // the microscope edition deletes nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanDeleteMetadataRow(rows, c.selected, list.userFields.size(), c.astro),
                  c.allowed)
            << c.selected;

    // The fields behind the removed one move up by one position.
    EXPECT_TRUE(RemoveMetadataUserField(list, 2));
    ASSERT_EQ(list.userFields.size(), 2u);
    EXPECT_EQ(list.userFields[0].keyword, u"SEEING");
    EXPECT_EQ(list.userFields[1].keyword, u"THIRD");
    // Removing row 2 took DOME away and gave its id to THIRD, so id 3 no longer exists. Ids of
    // user rows read before a removal are out of date, and the rows have to be built again.
    EXPECT_FALSE(RemoveMetadataUserField(list, 3));
    EXPECT_FALSE(RemoveMetadataUserField(list, 0));
    EXPECT_EQ(list.userFields.size(), 2u);
}

// The limit comes from the row ids: 0 is the add row, 1 to 254 are user fields and 255 upwards is
// left to built-in fields. A 255th user field would get an id from the built-in range.
TEST(MetadataPageRules, UserFieldsStopAt254)
{
    MetadataList list;
    list.InitDefaults(true);
    // The numbered keywords all differ and stay within eight characters, so none is refused as a
    // duplicate or as too long.
    for (int i = 1; i <= 253; ++i)
        ASSERT_TRUE(
            list.AddUserField(u"K" + QString::number(i).toStdU16String(), u"", u"str", true));
    EXPECT_TRUE(CanAddMetadataUserField(list));
    ASSERT_TRUE(list.AddUserField(u"K254", u"", u"str", true));
    EXPECT_FALSE(CanAddMetadataUserField(list));
    // Every one of them still has a row, the last just above the add row.
    const std::vector<MetadataRowId> rows = MetadataPageRows(list, true);
    ASSERT_EQ(rows.size(), 61u + 254u + 1u);
    EXPECT_EQ(rows[rows.size() - 2], 254u);
    EXPECT_EQ(rows.back(), 0u);
}

// Under a decimal comma the page shows and takes numbers as the rest of the program does
// ("48,5", "1200,5" were refused and kept values showed "48.5"), while the values kept for the
// files keep their point; a point that could be a thousands mark is refused with both readings.
TEST(MetadataPageRules, NumbersInTheUsersNotationKeptWithAPoint)
{
    // The refusals below are compared as whole English sentences, so the real texts have to be
    // loaded first. If the variable is not set, qEnvironmentVariable gives an empty string and the
    // path starts at /res/i18n.
    i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
              QStringLiteral("en"));
    // A named object lives until the end of the test, so its separator covers the cell texts and
    // the add dialog below as well; an unnamed temporary would be gone after this statement.
    const ScopedDecimalSeparator german(u',');
    struct Case {
        const char* text;
        const char16_t* type;
        const char16_t* min;
        const char16_t* max;
        const char* stored;  // null: refused
        const char* message; // when refused
    };
    // The comma is turned into a point for storing, and a letter stays: 48,5N is kept as 48.5N. A
    // point followed by exactly three digits could mark thousands, so 1.234 is refused with 1234
    // and 1,234 as the two readings, while the single digit in 47.5 leaves no doubt. The points in
    // N47.30.0 separate degrees and minutes and stay. For a whole number, 1.000 gets a message of
    // its own.
    const Case cases[] = {
        {"48,5", u"latitude", u"-90", u"90", "48.5", nullptr},
        {" 48,5N ", u"latitude", u"-90", u"90", "48.5N", nullptr},
        {"11,25E", u"longitude", u"-180", u"180", "11.25E", nullptr},
        {"47.5", u"latitude", u"-90", u"90", "47.5", nullptr}, // a point that cannot be misread
        {"N47.30.0", u"latitude", u"-90", u"90", "N47.30.0", nullptr},
        {"95,5", u"latitude", u"-90", u"90", nullptr, "The value is out of range."},
        {"1200,5", u"real", nullptr, nullptr, "1200.5", nullptr},
        {"-1,5e3", u"real", nullptr, nullptr, "-1.5e3", nullptr},
        {"1.234", u"real", nullptr, nullptr, nullptr,
         "1.234 could be read two ways; type 1234 or 1,234."},
        {"12.500N", u"latitude", u"-90", u"90", nullptr,
         "12.500 could be read two ways; type 12500 or 12,500."},
        {"12,5mm", u"real", nullptr, nullptr, nullptr, "The value is not valid."},
        {"1.000", u"int", nullptr, nullptr, nullptr, "Please enter a whole number."},
        {"12,5", u"str", nullptr, nullptr, "12,5", nullptr}, // a text is a text
    };
    for (const Case& c : cases) {
        const MetadataValueCheck check =
            CheckMetadataValue(QString::fromUtf8(c.text), c.type, c.min, c.max);
        if (c.stored) {
            EXPECT_EQ(check.errorKey, nullptr) << c.text;
            EXPECT_EQ(check.text, QString::fromUtf8(c.stored)) << c.text;
        } else {
            EXPECT_NE(check.errorKey, nullptr) << c.text;
            // The message is compared and not just the key, because it carries the two readings of
            // the typed number.
            EXPECT_EQ(check.message, QString::fromUtf8(c.message)) << c.text;
        }
    }

    MetadataList list = AstroListWithUsers();
    // The kept values are set with a point, as they are stored; showing them must change the
    // decimal sign and nothing else.
    list.Find(u"latitude").value = u"48.5N";
    list.Find(u"longitude").value = u"E11.15.0";
    list.Find(u"focal").value = u"1200.5";
    const auto shown = [&](MetadataRowId row) { return MetadataRowCellsOf(list, row, Mark).value; };
    EXPECT_EQ(shown(RowOf(list, u"latitude")), QStringLiteral("48,5N"));
    // The points here separate the parts of the coordinate, so they must not become commas.
    EXPECT_EQ(shown(RowOf(list, u"longitude")), QStringLiteral("E11.15.0"));
    EXPECT_EQ(shown(RowOf(list, u"focal")), QStringLiteral("1200,5"));
    EXPECT_EQ(shown(1), QStringLiteral("2,5")); // the user's real field SEEING
    EXPECT_EQ(shown(2), QStringLiteral("open"));
    // The dialog opens with the comma as well, so a text confirmed without a change is read back
    // as 1200.5, as in the case above.
    EXPECT_EQ(MetadataEditRequestOf(list, RowOf(list, u"focal"))->value, QStringLiteral("1200,5"));

    // The add dialog follows the same number rules for type 1, real: 7,5 is kept as 7.5, and 1.234
    // is refused with both readings.
    const FitsAddCheck added =
        CheckFitsAdd(QStringLiteral("FOCRATIO"), QStringLiteral("7,5"), 1, list);
    EXPECT_EQ(added.errorKey, nullptr);
    EXPECT_EQ(added.value, QStringLiteral("7.5"));
    const FitsAddCheck refused =
        CheckFitsAdd(QStringLiteral("FOCRATIO"), QStringLiteral("1.234"), 1, list);
    EXPECT_STREQ(refused.errorKey, "ids_inputv");
    EXPECT_EQ(refused.message, QStringLiteral("1.234 could be read two ways; type 1234 or 1,234."));
}
