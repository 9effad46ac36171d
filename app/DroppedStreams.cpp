// Stream addresses among dropped data.
#include "app/DroppedStreams.h"

#include <QMimeData>
#include <QUrl>

// Entries must be lower case and without the dot: IsStreamUrl lower-cases the file name and puts
// the dot in front itself.
const char* const VideoExtensions[18] = {"wmv", "asf",  "avi",  "mp4",  "m4v", "3gp",
                                         "3g2", "3gp2", "3gpp", "mov",  "mkv", "flv",
                                         "rm",  "rmvb", "264",  "h264", "265", "h265"};

bool IsStreamUrl(const QUrl& url)
{
    // A dropped local video is a valid URL too, but it is a file to open, not a stream.
    if (!url.isValid() || url.isLocalFile())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("rtsp") || scheme == QLatin1String("rtsps") ||
        scheme == QLatin1String("rtp") || scheme == QLatin1String("udp"))
        return true;
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    // A web address is a stream when it names a video file or a playlist.
    const QString name = url.path().section(QLatin1Char('/'), -1).toLower();
    if (name.endsWith(QLatin1String(".m3u8")))
        return true;
    // Only the path's last part is tested, so "Clip.MP4?id=7" matches through "clip.mp4", while
    // "clipmp4" fails for want of the dot.
    for (const char* ext : VideoExtensions)
        if (name.endsWith(QLatin1Char('.') + QLatin1String(ext)))
            return true;
    return false;
}

QStringList DroppedStreamUrls(const QMimeData* data)
{
    QStringList urls;
    if (!data || !data->hasUrls())
        return urls;
    // Fully encoded text keeps a space as %20, so each address stays one unbroken word.
    for (const QUrl& url : data->urls())
        if (IsStreamUrl(url))
            urls << url.toString(QUrl::FullyEncoded);
    return urls;
}
