// Dropped URLs: which of them the program opens as video streams.
#include "app/DroppedStreams.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QUrl>

// Checks two functions: IsStreamUrl judges a single address, and DroppedStreamUrls picks the
// streams out of a whole drop. The first runs over a table of addresses, the second over one set
// of mime data that mixes streams with a picture and a local file.
TEST(DroppedStreams, StreamAddressesAmongDroppedUrls)
{
    struct Case {
        const char* url;
        bool stream;
    };
    const Case cases[] = {
        {"rtsp://10.0.0.5:554/live", true},
        {"RTSP://cam.local/stream1", true},
        {"udp://239.0.0.1:1234", true},
        {"http://host/clips/run1.MP4", true},
        {"https://host/live/index.m3u8", true},
        {"https://host/path/movie.mkv?token=1", true},
        // Web pages and pictures are no streams; local files take the file road.
        {"http://host/index.html", false},
        {"https://host/picture.jpg", false},
        {"http://host/", false},
        {"file:///home/user/run1.avi", false},
        {"ftp://host/run1.avi", false},
        {"javascript:alert(1)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(IsStreamUrl(QUrl(QString::fromLatin1(c.url))), c.stream);
    }
    QMimeData data;
    data.setUrls({QUrl(QStringLiteral("https://host/a.jpg")),
                  QUrl(QStringLiteral("rtsp://cam/one")), QUrl::fromLocalFile("/tmp/x.avi"),
                  QUrl(QStringLiteral("http://host/b.mp4"))});
    // Comparing whole lists also fixes the order: the streams come out as they were dropped,
    // second and fourth of the four.
    EXPECT_EQ(DroppedStreamUrls(&data),
              (QStringList{QStringLiteral("rtsp://cam/one"), QStringLiteral("http://host/b.mp4")}));
    // Null mime data counts as a drop without streams.
    EXPECT_TRUE(DroppedStreamUrls(nullptr).isEmpty());
}
