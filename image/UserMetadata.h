// The metadata the user typed once (copyright, observer, comment, description, site) and how it
// goes into the record of an image being saved.
#pragma once

#include "image/ImageSaveInfo.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>
#include <optional>

// The enabled user-valued fields of the program's metadata list; empty texts and absent
// coordinates are fields that are off or hold nothing.
struct UserMetadataValues {
    QString copyright;
    QString observer;
    QString comment;
    QString description;
    std::optional<double> latitude;  // degrees, south negative
    std::optional<double> longitude; // degrees, west negative
};

// Puts the values into the record's fields that hold nothing yet: what the image already
// carries (its own copyright, or a capture's site) is kept. Coordinates go in only while the
// record has neither, each one only when it was given.
void ApplyUserMetadata(ImageSaveInfo& info, const UserMetadataValues& values);

// The text as UTF-8 in a fixed field, cut on a character boundary so that it stays valid and
// terminated; the rest of the field is zero.
template <size_t N> void CopyUtf8Text(char (&field)[N], const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() > qsizetype(N - 1)) {
        qsizetype cut = qsizetype(N - 1);
        // Step back to the first byte of the character the cut falls into.
        while (cut > 0 && (uint8_t(utf8[cut]) & 0xC0) == 0x80)
            --cut;
        utf8.truncate(cut);
    }
    std::memset(field, 0, N);
    std::memcpy(field, utf8.constData(), size_t(utf8.size()));
}
