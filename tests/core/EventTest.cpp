/*
 * Fires an event that keeps a list of handlers and checks which ones ran, in what order, and how
 * many stay registered. Several tests share a recorder whose handlers append one letter per call,
 * so a log of "ABC" reads as three calls in registration order. Two optional hooks let A or B
 * change the event in the middle of a fire. The later tests turn to empty callbacks, iterators,
 * handles and owner lists, where it matters which object is destroyed first, so their inner scopes
 * are part of the test.
 */
#include "core/Event.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Records calls by name and runs an optional action inside a named handler.
struct Recorder
{
    Event<> event;
    std::string log;
    std::vector<EventBase::Handle> handles;

    void a()
    {
        // The letter goes in before the hook runs, so a handler that removes itself, clears the
        // list or fires again is still logged ahead of what its action causes.
        log += "A";
        if (onA)
            onA(*this);
    }
    void b()
    {
        log += "B";
        if (onB)
            onB(*this);
    }
    void c() { log += "C"; }
    void d() { log += "D"; }

    // Plain function pointers accept lambdas without captures, which is why the recorder is handed
    // in as an argument. With null the handler just logs.
    void (*onA)(Recorder&) = nullptr;
    void (*onB)(Recorder&) = nullptr;

    void addABC()
    {
        event.addHandler(this, &Recorder::a);
        event.addHandler(this, &Recorder::b);
        event.addHandler(this, &Recorder::c);
    }
};

TEST(EventTest, FiresHandlersInRegistrationOrderWithArguments)
{
    struct Sink
    {
        std::vector<std::pair<int, float>> seen;
        void take(int i, float f) { seen.emplace_back(i, f); }
    } first, second;
    Event<int, float> event;
    event.addHandler(&first, &Sink::take);
    event.addHandler(&second, &Sink::take);
    event.fire(3, 0.5f);
    ASSERT_EQ(first.seen.size(), 1u);
    // Exact float comparison is fine here because 0.5 has an exact binary form.
    EXPECT_EQ(first.seen[0], std::make_pair(3, 0.5f));
    EXPECT_EQ(second.seen.size(), 1u);
    EXPECT_EQ(event.getHandlerCount(), 2u);
}

TEST(EventTest, EmptyFireCallsNothingAndKeepsStopFlag)
{
    Event<> event;
    // The flag is set with no handlers registered and must survive the fire. A fire that has
    // handlers to run resets it, as the later stop flag test shows.
    event.stop();
    event.fire();
    EXPECT_TRUE(event.isStopped());
}

// The ways a handler can change the list while the Event fires.
TEST(EventTest, HandlersChangingTheListDuringAFire)
{
    struct Case
    {
        const char* what;
        void (*onA)(Recorder&);
        void (*onB)(Recorder&);
        const char* firstFire;
        // Expected from a second fire on the same recorder with the hooks still set, so a handler
        // that stops the event stops it again. The count is taken after both fires.
        const char* secondFire;
        std::uint64_t countAfter;
    };
    const Case cases[] = {
        {"B removes itself", nullptr, [](Recorder& r) { r.event.removeHandler(&r, &Recorder::b); }, "ABC", "AC", 2},
        {"A removes C", [](Recorder& r) { r.event.removeHandler(&r, &Recorder::c); }, nullptr, "AB", "AB", 2},
        {"A adds D",
         [](Recorder& r) {
             r.event.addHandler(&r, &Recorder::d);
             // Without this reset the second fire would add another D and the count would end at 5
             // instead of 4.
             r.onA = nullptr;
         },
         nullptr, "ABCD", "ABCD", 4},
        {"B stops", nullptr, [](Recorder& r) { r.event.stop(); }, "AB", "AB", 3},
        {"A clears", [](Recorder& r) { r.event.clear(); }, nullptr, "A", "", 0},
        {"A removes itself and B",
         [](Recorder& r) {
             // B is next in line when A removes both, yet C must still run: the fire has to get
             // past two entries that have just gone. That gives "AC", then "C".
             r.event.removeHandler(&r, &Recorder::a);
             r.event.removeHandler(&r, &Recorder::b);
         },
         nullptr, "AC", "C", 1},
    };
    for (const Case& c : cases) {
        Recorder r;
        r.onA = c.onA;
        r.onB = c.onB;
        r.addABC();
        r.event.fire();
        EXPECT_EQ(r.log, c.firstFire) << c.what;
        r.log.clear();
        r.event.fire();
        EXPECT_EQ(r.log, c.secondFire) << c.what;
        EXPECT_EQ(r.event.getHandlerCount(), c.countAfter) << c.what;
    }
}

TEST(EventTest, StopFlagIsClearedByTheNextFire)
{
    Recorder r;
    r.onB = [](Recorder& rec) { rec.event.stop(); };
    r.addABC();
    r.event.fire();
    EXPECT_EQ(r.log, "AB");
    EXPECT_TRUE(r.event.isStopped());
    r.onB = nullptr;
    r.log.clear();
    r.event.fire();
    EXPECT_EQ(r.log, "ABC");
    EXPECT_FALSE(r.event.isStopped());
}

TEST(EventTest, NestedFireOfTheSameEvent)
{
    Recorder r;
    r.onA = [](Recorder& rec) {
        // The hook clears itself first, or the inner fire would call it again without end. The
        // outer A logs "A", the inner fire logs "ABC", then the outer one goes on with "BC",
        // giving "AABCBC".
        rec.onA = nullptr;
        rec.event.fire();
    };
    r.addABC();
    r.event.fire();
    EXPECT_EQ(r.log, "AABCBC");
}

TEST(EventTest, RemoveHandlerTakesFirstRegistrationOnly)
{
    Recorder r;
    r.event.addHandler(&r, &Recorder::a);
    r.event.addHandler(&r, &Recorder::a);
    // Two equal registrations are two entries. The first two removals take one entry apiece and
    // the third finds nothing left.
    EXPECT_TRUE(r.event.removeHandler(&r, &Recorder::a));
    EXPECT_EQ(r.event.getHandlerCount(), 1u);
    EXPECT_TRUE(r.event.removeHandler(&r, &Recorder::a));
    EXPECT_FALSE(r.event.removeHandler(&r, &Recorder::a));
    Recorder other;
    r.event.addHandler(&r, &Recorder::a);
    EXPECT_FALSE(r.event.removeHandler(&other, &Recorder::a)) << "same operation, other object";
    EXPECT_FALSE(r.event.removeHandler(&r, &Recorder::b)) << "same object, other operation";
}

TEST(EventTest, EmptyCallbackHandlers)
{
    Event<> event;
    Recorder r;
    event.addHandler(&r, &Recorder::a);
    event.addHandler(Event<>::CallbackType());
    EventListIterator found = event.findHandler(Event<>::CallbackType());
    EXPECT_FALSE(found == event.end());
    // The match must be the second node, the empty callback, and not the handler with a target
    // that stands before it.
    EXPECT_EQ(found.node(), event.begin().node()->next);
    // A handler with a target never matches an empty Callback and vice versa.
    Event<> only;
    only.addHandler(&r, &Recorder::a);
    EXPECT_TRUE(only.findHandler(Event<>::CallbackType()) == only.end());
    // The empty handler is reached only after the ones before it ran.
    EXPECT_THROW(event.fire(), std::runtime_error);
    EXPECT_EQ(r.log, "A");
}

TEST(EventTest, EraseHandlerWithEndIteratorDoesNothing)
{
    Event<> event;
    EventListIterator end = event.end();
    EXPECT_FALSE(event.eraseHandler(end));
    EXPECT_FALSE(end.isLive());
}

TEST(EventTest, FreeFunctionHandlersAndHandleRemoval)
{
    static int calls = 0;
    // The static outlives the test body, so it is reset in case the test is repeated in one
    // process.
    calls = 0;
    struct Fn
    {
        static void bump(int by) { calls += by; }
    };
    Event<int> event;
    EventBase::Handle h1 = event.addHandler(&Fn::bump);
    EventBase::Handle h2 = event.addHandler(&Fn::bump);
    EXPECT_NE(h1, h2);
    event.fire(2);
    EXPECT_EQ(calls, 4);
    // The two callbacks are equal, so the handle is what tells the registrations apart. One is
    // left afterwards, and firing 1 takes the total from 4 to 5.
    EXPECT_TRUE(EventBase::removeHandlerByHandle(event, h2));
    EXPECT_FALSE(EventBase::removeHandlerByHandle(event, h2));
    event.fire(1);
    EXPECT_EQ(calls, 5);
    EXPECT_TRUE(event.removeHandler(Event<int>::CallbackType(&Fn::bump)));
    EXPECT_TRUE(event.empty());
}

TEST(EventTest, IteratorThatOutlivesItsEventIsDetached)
{
    // Allocated by hand so that it can be destroyed while an iterator into it still exists.
    auto* event = new Event<>;
    Recorder r;
    event->addHandler(&r, &Recorder::a);
    {
        EventListIterator it = event->begin();
        EXPECT_TRUE(it.isLive());
        delete event;
        EXPECT_FALSE(it.isLive()); // its destructor must not touch the freed Event
    }
}

// Handlers registered with an owner go when the owner goes, and the owner forgets Events
// that go first.
TEST(EventTest, OwnerLinksRemoveHandlersWithTheirOwner)
{
    Recorder r;
    Event<> event;
    {
        // Declared in an inner scope so that it is destroyed before the event. A is already gone
        // by hand, B goes with the owner, and C stays because it was added without one.
        OwnerLinkList owner;
        event.addHandler(Event<>::CallbackType(&r, &Recorder::a), &owner);
        event.addHandler(Event<>::CallbackType(&r, &Recorder::b), &owner);
        event.addHandler(&r, &Recorder::c);
        EXPECT_EQ(owner.getCount(), 1u) << "one entry per Event";
        EXPECT_TRUE(event.removeHandler(&r, &Recorder::a));
        EXPECT_EQ(owner.getCount(), 1u) << "B is still owned";
    }
    event.fire();
    EXPECT_EQ(r.log, "C");

    // The reverse order: this list outlives the event, whose destruction must take its entry out
    // of the list.
    OwnerLinkList survivor;
    {
        Event<> shortLived;
        shortLived.addHandler(Event<>::CallbackType(&r, &Recorder::a), &survivor);
        shortLived.addHandler(Event<>::CallbackType(&r, &Recorder::b), &survivor);
        EXPECT_EQ(survivor.getCount(), 1u);
    }
    EXPECT_EQ(survivor.getCount(), 0u);

    Event<> cleared;
    cleared.addHandler(Event<>::CallbackType(&r, &Recorder::a), &survivor);
    cleared.clear();
    EXPECT_EQ(survivor.getCount(), 0u);
}

} // namespace
