// The cell size of a divided grid as the user types it.
#include "view/DivideInput.h"

#include "platform/i18n/NumberText.h"

#include <limits>

// Turns typed text into a grid cell size, and that size into a spaced grid line. The result starts
// as Invalid, so early returns need set nothing else, while byPixels is stored first because the
// second step picks its field by it. That step does not look at the result, so callers test for Ok
// first.
DivideInput ParseDivideInput(const QString& text, bool byPixels, double unitsPerMetre)
{
    DivideInput out;
    out.byPixels = byPixels;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return out;
    if (byPixels) {
        const std::optional<int64_t> read = ParseWholeNumber(trimmed);
        if (!read)
            return out;
        const int64_t value = *read;
        if (value < 2 || value > 32767) {
            out.result = DivideInputResult::OutOfRange;
            return out;
        }
        out.pixels = int32_t(value);
        out.result = DivideInputResult::Ok;
        return out;
    }
    const std::optional<double> value = ParseDecimal(trimmed);
    if (!value || !(unitsPerMetre > 0))
        return out;
    const double length = *value / unitsPerMetre;
    // Written as negated comparisons so that NaN also lands here. Typing 5 with 1000 units per
    // metre gives 0.005, which passes.
    if (!(length > double(std::numeric_limits<float>::min())) ||
        !(length < double(std::numeric_limits<float>::max()))) {
        out.result = DivideInputResult::OutOfRange;
        return out;
    }
    out.length = length;
    out.result = DivideInputResult::Ok;
    return out;
}

GridLine DividedGridLine(const DivideInput& input)
{
    GridLine line;
    line.flags = GridLineFlag::Spaced;
    if (input.byPixels) {
        line.position = input.pixels;
    } else {
        line.flags |= GridLineFlag::Length;
        line.length = input.length;
    }
    return line;
}
