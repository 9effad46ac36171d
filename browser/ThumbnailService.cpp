// The image browser's model: folder scan, sort, idle loader thread and periodic checks.
#include "browser/ThumbnailService.h"

#include "browser/ThumbnailCache.h"
#include "platform/win/FileNameText.h"

#include <algorithm>
#include <chrono>
#include <pthread.h>
#include <sched.h>

namespace fs = std::filesystem;

namespace {

// Only a dot after the last slash counts: "a.b/c" gives an empty string and "x/a.tar.gz" gives
// "gz".
std::u16string Extension(const std::u16string& name)
{
    const size_t dot = name.rfind(u'.');
    const size_t slash = name.rfind(u'/');
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        return {};
    return name.substr(dot + 1);
}

bool HasDot(const std::u16string& name)
{
    const size_t slash = name.rfind(u'/');
    return name.find(u'.', slash == std::u16string::npos ? 0 : slash + 1) != std::u16string::npos;
}

std::u16string ThumbnailFileName(const std::u16string& path)
{
    const size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

} // namespace

// A call while already started returns true and ignores the new config. On success the loader is
// only waiting; its first pass starts when RestartThumbnailLoader signals it.
bool ThumbnailService::InitThumbnailService(ThumbnailServiceConfig config)
{
    if (started_)
        return true;
    config_ = std::move(config);
    if (config_.cacheFolder.empty())
        config_.cacheFolder = ThumbnailCacheFolder();
    folder_.clear();
    cacheProblem_.clear();
    std::error_code ec;
    fs::create_directories(config_.cacheFolder, ec);
    // An error counts only if no directory is there afterwards; an existing folder is still used.
    if (ec && !fs::is_directory(config_.cacheFolder)) {
        // Thumbnails are made afresh each time instead of read back; nothing is written.
        cacheProblem_ = ec.message();
        config_.cacheFolder.clear();
    }
    // Both are set before the thread is created, because the loader tests running_ first and would
    // end at once on false.
    control_ = LoaderRun;
    running_ = true;
    try {
        loader_ = std::thread([this] { ThumbnailLoaderThread(); });
    } catch (const std::system_error&) {
        running_ = false;
        return false;
    }
    started_ = true;
    return true;
}

// The order matters: the abort ends a running pass after its current item, the cleared running_
// ends the outer loop, and the signal wakes a loader that is waiting, without which join would
// block forever. The list is cleared after the join, when no loader can be using it. The caller
// must not hold the browse lock, since the loader may need it to get out. A repeated call finds
// nothing to join or clear.
BrowseSettings ThumbnailService::StopThumbnailService()
{
    control_ = LoaderAbort;
    running_ = false;
    Signal();
    if (loader_.joinable())
        loader_.join();
    if (started_)
        ClearBrowseItems();
    started_ = false;
    return config_.settings;
}

ThumbnailService::~ThumbnailService()
{
    StopThumbnailService();
}

// Both the shortcut's own name and its resolved target need a dot, and for a shortcut it is the
// target's extension that must be enabled. target is written only when the result is -1.
int ThumbnailService::ClassifyBrowseFile(const std::u16string& fileName,
                                         std::u16string& target) const
{
    if (!HasDot(fileName))
        return 0;
    const std::u16string ext = Extension(fileName);
    auto enabled = [this](const std::u16string& e) {
        // With no extensionEnabled callback every file is rejected.
        return config_.extensionEnabled && config_.extensionEnabled(e);
    };
    if (!HasExtension(u"." + ext, u"lnk"))
        return enabled(ext) ? 1 : 0;
    std::u16string resolved;
    if (!ResolveShellLink(fileName, resolved) || !HasDot(resolved) || !enabled(Extension(resolved)))
        return 0;
    target = resolved;
    return -1;
}

// The folder is kept with a trailing slash; an empty one stays empty, which LoadBrowseFolder and
// ScanForNewBrowseFiles take as no folder.
void ThumbnailService::SetBrowseFolder(const std::u16string& folder)
{
    folder_ = folder;
    if (!folder_.empty() && folder_.back() != u'/')
        folder_ += u'/';
}

// The loader holds lock_ for a whole pass, so detaching raises the abort before locking and waits
// for one item at most. The abort stays in force until RestartThumbnailLoader; attaching a view
// does not start a pass by itself.
void ThumbnailService::SetBrowseView(BrowseViewSink* view)
{
    if (!view) {
        control_ = LoaderAbort;
        passComplete_ = 0;
    }
    std::lock_guard<std::recursive_mutex> guard(lock_);
    view_ = view;
}

void ThumbnailService::ClearBrowseItems()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    list_.clear();
}

// Only selected items are looked up on disk. symlink_status does not follow links, so a link whose
// target has gone still counts as present and keeps its item.
void ThumbnailService::RemoveDeletedBrowseItems()
{
    control_ = LoaderAbort;
    std::unique_lock<std::recursive_mutex> held(lock_);
    std::error_code ec;
    std::erase_if(list_, [&ec](const std::unique_ptr<BrowseItem>& item) {
        return (item->flags.load() & BrowseItemSelected) &&
               !std::filesystem::exists(
                   std::filesystem::symlink_status(FileSystemPath(item->path), ec));
    });
    if (view_)
        view_->LayOut();
    RestartThumbnailLoader(held);
}

// Appends to the list without locking around the loop, so the caller holds lock_, as
// LoadBrowseFolder does. An error while reading the folder ends the scan with the items found so
// far.
void ThumbnailService::ScanBrowseFolder()
{
    ClearBrowseItems();
    std::error_code ec;
    for (fs::directory_iterator it(FileSystemPath(folder_), ec), end; !ec && it != end;
         it.increment(ec)) {
        // A separate error code, so that one entry that cannot be queried does not end the loop
        // through ec.
        std::error_code dirEc;
        if (it->is_directory(dirEc))
            continue;
        // The full path stands for the bare name: no thread changes the
        // process's current directory here. The name is kept with all its bytes, also
        // those that are not text, so that the file opens again by it.
        const std::u16string path = PathText(it->path());
        std::u16string target;
        if (const int kind = ClassifyBrowseFile(path, target))
            list_.push_back(InitBrowseItem(path, kind < 0 ? target : std::u16string()));
    }
}

void ThumbnailService::LoadBrowseFolder()
{
    // Raised before lock_ is taken, otherwise the UI would wait for the rest of the pass. With an
    // empty folder it stays raised and the loader is not woken.
    control_ = LoaderAbort;
    if (folder_.empty()) {
        ClearBrowseItems();
        if (view_)
            view_->LayOut();
        passComplete_ = 0;
        return;
    }
    std::unique_lock<std::recursive_mutex> held(lock_);
    ScanBrowseFolder();
    if (config_.settings.sortKey == SortByName || config_.settings.sortKey == SortByType)
        SortBrowseItems(list_, config_.settings.sortKey, config_.settings.sortOrder);
    if (view_)
        view_->LayOut();
    RestartThumbnailLoader(held);
}

// Takes over the caller's lock and releases it. The pass state is reset while the loader is still
// shut out; the lock is then freed before the signal so that the woken loader can take it. This is
// also where an abort raised by the callers is lifted, so each path that wants loading to go on
// must end here.
void ThumbnailService::RestartThumbnailLoader(std::unique_lock<std::recursive_mutex>& held)
{
    passComplete_ = 0;
    firstVisible_ = view_ ? std::max(0, view_->FirstVisibleIndex()) : 0;
    held.unlock();
    control_ = LoaderRun;
    Signal();
}

// The new row is stored before the control value, so a loader that sees the restart reads the
// right row. The exchange succeeds only from LoaderRun, so a pending abort is not overwritten.
void ThumbnailService::RequestRestart()
{
    int32_t expected = LoaderRun;
    if (view_)
        firstVisible_ = std::max(0, view_->FirstVisibleIndex());
    control_.compare_exchange_strong(expected, LoaderRestart);
}

void ThumbnailService::Signal()
{
    {
        // Setting the flag under wakeLock_ keeps the wake-up from falling between the loader's
        // test and its sleep. Several signals before it wakes merge into one pass.
        std::lock_guard<std::mutex> guard(wakeLock_);
        wakeSignalled_ = true;
    }
    wake_.notify_one();
}

// Asked after each item. A restart is consumed by turning it back into LoaderRun, by exchange so
// that an abort arriving in between survives. An abort is left standing. Done here means only that
// nothing interrupts the pass.
ThumbnailService::PassEnd ThumbnailService::CheckControl()
{
    const int32_t c = control_.load();
    if (c == LoaderAbort)
        return PassEnd::Abort;
    if (c == LoaderRestart) {
        int32_t expected = LoaderRestart;
        control_.compare_exchange_strong(expected, LoaderRun);
        return PassEnd::Restart;
    }
    return PassEnd::Done;
}

// Runs on the loader thread under lock_. It tries the cache folder first and decodes the picture
// only when that fails; finished items return at once, which makes repeated passes cheap.
void ThumbnailService::ProcessItem(BrowseItem& item)
{
    if (item.IsDone())
        return;
    if (LoadThumbnailFromCache(item, config_.cacheFolder)) {
        if (view_)
            view_->InvalidateBrowseItem(config_.settings.largeIcons ? item.largeCell
                                                                    : item.smallCell);
        return;
    }
    DecodedThumbnails d = DecodeImageForThumbnail(item.Source(), config_.astronomyEdition,
                                                  config_.largeBox, config_.smallBox);
    item.imageWidth = d.imageWidth;
    item.imageHeight = d.imageHeight;
    item.imageBitCount = d.imageBitCount;
    if (d.large) {
        item.largeWidth = uint32_t(d.largeWidth);
        item.largeHeight = uint32_t(d.largeHeight);
    }
    if (d.small) {
        item.smallWidth = uint32_t(d.smallWidth);
        item.smallHeight = uint32_t(d.smallHeight);
    }
    item.imageFlags = d.imageFlags;
    const bool any = d.large || d.small;
    item.largePixels = std::move(d.large);
    item.smallPixels = std::move(d.small);
    // Set last, with release order, so that a thread seeing the bit through an acquire load also
    // sees the sizes and pixels. It is set for a failed decode too, so later passes do not try
    // that file again.
    item.flags.fetch_or(BrowseItemDone, std::memory_order_release);
    if (any) {
        // The view first: the thumbnail shows while its cache file is still being written.
        if (view_)
            view_->InvalidateBrowseItem(config_.settings.largeIcons ? item.largeCell
                                                                    : item.smallCell);
        WriteThumbnailCacheFile(item, config_.cacheFolder);
    }
}

void ThumbnailService::ThumbnailLoaderThread()
{
    // Idle priority: thumbnails never compete with the UI or the savers.
    if (config_.idlePriority) {
        // SCHED_IDLE requires a priority of 0. The result is ignored: if the call fails, the
        // thread keeps its normal scheduling.
        sched_param param{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
    }
    while (running_) {
        {
            std::unique_lock<std::mutex> wait(wakeLock_);
            wake_.wait(wait, [this] { return wakeSignalled_; });
            wakeSignalled_ = false;
        }
        if (!running_)
            break;
        // Held for the whole pass, so n and the items stay valid; other threads must raise
        // LoaderAbort before locking, or they wait until the pass ends.
        std::lock_guard<std::recursive_mutex> held(lock_);
        const size_t n = list_.size();
        // Forward from the first visible row, then the wrap pass from the top;
        // a restart begins again at the (new) first visible row.
        PassEnd end = PassEnd::Done;
        for (;;) {
            end = PassEnd::Done;
            for (size_t i = size_t(std::max(0, firstVisible_.load())); i < n; ++i) {
                ProcessItem(*list_[i]);
                if ((end = CheckControl()) != PassEnd::Done)
                    break;
            }
            if (end == PassEnd::Restart)
                continue;
            if (end == PassEnd::Abort)
                break;
            // With 10 items and first visible row 6, the forward loop handles 6 to 9; this one
            // handles 0 to 5 and skips 6 to 9 as done. It also covers a first visible index beyond
            // the end of the list.
            for (size_t j = 0; j < n; ++j) {
                ProcessItem(*list_[j]);
                if ((end = CheckControl()) != PassEnd::Done)
                    break;
            }
            if (end != PassEnd::Restart)
                break;
        }
        // An aborted pass is not reported complete, so CheckBrowseFiles stays idle until a later
        // pass runs through.
        if (end == PassEnd::Abort)
            continue;
        passComplete_ = 1;
        if (view_)
            view_->PostPassComplete();
    }
}

// Needs lock_ held by the caller. The sorted copy of the names allows a binary search per
// directory entry; new items go to the end of the list, out of sort order, hence MarkNeedsSort in
// CheckBrowseFiles.
bool ThumbnailService::ScanForNewBrowseFiles()
{
    if (folder_.empty())
        return false;
    // Case-sensitive: names differing only in case are different files here.
    std::vector<std::u16string> names;
    for (const auto& item : list_)
        names.push_back(ThumbnailFileName(item->path));
    std::sort(names.begin(), names.end());
    bool added = false;
    std::error_code ec;
    for (fs::directory_iterator it(FileSystemPath(folder_), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code dirEc;
        if (it->is_directory(dirEc))
            continue;
        const std::u16string path = PathText(it->path());
        std::u16string target;
        const int kind = ClassifyBrowseFile(path, target);
        if (kind == 0 || std::binary_search(names.begin(), names.end(), ThumbnailFileName(path)))
            continue;
        list_.push_back(InitBrowseItem(path, kind < 0 ? target : std::u16string()));
        added = true;
    }
    return added;
}

// Does nothing until a pass has completed. The closing restart is needed even when nothing
// changed, because only another full pass sets passComplete_ again and lets the next check run.
void ThumbnailService::CheckBrowseFiles(bool viewInitialised)
{
    if (!viewInitialised || passComplete_.load() != 1)
        return;
    const auto start = std::chrono::steady_clock::now();
    control_ = LoaderAbort;
    std::unique_lock<std::recursive_mutex> held(lock_);
    bool deleted = false;
    bool changed = false;
    for (auto& item : list_) {
        const int v = ValidateThumbnailCacheFile(*item, config_.cacheFolder);
        if (v == CacheFileGone) {
            // Only emptied here, since erasing would upset the loop; the null entries are removed
            // together afterwards.
            item.reset();
            deleted = true;
        } else if (v == CacheFileChanged) {
            changed = true;
        }
    }
    list_.erase(std::remove(list_.begin(), list_.end(), nullptr), list_.end());
    // The folder is scanned for new files only if validation took under 2 seconds, counting the
    // wait for the lock. On a slow disk new files are then not looked for in this check.
    const bool quick = std::chrono::steady_clock::now() - start < std::chrono::milliseconds(2000);
    const bool added = quick && ScanForNewBrowseFiles();
    if (added || deleted) {
        if (view_) {
            view_->LayOut();
            view_->MarkNeedsSort();
        }
    } else if (changed && view_) {
        view_->RepaintAll();
    }
    RestartThumbnailLoader(held);
}
