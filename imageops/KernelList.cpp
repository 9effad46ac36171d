// Owned kernel records, the kernel lists' order and their built-in defaults.
#include "imageops/KernelList.h"

#include <algorithm>

OwnedKernel::OwnedKernel(int32_t width, int32_t height, int32_t anchorX, int32_t anchorY,
                         int32_t bias, std::vector<KernelPoint> points,
                         std::vector<int32_t> weights, std::u16string name)
    : m_width(width), m_height(height), m_anchorX(anchorX), m_anchorY(anchorY), m_bias(bias),
      m_points(std::move(points)), m_weights(std::move(weights)), m_name(std::move(name))
{
    // Enforces one weight per point whatever the caller passed: missing weights become 0 and
    // surplus ones are dropped. Code that walks both arrays by one index depends on this.
    m_weights.resize(m_points.size(), 0);
}

OwnedKernel OwnedKernel::CopyOf(const KERNAL& k)
{
    const size_t n = size_t(std::max(k.pointCount, 0));
    // A null points pointer gives an empty range, and the constructor then cuts the weights to
    // match. A negative point count was already turned into 0 above.
    std::vector<KernelPoint> points(k.points, k.points + (k.points ? n : 0));
    std::vector<int32_t> weights(n, 0);
    if (k.weights)
        std::copy(k.weights, k.weights + n, weights.begin());
    return OwnedKernel(k.width, k.height, k.anchorX, k.anchorY, k.bias, std::move(points),
                       std::move(weights), k.name ? std::u16string(k.name) : std::u16string());
}

// Copies the numbers but lends the arrays and the name, so calling it on a temporary leaves
// dangling pointers once the statement ends.
KERNAL OwnedKernel::kernel() const
{
    return KERNAL{
        m_width, m_height,        m_anchorX,      m_anchorY,       int32_t(m_points.size()),
        m_bias,  m_points.data(), m_name.c_str(), m_weights.data()};
}

QString OwnedKernel::displayName() const
{
    return QString::fromStdU16String(m_name);
}

bool OwnedKernel::operator==(const OwnedKernel& o) const
{
    // KernelPoint has no equality operator, so its fields are compared here. The four-iterator
    // form of std::equal also returns false when the lengths differ.
    auto samePoints = [&] {
        return std::equal(m_points.begin(), m_points.end(), o.m_points.begin(), o.m_points.end(),
                          [](const KernelPoint& a, const KernelPoint& b) {
                              return a.dx == b.dx && a.dy == b.dy;
                          });
    };
    return m_width == o.m_width && m_height == o.m_height && m_anchorX == o.m_anchorX &&
           m_anchorY == o.m_anchorY && m_bias == o.m_bias && samePoints() &&
           m_weights == o.m_weights && m_name == o.m_name;
}

bool KernelNameBefore(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

// Stops at the first entry that sorts after name, so the list must already be in order. For "cross
// 3x3" in a list of "Cross 3x3", "Ring 3x3" the result is 1; past the last entry it is the list's
// size.
size_t SortedKernelPosition(const KernelList& list, const QString& name)
{
    size_t at = 0;
    while (at < list.size() && !KernelNameBefore(name, list[at].displayName()))
        ++at;
    return at;
}

int32_t FindKernelByName(const KernelList& list, const QString& name)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (QString::compare(list[i].displayName(), name, Qt::CaseInsensitive) == 0)
            return int32_t(i);
    return -1;
}

namespace {

// Keeps the order of the indexes and does not sort, so the callers must write them in list order.
// An index without a record is skipped.
KernelList CopiesOf(std::initializer_list<int> indexes)
{
    KernelList list;
    for (int index : indexes)
        if (const KERNAL* k = GetPredefinedKernel(index))
            list.push_back(OwnedKernel::CopyOf(*k));
    return list;
}

} // namespace

KernelList DefaultStructuringElements()
{
    return CopiesOf({1, 2, 4, 5, 21, 22, 23, 24, 28});
}

KernelList DefaultConvolutionKernels()
{
    // Ordered by name rather than by index, which SortedKernelPosition needs: "higauss" (9 to 11)
    // sorts before "hipass" (6 to 8), and "sculpt " (27) follows "laplace" (15 to 17).
    return CopiesOf({9,  10, 11, 6,  7,  8,  12, 13, 14, 15, 16, 17, 27,
                     32, 33, 34, 35, 36, 37, 39, 40, 41, 42, 43, 44});
}
