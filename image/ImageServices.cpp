// The services record of the code below the windows, with its defaults.
#include "image/ImageServices.h"

#include "platform/win/RegistryProfile.h"

#include <QLoggingCategory>

// Gives code below the windows one record of callbacks and settings for the whole process. Each
// helper fetches it through TheImageServices() when called, so a newly installed record takes
// effect with the next call. Where the record leaves a part unset, a message box becomes a logged
// warning with a computed answer, a profile read returns the caller's fallback and a profile write
// does nothing.
Q_LOGGING_CATEGORY(lcImageServices, "orbelund.image")

namespace {

ImageServices* installed = nullptr;

} // namespace

ImageServices& TheImageServices()
{
    // Built on the first call, so it is ready even for another file's static initialiser.
    static ImageServices builtIn;
    return installed ? *installed : builtIn;
}

void InstallImageServices(ImageServices* services)
{
    installed = services;
}

int ImageMessageBox(const QString& text, uint32_t flags, QWidget* owner)
{
    const ImageServices& s = TheImageServices();
    if (s.messageBox)
        return s.messageBox(text, flags, owner);
    // Without an application nobody can answer: a question is cancelled.
    qCWarning(lcImageServices) << text;
    // The low four bits hold the button set; anything but a plain OK box answers IdCancel.
    return (flags & 0xF) == MsgBox::Ok ? MsgBox::IdOk : MsgBox::IdCancel;
}

int32_t ImageProfileInt(const QString& section, const QString& entry, int32_t fallback)
{
    const ImageServices& s = TheImageServices();
    return s.profile ? s.profile->getInt(section, entry, fallback) : fallback;
}

QString ImageProfileString(const QString& section, const QString& entry, const QString& fallback)
{
    const ImageServices& s = TheImageServices();
    return s.profile ? s.profile->getString(section, entry, fallback) : fallback;
}

void ImageWriteProfileInt(const QString& section, const QString& entry, int32_t value)
{
    if (RegistryProfile* p = TheImageServices().profile)
        p->writeInt(section, entry, value);
}

void ImageWriteProfileString(const QString& section, const QString& entry, const QString& value)
{
    if (RegistryProfile* p = TheImageServices().profile)
        p->writeString(section, entry, value);
}
