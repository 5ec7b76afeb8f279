/*
 * Tests how Callback stores, copies, compares and moves what it calls. A small target, such as an
 * object with a member function, sits inside the Callback itself, while a large one goes to the
 * heap; copying duplicates either kind. moveFrom empties the source in both cases, but it hands
 * over a heap target and clones a local one.
 */
#include "core/Callback.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct Counter
{
    int total = 0;
    void add(int v) { total += v; }
    void sub(int v) { total -= v; }
};

// A target too big for the local storage, counting its live copies.
struct BigTarget final : callback_detail::TargetImpl<BigTarget, int>
{
    static inline int alive = 0;
    int* sink;
    // Sixty-four extra bytes push the type past the local storage, which forces the heap path.
    char padding[64] = {};
    explicit BigTarget(int* s) : sink(s) { ++alive; }
    BigTarget(const BigTarget& o) : callback_detail::TargetImpl<BigTarget, int>(), sink(o.sink) { ++alive; }
    ~BigTarget() { --alive; }
    void* target(bool, void*) override { return nullptr; }
    void invoke(int v) override { *sink += v; }
    // Comparing the sink makes a copy equal to its source.
    bool operator==(const BigTarget& o) const { return sink == o.sink; }
};

TEST(CallbackTest, MemberDelegateLivesLocallyAndCopiesKeepTheirOwnTarget)
{
    Counter counter;
    Callback<int> cb(&counter, &Counter::add);
    EXPECT_TRUE(cb.isLocal());
    Callback<int> copy = cb;
    EXPECT_TRUE(copy.isLocal());
    EXPECT_TRUE(copy == cb);
    EXPECT_EQ(copy.getObject(), &counter);
    copy(5);
    cb(2);
    EXPECT_EQ(counter.total, 7);

    Counter other;
    copy.rebind(&other);
    copy(1);
    EXPECT_EQ(other.total, 1);
    EXPECT_EQ(cb.getObject(), &counter) << "the source keeps its own target";
    EXPECT_FALSE(copy == cb);
    EXPECT_FALSE(Callback<int>(&counter, &Counter::sub) == cb);
}

TEST(CallbackTest, FreeFunctionHasNoObject)
{
    // Static because a member function of a local struct cannot use the enclosing function's
    // automatic variables.
    static int seen = 0;
    struct Fn
    {
        static void set(int v) { seen = v; }
    };
    Callback<int> cb(&Fn::set);
    EXPECT_TRUE(cb.isLocal());
    cb.rebind(&seen); // ignored
    EXPECT_EQ(cb.getObject(), nullptr);
    cb(9);
    EXPECT_EQ(seen, 9);
    EXPECT_TRUE(cb == Callback<int>(&Fn::set));
}

TEST(CallbackTest, InvokingAnEmptyCallbackRaises)
{
    Callback<> empty;
    Callback<> copy = empty;
    EXPECT_TRUE(copy.empty());
    EXPECT_TRUE(copy == empty);
    try {
        copy();
        FAIL() << "no error raised";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invoking uninitialized callback.");
    }
}

TEST(CallbackTest, LargeTargetsGoToTheHeapAndAreFreedWithTheirHolder)
{
    int sum = 0;
    {
        Callback<int> cb;
        cb.emplace<BigTarget>(&sum);
        EXPECT_FALSE(cb.isLocal());
        EXPECT_FALSE(cb.empty());
        {
            Callback<int> copy = cb;
            EXPECT_FALSE(copy.isLocal());
            // The copy owns a second BigTarget, and the end of this scope must bring the count
            // back to 1.
            EXPECT_EQ(BigTarget::alive, 2);
            EXPECT_TRUE(copy == cb);
            copy(3);
        }
        EXPECT_EQ(BigTarget::alive, 1);
        cb(4);

        Callback<int> moved;
        CallbackTarget* before = cb.rawTarget();
        moved.moveFrom(cb);
        EXPECT_TRUE(cb.empty());
        EXPECT_EQ(moved.rawTarget(), before) << "a heap target is handed over, not copied";
        EXPECT_EQ(BigTarget::alive, 1);
    }
    EXPECT_EQ(BigTarget::alive, 0);
    // Both targets hold the same sink, so 3 from the copy and 4 from the original add up to 7.
    EXPECT_EQ(sum, 7);
}

TEST(CallbackTest, MovingALocalTargetClonesIt)
{
    Counter counter;
    Callback<int> from(&counter, &Counter::add);
    Callback<int> to;
    // A local target lives inside its holder, so its address cannot be passed on: it is cloned,
    // and the source ends up empty.
    to.moveFrom(from);
    EXPECT_TRUE(from.empty());
    EXPECT_TRUE(to.isLocal());
    to(6);
    EXPECT_EQ(counter.total, 6);
}

} // namespace
