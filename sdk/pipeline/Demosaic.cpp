// Demosaic dispatch: the installed callback replaces every built-in method.
#include "sdk/pipeline/Demosaic.h"

#include "sdk/pipeline/DemosaicBilinear.h"
#include "sdk/pipeline/DemosaicDirectional.h"
#include "sdk/pipeline/DemosaicFrame.h"
#include "sdk/pipeline/DemosaicVng.h"

namespace pel {

namespace {

// Routes a raw mosaic frame to one demosaic method and returns after the first that applies. Both
// PL_Demosaic overloads end in the same template, so 8-bit and 16-bit frames follow the same
// rules. An installed callback wins over the method number, and the bilinear method catches
// whatever is not handled before it.
template <typename T>
void Dispatch(const DemosaicSetup<T>& s, uint8_t pattern, const uint8_t* map, uint8_t method,
              int32_t w, int32_t h, const T* in, T* out)
{
    if (s.callback != nullptr) {
        // The callback is told the pattern as a four-character code and gets neither the channel
        // map, the samples per pixel nor the row direction.
        s.callback(DemosaicFourcc(pattern), w, h, in, out, s.bitDepth, s.context);
        return;
    }
    switch (method) {
    case 1:
        DemosaicVng(pattern, map, w, h, in, out, s.bitDepth, s.bytesPerPixel, s.upsideDown);
        return;
    case 2:
        DemosaicDirectional(pattern, map, w, h, in, out, s.bitDepth, s.bytesPerPixel, s.upsideDown);
        return;
    case 3:
        // This method needs work images owned by the caller, so a null pointer has to be ruled out
        // before the dereference.
        if (s.homogeneity != nullptr) {
            DemosaicHomogeneity(*s.homogeneity, pattern, map, w, h, in, out, s.bitDepth, s.colorBgr,
                                s.bytesPerPixel, s.upsideDown);
            return;
        }
        break; // no work images given: the default method still yields a picture
    default:
        break;
    }
    DemosaicBilinear(pattern, map, w, h, in, out, s.bitDepth, s.bytesPerPixel, s.upsideDown);
}

} // namespace

void PL_Demosaic(const DemosaicSetup<uint8_t>& setup, uint8_t pattern, const uint8_t* channelMap,
                 uint8_t method, int32_t width, int32_t height, const uint8_t* input,
                 uint8_t* output)
{
    Dispatch(setup, pattern, channelMap, method, width, height, input, output);
}

void PL_Demosaic(const DemosaicSetup<uint16_t>& setup, uint8_t pattern, const uint8_t* channelMap,
                 uint8_t method, int32_t width, int32_t height, const uint16_t* input,
                 uint16_t* output)
{
    Dispatch(setup, pattern, channelMap, method, width, height, input, output);
}

} // namespace pel
