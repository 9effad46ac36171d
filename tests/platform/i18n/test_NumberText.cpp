// Numbers in the user's notation: the separator from the locale, writing, and reading typed
// numbers without ever taking one value for another.
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "tests/platform/i18n/ScopedDecimalSeparator.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <optional>
#include <string>

namespace {

TEST(DecimalSeparator, TakenFromTheFormattedNumber)
{
    const std::pair<const char*, char16_t> cases[] = {
        {"1.2", u'.'}, {"1,2", u','},  {"1'2", u'\''}, {"12", u'.'},
        {"", u'.'},    {"1,20", u','}, {"1,3", u'.'},
    };
    for (const auto& [text, sep] : cases)
        EXPECT_EQ(DecimalSeparatorFromText(QString::fromUtf8(text)), QChar(sep)) << text;
}

TEST(DecimalSeparator, FollowsTheCRuntimeLocale)
{
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);
    EXPECT_EQ(LocaleDecimalSeparator(), QChar(u'.'));
    // Only where the machine has the locale generated; the notation tests below need none.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        EXPECT_EQ(LocaleDecimalSeparator(), QChar(u','));
    }
    std::setlocale(LC_NUMERIC, before.c_str());
}

TEST(DecimalSeparator, RefusesCharactersThatCannotSeparate)
{
    ScopedDecimalSeparator keep(u',');
    for (const char16_t c : {u'5', u' ', u'-', u'+', u'e', u'\0'}) {
        SetDecimalSeparator(QChar(u','));
        SetDecimalSeparator(QChar(c));
        EXPECT_EQ(DecimalSeparator(), QChar(u'.')) << int(c);
    }
}

struct Written {
    double value;
    int decimals;
    const char* point;
    const char* comma;
};

TEST(NumberText, WritesFixedDecimalsWithTheSeparator)
{
    const Written cases[] = {
        {2.5, 2, "2.50", "2,50"},          {99.764, 2, "99.76", "99,76"},
        {-0.125, 3, "-0.125", "-0,125"},   {1234.5, 1, "1234.5", "1234,5"},
        {80, 2, "80.00", "80,00"},         {9.06, 1, "9.1", "9,1"},
        {7, 0, "7", "7"},                  {1e20, 1, "100000000000000000000.0", "100000000000000000000,0"},
    };
    for (const Written& w : cases) {
        {
            ScopedDecimalSeparator c(u'.');
            EXPECT_EQ(FormatDecimal(w.value, w.decimals), QString::fromLatin1(w.point)) << w.point;
        }
        ScopedDecimalSeparator de(u',');
        EXPECT_EQ(FormatDecimal(w.value, w.decimals), QString::fromLatin1(w.comma)) << w.comma;
    }
}

TEST(NumberText, WritesGeneralFormWithTheSeparator)
{
    ScopedDecimalSeparator de(u',');
    EXPECT_EQ(FormatGeneral(0.0254), QStringLiteral("0,0254"));
    EXPECT_EQ(FormatGeneral(1e-7), QStringLiteral("1e-07"));
    EXPECT_EQ(FormatGeneral(1.5e-9), QStringLiteral("1,5e-09"));
    EXPECT_EQ(FormatGeneral(1000), QStringLiteral("1000"));
    EXPECT_EQ(LocalizeDecimalPoint(QStringLiteral("(80.00, 69.80)")),
              QStringLiteral("(80,00, 69,80)"));
    EXPECT_EQ(LocalizeDecimalPoint(QStringLiteral("12.5%; .5; 3.")), QStringLiteral("12,5%; .5; 3."));
}

TEST(NumberText, FilesAndExportsKeepThePointInsideTheScope)
{
    ScopedDecimalSeparator de(u',');
    {
        CNotationScope files;
        EXPECT_EQ(FormatDecimal(2.5, 2), QStringLiteral("2.50"));
        {
            CNotationScope nested;
            EXPECT_EQ(WrittenDecimalSeparator(), QChar(u'.'));
        }
        EXPECT_EQ(LocalizeDecimalPoint(QStringLiteral("(1.00, 2.00)")),
                  QStringLiteral("(1.00, 2.00)"));
        EXPECT_EQ(FormatGeneral(0.5), QStringLiteral("0.5"));
    }
    EXPECT_EQ(FormatDecimal(2.5, 2), QStringLiteral("2,50"));
}

struct Typed {
    const char* text;
    std::optional<double> value;
};

void ExpectReads(QChar separator, std::initializer_list<Typed> cases)
{
    for (const Typed& t : cases) {
        const std::optional<double> read = ParseDecimal(QString::fromUtf8(t.text), separator);
        ASSERT_EQ(read.has_value(), t.value.has_value())
            << "'" << t.text << "' with '" << char(separator.unicode()) << "'";
        if (read) {
            EXPECT_DOUBLE_EQ(*read, *t.value) << t.text;
        }
    }
}

TEST(NumberText, ReadsTypedNumbersUnderAPointSeparator)
{
    ExpectReads(u'.', {
                          {"2.5", 2.5},       {" 2.5 ", 2.5},     {"-2.5", -2.5},
                          {"+2.5", 2.5},      {"2.", 2},          {".5", 0.5},
                          {"1e3", 1000},      {"1.5E-3", 0.0015}, {"1.234", 1.234},
                          {"007", 7},         {"2,5", {}},        {"1,234", {}},
                          {"1,234.5", {}},    {".", {}},          {"", {}},
                          {"-", {}},          {"e5", {}},         {"1e", {}},
                          {"1e+", {}},        {"nan", {}},        {"inf", {}},
                          {"1e999", {}},      {"0x10", {}},       {"2.5.1", {}},
                          {"2.5x", {}},       {"1 000", {}},      {"--1", {}},
                          {"\xd9\xa3", {}}, // an Arabic-Indic three
                      });
}

TEST(NumberText, ReadsTypedNumbersUnderACommaSeparator)
{
    ExpectReads(u',', {
                          {"2,5", 2.5},           {"3,75", 3.75},         {",5", 0.5},
                          {"1,234", 1.234},       {"-2,5e2", -250},       {"2.5", 2.5},
                          {"2.50", 2.5},          {"0.125", 0.125},       {"1.2345", 1.2345},
                          {"1234.567", 1234.567}, {"1.234e0", 1.234},     {"1.", 1},
                          // Whole thousands to a reader of this notation: never another value.
                          {"1.234", {}},          {"12.345", {}},         {"123.456", {}},
                          {"-1.234", {}},         {"1.234,5", {}},        {"1.234.567", {}},
                          {"2,5,", {}},           {"2,5.1", {}},          {"2 5", {}},
                      });
}

TEST(NumberText, WhatIsShownReadsBackAsTheSameValue)
{
    const double values[] = {0, 2.5, -0.125, 1.234, 99.76, 1234.567, 1e-4, 123456.789};
    for (const QChar separator : {QChar(u'.'), QChar(u',')}) {
        ScopedDecimalSeparator set(separator);
        for (const double v : values)
            for (int decimals = 0; decimals <= 6; ++decimals) {
                const QString shown = FormatDecimal(v, decimals);
                const std::optional<double> read = ParseDecimal(shown);
                ASSERT_TRUE(read) << shown.toStdString();
                // Half a unit of the last digit shown, a tie included.
                EXPECT_NEAR(*read, v, 0.5000001 * std::pow(10.0, -decimals))
                    << shown.toStdString();
            }
    }
}

TEST(NumberText, TypedNumbersInCNotationForFilesAndQueries)
{
    EXPECT_EQ(DecimalTextInCNotation(u"3,75", u','), QStringLiteral("3.75"));
    EXPECT_EQ(DecimalTextInCNotation(u" +1,5e-3 ", u','), QStringLiteral("1.5e-3"));
    EXPECT_EQ(DecimalTextInCNotation(u"2.5", u','), QStringLiteral("2.5"));
    EXPECT_EQ(DecimalTextInCNotation(u"1.234", u','), QString());
    EXPECT_EQ(DecimalTextInCNotation(u"3,75", u'.'), QString());
    EXPECT_TRUE(IsDecimalText(u"1e999", u'.'));
    EXPECT_FALSE(ParseDecimal(u"1e999", u'.'));
    EXPECT_FALSE(IsDecimalText(u"1,5", u'.'));
}

} // namespace

// A number refused only because its point could be a thousands mark says so, with both ways
// to type it; any other refusal keeps the caller's own words.
TEST(NumberText, AnAmbiguousNumberIsRefusedWithBothReadings)
{
    i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
              QStringLiteral("en"));
    const QString fallback = QStringLiteral("fallback");
    const struct {
        const char* typed;
        char16_t separator;
        const char* want;
    } cases[] = {
        {"1.234", u',', "1.234 could be read two ways; type 1234 or 1,234."},
        {" 12.500 ", u',', "12.500 could be read two ways; type 12500 or 12,500."},
        {"-1.234", u',', "-1.234 could be read two ways; type -1234 or -1,234."},
        {"2.5", u',', "fallback"},   // taken, never asked about
        {"1.234", u'.', "fallback"}, // a point notation has no thousands point
        {"abc", u',', "fallback"},
        {"1.234.5", u',', "fallback"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RefusedNumberText(QString::fromLatin1(c.typed), fallback, QChar(c.separator)),
                  QString::fromLatin1(c.want))
            << c.typed;
}
