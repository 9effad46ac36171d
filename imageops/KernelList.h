// The user's kernels: a kernel record that owns its arrays, and the two ordered lists the
// kernel page keeps (convolution kernels and structuring elements) with their built-in defaults.
#pragma once

#include "imageops/Kernel.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// A kernel with its own offsets, weights and name; kernel() views them as a KERNAL for the
// operations (valid while this object lives and is not changed).
class OwnedKernel {
public:
    OwnedKernel() = default;
    OwnedKernel(int32_t width, int32_t height, int32_t anchorX, int32_t anchorY, int32_t bias,
                std::vector<KernelPoint> points, std::vector<int32_t> weights, std::u16string name);
    // A copy of any kernel record, its arrays copied.
    static OwnedKernel CopyOf(const KERNAL& kernel);

    KERNAL kernel() const;
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    int32_t anchorX() const { return m_anchorX; }
    int32_t anchorY() const { return m_anchorY; }
    int32_t bias() const { return m_bias; }
    const std::vector<KernelPoint>& points() const { return m_points; }
    const std::vector<int32_t>& weights() const { return m_weights; }
    const std::u16string& name() const { return m_name; }
    QString displayName() const;
    bool operator==(const OwnedKernel& o) const;

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_anchorX = 0;
    int32_t m_anchorY = 0;
    int32_t m_bias = 0;
    std::vector<KernelPoint> m_points;
    std::vector<int32_t> m_weights; // one per point
    std::u16string m_name;
};

using KernelList = std::vector<OwnedKernel>;

// The list box order: names compared without regard to case.
bool KernelNameBefore(const QString& a, const QString& b);
// Where a kernel of that name goes in a list kept in that order (after equal names).
size_t SortedKernelPosition(const KernelList& list, const QString& name);
// The position of the kernel whose name equals name without regard to case; -1 when none.
int32_t FindKernelByName(const KernelList& list, const QString& name);

// The built-in kernels the lists start with, in list order: the structuring elements and the
// convolution kernels.
KernelList DefaultStructuringElements();
KernelList DefaultConvolutionKernels();
