// Rules the whole tree keeps, checked over every source file so that a new file cannot break them
// unnoticed: each names the file and line that breaks it.
#include "LayerCheck.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path SourceRoot()
{
    const char* root = std::getenv("ORB_SOURCE_DIR");
    return root ? fs::path(root) : fs::path(ORB_SOURCE_DIR);
}

struct SourceFile {
    std::string rel; // from the root
    std::vector<std::string> lines;
};

std::vector<SourceFile> ReadTree()
{
    const fs::path root = SourceRoot();
    std::vector<SourceFile> out;
    for (const fs::path& file : TreeSourceFiles(root)) {
        SourceFile f;
        f.rel = fs::relative(file, root).generic_string();
        // These checks spell the patterns they look for.
        if (f.rel.rfind("tests/layers/", 0) == 0)
            continue;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);)
            f.lines.push_back(line);
        out.push_back(std::move(f));
    }
    return out;
}

const std::vector<SourceFile>& Tree()
{
    static const std::vector<SourceFile> tree = ReadTree();
    return tree;
}

bool Mentions(const SourceFile& f, const std::string& text)
{
    for (const std::string& line : f.lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace

// Qt's application object sets the C library's locale from the user's; every program, tool, bench
// and test that makes one keeps numbers at "C" right after, or the libraries that write files
// through the C library write "0,7" under a decimal comma.
TEST(SourceRules, EveryApplicationObjectKeepsTheCNumericLocale)
{
    static const std::regex made(
        R"re(\b(QApplication|QCoreApplication|QGuiApplication)\s*(>\s*\(|\s+[A-Za-z_]\w*\s*[({]))re");
    int found = 0;
    for (const SourceFile& f : Tree()) {
        for (size_t i = 0; i < f.lines.size(); ++i) {
            if (f.lines[i].find("Application") == std::string::npos ||
                !std::regex_search(f.lines[i], made))
                continue;
            ++found;
            EXPECT_TRUE(Mentions(f, "KeepCNumericLocale()"))
                << f.rel << ":" << i + 1 << " makes an application object without "
                << "KeepCNumericLocale()";
        }
    }
    EXPECT_GT(found, 10) << "the check no longer finds the application objects";
}

// Every whole-number box of the program is the program's own, which keeps every key and refuses
// a separator or an exponent with a word: Qt's spin boxes drop a key they cannot use and make
// another number of the rest ("500,5" as 5005, "1e2" as 12), and so do validators, which drop
// every key they refuse. Decimal boxes are the program's too.
TEST(SourceRules, NumberFieldsKeepEveryKey)
{
    static const std::regex plainBox(
        R"re((\bnew\s+Q(Double)?SpinBox\b|make_unique<\s*Q(Double)?SpinBox\s*>|\bQ(Double)?SpinBox\s+[A-Za-z_]\w*\s*[({;]|public\s+Q(Double)?SpinBox\b))re");
    static const std::regex validator(
        R"re(\b(QIntValidator|QDoubleValidator|QRegularExpressionValidator|QRegExpValidator)\b)re");
    // The two boxes themselves.
    const std::set<std::string> own = {"ui/widgets/WholeNumberSpinBox.h",
                                       "ui/widgets/DecimalSpinBox.h"};
    int files = 0;
    for (const SourceFile& f : Tree()) {
        if (f.rel.rfind("tests/", 0) == 0 || own.count(f.rel))
            continue;
        ++files;
        for (size_t i = 0; i < f.lines.size(); ++i) {
            const std::string& line = f.lines[i];
            if (line.find("SpinBox") == std::string::npos &&
                line.find("Validator") == std::string::npos)
                continue;
            EXPECT_FALSE(std::regex_search(line, plainBox))
                << f.rel << ":" << i + 1
                << " makes a Qt spin box: use WholeNumberSpinBox or DecimalSpinBox";
            EXPECT_FALSE(std::regex_search(line, validator))
                << f.rel << ":" << i + 1
                << " sets a validator, which drops the keys it refuses: the field refuses on "
                   "commit";
        }
    }
    EXPECT_GT(files, 1000);
}
