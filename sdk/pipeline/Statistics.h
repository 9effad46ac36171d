// Brightness of the auto-exposure rectangle, relative rectangles, and the frame histograms.
#pragma once

#include "sdk/pipeline/Pl.h"

#include <cstdint>

namespace pel {

// What the pipeline reads of the binding's record of a grabbed frame.
struct FrameInfo {
    uint32_t expoTime;      // microseconds the frame was exposed
    uint16_t expoGain;      // analog gain, percent
    uint32_t brightness[2]; // measured by the camera: [0] when aePercent is 0 or 100, else [1]
    // Samples each delivered pixel sums (binning by sum after the measure); 0 or 1: none.
    uint32_t summed = 0;
    // A summed pixel stops at the largest sample value (the saturating sum); false: it keeps the
    // whole sum in its two bytes (the plain sum of raw frames).
    bool summedSaturates = true;
};

// Mean brightness 0..255 of the rectangle (right, bottom exclusive) of a bottom-up frame of
// width x height samples without padding, or -1 when the rectangle is empty inside the frame.
// With trailer the sums come from the IspStatsTrailer right after the samples.
int32_t GetAverageIntensityByte(int32_t width, int32_t height, const PlRect* rect, uint8_t depth,
                                bool trailer, const uint8_t* samples);
int32_t GetAverageIntensityUshort(int32_t width, int32_t height, const PlRect* rect, uint8_t depth,
                                  bool trailer, const uint16_t* samples);
// Mean brightness 0..255 of the rectangle of a bottom-up frame as its picture binned by sums of
// `summed` samples shows it: each sample counts `summed` times, up to `ceiling` (a pixel of the
// saturating sum stops at the largest sample value). Brought to 8 bits as the readers above;
// -1 when the rectangle is empty inside the frame.
int32_t GetSummedIntensityByte(int32_t width, int32_t height, const PlRect* rect, uint32_t summed,
                               const uint8_t* samples);
int32_t GetSummedIntensityUshort(int32_t width, int32_t height, const PlRect* rect, uint8_t depth,
                                 uint32_t summed, uint32_t ceiling, const uint16_t* samples);
// Packed 4:2:2: format 6 keeps both lumas of a pixel pair in the pair's last two bytes, format 11
// keeps each pixel's luma in its second byte; luma is weighted by the BT.601 table.
int32_t GetAverageIntensityYuv(int32_t width, int32_t height, const PlRect* rect,
                               const uint8_t* samples, const int32_t luma[256], bool trailer,
                               uint8_t formatIndex, uint8_t depth);
// Mean of the samples x 3/2.
int32_t GetAverageIntensityByteScaled(int32_t width, int32_t height, const PlRect* rect,
                                      const uint8_t* samples);

// Measures the processed frame and runs one auto-exposure step under paramMutex. Returns the
// camera event to raise: 13 stable (or one-shot finished stable), 14 one-shot ended short of the
// target, 0 none. frame holds the samples the reader of pixelFormatIndex expects (with the
// trailer when the camera has its own processor); roi is the frame's sensor region or null.
template <typename Sample>
uint32_t PL_MeasureBrightness(PL<Sample>* pl, const uint8_t* frame, const PlRect* roi,
                              const FrameInfo* info);

// Relative rectangle {left, top, right, bottom} in 1e-7 of the raw frame to pixels; the
// result never reaches the last column or row.
template <typename Sample>
void PL_RectFromRelative(const PL<Sample>* pl, PlRect* pixels, const int32_t relative[4]);

// Counts a processed frame (bitmap rows, output byte order) into 256 bins per table; with
// normalise, stores the fractions into histogram under histMutex. Mono counts sample 0 only.
template <typename Sample>
void PL_BuildHistogram(PL<Sample>* pl, bool mono, const Sample* frame, int32_t width,
                       int32_t height, bool normalise, uint32_t countsY[256], uint32_t countsR[256],
                       uint32_t countsG[256], uint32_t countsB[256]);

// Adds the counts of rows of a processed frame to the tables (no zeroing, no normalising).
template <typename Sample>
void CountHistogram(const PL<Sample>* pl, bool mono, const Sample* frame, int32_t width,
                    int32_t height, uint32_t countsY[256], uint32_t countsR[256],
                    uint32_t countsG[256], uint32_t countsB[256]);

// Full-depth counts (2^bitDepth bins a table) handed to hook once.
template <typename Sample>
void PL_FrameHistogram(const PL<Sample>* pl, const Sample* frame, int32_t width, int32_t height,
                       bool mono, FrameHook hook, void* hookContext);

// Level-range trailer of mono frames: offsets of its fields.
constexpr std::size_t kTrailerHistogram = 64;
constexpr std::size_t kTrailerLow = 2112;
constexpr std::size_t kTrailerHigh = 2120;
constexpr std::size_t kTrailerHistogramValid = 2128;
constexpr std::size_t kTrailerLevelsValid = 2129;
constexpr std::size_t kTrailerBytes = 2130;

// The trailer's 256 counts, each divided by width x height, into all four histograms; nothing
// when the trailer's histogram bit is clear.
void ReadHistogramTrailer(const uint8_t* trailer, int32_t width, int32_t height,
                          float histogram[4][256]);

} // namespace pel
