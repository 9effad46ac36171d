// An Office Open XML package (.docx, .xlsx) held in memory: its parts by name, in the order of
// the archive, read with size checks and written whole to a temporary name that is then renamed
// over the target.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <utility>
#include <vector>

class OoxmlPackage {
public:
    // Reads every part; false with a reason for a file that is no readable package, a part that
    // is too large or a package whose parts add up to too much.
    bool Read(const QString& path, QString* error);
    // Writes the parts to path + ".part", then renames it over path.
    bool Write(const QString& path, QString* error) const;

    bool Has(const std::string& name) const;
    // The part's bytes (empty when there is none).
    QByteArray Part(const std::string& name) const;
    // Replaces a part, or adds it at the end.
    void SetPart(const std::string& name, QByteArray bytes);
    void RemovePart(const std::string& name);
    const std::vector<std::pair<std::string, QByteArray>>& parts() const { return m_parts; }

    // A part name that is not in use yet: prefix + n + suffix for the first free n from 1.
    std::string FreeName(const std::string& prefix, const std::string& suffix) const;

private:
    std::vector<std::pair<std::string, QByteArray>> m_parts;
};

// The part a relationship target names, resolved against the folder of the part that holds the
// relationship ("word/document.xml" + "media/a.png" -> "word/media/a.png"); empty when it leaves
// the package.
std::string ResolvePartTarget(const std::string& sourcePart, const std::string& target);
// The relationships part of a part ("xl/workbook.xml" -> "xl/_rels/workbook.xml.rels").
std::string RelationshipsPartOf(const std::string& part);
