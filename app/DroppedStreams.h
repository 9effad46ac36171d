// Stream addresses among dropped data: which URLs the program plays as video streams.
#pragma once

#include <QStringList>

class QMimeData;
class QUrl;

// The file-name endings the program plays as video.
extern const char* const VideoExtensions[18];

// rtsp, rtsps, rtp and udp addresses, and http(s) addresses of a video file or a playlist.
bool IsStreamUrl(const QUrl& url);
// The stream addresses among the dropped URLs, in the drop's order.
QStringList DroppedStreamUrls(const QMimeData* data);
