// Binds the camera SDK by name: the prefixed conversion and UART calls, the plain helpers.
#include "app/CameraSdkBinding.h"

#include <cstdio>

// Loads the camera SDK at run time and fills a table of function pointers looked up by name.
// BindCameraSdk clears the table, loads the library and asks it for its name prefix;
// BindSdkFunction then joins that prefix to each short name. The plain helpers are looked up under
// their full names, and one of them may supply the auto-exposure limits. Only a library that does
// not load makes the binding fail: an absent function just leaves its pointer null, so callers
// must test a pointer before using it.
void* BindSdkFunction(const LoadedLibrary& sdk, const char* shortName, const char* prefix)
{
    char name[256];
    const int n = std::snprintf(name, sizeof name, "%s_%s", prefix ? prefix : "", shortName);
    // snprintf returns the length the whole name needs without its NUL, so 255 fits and 256 does
    // not. A cut name is never looked up, as it could match another function.
    if (n < 0 || size_t(n) >= sizeof name)
        return nullptr;
    return FindLibrarySymbol(sdk, name);
}

bool BindCameraSdk(const QString& fileName, const QString& programFolder, CameraSdkBinding& binding,
                   QString& fatalMessage)
{
    // Clearing first drops pointers and limits of an earlier binding, so after a failed load
    // nothing points into the old library.
    binding = CameraSdkBinding{};
    binding.library = LoadLibraryBesideProgram(fileName, programFolder);
    if (!binding.library) {
        fatalMessage = LibraryMissingMessage(fileName);
        return false;
    }
    const LoadedLibrary& sdk = binding.library;
    const auto prefixFn = reinterpret_cast<PfnDllPrefix>(FindLibrarySymbol(sdk, "DllPrefix"));
    const char* prefix = prefixFn ? prefixFn() : nullptr;
    // Without a prefix none of these names can be formed: the camera, open and region calls all
    // stay null, while the helpers below are still bound and the result is still true.
    if (prefix) {
        // The lookup goes by name alone and the cast is unchecked, so each function type must
        // match the SDK's export exactly.
        binding.deBayerV2 =
            reinterpret_cast<PfnDeBayerV2>(BindSdkFunction(sdk, "deBayerV2", prefix));
        binding.writeUart =
            reinterpret_cast<PfnWriteUart>(BindSdkFunction(sdk, "write_UART", prefix));
        binding.readUart = reinterpret_cast<PfnUart>(BindSdkFunction(sdk, "read_UART", prefix));
        binding.getRealExpoTime =
            reinterpret_cast<PfnGetU32>(BindSdkFunction(sdk, "get_RealExpoTime", prefix));
        binding.getExpoAGain =
            reinterpret_cast<PfnGetU16>(BindSdkFunction(sdk, "get_ExpoAGain", prefix));
        binding.getChrome = reinterpret_cast<PfnGetI32>(BindSdkFunction(sdk, "get_Chrome", prefix));
        binding.getSerialNumber =
            reinterpret_cast<PfnGetSerial>(BindSdkFunction(sdk, "get_SerialNumber", prefix));
        binding.getField = reinterpret_cast<PfnGetField>(BindSdkFunction(sdk, "get_Field", prefix));
        binding.getESize = reinterpret_cast<PfnGetU32>(BindSdkFunction(sdk, "get_eSize", prefix));
        binding.getPixelSize =
            reinterpret_cast<PfnGetPixelSize>(BindSdkFunction(sdk, "get_PixelSize", prefix));
        binding.getResolutionRatio =
            reinterpret_cast<PfnGetRatio>(BindSdkFunction(sdk, "get_ResolutionRatio", prefix));
        CameraOpenCalls& open = binding.openCalls;
        open.getRoi =
            reinterpret_cast<decltype(open.getRoi)>(BindSdkFunction(sdk, "get_Roi", prefix));
        open.getOption =
            reinterpret_cast<decltype(open.getOption)>(BindSdkFunction(sdk, "get_Option", prefix));
        open.putOption =
            reinterpret_cast<decltype(open.putOption)>(BindSdkFunction(sdk, "put_Option", prefix));
        open.putMaxAutoExpoTimeAGain = reinterpret_cast<decltype(open.putMaxAutoExpoTimeAGain)>(
            BindSdkFunction(sdk, "put_MaxAutoExpoTimeAGain", prefix));
        open.getTemperature = reinterpret_cast<decltype(open.getTemperature)>(
            BindSdkFunction(sdk, "get_Temperature", prefix));
        open.putHz = reinterpret_cast<decltype(open.putHz)>(BindSdkFunction(sdk, "put_HZ", prefix));
        open.ioControl =
            reinterpret_cast<decltype(open.ioControl)>(BindSdkFunction(sdk, "IoControl", prefix));
        CameraRegionCalls& regions = binding.regionCalls;
        const auto bindRect = [&](const char* name) {
            return reinterpret_cast<CameraRegionCalls::GetRect>(BindSdkFunction(sdk, name, prefix));
        };
        const auto bindPutRect = [&](const char* name) {
            return reinterpret_cast<CameraRegionCalls::PutRect>(BindSdkFunction(sdk, name, prefix));
        };
        regions.getExposure = bindRect("get_AEAuxRect");
        regions.getWhiteBalance = bindRect("get_AWBAuxRect");
        regions.getBlackBalance = bindRect("get_ABBAuxRect");
        regions.putExposure = bindPutRect("put_AEAuxRect");
        regions.putWhiteBalance = bindPutRect("put_AWBAuxRect");
        regions.putBlackBalance = bindPutRect("put_ABBAuxRect");
        // The region calls share three pointers with the open calls, so open has to be filled
        // before this point.
        regions.getRoi = open.getRoi;
        regions.putRoi =
            reinterpret_cast<decltype(regions.putRoi)>(BindSdkFunction(sdk, "put_Roi", prefix));
        regions.getOption = open.getOption;
        regions.putOption = open.putOption;
        regions.getHFlip =
            reinterpret_cast<decltype(regions.getHFlip)>(BindSdkFunction(sdk, "get_HFlip", prefix));
        regions.getVFlip =
            reinterpret_cast<decltype(regions.getVFlip)>(BindSdkFunction(sdk, "get_VFlip", prefix));
        regions.getAfParam = reinterpret_cast<decltype(regions.getAfParam)>(
            BindSdkFunction(sdk, "get_AfParam", prefix));
    }
    // These exports carry no prefix and are therefore bound outside the block above.
    binding.putPrivateFlag =
        reinterpret_cast<PfnPutPrivateFlag>(FindLibrarySymbol(sdk, "DllputPrivateFlag"));
    binding.getPrivateFlag =
        reinterpret_cast<PfnGetPrivateFlag>(FindLibrarySymbol(sdk, "DllgetPrivateFlag"));
    binding.getDefAE = reinterpret_cast<PfnGetDefAE>(FindLibrarySymbol(sdk, "DllGetDefAE"));
    binding.awbOnce = reinterpret_cast<PfnAwbOnce>(FindLibrarySymbol(sdk, "DllAwbOnce"));

    if (binding.getDefAE) {
        int expoTime = 0;
        uint16_t gain = 0;
        // A negative result is a failure and keeps the default limits, whatever the call left in
        // the two variables.
        if (binding.getDefAE(&expoTime, &gain) >= 0) {
            // Microseconds become whole milliseconds, rounded down: 350000 gives 350.
            binding.defaultAeMaxExpTimeMs = expoTime / 1000;
            binding.defaultAeMaxGain = gain;
        }
    }
    return true;
}
