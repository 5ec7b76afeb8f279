// Behaviours and their settings in level files: what is written when, what reads back, the
// delays drawn at reading, cloning, and the refusal of what a level may not hold.
#include "BehaviorTestSupport.h"

#include "core/attributes/AttributeSet.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/VariableObject.h"

#include <gtest/gtest.h>

#include <memory>

using namespace irr;

namespace {

// Checks how behaviour settings travel through attribute sets. A behaviour is built from the
// attributes a lambda fills in, then written into a set, read into another behaviour or read into
// the same one again, and the outcome is judged by counting attribute names in the set or by
// asking the behaviour's getters. Several tests go further and apply the behaviour to its
// character to see which of the character's values change. The sets are reference counted, so this
// deleter gives back the creating reference with drop() instead of delete.
struct SetDeleter
{
    void operator()(AttributeSet* set) const { set->drop(); }
};
using Set = std::unique_ptr<AttributeSet, SetDeleter>;

class BehaviorAttributesTest : public chartest::BehaviorFixture
{
protected:
    // The returned set owns the result. The options only need to live for the call, and flags of 0
    // give the plain write that the conditional tests compare with EARWF_WRITE_ALL.
    Set write(const CharacterBehaviorObject* behavior, s32 flags = 0)
    {
        Set set(createAttributeSet(driver()));
        io::SAttributeReadWriteOptions options;
        options.Flags = flags;
        behavior->serializeAttributes(set.get(), &options);
        return set;
    }
    // The character, as parent, keeps the new behaviour alive after drop(), so the caller gets a
    // pointer it must not release. The name is set after the read so that nothing carried by the
    // set can replace it.
    CharacterBehaviorObject* readBack(CharacterObject* character, const char* name, AttributeSet* set, s32 flags = 0)
    {
        auto* behavior = new CharacterBehaviorObject(character, smgr(), -1);
        behavior->drop();
        io::SAttributeReadWriteOptions options;
        options.Flags = flags;
        behavior->deserializeAttributes(set, &options);
        behavior->setName(name);
        return behavior;
    }
    // Walks the set by index because a lookup by name would stop at one match. A setting written
    // twice gives 2 here and fails a check for exactly 1.
    static int countNamed(AttributeSet* set, const char* name)
    {
        int n = 0;
        for (u32 i = 0; i < set->getAttributeCount(); ++i)
            n += std::string(set->getAttributeName(i)) == name;
        return n;
    }
};

// Each row adds a new behaviour to the same character, writes it under the row's flags and run
// state, and checks which names landed in the set.
TEST_F(BehaviorAttributesTest, WhatIsWrittenFollowsTheConditions)
{
    struct Case
    {
        const char* name;
        // The first two rows leave this empty, so those behaviours are written with their default
        // settings.
        std::function<void(io::IAttributes*)> fill;
        s32 flags;
        // Holds only during the write. With false, as when a level is baked, PreCondTimer and
        // ConditionMet must stay out of the set, while the first row expects PreCondTimer at run
        // time.
        bool runtime;
        // Names in present must occur exactly once and names in absent not at all. The lists are
        // not complete: a name in neither is simply not checked for that row.
        std::vector<const char*> present, absent;
    } cases[] = {
        {"manual and no end",
         {},
         0,
         true,
         {"StartCondition", "EndCondition", "LockOntoFirstTarget", "PreCondTimer"},
         {"MinimumTimeUntilStart", "Timer", "EndExpression", "NextBehavior", "MinimumTimeUntilMet",
          "RevertToDefaultOnTargetLost", "UseEmojiTimer", "AddTags", "CheckTargetEveryFrame"}},
        {"baked level file", {}, 0, false, {"StartCondition"}, {"PreCondTimer", "ConditionMet"}},
        {"timer end",
         [](io::IAttributes* a) {
             // This row gives no delays. MinimumTimeUntilStart is still expected in the set
             // without its maximum, whereas the timer end brings both MinimumTimeUntilMet and
             // MaximumTimeUntilMet.
             a->addEnum("StartCondition", "TargetDistance", behaviorStartConditionLiterals);
             a->addBool("CheckTargetEveryFrame", true);
             a->addEnum("EndCondition", "Timer", behaviorEndConditionLiterals);
             // A false value is still written here: both this flag and UseEmojiTimer are expected
             // in the set, although the first row, with no end condition, expects neither.
             a->addBool("RevertToDefaultOnTargetLost", false);
             a->addBool("UseEmojiTimer", false);
         },
         0,
         true,
         {"MinimumTimeUntilStart", "Timer", "NextBehavior", "MinimumTimeUntilMet", "MaximumTimeUntilMet",
          "ResetTimerIfUnmet", "RevertToDefaultOnTargetLost", "UseEmojiTimer", "CheckTargetEveryFrame"},
         {"MaximumTimeUntilStart", "StartExpression", "EndExpression", "EndRequiredTags"}},
        {"target lost never writes the revert",
         [](io::IAttributes* a) {
             // EARWF_WRITE_ALL brings in names the first row expects to be missing, such as
             // NextBehavior and AddTags, which shows the flag took effect. Even so the revert flag
             // stays out when the end condition is TargetLost.
             a->addEnum("EndCondition", "TargetLost", behaviorEndConditionLiterals);
             a->addBool("RevertToDefaultOnTargetLost", false);
         },
         EARWF_WRITE_ALL,
         true,
         {"NextBehavior", "StartExpression", "EndExpression", "UseEmojiTimer", "AddTags"},
         {"RevertToDefaultOnTargetLost"}},
        {"fleeing names no waypoint",
         [](io::IAttributes* a) { a->addEnum("PathBehavior", "Flee", pathBehaviorLiterals); },
         0,
         true,
         {"PathBehavior"},
         {"TargetWaypointID", "StartAtClosestWaypoint"}},
    };
    CharacterObject* character = addCharacter("Bug");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CharacterBehaviorObject* behavior = addBehavior(character, "Patrol", c.fill);
        // Changed only after the behaviour is built, so the row's run state affects the write and
        // not the reading of its attributes.
        runState().runtimeActive = c.runtime;
        Set set = write(behavior, c.flags);
        // Put back before the checks, so the next row builds its behaviour with the level running
        // again.
        runState().runtimeActive = true;
        for (const char* name : c.present)
            EXPECT_EQ(countNamed(set.get(), name), 1) << name;
        for (const char* name : c.absent)
            EXPECT_EQ(countNamed(set.get(), name), 0) << name;
        // The settings block writes the animation names; the bound ones stay out.
        EXPECT_EQ(countNamed(set.get(), "WalkingAnimName"), 1);
    }
}

// The range has to survive the round trip, not the drawn delay: the copy's delay is only held to
// the range and is not compared with the source's.
TEST_F(BehaviorAttributesTest, EndDelayRangeSurvivesWritingAndReading)
{
    CharacterObject* character = addCharacter("Bug");
    CharacterBehaviorObject* source = addBehavior(character, "Alert", [](io::IAttributes* a) {
        a->addEnum("EndCondition", "Timer", behaviorEndConditionLiterals);
        a->addFloat("Timer", 3.0f);
        a->addFloat("MinimumTimeUntilMet", 1.0f);
        a->addFloat("MaximumTimeUntilMet", 2.0f);
        a->addBool("ResetTimerIfUnmet", true);
    });
    Set set = write(source);
    CharacterBehaviorObject* copy = readBack(character, "Copy", set.get());
    // Stops the test here on null, since the lines below dereference the end settings.
    ASSERT_NE(copy->getEndSettings(), nullptr);
    EXPECT_FLOAT_EQ(copy->getEndSettings()->MinimumTimeUntilMet, 1.0f);
    EXPECT_FLOAT_EQ(copy->getEndSettings()->MaximumTimeUntilMet, 2.0f);
    EXPECT_TRUE(copy->getEndSettings()->ResetTimerIfUnmet);
    // The drawn value is random, so only its bounds can be tested: anything from 1 to 2 seconds,
    // ends included.
    EXPECT_GE(copy->getTimeUntilMet(), 1.0f);
    EXPECT_LE(copy->getTimeUntilMet(), 2.0f);
}

// Shows that reading settles the delay and that a maximum below the minimum does not widen the
// range downwards.
TEST_F(BehaviorAttributesTest, StartDelayIsDrawnAtEveryRead)
{
    struct Case
    {
        // The first two values go into the attributes, the last two bound the drawn delay. For 2
        // and 0, and for 3 and 1, the maximum lies below the minimum, so the delay must be exactly
        // the minimum: 2 and 3 seconds. Only the first row leaves room for a draw, from 1 to 3.
        float minimum, maximum, low, high;
    } cases[] = {{1.0f, 3.0f, 1.0f, 3.0f}, {2.0f, 0.0f, 2.0f, 2.0f}, {3.0f, 1.0f, 3.0f, 3.0f}};
    CharacterObject* character = addCharacter("Bug");
    for (const Case& c : cases) {
        CharacterBehaviorObject* behavior = addBehavior(character, "Wait", [&](io::IAttributes* a) {
            a->addEnum("StartCondition", "Expression", behaviorStartConditionLiterals);
            // 9 lies above the upper bound of each row, so a value that survived the reading would
            // fail the second check.
            a->addFloat("TimeUntilStart", 9.0f); // replaced by the drawn delay
            a->addFloat("MinimumTimeUntilStart", c.minimum);
            a->addFloat("MaximumTimeUntilStart", c.maximum);
        });
        EXPECT_GE(behavior->getTimeUntilStart(), c.low) << c.minimum << ".." << c.maximum;
        EXPECT_LE(behavior->getTimeUntilStart(), c.high) << c.minimum << ".." << c.maximum;
    }
}

// The same blank set is read twice into the same behaviour and only the flags differ, so the flag
// alone decides whether an empty text means "leave it" or "clear it".
TEST_F(BehaviorAttributesTest, EmptyExpressionTextClearsOnlyWithWriteAll)
{
    CharacterObject* character = addCharacter("Bug");
    CharacterBehaviorObject* behavior =
        addBehavior(character, "Chase", [](io::IAttributes* a) { a->addString("StartExpression", "#Day"); });
    Set blank(createAttributeSet(driver()));
    blank->addString("StartExpression", "");
    io::SAttributeReadWriteOptions options;
    // The options start with no flags set, so the empty text is passed over and "#Day" remains, as
    // the write that follows shows.
    behavior->deserializeAttributes(blank.get(), &options);
    Set kept = write(behavior);
    EXPECT_STREQ(kept->getAttributeAsString("StartExpression").c_str(), "#Day");
    options.Flags = EARWF_WRITE_ALL;
    behavior->deserializeAttributes(blank.get(), &options);
    Set emptied = write(behavior);
    EXPECT_STREQ(emptied->getAttributeAsString("StartExpression").c_str(), "");
}

// Writing and reading must not add a target each time round, although reading makes room for a
// blank slot in the list.
TEST_F(BehaviorAttributesTest, TargetLayoutStaysStableAcrossWrites)
{
    CharacterObject* character = addCharacter("Bug");
    CharacterBehaviorObject* first = addBehavior(character, "Chase", [](io::IAttributes* a) {
        a->addString("Target1", "#Food");
        a->addFloat("Target1Distance", 8.0f);
        a->addString("Target2", "#Prey");
        a->addFloat("PlayerWalkDistance", 5.0f);
    });
    // Target1, Target2, the blank slot, then the walk, run and crouch selectors.
    const std::vector<TargetSelector>& read = first->getSettings().targets;
    // Two named targets, one blank slot and three player selectors make six. The assertion also
    // guards the indexing below.
    ASSERT_EQ(read.size(), 6u);
    EXPECT_STREQ(read[1].getTargetText(), "#Prey");
    EXPECT_FLOAT_EQ(read[1].Distance, 8.0f) << "a target without a distance keeps the one before";
    EXPECT_STREQ(read[2].getTargetText(), "");
    // PlayerWalkDistance is kept as a selector of its own after the ordinary targets, marked by
    // its player mode.
    EXPECT_EQ(read[3].playerMode, TPM_WALKING);
    EXPECT_FLOAT_EQ(read[3].Distance, 5.0f);
    // No run distance was given, so the selector holds -1, and the write below leaves
    // PlayerRunDistance out.
    EXPECT_FLOAT_EQ(read[4].Distance, -1.0f);

    Set once = write(first);
    // The blank slot is written as Target3 with empty text, and numbering ends there.
    EXPECT_EQ(countNamed(once.get(), "Target3"), 1);
    EXPECT_STREQ(once->getAttributeAsString("Target3").c_str(), "");
    EXPECT_EQ(countNamed(once.get(), "Target4"), 0);
    EXPECT_EQ(countNamed(once.get(), "PlayerRunDistance"), 0) << "an inactive player selector";
    EXPECT_EQ(once->getTextKind(once->findAttribute("Target1")), TextKind::Expression);

    CharacterBehaviorObject* second = readBack(character, "Again", once.get());
    // One more than the first behaviour had: this fits Target1 to Target3 as read, a new blank
    // slot and the three player selectors. The extra blank must not reach the next write, so
    // Target3 is still the last name in the second set.
    EXPECT_EQ(second->getSettings().targets.size(), 7u);
    Set twice = write(second);
    EXPECT_EQ(countNamed(twice.get(), "Target3"), 1);
    EXPECT_EQ(countNamed(twice.get(), "Target4"), 0);
}

// A clone must carry the settings over but must not share or double the state variable that hangs
// below its source.
TEST_F(BehaviorAttributesTest, CloneHasOneStateVariableOfItsOwn)
{
    CharacterObject* character = addCharacter("Bug");
    CharacterBehaviorObject* source = addBehavior(character, "Patrol", [](io::IAttributes* a) {
        a->addEnum("EndCondition", "Timer", behaviorEndConditionLiterals);
        a->addFloat("Timer", 4.0f);
        a->addFloat("CharacterSpeed", 2.5f);
    });
    auto* copy = static_cast<CharacterBehaviorObject*>(source->clone());
    int variables = 0;
    // Counts children by their type. A clone that copied the source's variable and also made its
    // own would come to 2.
    for (scene::ISceneNode* child : copy->getChildren())
        variables += dynamic_cast<VariableObject*>(child) != nullptr;
    EXPECT_EQ(variables, 1);
    ASSERT_NE(copy->getStateVariable(), nullptr);
    EXPECT_NE(copy->getStateVariable(), source->getStateVariable());
    EXPECT_STREQ(copy->getStateVariable()->getName(), "Patrol");
    EXPECT_FLOAT_EQ(copy->getSettings().CharacterSpeed, 2.5f);
    ASSERT_NE(copy->getEndSettings(), nullptr);
    EXPECT_FLOAT_EQ(copy->getEndSettings()->Timer, 4.0f);
    EXPECT_EQ(copy->getCharacter(), character);
}

// The flag is given as false on two readings. The lost scalar must keep its value through both,
// and the log must name the flag just once.
TEST_F(BehaviorAttributesTest, FirstTargetDistanceFalseKeepsTheLostScalar)
{
    // Made before the behaviour, so lines logged while its attributes are first read are caught
    // too.
    chartest::EchoedLines log;
    CharacterObject* character = addCharacter("Bug");
    CharacterBehaviorObject* behavior = addBehavior(character, "Lock", [](io::IAttributes* a) {
        a->addString("Target1", "#Prey");
        a->addFloat("TargetLostScalar", 1.5f);
        a->addBool("LockOntoFirstTarget", true);
        a->addBool("FirstTargetDistance", false);
    });
    Set again = write(behavior);
    // Added by hand to the written set, so the second reading is certain to meet the false flag
    // again.
    again->addBool("FirstTargetDistance", false);
    behavior->deserializeAttributes(again.get());
    // The scalar is expected on the whole list, so the blank slot and the player selectors carry
    // 1.5 as well as Target1.
    for (const TargetSelector& selector : behavior->getSettings().targets)
        EXPECT_FLOAT_EQ(selector.TargetLostScalar, 1.5f);
    const std::string& echoed = log.take();
    EXPECT_EQ(log.count(echoed, "FirstTargetDistance"), 1) << echoed;
}

// A refused value must leave its setting at the default, be named in the log, and have no effect
// once the behaviour is applied.
TEST_F(BehaviorAttributesTest, RefusedValuesAreLoggedAndChangeNothing)
{
    chartest::EchoedLines log;
    CharacterObject* character = addCharacter("Bug");
    CharacterBehaviorObject* behavior = addBehavior(character, "Odd", [](io::IAttributes* a) {
        a->addFloat("CharacterSpeed", std::nanf(""));
        a->addFloat("Timer", INFINITY);
        a->addEnum("EndCondition", "Timer", behaviorEndConditionLiterals);
        a->addFloat("Target1Distance", std::nanf(""));
        a->addString("Target1", "#Prey");
        // Given as plain text rather than with addEnum, so that a literal outside the known list
        // reaches the reader.
        a->addString("CharacterState", "Sprinting");
        a->addString("PathBehavior", "Teleport");
        a->addString("MovementMode", "Burrow");
        a->addString("LookDistance", "nan");
        a->addString("EmojiPath", "../../outside.png");
        a->addString("StartCondition", "Whenever");
    });
    const BehaviorSettings& settings = behavior->getSettings();
    // NaN is unequal to every number, so this check also fails if the refused value was stored.
    EXPECT_FLOAT_EQ(settings.CharacterSpeed, 0.0f);
    // The Timer end condition itself is valid, so the end settings exist and only the infinite
    // time is refused.
    EXPECT_FLOAT_EQ(behavior->getEndSettings()->Timer, 0.0f);
    EXPECT_FLOAT_EQ(settings.targets[0].Distance, 0.0f);
    EXPECT_EQ(settings.CharacterState, BehaviorSettings::StateNoChange);
    EXPECT_EQ(settings.PathBehavior, BehaviorSettings::PathNoChange);
    EXPECT_EQ(settings.MovementMode, BehaviorSettings::MovementNoChange);
    EXPECT_STREQ(settings.LookDistance.c_str(), "");
    EXPECT_STREQ(settings.EmojiPath.c_str(), "");
    EXPECT_EQ(behavior->getStartCondition(), BSC_MANUAL_ACTIVATION) << "never starts by itself";
    const std::string& echoed = log.take();
    // Some pieces keep their quotation marks so that a longer name cannot satisfy them: "Timer" in
    // quotes is not found inside a name such as UseEmojiTimer.
    for (const char* piece : {"\"CharacterSpeed\"", "\"Timer\"", "\"Target1Distance\"", "\"LookDistance\"", "EmojiPath",
                              "ERROR: Character state undefined enum, please reselect from drop-down.", "PathBehavior",
                              "MovementMode", "StartCondition"})
        EXPECT_NE(echoed.find(piece), std::string::npos) << piece << "\n" << echoed;

    // Applied, the unknown literals change nothing: the character keeps its state and path.
    const s32 state = character->getCurrentStateId();
    const s32 path = character->getPathBehavior();
    character->setBehavior(behavior);
    EXPECT_EQ(character->getCurrentStateId(), state);
    EXPECT_EQ(character->getPathBehavior(), path);
}

TEST_F(BehaviorAttributesTest, LookDistanceTextsAndTheirEffect)
{
    CharacterObject* character = addCharacter("Bug");
    // Each pair holds the text given and the text kept. "12.5" and "0" stay as written, while
    // "far" is no number and "inf" is not finite, so both leave the setting empty.
    for (const auto& row :
         std::vector<std::pair<const char*, const char*>>{{"12.5", "12.5"}, {"0", "0"}, {"far", ""}, {"inf", ""}}) {
        const char* text = row.first;
        CharacterBehaviorObject* behavior =
            addBehavior(character, "Look", [text](io::IAttributes* a) { a->addString("LookDistance", text); });
        EXPECT_STREQ(behavior->getSettings().LookDistance.c_str(), row.second) << text;
    }
    CharacterBehaviorObject* zero =
        addBehavior(character, "Zero", [](io::IAttributes* a) { a->addString("LookDistance", "0"); });
    // Starts from a distance other than zero, so the check proves that "0" is applied as a real
    // value and not taken for an unset one.
    character->setLookDistance(30.0f);
    character->setBehavior(zero);
    EXPECT_FLOAT_EQ(character->getAttribute("LookDistance").get<f32>(), 0.0f);
}

// Unset speeds leave the character alone, but the two flags and the selector list are taken over
// from even a plain behaviour.
TEST_F(BehaviorAttributesTest, SettingsApplyOnlyWhatTheyChange)
{
    CharacterObject* character = addCharacter("Bug");
    character->setWalkSpeed(4.0f);
    // Both flags start opposite to what the plain behaviour brings: false must turn to true here,
    // and the footstep flag must turn from true to false.
    character->setStopForPlayer(false);
    character->setFootstepPoof(true);
    character->setRotateSpeed(7.0f);
    character->targetSelectors().assign(2, TargetSelector());
    CharacterBehaviorObject* plain = addBehavior(character, "Plain");
    // Emptied by hand because reading fills the list with a blank slot and player selectors, and
    // the case wanted is a list with nothing in it.
    plain->getSettings().targets.clear();
    character->setBehavior(plain);
    EXPECT_FLOAT_EQ(character->getWalkSpeed(), 4.0f);
    EXPECT_FLOAT_EQ(character->getRotateSpeed(), 7.0f);
    EXPECT_TRUE(character->getStopForPlayer());
    EXPECT_FALSE(character->getFootstepPoof());
    EXPECT_TRUE(character->getTargetSelectors().empty()) << "an empty list clears the selectors";

    CharacterBehaviorObject* run = addBehavior(character, "Run", [](io::IAttributes* a) {
        a->addFloat("CharacterSpeed", 6.0f);
        a->addString("AddTags", "Running");
        a->addEnum("RotationFacing", "Look Target", rotationFacingLiterals);
        a->addEnum("CharacterState", "Idle", characterStateLiterals);
    });
    character->setBehavior(run);
    EXPECT_EQ(character->getCurrentStateId(), 3);
    EXPECT_FLOAT_EQ(character->getWalkSpeed(), 6.0f);
    EXPECT_EQ(character->getRotationFacing(), 2);
    // Searches within the text because the tags are one string that may hold others.
    EXPECT_NE(std::string(character->getTags()).find("Running"), std::string::npos);

    // The player's states are never entered from a behaviour.
    CharacterBehaviorObject* player = addBehavior(character, "Player", [](io::IAttributes* a) {
        a->addEnum("CharacterState", "Player Walking", characterStateLiterals);
    });
    character->setBehavior(player);
    // 3 is the state the Run behaviour entered, so the character simply stays where it was.
    EXPECT_EQ(character->getCurrentStateId(), 3);
}

} // namespace
