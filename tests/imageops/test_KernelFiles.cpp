// The kernel files: the layout byte by byte, the older layout, damaged files refused whole
// before anything is allocated, and writes that leave the old file whole when they fail.
#include "imageops/KernelFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Little-endian bytes built by hand.
struct Bytes {
    QByteArray data;
    // Appends four bytes and returns the object itself, so the order of a chain of calls is the
    // order of the fields in the file.
    Bytes& I(int32_t v)
    {
        char b[4];
        qToLittleEndian<int32_t>(v, b);
        data.append(b, 4);
        return *this;
    }
    // Follows each character with a zero byte, which is UTF-16 little-endian for ASCII text only.
    // No length and no terminator are written, so the caller puts the character count in front
    // with I().
    Bytes& U16(const char* text)
    {
        for (const char* p = text; *p; ++p) {
            data.append(*p);
            data.append('\0');
        }
        return *this;
    }
    // Copies up to the terminating zero, one byte a character, again without a length.
    Bytes& Raw(const char* text)
    {
        data.append(text);
        return *this;
    }
};

// A 2 x 1 kernel "ab": anchor (0, 0), points (0, 0) weight 3 and (1, 0) weight -2, bias 7.
Bytes TwoPointRecord(Bytes b)
{
    // The order is width, height, anchor x and y, point count, bias, one dx, dy pair per point,
    // name length, name, then one weight per point. That is 11 integers, 4 name bytes and 2
    // weights: 56 bytes. The argument is taken by value, so nesting calls appends further records
    // without touching the caller's bytes.
    return b.I(2).I(1).I(0).I(0).I(2).I(7).I(0).I(0).I(1).I(0).I(2).U16("ab").I(3).I(-2);
}

QByteArray CurrentFile()
{
    // The -1 stands where the older layout has its kernel count, which is how the two are told
    // apart; the count of 1 follows it.
    return TwoPointRecord(Bytes().I(-1).I(1)).data;
}

void ExpectTwoPointKernel(const OwnedKernel& k)
{
    EXPECT_EQ(k.width(), 2);
    EXPECT_EQ(k.height(), 1);
    EXPECT_EQ(k.bias(), 7);
    // Stops this helper before the indexing below if the number of points is wrong.
    ASSERT_EQ(k.points().size(), 2u);
    EXPECT_EQ(k.points()[1].dx, 1);
    EXPECT_EQ(k.points()[1].dy, 0);
    EXPECT_EQ(k.weights(), (std::vector<int32_t>{3, -2}));
    EXPECT_EQ(k.displayName(), QStringLiteral("ab"));
}

} // namespace

TEST(KernelFiles, CurrentLayoutReadAndWrittenByteForByte)
{
    const KernelFileContents read = DecodeKernelFile(CurrentFile());
    ASSERT_EQ(read.status, KernelFileStatus::Read);
    ASSERT_EQ(read.kernels.size(), 1u);
    ExpectTwoPointKernel(read.kernels[0]);
    // Encoding what was decoded must give the same bytes, so a field swapped in both directions
    // would still show against the hand-built file.
    EXPECT_EQ(EncodeKernelFile(read.kernels), CurrentFile());
    // An empty list is the mark and a count of 0, and reads back as an empty list.
    EXPECT_EQ(EncodeKernelFile({}), Bytes().I(-1).I(0).data);
    const KernelFileContents empty = DecodeKernelFile(Bytes().I(-1).I(0).data);
    EXPECT_EQ(empty.status, KernelFileStatus::Read);
    EXPECT_TRUE(empty.kernels.empty());
}

TEST(KernelFiles, OlderLayoutHasNoMarkAndSingleByteNames)
{
    // Count first; the name "Gr\xfc" in one byte a character.
    Bytes b;
    // The fields keep the order of the current record; only the leading mark is gone and the name
    // length 3 now counts single bytes.
    b.I(1).I(2).I(1).I(0).I(0).I(2).I(7).I(0).I(0).I(1).I(0).I(3).Raw("Gr\xfc").I(3).I(-2);
    const KernelFileContents read = DecodeKernelFile(b.data);
    ASSERT_EQ(read.status, KernelFileStatus::Read);
    ASSERT_EQ(read.kernels.size(), 1u);
    EXPECT_EQ(read.kernels[0].displayName(), QStringLiteral(u"Gr\u00fc"));
    // Written again, it takes the current layout.
    const QByteArray rewritten = EncodeKernelFile(read.kernels);
    // The list keeps no trace of the layout it was read from: the encoder puts the mark in front
    // either way.
    EXPECT_EQ(rewritten.left(4), Bytes().I(-1).data);
    EXPECT_EQ(DecodeKernelFile(rewritten).kernels, read.kernels);
}

TEST(KernelFiles, EveryShortFileIsRefusedWhole)
{
    // Cut anywhere inside the records: no kernel comes out of it.
    const QByteArray whole = TwoPointRecord(TwoPointRecord(Bytes().I(-1).I(2))).data;
    // Shows that the uncut bytes are readable, so each refusal below is due to the cut alone.
    ASSERT_EQ(DecodeKernelFile(whole).kernels.size(), 2u);
    for (int cut = 0; cut < whole.size(); ++cut) {
        const KernelFileContents read = DecodeKernelFile(whole.left(cut));
        EXPECT_EQ(read.status, KernelFileStatus::Damaged) << cut;
        EXPECT_TRUE(read.kernels.empty()) << cut;
    }
}

TEST(KernelFiles, CountsAndFramesAreCheckedBeforeTheyAreTrusted)
{
    // Sizes must be compared with the bytes left without wrapping: 0x40000000 characters of two
    // bytes are 2^31 bytes, one more than a signed 32-bit integer holds, and 100000000 points
    // would need 800 MB from a 36-byte file. Frame checks use columns 0 to width - 1: in a width
    // of 3, an anchor at 3 is outside, and so is a point with dx 5 from an anchor at 1.
    const struct {
        const char* what;
        QByteArray bytes;
        KernelFileStatus status;
    } cases[] = {
        {"a negative kernel count is an empty list", Bytes().I(-1).I(-7).data,
         KernelFileStatus::Read},
        {"a count far beyond the file", Bytes().I(-1).I(0x7FFFFFFF).data,
         KernelFileStatus::Damaged},
        {"a negative point count", Bytes().I(-1).I(1).I(1).I(1).I(0).I(0).I(-1).I(0).I(0).data,
         KernelFileStatus::Damaged},
        {"a point count beyond the file",
         Bytes().I(-1).I(1).I(1).I(1).I(0).I(0).I(100000000).I(0).I(0).data,
         KernelFileStatus::Damaged},
        {"a negative name length", Bytes().I(-1).I(1).I(1).I(1).I(0).I(0).I(0).I(0).I(-3).data,
         KernelFileStatus::Damaged},
        {"a name beyond the file",
         Bytes().I(-1).I(1).I(1).I(1).I(0).I(0).I(0).I(0).I(0x40000000).data,
         KernelFileStatus::Damaged},
        {"a point outside its frame",
         Bytes().I(-1).I(1).I(3).I(3).I(1).I(1).I(1).I(0).I(5).I(0).I(1).U16("x").I(1).data,
         KernelFileStatus::Damaged},
        {"an anchor outside its frame",
         Bytes().I(-1).I(1).I(3).I(3).I(3).I(1).I(0).I(0).I(1).U16("x").data,
         KernelFileStatus::Damaged},
        {"a frame of no cells", Bytes().I(-1).I(1).I(0).I(3).I(0).I(0).I(0).I(0).I(0).data,
         KernelFileStatus::Damaged},
        {"nothing at all", QByteArray(), KernelFileStatus::Damaged},
    };
    for (const auto& c : cases) {
        const KernelFileContents read = DecodeKernelFile(c.bytes);
        EXPECT_EQ(read.status, c.status) << c.what;
        // Holds for the one readable row too, since its negative count gives an empty list.
        EXPECT_TRUE(read.kernels.empty()) << c.what;
    }
}

TEST(KernelFiles, DefaultListsInListBoxOrderSurviveTheirFiles)
{
    const KernelList elements = DefaultStructuringElements();
    const KernelList convolution = DefaultConvolutionKernels();
    const std::vector<QString> elementNames = {"Circle 5x5", "Circle 7x7", "Colomn 1x3",
                                               "Cross 3x3",  "Ring 3x3",   "Ring 5x5",
                                               "Ring 7x7",   "Row 3x1",    "Square 2x2"};
    // The loop below indexes both lists by the same i, so their sizes must agree first.
    ASSERT_EQ(elements.size(), elementNames.size());
    for (size_t i = 0; i < elements.size(); ++i)
        EXPECT_EQ(elements[i].displayName(), elementNames[i]);
    ASSERT_EQ(convolution.size(), 25u);
    EXPECT_EQ(convolution.front().displayName(), QStringLiteral("higauss 5x5"));
    EXPECT_EQ(convolution[12].displayName(), QStringLiteral("sculpt ")); // with its blank
    EXPECT_EQ(convolution.back().displayName(), QStringLiteral("well 7x7"));
    for (const KernelList* list : {&elements, &convolution}) {
        // Comparing each name with the one before it covers the whole order, which the position
        // lookups by name depend on.
        for (size_t i = 1; i < list->size(); ++i)
            EXPECT_TRUE(KernelNameBefore((*list)[i - 1].displayName(), (*list)[i].displayName()))
                << (*list)[i].displayName().toStdString();
        // The file stores the kernels in list order, so the comparison covers their positions as
        // well as their contents.
        const KernelFileContents read = DecodeKernelFile(EncodeKernelFile(*list));
        ASSERT_EQ(read.status, KernelFileStatus::Read);
        EXPECT_EQ(read.kernels, *list);
    }
    // Copies own their arrays: a copy outlives nothing of the built-in table.
    EXPECT_NE(elements[0].points().data(), GetPredefinedKernel(1)->points);
}

TEST(KernelFiles, ListPositionsFollowTheNamesWithoutRegardToCase)
{
    const KernelList list = DefaultStructuringElements();
    // The result is the place where a new name would be inserted, so it need not be that of an
    // existing entry.
    EXPECT_EQ(SortedKernelPosition(list, QStringLiteral("aaa")), 0u);
    EXPECT_EQ(SortedKernelPosition(list, QStringLiteral("d")), 4u); // after "Cross 3x3"
    // A name after all others gives the size of the list, which is valid for inserting but not for
    // indexing.
    EXPECT_EQ(SortedKernelPosition(list, QStringLiteral("zz")), list.size());
    // Only the case differs from "Ring 5x5", which stands at index 5 after two circles, a column,
    // a cross and the 3x3 ring.
    EXPECT_EQ(FindKernelByName(list, QStringLiteral("ring 5X5")), 5);
    // The start of a name is no match; -1 means not found, so the result has to be tested before
    // it is used as an index.
    EXPECT_EQ(FindKernelByName(list, QStringLiteral("ring 5")), -1);
}

TEST(KernelFiles, WritesReplaceTheOldFileOnlyWhenWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("conkernel.dat"));
    // A file that does not exist has its own status, so a caller can tell it from a damaged one.
    EXPECT_EQ(ReadKernelFile(path).status, KernelFileStatus::Missing);
    const KernelList list = DefaultConvolutionKernels();
    ASSERT_TRUE(WriteKernelFile(path, list));
    EXPECT_EQ(ReadKernelFile(path).kernels, list);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"conkernel.dat"});

    // A path that cannot be created (its folder is a file): the write fails and says why.
    const QString blocker = dir.filePath(QStringLiteral("notafolder"));
    // Creating a plain file under this name makes any path below it impossible to create, without
    // relying on access rights.
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QString error;
    EXPECT_FALSE(WriteKernelFile(blocker + QStringLiteral("/conkernel.dat"), list, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadKernelFile(path).kernels, list);
}
