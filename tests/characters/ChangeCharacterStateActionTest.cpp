// The action that sends a character into one of its behaviours or applies a settings block of
// its own: which character it picks, "[Previous]" and "[Default]", the behaviour's start check
// against the two start switches, the block's tags on every firing, and what a save writes.
#include "BehaviorTestSupport.h"
#include "CountingNew.h"

#include "characters/ChangeCharacterStateAction.h"
#include "core/attributes/AttributeSet.h"
#include "triggers/Expression.h"
#include "triggers/TriggerEventInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace irr;

namespace {

using Pairs = std::vector<std::pair<const char*, std::string>>;

class ChangeCharacterStateActionTest : public chartest::BehaviorFixture
{
protected:
    // The action on the owner, read from text attributes as a level file gives them.
    static std::unique_ptr<Action> action(SceneObject* owner, const Pairs& attributes)
    {
        AttributeSet* in = createAttributeSet();
        for (const auto& [name, value] : attributes)
            in->addString(name, value.c_str());
        std::unique_ptr<Action> made(createAction(AT_CHANGE_CHARACTER_STATE, owner));
        made->deserializeAttributes(in, nullptr);
        in->drop();
        return made;
    }
    SceneObject* addOwner(scene::ISceneNode* parent)
    {
        auto* owner = new SceneObject(parent, smgr(), -1);
        owner->drop();
        owner->setName("Switch");
        return owner;
    }
    static void fire(Action& action, SceneObject* triggering = nullptr)
    {
        TriggerEventInfo event;
        event.triggeringObject = triggering;
        action.execute(event);
    }
};

TEST_F(ChangeCharacterStateActionTest, StartChecksFollowTheTwoSwitches)
{
    struct Case
    {
        const char* behavior;
        Pairs switches;
        bool entered;
    };
    // "Hide" fails only its start expression; "Hunt" has no target in reach.
    const Case cases[] = {
        {"Hide", {}, true},
        {"Hide", {{"IgnoreBehaviorStartExpression", "false"}}, false},
        {"Hide", {{"ForceBehaviorStart", "true"}, {"IgnoreBehaviorStartExpression", "false"}}, true},
        {"Hunt", {}, false},
        {"Hunt", {{"ForceBehaviorStart", "true"}}, true},
    };
    for (const Case& c : cases) {
        CharacterObject* character = addCharacter("Bug");
        CharacterBehaviorObject* patrol = addBehavior(character, "Patrol");
        addBehavior(character, "Hide",
                    [](io::IAttributes* a) { a->addString("StartExpression", "#NobodyHasThisTag"); });
        addBehavior(character, "Hunt", [](io::IAttributes* a) {
            a->addEnum("StartCondition", "TargetDistance", behaviorStartConditionLiterals);
            a->addString("Target1", "#Prey");
            a->addFloat("Target1Distance", 5.0f);
        });
        character->setBehavior(patrol);
        Pairs attributes = c.switches;
        attributes.emplace_back("BehaviorID", c.behavior);
        fire(*action(addOwner(character), attributes));
        CharacterBehaviorObject* now = running(character);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(std::string(now->getName()), c.entered ? c.behavior : "Patrol")
            << c.behavior << " with " << c.switches.size() << " switches";
        character->remove();
    }
}

TEST_F(ChangeCharacterStateActionTest, PreviousAndDefaultNameTheMachinesBehaviours)
{
    CharacterObject* character = addCharacter("Bug");
    CharacterBehaviorObject* patrol = addBehavior(character, "Patrol");
    CharacterBehaviorObject* rest = addBehavior(character, "Rest");
    CharacterBehaviorObject* wander = addBehavior(character, "Wander");
    character->setDefaultBehavior("Rest");
    character->setBehavior(patrol);
    SceneObject* owner = addOwner(character);

    std::unique_ptr<Action> sendOut = action(owner, {{"BehaviorID", "Wander"}});
    fire(*sendOut);
    EXPECT_EQ(running(character), wander);
    // Sent again while it wanders: nothing changes and nothing is allocated.
    const std::size_t before = countedAllocations();
    fire(*sendOut);
    EXPECT_EQ(countedAllocations(), before);
    EXPECT_EQ(running(character), wander);
    fire(*action(owner, {{"BehaviorID", "[Previous]"}}));
    EXPECT_EQ(running(character), patrol) << "back to where it was before wandering";
    fire(*action(owner, {{"BehaviorID", "[Default]"}}));
    EXPECT_EQ(running(character), rest);
    fire(*action(owner, {{"BehaviorID", "NoSuchBehaviour"}}));
    EXPECT_EQ(running(character), rest) << "an unknown name changes nothing";
}

TEST_F(ChangeCharacterStateActionTest, TheCharacterIsTheReferenceTheParentOrTheTriggeringOne)
{
    CharacterObject* bug = addCharacter("Bug");
    bug->setID(40);
    CharacterBehaviorObject* bugFlee = addBehavior(bug, "Flee");
    CharacterObject* moth = addCharacter("Moth");
    moth->setID(41);
    CharacterBehaviorObject* mothFlee = addBehavior(moth, "Flee");
    CharacterObject* nameless = addCharacter("Nameless");
    CharacterBehaviorObject* namelessFlee = addBehavior(nameless, "Flee");
    registerIds();
    const Pairs flee = {{"CharacterID", ""}, {"BehaviorID", "Flee"}};

    // Placed under a character with an empty "CharacterID": that character, even when another
    // character set the trigger off.
    std::unique_ptr<Action> underBug = action(addOwner(bug), flee);
    EXPECT_STREQ(static_cast<ChangeCharacterStateAction&>(*underBug).getCharacterReference().getText(), "40");
    fire(*underBug, moth);
    EXPECT_EQ(running(bug), bugFlee);
    EXPECT_EQ(running(moth), nullptr);

    // Elsewhere with an empty "CharacterID": the character that walked in.
    fire(*action(addOwner(smgr()->getRootSceneNode()), flee), moth);
    EXPECT_EQ(running(moth), mothFlee);

    // Under a character that has no id: still that character.
    fire(*action(addOwner(nameless), flee));
    EXPECT_EQ(running(nameless), namelessFlee);

    // A reference that names nothing, with nobody triggering: nothing happens.
    CharacterObject* idle = addCharacter("Idle");
    CharacterBehaviorObject* idleFlee = addBehavior(idle, "Flee");
    fire(*action(addOwner(smgr()->getRootSceneNode()), {{"CharacterID", "77"}, {"BehaviorID", "Flee"}}));
    EXPECT_EQ(running(idle), nullptr);
    (void)idleFlee;
}

TEST_F(ChangeCharacterStateActionTest, TheBlockAppliesItsTagsOnEveryFiringAndSavesLean)
{
    CharacterObject* bug = addCharacter("Bug");
    bug->setTags("Dry");
    std::unique_ptr<Action> soak = action(addOwner(bug), {{"AddTags", "Wet"}, {"RemoveTags", "Dry"}});
    fire(*soak);
    EXPECT_TRUE(matchesTagExpression("#Wet", bug));
    EXPECT_FALSE(matchesTagExpression("#Dry", bug));
    bug->setTags("Dry");
    fire(*soak);
    EXPECT_TRUE(matchesTagExpression("#Wet", bug)) << "every firing applies the block again";

    // A save leaves out empty tag texts, and a behaviour by name writes its switches, not the block.
    struct Case
    {
        Pairs attributes;
        std::vector<const char*> written, absent;
    };
    const Case cases[] = {
        {{},
         {"CharacterID", "BehaviorID", "CharacterSpeed", "RotationFacing"},
         {"AddTags", "RemoveTags", "ForceBehaviorStart"}},
        {{{"AddTags", "Wet"}}, {"AddTags"}, {"RemoveTags"}},
        {{{"BehaviorID", "Flee"}},
         {"ForceBehaviorStart", "IgnoreBehaviorStartExpression"},
         {"CharacterSpeed", "MovementMode"}},
        {{{"BehaviorID", "Flee"}, {"ForceBehaviorStart", "true"}},
         {"ForceBehaviorStart"},
         {"IgnoreBehaviorStartExpression"}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Action> made = action(addOwner(smgr()->getRootSceneNode()), c.attributes);
        AttributeSet* out = createAttributeSet();
        made->serializeAttributes(out, nullptr);
        for (const char* name : c.written)
            EXPECT_TRUE(out->existsAttribute(name)) << name;
        for (const char* name : c.absent)
            EXPECT_FALSE(out->existsAttribute(name)) << name;
        out->drop();
    }

    // A copy keeps the switches and the block.
    std::unique_ptr<Action> strict =
        action(addOwner(bug), {{"BehaviorID", "Flee"}, {"IgnoreBehaviorStartExpression", "false"}});
    std::unique_ptr<Action> copy(strict->clone(strict->getOwner()));
    auto& copied = static_cast<ChangeCharacterStateAction&>(*copy);
    EXPECT_STREQ(copied.getBehaviorReference().getText(), "Flee");
    EXPECT_FALSE(copied.getIgnoreStartExpression());
    std::unique_ptr<Action> soakCopy(soak->clone(soak->getOwner()));
    EXPECT_STREQ(static_cast<ChangeCharacterStateAction&>(*soakCopy).getAddTags(), "Wet");
}

} // namespace
