/*
 * Checks the working copy that stands between the clock editor and the store. An edit such as
 * renamed() or withSlotMoved() changes nothing by itself: it returns a new clock, or nothing when
 * it can't apply, and takes effect once that clock is passed to set(). From there savePending()
 * carries a real difference to the store, while discard() drops the copy together with what was
 * waiting. The tests mark slots by their end times so that an order can be read back as small
 * numbers.
 */
#include "scheduling/SchedulingScreenFixture.h"

#include "ui/screens/scheduling/ClockDraft.h"

#include <QSignalSpy>

using namespace quorvane;

namespace {

class ClockDraftTest : public test::SchedulingScreenTest {
protected:
    /// A stored clock with one slot per name; each slot's `untilSeconds` tells it apart.
    HourClock storedClock(const QString& name, int slots)
    {
        std::vector<ClockSlot> list;
        for (int i = 0; i < slots; ++i) {
            ClockSlot slot;
            slot.untilSeconds = 600 * (i + 1);
            list.push_back(slot);
        }
        // Returned by value, so a test can keep comparing with this clock after the store has
        // changed.
        return *clocks->clock(*clocks->createClock(name, list));
    }

    static std::vector<int> order(const HourClock& clock)
    {
        // Undoes the marking of storedClock(): an end time of 1800 reads as 3, the slot created
        // third.
        std::vector<int> marks;
        for (const ClockSlot& slot : clock.slots)
            marks.push_back(slot.untilSeconds / 600);
        return marks;
    }
};

TEST_F(ClockDraftTest, AMovedSlotLandsBeforeTheSlotItWasDroppedOn)
{
    ClockDraft draft(*clocks);
    draft.set(storedClock("Drive", 4));
    struct Case {
        int from;
        int toOffset;
        std::vector<int> expected;
    };
    // For {0, 2} the target is the place before slot 3. Taking slot 1 out shifts that place up by
    // one, so the result is 2 1 3 4.
    const Case cases[] = {
        {0, 2, {2, 1, 3, 4}},  // down: the offset counts the moved slot too
        {3, 0, {4, 1, 2, 3}},  // up to the top
        {1, 4, {1, 3, 4, 2}},  // below the last row
        {1, 99, {1, 3, 4, 2}}, // past the end: last
        {2, -5, {3, 1, 2, 4}}, // above the top: first
        {2, 2, {1, 2, 3, 4}},  // onto itself
        {2, 3, {1, 2, 3, 4}},  // onto the next slot's top: stays
    };
    // The results are never passed to set(), so each case starts again from 1 2 3 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.toOffset);
        const std::optional<HourClock> moved = draft.withSlotMoved(c.from, c.toOffset);
        ASSERT_TRUE(moved);
        EXPECT_EQ(order(*moved), c.expected);
    }
    // The slot to move must exist, 0 to 3 here. Only the target offset is clamped.
    EXPECT_FALSE(draft.withSlotMoved(4, 0)) << "no slot at the end";
    EXPECT_FALSE(draft.withSlotMoved(-1, 0));
}

TEST_F(ClockDraftTest, EditsNeedACopyAndTheSlotTheyName)
{
    ClockDraft draft(*clocks);
    // Before the first set() there is no copy to edit, so each edit returns nothing.
    EXPECT_FALSE(draft.renamed("x"));
    EXPECT_FALSE(draft.withSlotAdded());
    EXPECT_FALSE(draft.withSlotMoved(0, 1));

    const HourClock stored = storedClock("Drive", 2);
    draft.set(stored);
    const ClockSlot rotation = ClockDraft::newSlot(SlotKind::rotation);
    EXPECT_FALSE(draft.withSlot(QUuid::createUuid(), rotation)) << "a slot no longer in the copy";

    // The replacement comes with an id of its own, yet the result keeps the id of the slot it
    // replaces; only the content is taken over.
    const std::optional<HourClock> edited = draft.withSlot(stored.slots[1].id, rotation);
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->slots[1].kind, SlotKind::rotation);
    EXPECT_EQ(edited->slots[1].id, stored.slots[1].id) << "the row keeps finding its slot";
    EXPECT_EQ(draft.slot(stored.slots[0].id).untilSeconds, 600);
    EXPECT_EQ(draft.slot(QUuid::createUuid()).kind, SlotKind::item) << "an unknown slot reads as a new one";
}

TEST_F(ClockDraftTest, TheStoreIsWrittenOnlyWithAChangeAndNeverWithADiscardedCopy)
{
    ClockDraft draft(*clocks);
    const HourClock stored = storedClock("Drive", 2);
    // The spy starts after the clock is stored, so the signal of its creation is not counted.
    QSignalSpy writes(clocks.get(), &ClockStore::clocksChanged);

    EXPECT_TRUE(draft.set(stored)) << "the first copy differs from none";
    draft.savePending();
    draft.flush();
    EXPECT_EQ(writes.count(), 0) << "a copy equal to the store's clock is not written";

    // renamed() starts from the current copy, and set() reports whether the result differs from
    // it.
    EXPECT_TRUE(draft.set(*draft.renamed("Drive Time")));
    EXPECT_FALSE(draft.set(*draft.renamed("Drive Time"))) << "the same edit again is no change";
    draft.savePending();
    EXPECT_EQ(clocks->clock(stored.id)->name, "Drive Time");
    // Compared with itself afterwards rather than with a fixed number, because only the absence of
    // further writes matters.
    const int afterSave = int(writes.count());
    draft.savePending();
    EXPECT_EQ(writes.count(), afterSave) << "the pending save is carried once";

    // The copy of a clock about to be deleted: its edit must not reach the store.
    draft.set(*draft.renamed("Gone"));
    draft.discard();
    draft.savePending();
    draft.flush();
    EXPECT_EQ(clocks->clock(stored.id)->name, "Drive Time");
    // Discarding leaves the draft as it was before the first set(), with no clock at all.
    EXPECT_FALSE(draft.clock());
}

} // namespace
