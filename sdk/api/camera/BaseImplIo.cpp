// BaseImpl: IO-line control through the IO object, its checks and persisted settings, and their
// restoring at first open.
#include "sdk/api/Log.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/api/camera/BaseImpl.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

namespace pelmora {
namespace {

// The settings of IO lines (even types; the odd type above each reads it back).
struct IoType {
    // Persisted settings are saved after each successful set and replayed by RestoreIoLines.
    bool persisted;
    uint32_t type;
    // The minimum is also the value RestoreIoLines falls back on.
    uint32_t minimum;
    uint32_t maximum;
};

// The row order is the order of replay at first open. A type missing here, such as 14, gets no
// range check from the table.
constexpr std::array<IoType, 22> kIoTypes = {{
    {true, 4, 0, 1},        {true, 6, 0, 5},        {true, 8, 0, 1},
    {true, 10, 0, 1},       {true, 12, 0, 20000},   {true, 16, 0, 5000000},
    {true, 18, 1, 65535},   {true, 20, 0, 2},       {true, 22, 1, 65535},
    {true, 30, 0, 2},       {true, 32, 0, 3},       {true, 34, 0, 1},
    {true, 36, 0, 5000000}, {true, 38, 0, 5000000}, {true, 40, 0, 4294967295u},
    {true, 48, 0, 1},       {true, 54, 0, 1},       {true, 50, 0, 16384},
    {true, 52, 0, 16384},   {false, 42, 0, 1},      {false, 46, 0, 1},
    {false, 44, 0, 4},
}};

// Types that concern the camera as a whole: they always go to line 0.
constexpr std::array<uint32_t, 18> kLineIndependent = {9,  10, 17, 18, 19, 20, 21, 22, 29,
                                                       30, 39, 40, 47, 48, 53, 54, 51, 52};

bool LineIndependent(uint32_t type)
{
    return std::find(kLineIndependent.begin(), kLineIndependent.end(), type) !=
           kLineIndependent.end();
}

const IoType* Find(uint32_t type)
{
    for (const IoType& t : kIoTypes)
        if (t.type == type)
            return &t;
    return nullptr;
}

std::string IoKey(uint32_t line, uint32_t type)
{
    char key[32];
    std::snprintf(key, sizeof key, "Io%ux%u", line, type);
    return key;
}

} // namespace

// Even types set a value and odd types read one into inValue. The checks run before the IO object
// is called, and only a set that succeeded is saved.
HRESULT BaseImpl::IoControl(uint32_t line, uint32_t type, int32_t outValue, int32_t* inValue)
{
    if (model_->ioCount == 0 || io_ == nullptr)
        return HrNotImpl;
    if (type >= 41 && type <= 46 && !device_->QueryCapabilityA())
        return HrNotImpl;
    if (type >= 47 && type <= 54 && !io_->HasIoFeature())
        return HrNotImpl;
    if (line >= model_->ioCount)
        return HrInvalidArg;
    // The line is checked before it is replaced by 0, so a line out of range is refused even for a
    // camera-wide type.
    if (LineIndependent(type))
        line = 0;
    const bool setting = (type & 1) == 0;
    if (setting) {
        if (TraceOn())
            LogPrintf("%s: ioLineNumber = %u, nType = %u, outVal = %d", "IoControl", line, type,
                      outValue);
        // As an unsigned number a negative value becomes very large and fails the maximum check,
        // except for type 40, which allows the full 32-bit range.
        const auto value = static_cast<uint32_t>(outValue);
        if (const IoType* t = Find(type);
            t != nullptr && (value < t->minimum || value > t->maximum))
            return HrInvalidArg;
        // Type 14 is refused while triggerMode is 0, and in mode 1 it accepts only the value 5.
        if (type == 14) {
            if (device_->triggerMode == 0)
                return HrInvalidArg;
            if (device_->triggerMode == 1 && outValue != 5)
                return HrInvalidArg;
        }
        // These times have a fixed maximum in the table, but the sensor's own longest time may be
        // shorter.
        if ((type == 16 || type == 36 || type == 38) && value > pipeline_->timeMax)
            return HrInvalidArg;
    } else if (inValue == nullptr) {
        return HrPointer;
    }
    const HRESULT hr = io_->IoControl(line, type, outValue, inValue);
    if (Succeeded(hr) && setting && settings_->tree) {
        // The line was already folded to 0 for camera-wide types, so each of them has a single
        // key.
        if (const IoType* t = Find(type); t != nullptr && t->persisted)
            settings_->PutInt(IoKey(line, type).c_str(), outValue);
    }
    return hr;
}

void BaseImpl::RestoreIoLines()
{
    if (!settings_->tree || model_->ioCount == 0 || io_ == nullptr)
        return;
    // This goes straight to the IO object, so the triggerMode check in IoControl does not apply.
    io_->IoControl14(settings_->GetRangeUChar(IoKey(0, 14).c_str(), 5, 0, 5));
    for (uint32_t line = 0; line < model_->ioCount; ++line) {
        for (const IoType& t : kIoTypes) {
            if (!t.persisted || (line != 0 && LineIndependent(t.type)))
                continue;
            const uint32_t value = settings_->GetRangeUInt(IoKey(line, t.type).c_str(), t.minimum,
                                                           t.minimum, t.maximum);
            // The result is ignored so that one refused setting does not stop the rest.
            IoControl(line, t.type, static_cast<int32_t>(value), nullptr);
        }
    }
}

} // namespace pelmora
