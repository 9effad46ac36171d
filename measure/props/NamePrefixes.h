// The 26 automatic-name prefixes, their built-in texts and their values in the module key.
#pragma once

#include <QString>

#include <cstdint>

class RegistryKey;

inline constexpr int32_t kNamePrefixCount = 26;

// The built-in prefix of an index 1..26 (empty for 0 and out of range).
QString BuiltInNamePrefix(int32_t index);

// The prefix of an index 0..26; index 0 (and any other) is empty. The first call loads the
// prefixes from the module key.
QString GetNamePrefix(int32_t index);

// Stores the prefix of index 1..26 and persists it: a prefix equal to the built-in one
// removes its value, another is written as "NamePrefix%u". False when it did not change.
bool SetNamePrefix(int32_t index, const QString& prefix);

// Reads all 26 prefixes from the key (null: the built-in ones). A missing, non-text, empty or
// longer-than-8 value keeps the built-in prefix.
bool LoadNamePrefixes(const RegistryKey* key);
