/*
 * Checks how a character turns attribute sets into its own fields and back again. Most tests load
 * a character through the fixture with a lambda that adds attributes, then compare getters or the
 * set written by serializeAttributes. Tables of cases run in a loop under SCOPED_TRACE, so a
 * failure names its case. The global run state decides whether a write counts as baking or as a
 * running game, so a test that changes it has to put it back. Log checks capture standard output,
 * which must start before the read that is expected to print.
 */
#include "CharacterTestSupport.h"

#include "characters/CharacterMotor.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "scene/AttributeWriteFlags.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>

using namespace irr;

namespace {

constexpr f32 kNaN = std::numeric_limits<f32>::quiet_NaN();
constexpr f32 kInf = std::numeric_limits<f32>::infinity();

// The log lines printed while it lives.
class PrintedLog
{
public:
    PrintedLog() { testing::internal::CaptureStdout(); }
    ~PrintedLog()
    {
        // Without a call to contains() the capture is still running here and has to be ended, or
        // the next one could not start.
        if (!m_taken)
            testing::internal::GetCapturedStdout();
    }
    // The first call ends the capture and keeps its text; later calls search that same text.
    // Anything printed after the first call is therefore not found.
    bool contains(const char* piece)
    {
        if (!m_taken) {
            m_text = testing::internal::GetCapturedStdout();
            m_taken = true;
        }
        return m_text.find(piece) != std::string::npos;
    }

private:
    std::string m_text;
    // True once the capture has been ended, which may happen only once per object: either in
    // contains() or in the destructor.
    bool m_taken = false;
};

class CharacterAttributesTest : public chartest::CharacterFixture
{
protected:
    // Writes the character into a fresh set that the caller owns. With flags 0 the character gets
    // a null options pointer, not options with zero flags, so the plain tests also cover a write
    // without options.
    std::unique_ptr<AttributeSet> write(CharacterObject* character, s32 flags = 0)
    {
        auto set = std::make_unique<AttributeSet>(driver());
        io::SAttributeReadWriteOptions options;
        options.Flags = flags;
        character->serializeAttributes(set.get(), flags ? &options : nullptr);
        return set;
    }
    // Gives the attribute's value as text. A missing name yields a marker text, so an attribute
    // absent from one set shows up as a difference in a comparison instead of reading an invalid
    // index.
    static std::string valueOf(AttributeSet& set, const char* name)
    {
        const s32 index = set.findAttribute(name);
        return index < 0 ? std::string("<missing>") : set.getValueText(index);
    }
    // Every attribute of a, by name and value, is in b and the other way round.
    static void expectSameSets(AttributeSet& a, AttributeSet& b)
    {
        // The loop walks only the names in a. The equal counts cover the other direction, provided
        // no name occurs twice in a set.
        EXPECT_EQ(a.getAttributeCount(), b.getAttributeCount());
        for (u32 i = 0; i < a.getAttributeCount(); ++i) {
            const char* name = a.getAttributeName(static_cast<s32>(i));
            EXPECT_EQ(valueOf(a, name), valueOf(b, name)) << name;
        }
    }
};

TEST_F(CharacterAttributesTest, ExtentsAreNormalisedForTheControllerAndKeptForTheFile)
{
    struct Case
    {
        const char* label;
        std::function<void(io::IAttributes*)> fill;
        // size is what the controller is built with, stored is what the character keeps and
        // writes. They differ only in the case with zero extents.
        core::vector3df size, stored;
    } cases[] = {
        {"capsule (2, 1, 4)",
         [](io::IAttributes* a) {
             // Without a ControllerShape the capsule rules apply. The wider of X and Z counts for
             // both, here 4, and the height of 1 is raised just above that width, to 4.01.
             a->addVector3d("ControllerExtents", {2, 1, 4});
         },
         {4, 4.01f, 4},
         {4, 4.01f, 4}},
        {"box (2, 1, 4)",
         [](io::IAttributes* a) {
             // A box also takes the wider side, 4, for X and Z, but its height may be less than
             // its width and stays 1.
             a->addEnum("ControllerShape", "Box", controllerShapeLiterals);
             a->addVector3d("ControllerExtents", {2, 1, 4});
         },
         {4, 1, 4},
         {4, 1, 4}},
        {"nothing given",
         [](io::IAttributes* a) {
             // The controller still gets the small minimum height of 0.01, but the stored extents
             // stay zero, so writing does not turn unset extents into given ones.
             a->addVector3d("ControllerExtents", {0, 0, 0});
         },
         {0, 0.01f, 0},
         {0, 0, 0}},
        {"older half width and height",
         [](io::IAttributes* a) {
             // The half width is doubled: 1 gives 2 for X and Z. The height of 5 is already above
             // that width and is kept, and the result is written under ControllerExtents.
             a->addFloat("BoundingHalfWidth", 1.0f);
             a->addFloat("BoundingHeight", 5.0f);
         },
         {2, 5, 2},
         {2, 5, 2}},
        {"negative sizes",
         [](io::IAttributes* a) {
             // Negative sizes end at zero in both results; here the controller's height is 0 too,
             // not the 0.01 of the case with zero extents.
             a->addVector3d("ControllerExtents", {-3, -1, -2});
         },
         {0, 0, 0},
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CharacterObject* character = loadCharacter(c.fill);
        EXPECT_TRUE(character->getControllerSize().equals(c.size, 0.0001f))
            << character->getControllerSize().X << " " << character->getControllerSize().Y;
        EXPECT_TRUE(character->getControllerExtents().equals(c.stored, 0.0001f));
        // Written back as well, because the getter and the serializer could disagree about which
        // of the two sizes belongs in the file.
        auto set = write(character);
        EXPECT_TRUE(set->getAttributeAsVector3d("ControllerExtents").equals(c.stored, 0.0001f));
    }
}

TEST_F(CharacterAttributesTest, TheReaderTakesOlderKeysAndNamesAsTheFilesMeanThem)
{
    CharacterObject* climbs = loadCharacter([](io::IAttributes* a) { a->addBool("CanClimb", true); });
    EXPECT_TRUE(climbs->getRotateToFloorNormal());
    CharacterObject* player = loadCharacter([](io::IAttributes* a) {
        a->addBool("CanClimb", true);
        // The value is false, yet CanClimb no longer turns on the rotation to the floor. The key
        // being there is the only difference from the character above, so its presence decides,
        // not its value.
        a->addBool("PlayerControlled", false);
    });
    EXPECT_FALSE(player->getRotateToFloorNormal());

    CharacterObject* named = loadCharacter([](io::IAttributes* a) {
        a->addString("WalkingAnimName", "");
        a->addString("StoppedAnimName", "Rest");
        a->addString("ReactingAnimName", "");
        a->addString("StrafeLeftAnimName", "");
        a->addString("TurnClockwiseAnimName", "Spin");
    });
    EXPECT_STREQ(named->getAnimationName(CAS_WALKING).c_str(), "WalkingDefault");
    EXPECT_STREQ(named->getAnimationName(CAS_STOPPED).c_str(), "Rest");
    EXPECT_STREQ(named->getAnimationName(CAS_REACTING).c_str(), "");
    EXPECT_STREQ(named->getAnimationName(CAS_STRAFE_LEFT).c_str(), "StrafeLeft");
    EXPECT_STREQ(named->getAnimationName(CAS_TURN_CLOCKWISE).c_str(), "Spin");

    CharacterObject* set = loadCharacter([](io::IAttributes* a) {
        // Limited to 90 degrees, whose cosine is 0; an unlimited 100 degrees would give a negative
        // cosine of about -0.17.
        a->addFloat("ClimbLimitAngle", 100.0f);
        // Given as true but expected to read false after the load, unlike the other values in this
        // block.
        a->addBool("BehaviorLocked", true);
        // The sign is dropped, so -4 becomes a walk speed of 4.
        a->addFloat("WalkSpeed", -4.0f);
        a->addFloat("RotateSpeed", 1.0f);
        a->addVector3d("Jump", {6, 40, -150});
        a->addEnum("PathBehavior", "Wander", pathBehaviorLiterals);
    });
    EXPECT_FLOAT_EQ(set->getClimbLimitCosine(), 0.0f);
    EXPECT_NEAR(set->getClimbLimitAngle(), 90.0f, 0.001f);
    EXPECT_FALSE(set->getBehaviorLocked());
    EXPECT_FLOAT_EQ(set->getWalkSpeed(), 4.0f);
    // The turn acceleration is never figured from less than 3: 3 x (1 + 1).
    EXPECT_FLOAT_EQ(set->getRotateSpeed(), 1.0f);
    EXPECT_FLOAT_EQ(set->getTurnAcceleration(), 6.0f);
    EXPECT_TRUE(set->getJumpVector().equals({6, 40, -150}));
    EXPECT_EQ(set->getPathBehavior(), 10);

    // A second read on the same character: "No Change" must keep the 10 that "Wander" set before.
    // The set from createEmptyAttributes belongs to the caller, hence the drop() after use.
    io::IAttributes* again = device()->getFileSystem()->createEmptyAttributes(driver());
    again->addEnum("PathBehavior", "No Change", pathBehaviorLiterals);
    set->deserializeAttributes(again);
    again->drop();
    EXPECT_EQ(set->getPathBehavior(), 10);
}

TEST_F(CharacterAttributesTest, NonFiniteNumbersAreRefusedAndLoggedWithObjectAndAttribute)
{
    struct Case
    {
        const char* attribute;
        std::function<void(io::IAttributes*)> fill;
        // Tells whether the field still has the value it has without the attribute. A NaN that got
        // through would fail the comparisons with == and <, since it compares false with every
        // number.
        std::function<bool(CharacterObject*)> unchanged;
    } cases[] = {
        {"WalkSpeed", [](io::IAttributes* a) { a->addFloat("WalkSpeed", kNaN); },
         [](CharacterObject* c) { return c->getWalkSpeed() == 3.0f; }},
        {"ControllerExtents",
         [](io::IAttributes* a) {
             // One bad component refuses the whole vector: the finite 2 and 1 are not taken over
             // either, and the extents stay zero.
             a->addVector3d("ControllerExtents", {kInf, 2, 1});
         },
         [](CharacterObject* c) { return c->getControllerExtents().equals(core::vector3df()); }},
        {"Jump",
         [](io::IAttributes* a) {
             a->addVector3d("Jump", {kNaN, 1, 1});
         },
         [](CharacterObject* c) {
             // The default jump, not a mix of it with the two finite components that were given.
             return c->getJumpVector().equals({5, 50, -200});
         }},
        {"MeshOffset",
         [](io::IAttributes* a) {
             a->addVector3d("MeshOffset", {0, kInf, 0});
         },
         [](CharacterObject* c) { return c->getMeshOffset().equals(core::vector3df()); }},
        {"ClimbLimitAngle", [](io::IAttributes* a) { a->addFloat("ClimbLimitAngle", kNaN); },
         [](CharacterObject* c) { return std::fabs(c->getClimbLimitAngle() - 45.0f) < 0.001f; }},
        {"RotateSpeed", [](io::IAttributes* a) { a->addFloat("RotateSpeed", -kInf); },
         [](CharacterObject* c) { return c->getRotateSpeed() == 4.0f; }},
        {"MaxAngleChange",
         [](io::IAttributes* a) {
             a->addVector3d("MaxAngleChange", {kNaN, 0, 0});
         },
         [](CharacterObject* c) {
             return c->getMaxAngleChange().equals({80, 80, 80});
         }},
        {"BoundingHeight", [](io::IAttributes* a) { a->addFloat("BoundingHeight", kInf); },
         [](CharacterObject* c) { return c->getControllerSize().Y < 1.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        // Must exist before the character is loaded, as the message is printed during the load.
        // Its name is given below so the log can be checked for the object as well as the
        // attribute.
        PrintedLog log;
        CharacterObject* character = loadCharacter([&](io::IAttributes* a) {
            a->addString("Name", "Walker");
            c.fill(a);
        });
        EXPECT_TRUE(c.unchanged(character));
        EXPECT_TRUE(log.contains(c.attribute));
        EXPECT_TRUE(log.contains("Walker"));
    }
}

TEST_F(CharacterAttributesTest, AnUnknownLiteralIsLoggedAndChangesNothing)
{
    struct Case
    {
        const char* attribute;
        const c8* const* literals;
        std::function<s32(CharacterObject*)> value;
        // Serves both as the index into literals and as the number the character should hold, so a
        // case also checks that a stored value is its literal's position in the table.
        s32 expected;
    } cases[] = {
        {"RotationFacing", rotationFacingLiterals, [](CharacterObject* c) { return c->getRotationFacing(); }, 3},
        {"ControllerShape", controllerShapeLiterals, [](CharacterObject* c) { return c->getControllerShape(); }, 0},
        {"PathBehavior", pathBehaviorLiterals, [](CharacterObject* c) { return c->getPathBehavior(); }, 7},
        // An unknown mode never falls back to Ground.
        {"MovementMode", movementModeLiterals,
         [](CharacterObject* c) { return c->getAttribute("MovementMode").get<s32>(); }, 2},
        {"StartState", characterStateLiterals, [](CharacterObject* c) { return c->getStartState(); }, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        CharacterObject* character =
            loadCharacter([&](io::IAttributes* a) { a->addEnum(c.attribute, c.literals[c.expected], c.literals); });
        // Makes sure the valid literal was really taken first. Without this, the check after the
        // bad read could pass on a character that never held the value.
        ASSERT_EQ(c.value(character), c.expected);
        // Capturing starts only after the valid load, so the message has to come from reading the
        // bad literal.
        PrintedLog log;
        io::IAttributes* bad = device()->getFileSystem()->createEmptyAttributes(driver());
        // "Sideways" must stay out of the literal tables used above, or the case would test a
        // valid value.
        bad->addEnum(c.attribute, "Sideways", c.literals);
        character->deserializeAttributes(bad);
        bad->drop();
        EXPECT_EQ(c.value(character), c.expected);
        EXPECT_TRUE(log.contains(c.attribute));
    }
}

TEST_F(CharacterAttributesTest, ContentPathsOutsideTheContentFolderAreRefused)
{
    PrintedLog log;
    CharacterObject* character = loadCharacter([](io::IAttributes* a) {
        a->addString("Name", "Sneaky");
        // The ".." steps lead out of the content folder. The path is dropped as a whole, not
        // shortened to a part inside it, and the log names the attribute.
        a->addString("ProfileName", "../../etc/passwd");
    });
    EXPECT_STREQ(character->getProfileName(), "");
    EXPECT_TRUE(log.contains("ProfileName"));

    // The counterpart: a path below Content is kept exactly as given, so the check does not simply
    // refuse or rewrite what it reads.
    CharacterObject* good =
        loadCharacter([](io::IAttributes* a) { a->addString("ProfileName", "Content/Characters/WalkerProfile.xml"); });
    EXPECT_STREQ(good->getProfileName(), "Content/Characters/WalkerProfile.xml");
}

TEST_F(CharacterAttributesTest, NumberedTargetsCarryTheirDistanceAndEndWithADefault)
{
    CharacterObject* character = loadCharacter([](io::IAttributes* a) {
        a->addString("Target1", "#Food");
        a->addFloat("Target1Distance", 5.0f);
        a->addString("Target2", "#Toy");
        a->addString("Target3", "[Player]");
        a->addFloat("PlayerWalkDistance", 8.0f);
        a->addFloat("PlayerPriority", 2.0f);
    });
    const std::vector<TargetSelector>& list = character->getTargetSelectors();
    // Two object targets, the player entry and a closing default entry. This is an ASSERT because
    // the lines below index the list up to 3.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_STREQ(list[0].targetExpression.getText(), "#Food");
    EXPECT_FLOAT_EQ(list[0].Distance, 5.0f);
    EXPECT_STREQ(list[1].targetExpression.getText(), "#Toy");
    // Target2 has no distance key of its own and ends up with the same 5 as Target1.
    EXPECT_FLOAT_EQ(list[1].Distance, 5.0f);
    // "[Player]" is no object expression: the player's range comes as its own entry.
    EXPECT_EQ(list[2].playerMode, TPM_WALKING);
    EXPECT_FLOAT_EQ(list[2].Distance, 8.0f);
    EXPECT_FALSE(list[3].targetExpression.hasText());
    // The closing entry has no expression, and PlayerPriority is found on it, while
    // PlayerWalkDistance went to the player entry before it.
    EXPECT_FLOAT_EQ(list[3].Priority, 2.0f);
}

TEST_F(CharacterAttributesTest, ThePlayerMarkerAndTheNextTargetGetNumbersOfTheirOwn)
{
    CharacterObject* character = loadCharacter();
    // A reference to the character's own list, so the assignment below changes what is written.
    std::vector<TargetSelector>& list = character->targetSelectors();
    list.clear();
    TargetSelector food;
    food.setTargetText("#Food");
    TargetSelector walk;
    walk.playerMode = TPM_WALKING;
    walk.Distance = 8.0f;
    TargetSelector toy;
    toy.setTargetText("#Toy");
    // The player entry stands between two object targets on purpose. Its marker takes number 2 and
    // "#Toy" moves on to 3; if the marker used up no number, both would claim Target2. The closing
    // default entry is numbered as well.
    list = {food, walk, toy, TargetSelector()};
    auto set = write(character);
    EXPECT_EQ(valueOf(*set, "Target1"), "#Food");
    EXPECT_EQ(valueOf(*set, "Target2"), "[Player]");
    EXPECT_EQ(valueOf(*set, "Target3"), "#Toy");
    EXPECT_EQ(valueOf(*set, "Target4"), "");
    // The walk distance is written under its own key, not as a distance of Target2. The text has
    // six decimals because valueOf() compares values as text.
    EXPECT_EQ(valueOf(*set, "PlayerWalkDistance"), "8.000000");
}

TEST_F(CharacterAttributesTest, WhatIsWrittenReadsBackTheSame)
{
    // The values differ from known defaults, such as 7.5 against a walk speed of 3 or 30 against a
    // climb limit of 45, so a value lost in reading shows up as a difference. The extents are
    // normalised on this load, and a second pass must leave them alone.
    CharacterObject* first = loadCharacter([](io::IAttributes* a) {
        a->addString("Name", "Roundtrip");
        a->addFloat("WalkSpeed", 7.5f);
        a->addEnum("RotationFacing", "Strafe", rotationFacingLiterals);
        a->addVector3d("ControllerExtents", {2, 1, 4});
        a->addBool("GrassReacts", false);
        a->addString("Obstacles", "#Rock");
        a->addEnum("MovementMode", "Water", movementModeLiterals);
        a->addFloat("ClimbLimitAngle", 30.0f);
        a->addVector2d("TimeRange", {0.5f, 1.5f});
        a->addVector3d("MeshOffset", {0, 1, 0});
        a->addString("Targets", "#Food");
        a->addFloat("RotateSpeed", 6.0f);
        a->addFloat("Acceleration", 2.0f);
        a->addString("StrafeLeftAnimName", "SideStep");
        a->addString("NoCollideKinematicIDs", "#Door");
        a->addBool("StopForPlayer", false);
        a->addEnum("PathBehavior", "Back Forth", pathBehaviorLiterals);
        a->addString("ParentWaypointID", "12");
        a->addVector3d("Jump", {4, 30, -100});
        a->addString("DefaultBehavior", "Roam");
        a->addEnum("StartState", "Stopped", characterStateLiterals);
    });
    // Both ways of writing are checked, because a baked set leaves out attributes that a full
    // state contains.
    for (bool running : {false, true}) {
        SCOPED_TRACE(running ? "running" : "baking");
        runState().runtimeActive = running;
        auto once = write(first, running ? EARWF_FULL_STATE : 0);
        auto* second = new CharacterObject(smgr()->getRootSceneNode(), smgr(), -1);
        // The parent scene node holds its own reference, so giving up the one from new keeps the
        // object alive and leaves the scene to delete it.
        second->drop();
        second->deserializeAttributes(once.get());
        auto twice = write(second, running ? EARWF_FULL_STATE : 0);
        expectSameSets(*once, *twice);
        // Two sets that both lack an attribute would still count as the same, so two values are
        // checked directly. The target was given under the key "Targets" and comes out numbered.
        EXPECT_EQ(valueOf(*twice, "Target1"), "#Food");
        EXPECT_EQ(valueOf(*twice, "MovementMode"), "Water");
    }
    // The loop ends with true already; setting it here keeps the state right for what follows even
    // if the order of the loop changes.
    runState().runtimeActive = true;
}

TEST_F(CharacterAttributesTest, BakingAndDefaultsLeaveTheRunTimeAndDefaultedAttributesOut)
{
    CharacterObject* character = loadCharacter([](io::IAttributes* a) {
        // The same name the character would use by default, so a plain write can leave it out.
        a->addString("StrafeLeftAnimName", "StrafeLeft");
        a->addString("StrafeRightAnimName", "");
    });
    runState().runtimeActive = false;
    auto baked = write(character);
    // Restored straight after the write, since only the write depends on it; the checks below look
    // at the finished set.
    runState().runtimeActive = true;
    for (const char* name : {"CurrentState", "DefaultState", "PreviousState", "WaypointIndex", "IsGoingBack",
                             "Direction", "TargetSplineTime", "CurrentBehavior", "IsTalking", "ReversePath",
                             "BehaviorLocked", "StartingDistanceScalar", "GrassReacts", "FootstepPoof",
                             "SoundsDuringCutscene", "DrawFootsteps", "StrafeLeftAnimName", "StrafeRightAnimName"})
        EXPECT_EQ(baked->findAttribute(name), -1) << name;
    // Shows that the baked set is not simply empty, which would pass the loop above. It is also
    // the contrast to the player at the end, whose set lacks this attribute.
    EXPECT_NE(baked->findAttribute("UseWaypoints"), -1);

    // The flags are tried one at a time, since either alone must bring back the run-time
    // attributes and also a name equal to its default.
    for (s32 flag : {EARWF_FULL_STATE, EARWF_WRITE_ALL}) {
        auto full = write(character, flag);
        for (const char* name : {"WaypointIndex", "IsGoingBack", "Direction", "TargetSplineTime", "IsTalking",
                                 "ReversePath", "BehaviorLocked", "StartingDistanceScalar", "GrassReacts",
                                 "FootstepPoof", "SoundsDuringCutscene", "DrawFootsteps", "StrafeLeftAnimName"})
            EXPECT_NE(full->findAttribute(name), -1) << name << " with flag " << flag;
    }

    // A player-controlled character writes no waypoint or path attributes, even while the game
    // runs.
    CharacterObject* player = loadCharacter([](io::IAttributes* a) { a->addBool("PlayerControlled", true); });
    auto written = write(player);
    EXPECT_EQ(written->findAttribute("UseWaypoints"), -1);
    EXPECT_EQ(written->findAttribute("ParentWaypointID"), -1);
    EXPECT_EQ(written->findAttribute("PathBehavior"), -1);
}

TEST_F(CharacterAttributesTest, ReadingTwiceMakesTheSoundChildrenOnce)
{
    CharacterObject* character = loadCharacter();
    // Kept so that the second read can be checked for the same object, not just for some reaction
    // sound.
    SceneObject* reaction = character->getReactionSound();
    ASSERT_NE(reaction, nullptr);
    ASSERT_NE(character->getVoiceSound(), nullptr);
    EXPECT_TRUE(reaction->isDebugObject());
    io::IAttributes* again = device()->getFileSystem()->createEmptyAttributes(driver());
    character->deserializeAttributes(again);
    again->drop();
    EXPECT_EQ(character->getReactionSound(), reaction);
    int sounds = 0;
    // Counts the direct children of the sound type. Comparing the reaction pointer alone would
    // miss an extra sound added beside the existing ones; the two expected are reaction and voice.
    for (scene::ISceneNode* child : character->getChildren())
        sounds += child->getType() == static_cast<scene::ESCENE_NODE_TYPE>(SOT_SOUND) ? 1 : 0;
    EXPECT_EQ(sounds, 2);
}

} // namespace

namespace {

TEST_F(CharacterAttributesTest, TheStatesComeFromStartStateOrTheStoredOnes)
{
    struct Case
    {
        const char* label;
        std::function<void(io::IAttributes*)> fill;
        // The expected state numbers, which follow the positions in characterStateLiterals;
        // fallback is compared with the default state.
        s32 current, previous, fallback;
    } cases[] = {
        {"start state only", [](io::IAttributes* a) { a->addEnum("StartState", "Stopped", characterStateLiterals); }, 1,
         1, 1},
        {"stored states",
         [](io::IAttributes* a) {
             // StartState is given too but loses to the stored states: "Idle" is 3, "Reacting" 4
             // and "Eating" 9, and no 1 appears.
             a->addEnum("StartState", "Stopped", characterStateLiterals);
             a->addEnum("CurrentState", "Idle", characterStateLiterals);
             a->addEnum("PreviousState", "Reacting", characterStateLiterals);
             a->addEnum("DefaultState", "Eating", characterStateLiterals);
         },
         3, 4, 9},
        {"an unknown current state changes nothing",
         [](io::IAttributes* a) {
             a->addEnum("StartState", "Stopped", characterStateLiterals);
             // The key alone is enough to pass over StartState. Its literal is unknown, so the
             // states stay at 0 and do not become the 1 of "Stopped".
             a->addEnum("CurrentState", "Dancing", characterStateLiterals);
         },
         0, 0, 0},
        {"player-controlled",
         [](io::IAttributes* a) {
             // Being player-controlled wins over StartState, and all three states become 10.
             a->addBool("PlayerControlled", true);
             a->addEnum("StartState", "Stopped", characterStateLiterals);
         },
         10, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CharacterObject* character = loadCharacter(c.fill);
        EXPECT_EQ(character->getCurrentStateId(), c.current);
        EXPECT_EQ(character->getPreviousStateId(), c.previous);
        EXPECT_EQ(character->getDefaultStateId(), c.fallback);
    }
    // A running game writes the states, and a character read from them is in the same ones.
    CharacterObject* stored = loadCharacter(cases[1].fill);
    // No flag is passed: outside baking a plain write already contains the states. The character
    // comes from the second case, so changing the order of the table changes what is tested here.
    auto set = write(stored);
    EXPECT_EQ(valueOf(*set, "CurrentState"), "Idle");
    auto* again = new CharacterObject(smgr()->getRootSceneNode(), smgr(), -1);
    again->drop();
    again->deserializeAttributes(set.get());
    EXPECT_EQ(again->getCurrentStateId(), 3);
    EXPECT_EQ(again->getDefaultStateId(), 9);
}

} // namespace

namespace {

// The profile path is derived by replacing ".x" in the mesh path with "Profile.xml": "Walker.x"
// gives "WalkerProfile.xml" in the same folder.
TEST_F(CharacterAttributesTest, WithoutAProfileNameTheProfileBesideTheMeshIsTaken)
{
    struct Case
    {
        const char* mesh;
        const char* profile;
    } cases[] = {{"Content/Models/Demo/Walker.x", "Content/Models/Demo/WalkerProfile.xml"},
                 // Every ".x" is replaced, a folder's too.
                 {"Content/Models.x/Walker.x", "Content/ModelsProfile.xml/WalkerProfile.xml"},
                 {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mesh);
        CharacterObject* character = loadCharacter([&](io::IAttributes* a) { a->addString("MeshFileName", c.mesh); });
        EXPECT_STREQ(character->getProfilePath().c_str(), c.profile);
    }
    CharacterObject* named = loadCharacter([](io::IAttributes* a) {
        a->addString("MeshFileName", "Content/Models/Demo/Walker.x");
        a->addString("ProfileName", "Content/Characters/Own.xml");
    });
    // A profile name that is given wins over the derived path, which would have been
    // WalkerProfile.xml beside the mesh.
    EXPECT_STREQ(named->getProfilePath().c_str(), "Content/Characters/Own.xml");
}

} // namespace
