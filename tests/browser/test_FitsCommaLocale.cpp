// FITS files written in a German session as the program runs it, read back with the FITS library
// and card by card: every number keeps its point.
#include "browser/files/FitsSaveInfo.h"
#include "browser/files/MetadataList.h"
#include "tests/CommaLocaleProcess.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fitsio.h>

#include <clocale>
#include <cstring>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include <locale.h>

namespace {

// The value field of every card of the primary header.
std::vector<std::pair<std::string, std::string>> CardValues(fitsfile* f)
{
    std::vector<std::pair<std::string, std::string>> out;
    int status = 0;
    int cards = 0;
    fits_get_hdrspace(f, &cards, nullptr, &status);
    // CFITSIO numbers header records from 1, and a nonzero status ends the loop, so a failed read
    // gives a shorter list.
    for (int i = 1; i <= cards && status == 0; ++i) {
        char card[FLEN_CARD] = {};
        fits_read_record(f, i, card, &status);
        const std::string text(card);
        // A card that carries a value has "= " in its ninth and tenth characters, so COMMENT and
        // END cards drop out here. The value starts at offset 10.
        if (text.size() > 10 && text.compare(8, 2, "= ") == 0) {
            std::string value = text.substr(10);
            if (const size_t slash = value.find(" /"); slash != std::string::npos)
                value.resize(slash);
            // A blank value ends up empty: the first erase then removes everything, and in the
            // second npos + 1 wraps to 0.
            value.erase(0, value.find_first_not_of(' '));
            value.erase(value.find_last_not_of(' ') + 1);
            out.emplace_back(text.substr(0, 8), value);
        }
    }
    return out;
}

bool IsCNumber(const std::string& text)
{
    // The process locale expects a comma, so plain strtod would stop at the point of "0.25". The
    // explicit C locale keeps this check independent of the session under test.
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    char* end = nullptr;
    strtod_l(text.c_str(), &end, c);
    // The whole text must be consumed: "0,25" stops at the comma after one character and fails.
    return !text.empty() && end == text.c_str() + text.size();
}

} // namespace

TEST(FitsCommaLocale, HeaderNumbersAreWrittenAndReadWithAPoint)
{
    const CommaLocaleProcess german;
    ASSERT_TRUE(german.active()) << "de_DE.UTF-8 is not generated";
    {
        std::lock_guard<std::mutex> guard(MetadataListLock());
        TheMetadataList() = MetadataList{};
        TheMetadataList().InitDefaults(true);
        TheMetadataList().Find(u"latitude").value = u"48.5";
        TheMetadataList().Find(u"focal").value = u"1200.5";
    }
    PackedDibPtr image = AllocateDib(2, 2, 8);
    ImageSaveInfo info{};
    info.exposureNum = 1;
    info.exposureDen = 4;
    const float pixel = 3.75f;
    // The bytes of the float are copied as they are, with no numeric conversion. 3.75 is exact in
    // binary, so the comparison below needs no rounding margin.
    std::memcpy(&info.pixelSizeX, &pixel, sizeof pixel);
    std::memcpy(&info.pixelSizeY, &pixel, sizeof pixel);
    std::strcpy(info.ccdTemperature, "-10.5");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("still.fits"));
    ASSERT_EQ(WriteFitsWithSaveInfo(path, image.get(), info, true, false), 0);

    fitsfile* f = nullptr;
    int status = 0;
    ASSERT_EQ(fits_open_diskfile(&f, QFile::encodeName(path).constData(), READONLY, &status), 0);
    const std::vector<std::pair<std::string, std::string>> cards = CardValues(f);
    const struct {
        const char* key;
        double value;
    } wanted[] = {{"EXPTIME", 0.25},
                  {"XPIXSZ", 3.75},
                  {"CCD-TEMP", -10.5},
                  {"LATITUDE", 48.5},
                  {"FOCALLEN", 1200.5}};
    for (const auto& w : wanted) {
        double read = 0;
        // A fresh status for each key, because CFITSIO calls do nothing once the status is an
        // error: one missing key would fail all later ones.
        int keyStatus = 0;
        fits_read_key(f, TDOUBLE, w.key, &read, nullptr, &keyStatus);
        EXPECT_EQ(keyStatus, 0) << w.key;
        EXPECT_DOUBLE_EQ(read, w.value) << w.key;
    }
    // Closed before the next ASSERT, which would leave the test at once on failure.
    int closed = 0;
    fits_close_file(f, &closed);
    ASSERT_FALSE(cards.empty());
    static const std::regex commaNumber(R"(^[-+]?[0-9]*,[0-9]+([EeDd][-+]?[0-9]+)?$)");
    int numbers = 0;
    for (const auto& [key, value] : cards) {
        EXPECT_FALSE(std::regex_match(value, commaNumber)) << key << " = " << value;
        // Finding a point also proves the value is not empty, which front() needs. Quoted texts
        // may hold points without being numbers.
        if (value.find('.') != std::string::npos && value.front() != '\'') {
            ++numbers;
            EXPECT_TRUE(IsCNumber(value)) << key << " = " << value;
        }
    }
    // Without this minimum the loop would pass even if no card held a decimal number.
    EXPECT_GE(numbers, 4);
}
