// The machinery every counting preset list shares: the popup's items, the name check and the
// preset file (the extension in UTF-16LE, then the blob).
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace CountPresetCmd {
inline constexpr uint32_t Save = 31528;
inline constexpr uint32_t FirstLoad = 31529;
inline constexpr uint32_t LastLoad = 31560;
inline constexpr uint32_t Manage = 31561;
// Presets a popup can offer and a dialog can save.
inline constexpr int MaxPresets = 32;
} // namespace CountPresetCmd

struct CountPresetMenuItem {
    uint32_t command = 0; // 0: a note that cannot be chosen
    QString text;
};

// The load items of a popup: one per preset whose bits match (filter off: all), its command
// FirstLoad + index and its name with "&" doubled. Presets past the command range are never
// given a command of their own (the next id is another command's); one note item says how
// many were left out.
std::vector<CountPresetMenuItem> CountPresetMenuItems(const std::vector<QString>& names,
                                                      const std::vector<int32_t>& bits,
                                                      std::optional<int32_t> bitFilter,
                                                      const QString& leftOutNote);
// The preset index of a load command, or -1.
int CountPresetIndexOfCommand(uint32_t command);

// The name typed in the name dialog: trimmed, cut to 63 characters. The result says whether
// the dialog may close (an unchanged initial name always may; another preset's name may not).
struct CountPresetNameCheck {
    QString name;
    bool accepted = false;
};
CountPresetNameCheck CheckCountPresetName(const QString& typed, const QString& initial,
                                          const QStringList& used);

// The bytes of a preset file and the blob behind a file's tag (nullopt: not a file of that
// extension, or too short to hold a digest).
std::vector<uint8_t> CountPresetFileBytes(const QString& extension,
                                          const std::vector<uint8_t>& blob);
std::optional<std::vector<uint8_t>> CountPresetFileBlob(const QString& extension,
                                                        const std::vector<uint8_t>& file);
