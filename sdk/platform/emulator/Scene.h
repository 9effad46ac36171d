// Scene: the synthetic picture an emulated camera sees, rendered into its raw Bayer format.
#pragma once

#include <cstdint>
#include <span>

namespace pelmora::emu {

// One frame's view of the scene. Coordinates are output pixels of the
// current readout; `bin` sensor pixels make one output pixel.
struct SceneView {
    uint32_t sensorWidth = 0;
    uint32_t sensorHeight = 0;
    uint32_t left = 0; // output pixels from the readout's full-frame origin
    uint32_t top = 0;
    uint32_t bin = 1;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bytesPerPixel = 1; // 2: little-endian samples of bitDepth bits
    uint32_t bitDepth = 8;
    uint8_t bayer = 1;    // 0 GBRG, 1 RGGB, 2 BGGR, 3 GRBG
    uint64_t frame = 0;   // drives the motion
    // Where the field sits on the scene, in sensor pixels (a moving stage); 0 keeps it still.
    float panU = 0.0f;
    float panV = 0.0f;
    double signal = 1.0;  // exposure x gain relative to a well-exposed frame
    double gain = 1.0;    // analog gain (noise grows with it)
    double defocus = 0.0; // blur of every edge, in sensor pixels
    // Sensitivity of the red, green and blue sites. A real colour sensor answers more to green;
    // the camera's colour-balance factors undo exactly this.
    float response[3] = {1.0f, 1.0f, 1.0f};
    // A sensor without a colour filter: every site sees the scene's luminance; bayer and
    // response are not used.
    bool mono = false;
    // The colour matrix of a camera's own image processor, row-major: each site records its
    // row of the matrix over the three balanced colours of its pixel, as the processor's
    // output has them. The identity leaves every site its own colour.
    float mix[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
};

// Whether a view's colour matrix is the identity.
bool PlainMix(const SceneView& view);

// The site sensitivities that the colour-balance factors (R, G, B; any common scale) make
// neutral: each channel's response is the green factor over its own. Factors that are not all
// positive leave the response flat.
void SetBalancedResponse(SceneView& view, const int32_t factors[3]);

// The field's place on the scene at a frame, for a stage sweeping back and forth: a quarter
// of the sensor's width either way, and a sixth of its height at a third of the speed.
void StagePath(uint64_t frame, uint32_t sensorWidth, uint32_t sensorHeight, float& panU,
               float& panV);

// Writes width x height samples into out (width * height * bytesPerPixel bytes).
// The scene: a colour gradient, a rotating 48-spoke star with a fine centre,
// a grey step wedge, colour bars, a line-pitch target, an orientation mark
// (an "F" in the top-right corner) and a bright spot moving across.
void RenderScene(const SceneView& view, std::span<uint8_t> out);

// What a camera with its own image processor reports beside each frame: the red, green and
// blue sums over a rectangle of the rendered samples, as if every pixel had all three colours
// (each colour's site sum times the pixels per site of that colour), at the sensor's native
// bit depth. The rectangle (x, y, width, height) counts rows from the frame's foot, as the
// pipeline reads the frame; it is limited to the frame. False when nothing is left of it.
bool SumRectColours(const SceneView& view, std::span<const uint8_t> samples, uint32_t x, uint32_t y,
                    uint32_t width, uint32_t height, uint32_t nativeDepth, int64_t sums[3]);

} // namespace pelmora::emu
