// The profile workbook through the spreadsheet writer library.
#include "analysis/ProfileSheet.h"

#include "analysis/ProfileSamples.h"
#include "platform/win/FileByName.h"
#include "platform/win/FileNameText.h"

#include <xlsxwriter.h>

#include <algorithm>

bool WriteProfileWorkbook(const QString& path, const std::vector<COLORREF16>& samples, int level)
{
    // By the name's bytes: the workbook goes where the path says, whatever its name holds.
    const QByteArray name = EncodeFileNameQt(path);
    lxw_workbook* book = workbook_new(name.constData());
    if (!book)
        return false;
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    bool ok = sheet != nullptr;
    const bool colour = ProfileIsColour(samples);
    for (size_t i = 0; ok && i < samples.size(); ++i) {
        const COLORREF16& s = samples[i];
        const auto row = lxw_row_t(i);
        const double luma = std::min(level, ProfileLuma(s));
        if (colour) {
            ok = worksheet_write_number(sheet, row, 0, s.red, nullptr) == LXW_NO_ERROR &&
                 worksheet_write_number(sheet, row, 1, s.green, nullptr) == LXW_NO_ERROR &&
                 worksheet_write_number(sheet, row, 2, s.blue, nullptr) == LXW_NO_ERROR &&
                 worksheet_write_number(sheet, row, 3, luma, nullptr) == LXW_NO_ERROR;
        } else {
            ok = worksheet_write_number(sheet, row, 0, luma, nullptr) == LXW_NO_ERROR;
        }
    }
    // Closing writes the file and frees the book whether or not the rows went in.
    const bool written = workbook_close(book) == LXW_NO_ERROR;
    if (!ok || !written) {
        RemoveFileByName(path);
        return false;
    }
    return true;
}
