// Language files: selection, English and key fallbacks, bad files, the shipped table.
#include "platform/i18n/I18n.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

namespace {

void Write(const QDir& dir, const QString& name, const QByteArray& text)
{
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

class I18nFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        const QDir dir(folder.path());
        Write(dir, "en.json", R"({"name":"English","strings":{"ids_ok":"OK","ids_only_en":"English only"}})");
        Write(dir, "de.json",
              R"({"name":"Deutsch","englishName":"German","strings":{"ids_ok":"Gut","ids_number":5}})");
        Write(dir, "fr.json", R"({"name":"Fran)"); // truncated: skipped, not fatal
        Write(dir, "notes.txt", "not a language");
    }
    QTemporaryDir folder;
};

} // namespace

TEST_F(I18nFolder, LookupsFallBackToEnglishThenToTheKey)
{
    ASSERT_TRUE(i18n_init(folder.path(), "de"));
    EXPECT_EQ(i18n_current().key, "de");
    struct Case {
        const char* key;
        const char* text;
    };
    const Case cases[] = {
        {"ids_ok", "Gut"},                // the chosen language
        {"ids_only_en", "English only"},  // missing there: English
        {"ids_missing", "ids_missing"},   // missing everywhere: the key itself
        {"ids_number", "ids_number"},     // a non-text value is no text
    };
    for (const auto& c : cases)
        EXPECT_EQ(i18n_string(c.key), QString::fromUtf8(c.text)) << c.key;
    EXPECT_FALSE(i18n_find("ids_missing").has_value());
}

TEST_F(I18nFolder, ListHasEnglishFirstAndSkipsBrokenFiles)
{
    ASSERT_TRUE(i18n_init(folder.path(), "auto"));
    const auto list = i18n_list();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].key, "en");
    EXPECT_EQ(list[1].key, "de");
    EXPECT_EQ(list[1].displayName, "Deutsch");
    EXPECT_EQ(list[1].secondName, "German");
}

TEST_F(I18nFolder, UnknownLanguageTakesEnglish)
{
    ASSERT_TRUE(i18n_init(folder.path(), "xx"));
    EXPECT_EQ(i18n_current().key, "en");
    EXPECT_EQ(i18n_string("ids_ok"), "OK");
}

TEST(I18n, EmptyFolderReturnsKeys)
{
    QTemporaryDir empty;
    EXPECT_FALSE(i18n_init(empty.path(), "auto"));
    EXPECT_EQ(i18n_string("ids_anything"), "ids_anything");
    EXPECT_EQ(i18n_current().key, "en");
}

TEST(I18n, ShippedLanguageFilesParse)
{
    const QString folder = QString::fromLocal8Bit(qgetenv("ORB_SOURCE_DIR")) + "/res/i18n";
    ASSERT_TRUE(i18n_init(folder, "en"));
    for (const auto& language : i18n_list())
        EXPECT_FALSE(language.displayName.isEmpty()) << language.key.toStdString();
    EXPECT_NE(i18n_string("ids_filenr"), "ids_filenr");
}

// Keys each object of a JSON text holds more than once (a JSON reader keeps only one of them).
class RepeatedKeys : public nlohmann::json::json_sax_t {
public:
    std::vector<std::string> repeated;
    bool key(string_t& k) override
    {
        if (!open_.empty() && !open_.back().insert(k).second)
            repeated.push_back(k);
        return true;
    }
    bool start_object(std::size_t) override
    {
        open_.emplace_back();
        return true;
    }
    bool end_object() override
    {
        open_.pop_back();
        return true;
    }
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        return false;
    }

private:
    std::vector<std::set<std::string>> open_;
};

TEST(I18n, ShippedLanguageFilesNameEachKeyOnce)
{
    // Two changes that add the same text each under its own caption merge into one file
    // without a conflict; only one of the two captions would ever show.
    const QDir folder(QString::fromLocal8Bit(qgetenv("ORB_SOURCE_DIR")) + "/res/i18n");
    const QStringList files = folder.entryList({QStringLiteral("*.json")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        RepeatedKeys keys;
        ASSERT_TRUE(nlohmann::json::sax_parse(text.begin(), text.end(), &keys)) << name.toStdString();
        EXPECT_TRUE(keys.repeated.empty())
            << name.toStdString() << " repeats " << keys.repeated.front();
    }
}

TEST(I18nDialogs, LayoutTextsFallBackToEnglishByDialogAndControl)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    Write(dir, "en.json",
          R"({"name":"English","dialogs":{"IDD_RES":{"caption":"Resolution","1138":"px /"},)"
          R"("IDD_DPI":{"caption":"DPI"}}})");
    Write(dir, "de.json", R"({"name":"Deutsch","dialogs":{"IDD_RES":{"caption":"Auflösung","7":3}}})");
    ASSERT_TRUE(i18n_init(folder.path(), "de"));
    EXPECT_EQ(i18n_dialog_text("IDD_RES", "caption"), QString::fromUtf8("Auflösung"));
    EXPECT_EQ(i18n_dialog_text("IDD_RES", "1138"), "px /");      // English fallback
    EXPECT_EQ(i18n_dialog_text("IDD_DPI", "caption"), "DPI");    // dialog only in English
    EXPECT_FALSE(i18n_dialog_text("IDD_RES", "7").has_value());  // not a text
    EXPECT_FALSE(i18n_dialog_text("IDD_NONE", "caption").has_value());
}
