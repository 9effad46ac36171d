// URL download: a resource from a local HTTP server, the size limit, refused schemes and
// cancelling.
#include "platform/imgora/Imgora.h"
#include "view/UrlDownload.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

// Serves one HTTP response to each of `count` connections on a loopback port.
class OneShotServer {
public:
    // The listening socket is set up before the thread starts, so a client may connect as soon as
    // the constructor returns; the connection waits in the backlog until accept takes it.
    OneShotServer(std::string body, int count) : m_body(std::move(body))
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        // The port was left at 0, so the system picked a free one at bind; getsockname reads it
        // back for url().
        socklen_t len = sizeof addr;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        ::listen(m_fd, 4);
        // The thread reads m_body and m_fd through this, so both are set before it starts and the
        // object has to stay where it is.
        m_thread = std::thread([this, count] {
            for (int i = 0; i < count; ++i) {
                const int client = ::accept(m_fd, nullptr, nullptr);
                if (client < 0)
                    return;
                // The request is read but not looked at: whatever path is asked for, the same body
                // comes back.
                char request[2048];
                (void)::recv(client, request, sizeof request, 0);
                const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n"
                                         "Content-Length: " +
                                         std::to_string(m_body.size()) +
                                         "\r\nConnection: close\r\n\r\n";
                (void)::send(client, head.data(), head.size(), MSG_NOSIGNAL);
                (void)::send(client, m_body.data(), m_body.size(), MSG_NOSIGNAL);
                ::close(client);
            }
        });
    }
    // shutdown comes before the join because the thread may still be blocked in accept when fewer
    // than count clients came. On Linux it wakes accept with an error, and the loop returns.
    ~OneShotServer()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }
    std::string url(const char* path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    std::string m_body;
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
};

} // namespace

TEST(UrlDownload, FetchesIntoMemoryAndOpensTheImage)
{
    std::vector<uint8_t> png;
    ASSERT_TRUE(cv::imencode(".png", cv::Mat(12, 16, CV_8UC3, cv::Scalar(1, 2, 3)), png));
    // Two connections, one for the full download and one for the download with the size limit
    // below.
    OneShotServer server(std::string(png.begin(), png.end()), 2);
    InitUrlDownloadLibrary();

    UrlDownloadContext context;
    context.url = server.url("/img/cells.png?size=2");
    int finished = 0;
    int last = -1;
    // The closing call, with done set, is counted but its percent is left out, so last keeps the
    // final figure reported while the transfer was running.
    context.notify = [&](int percent, bool done) {
        finished += done ? 1 : 0;
        if (!done)
            last = percent;
    };
    RunUrlDownload(context);
    EXPECT_EQ(context.result, 0);
    EXPECT_EQ(context.data, png);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(last, 100);
    PackedDib* image = Imgora_OpenMemory(context.data.data(), context.data.size(), nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->header.biWidth, 16);
    Imgora_Free(image);

    // A resource larger than the limit ends with an error and no data.
    UrlDownloadContext small;
    // The server sends the same PNG again. Its signature and header chunk alone take more than 10
    // bytes, so the limit is passed.
    small.url = server.url("/big");
    small.maxBytes = 10;
    RunUrlDownload(small);
    EXPECT_NE(small.result, 0);
    EXPECT_TRUE(small.data.empty());
}

TEST(UrlDownload, RefusedSchemesUnreachableHostsAndCancel)
{
    InitUrlDownloadLibrary();
    constexpr int unsupportedProtocol = 1; // libcurl's code for a scheme it will not fetch
    // Nothing has to listen at these addresses: the exact code tells a refused scheme from a
    // failed connection, which would give another code.
    for (const char* url : {"file:///etc/hostname", "dict://127.0.0.1/x", "gopher://127.0.0.1/",
                            "ftp://127.0.0.1:1/a.png", "ftps://127.0.0.1:1/a.png"}) {
        UrlDownloadContext context;
        context.url = url;
        RunUrlDownload(context);
        EXPECT_EQ(context.result, unsupportedProtocol) << url;
        EXPECT_TRUE(context.data.empty()) << url;
    }
    UrlDownloadContext closed;
    closed.url = "http://127.0.0.1:1/none.png";
    RunUrlDownload(closed);
    EXPECT_NE(closed.result, 0);
    EXPECT_FALSE(UrlDownloadErrorText(closed.result).empty());

    // Stopped before it starts: the progress callback aborts, as Cancel does.
    OneShotServer server(std::string(100000, 'x'), 1);
    UrlDownloadContext cancelled;
    cancelled.url = server.url("/x");
    // Set before the run, so the outcome does not depend on how fast the loopback transfer is.
    cancelled.stop = 1;
    RunUrlDownload(cancelled);
    EXPECT_EQ(cancelled.result, UrlDownloadCancelled);
    EXPECT_TRUE(cancelled.data.empty());
}
