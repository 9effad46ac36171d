// An Office Open XML package (.docx, .xlsx) held in memory: its parts by name, in the order of
// the archive, read with size checks and written whole to a temporary name that is then renamed
// over the target.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// What a report being made asks of whoever waits for it: whether to stop, and how far it has
// come. Both may be left empty; both are called on the thread that makes the report.
struct ReportProgress {
    std::function<bool()> cancelled;
    std::function<void(int percent)> percent;

    bool Cancelled() const { return cancelled && cancelled(); }
    void Reached(int value) const
    {
        if (percent)
            percent(value);
    }
};

// The most a part of a template may unpack to: its XML, and any other part (pictures). A
// template is a page or a few; a package past these is refused before it is parsed.
inline constexpr qint64 kMaxTemplateXmlPartBytes = qint64(8) << 20;
inline constexpr qint64 kMaxTemplateOtherPartBytes = qint64(64) << 20;
inline constexpr qint64 kMaxTemplatePackageBytes = qint64(256) << 20;

class OoxmlPackage {
public:
    // Reads every part; false with a reason for a file that is no readable package, a part that
    // is larger than a template needs or a package whose parts add up to too much. Reading
    // stops when progress says so (the reason is then "cancelled"); it reports 0..from..to.
    bool Read(const QString& path, QString* error, const ReportProgress* progress = nullptr,
              int to = 0);
    // Writes the parts to path + ".part", then renames it over path; from..100 of progress.
    bool Write(const QString& path, QString* error, const ReportProgress* progress = nullptr,
               int from = 100) const;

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
