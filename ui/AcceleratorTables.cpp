// Accelerator resources 128 (microscope edition) and 129 (astronomy edition).
#include "ui/AcceleratorTables.h"

namespace {

constexpr Qt::KeyboardModifiers None = Qt::NoModifier;
constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers CtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers CtrlShiftAlt =
    Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
constexpr Qt::KeyboardModifiers CtrlNum = Qt::ControlModifier | Qt::KeypadModifier;

constexpr AccelKey Microscope[] = {
    {Qt::Key_B, CtrlShift, 30908},      // Binary
    {Qt::Key_B, Ctrl, 30771},           // Browse
    {Qt::Key_Q, CtrlShift, 31400},      // Histogram Equalization
    {Qt::Key_C, CtrlShiftAlt, 31258},   // Clear Cache
    {Qt::Key_W, Ctrl, 31101},           // Close
    {Qt::Key_C, CtrlShift, 30902},      // Crop
    {Qt::Key_F, Ctrl, 31078},           // EDF
    {Qt::Key_Delete, None, 30231},      // Delete
    {Qt::Key_C, Ctrl, 57634},           // Copy
    {Qt::Key_X, Ctrl, 57635},           // Cut
    {Qt::Key_Z, Ctrl, 31526},           // Deep Copy
    {Qt::Key_V, Ctrl, 57637},           // Paste
    {Qt::Key_F7, None, 31478},          // External Application
    {Qt::Key_O, Ctrl, 57601},           // Open Image
    {Qt::Key_Q, Ctrl, 30248},           // Quick Save
    {Qt::Key_S, Ctrl, 57603},           // Save
    {Qt::Key_I, CtrlShift, 30905},      // Filter
    {Qt::Key_Escape, None, 30234},      // Full Screen
    {Qt::Key_F8, None, 30835},          // Capture Image
    {Qt::Key_F1, None, 57667},          // Help Contents
    {Qt::Key_H, Ctrl, 30954},           // Histogram
    {Qt::Key_F2, None, 31108},          // Merge to Image
    {Qt::Key_N, Ctrl, 30505},           // New layer
    {Qt::Key_D, CtrlShiftAlt, 31578},   //
    {Qt::Key_F10, None, 31516},         // Current Report
    {Qt::Key_U, CtrlShiftAlt, 30252},   // open stream URL
    {Qt::Key_Pause, None, 31246},       // Freeze
    {Qt::Key_P, Ctrl, 31107},           // Preferences
    {Qt::Key_T, CtrlShift, 30244},      // Stitch
    {Qt::Key_R, CtrlShift, 30906},      // Range
    {Qt::Key_F5, None, 31257},          // Refresh
    {Qt::Key_S, CtrlShiftAlt, 31585},   //
    {Qt::Key_A, Ctrl, 30778},           // Select All
    {Qt::Key_D, Ctrl, 30777},           // Select None
    {Qt::Key_M, CtrlShift, 30862},      // Measurement
    {Qt::Key_T, Ctrl, 31476},           // Thumbnail
    {Qt::Key_V, CtrlShiftAlt, 31586},   //
    {Qt::Key_F6, None, 31477},          // Activate Video Window
    {Qt::Key_0, Ctrl, 31425},           // fit
    {Qt::Key_0, CtrlNum, 31425},        //
    {Qt::Key_1, Ctrl, 230},             // 100%
    {Qt::Key_1, CtrlNum, 230},          //
    {Qt::Key_2, Ctrl, 31412},           // 50%
    {Qt::Key_2, CtrlNum, 31412},        //
    {Qt::Key_3, Ctrl, 31411},           // 33%
    {Qt::Key_3, CtrlNum, 31411},        //
    {Qt::Key_4, Ctrl, 31413},           // 25%
    {Qt::Key_4, CtrlNum, 31413},        //
    {Qt::Key_5, Ctrl, 31414},           // 20%
    {Qt::Key_5, CtrlNum, 31414},        //
    {Qt::Key_Slash, CtrlNum, 30780},    // Actual Size
    {Qt::Key_Asterisk, CtrlNum, 30779}, // Best Fit
    {Qt::Key_Plus, CtrlNum, 30981},     // zoom in
    {Qt::Key_Equal, Ctrl, 30981},       //
    {Qt::Key_Minus, Ctrl, 30982},       // zoom out
    {Qt::Key_Minus, CtrlNum, 30982},    //
    {Qt::Key_M, Ctrl, 31625},           // Compare
    {Qt::Key_F9, None, 30823},          // Start/Stop Record
    {Qt::Key_I, Ctrl, 31648},           // Insert into database
};

constexpr AccelKey Astronomy[] = {
    {Qt::Key_F7, None, 30844},          // Auto Capture
    {Qt::Key_F10, None, 31452},         // Batch Record
    {Qt::Key_Delete, None, 30231},      // Delete
    {Qt::Key_Escape, None, 30234},      // Full Screen
    {Qt::Key_F8, None, 30835},          // Capture Image
    {Qt::Key_F1, None, 57667},          // Help Contents
    {Qt::Key_Pause, None, 31246},       // Freeze
    {Qt::Key_F5, None, 31257},          // Refresh
    {Qt::Key_F6, None, 31477},          // Activate Video Window
    {Qt::Key_Slash, CtrlNum, 30780},    // Actual Size
    {Qt::Key_Asterisk, CtrlNum, 30779}, // Best Fit
    {Qt::Key_F9, None, 30823},          // Start/Stop Record
    {Qt::Key_B, Ctrl, 30771},           // Browse
    {Qt::Key_W, Ctrl, 31101},           // Close
    {Qt::Key_C, Ctrl, 57634},           // Copy
    {Qt::Key_X, Ctrl, 57635},           // Cut
    {Qt::Key_V, Ctrl, 57637},           // Paste
    {Qt::Key_O, Ctrl, 57601},           // Open Image
    {Qt::Key_Q, Ctrl, 30248},           // Quick Save
    {Qt::Key_S, Ctrl, 57603},           // Save
    {Qt::Key_I, Ctrl, 30501},           // Open Image Folder
    {Qt::Key_R, Ctrl, 30502},           // Open Record Folder
    {Qt::Key_H, Ctrl, 30954},           // Histogram
    {Qt::Key_P, Ctrl, 31107},           // Preferences
    {Qt::Key_A, Ctrl, 30778},           // Select All
    {Qt::Key_D, Ctrl, 30777},           // Select None
    {Qt::Key_T, Ctrl, 31476},           // Thumbnail
    {Qt::Key_0, Ctrl, 31425},           // fit
    {Qt::Key_0, CtrlNum, 31425},        //
    {Qt::Key_1, Ctrl, 230},             // 100%
    {Qt::Key_2, Ctrl, 31412},           // 50%
    {Qt::Key_2, CtrlNum, 31412},        //
    {Qt::Key_3, Ctrl, 31411},           // 33%
    {Qt::Key_3, CtrlNum, 31411},        //
    {Qt::Key_4, Ctrl, 31413},           // 25%
    {Qt::Key_4, CtrlNum, 31413},        //
    {Qt::Key_5, Ctrl, 31414},           // 20%
    {Qt::Key_5, CtrlNum, 31414},        //
    {Qt::Key_Plus, CtrlNum, 30981},     // zoom in
    {Qt::Key_Equal, Ctrl, 30981},       //
    {Qt::Key_Minus, Ctrl, 30982},       // zoom out
    {Qt::Key_Minus, CtrlNum, 30982},    //
    {Qt::Key_B, CtrlShift, 30908},      // Binary
    {Qt::Key_Q, CtrlShift, 31400},      // Histogram Equalization
    {Qt::Key_C, CtrlShift, 30902},      // Crop
    {Qt::Key_I, CtrlShift, 30905},      // Filter
    {Qt::Key_T, CtrlShift, 30244},      // Stitch
    {Qt::Key_R, CtrlShift, 30906},      // Range
    {Qt::Key_M, CtrlShift, 30862},      // Measurement
    {Qt::Key_C, CtrlShiftAlt, 31258},   // Clear Cache
    {Qt::Key_S, CtrlShiftAlt, 31585},   //
    {Qt::Key_V, CtrlShiftAlt, 31586},   //
};

// The keypad's digits and operators are keys of their own; its other keys (with Num Lock
// off) are the cursor block's.
bool KeypadKeyOfItsOwn(int key)
{
    switch (key) {
    case Qt::Key_0:
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_4:
    case Qt::Key_5:
    case Qt::Key_6:
    case Qt::Key_7:
    case Qt::Key_8:
    case Qt::Key_9:
    case Qt::Key_Slash:
    case Qt::Key_Asterisk:
    case Qt::Key_Plus:
    case Qt::Key_Minus:
    case Qt::Key_Period:
    case Qt::Key_Comma:
        return true;
    default:
        return false;
    }
}

Qt::KeyboardModifiers Significant(int key, Qt::KeyboardModifiers modifiers)
{
    Qt::KeyboardModifiers mask = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
    if (KeypadKeyOfItsOwn(key))
        mask |= Qt::KeypadModifier;
    return modifiers & mask;
}

} // namespace

std::span<const AccelKey> FrameAccelerators(bool astronomy)
{
    if (astronomy)
        return Astronomy;
    return Microscope;
}

std::optional<uint32_t> MatchAccelerator(std::span<const AccelKey> table, int key,
                                         Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers pressed = Significant(key, modifiers);
    for (const AccelKey& entry : table)
        if (entry.key == key && Significant(entry.key, entry.modifiers) == pressed)
            return entry.command;
    return std::nullopt;
}
