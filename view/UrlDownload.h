// Downloading an image from a URL into memory with libcurl, on a worker thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// libcurl's result for a transfer the user cancelled (CURLE_ABORTED_BY_CALLBACK).
inline constexpr int UrlDownloadCancelled = 42;
// The result when no transfer handle could be made.
inline constexpr int UrlDownloadNoHandle = 2;

// The largest resource kept in memory: an image file is never larger.
inline constexpr uint64_t MaxUrlDownloadBytes = uint64_t(2) << 30;

// Shared by the caller and the worker for one download. The worker writes data and result,
// the caller writes stop; the caller reads data and result only after the worker ended.
struct UrlDownloadContext {
    std::string url;
    std::vector<uint8_t> data;
    std::atomic<int> stop{0};
    int result = 0;
    uint64_t maxBytes = MaxUrlDownloadBytes;
    long httpStatus = 0; // the server's status of the last response (0: none)
    // Called on the worker thread: a percentage while the size is known, and once with
    // finished = true at the end. It must only post to the UI thread.
    std::function<void(int percent, bool finished)> notify;
};

// Once per process before the first download.
void InitUrlDownloadLibrary();

// The worker's whole job: the transfer of context.url into context.data. Only HTTP, HTTPS,
// FTP and FTPS are fetched. A resource larger than maxBytes or memory that cannot grow ends
// the transfer with a write error and no data.
void RunUrlDownload(UrlDownloadContext& context);

// libcurl's text for a result code.
std::string UrlDownloadErrorText(int result);
