// Reading and writing the kernel files, every count checked against the bytes present.
#include "imageops/KernelFiles.h"

#include "platform/win/FileByName.h"
#include "platform/win/WholeFileWrite.h"
#include <QFile>
#include <QtEndian>

#include <optional>

namespace {

// A kernel count is not negative, so -1 in the first integer cannot be confused with the count
// that opens the older layout.
constexpr int32_t FormatMark = -1;
// The smallest kernel record: six integers and a name length.
constexpr int64_t MinRecordBytes = 7 * 4;

// A cursor over the file's bytes. Int checks the bytes left by itself; Take does not, so its
// caller must compare the count with left() first.
class Reader {
public:
    // Keeps a reference, so the byte array must outlive the reader.
    explicit Reader(const QByteArray& bytes) : m_bytes(bytes) {}
    int64_t left() const { return m_bytes.size() - m_at; }
    std::optional<int32_t> Int()
    {
        if (left() < 4)
            return std::nullopt;
        const int32_t v = qFromLittleEndian<int32_t>(m_bytes.constData() + m_at);
        m_at += 4;
        return v;
    }
    // The result points into the byte array and has no terminator of its own; use it together with
    // the count.
    const char* Take(int64_t count)
    {
        const char* p = m_bytes.constData() + m_at;
        m_at += count;
        return p;
    }

private:
    const QByteArray& m_bytes;
    int64_t m_at = 0;
};

// A kernel's frame is a small rectangle (the editor makes them up to 9 x 9) and holds its
// anchor and every point: the operations then never reach further than the frame.
constexpr int32_t MaxFrameSide = 64;

// Reads only the first four fields: width, height and the anchor.
bool FrameHolds(const int32_t (&f)[6], const std::vector<KernelPoint>& points)
{
    const int32_t w = f[0], h = f[1], ax = f[2], ay = f[3];
    if (w < 1 || h < 1 || w > MaxFrameSide || h > MaxFrameSide || ax < 0 || ax >= w || ay < 0 ||
        ay >= h)
        return false;
    for (const KernelPoint& p : points) {
        // Offsets come from the file and may be any 32-bit value, so the sums are made in 64 bits
        // to avoid overflow. With anchor 1, 1 the point dx -1, dy 1 lands on column 0, row 0.
        const int64_t column = int64_t(p.dx) + ax, row = int64_t(ay) - p.dy;
        if (column < 0 || column >= w || row < 0 || row >= h)
            return false;
    }
    return true;
}

// Reads one record in file order and returns nothing as soon as a part does not fit. The reader
// may then stand in the middle of the record, so the caller has to give up the whole file.
std::optional<OwnedKernel> ReadRecord(Reader& in, bool current)
{
    // In file order: width, height, anchor x, anchor y, point count, bias.
    int32_t fields[6];
    for (int32_t& f : fields) {
        const std::optional<int32_t> v = in.Int();
        if (!v)
            return std::nullopt;
        f = *v;
    }
    const int32_t n = fields[4];
    // The points and the weights must both be there: 12 bytes a point, beside the name.
    if (n < 0 || int64_t(n) * 12 > in.left())
        return std::nullopt;
    std::vector<KernelPoint> points(size_t(n), KernelPoint{0, 0});
    for (KernelPoint& p : points) {
        // Dereferenced without a test because the size check above covers all the points. dx and
        // dy are read in separate statements to fix their order.
        p.dx = *in.Int();
        p.dy = *in.Int();
    }
    const std::optional<int32_t> length = in.Int();
    if (!length || *length < 0)
        return std::nullopt;
    // The length counts UTF-16 units of two bytes in the current layout and single bytes in the
    // older one. It is widened first so that doubling cannot overflow.
    const int64_t nameBytes = current ? int64_t(*length) * 2 : int64_t(*length);
    // Checks the name and the weights after it together, which covers both Take and the weight
    // loop below.
    if (nameBytes + int64_t(n) * 4 > in.left())
        return std::nullopt;
    std::u16string name;
    const char* text = in.Take(nameBytes);
    if (current) {
        name.resize(size_t(*length));
        for (int32_t i = 0; i < *length; ++i)
            name[size_t(i)] = char16_t(qFromLittleEndian<uint16_t>(text + 2 * i));
    } else {
        // Single bytes of the writer's code page: Latin-1 holds the names it wrote.
        name = QString::fromLatin1(text, *length).toStdU16String();
    }
    // With size_t(n) instead of the static_cast this line would declare a function, not a vector.
    std::vector<int32_t> weights(static_cast<size_t>(n));
    for (int32_t& w : weights)
        w = *in.Int();
    if (!FrameHolds(fields, points))
        return std::nullopt;
    // The point count, fields[4], is not passed on; the kernel derives it from its points.
    return OwnedKernel(fields[0], fields[1], fields[2], fields[3], fields[5], std::move(points),
                       std::move(weights), std::move(name));
}

void PutInt(QByteArray& out, int32_t v)
{
    char b[4];
    qToLittleEndian<int32_t>(v, b);
    out.append(b, 4);
}

} // namespace

// The first integer selects the layout: the mark means that the count follows, anything else is
// itself the count. One bad record discards the kernels already decoded.
KernelFileContents DecodeKernelFile(const QByteArray& bytes)
{
    Reader in(bytes);
    const std::optional<int32_t> first = in.Int();
    if (!first)
        return {KernelFileStatus::Damaged, {}};
    const bool current = *first == FormatMark;
    std::optional<int32_t> count = current ? in.Int() : first;
    if (!count)
        return {KernelFileStatus::Damaged, {}};
    if (*count < 0)
        return {KernelFileStatus::Read, {}};
    // Bounds the reserve below by the file's size: a count of 1000 needs at least 28000 bytes
    // left.
    if (int64_t(*count) * MinRecordBytes > in.left())
        return {KernelFileStatus::Damaged, {}};
    KernelFileContents out{KernelFileStatus::Read, {}};
    out.kernels.reserve(size_t(*count));
    for (int32_t i = 0; i < *count; ++i) {
        std::optional<OwnedKernel> k = ReadRecord(in, current);
        if (!k)
            return {KernelFileStatus::Damaged, {}};
        out.kernels.push_back(std::move(*k));
    }
    return out;
}

// Writes the fields in the order ReadRecord takes them, so the two must change together. An empty
// list gives eight bytes, the mark and 0.
QByteArray EncodeKernelFile(const KernelList& kernels)
{
    QByteArray out;
    PutInt(out, FormatMark);
    PutInt(out, int32_t(kernels.size()));
    for (const OwnedKernel& k : kernels) {
        PutInt(out, k.width());
        PutInt(out, k.height());
        PutInt(out, k.anchorX());
        PutInt(out, k.anchorY());
        PutInt(out, int32_t(k.points().size()));
        PutInt(out, k.bias());
        for (const KernelPoint& p : k.points()) {
            PutInt(out, p.dx);
            PutInt(out, p.dy);
        }
        PutInt(out, int32_t(k.name().size()));
        for (char16_t c : k.name()) {
            char b[2];
            qToLittleEndian<uint16_t>(uint16_t(c), b);
            out.append(b, 2);
        }
        for (int32_t w : k.weights())
            PutInt(out, w);
    }
    return out;
}

// An existing but empty file is reported as Damaged, not Missing, since the decoder finds no first
// integer.
KernelFileContents ReadKernelFile(const QString& path)
{
    QFile file;
    if (!OpenFileByName(file, path, QIODevice::ReadOnly))
        return {KernelFileStatus::Missing, {}};
    return DecodeKernelFile(file.readAll());
}

bool WriteKernelFile(const QString& path, const KernelList& kernels, QString* error)
{
    return WriteWholeFile(path, EncodeKernelFile(kernels), error);
}
