// URL download worker over libcurl.
#include "view/UrlDownload.h"

#include <curl/curl.h>

#include <mutex>

namespace {

// Fetches one URL into memory in a blocking call meant for a worker thread. RunUrlDownload sets up
// a libcurl handle and runs it; during the transfer libcurl calls back here to append received
// bytes and to Progress to report a percentage and look for a stop request. The three share the
// caller's context, which must outlive the call. InitUrlDownloadLibrary has to run first.
size_t Append(char* data, size_t size, size_t count, void* user)
{
    auto* context = static_cast<UrlDownloadContext*>(user);
    if (!data || size == 0 || count == 0)
        return size * count;
    const size_t bytes = size * count;
    // Counted on the bytes received so far, so the limit also holds when the server announces no
    // size.
    if (context->data.size() + bytes > context->maxBytes)
        return 0; // ends the transfer with a write error
    try {
        context->data.insert(context->data.end(), data, data + bytes);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return bytes;
}

int Progress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t)
{
    auto* context = static_cast<UrlDownloadContext*>(user);
    // A nonzero return makes libcurl abort, and the result becomes UrlDownloadCancelled.
    if (context->stop.load() == 1)
        return -1;
    // total is 0 while the size is unknown; 512 of 2048 bytes reports 25.
    if (total > 0 && context->notify)
        context->notify(int(received * 100 / total), false);
    return 0;
}

} // namespace

void InitUrlDownloadLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

void RunUrlDownload(UrlDownloadContext& context)
{
    CURL* curl = curl_easy_init();
    if (!curl) {
        context.result = UrlDownloadNoHandle;
    } else {
        curl_easy_setopt(curl, CURLOPT_URL, context.url.c_str());
        // Keeps libcurl from using signals for timeouts, which do not suit a worker thread.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        // Without this libcurl would not call Progress, and stop would go unnoticed.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
        // A typed or dropped address may name any scheme libcurl knows; only web addresses
        // are fetched, and a redirect cannot lead elsewhere.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(context.maxBytes));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Append);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &context);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &context);
        context.result = int(curl_easy_perform(curl));
        // An HTTP error such as 404 still counts as a completed transfer with result 0, so callers
        // must look at httpStatus too.
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        context.httpStatus = status;
        curl_easy_cleanup(curl);
    }
    // Swapping with an empty vector releases the memory of a partial download, which clear() would
    // keep.
    if (context.result != 0)
        std::vector<uint8_t>().swap(context.data);
    // Also reached when no handle could be made, so the caller hears of the end in that case too.
    if (context.notify)
        context.notify(0, true);
}

std::string UrlDownloadErrorText(int result)
{
    return curl_easy_strerror(CURLcode(result));
}
