// The image browser's model: folder scan, sort, idle loader thread and periodic checks.
#pragma once

#include "browser/BrowseItem.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// What the model asks of the browse view; the loader thread calls only
// InvalidateBrowseItem and PostPassComplete (message 1129), which must post.
class BrowseViewSink {
public:
    virtual ~BrowseViewSink() = default;
    virtual void InvalidateBrowseItem(const CellRect& cell) = 0;
    virtual void PostPassComplete() = 0;
    // List index of the first item of the top visible row.
    virtual int32_t FirstVisibleIndex() = 0;
    virtual void LayOut() = 0;
    virtual void MarkNeedsSort() = 0;
    virtual void RepaintAll() = 0;
};

// LoaderControl.
enum LoaderControl : int32_t { LoaderRun = 1, LoaderAbort = 2, LoaderRestart = 3 };

// Profile section "browse": "sortby", "sortmode", "bLargemode".
struct BrowseSettings {
    int32_t sortKey = 0;
    int32_t sortOrder = 0;
    int32_t largeIcons = 1;
};

struct ThumbnailServiceConfig {
    bool astronomyEdition = false;
    int32_t largeBox = 96; // already scaled to the screen's DPI
    int32_t smallBox = 32;
    std::filesystem::path cacheFolder;
    // The browse file-format table: is this extension (no dot) enabled?
    std::function<bool(const std::u16string& ext)> extensionEnabled;
    BrowseSettings settings;
    // The loader yields to every other thread; benchmarks on a busy machine
    // may turn this off to measure the work itself.
    bool idlePriority = true;
};

class ThumbnailService {
public:
    // Start-up; false (and nothing running) when the loader thread cannot start. A cache folder
    // that cannot be made (a read-only home) leaves the service browsing without a cache:
    // browsing needs no writing. CacheProblem() then holds the system's reason.
    bool InitThumbnailService(ThumbnailServiceConfig config);
    // Exit: stops the loader, clears the list; returns the profile values to write.
    BrowseSettings StopThumbnailService();
    ~ThumbnailService();

    // 1 plain file, -1 shortcut (target written), 0 rejected.
    int ClassifyBrowseFile(const std::u16string& fileName, std::u16string& target) const;

    void SetBrowseFolder(const std::u16string& folder); // UI thread, loader aborted by the caller
    // Detaches the view: the loader's pass is aborted first, so the view need not wait for it.
    void SetBrowseView(BrowseViewSink* view);
    void LoadBrowseFolder();
    void CheckBrowseFiles(bool viewInitialised);
    // The view asks for a restart when the first visible row changed mid-pass.
    void RequestRestart();
    void ClearBrowseItems();
    // After a delete: drops the selected items whose file is gone, lays out, restarts the
    // loader.
    void RemoveDeletedBrowseItems();
    const std::u16string& BrowseFolder() const { return folder_; }

    // The browse lock guards the list and the items' thumbnail fields.
    std::recursive_mutex& BrowseLock() { return lock_; }
    BrowseList& Items() { return list_; }
    bool PassComplete() const { return passComplete_.load() != 0; }
    BrowseSettings& Settings() { return config_.settings; }
    // Empty while the service works without a cache.
    const std::filesystem::path& CacheFolder() const { return config_.cacheFolder; }
    const std::string& CacheProblem() const { return cacheProblem_; }

private:
    void ScanBrowseFolder();
    bool ScanForNewBrowseFiles();
    void RestartThumbnailLoader(std::unique_lock<std::recursive_mutex>& held);
    void ThumbnailLoaderThread();
    void ProcessItem(BrowseItem& item);
    // Runs one pass over [from, n); false when the pass was aborted or restarted.
    enum class PassEnd { Done, Abort, Restart };
    PassEnd CheckControl();
    void Signal();

    ThumbnailServiceConfig config_;
    std::string cacheProblem_;
    std::recursive_mutex lock_;
    BrowseList list_;
    std::u16string folder_;
    BrowseViewSink* view_ = nullptr;
    std::atomic<int32_t> control_{LoaderRun};
    std::atomic<bool> running_{false};
    std::atomic<int32_t> firstVisible_{0};
    std::atomic<uint32_t> passComplete_{0};
    std::mutex wakeLock_;
    std::condition_variable wake_;
    bool wakeSignalled_ = false; // auto-reset
    std::thread loader_;
    bool started_ = false;
};
