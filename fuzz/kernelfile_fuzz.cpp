// Fuzz target: the kernel files' reader, the kernel editor's view of what it read, and the
// writer's form of it read back.
#include "imageops/KernelFiles.h"
#include "imageops/KernelGrid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const KernelFileContents read = DecodeKernelFile(bytes);
    if (read.status != KernelFileStatus::Read) {
        if (!read.kernels.empty())
            __builtin_trap(); // a refused file gives nothing
        return 0;
    }
    for (const OwnedKernel& k : read.kernels) {
        // The editor shows every point in its frame's grid.
        const QStringList cells = CellTextsOfKernel(k, k.width(), k.height(), true);
        if (cells.size() != qsizetype(k.width()) * k.height())
            __builtin_trap();
    }
    if (DecodeKernelFile(EncodeKernelFile(read.kernels)).kernels != read.kernels)
        __builtin_trap();
    return 0;
}
