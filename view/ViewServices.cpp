// The services the application installs for the image windows, with their defaults.
#include "view/ViewServices.h"

#include <atomic>

namespace {

// The view's record is also the one below the windows see, from its first use to the end.
struct InstalledViewServices {
    // The image layer is given this member's address, so the record must stay in place while it is
    // installed.
    ViewServices services;
    InstalledViewServices() { InstallImageServices(&services); }
    // The body runs before the member is destroyed, so the pointer is withdrawn while the record
    // still exists.
    ~InstalledViewServices() { InstallImageServices(nullptr); }
};

} // namespace

// The static is built on the first call, which also installs the record; later calls return the
// same object for reading or changing.
ViewServices& TheViewServices()
{
    static InstalledViewServices holder;
    return holder.services;
}

int ViewMessageBox(const QString& text, uint32_t flags, QWidget* owner)
{
    // Called for its side effect: the record must be installed before ImageMessageBox runs. The
    // profile functions below do the same.
    TheViewServices();
    return ImageMessageBox(text, flags, owner);
}

uint32_t ViewNextAutoName()
{
    const ViewServices& s = TheViewServices();
    if (s.nextAutoNameNumber)
        return s.nextAutoNameNumber();
    // The fallback sequence starts at 1 and is separate from the service's numbers; being atomic,
    // it gives concurrent callers different values.
    static std::atomic<uint32_t> counter{0};
    return ++counter;
}

void ViewAddRecentFile(const QString& path)
{
    const ViewServices& s = TheViewServices();
    if (s.addRecentFile)
        s.addRecentFile(path);
}

ZoomRatio ViewFitZoom(int32_t width, int32_t height)
{
    const ViewServices& s = TheViewServices();
    if (s.fitZoom)
        return s.fitZoom(width, height);
    // Without the service a fixed area stands in for the real window.
    return ComputeFitZoom(FitArea{1280, 800, 0, 0, 28, 0}, width, height, true);
}

int32_t ViewProfileInt(const QString& section, const QString& entry, int32_t fallback)
{
    TheViewServices();
    return ImageProfileInt(section, entry, fallback);
}

QString ViewProfileString(const QString& section, const QString& entry, const QString& fallback)
{
    TheViewServices();
    return ImageProfileString(section, entry, fallback);
}

void ViewWriteProfileInt(const QString& section, const QString& entry, int32_t value)
{
    TheViewServices();
    ImageWriteProfileInt(section, entry, value);
}

void ViewWriteProfileString(const QString& section, const QString& entry, const QString& value)
{
    TheViewServices();
    ImageWriteProfileString(section, entry, value);
}
