// The undo history: steps, the redo tail, undo and redo limits, serials, removal, and the memory
// budget that drops the oldest snapshots and says so.
#include "view/UndoHistory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// An 8-bit 4 x 4 grey image (1024-byte table + 16 bytes of rows) whose pixels all hold value.
PackedDibPtr Grey(uint8_t value)
{
    // Rows of 4 one-byte pixels need no padding, so 16 bytes fill the image. With one value
    // throughout, FirstPixel is enough to tell which image a snapshot holds.
    PackedDibPtr dib = AllocateDib(4, 4, 8);
    std::memset(DibBits(dib.get()), value, 16);
    return dib;
}
// Header, palette and rows, 1080 bytes: the history counts whole blocks, not just pixels.
constexpr uint64_t GreySize = 40 + 1024 + 16;

uint8_t FirstPixel(const PackedDib* dib)
{
    return DibBits(dib)[0];
}

// A history keyed by this object; records what was applied and what the observers heard.
struct UndoHistoryTest : ::testing::Test {
    // Only the address matters, as the view that identifies the history; the value is never read.
    int key = 0;
    std::vector<uint8_t> applied;
    std::vector<std::pair<const void*, int32_t>> dropped;

    // Operations, observers and the budget are set through free functions and not per history, so
    // every test installs them afresh. A budget of 0 means no limit: with it, three snapshots are
    // kept.
    void SetUp() override
    {
        UndoOperations ops;
        ops.applyStep = [this](const void*, const UndoStep& s) {
            // 0xFF marks a step applied without a snapshot; no test image uses that value.
            applied.push_back(s.data ? FirstPixel(s.data.get()) : 0xFF);
            return true;
        };
        SetDefaultUndoOperations(ops);
        UndoObservers obs;
        obs.stepsDropped = [this](const void* v, int32_t n) { dropped.emplace_back(v, n); };
        SetUndoObservers(obs);
        SetUndoMemoryBudget(0);
    }
    // The observer captures this fixture, so it must be taken out before the fixture is destroyed.
    // The history goes first, while the observer can still be called.
    void TearDown() override
    {
        DestroyUndoHistory(&key);
        SetUndoObservers({});
        SetUndoMemoryBudget(0);
    }
    // Opens an image of value 10 and edits it to each value in turn, as the edit commands do.
    void OpenAndEdit(const void* view, std::initializer_list<uint8_t> edits)
    {
        PackedDibPtr image = Grey(10);
        CreateUndoHistory(QStringLiteral("/tmp/a.png"), view);
        ASSERT_TRUE(PushUndoStep(view, QStringLiteral("Open"), image.get(), 0, 0));
        for (const uint8_t v : edits) {
            // This has to come before the image is replaced, since Open stored no copy and the
            // next line frees the old pixels. From the second edit on, step 0 already has its data
            // and the call changes nothing. The pushed images are freed in the same way, so the
            // history must keep copies.
            SnapshotUneditedImage(view, image.get());
            image = Grey(v);
            ASSERT_TRUE(PushUndoStep(view, QStringLiteral("Edit"), image.get(), 0, 0));
        }
    }
};

TEST_F(UndoHistoryTest, OpenTakesNoCopyUntilTheFirstEditThenEveryEditAddsOne)
{
    PackedDibPtr image = Grey(10);
    CreateUndoHistory(QStringLiteral("/tmp/a.png"), &key);
    ASSERT_TRUE(PushUndoStep(&key, QStringLiteral("Open"), image.get(), 0, 0));
    // The reference is held across the later pushes and must show their effect, so it has to refer
    // to the live history.
    const UndoHistory& h = FindUndoHistory(&key);
    ASSERT_EQ(h.view, &key);
    EXPECT_EQ(h.current, 0);
    EXPECT_EQ(h.steps[0].data, nullptr);

    SnapshotUneditedImage(&key, image.get());
    ASSERT_NE(h.steps[0].data, nullptr);
    EXPECT_EQ(h.steps[0].size, GreySize);
    EXPECT_EQ(FirstPixel(h.steps[0].data.get()), 10);
    PackedDibPtr edited = Grey(20);
    ASSERT_TRUE(PushUndoStep(&key, QStringLiteral("Invert"), edited.get(), 0, 0));
    // A later snapshot call leaves step 0 alone.
    SnapshotUneditedImage(&key, edited.get());
    EXPECT_EQ(FirstPixel(h.steps[0].data.get()), 10);
    PackedDibPtr again = Grey(30);
    ASSERT_TRUE(PushUndoStep(&key, QStringLiteral("Flip"), again.get(), 0, 0));
    EXPECT_EQ(h.count(), 3);
    EXPECT_EQ(h.current, 2);
    EXPECT_EQ(h.steps[2].label, QStringLiteral("Flip"));
    EXPECT_EQ(UndoMemoryInUse(), 3 * GreySize);
}

TEST_F(UndoHistoryTest, UndoRedoStopAtTheEndsAndAPushAfterUndoDropsTheTail)
{
    OpenAndEdit(&key, {20, 30});
    EXPECT_FALSE(UndoStepForward(&key));
    EXPECT_TRUE(UndoStepBack(&key));
    // The steps hold 10, 20 and 30 and the last is shown. Going back applies 20, then 10; the
    // third call is refused and must not apply anything.
    EXPECT_TRUE(UndoStepBack(&key));
    EXPECT_FALSE(UndoStepBack(&key));
    EXPECT_EQ(applied, (std::vector<uint8_t>{20, 10}));
    EXPECT_TRUE(UndoStepForward(&key));
    EXPECT_EQ(applied.back(), 20);
    // Back at step 0, so the push below has to discard two redo steps, 20 and 30, and release
    // their memory: two images remain.
    EXPECT_TRUE(UndoStepBack(&key));

    PackedDibPtr other = Grey(40);
    ASSERT_TRUE(PushUndoStep(&key, QStringLiteral("Other"), other.get(), 0, 0));
    const UndoHistory& h = FindUndoHistory(&key);
    EXPECT_EQ(h.count(), 2);
    EXPECT_EQ(h.current, 1);
    EXPECT_EQ(FirstPixel(h.steps[1].data.get()), 40);
    EXPECT_EQ(UndoMemoryInUse(), 2 * GreySize);
}

TEST_F(UndoHistoryTest, RefusalsChangeNothing)
{
    // An address without a history. Pushing to it fails, and FindUndoHistory answers with a
    // history whose view is null.
    int stranger = 0;
    PackedDibPtr image = Grey(1);
    EXPECT_FALSE(PushUndoStep(&stranger, QStringLiteral("x"), image.get(), 0, 0));
    OpenAndEdit(&key, {});
    EXPECT_FALSE(PushUndoStep(&key, QStringLiteral("x"), nullptr, 0, 0));
    EXPECT_EQ(FindUndoHistory(&key).count(), 1);
    EXPECT_EQ(FindUndoHistory(&stranger).view, nullptr);
    // One step: dropping the last does nothing.
    DropLastUndoStep(&key);
    EXPECT_EQ(FindUndoHistory(&key).count(), 1);
}

TEST_F(UndoHistoryTest, SerialsRiseAcrossViews)
{
    int second = 0;
    OpenAndEdit(&key, {20});
    OpenAndEdit(&second, {30});
    // Serials come from one sequence shared by the histories, so steps of different views can be
    // put in order of age.
    const UndoHistory& a = FindUndoHistory(&key);
    const UndoHistory& b = FindUndoHistory(&second);
    EXPECT_LT(a.steps[0].serial, a.steps[1].serial);
    EXPECT_LT(a.steps[1].serial, b.steps[0].serial);
    EXPECT_LT(b.steps[0].serial, b.steps[1].serial);
    // TearDown removes only the history of key. Left behind, this one would stay registered under
    // the address of a dead local and count towards the memory in use of later tests.
    DestroyUndoHistory(&second);
}

TEST_F(UndoHistoryTest, DropLastAppliesOnlyWhenTheLastWasShown)
{
    OpenAndEdit(&key, {20, 30});
    UndoStepBack(&key);
    // Forgets the 20 applied by the undo, so that only what DropLastUndoStep applies is recorded.
    applied.clear();
    DropLastUndoStep(&key); // the shown step 1 stays
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(FindUndoHistory(&key).count(), 2);
    DropLastUndoStep(&key); // now the shown one goes: step 0 is applied
    EXPECT_EQ(applied, (std::vector<uint8_t>{10}));
    EXPECT_EQ(FindUndoHistory(&key).current, 0);
}

TEST_F(UndoHistoryTest, RemovingRowsKeepsTheOpenedStateAndShowsWhatIsLeft)
{
    OpenAndEdit(&key, {20, 30, 40});
    applied.clear();
    // The rows are unsorted and refer to the list before removal. Row 0 is ignored; rows 1 and 3
    // (20 and 40) go, leaving 10 and 30. Row 3 was shown, so the last remaining step is applied in
    // its place.
    RemoveUndoSteps(&key, {0, 3, 1});
    const UndoHistory& h = FindUndoHistory(&key);
    ASSERT_EQ(h.count(), 2);
    EXPECT_EQ(FirstPixel(h.steps[0].data.get()), 10);
    EXPECT_EQ(FirstPixel(h.steps[1].data.get()), 30);
    EXPECT_EQ(h.current, 1);
    EXPECT_EQ(applied, (std::vector<uint8_t>{30}));
}

TEST_F(UndoHistoryTest, BudgetDropsTheOldestSnapshotsAndTellsTheView)
{
    // Exactly three images fit, 3240 bytes, so 10, 20 and 30 stay without a drop. The fourth
    // brings the total to 4320 and pushes out the 10.
    SetUndoMemoryBudget(3 * GreySize);
    OpenAndEdit(&key, {20, 30});
    EXPECT_TRUE(dropped.empty());
    PackedDibPtr fourth = Grey(40);
    ASSERT_TRUE(PushUndoStep(&key, QStringLiteral("Edit"), fourth.get(), 0, 0));
    const UndoHistory& h = FindUndoHistory(&key);
    // The unedited image went first; what is left can still be undone to.
    ASSERT_EQ(h.count(), 3);
    EXPECT_EQ(FirstPixel(h.steps[0].data.get()), 20);
    // The shown step was number 3; the index moves down with the dropped step in front of it.
    EXPECT_EQ(h.current, 2);
    EXPECT_LE(UndoMemoryInUse(), UndoMemoryBudget());
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0], std::make_pair(static_cast<const void*>(&key), 1));
    EXPECT_TRUE(UndoStepBack(&key));
    EXPECT_EQ(applied.back(), 30);
}

TEST_F(UndoHistoryTest, BudgetNeverDropsAShownStepEvenWhenOneImageIsTooLarge)
{
    int second = 0;
    OpenAndEdit(&second, {50});
    UndoStepBack(&second); // second shows its step 0 (value 10), step 1 is a redo state
    // 540 bytes hold not even one image of 1080. The shown steps are kept all the same, so memory
    // in use may stay above the budget.
    SetUndoMemoryBudget(GreySize / 2);
    OpenAndEdit(&key, {20});
    // Only the two shown states remain: each history's current step.
    const UndoHistory& a = FindUndoHistory(&key);
    // Here the dropped step lies after the shown one: the redo state 50 goes and the index stays
    // 0.
    const UndoHistory& b = FindUndoHistory(&second);
    ASSERT_EQ(a.count(), 1);
    EXPECT_EQ(FirstPixel(a.steps[0].data.get()), 20);
    ASSERT_EQ(b.count(), 1);
    EXPECT_EQ(FirstPixel(b.steps[0].data.get()), 10);
    EXPECT_EQ(b.current, 0);
    EXPECT_FALSE(dropped.empty());
    DestroyUndoHistory(&second);
}

TEST_F(UndoHistoryTest, DestroyingTheShownHistoryIsReported)
{
    std::vector<const void*> changed;
    UndoObservers obs;
    obs.historyChanged = [&](const void* v) { changed.push_back(v); };
    SetUndoObservers(obs);
    OpenAndEdit(&key, {20});
    // Forgets what opening and editing reported, leaving only the notice from the destruction.
    changed.clear();
    DestroyUndoHistory(&key);
    EXPECT_EQ(changed, (std::vector<const void*>{&key}));
    EXPECT_EQ(FindUndoHistory(&key).view, nullptr);
    // Zero holds only if no other history is alive, which is why tests with a second view destroy
    // it themselves.
    EXPECT_EQ(UndoMemoryInUse(), 0u);
}

} // namespace
