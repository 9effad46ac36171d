// The XML parts of an Office Open XML package through libxml2: parsing without network access or
// entity expansion, writing back, namespace-aware element helpers, relationships and content
// types.
#pragma once

#include "browser/reports/OoxmlPackage.h"

#include <QByteArray>
#include <QString>

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <vector>

namespace ooxml {

inline constexpr const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr const char* kWp =
    "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
inline constexpr const char* kA = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr const char* kPic = "http://schemas.openxmlformats.org/drawingml/2006/picture";
inline constexpr const char* kR =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const char* kRels = "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr const char* kTypes =
    "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr const char* kS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr const char* kXdr =
    "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
inline constexpr const char* kImageRelType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, DocFree>;

// Null for bytes that are not well-formed XML, and when progress (if given) asked to stop.
XmlDocPtr Parse(const QByteArray& bytes, const ReportProgress* progress = nullptr);
// Empty when progress (if given) asked to stop.
QByteArray Serialize(xmlDoc* doc, const ReportProgress* progress = nullptr);

bool Is(const xmlNode* node, const char* ns, const char* name);
xmlNode* Child(xmlNode* parent, const char* ns, const char* name);
std::vector<xmlNode*> Children(xmlNode* parent, const char* ns, const char* name);
// Every element of that name below node, in document order.
std::vector<xmlNode*> Descendants(xmlNode* node, const char* ns, const char* name);
xmlNode* Root(xmlDoc* doc);

// An attribute without namespace (ns null) or in the given namespace; empty when absent.
QString Attr(const xmlNode* node, const char* name, const char* ns = nullptr);
void SetAttr(xmlNode* node, const char* name, const QString& value, const char* ns = nullptr);
void RemoveAttr(xmlNode* node, const char* name, const char* ns = nullptr);

QString Text(const xmlNode* node);
// Sets the text of an element holding text only; xml:space="preserve" keeps outer spaces.
void SetText(xmlNode* node, const QString& text, bool preserveSpace);

// A new element in the namespace of like (same prefix), appended to parent (or unattached).
xmlNode* NewElement(xmlNode* like, const char* name, xmlNode* parent = nullptr);
void RemoveNode(xmlNode* node);

// A part's XML read from the package, written back with Save. Given a progress, both look at
// its Cancel while they work and fail once it is raised.
struct XmlPart {
    std::string name;
    XmlDocPtr doc;
    bool Load(const OoxmlPackage& package, const std::string& partName,
              const ReportProgress* progress = nullptr);
    bool Save(OoxmlPackage& package, const ReportProgress* progress = nullptr) const;
};

// The target part of the relationship with that id from sourcePart; empty when there is none.
std::string RelationshipTarget(const OoxmlPackage& package, const std::string& sourcePart,
                               const QString& id);
// The target part of the first relationship of that type.
std::string RelationshipTargetOfType(const OoxmlPackage& package, const std::string& sourcePart,
                                     const char* type);
// Adds a relationship from sourcePart to the part targetPart (a sibling or below) and returns its
// id; empty when the relationships part is damaged.
QString AddRelationship(OoxmlPackage& package, const std::string& sourcePart, const char* type,
                        const std::string& targetPart);
// Removes the relationships of that type from sourcePart.
void RemoveRelationshipsOfType(OoxmlPackage& package, const std::string& sourcePart,
                               const char* type);
// Makes sure files with the extension have a content type.
void EnsureDefaultContentType(OoxmlPackage& package, const char* extension, const char* type);
void RemoveOverride(OoxmlPackage& package, const std::string& part);

} // namespace ooxml
