// Colour quantisation to 2, 16 or 256 colours with a neural-network palette, and palette expansion.
#pragma once

#include "image/PackedDib.h"

#include <array>
#include <cstdint>
#include <vector>

// Working state of one quantisation: a network of n neurons learnt from the
// bytes of a 24-bit image, then sorted by green for the nearest-colour search.
class NeuQuantNet {
public:
    // sample: the pixel rows of a 24-bit image read as one byte sequence.
    NeuQuantNet(const uint8_t* sample, int64_t length, int networkSize);

    void Learn();
    // Unbiases the network (8-bit components, index = position); call after Learn.
    void Unbias();
    void BuildIndex();
    // Palette index of the nearest neuron, -1 when none lies within the start distance.
    int SearchIndex(int blue, int green, int red) const;

    // Neuron i as blue, green, red, index.
    const std::array<int32_t, 4>& Neuron(int i) const { return network_[size_t(i)]; }
    int Size() const { return size_; }

private:
    int Contest(int32_t b, int32_t g, int32_t r);
    void AlterSingle(int32_t alpha, int i, int32_t b, int32_t g, int32_t r);
    void AlterNeighbours(int rad, int i, int32_t b, int32_t g, int32_t r);

    const uint8_t* sample_;
    int64_t length_;
    int size_;
    int sampleFactor_ = 10;
    std::vector<std::array<int32_t, 4>> network_;
    std::vector<int32_t> bias_;
    std::vector<int32_t> frequency_;
    std::vector<int32_t> radiusPower_;
    std::array<int32_t, 256> greenIndex_{};
};

// Replacing: target 1, 4 or 8 reduces the image to a palette image of 2^target
// colours; target 24 expands a palette image. 0 when the image already has the
// target bit count, for other bit counts or targets, or no memory (the
// caller's image is then unchanged).
int QuantizeDibColors(PackedDibPtr& dib, int targetBits);
