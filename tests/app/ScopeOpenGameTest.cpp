// Raising the scope in the windowless game on Wembick's green: the scope's opening lasts as long
// as the longest event of its class's sequence trigger, so a sequence trigger without events
// leaves nothing to wait for.
#include "PlayedLevelGame.h"
#include "menus/ScopeScreen.h"
#include "scene/ClassObject.h"
#include "scene/SceneObjectTypes.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kResidentLevel = "Content/Levels/ResidentDemo.irr";
constexpr irr::s32 kSequenceTriggerId = 1007;

class ScopeOpenGameTest : public test::PlayedLevelGameTest
{
protected:
    void SetUp() override
    {
        enterLevel(kResidentLevel, "", 7);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(playUntil([] { return player() && player()->hasLinkedPrefab(); }, 5.0)) << "player 0 is built";
        seconds(0.5);
    }
    static ScopeScreen* scope() { return ScopeScreen::getInstance(); }
    // The scope's key raises it; its screen comes.
    void raiseScope()
    {
        tap(irr::KEY_KEY_R);
        ASSERT_TRUE(playUntil([] { return scope() != nullptr; }, 3.0)) << "the scope key raises the scope";
    }
};

TEST_F(ScopeOpenGameTest, ASequenceTriggerWithoutEventsOpensAtOnce)
{
    ClassObject* scopeClass = player()->getScopeClass();
    ASSERT_NE(scopeClass, nullptr) << "the player carries the scope class";
    SceneObject* sequence = scopeClass->findChildById(kSequenceTriggerId, SOT_TRIGGER);
    ASSERT_NE(sequence, nullptr) << "the scope class has its sequence trigger";
    EXPECT_GT(player()->getScopeOpenDelay(), 0.0f) << "the shipped sequence waits for its events";
    // A scope whose sequence trigger was made without events.
    sequence->removeAll();
    raiseScope();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(scope()->getSequenceDuration(), 0.0f);
}

} // namespace
