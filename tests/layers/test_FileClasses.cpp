// Paths reach the disk by their bytes: no source of the program hands one to Qt's file classes,
// which would put U+FFFD in place of the bytes of a name that is not UTF-8; and the check finds
// each kind of use.
#include "FileClassCheck.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Places where a Qt file class takes a path that can only be text the program made.
const std::vector<FileClassAllowance> Allowances = {
    {"ui/SvgBitmap.cpp", "QFile file(SvgResourcePath(resourceId));",
     "a picture built into the program (\":/svg/<id>.svg\"), never a file on the disk"},
    {"platform/win/RegistryStore.cpp", "QLockFile lock(QDir(m_folder).filePath(",
     "the settings folder: made by productFolder of the configuration folder, which start-up "
     "sets aside when its name is not text, and the OEM file's company and product"},
    {"platform/win/RegistryStore.cpp", "QString LockFailureReason(const QLockFile& lock",
     "the lock above, asked why it failed"},
};

std::string Describe(const FileClassUse& use)
{
    return use.file + ":" + std::to_string(use.line) + ": " + use.what + "\n    " + use.code;
}

} // namespace

TEST(FileClasses, NoPathReachesQtsFileClasses)
{
    const FileClassReport report =
        ApplyAllowances(FindFileClassUsesInTree(ORB_SOURCE_DIR), Allowances);
    for (const FileClassUse& use : report.refused)
        ADD_FAILURE() << Describe(use);
    for (const FileClassAllowance& a : report.unused)
        ADD_FAILURE() << "allowance covers nothing any more: " << a.file << ": " << a.code;
    EXPECT_TRUE(report.refused.empty())
        << report.refused.size() << " uses of Qt's file classes on a path";
}

// Each kind of use is found on its line; text work, constants and type names are not.
TEST(FileClasses, TheCheckFindsEachKindOfUse)
{
    const std::string text = R"src(// QFile file(path) in a comment is not code
#include <QFileInfo>
bool a(const QString& p) { return QFileInfo::exists(p); }
bool b(const QString& p) { return QFileInfo(p).isDir(); }
QString c(const QString& p) { return QFileInfo(p).fileName() + QDir(p).filePath("x"); }
void d(const QString& p) { QDir().mkpath(p); }
void e(const QString& p) { QFile file(p); }
void f(QFile& file, const QString& p) { file.setFileName(p); }
QString g() { return QDir::cleanPath(QDir::toNativeSeparators("QFile::remove(x)")); }
void h(const QString& p) { QFile::remove(p); }
void i(const QString& p) { const QFileInfo info(p); }
auto j() { return QDir::Files | QDir::NoDotAndDotDot; }
class QLockFile;
void k(const QString& p) { auto f = std::make_unique<QSaveFile>(p); }
void l() { QFile unnamed; }
QString m(const QString& p) { return QFileInfo(p).absoluteFilePath(); }
QString n() { return QDir::currentPath(); }
void o(const QString& p) { QStorageInfo volume(p); QTemporaryDir temp; }
QString q(const QString& p) { return QFileInfo(QDir(p).filePath(
    "x")).suffix(); }
QStringList r(const QDir& folder) { return folder.entryList(); }
bool s(QFile& file) { return file.isOpen(); }
QImage t(const QString& p) { QImageReader reader(p); return reader.read(); }
void u(const QString& p) { QSettings settings(p, QSettings::IniFormat); }
)src";
    std::set<int> lines;
    for (const FileClassUse& use : FindFileClassUses("x.cpp", text))
        lines.insert(use.line);
    EXPECT_EQ(lines, (std::set<int>{3, 4, 6, 7, 8, 10, 11, 14, 16, 17, 18, 21, 23, 24}));
}

// An allowance covers the uses on lines of its file holding its code; one that covers nothing is
// reported, so the list cannot outlive the code it speaks for.
TEST(FileClasses, AllowancesCoverTheirPlaceAndStaleOnesAreReported)
{
    const std::vector<FileClassUse> uses = {
        {"ui/SvgBitmap.cpp", 22, "QFile file(SvgResourcePath(id));", "made on a path"},
        {"ui/Other.cpp", 5, "QFile file(SvgResourcePath(id));", "made on a path"},
    };
    const std::vector<FileClassAllowance> allowances = {
        {"ui/SvgBitmap.cpp", "QFile file(SvgResourcePath", "a resource in the program"},
        {"ui/Gone.cpp", "QFile file(", "code that went"},
    };
    const FileClassReport report = ApplyAllowances(uses, allowances);
    ASSERT_EQ(report.refused.size(), 1u);
    EXPECT_EQ(report.refused[0].file, "ui/Other.cpp");
    ASSERT_EQ(report.unused.size(), 1u);
    EXPECT_STREQ(report.unused[0].file, "ui/Gone.cpp");
}
