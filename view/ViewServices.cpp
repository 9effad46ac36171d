// The services the application installs for the image windows, with their defaults.
#include "view/ViewServices.h"

#include "platform/win/RegistryProfile.h"

#include <QLoggingCategory>

#include <atomic>

Q_LOGGING_CATEGORY(lcViewServices, "orbelund.view")

ViewServices& TheViewServices()
{
    static ViewServices services;
    return services;
}

int ViewMessageBox(const QString& text, uint32_t flags, QWidget* owner)
{
    const ViewServices& s = TheViewServices();
    if (s.messageBox)
        return s.messageBox(text, flags, owner);
    // Without an application nobody can answer: a question is cancelled.
    qCWarning(lcViewServices) << text;
    return (flags & 0xF) == MsgBox::Ok ? MsgBox::IdOk : MsgBox::IdCancel;
}

uint32_t ViewNextAutoName()
{
    const ViewServices& s = TheViewServices();
    if (s.nextAutoNameNumber)
        return s.nextAutoNameNumber();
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
    return ComputeFitZoom(FitArea{1280, 800, 0, 0, 28, 0}, width, height, true);
}

int32_t ViewProfileInt(const QString& section, const QString& entry, int32_t fallback)
{
    const ViewServices& s = TheViewServices();
    return s.profile ? s.profile->getInt(section, entry, fallback) : fallback;
}

QString ViewProfileString(const QString& section, const QString& entry, const QString& fallback)
{
    const ViewServices& s = TheViewServices();
    return s.profile ? s.profile->getString(section, entry, fallback) : fallback;
}

void ViewWriteProfileInt(const QString& section, const QString& entry, int32_t value)
{
    if (RegistryProfile* p = TheViewServices().profile)
        p->writeInt(section, entry, value);
}

void ViewWriteProfileString(const QString& section, const QString& entry, const QString& value)
{
    if (RegistryProfile* p = TheViewServices().profile)
        p->writeString(section, entry, value);
}
