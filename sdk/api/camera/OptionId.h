// OptionId: the ids of put_Option and get_Option.
#pragma once

#include <cstdint>

namespace pelmora::Option {

// Namespace-scope constexpr constants have internal linkage, so several source files can include
// this header without duplicate definitions. The plain ids run from 1 to 84 without a gap; a new
// one must not reuse a number, since the compiler does not notice two names with the same value.
constexpr uint32_t NoFrameTimeout = 1;
constexpr uint32_t ThreadPriority = 2;
// Takes up its number, so that the run stays unbroken.
constexpr uint32_t Reserved3 = 3;
constexpr uint32_t Raw = 4;
constexpr uint32_t Histogram = 5;
constexpr uint32_t BitDepth = 6;
constexpr uint32_t Fan = 7;
constexpr uint32_t Tec = 8;
constexpr uint32_t Linear = 9;
constexpr uint32_t Curve = 10;
constexpr uint32_t Trigger = 11;
constexpr uint32_t Rgb = 12;
constexpr uint32_t ColorMatrix = 13;
constexpr uint32_t WbGain = 14;
constexpr uint32_t TecTarget = 15;
constexpr uint32_t AutoExpPolicy = 16;
constexpr uint32_t FrameRate = 17;
constexpr uint32_t Demosaic = 18;
constexpr uint32_t DemosaicVideo = 19;
constexpr uint32_t DemosaicStill = 20;
constexpr uint32_t BlackLevel = 21;
constexpr uint32_t Multithread = 22;
constexpr uint32_t Binning = 23;
constexpr uint32_t Rotate = 24;
constexpr uint32_t Cg = 25;
constexpr uint32_t PixelFormat = 26;
constexpr uint32_t Ffc = 27;
constexpr uint32_t DdrDepth = 28;
constexpr uint32_t Dfc = 29;
constexpr uint32_t Sharpening = 30;
constexpr uint32_t Factory = 31;
constexpr uint32_t StatusRegister = 32;
constexpr uint32_t TecVoltageMax = 33;
constexpr uint32_t DeviceReset = 34;
constexpr uint32_t UpsideDown = 35;
constexpr uint32_t FocusPos = 36;
constexpr uint32_t AfMode = 37;
constexpr uint32_t AfZone = 38;
constexpr uint32_t AfFeedback = 39;
constexpr uint32_t TestPattern = 40;
constexpr uint32_t AutoExpThreshold = 41;
constexpr uint32_t ByteOrder = 42;
constexpr uint32_t NoPacketTimeout = 43;
constexpr uint32_t MaxPreciseFrameRate = 44;
constexpr uint32_t PreciseFrameRate = 45;
constexpr uint32_t Bandwidth = 46;
constexpr uint32_t Reload = 47;
constexpr uint32_t CallbackThread = 48;
constexpr uint32_t FrontendDequeLength = 49;
constexpr uint32_t MinPreciseFrameRate = 50;
constexpr uint32_t SequencerOnOff = 51;
constexpr uint32_t SequencerNumber = 52;
constexpr uint32_t Denoise = 53;
constexpr uint32_t MaxHeat = 54;
constexpr uint32_t Heat = 55;
constexpr uint32_t LowNoise = 56;
constexpr uint32_t Option57 = 57;
constexpr uint32_t GlobalResetMode = 58;
constexpr uint32_t OpenResult = 59;
constexpr uint32_t Reserved60 = 60;
constexpr uint32_t Flush = 61;
constexpr uint32_t Pending = 62;
constexpr uint32_t DumpCfg = 63;
constexpr uint32_t DefectPixel = 64;
constexpr uint32_t BackendDequeLength = 65;
constexpr uint32_t MaxLightSource = 66;
constexpr uint32_t LightSource = 67;
constexpr uint32_t Heartbeat = 68;
constexpr uint32_t FrontFree = 69;
constexpr uint32_t BackQueued = 70;
constexpr uint32_t UsbLink = 71;
constexpr uint32_t Slot = 72;
constexpr uint32_t Position = 73;
constexpr uint32_t AutoExposurePercent = 74;
constexpr uint32_t AntiShutterEffect = 75;
constexpr uint32_t Option76 = 76;
constexpr uint32_t Option77 = 77;
constexpr uint32_t ExposurePreDelay = 78;
constexpr uint32_t ExposurePostDelay = 79;
constexpr uint32_t PipelineValue = 80;
constexpr uint32_t AutoExpoTrigger = 81;
constexpr uint32_t LinePreDelay = 82;
constexpr uint32_t LinePostDelay = 83;
constexpr uint32_t TecVoltageRange = 84;
constexpr uint32_t DigitalGain = 0x1001;
// The low part is 0x15, which is 21, the id of BlackLevel, with the top bit set. The value does
// not fit a signed 32-bit integer, so ids must be held and compared as unsigned.
constexpr uint32_t BlackLevelRaw = 0x80000015;
// Families: the low 24 bits are the sub-index.
constexpr uint32_t SequencerExpoTime = 0x1000000;
// Index 5 of this family is 0x2000005: masking with 0xFF000000 gives the family, with 0xFFFFFF the
// index. An index above 0xFFFFFF would spill into the top byte and change the family.
constexpr uint32_t SequencerExpoGain = 0x2000000;
// Each of the three families has its own single bit in the top byte. BlackLevelRaw also has a top
// byte that is not zero, so a non-zero top byte alone does not prove a family; compare it with the
// family's value.
constexpr uint32_t EventHardware = 0x4000000;

} // namespace pelmora::Option
