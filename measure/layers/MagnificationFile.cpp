// Reading and writing the ".magn" file of the magnification table.
#include "measure/layers/MagnificationFile.h"

#include "libsrc/md5/Md5.h"
#include "platform/win/FileByName.h"
#include "platform/win/FileNameText.h"
#include "platform/win/WholeFileWrite.h"

#include <QFile>

#include <cstring>
#include <vector>

namespace {

// Turns the magnification table into its file image and back: an entry block, a 4-byte active
// index and a 16-byte MD5 over both. On reading, the file size alone picks one of four layouts,
// the digest is checked before the table is touched, and older entries are copied field by field
// into a cleared table. Writing knows just the current layout, so an old file changes format once
// it is saved. The stored structs mirror bytes on disk, so their field order and sizes must stay
// as they are.
struct WideEntry {
    char16_t name[32];
    double resolution;
};
static_assert(sizeof(WideEntry) == 72);

struct IntEntry {
    char16_t name[32];
    int32_t resolution;
};
static_assert(sizeof(IntEntry) == 68);

struct AnsiEntry {
    char name[32];
    int32_t resolution;
};
static_assert(sizeof(AnsiEntry) == 36);

// Reads an entry block of the given size, the index and the digest, and checks the digest over
// the block followed by the index.
bool ReadChecked(QFile& file, std::vector<char>& block, qint64 blockSize, int32_t& index)
{
    block.assign(size_t(blockSize), 0);
    uint8_t stored[16];
    int32_t read = 0;
    if (file.read(block.data(), blockSize) != blockSize ||
        file.read(reinterpret_cast<char*>(&read), 4) != 4 ||
        file.read(reinterpret_cast<char*>(stored), 16) != 16)
        return false;
    // The digest is fed in file order, block first and then index, just as WriteMagnificationFile
    // does; another order would reject its files.
    Md5Context ctx;
    Md5Init(&ctx);
    Md5Update(&ctx, block.data(), uint32_t(blockSize));
    Md5Update(&ctx, &read, 4);
    uint8_t digest[16];
    Md5Final(digest, &ctx);
    if (std::memcmp(digest, stored, 16) != 0)
        return false;
    // The caller's index is set only after the digest matched.
    index = read;
    return true;
}

template <typename Stored> const Stored* Entries(const std::vector<char>& block)
{
    return reinterpret_cast<const Stored*>(block.data());
}

void CopyName(char16_t (&to)[32], const char16_t (&from)[32])
{
    // All 32 units are copied, then the last is zeroed: a stored name that fills the field loses
    // its last character.
    std::memcpy(to, from, sizeof to);
    to[31] = 0;
}

bool ReadLayout(QFile& file, MagnificationTable& table, int32_t& index)
{
    std::vector<char> block;
    // Each size is the entry block plus 20 bytes: 1024 x 104 + 20 = 106516 for the current layout,
    // 20 x 36 + 20 = 740 for the oldest.
    switch (file.size()) {
    case kMagnFileSize: {
        if (!ReadChecked(file, block, qint64(sizeof(MagnificationTable)), index))
            return false;
        std::memcpy(table.data(), block.data(), sizeof(MagnificationTable));
        return true;
    }
    case kMagnFileSizeWide: {
        if (!ReadChecked(file, block, kMagnificationSlots * qint64(sizeof(WideEntry)), index))
            return false;
        table = MagnificationTable{};
        const WideEntry* in = Entries<WideEntry>(block);
        // All slots are copied, empty ones included, whereas the two layouts below stop at the
        // first empty name.
        for (size_t i = 0; i < size_t(kMagnificationSlots); ++i) {
            CopyName(table[i].name, in[i].name);
            table[i].resolution = in[i].resolution;
        }
        return true;
    }
    case kMagnFileSizeInt: {
        if (!ReadChecked(file, block, kMagnificationSlots * qint64(sizeof(IntEntry)), index))
            return false;
        table = MagnificationTable{};
        const IntEntry* in = Entries<IntEntry>(block);
        for (size_t i = 0; i < size_t(kMagnificationSlots) && in[i].name[0] != 0; ++i) {
            CopyName(table[i].name, in[i].name);
            table[i].resolution = double(in[i].resolution);
        }
        return true;
    }
    case kMagnFileSizeAnsi: {
        if (!ReadChecked(file, block, 20 * qint64(sizeof(AnsiEntry)), index))
            return false;
        table = MagnificationTable{};
        const AnsiEntry* in = Entries<AnsiEntry>(block);
        for (size_t i = 0; i < 20 && in[i].name[0] != 0; ++i) {
            // The oldest files were written in a Western single-byte code page.
            const QString name = QString::fromLatin1(in[i].name, qstrnlen(in[i].name, 32));
            SetMagnificationEntry(table[i], name, double(in[i].resolution), QString());
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace

MagnFileRead ReadMagnificationFile(MagnificationTable& table, int32_t& index, const QString& path)
{
    QFile file;
    int32_t read = -1;
    if (path.isEmpty() || !OpenFileByName(file, path, QIODevice::ReadOnly) ||
        !ReadLayout(file, table, read)) {
        // Whatever failed, the caller gets an empty table. A file that exists but cannot be opened
        // counts as Damaged, not Missing.
        table = MagnificationTable{};
        index = -1;
        return path.isEmpty() || !PathExists(path) ? MagnFileRead::Missing : MagnFileRead::Damaged;
    }
    // Every name and symbol ends within its field, whatever the file held.
    for (MagnificationEntry& e : table) {
        e.name[31] = 0;
        e.unitAbbreviation[15] = 0;
    }
    // With three entries in use, a stored index of 5 becomes 2.
    index = ClampMagnificationIndex(read, table);
    return MagnFileRead::Read;
}

bool WriteMagnificationFile(const MagnificationTable& table, int32_t index, const QString& path)
{
    if (path.isEmpty())
        return false;
    Md5Context ctx;
    Md5Init(&ctx);
    // The entries are hashed and stored as raw memory; the 104-byte entry has no padding (64 + 8 +
    // 32) that could vary.
    Md5Update(&ctx, table.data(), uint32_t(sizeof(MagnificationTable)));
    Md5Update(&ctx, &index, 4);
    uint8_t digest[16];
    Md5Final(digest, &ctx);

    QByteArray bytes(reinterpret_cast<const char*>(table.data()),
                     qsizetype(sizeof(MagnificationTable)));
    bytes.append(reinterpret_cast<const char*>(&index), 4);
    bytes.append(reinterpret_cast<const char*>(digest), 16);
    return WriteWholeFile(path, bytes, nullptr);
}
