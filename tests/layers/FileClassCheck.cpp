// Finding Qt's file classes used on a path in the sources of the tree.
#include "FileClassCheck.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The classes that reach the system with a path: the file classes, and those that open a file
// by its name themselves (pictures, settings, libraries).
const std::set<std::string> FileClasses = {"QFile",        "QFileInfo",        "QDir",
                                           "QSaveFile",    "QTemporaryFile",   "QTemporaryDir",
                                           "QDirIterator", "QLockFile",        "QFileSystemWatcher",
                                           "QStorageInfo", "QFileSystemModel", "QImageReader",
                                           "QImageWriter", "QMovie",           "QSettings",
                                           "QLibrary",     "QPluginLoader"};

// Static functions that only work on text.
const std::map<std::string, std::set<std::string>> TextStatics = {
    {"QDir",
     {"cleanPath", "toNativeSeparators", "fromNativeSeparators", "isAbsolutePath", "isRelativePath",
      "separator", "listSeparator"}},
};

// Members of a temporary made on a path that only take its text apart. absolutePath and
// absoluteFilePath are not among them: a relative path is joined to the current folder, whose
// bytes Qt does not keep.
const std::map<std::string, std::set<std::string>> TextMembers = {
    {"QFileInfo",
     {"fileName", "suffix", "completeSuffix", "baseName", "completeBaseName", "path", "filePath",
      "isRelative", "isAbsolute"}},
    {"QDir", {"filePath", "path", "dirName", "isRelative", "isAbsolute"}},
};

bool IsWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The text with comments, string and character literals and preprocessor lines blanked out
// (newlines kept, so offsets keep their lines).
std::string CodeOnly(const std::string& text)
{
    std::string out = text;
    const size_t n = text.size();
    size_t i = 0;
    bool lineStart = true;
    const auto blank = [&](size_t from, size_t to) {
        for (size_t k = from; k < to && k < n; ++k)
            if (out[k] != '\n')
                out[k] = ' ';
    };
    while (i < n) {
        const char c = text[i];
        if (c == '\n') {
            lineStart = true;
            ++i;
            continue;
        }
        if (lineStart && c == '#') {
            size_t end = i;
            // A directive ends at a newline not escaped by a backslash.
            while (end < n && !(text[end] == '\n' && (end == 0 || text[end - 1] != '\\')))
                ++end;
            blank(i, end);
            i = end;
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(c)))
            lineStart = false;
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            size_t end = text.find('\n', i);
            end = end == std::string::npos ? n : end;
            blank(i, end);
            i = end;
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            size_t end = text.find("*/", i + 2);
            end = end == std::string::npos ? n : end + 2;
            blank(i, end);
            i = end;
            continue;
        }
        if (c == 'R' && i + 1 < n && text[i + 1] == '"' && (i == 0 || !IsWordChar(text[i - 1]))) {
            const size_t open = text.find('(', i + 2);
            if (open != std::string::npos) {
                const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
                size_t end = text.find(close, open);
                end = end == std::string::npos ? n : end + close.size();
                blank(i, end);
                i = end;
                continue;
            }
        }
        if (c == '"' || (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(
                                                     text[i - 1]))))) { // 1'000 is a number
            size_t end = i + 1;
            while (end < n && text[end] != c && text[end] != '\n')
                end += text[end] == '\\' ? 2 : 1;
            blank(i, end + 1);
            i = end + 1;
            continue;
        }
        ++i;
    }
    return out;
}

size_t SkipSpace(const std::string& code, size_t i)
{
    while (i < code.size() && std::isspace(static_cast<unsigned char>(code[i])))
        ++i;
    return i;
}

std::string WordAt(const std::string& code, size_t i)
{
    size_t end = i;
    while (end < code.size() && IsWordChar(code[end]))
        ++end;
    return code.substr(i, end - i);
}

// The offset after the bracket that closes the one at open, or npos.
size_t AfterClosing(const std::string& code, size_t open)
{
    const char first = code[open];
    const char last = first == '(' ? ')' : first == '{' ? '}' : '>';
    int depth = 0;
    for (size_t i = open; i < code.size(); ++i) {
        if (code[i] == first)
            ++depth;
        else if (code[i] == last && --depth == 0)
            return i + 1;
    }
    return std::string::npos;
}

std::string Trimmed(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t");
    const size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

} // namespace

std::vector<FileClassUse> FindFileClassUses(const std::string& file, const std::string& text)
{
    const std::string code = CodeOnly(text);
    std::vector<size_t> lineStarts{0};
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n')
            lineStarts.push_back(i + 1);
    std::vector<FileClassUse> uses;
    const auto refuse = [&](size_t at, const std::string& what) {
        const auto it = std::upper_bound(lineStarts.begin(), lineStarts.end(), at);
        const int line = int(it - lineStarts.begin());
        const size_t start = lineStarts[size_t(line - 1)];
        const size_t end = text.find('\n', start);
        uses.push_back({file, line, Trimmed(text.substr(start, end - start)), what});
    };

    for (size_t i = 0; i < code.size(); ++i) {
        if (!IsWordChar(code[i]) || (i > 0 && IsWordChar(code[i - 1])))
            continue;
        const std::string word = WordAt(code, i);
        const size_t after = i + word.size();
        // A member of that name (obj.setFileName(...)), whatever the object's class.
        if (word == "setFileName" && i > 0 &&
            (code[i - 1] == '.' || (i > 1 && code[i - 2] == '-' && code[i - 1] == '>'))) {
            refuse(i, "setFileName names a file to a Qt class");
            continue;
        }
        if (!FileClasses.count(word)) {
            i = after - 1;
            continue;
        }
        // Part of a longer name (Ns::QFile is not ours to judge; QFile:: is).
        size_t at = SkipSpace(code, after);
        if (at + 1 < code.size() && code[at] == ':' && code[at + 1] == ':') {
            const size_t nameAt = SkipSpace(code, at + 2);
            const std::string member = WordAt(code, nameAt);
            const size_t next = SkipSpace(code, nameAt + member.size());
            const bool call = next < code.size() && code[next] == '(';
            const auto text = TextStatics.find(word);
            if (call && (text == TextStatics.end() || !text->second.count(member)))
                refuse(i, word + "::" + member + " asks the system with the name's text");
            i = nameAt + member.size() - 1;
            continue;
        }
        if (at < code.size() && (code[at] == '(' || code[at] == '{')) {
            // A temporary made on a path: only its text members may follow.
            const size_t close = AfterClosing(code, at);
            if (close == std::string::npos) {
                refuse(i, word + " made on a path");
                break;
            }
            const size_t dot = SkipSpace(code, close);
            std::string member;
            if (dot < code.size() && code[dot] == '.')
                member = WordAt(code, SkipSpace(code, dot + 1));
            const auto text = TextMembers.find(word);
            if (member.empty() || text == TextMembers.end() || !text->second.count(member))
                refuse(i, word + "(...)" + (member.empty() ? "" : "." + member) +
                              " reaches the system with the name's text");
            i = after - 1;
            continue;
        }
        // A forward declaration names the class only.
        const size_t before = code.find_last_not_of(" \t\n", i == 0 ? 0 : i - 1);
        const bool declared =
            before != std::string::npos && before >= 4 && code.compare(before - 4, 5, "class") == 0;
        if (declared) {
            i = after - 1;
            continue;
        }
        if (at < code.size() && IsWordChar(code[at])) {
            // A declaration: an object of the class.
            const std::string name = WordAt(code, at);
            const size_t next = SkipSpace(code, at + name.size());
            const bool madeOnAPath = next < code.size() && (code[next] == '(' || code[next] == '{');
            const bool bareFile = word == "QFile" && next < code.size() && code[next] == ';';
            if (name != "const" && !bareFile)
                refuse(i, madeOnAPath ? word + " " + name + "(...) made on a path"
                                      : word + " " + name + " holds a path for the system");
            i = after - 1;
            continue;
        }
        if (at < code.size() && code[at] == '>') {
            // A template argument: make_unique<QFile>(path) makes one on a path.
            const size_t next = SkipSpace(code, at + 1);
            if (next < code.size() && code[next] == '(')
                refuse(i, word + " made on a path");
            else if (word != "QFile")
                refuse(i, word + " kept for later use holds a path for the system");
        } else if (word != "QFile") {
            // A reference, a pointer or a parameter: an object of the class whose members reach
            // the system with the path it holds. A QFile is opened by the helpers.
            refuse(i, word + " passed on holds a path for the system");
        }
        i = after - 1;
    }
    return uses;
}

std::vector<FileClassUse> FindFileClassUsesInTree(const fs::path& root)
{
    static const std::set<std::string> extensions{".h", ".hpp", ".cpp", ".cc", ".c", ".inc"};
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && it.depth() == 0 &&
            (name == "build" || name == "tests" || name.rfind('.', 0) == 0)) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && extensions.count(it->path().extension().string()))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    std::vector<FileClassUse> uses;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::vector<FileClassUse> found =
            FindFileClassUses(fs::relative(file, root).generic_string(), text.str());
        uses.insert(uses.end(), found.begin(), found.end());
    }
    return uses;
}

FileClassReport ApplyAllowances(const std::vector<FileClassUse>& uses,
                                const std::vector<FileClassAllowance>& allowances)
{
    FileClassReport report;
    std::vector<bool> used(allowances.size(), false);
    for (const FileClassUse& use : uses) {
        bool allowed = false;
        for (size_t k = 0; k < allowances.size(); ++k) {
            if (use.file == allowances[k].file &&
                use.code.find(allowances[k].code) != std::string::npos) {
                allowed = true;
                used[k] = true;
            }
        }
        if (!allowed)
            report.refused.push_back(use);
    }
    for (size_t k = 0; k < allowances.size(); ++k)
        if (!used[k])
            report.unused.push_back(allowances[k]);
    return report;
}
