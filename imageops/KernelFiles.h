// The kernel files that keep the user's kernel lists between runs: morkernel.dat (structuring
// elements) and conkernel.dat (convolution kernels), one layout for both.
//
// Layout, little-endian: int32 -1 (the format mark), int32 count, then per kernel int32 width,
// height, anchor x, anchor y, point count n, bias; n pairs of int32 offsets (x, y); int32 name
// length L and L UTF-16 code units; n int32 weights. An older layout without the mark (the
// first int32 is the count) holds each name as L single bytes.
#pragma once

#include "imageops/KernelList.h"

#include <QByteArray>
#include <QString>

inline constexpr const char* StructuringKernelFile = "morkernel.dat";
inline constexpr const char* ConvolutionKernelFile = "conkernel.dat";

enum class KernelFileStatus {
    Read,    // the kernels of a whole file
    Missing, // no such file, or it cannot be opened
    Damaged, // a count runs past the end, or a kernel leaves its frame: nothing of it is taken
};

struct KernelFileContents {
    KernelFileStatus status = KernelFileStatus::Missing;
    KernelList kernels;
};

// Decodes a whole file's bytes. Every count and length is checked against the bytes left
// before anything is allocated or read; a file whose counts do not fit is Damaged and yields
// no kernels. A negative kernel count is an empty list.
KernelFileContents DecodeKernelFile(const QByteArray& bytes);
// The current layout of a list.
QByteArray EncodeKernelFile(const KernelList& kernels);

KernelFileContents ReadKernelFile(const QString& path);
// Writes through a temporary file renamed over the old one, so a failed write leaves the old
// file whole. False with a reason in error when it fails.
bool WriteKernelFile(const QString& path, const KernelList& kernels, QString* error = nullptr);
