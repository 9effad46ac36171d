// SerialStamp: the stamp's character and date checks.
#include "sdk/api/pipebind/SerialStamp.h"

namespace pelmora {
namespace {

// Decides whether 32 bytes form a serial stamp, checking the fixed bytes first, then the date and
// time, then the tail. Upper and Digit compare ASCII codes directly, so the locale plays no part.
bool Upper(uint8_t c) {
    return c >= 'A' && c <= 'Z';
}
bool Digit(uint8_t c) {
    return c >= '0' && c <= '9';
}

} // namespace

bool IsValidSerialStamp(const uint8_t s[kSerialStampSize]) {
    if (s == nullptr || s[31] != 0 || !Upper(s[0]) || !Upper(s[1]))
        return false;
    unsigned v[6];
    // Pair i starts at byte 2 + 2 * i: for i = 1, '0' and '7' in bytes 4 and 5 give month 7.
    for (int i = 0; i < 6; ++i) {
        const uint8_t a = s[2 + 2 * i], b = s[3 + 2 * i];
        if (!Digit(a) || !Digit(b))
            return false;
        v[i] = (a - '0') * 10u + (b - '0');
    }
    const bool date = v[0] >= 11 && v[1] >= 1 && v[1] <= 12 && v[2] >= 1 && v[2] <= 31 &&
                      v[3] <= 23 && v[4] <= 59 && v[5] <= 59;
    if (!date)
        return false;
    for (int i = 14; i < 31; ++i)
        if (!Digit(s[i]) && !Upper(s[i]))
            return false;
    return true;
}

} // namespace pelmora
