// BaseImpl: the slot tables of IPelmora and its companions, each slot a trampoline to the
// camera object's operation that keeps exceptions inside the library.
#include "sdk/api/CameraObject.h"
#include "sdk/api/camera/BaseImpl.h"
#include "sdk/api/camera/CameraRegistry.h"

#include <new>
#include <type_traits>

namespace pelmora {
namespace {

// Builds the function tables through which holders of an interface pointer reach the camera
// object. Slot and CSlot generate one static function per BaseImpl method: it finds the object
// behind the pointer, calls the method inside Guarded, and an escaping exception comes back as a
// result made by Failure. FillTables assigns these functions, adds hand-written entries where
// arguments or results need adapting, and finally points the interfaces in the object's header at
// the tables. Closing takes its own path, CloseSlot, because it can end the object it was called
// on.
template <typename R> R Failure(HRESULT hr)
{
    // The branches are chosen at compile time, so each return type instantiates only the one that
    // is valid for it. A void slot loses the code, a pointer slot answers null, and a slot
    // returning a number gets the code converted to its type.
    if constexpr (std::is_void_v<R>)
        return;
    else if constexpr (std::is_pointer_v<R>)
        return nullptr;
    else
        return static_cast<R>(hr);
}

// Calls f(object) and turns an escaping exception into a result.
template <typename R, typename F> R Guarded(F&& f)
{
    // Out-of-memory is caught first so that it keeps its own code; the catch-all would otherwise
    // turn it into HrFail like everything else.
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return Failure<R>(HrOutOfMemory);
    } catch (...) {
        return Failure<R>(HrFail);
    }
}

// The main interface's slot for an operation of the object.
template <auto M> struct Slot;
// The return type and the arguments are deduced from the method pointer, so a slot's signature
// follows its method. When a method's parameters change, the assignment in FillTables stops
// compiling until the table's field is changed to match. The pattern fits non-const methods only,
// so a const method cannot be put in a slot this way.
template <typename R, typename... A, R (BaseImpl::*M)(A...)> struct Slot<M> {
    static R Call(IPelmora* h, A... a)
    {
        // The object is looked up inside the guarded lambda, so an exception from the lookup is
        // turned into a result as well. Capturing the arguments by reference is sound because the
        // lambda runs before Call returns.
        return Guarded<R>([&]() -> R { return (BaseImpl::Of(h).*M)(a...); });
    }
};

// A companion's slot: the companion finds the main interface by its offset in the header.
template <typename C, size_t Offset, auto M> struct CSlot;
// C is the companion's type and Offset the place of its field in the header. Nothing in this
// template ties the two together, so each use must pair them correctly, as SI with kStill; a wrong
// pair would lead to a wrong main pointer. The same method may sit in the main table through Slot
// and in a companion's through CSlot, as ST4PlusGuide does.
template <typename C, size_t Offset, typename R, typename... A, R (BaseImpl::*M)(A...)>
struct CSlot<C, Offset, M> {
    static R Call(C* self, A... a)
    {
        IPelmora* h = CompanionUnknown<C, Offset>::Main(self);
        return Guarded<R>([&]() -> R { return (BaseImpl::Of(h).*M)(a...); });
    }
};

// C and Offset are given by the caller and T is deduced from the table. The three functions are
// specific to the offset, so they cannot be copied from one companion's table to another's.
template <typename C, size_t Offset, typename T> void FillUnknown(T& t)
{
    using U = CompanionUnknown<C, Offset>;
    t.QueryInterface = U::QueryInterface;
    t.AddRef = U::AddRef;
    t.Release = U::Release;
}

// The compiler takes these offsets from the header's layout, so moving a field there needs no
// change here. A new companion needs a constant of its own in this list, besides its table and its
// pointer at the end of FillTables.
constexpr size_t kStill = offsetof(PelmoraObjectHeader, stillImage);
constexpr size_t kSerial = offsetof(PelmoraObjectHeader, serialNumber);
constexpr size_t kInternal = offsetof(PelmoraObjectHeader, internal);
constexpr size_t kPreset = offsetof(PelmoraObjectHeader, preset);
constexpr size_t kCallback = offsetof(PelmoraObjectHeader, implCallback);
constexpr size_t kVersion = offsetof(PelmoraObjectHeader, version);
constexpr size_t kSt4 = offsetof(PelmoraObjectHeader, st4);

// Close and destroy: the object leaves the registry, which drops the last hold on it.
HRESULT CloseSlot(IPelmora* h)
{
    // This reference is valid only until the object is destroyed, so nothing below may use it
    // after DestroyCamera.
    BaseImpl& self = BaseImpl::Of(h);
    if (self.IsStartThread()) {
        // Inside a callback: no callback follows this return and the handle is gone at once; the
        // object is closed on a thread of its own, once this callback has returned.
        Guarded<void>([&] { self.EndFromOwnThread(); });
        // The work keeps a reference to the object, which therefore has to live until it has run.
        // The caller gets HrOk before the outcome of Close is known, so that result is dropped.
        CloseLater(h, [&self] { Guarded<HRESULT>([&] { return self.Close(); }); });
        return HrOk;
    }
    // On any other thread the close runs to its end right here, and the caller gets its real
    // result.
    const HRESULT hr = Guarded<HRESULT>([&] { return self.Close(); });
    // The object is destroyed only after a successful close. When Close fails the handle stays
    // registered, so the caller still holds a usable handle and can try again. The result was
    // copied to a local first, since the object may be gone by the return.
    if (Succeeded(hr))
        DestroyCamera(h);
    return hr;
}

// Steps back from the callback field to the start of the header and treats that address as the
// main interface, which holds only while main is the header's first member. With a kCallback of
// 40, a field at 0x1028 leads back to 0x1000.
BaseImpl& FromCallback(PelmoraImplCallback* self)
{
    return BaseImpl::Of(reinterpret_cast<IPelmora*>(reinterpret_cast<char*>(self) - kCallback));
}

} // namespace

// Has to run before the handle is given out, since callers reach everything through the pointers
// set at its end. The handle is part of this object, so the object must stay at its address while
// anyone holds it.
void BaseImpl::FillTables()
{
    IPelmoraVtbl& t = table_;
    // This assignment replaces the whole table, so it has to come before the entries below. An
    // entry not set afterwards keeps what the default table put there.
    t = DefaultCameraTable();
    // The compiler checks only the signature, not the name: get_ResolutionNumber and get_MonoMode
    // both take nothing and return HRESULT, so exchanging those two would still compile. put_Size
    // ends in put_eSize once it has found the index, so both entries lead to one setter.
    t.put_Size = &Slot<&BaseImpl::put_Size>::Call;
    t.get_Size = &Slot<&BaseImpl::get_Size>::Call;
    t.put_eSize = &Slot<&BaseImpl::put_eSize>::Call;
    t.get_eSize = &Slot<&BaseImpl::get_eSize>::Call;
    t.LevelRangeAuto = &Slot<&BaseImpl::LevelRangeAuto>::Call;
    t.GetHistogram = &Slot<&BaseImpl::GetHistogram>::Call;
    t.put_ExpoCallback = &Slot<&BaseImpl::put_ExpoCallback>::Call;
    t.get_AutoExpoEnable = &Slot<&BaseImpl::get_AutoExpoEnable>::Call;
    t.put_AutoExpoEnable = &Slot<&BaseImpl::put_AutoExpoEnable>::Call;
    t.get_AutoExpoTarget = &Slot<&BaseImpl::get_AutoExpoTarget>::Call;
    t.put_AutoExpoTarget = &Slot<&BaseImpl::put_AutoExpoTarget>::Call;
    t.AwbInit = &Slot<&BaseImpl::AwbInit>::Call;
    t.put_AuxRect = &Slot<&BaseImpl::put_AuxRect>::Call;
    t.get_AuxRect = &Slot<&BaseImpl::get_AuxRect>::Call;
    t.put_AuxRectShow = &Slot<&BaseImpl::put_AuxRectShow>::Call;
    t.get_AuxRectShow = &Slot<&BaseImpl::get_AuxRectShow>::Call;
    t.put_VignetEnable = &Slot<&BaseImpl::put_VignetEnable>::Call;
    t.get_VignetEnable = &Slot<&BaseImpl::get_VignetEnable>::Call;
    t.put_VignetAmount = &Slot<&BaseImpl::put_VignetAmount>::Call;
    t.get_VignetAmount = &Slot<&BaseImpl::get_VignetAmount>::Call;
    t.put_VignetMidPoint = &Slot<&BaseImpl::put_VignetMidPoint>::Call;
    t.get_VignetMidPoint = &Slot<&BaseImpl::get_VignetMidPoint>::Call;
    t.put_WhiteBalanceGain = &Slot<&BaseImpl::put_WhiteBalanceGain>::Call;
    t.get_WhiteBalanceGain = &Slot<&BaseImpl::get_WhiteBalanceGain>::Call;
    t.put_Hue = &Slot<&BaseImpl::put_Hue>::Call;
    t.get_Hue = &Slot<&BaseImpl::get_Hue>::Call;
    t.put_Saturation = &Slot<&BaseImpl::put_Saturation>::Call;
    t.get_Saturation = &Slot<&BaseImpl::get_Saturation>::Call;
    t.put_Brightness = &Slot<&BaseImpl::put_Brightness>::Call;
    t.get_Brightness = &Slot<&BaseImpl::get_Brightness>::Call;
    t.get_ExpoTime = &Slot<&BaseImpl::get_ExpoTime>::Call;
    t.put_ExpoTime = &Slot<&BaseImpl::put_ExpoTime>::Call;
    t.get_ExpoAGain = &Slot<&BaseImpl::get_ExpoAGain>::Call;
    t.put_ExpoAGain = &Slot<&BaseImpl::put_ExpoAGain>::Call;
    t.put_LevelRange = &Slot<&BaseImpl::put_LevelRange>::Call;
    t.get_LevelRange = &Slot<&BaseImpl::get_LevelRange>::Call;
    t.get_Contrast = &Slot<&BaseImpl::get_Contrast>::Call;
    t.put_Contrast = &Slot<&BaseImpl::put_Contrast>::Call;
    t.get_Gamma = &Slot<&BaseImpl::get_Gamma>::Call;
    t.put_Gamma = &Slot<&BaseImpl::put_Gamma>::Call;
    t.get_Chrome = &Slot<&BaseImpl::get_Chrome>::Call;
    t.put_Chrome = &Slot<&BaseImpl::put_Chrome>::Call;
    t.get_VFlip = &Slot<&BaseImpl::get_VFlip>::Call;
    t.put_VFlip = &Slot<&BaseImpl::put_VFlip>::Call;
    t.get_HFlip = &Slot<&BaseImpl::get_HFlip>::Call;
    t.put_HFlip = &Slot<&BaseImpl::put_HFlip>::Call;
    t.put_Speed = &Slot<&BaseImpl::put_Speed>::Call;
    t.get_Speed = &Slot<&BaseImpl::get_Speed>::Call;
    t.get_MaxSpeed = &Slot<&BaseImpl::get_MaxSpeed>::Call;
    t.put_HZ = &Slot<&BaseImpl::put_HZ>::Call;
    t.get_HZ = &Slot<&BaseImpl::get_HZ>::Call;
    t.put_Mode = &Slot<&BaseImpl::put_Mode>::Call;
    t.get_Mode = &Slot<&BaseImpl::get_Mode>::Call;
    t.put_ChromeCallback = &Slot<&BaseImpl::put_ChromeCallback>::Call;
    t.get_ExpTimeRange = &Slot<&BaseImpl::get_ExpTimeRange>::Call;
    t.get_ExpoAGainRange = &Slot<&BaseImpl::get_ExpoAGainRange>::Call;
    // Here the result is the count itself. After an exception the same place holds an error code,
    // so callers must rule out a negative value before using the number.
    t.get_ResolutionNumber = &Slot<&BaseImpl::get_ResolutionNumber>::Call;
    t.get_Resolution = &Slot<&BaseImpl::get_Resolution>::Call;
    t.put_TempTint = &Slot<&BaseImpl::put_TempTint>::Call;
    t.get_TempTint = &Slot<&BaseImpl::get_TempTint>::Call;
    // The Int entries are scaled forms of the four above that take and return doubles; they call
    // those methods directly, so both forms work on one stored value.
    t.put_VignetAmountInt = &Slot<&BaseImpl::put_VignetAmountInt>::Call;
    t.get_VignetAmountInt = &Slot<&BaseImpl::get_VignetAmountInt>::Call;
    t.put_VignetMidPointInt = &Slot<&BaseImpl::put_VignetMidPointInt>::Call;
    t.get_VignetMidPointInt = &Slot<&BaseImpl::get_VignetMidPointInt>::Call;
    t.AwbOnce = &Slot<&BaseImpl::AwbOnce>::Call;
    t.put_AWBAuxRect = &Slot<&BaseImpl::put_AWBAuxRect>::Call;
    t.get_AWBAuxRect = &Slot<&BaseImpl::get_AWBAuxRect>::Call;
    t.put_AEAuxRect = &Slot<&BaseImpl::put_AEAuxRect>::Call;
    t.get_AEAuxRect = &Slot<&BaseImpl::get_AEAuxRect>::Call;
    // HrFalse is a regular answer here, meaning not mono, and must reach the caller unchanged.
    t.get_MonoMode = &Slot<&BaseImpl::get_MonoMode>::Call;
    t.put_MaxAutoExpoTimeAGain = &Slot<&BaseImpl::put_MaxAutoExpoTimeAGain>::Call;
    t.get_RealExpoTime = &Slot<&BaseImpl::get_RealExpoTime>::Call;
    t.get_MaxBitDepth = &Slot<&BaseImpl::get_MaxBitDepth>::Call;
    t.get_BitDepth = &Slot<&BaseImpl::get_BitDepth>::Call;
    t.put_BitDepth = &Slot<&BaseImpl::put_BitDepth>::Call;
    t.get_Temperature = &Slot<&BaseImpl::get_Temperature>::Call;
    t.put_Temperature = &Slot<&BaseImpl::put_Temperature>::Call;
    // On a running stream this entry can stop the camera and start it again before it returns,
    // unless settings_->god is set. A failure of the restart is then what the caller receives.
    t.put_Roi = &Slot<&BaseImpl::put_Roi>::Call;
    t.get_Roi = &Slot<&BaseImpl::get_Roi>::Call;
    t.get_FanSpeed = &Slot<&BaseImpl::get_FanSpeed>::Call;
    t.put_FanSpeed = &Slot<&BaseImpl::put_FanSpeed>::Call;
    t.get_TecEnable = &Slot<&BaseImpl::get_TecEnable>::Call;
    t.put_TecEnable = &Slot<&BaseImpl::put_TecEnable>::Call;
    t.get_ResolutionRatio = &Slot<&BaseImpl::get_ResolutionRatio>::Call;
    t.get_TecTarget = &Slot<&BaseImpl::get_TecTarget>::Call;
    t.put_TecTarget = &Slot<&BaseImpl::put_TecTarget>::Call;
    t.get_Field = &Slot<&BaseImpl::get_Field>::Call;
    t.get_PixelSize = &Slot<&BaseImpl::get_PixelSize>::Call;
    t.get_FanMaxSpeed = &Slot<&BaseImpl::get_FanMaxSpeed>::Call;
    t.get_FrameRate = &Slot<&BaseImpl::get_FrameRate>::Call;
    // put_BitDepth and put_PixelFormat end in put_Option too, but by a direct call inside the
    // object, so the only guard around them is that of the slot the caller entered.
    t.put_Option = &Slot<&BaseImpl::put_Option>::Call;
    t.get_Option = &Slot<&BaseImpl::get_Option>::Call;
    t.put_Linear = &Slot<&BaseImpl::put_Linear>::Call;
    t.put_Curve = &Slot<&BaseImpl::put_Curve>::Call;
    t.put_ColorMatrix = &Slot<&BaseImpl::put_ColorMatrix>::Call;
    t.put_InitWBGain = &Slot<&BaseImpl::put_InitWBGain>::Call;
    t.put_BlackBalance = &Slot<&BaseImpl::put_BlackBalance>::Call;
    t.get_BlackBalance = &Slot<&BaseImpl::get_BlackBalance>::Call;
    t.AbbOnce = &Slot<&BaseImpl::AbbOnce>::Call;
    t.put_ABBAuxRect = &Slot<&BaseImpl::put_ABBAuxRect>::Call;
    t.get_ABBAuxRect = &Slot<&BaseImpl::get_ABBAuxRect>::Call;
    t.get_PixelFormat = &Slot<&BaseImpl::get_PixelFormat>::Call;
    t.put_PixelFormat = &Slot<&BaseImpl::put_PixelFormat>::Call;
    t.FfcOnce = &Slot<&BaseImpl::FfcOnce>::Call;
    t.get_FfcFrames = &Slot<&BaseImpl::get_FfcFrames>::Call;
    t.put_FfcFrames = &Slot<&BaseImpl::put_FfcFrames>::Call;
    t.IoControl = &Slot<&BaseImpl::IoControl>::Call;
    t.DfcOnce = &Slot<&BaseImpl::DfcOnce>::Call;
    t.get_DfcFrames = &Slot<&BaseImpl::get_DfcFrames>::Call;
    t.put_DfcFrames = &Slot<&BaseImpl::put_DfcFrames>::Call;
    t.put_RealTime = &Slot<&BaseImpl::put_RealTime>::Call;
    t.get_RealTime = &Slot<&BaseImpl::get_RealTime>::Call;
    t.Flush = &Slot<&BaseImpl::Flush>::Call;
    t.put_Negative = &Slot<&BaseImpl::put_Negative>::Call;
    t.get_Negative = &Slot<&BaseImpl::get_Negative>::Call;
    t.put_LEDState = &Slot<&BaseImpl::put_LEDState>::Call;
    t.read_EEPROM = &Slot<&BaseImpl::read_EEPROM>::Call;
    t.write_EEPROM = &Slot<&BaseImpl::write_EEPROM>::Call;
    t.read_UART = &Slot<&BaseImpl::read_UART>::Call;
    t.write_UART = &Slot<&BaseImpl::write_UART>::Call;
    t.DfcExport = &Slot<&BaseImpl::DfcExport>::Call;
    t.DfcImport = &Slot<&BaseImpl::DfcImport>::Call;
    t.FfcExport = &Slot<&BaseImpl::FfcExport>::Call;
    t.FfcImport = &Slot<&BaseImpl::FfcImport>::Call;
    t.read_Pipe = &Slot<&BaseImpl::read_Pipe>::Call;
    t.write_Pipe = &Slot<&BaseImpl::write_Pipe>::Call;
    t.feed_Pipe = &Slot<&BaseImpl::feed_Pipe>::Call;
    t.get_MaxAutoExpoTimeAGain = &Slot<&BaseImpl::get_MaxAutoExpoTimeAGain>::Call;
    t.put_MinAutoExpoTimeAGain = &Slot<&BaseImpl::put_MinAutoExpoTimeAGain>::Call;
    t.get_MinAutoExpoTimeAGain = &Slot<&BaseImpl::get_MinAutoExpoTimeAGain>::Call;
    t.get_AfParam = &Slot<&BaseImpl::get_AfParam>::Call;
    t.get_FinalSize = &Slot<&BaseImpl::get_FinalSize>::Call;
    t.put_LevelRangeV2 = &Slot<&BaseImpl::put_LevelRangeV2>::Call;
    t.get_LevelRangeV2 = &Slot<&BaseImpl::get_LevelRangeV2>::Call;
    t.get_RawFormat = &Slot<&BaseImpl::get_RawFormat>::Call;
    t.Trigger = &Slot<&BaseImpl::Trigger>::Call;
    t.get_ModelFlags = &Slot<&BaseImpl::get_ModelFlags>::Call;
    t.start = &Slot<&BaseImpl::start>::Call;
    t.Stop = &Slot<&BaseImpl::Stop>::Call;
    // Not a Slot, because a successful close must also destroy the object, and a call from inside
    // a callback has to be put off.
    t.Close = &CloseSlot;
    t.Snap = &Slot<&BaseImpl::Snap>::Call;
    t.Pause = &Slot<&BaseImpl::Pause>::Call;
    t.PullImageV2 = &Slot<&BaseImpl::PullImageV2>::Call;
    t.PullStillImageV2 = &Slot<&BaseImpl::PullStillImageV2>::Call;
    t.PullPreviewDirect = &Slot<&BaseImpl::PullPreviewDirect>::Call;
    t.pullaxstill = &Slot<&BaseImpl::pullaxstill>::Call;
    t.PullVideoRecord = &Slot<&BaseImpl::PullVideoRecord>::Call;
    t.PullStillRecord = &Slot<&BaseImpl::PullStillRecord>::Call;
    t.ReleaseRecord = &Slot<&BaseImpl::ReleaseRecord>::Call;
    t.FreeRecord = &Slot<&BaseImpl::FreeRecord>::Call;
    t.get_DefaultColorMatrix = &Slot<&BaseImpl::get_DefaultColorMatrix>::Call;
    t.get_DefaultWBGain = &Slot<&BaseImpl::get_DefaultWBGain>::Call;
    t.put_RawFrameHook = &Slot<&BaseImpl::put_RawFrameHook>::Call;
    t.put_HistogramCallback = &Slot<&BaseImpl::put_HistogramCallback>::Call;
    t.put_Demosaic = &Slot<&BaseImpl::put_Demosaic>::Call;
    t.ST4PlusGuide = &Slot<&BaseImpl::ST4PlusGuide>::Call;
    t.ST4PlusGuideState = &Slot<&BaseImpl::ST4PlusGuideState>::Call;
    t.put_RateLimiterBypass = &Slot<&BaseImpl::put_RateLimiterBypass>::Call;
    t.get_TriggerTiming = &Slot<&BaseImpl::get_TriggerTiming>::Call;
    t.VenReqWrite31 = &Slot<&BaseImpl::VenReqWrite31>::Call;
    t.VenReqBusy34 = &Slot<&BaseImpl::VenReqBusy34>::Call;
    t.VenReqCommand35 = &Slot<&BaseImpl::VenReqCommand35>::Call;
    t.DeviceReset = &Slot<&BaseImpl::DeviceReset>::Call;
    t.VenReqRead32 = &Slot<&BaseImpl::VenReqRead32>::Call;
    t.VenReqRead33 = &Slot<&BaseImpl::VenReqRead33>::Call;
    t.VenReq = &Slot<&BaseImpl::VenReq>::Call;
    t.VenReqCommandFE = &Slot<&BaseImpl::VenReqCommandFE>::Call;
    t.query_TransportCapA = &Slot<&BaseImpl::query_TransportCapA>::Call;
    t.JtagLoad = &Slot<&BaseImpl::JtagLoad>::Call;
    // Gives the grabbed figures of get_FrameRate as signed numbers and adds the processed ones.
    // Either entry refuses a call in which every output is null.
    t.get_FrameStatistics = &Slot<&BaseImpl::get_FrameStatistics>::Call;
    t.query_TransportCapB = &Slot<&BaseImpl::query_TransportCapB>::Call;
    t.get_DeviceStatistics = &Slot<&BaseImpl::get_DeviceStatistics>::Call;
    t.get_DeviceIds = &Slot<&BaseImpl::get_DeviceIds>::Call;
    t.set_Name = &Slot<&BaseImpl::set_Name>::Call;
    t.query_Name = &Slot<&BaseImpl::query_Name>::Call;
    t.DumpSettings = &Slot<&BaseImpl::DumpSettings>::Call;
    t.pullimageV3 = &Slot<&BaseImpl::pullimageV3>::Call;
    t.pullstillimageV3 = &Slot<&BaseImpl::pullstillimageV3>::Call;
    // A lambda without captures converts to a plain function pointer, so it fits a table entry.
    // The entries written this way adapt arguments or results, or pick another method.
    t.query_Model = [](IPelmora* h) -> const ModelRecord* { return BaseImpl::Of(h).Model(); };
    t.get_IspState = &Slot<&BaseImpl::get_IspState>::Call;
    t.put_StoreRawFlag = &Slot<&BaseImpl::put_StoreRawFlag>::Call;
    // Same path as Close, including the delayed close from inside a callback, but this entry
    // returns nothing, so the result is dropped.
    t.Destroy = [](IPelmora* h) { CloseSlot(h); };
    t.StartCamera = [](IPelmora* h, uint32_t index, HRESULT open) {
        Guarded<void>([&] { BaseImpl::Of(h).StartCamera(index, open); });
    };
    t.StopCamera = [](IPelmora* h) { Guarded<void>([&] { BaseImpl::Of(h).StopCamera(); }); };
    // The table carries both switches as integers and the method takes booleans; any nonzero value
    // counts as true.
    t.SetStillMode = [](IPelmora* h, uint32_t index, int32_t still, int32_t flag) {
        Guarded<void>([&] { BaseImpl::Of(h).SetStillMode(index, still != 0, flag != 0); });
    };
    // The two unnamed parameters are accepted and ignored. waitHandle must be null or point to an
    // Event, since the cast below does not check it.
    t.GrabStill = [](IPelmora* h, PelmoraFrameInfo* destination, void* output, void* raw, void*,
                     uint32_t, uint32_t width, uint32_t height, int32_t bitCount,
                     void* waitHandle) -> int32_t {
        return Guarded<int32_t>([&] {
            BaseImpl& self = BaseImpl::Of(h);
            uint32_t index = 0;
            // The index handed on is that of the preview resolution; the stored still resolution
            // plays no part in this call.
            self.get_eSize(&index);
            // One width and height from the caller fill both pairs of size arguments.
            const StillResult r = self.GrabStill(output, raw, static_cast<uint32_t>(bitCount),
                                                 static_cast<Event*>(waitHandle), width, height,
                                                 width, height, index);
            // The frame information is copied whatever the status says, so the caller must look at
            // the return value before relying on it. A null destination just skips the copy.
            if (destination != nullptr) {
                *destination = r.info;
                // A nonzero width means the result carries its own size, which replaces the one in
                // the information. If info says 1920 by 1080 and the result 960 by 540, the caller
                // sees 960 by 540; with width 0 it sees 1920 by 1080.
                if (r.width != 0) {
                    destination->width = r.width;
                    destination->height = r.height;
                }
            }
            return r.status;
        });
    };

    using SI = IPelmoraStillImage;
    // From here on each companion's type and offset constant go together in every line of its
    // block. The explicit arguments choose the functions, and the table's type is deduced.
    FillUnknown<SI, kStill>(stillTable_);
    stillTable_.put_StillSize = &CSlot<SI, kStill, &BaseImpl::put_StillSize>::Call;
    stillTable_.get_StillSize = &CSlot<SI, kStill, &BaseImpl::get_StillSize>::Call;
    stillTable_.put_eStillSize = &CSlot<SI, kStill, &BaseImpl::put_eStillSize>::Call;
    stillTable_.get_eStillSize = &CSlot<SI, kStill, &BaseImpl::get_eStillSize>::Call;
    // A count of 0 goes with get_eStillSize and get_StillSize answering HrInvalidArg, so callers
    // should ask for the count first.
    stillTable_.get_StillResolutionNumber =
        &CSlot<SI, kStill, &BaseImpl::get_StillResolutionNumber>::Call;
    stillTable_.get_StillResolution = &CSlot<SI, kStill, &BaseImpl::get_StillResolution>::Call;

    using SN = IPelmoraSerialNumber;
    // This table and the internal, preset and version ones need no adapting: apart from the three
    // shared entries they consist of CSlot functions only.
    FillUnknown<SN, kSerial>(serialTable_);
    serialTable_.get_SerialNumber = &CSlot<SN, kSerial, &BaseImpl::get_SerialNumber>::Call;
    serialTable_.get_ModelName = &CSlot<SN, kSerial, &BaseImpl::get_ModelName>::Call;

    using IN = IPelmoraInternal;
    FillUnknown<IN, kInternal>(internalTable_);
    internalTable_.get_ResolutionParameter =
        &CSlot<IN, kInternal, &BaseImpl::get_ResolutionParameter>::Call;
    internalTable_.get_ResolutionParameterAt =
        &CSlot<IN, kInternal, &BaseImpl::get_ResolutionParameterAt>::Call;
    internalTable_.put_PipelineTriple = &CSlot<IN, kInternal, &BaseImpl::put_PipelineTriple>::Call;
    internalTable_.put_ModeExpoTime = &CSlot<IN, kInternal, &BaseImpl::put_ModeExpoTime>::Call;
    internalTable_.get_ModeExpoTime = &CSlot<IN, kInternal, &BaseImpl::get_ModeExpoTime>::Call;
    internalTable_.put_PipelineMode = &CSlot<IN, kInternal, &BaseImpl::put_PipelineMode>::Call;
    internalTable_.get_PipelineMode = &CSlot<IN, kInternal, &BaseImpl::get_PipelineMode>::Call;

    using PR = IPelmoraPreset;
    FillUnknown<PR, kPreset>(presetTable_);
    presetTable_.get_PresetCount = &CSlot<PR, kPreset, &BaseImpl::get_PresetCount>::Call;
    presetTable_.get_PresetName = &CSlot<PR, kPreset, &BaseImpl::get_PresetName>::Call;
    presetTable_.get_Preset = &CSlot<PR, kPreset, &BaseImpl::get_Preset>::Call;
    presetTable_.SavePreset = &CSlot<PR, kPreset, &BaseImpl::SavePreset>::Call;
    presetTable_.LoadPreset = &CSlot<PR, kPreset, &BaseImpl::LoadPreset>::Call;
    presetTable_.UpdatePreset = &CSlot<PR, kPreset, &BaseImpl::UpdatePreset>::Call;
    presetTable_.put_Presets = &CSlot<PR, kPreset, &BaseImpl::put_Presets>::Call;

    // The pipeline binding's reports, reachable only from inside the object.
    callbackTable_.OnExpoChanged = [](PelmoraImplCallback* s) { FromCallback(s).OnExpoChanged(); };
    // The report carries no values, so the current pair is read back from the object and passed
    // on. Both start at zero, so they are defined even if the getter writes nothing.
    callbackTable_.OnTempTintChanged = [](PelmoraImplCallback* s) {
        BaseImpl& self = FromCallback(s);
        int32_t temp = 0, tint = 0;
        self.get_TempTint(&temp, &tint);
        self.OnTempTintChanged(temp, tint);
    };
    // The array holds one gain for each of three channels, and its length has to agree with what
    // get_WhiteBalanceGain writes.
    callbackTable_.OnWbGainChanged = [](PelmoraImplCallback* s) {
        BaseImpl& self = FromCallback(s);
        int32_t g[3] = {};
        self.get_WhiteBalanceGain(g);
        self.OnWbGainChanged(g);
    };
    callbackTable_.OnChromeChanged = [](PelmoraImplCallback* s) {
        FromCallback(s).OnChromeChanged();
    };
    // Works like the gain report, but with 16-bit values: read three, then forward them.
    callbackTable_.OnBlackBalanceDone = [](PelmoraImplCallback* s) {
        BaseImpl& self = FromCallback(s);
        uint16_t v[3] = {};
        self.get_BlackBalance(v);
        self.OnBlackBalanceDone(v);
    };
    callbackTable_.OnFfcDone = [](PelmoraImplCallback* s) { FromCallback(s).OnFfcDone(); };
    callbackTable_.OnDfcDone = [](PelmoraImplCallback* s) { FromCallback(s).OnDfcDone(); };

    using VE = IPelmoraVersion;
    // The callback table above gets no such call: it has no QueryInterface, AddRef or Release set
    // here, and its functions find the object through FromCallback instead.
    FillUnknown<VE, kVersion>(versionTable_);
    versionTable_.get_FwVersion = &CSlot<VE, kVersion, &BaseImpl::get_FwVersion>::Call;
    versionTable_.get_HwVersion = &CSlot<VE, kVersion, &BaseImpl::get_HwVersion>::Call;
    versionTable_.get_ProductionDate = &CSlot<VE, kVersion, &BaseImpl::get_ProductionDate>::Call;
    versionTable_.get_FpgaVersion = &CSlot<VE, kVersion, &BaseImpl::get_FpgaVersion>::Call;
    versionTable_.get_Revision = &CSlot<VE, kVersion, &BaseImpl::get_Revision>::Call;

    using ST = IPelmoraST4;
    FillUnknown<ST, kSt4>(st4Table_);
    st4Table_.ST4PlusGuide = &CSlot<ST, kSt4, &BaseImpl::ST4PlusGuide>::Call;
    // The main table returns the method's number as it is, while this interface answers with a
    // code: 1 becomes HrOk, 0 becomes HrFalse. Negative values, including those Guarded makes from
    // an exception, pass through unchanged, so they have to be tested first.
    st4Table_.ST4PlusGuideState = [](IPelmoraST4* self) -> HRESULT {
        IPelmora* h = CompanionUnknown<IPelmoraST4, kSt4>::Main(self);
        const HRESULT r = Guarded<HRESULT>([&] { return BaseImpl::Of(h).ST4PlusGuideState(); });
        return r < 0 ? r : (r != 0 ? HrOk : HrFalse);
    };

    // Each interface in the header gets its table here. A companion left out of this list would
    // have a filled table that no caller can reach.
    PelmoraObjectHeader& hd = handle_.header;
    hd.main.vtbl = &table_;
    hd.stillImage.vtbl = &stillTable_;
    hd.serialNumber.vtbl = &serialTable_;
    hd.internal.vtbl = &internalTable_;
    hd.preset.vtbl = &presetTable_;
    hd.implCallback.vtbl = &callbackTable_;
    hd.version.vtbl = &versionTable_;
    hd.st4.vtbl = &st4Table_;
}

} // namespace pelmora
