// The process-wide undo list: per-view histories of full-image snapshots, kept within a memory
// budget by dropping the oldest snapshots first.
#include "view/UndoHistory.h"

#include "image/ImageMemory.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>


namespace {

// Keeps one linear list of steps per view, with an index to the step shown, in a single
// process-wide state. A push cuts the steps after the current one and appends; undo, redo and
// jumps move the index and hand the step to the view through applyStep. Operations that add
// snapshots finish by enforcing the shared memory budget, which can remove steps from other views'
// histories as well. Observers are called synchronously after changes. A history must be created
// before steps can be pushed, and its unedited image is supplied separately.
struct UndoState {
    std::vector<UndoHistory> histories;
    UndoOperations operations;
    UndoObservers observers;
    uint64_t budget = 0;
    int32_t serial = 0;
};

UndoState& State()
{
    static UndoState state;
    return state;
}

// The pointer leads into the vector of histories, so creating or destroying any history
// invalidates it.
UndoHistory* Find(const void* view)
{
    if (!view)
        return nullptr;
    for (UndoHistory& h : State().histories)
        if (h.view == view)
            return &h;
    return nullptr;
}

void Changed(const void* view)
{
    if (State().observers.historyChanged)
        State().observers.historyChanged(view);
}

// The caller must read before ahead of its change to the steps; the observer is called only if the
// answer has flipped.
void SelectionModeMayChange(const void* view, bool before, const UndoHistory& h)
{
    if (before != h.AllStepsAreImages() && State().observers.selectionModeChanged)
        State().observers.selectionModeChanged(view);
}

// A copy of a block of size bytes (the block's own heap size), null when it fails.
PackedDibPtr CopyBlock(const PackedDib* data, uint64_t size)
{
    // A block smaller than its header cannot be an image, and the upper bound keeps the cast to
    // size_t from cutting the size where size_t is narrower than 64 bits.
    if (!data || size < sizeof(BitmapInfoHeader) ||
        size > uint64_t(std::numeric_limits<size_t>::max()))
        return nullptr;
    // Snapshots of camera-sized images are mostly first writes into fresh pages.
    PackedDibPtr copy(static_cast<PackedDib*>(AllocateImageMemory(size_t(size))));
    if (copy)
        std::memcpy(copy.get(), data, size_t(size));
    return copy;
}

uint64_t BlockSize(const PackedDib* data)
{
    // A size of zero or below becomes 0, which callers treat as no image; cast directly, a
    // negative one would turn into a huge count.
    const int64_t size = data ? DibTotalSize(data) : 0;
    return size > 0 ? uint64_t(size) : 0;
}

void Apply(UndoHistory& h)
{
    // The result of applyStep is not passed on. The callback must not create or destroy histories,
    // since RemoveSegmentationUndoStep goes on using h afterwards.
    if (h.current >= 0 && h.current < h.count() && h.applyStep)
        h.applyStep(h.view, h.steps[size_t(h.current)]);
}

// Removes step i of a history; the current index follows the step it pointed at.
void EraseStep(UndoHistory& h, int32_t i)
{
    h.steps.erase(h.steps.begin() + i);
    // With current 3, erasing step 1 gives current 2, the same step. Erasing the current step
    // itself moves to the one after it, or to the one before it if it was last.
    if (h.current > i || (h.current == i && h.current >= h.count()))
        --h.current;
}

// Drops the oldest snapshots of all histories until the snapshots fit the budget. The step a
// history shows is never dropped: it is the state an edit or a dialog returns to. Every view
// that lost steps is told how many.
void EnforceBudget()
{
    UndoState& s = State();
    if (s.budget == 0)
        return;
    std::map<const void*, int32_t> dropped;
    // With a budget of 100 and three snapshots of 40, the total of 120 drops the one with the
    // lowest serial and stops at 80.
    while (UndoMemoryInUse() > s.budget) {
        UndoHistory* oldestHistory = nullptr;
        int32_t oldestIndex = -1;
        int64_t oldestSerial = std::numeric_limits<int64_t>::max();
        for (UndoHistory& h : s.histories) {
            for (int32_t i = 0; i < h.count(); ++i) {
                const UndoStep& step = h.steps[size_t(i)];
                // Steps without data are passed over because removing them would free nothing.
                if (i == h.current || !step.data || step.size == 0)
                    continue;
                if (step.serial < oldestSerial) {
                    oldestSerial = step.serial;
                    oldestHistory = &h;
                    oldestIndex = i;
                }
            }
        }
        if (!oldestHistory)
            break; // only shown states are left
        EraseStep(*oldestHistory, oldestIndex);
        ++dropped[oldestHistory->view];
    }
    // Observers run after the loop, once the removals are done, and the local map keeps the counts
    // independent of what they do to the histories.
    for (const auto& [view, count] : dropped) {
        Changed(view);
        if (s.observers.stepsDropped)
            s.observers.stepsDropped(view, count);
    }
}

} // namespace

bool UndoHistory::AllStepsAreImages() const
{
    // An empty history counts as all images.
    return std::all_of(steps.begin(), steps.end(),
                       [](const UndoStep& s) { return s.kind == UndoImageSnapshot; });
}

void SetDefaultUndoOperations(UndoOperations operations)
{
    // Histories copy these operations when created, so a later call affects only histories created
    // after it.
    State().operations = std::move(operations);
}

void SetUndoObservers(UndoObservers observers)
{
    State().observers = std::move(observers);
}

void SetUndoMemoryBudget(uint64_t bytes)
{
    State().budget = bytes;
    // A lowered budget takes effect at once and can drop steps here.
    EnforceBudget();
}

uint64_t UndoMemoryBudget()
{
    return State().budget;
}

uint64_t UndoMemoryInUse()
{
    uint64_t total = 0;
    for (const UndoHistory& h : State().histories)
        for (const UndoStep& step : h.steps)
            if (step.data)
                total += step.size;
    return total;
}

int32_t NextUndoSerial()
{
    // Counting starts at 1, which leaves 0 free to mean "take the next serial" in PushUndoStep.
    return ++State().serial;
}

const UndoHistory& FindUndoHistory(const void* view)
{
    static const UndoHistory empty;
    const UndoHistory* h = Find(view);
    // The reference holds only until a history is created or destroyed, so callers should look it
    // up again rather than keep it.
    return h ? *h : empty;
}

void CreateUndoHistory(const QString& path, const void* view)
{
    if (!view)
        return;
    // One history per view: a view that receives a new image starts over.
    DestroyUndoHistory(view);
    // Starts without steps and with current at -1; the first push makes step 0.
    UndoHistory h;
    h.view = view;
    h.title = path.left(UndoTitleUnits);
    const UndoOperations& ops = State().operations;
    h.applyStep = ops.applyStep;
    h.restoreImage = ops.restoreImage;
    h.openAsImage = ops.openAsImage;
    h.provideUnedited = ops.provideUnedited;
    h.stepRemoved = ops.stepRemoved;
    State().histories.push_back(std::move(h));
    Changed(view);
}

bool PushUndoStep(const void* view, const QString& label, const PackedDib* data, uint32_t kind,
                  int32_t serial)
{
    // The image is checked before the history is touched, so a push refused here keeps its redo
    // steps. For segmentation kinds size stays 0, and data is not copied even if given.
    uint64_t size = 0;
    if (kind == UndoImageSnapshot) {
        size = BlockSize(data);
        if (size == 0)
            return false;
    }
    UndoHistory* h = Find(view);
    if (!h)
        return false;
    // Read before the redo tail goes, because that tail may hold the segmentation steps.
    const bool allImages = h->AllStepsAreImages();

    // A push after undo discards every later state: the history never branches.
    if (h->count() > h->current + 1)
        h->steps.erase(h->steps.begin() + (h->current + 1), h->steps.end());

    UndoStep step;
    step.kind = kind;
    step.serial = serial != 0 ? serial : NextUndoSerial();
    if (!h->steps.empty()) {
        step.size = size;
        if (data && size > 0) {
            step.data = CopyBlock(data, size);
            if (!step.data) {
                // The redo tail is already gone at this point, so the observer has to hear of it
                // although no step was added.
                Changed(view);
                return false; // current stays on the last existing step
            }
        }
    }
    step.label = label.left(UndoLabelUnits);
    if (!h->steps.empty()) {
        // A new step inherits the crop origin of the step it follows; SetCurrentUndoOrigin can
        // replace it after the push.
        step.originX = h->steps[size_t(h->current)].originX;
        step.originY = h->steps[size_t(h->current)].originY;
    }
    h->steps.push_back(std::move(step));
    h->current = h->count() - 1;
    SelectionModeMayChange(view, allImages, *h);
    Changed(view);
    // Runs after current has moved to the new step, which protects that step from being dropped.
    EnforceBudget();
    return true;
}

void SnapshotUneditedImage(const void* view, const PackedDib* image)
{
    const uint64_t size = BlockSize(image);
    UndoHistory* h = Find(view);
    // Only a history with a lone, empty step 0 qualifies; with a second step present, the image
    // given could already be an edited one.
    if (!h || size == 0 || h->count() != 1 || h->steps[0].data)
        return;
    h->steps[0].data = CopyBlock(image, size);
    // If the copy fails, size stays 0 to match the missing data, and FillUneditedStep can still
    // supply the image later.
    h->steps[0].size = h->steps[0].data ? size : 0;
    EnforceBudget();
}

void SetCurrentUndoOrigin(const void* view, int32_t x, int32_t y)
{
    UndoHistory* h = Find(view);
    if (!h || h->current < 0 || h->current >= h->count())
        return;
    h->steps[size_t(h->current)].originX = x;
    h->steps[size_t(h->current)].originY = y;
}

bool ReapplyCurrentUndoStep(const void* view)
{
    UndoHistory* h = Find(view);
    if (!h || h->steps.empty() || !h->restoreImage || h->current < 0 || h->current >= h->count())
        return false;
    const UndoStep& step = h->steps[size_t(h->current)];
    // Hands over a pointer the history still owns, null with size 0 for a step without data. The
    // index does not move and no observer is called.
    return h->restoreImage(view, step.data.get(), step.size);
}

void DropLastUndoStep(const void* view)
{
    UndoHistory* h = Find(view);
    if (!h || h->count() < 2)
        return;
    // If the user has already stepped back, the last step is merely a redo entry, and removing it
    // leaves the shown image alone. Otherwise the index moves back first and the step before it is
    // applied after the removal.
    const bool moved = h->current == h->count() - 1;
    if (moved)
        --h->current;
    h->steps.pop_back();
    if (moved)
        Apply(*h);
    Changed(view);
}

bool UndoStepBack(const void* view)
{
    UndoHistory* h = Find(view);
    if (!h || h->current <= 0)
        return false;
    --h->current;
    Apply(*h);
    Changed(view);
    return true;
}

bool UndoStepForward(const void* view)
{
    UndoHistory* h = Find(view);
    // An empty history stops here too: current is -1 and so is count() - 1.
    if (!h || h->current >= h->count() - 1)
        return false;
    ++h->current;
    Apply(*h);
    Changed(view);
    return true;
}

void GoToUndoStep(const void* view, int32_t row)
{
    UndoHistory* h = Find(view);
    // Choosing the row already shown does nothing; the step is not applied again.
    if (row < 0 || !h || h->steps.empty() || row == h->current)
        return;
    if (row >= h->count())
        return;
    h->current = row;
    Apply(*h);
    Changed(view);
}

void RemoveUndoSteps(const void* view, const std::vector<int32_t>& rows)
{
    UndoHistory* h = Find(view);
    if (!h || h->steps.empty())
        return;
    std::vector<int32_t> sorted = rows;
    // Removing from the highest row down keeps the remaining row numbers valid, and duplicates
    // must go or the second one would erase the neighbour that moved up.
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    bool currentRemoved = false;
    for (const int32_t row : sorted) {
        if (row < 1 || row >= h->count())
            continue; // row 0 is the opened state and stays
        if (row == h->current)
            currentRemoved = true;
        h->steps.erase(h->steps.begin() + row);
        // With current 3 and rows 1 and 3, removing 3 gives current 2 and removing 1 gives current
        // 1, which is the former step 2. A removed current step thus gives way to the nearest
        // earlier step that is left, at the latest row 0.
        if (h->current >= row && h->current > 0)
            --h->current;
    }
    if (currentRemoved)
        Apply(*h);
    Changed(view);
}

void RemoveSegmentationUndoStep(const void* view, int32_t row)
{
    UndoHistory* h = Find(view);
    if (!h || row < 0 || row >= h->count())
        return;
    const bool allImages = h->AllStepsAreImages();
    const UndoStep& step = h->steps[size_t(row)];
    if (step.kind == UndoImageSnapshot) {
        // RemoveUndoSteps notifies the observer itself, so this path returns at once.
        RemoveUndoSteps(view, {row});
        return;
    }
    if (step.kind == UndoSegmentationStart) {
        if (row > 0) {
            // For the start marker the index goes to the row before it, and this branch erases
            // nothing itself.
            h->current = row - 1;
            Apply(*h);
        }
    } else {
        // Copied first, since step refers into the vector and would name another element after the
        // erase.
        const int32_t serial = step.serial;
        h->steps.erase(h->steps.begin() + row);
        if (row <= h->current && h->current > 0)
            --h->current;
        if (h->stepRemoved)
            h->stepRemoved(view, 1, serial);
    }
    SelectionModeMayChange(view, allImages, *h);
    Changed(view);
}

void DropSegmentationSteps(const void* view)
{
    UndoHistory* h = Find(view);
    if (!h)
        return;
    const auto first = std::find_if(h->steps.begin(), h->steps.end(), [](const UndoStep& s) {
        return s.kind == UndoSegmentationStart;
    });
    if (first == h->steps.end())
        return;
    const bool allImages = h->AllStepsAreImages();
    const int32_t i = int32_t(first - h->steps.begin());
    // Everything from the first start marker on is cut, image steps included. With the marker at 2
    // and current 4, current becomes 1; with the marker at 0 the history ends empty with current
    // -1. No step is applied here.
    if (i - 1 < h->current)
        h->current = i - 1;
    h->steps.erase(first, h->steps.end());
    SelectionModeMayChange(view, allImages, *h);
    Changed(view);
}

void DestroyUndoHistory(const void* view)
{
    auto& list = State().histories;
    const auto it = std::find_if(list.begin(), list.end(),
                                 [view](const UndoHistory& h) { return h.view == view; });
    if (it == list.end())
        return;
    // Frees the view's snapshots. The observer is called after the removal, so a lookup from it
    // finds the empty record.
    list.erase(it);
    Changed(view);
}

void FillUneditedStep(const void* view)
{
    UndoHistory* h = Find(view);
    if (!h || h->steps.empty() || h->steps[0].data || !h->provideUnedited)
        return;
    PackedDibPtr image = h->provideUnedited(view);
    if (!image)
        return;
    // The size must be read before the move, which leaves image null.
    h->steps[0].size = BlockSize(image.get());
    h->steps[0].data = std::move(image);
    // This may remove steps again, so row numbers taken before the call may no longer fit.
    EnforceBudget();
}
