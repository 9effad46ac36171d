/*
 * Moves package parts between bytes and libxml2 trees and edits the trees. XmlPart ties the two
 * together: Load parses a part, the element helpers change its tree, and Save puts the serialised
 * bytes back, so an edit that is not saved never reaches the package. The relationship and content
 * type functions each run that cycle on their own copy of the part. Node pointers are borrowed
 * from the document and die with it or with the removal of an enclosing node.
 */
#include "browser/reports/OoxmlXml.h"

#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <climits>

namespace ooxml {

namespace {

const xmlChar* X(const char* s)
{
    return reinterpret_cast<const xmlChar*>(s);
}

QString Q(const xmlChar* s)
{
    return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString();
}

// Writes a target the way ResolvePartTarget reads it. From "word/document.xml", "word/media/a.png"
// becomes "media/a.png"; from "xl/drawings/drawing1.xml", "xl/media/a.png" is outside the source's
// folder and becomes "/xl/media/a.png", counted from the package root. A source without a folder
// takes the second form too.
std::string RelativeTarget(const std::string& sourcePart, const std::string& targetPart)
{
    const size_t slash = sourcePart.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : sourcePart.substr(0, slash + 1);
    if (!folder.empty() && targetPart.compare(0, folder.size(), folder) == 0)
        return targetPart.substr(folder.size());
    return "/" + targetPart;
}

} // namespace

XmlDocPtr Parse(const QByteArray& bytes, const ReportProgress* progress)
{
    // libxml2 takes lengths as int, so a larger size would be cut by the casts below.
    if (bytes.isEmpty() || bytes.size() > INT_MAX)
        return nullptr;
    // No network, no entity substitution, no DTD loading; libxml2's default limits on depth and
    // text size stay on (no XML_PARSE_HUGE).
    constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    if (!progress)
        return XmlDocPtr(
            xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, nullptr, kOptions));
    // A long part takes the better part of a second to parse: it is fed in pieces, with a look
    // at Cancel between them.
    constexpr qsizetype kPiece = qsizetype(256) << 10;
    const std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> context(
        xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, nullptr), &xmlFreeParserCtxt);
    if (!context)
        return nullptr;
    xmlCtxtUseOptions(context.get(), kOptions);
    bool fed = true;
    // A part of 600 KiB goes in as 256, 256 and 88 KiB. Just the last piece carries the terminate
    // flag, which makes libxml2 check that the document is complete. A stop or a parse error
    // clears fed and ends the loop.
    for (qsizetype at = 0; fed && at < bytes.size(); at += kPiece) {
        if (progress->Cancelled())
            fed = false;
        else {
            const qsizetype length = std::min(kPiece, bytes.size() - at);
            fed = xmlParseChunk(context.get(), bytes.constData() + at, int(length),
                                at + length == bytes.size() ? 1 : 0) == XML_ERR_OK;
        }
    }
    // Freeing a parser context does not free its document. The tree is taken over before the
    // checks so that a partly built one is released on the failing return as well.
    XmlDocPtr doc(context->myDoc);
    context->myDoc = nullptr;
    if (!fed || !context->wellFormed)
        return nullptr;
    return doc;
}

namespace {

// Where an abortable serialisation writes: a look at Cancel with every piece libxml2 hands over.
struct SerialSink {
    QByteArray bytes;
    const ReportProgress* progress;
};

// libxml2 expects the number of bytes taken; a negative result counts as a write error, which is
// how a stop reaches Serialize.
int SinkWrite(void* context, const char* buffer, int length)
{
    auto* sink = static_cast<SerialSink*>(context);
    if (sink->progress->Cancelled())
        return -1;
    sink->bytes.append(buffer, length);
    return length;
}

// The sink lives on the stack of Serialize, so there is nothing to release here.
int SinkClose(void*)
{
    return 0;
}

} // namespace

QByteArray Serialize(xmlDoc* doc, const ReportProgress* progress)
{
    if (!progress) {
        xmlChar* out = nullptr;
        int size = 0;
        xmlDocDumpMemoryEnc(doc, &out, &size, "UTF-8");
        // The array copies the buffer, which libxml2 allocated and which therefore goes back
        // through xmlFree.
        QByteArray bytes(reinterpret_cast<const char*>(out), size);
        xmlFree(out);
        return bytes;
    }
    SerialSink sink{{}, progress};
    xmlSaveCtxtPtr save = xmlSaveToIO(&SinkWrite, &SinkClose, &sink, "UTF-8", 0);
    if (!save)
        return {};
    const long written = xmlSaveDoc(save, doc);
    // Closing flushes what libxml2 still buffers and may call SinkWrite again, so the bytes are
    // complete only after it. It also frees the save context, and so must run even when writing
    // failed.
    const int closed = xmlSaveClose(save);
    if (written < 0 || closed < 0 || progress->Cancelled())
        return {};
    return sink.bytes;
}

// Compares the namespace address and not the prefix, so a document may bind whatever prefix it
// likes. An element without a namespace never matches, nor does a text node or null.
bool Is(const xmlNode* node, const char* ns, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, X(name)) && node->ns &&
           xmlStrEqual(node->ns->href, X(ns));
}

xmlNode* Child(xmlNode* parent, const char* ns, const char* name)
{
    for (xmlNode* c = parent ? parent->children : nullptr; c; c = c->next)
        if (Is(c, ns, name))
            return c;
    return nullptr;
}

// Returns a snapshot, which lets callers remove the found nodes while they loop; walking the live
// list would read next from a freed node.
std::vector<xmlNode*> Children(xmlNode* parent, const char* ns, const char* name)
{
    std::vector<xmlNode*> found;
    for (xmlNode* c = parent ? parent->children : nullptr; c; c = c->next)
        if (Is(c, ns, name))
            found.push_back(c);
    return found;
}

namespace {
void Collect(xmlNode* node, const char* ns, const char* name, std::vector<xmlNode*>& found)
{
    for (xmlNode* c = node->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        if (Is(c, ns, name))
            found.push_back(c);
        // A match is searched as well, so nested elements of the same name are found after their
        // ancestor. Removing an outer one frees the inner ones that the caller's list still points
        // to.
        Collect(c, ns, name, found);
    }
}
} // namespace

std::vector<xmlNode*> Descendants(xmlNode* node, const char* ns, const char* name)
{
    std::vector<xmlNode*> found;
    if (node)
        Collect(node, ns, name, found);
    return found;
}

xmlNode* Root(xmlDoc* doc)
{
    return doc ? xmlDocGetRootElement(doc) : nullptr;
}

// libxml2 returns a copy that must be freed. An absent attribute gives a null string, which
// compares equal to an empty one, so callers cannot tell the two apart by isEmpty().
QString Attr(const xmlNode* node, const char* name, const char* ns)
{
    xmlChar* value = ns ? xmlGetNsProp(node, X(name), X(ns)) : xmlGetNoNsProp(node, X(name));
    const QString text = Q(value);
    xmlFree(value);
    return text;
}

void SetAttr(xmlNode* node, const char* name, const QString& value, const char* ns)
{
    const QByteArray utf8 = value.toUtf8();
    if (!ns) {
        // The value is passed raw: libxml2 escapes attribute values when it writes the document.
        xmlSetProp(node, X(name), X(utf8.constData()));
        return;
    }
    xmlNs* space = xmlSearchNsByHref(node->doc, node, X(ns));
    // Declared on the root rather than on the node, so that the search finds it for other elements
    // later.
    if (!space)
        space = xmlNewNs(Root(node->doc), X(ns), X("r"));
    xmlSetNsProp(node, space, X(name), X(utf8.constData()));
}

void RemoveAttr(xmlNode* node, const char* name, const char* ns)
{
    if (xmlAttr* a = ns ? xmlHasNsProp(node, X(name), X(ns)) : xmlHasProp(node, X(name)))
        xmlRemoveProp(a);
}

QString Text(const xmlNode* node)
{
    xmlChar* content = xmlNodeGetContent(node);
    const QString text = Q(content);
    xmlFree(content);
    return text;
}

// Replaces the whole content of the node, so pointers to its former children are invalid
// afterwards.
void SetText(xmlNode* node, const QString& text, bool preserveSpace)
{
    // Characters XML 1.0 cannot hold are dropped; special characters become entities.
    QString clean;
    clean.reserve(text.size());
    for (QChar ch : text)
        if (ch.unicode() >= 0x20 || ch == u'\t' || ch == u'\n' || ch == u'\r')
            if (ch.unicode() != 0xFFFE && ch.unicode() != 0xFFFF)
                clean += ch;
    // xmlNodeSetContent reads its input as XML content, where a bare "&" would start an entity
    // reference. "A & B" is therefore passed as "A &amp; B" and stored as the plain text again.
    xmlChar* escaped = xmlEncodeSpecialChars(node->doc, X(clean.toUtf8().constData()));
    xmlNodeSetContent(node, escaped);
    xmlFree(escaped);
    if (preserveSpace)
        xmlNodeSetSpacePreserve(node, 1);
}

xmlNode* NewElement(xmlNode* like, const char* name, xmlNode* parent)
{
    // The new node shares the namespace object of like instead of declaring its own, so it belongs
    // in the same document, where that declaration is in scope. Without a parent the caller has to
    // attach or free it.
    xmlNode* node = xmlNewDocNode(like->doc, like->ns, X(name), nullptr);
    if (parent)
        xmlAddChild(parent, node);
    return node;
}

void RemoveNode(xmlNode* node)
{
    // xmlFreeNode releases the node with its subtree but does not detach it; without the unlink
    // its parent and siblings would keep pointing at freed memory.
    xmlUnlinkNode(node);
    xmlFreeNode(node);
}

bool XmlPart::Load(const OoxmlPackage& package, const std::string& partName,
                   const ReportProgress* progress)
{
    name = partName;
    // A missing part reads as empty bytes, which Parse refuses, so absent and damaged parts fail
    // alike.
    doc = Parse(package.Part(partName), progress);
    return doc != nullptr;
}

bool XmlPart::Save(OoxmlPackage& package, const ReportProgress* progress) const
{
    if (!doc)
        return true;
    QByteArray bytes = Serialize(doc.get(), progress);
    // A stopped serialisation leaves the package's part as it was.
    if (bytes.isEmpty() && progress)
        return false;
    package.SetPart(name, std::move(bytes));
    return true;
}

std::string RelationshipTarget(const OoxmlPackage& package, const std::string& sourcePart,
                               const QString& id)
{
    XmlPart rels;
    if (id.isEmpty() || !rels.Load(package, RelationshipsPartOf(sourcePart)))
        return {};
    for (xmlNode* r : Children(Root(rels.doc.get()), kRels, "Relationship"))
        if (Attr(r, "Id") == id && Attr(r, "TargetMode") != u"External")
            return ResolvePartTarget(sourcePart, Attr(r, "Target").toStdString());
    return {};
}

std::string RelationshipTargetOfType(const OoxmlPackage& package, const std::string& sourcePart,
                                     const char* type)
{
    XmlPart rels;
    if (!rels.Load(package, RelationshipsPartOf(sourcePart)))
        return {};
    for (xmlNode* r : Children(Root(rels.doc.get()), kRels, "Relationship"))
        if (Attr(r, "Type") == QLatin1String(type) && Attr(r, "TargetMode") != u"External")
            return ResolvePartTarget(sourcePart, Attr(r, "Target").toStdString());
    return {};
}

QString AddRelationship(OoxmlPackage& package, const std::string& sourcePart, const char* type,
                        const std::string& targetPart)
{
    XmlPart rels;
    const std::string relsName = RelationshipsPartOf(sourcePart);
    // A part without relationships may have no such file yet, so an empty one is added for Load to
    // find.
    if (!package.Has(relsName)) {
        package.SetPart(
            relsName,
            QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                              "<Relationships xmlns=\"http://schemas.openxmlformats.org/"
                              "package/2006/relationships\"/>"));
    }
    if (!rels.Load(package, relsName))
        return {};
    xmlNode* root = Root(rels.doc.get());
    QString id;
    // Takes the first free id: rIdReport1000 for the first relationship added to a part,
    // rIdReport1001 for the next. The used ids are finite, so the search ends.
    for (int n = 1000;; ++n) {
        id = QStringLiteral("rIdReport%1").arg(n);
        bool used = false;
        for (xmlNode* r : Children(root, kRels, "Relationship"))
            used = used || Attr(r, "Id") == id;
        if (!used)
            break;
    }
    xmlNode* r = NewElement(root, "Relationship", root);
    SetAttr(r, "Id", id);
    SetAttr(r, "Type", QString::fromLatin1(type));
    SetAttr(r, "Target", QString::fromStdString(RelativeTarget(sourcePart, targetPart)));
    // The tree is local to this call, so the id returned would lead nowhere without this save.
    rels.Save(package);
    return id;
}

// External relationships go too, unlike in the lookups above. The target parts themselves stay in
// the package.
void RemoveRelationshipsOfType(OoxmlPackage& package, const std::string& sourcePart,
                               const char* type)
{
    XmlPart rels;
    if (!rels.Load(package, RelationshipsPartOf(sourcePart)))
        return;
    for (xmlNode* r : Children(Root(rels.doc.get()), kRels, "Relationship"))
        if (Attr(r, "Type") == QLatin1String(type))
            RemoveNode(r);
    rels.Save(package);
}

void EnsureDefaultContentType(OoxmlPackage& package, const char* extension, const char* type)
{
    XmlPart types;
    if (!types.Load(package, "[Content_Types].xml"))
        return;
    xmlNode* root = Root(types.doc.get());
    // Extensions are compared without regard to case, so an entry for "PNG" serves "png". An
    // existing entry is kept whatever type it names.
    for (xmlNode* d : Children(root, kTypes, "Default"))
        if (Attr(d, "Extension").compare(QLatin1String(extension), Qt::CaseInsensitive) == 0)
            return;
    // Created unattached because NewElement would append it at the end.
    xmlNode* d = NewElement(root, "Default");
    // Defaults come before overrides.
    if (root->children)
        xmlAddPrevSibling(root->children, d);
    else
        xmlAddChild(root, d);
    SetAttr(d, "Extension", QString::fromLatin1(extension));
    SetAttr(d, "ContentType", QString::fromLatin1(type));
    types.Save(package);
}

void RemoveOverride(OoxmlPackage& package, const std::string& part)
{
    XmlPart types;
    if (!types.Load(package, "[Content_Types].xml"))
        return;
    // Overrides name parts from the package root: "word/a.xml" is listed as "/word/a.xml".
    const QString name = QStringLiteral("/") + QString::fromStdString(part);
    for (xmlNode* o : Children(Root(types.doc.get()), kTypes, "Override"))
        if (Attr(o, "PartName") == name)
            RemoveNode(o);
    types.Save(package);
}

} // namespace ooxml
