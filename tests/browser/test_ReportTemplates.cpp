// Report templates on disk: installation names, default copies, the template a report uses, the
// working copy's name and the clean-up of interrupted reports.
#include "browser/reports/ReportTemplates.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Exercises the handling of template files on real temporary folders: decoding installed names,
// copying the defaults, choosing the template path and clearing partial files. The tests set up
// files with the two small helpers, call one function and then look at the folder, so they check
// what is left on disk as well as the returned value. Path choice and name decoding work on
// strings alone and need no files.
void TemplateWrite(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A fatal assertion needs a function returning void. It leaves this helper but not the calling
    // test, which goes on without the file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray TemplateRead(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so comparing with non-empty text also proves
    // that the file exists.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ReportTemplates, InstallationNamesDecodeFromHexadecimalUtf16)
{
    // After the "@", four digits make one UTF-16 unit, low byte first: "4100" is 0x0041, "A".
    // Three digits, a non-hexadecimal digit, an empty name or a missing extension give no name,
    // and so do decoded path separators.
    const struct {
        const char* file;
        const char* name; // null: not copied
    } cases[] = {
        {"@41004200.docx", "AB.docx"},
        {"@6100e900.xlsx", "a\xc3\xa9.xlsx"}, // lower-case digits, a non-ASCII unit
        {"@4100G2.docx", nullptr},
        {"@410.docx", nullptr},
        {"@.docx", nullptr},
        {"@41004200", nullptr},
        {"@2F00.docx", nullptr},         // "/" would leave the report folder
        {"@2E002E005C00.docx", nullptr}, // "..\"
        {"Plain name.docx", "Plain name.docx"},
    };
    for (const auto& c : cases) {
        const std::optional<QString> name = DecodeInstalledTemplateName(QString::fromUtf8(c.file));
        if (c.name)
            EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.file;
        else
            EXPECT_FALSE(name) << c.file;
    }
    // The folder is found from the program's path: drop the file name, go up from "bin" and append
    // "mso".
    EXPECT_EQ(InstalledTemplateFolder("/opt/scope/bin/orbelund"), "/opt/scope/mso");
}

TEST(ReportTemplates, DefaultsAreCopiedByPatternReplacingOlderCopies)
{
    QTemporaryDir dir;
    const QString install = dir.filePath("mso");
    const QString reports = dir.filePath("reports");
    QDir().mkpath(install);
    QDir().mkpath(reports);
    TemplateWrite(install + "/@41004200.docx", "ab");
    TemplateWrite(install + "/@4100G2.docx", "bad");
    TemplateWrite(install + "/Plain.docx", "new");
    TemplateWrite(install + "/Sheet.xlsx", "sheet");
    TemplateWrite(install + "/.hidden.docx", "hidden");
    QDir().mkpath(install + "/folder.docx");
    TemplateWrite(reports + "/Plain.docx", "old");

    // Two of the six entries count: the decoded AB.docx and Plain.docx, which replaces the old
    // copy. The undecodable name, the workbook, the hidden file and the folder with a matching
    // name are passed over.
    EXPECT_EQ(CopyDefaultReportTemplates(install, reports, "*.docx"), 2);
    EXPECT_EQ(TemplateRead(reports + "/AB.docx"), "ab");
    EXPECT_EQ(TemplateRead(reports + "/Plain.docx"), "new");
    EXPECT_FALSE(QFile::exists(reports + "/Sheet.xlsx"));
    EXPECT_FALSE(QFile::exists(reports + "/.hidden.docx"));
    EXPECT_FALSE(QFile::exists(reports + "/folder.docx"));
    EXPECT_EQ(CopyDefaultReportTemplates(install, reports, "*.xlsx"), 1);
    // Word templates first, then workbooks.
    const QStringList names = ListReportTemplateNames(reports);
    // Stops the test here if the list has another size, since last() on an empty list is not
    // allowed.
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names.last(), "Sheet.xlsx");
    // No installation folder: nothing, silently.
    EXPECT_EQ(CopyDefaultReportTemplates(dir.filePath("none"), reports, "*.docx"), 0);
}

TEST(ReportTemplates, TheTemplatePathComesFromTheNameOrTheStoredDefaultAndStaysInTheFolder)
{
    const QString f = "/data/reports";
    // A name that is given wins over the stored default. The stored default may lack its
    // extension, and then ".docx" is added, without doubling a final dot.
    EXPECT_EQ(ReportTemplatePath(f, "A&B.docx", "ignored"), f + "/A&B.docx");
    EXPECT_EQ(ReportTemplatePath(f, {}, "Summary"), f + "/Summary.docx");
    EXPECT_EQ(ReportTemplatePath(f, {}, "Summary."), f + "/Summary.docx");
    EXPECT_EQ(ReportTemplatePath(f, {}, "Book.XLSX"), f + "/Book.XLSX");
    EXPECT_EQ(ReportTemplatePath(f, {}, {}), f); // the caller resets the templates first
    // Both sources of the name get the same check, so a stored setting cannot lead out of the
    // folder either.
    for (const char* name : {"../x.docx", "sub/x.docx", "..\\x.docx", "/etc/x.docx", ".."}) {
        EXPECT_FALSE(ReportTemplatePath(f, QString::fromUtf8(name), {})) << name;
        EXPECT_FALSE(ReportTemplatePath(f, {}, QString::fromUtf8(name))) << name;
    }
    EXPECT_TRUE(IsExcelTemplate("/x/Book.XlSx"));
    EXPECT_FALSE(IsExcelTemplate("/x/Book.xlsx.docx"));
}

TEST(ReportTemplates, WorkingCopiesGetFreshNamesAndOnlyOurPartialFilesAreCleared)
{
    QTemporaryDir dir;
    const QString a = ReserveWorkingCopyPath(dir.path(), false);
    const QString b = ReserveWorkingCopyPath(dir.path(), true);
    EXPECT_TRUE(a.endsWith(".docx"));
    EXPECT_TRUE(b.endsWith(".xlsx"));
    // Cutting five characters removes ".docx" or ".xlsx", so this compares the base names and not
    // just the extensions.
    EXPECT_NE(a.chopped(5), b.chopped(5));
    // The ".tmp" file left on disk holds the name, so a later call can see that it is taken.
    EXPECT_TRUE(QFile::exists(a.chopped(5) + ".tmp"));

    TemplateWrite(dir.filePath("TMPabc123.docx.part"), "partial");
    TemplateWrite(dir.filePath("TMPabc124.xlsx.part"), "partial");
    TemplateWrite(dir.filePath("TMPabc125.docx"), "a finished report");
    TemplateWrite(dir.filePath("notes.docx.part"), "someone else's");
    // A folder and a link whose names fit the pattern: just regular files may be deleted, hence
    // the count of 2 below.
    QDir().mkpath(dir.filePath("TMPfolder.docx.part"));
    TemplateWrite(dir.filePath("target.docx"), "kept");
    QFile::link(dir.filePath("target.docx"), dir.filePath("TMPlink00.docx.part"));

    EXPECT_EQ(ClearOfficeRecoveryFiles(dir.path()), 2);
    EXPECT_FALSE(QFile::exists(dir.filePath("TMPabc123.docx.part")));
    EXPECT_FALSE(QFile::exists(dir.filePath("TMPabc124.xlsx.part")));
    EXPECT_TRUE(QFile::exists(dir.filePath("TMPabc125.docx")));
    EXPECT_TRUE(QFile::exists(dir.filePath("notes.docx.part")));
    EXPECT_TRUE(QFileInfo(dir.filePath("TMPfolder.docx.part")).isDir());
    EXPECT_TRUE(QFileInfo(dir.filePath("TMPlink00.docx.part")).isSymLink());
    EXPECT_EQ(TemplateRead(dir.filePath("target.docx")), "kept");
}
