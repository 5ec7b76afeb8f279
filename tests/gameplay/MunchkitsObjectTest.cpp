// The creature object: its post-load set-up from real class, definition and level files, its
// footsteps, blinking and capture volume, the attributes it writes, its walking speed, its
// clone and the reset that poofs it.
#include "MunchkitsTestSupport.h"

#include "../common/FrameClock.h"

#include "core/Random.h"
#include "levels/LevelInfo.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/VariableObject.h"
#include "sound/SoundManager.h"
#include "sound/SoundObject.h"

#include <IAnimatedMeshSceneNode.h>
#include <IAttributes.h>
#include <IBoneSceneNode.h>
#include <ICameraSceneNode.h>
#include <IFileSystem.h>
#include <ISkinnedMesh.h>
#include <IVideoDriver.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace irr;
using A = MunchkitsTestAccess;

namespace {

// Drives a creature through real files: a test fills a CreatureClassSpec, writes it out as a class
// file, loads a level around it and then checks the creature it gets back. Public getters are used
// where they exist, and MunchkitsTestAccess, shortened to A, reads or presets the private state.
// The helpers below answer what the creature cannot say about itself, such as which textures the
// driver holds and which attribute names an object writes. Cases that need a different class or
// definition load a fresh level, while tables on one creature run in order and may build on the
// row before.
class MunchkitsObjectTest : public test::CreatureLevelTest
{
protected:
    // Goes into the names of files a test writes itself, so that two test processes running at the
    // same time do not overwrite each other's.
    std::string pid() const { return std::to_string(static_cast<long>(getpid())); }

    VariableObject* classVariable(MunchkitsObject& creature, const char* name)
    {
        return creature.getCreatureClass() ? creature.getCreatureClass()->findVariable(name) : nullptr;
    }
    // The driver names a texture by its full path.
    bool isTextureLoaded(const std::string& pathEnd)
    {
        // Compares only the end of each name, because the folder in front depends on where the
        // test runs. The length check must come first: the sizes are unsigned, so for a name
        // shorter than pathEnd the subtraction would wrap to a huge offset and compare would
        // throw.
        for (u32 i = 0; i < driver()->getTextureCount(); ++i) {
            const std::string name = driver()->getTextureByIndex(i)->getName().getPath().c_str();
            if (name.size() >= pathEnd.size()
                && name.compare(name.size() - pathEnd.size(), pathEnd.size(), pathEnd) == 0)
                return true;
        }
        return false;
    }
    // The names an object writes with the options' flags.
    std::set<std::string> writtenNames(SceneObject& object, s32 flags)
    {
        // The attribute set is created with a reference that belongs to this method, so it has to
        // be dropped on the way out. The names are copied into std::string before that, since the
        // pointers belong to the set. The std::set makes two results comparable whatever order the
        // attributes were written in.
        io::IAttributes* set = device()->getFileSystem()->createEmptyAttributes(driver());
        io::SAttributeReadWriteOptions options;
        options.Flags = flags;
        object.serializeAttributes(set, &options);
        std::set<std::string> names;
        for (u32 i = 0; i < set->getAttributeCount(); ++i)
            names.insert(set->getAttributeName(static_cast<s32>(i)));
        set->drop();
        return names;
    }
};

// The spec has no definition keys, so no respawn rule has a say and the stored time alone decides.
// With 12 the creature starts captured and hidden and reads back 12; with 0 it starts free and
// visible. It is not net reachable in either case.
TEST_F(MunchkitsObjectTest, TheSetupRestoresTheCapturedStateFromTimeOfCapture)
{
    struct Case
    {
        const char* timeOfCapture;
        bool caught;
    };
    for (const Case& c : {Case{"12", true}, Case{"0", false}}) {
        SCOPED_TRACE(c.timeOfCapture);
        test::CreatureClassSpec spec;
        spec.children = variable("TimeOfCapture", 800, c.timeOfCapture);
        MunchkitsObject* bug =
            loadCreatureLevel(writeCreatureClass("MoRestore" + std::string(c.timeOfCapture), spec), 30);
        // The class name carries the value, so the two cases get separate class files.
        ASSERT_NE(bug, nullptr);
        ASSERT_NE(bug->getTimeOfCaptureVariable(), nullptr);
        EXPECT_FALSE(bug->hasRespawnTime());
        EXPECT_EQ(bug->isCaptured(), c.caught);
        EXPECT_EQ(bug->isVisible(), !c.caught);
        EXPECT_EQ(bug->getTimeOfCapture(), c.caught ? 12 : 0);
        EXPECT_FALSE(bug->isNetReachable());
    }
}

// Covers the conversion from the variable's float to a whole number of minutes. The limit
// 2147483520 is 2^31 - 128, the largest float below 2^31, because floats of that size are 128
// apart; 2^31 itself would no longer fit an s32. NaN has no nearest bound and reads as 0, while an
// ordinary value such as 719 passes unchanged.
TEST_F(MunchkitsObjectTest, TimeOfCaptureThatIsNoNumberOrHugeIsClampedToMinutes)
{
    test::CreatureClassSpec spec;
    spec.children = variable("TimeOfCapture", 800, "0");
    MunchkitsObject* bug = loadCreatureLevel(writeCreatureClass("MoClamp", spec));
    VariableObject* time = bug->getTimeOfCaptureVariable();
    ASSERT_NE(time, nullptr);
    const struct
    {
        float stored;
        s32 read;
    } cases[] = {{std::numeric_limits<float>::quiet_NaN(), 0},
                 {std::numeric_limits<float>::infinity(), 2147483520},
                 {-std::numeric_limits<float>::infinity(), -2147483520},
                 {1e20f, 2147483520},
                 {719.0f, 719}};
    for (const auto& c : cases) {
        time->setValue(c.stored);
        EXPECT_EQ(bug->getTimeOfCapture(), c.read) << c.stored;
    }
    // The creature must notice that the variable is gone instead of keeping a dangling pointer,
    // and the time then falls back to 0.
    time->remove();
    EXPECT_EQ(bug->getTimeOfCaptureVariable(), nullptr);
    EXPECT_EQ(bug->getTimeOfCapture(), 0) << "without the variable";
}

// The timer takes precedence over the time of day, and -1 stands for a rule that is not set. With
// 120 and 480 both given, the result is 120 and -1; 480 counts only when the timer is absent or
// unreadable, as with 1e999, which is too large for a float. In the tutorial level a valid timer
// of 120 is dropped as well, and the creature is marked to respawn only after a poof.
TEST_F(MunchkitsObjectTest, TheDefinitionGivesOneRespawnRuleAndATutorialClearsBoth)
{
    struct Case
    {
        std::string keys;
        const char* level;
        float timer, timeOfDay;
    };
    const Case cases[] = {
        {floatKey("RespawnTimerInSeconds", "120") + floatKey("RespawnTimeOfDayInMinutes", "480"), "Level.irr", 120, -1},
        {floatKey("RespawnTimeOfDayInMinutes", "480"), "Level.irr", -1, 480},
        // A key that is no number counts as absent: the next rule applies.
        {floatKey("RespawnTimerInSeconds", "1e999") + floatKey("RespawnTimeOfDayInMinutes", "480"), "Level.irr", -1,
         480},
        {stringKey("Category", "Bug"), "Level.irr", -1, -1},
        {floatKey("RespawnTimerInSeconds", "120"), "TutorialMeadow.irr", -1, -1},
    };
    // Numbers the class names so that each row writes and loads its own class and definition.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys + " in " + c.level);
        test::CreatureClassSpec spec;
        spec.definitionKeys = c.keys;
        MunchkitsObject* bug = loadCreatureLevel(writeCreatureClass("MoRules" + std::to_string(n++), spec), 0, c.level);
        ASSERT_NE(bug, nullptr);
        EXPECT_EQ(bug->getRespawnTimer(), c.timer);
        EXPECT_EQ(bug->getRespawnTimeOfDay(), c.timeOfDay);
        // Derived from the same two columns as the checks above: one positive rule is enough, and
        // -1 in both means there is no respawn time.
        EXPECT_EQ(bug->hasRespawnTime(), c.timer > 0 || c.timeOfDay > 0);
        EXPECT_EQ(A::respawnOnlyAfterPoof(*bug), std::string(c.level).find("Tutorial") != std::string::npos);
        EXPECT_TRUE(bug->isVisible()) << "a creature never caught shows";
    }
}

// The definition names the small sticker, and the set-up loads the file with _256x256 put before
// the extension. So "X.dds" leads to "X_256x256.dds" being loaded, while "X.dds" itself is not.
// The second half gives one path that climbs out of the content and one absolute path; both must
// be refused with a single log line each.
TEST_F(MunchkitsObjectTest, TheStickersLargeVersionIsLoadedAndARefusedPathIsReportedOnce)
{
    // A small picture under the large sticker's name (the loader knows it by its content).
    const std::string base = "Content/Levels/MoSticker_p" + pid();
    const std::string large = base + "_256x256.dds";
    video::IImage* image = driver()->createImage(video::ECF_A8R8G8B8, core::dimension2du(4, 4));
    // The driver picks its image writer by the file extension, so the picture is written as .bmp
    // first and renamed afterwards.
    ASSERT_TRUE(driver()->writeImageToFile(image, (base + ".bmp").c_str()));
    image->drop();
    ASSERT_EQ(std::rename((base + ".bmp").c_str(), large.c_str()), 0);
    m_files.push_back(large);

    test::CreatureClassSpec spec;
    spec.definitionKeys = stringKey("StickerPath", base + ".dds");
    loadCreatureLevel(writeCreatureClass("MoSticker", spec));
    EXPECT_TRUE(isTextureLoaded(large));
    EXPECT_FALSE(isTextureLoaded(base + ".dds"));

    spec.definitionKeys =
        stringKey("StickerPath", "../Outside/Sticker.dds") + stringKey("FootstepDecalPath", "/tmp/x.dds");
    MunchkitsObject* bug = loadCreatureLevel(writeCreatureClass("MoStickerOut", spec));
    // Without a memory of what has been reported, this second pass would log both paths again and
    // the counts below would be 2.
    bug->completeSetup(); // a second set-up, as after a respawn
    EXPECT_FALSE(isTextureLoaded("Sticker_256x256.dds"));
    // The log runs over the whole test, so the accepted sticker path of the first level must not
    // have produced a line either.
    int stickerLines = 0, printLines = 0;
    for (const std::string& line : m_log) {
        stickerLines += line.find("StickerPath") != std::string::npos;
        printLines += line.find("FootstepDecalPath") != std::string::npos;
    }
    EXPECT_EQ(stickerLines, 1);
    EXPECT_EQ(printLines, 1);
    EXPECT_EQ(bug->getFootstepDecalPath(), MunchkitsObject::kFootprintTexture) << "a refused print keeps the default";
    EXPECT_EQ(bug->getFootstepDecalScale(), MunchkitsObject::kFootprintScale);
}

// There are two ways to the same getter. Without a FightPartner variable in the class, the set-up
// makes one under the creature with an id from kFightPartnerFirstId up; with one present, here id
// 801, it takes that and gives it the tag. The set-up can run more than once, so it has to find
// its own variable again and not add another.
TEST_F(MunchkitsObjectTest, TheSetupMakesOrAdoptsTheFightPartnerVariable)
{
    MunchkitsObject* bug = loadCreatureLevel(writeCreatureClass("MoPartnerMade", {}));
    VariableObject* made = bug->getFightPartnerVariable();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getParent(), bug);
    EXPECT_GE(made->getID(), MunchkitsObject::kFightPartnerFirstId);
    EXPECT_STREQ(made->getName(), "FightPartner");
    EXPECT_TRUE(made->isDebugObject()) << "never saved with the class";
    EXPECT_TRUE(made->hasTag(getTagId("FightPartner")));
    EXPECT_EQ(made->getValue(), 0.0f);
    bug->completeSetup();
    EXPECT_EQ(bug->getFightPartnerVariable(), made) << "a second set-up finds the one it made";

    test::CreatureClassSpec spec;
    spec.children = variable("FightPartner", 801);
    bug = loadCreatureLevel(writeCreatureClass("MoPartnerOwn", spec));
    VariableObject* own = bug->getFightPartnerVariable();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->getID(), 801);
    EXPECT_TRUE(own->hasTag(getTagId("FightPartner")));
    // A variable that goes is forgotten.
    own->remove();
    // As with the capture time, removing the node must leave the getter at null and not at freed
    // memory.
    EXPECT_EQ(bug->getFightPartnerVariable(), nullptr);
}

// The run-time flag has to be off before the creature is created, and it stays off through the
// set-up. The owner and the creature are built by hand under the root, and each drop leaves the
// parent holding the only reference. Only EXPECT checks stand between the two switches of the
// flag, so a failing check cannot return early and leave it off for later tests.
TEST_F(MunchkitsObjectTest, ABakedCreatureMakesNothingOfItsOwn)
{
    runState().runtimeActive = false;
    auto* owner = new ClassObject(smgr()->getRootSceneNode(), smgr(), 100);
    owner->drop();
    auto* bug = asMunchkits(createMunchkitsObject(owner, smgr()));
    bug->drop();
    bug->completeSetup();
    EXPECT_FALSE(bug->getMarker().exists());
    EXPECT_EQ(bug->getFightPartnerVariable(), nullptr);
    // Looks for variables of any name, which also catches a partner variable that was created but
    // not remembered.
    for (scene::ISceneNode* child : bug->getChildren())
        EXPECT_EQ(dynamic_cast<VariableObject*>(child), nullptr) << child->getName();
    EXPECT_TRUE(bug->isVisible());
    runState().runtimeActive = true;
}

// Runs once with the partner in the class file and once with one the creature made. In both, the
// copy keeps the creature's id but has no partner, neither a copied node nor a pointer to the
// original's variable.
TEST_F(MunchkitsObjectTest, ACloneLeavesTheFightPartnerVariableBehind)
{
    // A FightPartner variable that the class keeps under the creature is copied with its
    // children; one the creature made for itself is not saved and not copied.
    test::CreatureClassSpec spec;
    spec.creatureChildren = variable("FightPartner", 801) + variable("Mood", 802);
    for (bool nested : {true, false}) {
        SCOPED_TRACE(nested);
        MunchkitsObject* bug = loadCreatureLevel(
            writeCreatureClass(nested ? "MoCloneOwn" : "MoCloneMade", nested ? spec : test::CreatureClassSpec{}));
        VariableObject* partner = bug->getFightPartnerVariable();
        ASSERT_NE(partner, nullptr);
        ASSERT_EQ(partner->getParent(), bug);
        // Proves which of the two ways was taken: 801 comes from the class file, and a variable
        // the creature made has another id.
        EXPECT_EQ(partner->getID() == 801, nested);
        auto* copy = asMunchkits(bug->clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getID(), bug->getID());
        EXPECT_EQ(copy->getFightPartnerVariable(), nullptr);
        // In the nested case two variables sit under the original and only Mood is copied, giving
        // 1. In the other case the made partner is the only one, giving 0.
        int variables = 0;
        for (scene::ISceneNode* child : copy->getChildren()) {
            EXPECT_STRNE(child->getName(), "FightPartner");
            variables += dynamic_cast<VariableObject*>(child) != nullptr;
        }
        EXPECT_EQ(variables, nested ? 1 : 0) << "the other variables come along";
        EXPECT_EQ(bug->getFightPartnerVariable(), partner) << "the original keeps its own";
    }
}

// Steps are fed in by setting the device time, so the gaps between them are exact. The dust count
// shows whether a sound played: a sound sets it to 0 and the puff of the same step makes it 1,
// while a printed step without a sound only adds 1. That is why the count runs 1, 1, 1, 2, 3, 1
// over the table.
TEST_F(MunchkitsObjectTest, FootstepsAreRateLimitedAndPrintSoundAndRaiseDust)
{
    test::CreatureClassSpec spec;
    spec.children =
        marker("Dust", MunchkitsObject::kDustParticleId) + marker("WetDust", MunchkitsObject::kWetDustParticleId);
    MunchkitsObject* bug = loadCreatureLevel(writeCreatureClass("MoSteps", spec));
    bug->setFootstepPoof(true);
    std::vector<std::string> prints;
    // Stands in for the game's decal service and records the textures. Size and lifetime are
    // checked inside the callback, so they are verified for every print made.
    playerServices().addDecal = [&prints](const char* texture, const core::vector3df&, const core::vector3df&,
                                          const core::vector3df& size, float, float lifetime) {
        prints.push_back(texture);
        EXPECT_EQ(size, core::vector3df(1.5f, 1.5f, 1.5f));
        EXPECT_EQ(lifetime, 5.0f);
    };
    auto* dust = named<SceneObject>("Dust");
    ASSERT_NE(dust, nullptr);
    const core::vector3df up(0, 1, 0);

    struct Step
    {
        u32 time;
        bool force;
        bool printed;
        s32 dustCount; // 1 right after a sound, one more for each quiet puff
    };
    // The first step comes 1000 ms after the start: a sound.
    const Step steps[] = {
        {1000, false, true, 1}, {1030, false, false, 1}, // 30 ms later: nothing
        {1051, false, true, 1},                          // 51 ms after the last handled step
        {1051, false, true, 2},                          // the same millisecond: no second sound
        {1080, true, true, 3},                           // forced within 50 ms: printed, quiet
        {1200, false, true, 1},
    };
    u32 last = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.time);
        setDeviceTime(s.time);
        const std::size_t before = prints.size();
        // The position follows the time, for example 0.5 at 1000 ms and 2.5 at 1200 ms, so dust
        // left at an earlier place is noticed.
        const core::vector3df at(0.5f + static_cast<f32>(s.time - 1000) * 0.01f, 0, 0);
        bug->playFootstepSound(0, at, up, s.force);
        EXPECT_EQ(prints.size(), before + (s.printed ? 1 : 0));
        EXPECT_EQ(MunchkitsObject::getFootstepDustCount(), s.dustCount);
        if (s.printed)
            EXPECT_EQ(dust->getAbsolutePosition(), at);
        if (s.printed)
            last = s.time;
        // The step at 1030 ms is dropped and must not move the last time from 1000. If it did, the
        // step at 1051 would be only 21 ms late and would be dropped too.
        EXPECT_EQ(A::lastFootstepTime(*bug), last) << "a step left out leaves the last time";
    }
    EXPECT_EQ(prints.front(), MunchkitsObject::kFootprintTexture);

    // No print on a steep slope, and so no dust.
    setDeviceTime(2000);
    // The normal (1, 0.4, 0) leans about 68 degrees from upright. At 2000 ms the last step is 800
    // ms back, so the sound plays and sets the count to 0, and with no puff following it stays
    // there.
    const std::size_t before = prints.size();
    bug->playFootstepSound(0, core::vector3df(5, 0, 5), core::vector3df(1, 0.4f, 0), false);
    EXPECT_EQ(prints.size(), before);
    EXPECT_EQ(MunchkitsObject::getFootstepDustCount(), 0) << "the step's sound played";
    EXPECT_NE(dust->getAbsolutePosition(), core::vector3df(5, 0, 5));
}

// The dust type follows the ground material: 2 and 4 raise the dry one, 0, 3, 7 and 8 the wet one,
// and 1, 5 and 6 none. Whichever particle node is chosen is moved to the step, so its position
// tells which one was used.
TEST_F(MunchkitsObjectTest, TheGroundPicksTheDust)
{
    test::CreatureClassSpec spec;
    spec.children =
        marker("Dust", MunchkitsObject::kDustParticleId) + marker("WetDust", MunchkitsObject::kWetDustParticleId);
    MunchkitsObject* bug = loadCreatureLevel(writeCreatureClass("MoDust", spec));
    bug->setFootstepPoof(true);
    auto* dry = named<SceneObject>("Dust");
    auto* wet = named<SceneObject>("WetDust");
    // Grass, wood, rock and ice keep no print, and a step without a print raises no dust.
    const struct
    {
        s32 material;
        SceneObject* raised;
    } cases[] = {{0, wet}, {1, nullptr}, {2, dry}, {3, wet}, {4, dry}, {5, nullptr}, {6, nullptr}, {7, wet}, {8, wet}};
    u32 time = 1000;
    float x = 1.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.material);
        A::groundMaterial(*bug) = c.material;
        // Steps 100 ms apart stay clear of the 50 ms limit, and the new x for each row keeps a
        // node moved by an earlier row from matching.
        time += 100;
        x += 1.0f;
        setDeviceTime(time);
        const core::vector3df at(x, 0, 0);
        bug->playFootstepSound(0, at, core::vector3df(0, 1, 0), false);
        // A null raised equals neither node, so both are then expected to stay away from the step.
        EXPECT_EQ(dry->getAbsolutePosition() == at, c.raised == dry);
        EXPECT_EQ(wet->getAbsolutePosition() == at, c.raised == wet);
    }
}

// A skinned mesh is built by hand with an open lid, a closed lid and a jaw that no blink may
// touch. The blink clock picks a frame at 30 per second: frames 1 to 3 widen the closed lid,
// frames 0, 4 and 5 the open one, and from frame 6 on neither changes.
TEST_F(MunchkitsObjectTest, BlinkingWidensTheLidsOfItsFrameOnly)
{
    MunchkitsObject* bug = loadCreatureLevel(writeCreatureClass("MoBlink", {}));
    scene::ISkinnedMesh* mesh = smgr()->createSkinnedMesh();
    for (const char* name : {"Root", "LidOpen_L", "LidClosed_L", "Jaw"}) {
        // The first joint becomes the root and the others hang from it.
        scene::ISkinnedMesh::SJoint* joint =
            mesh->addJoint(mesh->getAllJoints().empty() ? nullptr : mesh->getAllJoints()[0]);
        joint->Name = name;
    }
    mesh->finalize();
    scene::IAnimatedMeshSceneNode* node = smgr()->addAnimatedMeshSceneNode(mesh, bug);
    mesh->drop();
    node->setName("MeshNode");
    // Puts the joints under the caller's control, so the scales set on them count and are not
    // replaced by the mesh's own animation.
    node->setJointMode(scene::EJUOR_CONTROL);
    ASSERT_EQ(bug->getMeshNode(), node);
    scene::IBoneSceneNode* open = node->getJointNode("LidOpen_L");
    scene::IBoneSceneNode* closed = node->getJointNode("LidClosed_L");
    scene::IBoneSceneNode* jaw = node->getJointNode("Jaw");
    ASSERT_TRUE(open && closed && jaw);

    const struct
    {
        int frame;
        float open, closed; // from 0.5 each
    } cases[] = {{0, 1.0f, 0.5f}, {1, 0.5f, 1.0f}, {2, 0.5f, 1.0f}, {3, 0.5f, 1.0f},
                 {4, 1.0f, 0.5f}, {5, 1.0f, 0.5f}, {6, 0.5f, 0.5f}, {20, 0.5f, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        // Starting at 0.5, below the table's 1.0, makes a widened lid visible, and resetting each
        // time keeps one row from affecting the next.
        for (scene::IBoneSceneNode* joint : {open, closed, jaw})
            joint->setScale(core::vector3df(0.5f));
        // Half a frame is added so that rounding cannot tip the clock into a neighbouring frame:
        // frame 3 gives 3.5 / 30, about 0.117 s. The next blink at 10 s lies far beyond frame 20
        // at about 0.68 s, so the clock does not restart within the table.
        A::blinkClock(*bug) = (static_cast<float>(c.frame) + 0.5f) / 30.0f;
        A::nextBlinkTime(*bug) = 10.0f;
        bug->updateEyelidJoints();
        EXPECT_FLOAT_EQ(open->getScale().X, c.open);
        EXPECT_FLOAT_EQ(closed->getScale().X, c.closed);
        EXPECT_FLOAT_EQ(jaw->getScale().X, 0.5f);
    }
    // A lid held wider than the table's stays so.
    open->setScale(core::vector3df(2.0f));
    A::blinkClock(*bug) = 0.0f;
    bug->updateEyelidJoints();
    EXPECT_FLOAT_EQ(open->getScale().X, 2.0f);

    // Past the next blink the clock starts over with a new wait of 2.7 to 4.3 seconds.
    seedRandom(7);
    A::blinkClock(*bug) = 5.0f;
    A::nextBlinkTime(*bug) = 4.0f;
    bug->updateEyelidJoints();
    EXPECT_EQ(A::blinkClock(*bug), 0.0f);
    EXPECT_GE(A::nextBlinkTime(*bug), 2.7f);
    EXPECT_LT(A::nextBlinkTime(*bug), 4.3f);
}

// The volume is scaled during the set-up from the creature's size, and the pending flag is then
// cleared. Extents of 2 across give 2.4, and the height of 3 with a mesh offset of 1 gives 5.
TEST_F(MunchkitsObjectTest, TheCaptureVolumeIsFittedOnceToTheCreature)
{
    test::CreatureClassSpec spec;
    spec.creatureAttributes = "<vector3d name=\"ControllerExtents\" value=\"2, 3, 2\" />"
                              "<vector3d name=\"MeshOffset\" value=\"0, 1, 0\" />";
    spec.children = "<node type=\"PhysicsObject\"><attributes><string name=\"Name\" value=\"Volume\" />"
                    "<int name=\"Id\" value=\"510\" /></attributes></node>\n";
    MunchkitsObject* bug = loadCreatureLevel(writeCreatureClass("MoVolume", spec));
    auto* volume = named<SceneObject>("Volume");
    ASSERT_NE(volume, nullptr);
    const core::vector3df box = bug->getBoundingBox().getExtent();
    // The expected scale holds only while the controller's extents are the larger ones, so a
    // bigger mesh box must stop the test here and not show up as a wrong scale.
    ASSERT_TRUE(box.X <= 2.0f && box.Y <= 3.0f && box.Z <= 2.0f) << "the controller's extents are the larger";
    EXPECT_TRUE(volume->getScale().equals(core::vector3df(2.4f, 5.0f, 2.4f), 1e-5f)) << volume->getScale().X;
    EXPECT_FALSE(A::captureVolumePending(*bug));

    // A scale set by hand shows a second fitting, which would bring back 2.4, 5 and 2.4.
    volume->setScale(core::vector3df(1, 1, 1));
    tick();
    EXPECT_EQ(volume->getScale(), core::vector3df(1, 1, 1)) << "fitted once";
}

// Compares attribute names, not values, with those of a plain character in the same class. The
// run-time flags are all switched on first, so a missing name means it was left out on purpose and
// not because it held its default. InvisibleFarAway is written when it is set or when the editor
// asks, but not for a full-state write while it is off.
TEST_F(MunchkitsObjectTest, WritesLeaveOutTheRunTimeFlagsAndKeepTheCharactersChoices)
{
    // A plain character beside it, set up the same way.
    test::CreatureClassSpec spec;
    spec.children = "<node type=\"CharacterObject\"><attributes><string name=\"Name\" value=\"Plain\" />"
                    "<int name=\"Id\" value=\"701\" /></attributes></node>\n";
    MunchkitsObject* bug = loadCreatureLevel(writeCreatureClass("MoWrite", spec));
    auto* plain = dynamic_cast<CharacterObject*>(smgr()->getSceneNodeFromName("Plain", bug->getCreatureClass()));
    ASSERT_NE(plain, nullptr);
    // Hiding has to come first, because a visible creature ignores setForceRespawn.
    bug->setVisible(false);
    bug->setForceRespawn(true);
    A::isCaptured(*bug) = true;
    A::pursuit(*bug) = 1.0f;
    A::isPathVisible(*bug) = true;
    plain->setVisible(false);

    const char* runTime[] = {"ForceRespawn", "IsCaptured", "IsPursued", "IsPathVisible"};
    const struct
    {
        s32 flags;
        bool farAway;
        bool farAwayWritten;
    } cases[] = {
        {0, false, false}, {io::EARWF_FOR_EDITOR, false, true}, {EARWF_FULL_STATE, false, false}, {0, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        A::invisibleFarAway(*bug) = c.farAway;
        std::set<std::string> names = writtenNames(*bug, c.flags);
        for (const char* name : runTime)
            EXPECT_EQ(names.count(name), 0u) << name;
        EXPECT_EQ(names.count("InvisibleFarAway"), c.farAwayWritten ? 1u : 0u);
        // Beyond its own, the creature writes what a character writes.
        for (const char* own : {"InvisibleFarAway", "QueuedEmojiPath", "OnSpawnTriggerID", "OnCaptureTriggerID"})
            names.erase(own);
        EXPECT_EQ(names, writtenNames(*plain, c.flags));
    }
}

// The three calls depend on their order: the request is refused while visible, accepted once
// hidden, and not taken back by false.
TEST_F(MunchkitsObjectTest, ForceRespawnIsOnlySetAndOnlyWhileHidden)
{
    MunchkitsObject* bug = loadCreatureLevel(writeCreatureClass("MoForce", {}));
    bug->setForceRespawn(true);
    EXPECT_FALSE(bug->getForceRespawn()) << "a visible creature";
    bug->setVisible(false);
    bug->setForceRespawn(true);
    EXPECT_TRUE(bug->getForceRespawn());
    bug->setForceRespawn(false);
    EXPECT_TRUE(bug->getForceRespawn()) << "false is ignored";
    ASSERT_TRUE(bug->getAttribute("ForceRespawn"));
}

// A new walk speed rescales the boost so that walk times boost keeps its size. From 4 and 0.5, a
// speed of 8 gives 0.5 * 4 / 8 = 0.25, and -16 gives 0.25 * 8 / 16 = 0.125 with a walk of 16. The
// speed read back includes the boost, so these rows return 10 and 18.
TEST_F(MunchkitsObjectTest, TheWalkSpeedCarriesTheFlightBoostByItsSize)
{
    MunchkitsObject* bug = loadCreatureLevel(writeCreatureClass("MoWalk", {}));
    // The walk speed is set before the boost, since setting it afterwards would rescale the 0.5.
    bug->setWalkSpeed(4.0f);
    A::flightBoost(*bug) = 0.5f;
    const struct
    {
        float speed;
        float boost;
        float walk;
    } cases[] = {
        {8.0f, 0.25f, 8.0f},    {-16.0f, 0.125f, 16.0f}, // a negative speed walks at its size: the boost keeps its sign
        {16.0f, 0.125f, 16.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.125f, 16.0f},
        {0.0f, 0.125f, 0.0f},   {5.0f, 0.125f, 5.0f}, // from 0 nothing scales
    };
    // The rows are a chain, each starting from the speed and boost the last one left. NaN leaves
    // both at 16 and 0.125. At 0 the ratio is unusable, so the boost stays 0.125 both on the way
    // to 0 and on the way back to 5, which reads as 5.625.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        bug->setWalkSpeed(c.speed);
        EXPECT_FLOAT_EQ(bug->getFlightBoost(), c.boost);
        EXPECT_FLOAT_EQ(bug->getWalkSpeed(), c.walk * (1.0f + c.boost));
    }
}

// The same creature is reset twice. The plain reset must leave it visible and print no such line,
// and only then does the automatic one poof it, hide it and report it on standard output. Each
// capture has to begin before its reset and be collected before the next begins.
TEST_F(MunchkitsObjectTest, OnlyAnAutomaticResetPoofsAndHides)
{
    MunchkitsObject* bug = loadCreatureLevel(writeCreatureClass("MoReset", {}));
    const std::string line = "Setting bug as poofed because it fell through the world.";
    testing::internal::CaptureStdout();
    bug->resetObject();
    EXPECT_EQ(testing::internal::GetCapturedStdout().find(line), std::string::npos);
    EXPECT_TRUE(bug->isVisible());
    EXPECT_FALSE(bug->isPoofed());

    // Set by hand so that the check after the reset can see it being cleared.
    A::netReachable(*bug) = true;
    testing::internal::CaptureStdout();
    bug->resetObject(true);
    const std::string echoed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(bug->isVisible());
    EXPECT_TRUE(bug->isPoofed());
    EXPECT_FALSE(bug->isNetReachable()) << "hiding clears the net flag";
    EXPECT_NE(echoed.find(line + "  -->Bug_@100.700"), std::string::npos) << "the line names the creature";
}

// The distance is refreshed by clearContacts, not by the getter, so it has to be called again once
// the camera exists. The camera at (0, 6, 8) is sqrt(36 + 64) = 10 away from the creature at the
// origin.
TEST_F(MunchkitsObjectTest, ContactsRecordTheCameraDistance)
{
    MunchkitsObject* bug = loadCreatureLevel(writeCreatureClass("MoCamera", {}));
    bug->setPosition(core::vector3df(0, 0, 0));
    // Setting a position changes only the relative one; the absolute position follows when it is
    // updated, here by hand because no frame runs in between.
    bug->updateAbsolutePosition();
    bug->clearContacts();
    EXPECT_EQ(bug->getCameraDistance(), 0.0f) << "no camera";
    scene::ICameraSceneNode* camera = smgr()->addCameraSceneNode(nullptr, core::vector3df(0, 6, 8));
    camera->updateAbsolutePosition();
    bug->clearContacts();
    EXPECT_FLOAT_EQ(bug->getCameraDistance(), 10.0f);
}

// Finding the variable and resolving what it names are separate steps, and each can end in null. A
// class without the variable gives null for both; one with an empty variable gives the variable
// but no shelter, until an id is stored in it.
TEST_F(MunchkitsObjectTest, TheShelterVariablesAreFoundAndTheUnoccupiedOneResolved)
{
    MunchkitsObject* bare = loadCreatureLevel(writeCreatureClass("MoNoShelter", {}));
    EXPECT_EQ(bare->getClosestUnoccupiedShelterVariable(), nullptr);
    EXPECT_EQ(bare->getClosestUnoccupiedShelter(), nullptr);

    test::CreatureClassSpec spec;
    spec.children =
        variable("ClosestUnoccupiedShelter", 802) + variable("ClosestShelter", 803) + marker("Shelter", 703);
    MunchkitsObject* bug = loadCreatureLevel(writeCreatureClass("MoShelter", spec));
    VariableObject* unoccupied = bug->getClosestUnoccupiedShelterVariable();
    ASSERT_NE(unoccupied, nullptr);
    ASSERT_NE(bug->getClosestShelterVariable(), nullptr);
    EXPECT_EQ(bug->getClosestShelterVariable()->getID(), 803);
    EXPECT_EQ(bug->getClosestUnoccupiedShelter(), nullptr) << "the variable names nothing yet";
    unoccupied->getValueReference().setSingleId(703);
    // The expected node is searched for by name below the creature's class, while the creature
    // gets there through id 703, so two separate routes must agree.
    EXPECT_EQ(bug->getClosestUnoccupiedShelter(), smgr()->getSceneNodeFromName("Shelter", bug->getCreatureClass()));
}

// Two sounds play the same event, one inside the creature's class and one directly under the root,
// so the test can tell a stop limited to the class from one that silences everything. The net flag
// is set beforehand to show that hiding clears it too.
TEST_F(MunchkitsObjectTest, HidingStopsTheClassesSoundsAndTheNet)
{
    // The real mixer without a device, stepped by hand.
    test::FrameClock clock;
    auto sound = std::make_unique<SoundManager>(0);
    // The output type has to be chosen before initAudio, and the sound types registered before the
    // level is loaded, so that its SoundObject node can be created.
    sound->setOutputType(snd::OutputType::NoSoundManual);
    sound->setLoadBanksAtOnce(true);
    sound->initAudio();
    registerSoundTypes();
    // Each tick renders 2400 stereo frames, hence 2400 * 2 floats, and moves the frame clock on by
    // 0.05 s, which corresponds to 48000 frames a second. So mix(4) is 0.2 s of sound and mix(20)
    // one second.
    auto mix = [&](int ticks) {
        std::vector<float> buffer(2400 * 2);
        for (int i = 0; i < ticks; ++i) {
            clock.setFrameDelta(0.05f);
            sound->getCoreSystem().renderOutput(buffer.data(), 2400);
            sound->update();
        }
    };
    const std::string wind = "<node type=\"SoundObject\"><attributes><string name=\"Name\" value=\"Wind\" />"
                             "<int name=\"Id\" value=\"710\" /><string name=\"EventName\" value=\"Ambience/Wind\" />"
                             "</attributes></node>\n";
    test::CreatureClassSpec spec;
    spec.children = wind;
    MunchkitsObject* bug = loadCreatureLevel(writeCreatureClass("MoSounds", spec));
    auto* inside = dynamic_cast<SoundObject*>(smgr()->getSceneNodeFromName("Wind", bug->getCreatureClass()));
    auto* outside = static_cast<SoundObject*>(createSoundObject(smgr()->getRootSceneNode(), smgr()));
    outside->drop();
    outside->setEventName("Ambience/Wind");
    ASSERT_NE(inside, nullptr);
    inside->play();
    outside->play();
    mix(4);
    ASSERT_TRUE(inside->isPlaying() && outside->isPlaying());

    A::netReachable(*bug) = true;
    bug->setVisible(false);
    // A full second is mixed so that the stop has taken effect before the playing state is read.
    mix(20);
    EXPECT_FALSE(inside->isPlaying());
    EXPECT_TRUE(outside->isPlaying()) << "only the creature's class goes quiet";
    EXPECT_FALSE(bug->isNetReachable());

    // Hiding a hidden creature stops nothing.
    inside->play();
    mix(4);
    bug->setVisible(false);
    mix(4);
    EXPECT_TRUE(inside->isPlaying());
    inside->stop(true);
    outside->stop(true);
    mix(2);
    // The nodes go before the sound manager, so that the sound objects are not left alive after
    // the manager they play through.
    smgr()->getRootSceneNode()->removeAll();
    sound.reset();
}

} // namespace
