// Shared machinery of the counting presets.
#include "count/CountPresets.h"

#include <cstring>

std::vector<CountPresetMenuItem> CountPresetMenuItems(const std::vector<QString>& names,
                                                      const std::vector<int32_t>& bits,
                                                      std::optional<int32_t> bitFilter,
                                                      const QString& leftOutNote)
{
    std::vector<CountPresetMenuItem> items;
    int leftOut = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        // With a filter set, a preset that has no entry in bits counts as not matching. Such
        // presets are skipped before the range check and so do not add to leftOut.
        if (bitFilter && (i >= bits.size() || bits[i] != *bitFilter))
            continue;
        if (i >= size_t(CountPresetCmd::MaxPresets)) {
            ++leftOut;
            continue;
        }
        QString text = names[i];
        text.replace(QLatin1Char('&'), QLatin1String("&&"));
        // The command carries the index in the whole list, not the position in the popup, so
        // CountPresetIndexOfCommand finds the right preset even when the filter hid earlier ones.
        items.push_back({CountPresetCmd::FirstLoad + uint32_t(i), text});
    }
    if (leftOut > 0)
        items.push_back({0, leftOutNote.arg(leftOut)});
    return items;
}

int CountPresetIndexOfCommand(uint32_t command)
{
    if (command < CountPresetCmd::FirstLoad || command > CountPresetCmd::LastLoad)
        return -1;
    // Undoes the addition in CountPresetMenuItems: 31531 gives index 2.
    return int(command - CountPresetCmd::FirstLoad);
}

CountPresetNameCheck CheckCountPresetName(const QString& typed, const QString& initial,
                                          const QStringList& used)
{
    CountPresetNameCheck out;
    out.name = typed.trimmed();
    if (out.name.size() >= 64)
        out.name.truncate(63);
    if (out.name.isEmpty())
        return out;
    // This test must come before the lookup in used, since that list may hold the initial name
    // itself.
    if (!initial.isEmpty() && out.name == initial) {
        out.accepted = true;
        return out;
    }
    // Names that differ only in case count as different.
    out.accepted = !used.contains(out.name, Qt::CaseSensitive);
    return out;
}

namespace {

// Two bytes per UTF-16 unit, low byte first and with no terminator, so a four-character extension
// gives 8 bytes.
std::vector<uint8_t> Tag(const QString& extension)
{
    std::vector<uint8_t> tag;
    for (const QChar c : extension) {
        tag.push_back(uint8_t(c.unicode() & 0xFF));
        tag.push_back(uint8_t(c.unicode() >> 8));
    }
    return tag;
}

} // namespace

std::vector<uint8_t> CountPresetFileBytes(const QString& extension,
                                          const std::vector<uint8_t>& blob)
{
    std::vector<uint8_t> out = Tag(extension);
    out.insert(out.end(), blob.begin(), blob.end());
    return out;
}

std::optional<std::vector<uint8_t>> CountPresetFileBlob(const QString& extension,
                                                        const std::vector<uint8_t>& file)
{
    const std::vector<uint8_t> tag = Tag(extension);
    // More than a digest must follow the tag. The test also keeps memcmp within the file's bytes.
    if (file.size() <= tag.size() + 16)
        return std::nullopt;
    if (std::memcmp(file.data(), tag.data(), tag.size()) != 0)
        return std::nullopt;
    // The digest is not checked here; the preset readers do that when they are given the blob.
    return std::vector<uint8_t>(file.begin() + std::ptrdiff_t(tag.size()), file.end());
}
