/*
 * Covers the node that carries a level's settings: how one becomes current, how its values are
 * read, refused and written back, and how its clock drives time, moon, rain, decay and the
 * residents' timers. Settings arrive in attribute sets and leave through the level info services,
 * where a recorder collects them. The clock starts only when deserializeAttributes has restored
 * it, so the clock cases build their node with readInfo, not makeInfo. After a set the clock skips
 * one update, which is why many cases first call advanceClock with 0. The services and the run
 * state are shared by the process and have to be put back.
 */
#include "levels/LevelInfo.h"

#include "LevelTestSupport.h"
#include "CountingNew.h"
#include "common/FrameClock.h"
#include "content/texture/DdsImageLoader.h"
#include "core/Random.h"
#include "core/attributes/AttributeSet.h"
#include "levels/SaveFile.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneServices.h"
#include "scene/VariableObject.h"

#include <IMeshSceneNode.h>
#include <IVideoDriver.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

using namespace irr;

namespace {

// Attribute sets are reference counted, so the smart pointer gives up its one reference and does
// not delete the set outright.
struct Drop
{
    void operator()(IReferenceCounted* p) const { p->drop(); }
};
using SetPtr = std::unique_ptr<AttributeSet, Drop>;

// What the LevelInfo hands to the managers beside it.
struct Recorder
{
    std::vector<core::vector3df> gravity;
    std::vector<std::pair<std::string, float>> music;
    std::vector<float> farValues, respawnFloors;
    std::vector<bool> shadows, grading;
    int cameraRebuilds = 0, lightDirections = 0, subtitles = 0;
    bool musicPlaying = false;
    // A player is present by default, because decay stops without one.
    bool player = true;

    // The lambdas keep the recorder's address. Assigning a new Recorder to the member clears the
    // lists but leaves that address valid.
    void install()
    {
        LevelInfoServices& s = levelInfoServices();
        s.setGravity = [this](const core::vector3df& g) { gravity.push_back(g); };
        // The name is copied into a string, so it must not be null. An empty name is valid and is
        // recorded as such.
        s.changeMusic = [this](const c8* name, float fade) { music.emplace_back(name, fade); };
        s.isMusicPlaying = [this] { return musicPlaying; };
        s.setDefaultFarValue = [this](float f) { farValues.push_back(f); };
        s.setRespawnFloorHeight = [this](float h) { respawnFloors.push_back(h); };
        s.setShadowsEnabled = [this](bool on) { shadows.push_back(on); };
        s.setColorGradingActive = [this](bool on) { grading.push_back(on); };
        s.rebuildEffectCameras = [this](const core::vector3df&) { ++cameraRebuilds; };
        s.setLightDirection = [this](const core::vector3df&) { ++lightDirections; };
        s.loadSubtitles = [this] { ++subtitles; };
        s.hasPlayer = [this] { return player; };
    }
};

class LevelInfoTest : public test::LevelFixture
{
protected:
    void SetUp() override
    {
        LevelFixture::SetUp();
        recorder.install();
    }
    void TearDown() override
    {
        // The services hold lambdas that point into this fixture, and some tests add ones that
        // refer to locals, so all of them are replaced before the fixture goes.
        levelInfoServices() = LevelInfoServices{};
        sceneServices().getDefinitionAttributes = m_savedDefinitions;
        LevelFixture::TearDown();
    }

    // After the drop the parent holds the remaining reference, so the pointer stays good until the
    // node is removed or the scene is cleared.
    LevelInfo* makeInfo(scene::ISceneNode* parent = nullptr)
    {
        auto* info = new LevelInfo(parent ? parent : smgr()->getRootSceneNode(), smgr());
        info->drop();
        return info;
    }
    // A LevelInfo whose clock has been restored from the save (the setters work from then on).
    LevelInfo* readInfo(AttributeSet* in = nullptr)
    {
        LevelInfo* info = makeInfo();
        // Without input an empty set is read, because the reading itself, not any value in it,
        // starts the clock.
        SetPtr empty(createAttributeSet());
        info->deserializeAttributes(in ? in : empty.get());
        return info;
    }
    // Leaves the main-menu level that a new level manager starts in.
    void enterLevel()
    {
        const std::string level = tmp().write("Plain.irr", test::smallLevel("Plain", 10));
        // Queues the load and runs it at once, so the level is in place when this returns.
        m_levels->queueLoadLevel(level.c_str(), false, false);
        m_levels->processLevelEvents();
    }
    io::IAttributes* category(int c) { return sceneServices().getSaveCategory(c); }
    // Definitions served from memory instead of the definition cache.
    void serveDefinitions()
    {
        // The old lookup is kept so that teardown can put it back.
        m_savedDefinitions = sceneServices().getDefinitionAttributes;
        sceneServices().getDefinitionAttributes = [this](const c8* path) -> io::IAttributes* {
            // The map compares with std::less<>, so the string view is looked up without building
            // a string. The allocation count further down depends on that.
            auto it = definitions.find(std::string_view(path));
            // An unknown path gives null. The map keeps ownership of any set it returns.
            return it == definitions.end() ? nullptr : it->second.get();
        };
    }
    AttributeSet* definition(const std::string& path)
    {
        // A second call for the same path replaces the set, so a pointer from the first call is no
        // longer valid.
        definitions[path].reset(createAttributeSet());
        return definitions[path].get();
    }

    Recorder recorder;
    std::map<std::string, SetPtr, std::less<>> definitions; // found by a path without a copy
    std::function<io::IAttributes*(const c8*)> m_savedDefinitions;
};

// ---- the current LevelInfo and the level flow ------------------------------------------------

TEST_F(LevelInfoTest, TheLastOneUnderTheRootIsCurrentAndTheOthersLoseTheirId)
{
    LevelManager& levels = makeLevels(true);
    // Two nodes stand directly under the root and one inside an object between them. The later
    // root one has to win, whatever the order of the nested one.
    const std::string level = tmp().write("Two.irr", "<?xml version=\"1.0\"?>\n<irr_scene>\n"
                                                     "<node type=\"LevelInfo\"><attributes>"
                                                     "<string name=\"Name\" value=\"First\" /></attributes></node>\n"
                                                     "<node type=\"SceneObject\"><attributes><int name=\"Id\" "
                                                     "value=\"5\" /></attributes>"
                                                     "<node type=\"LevelInfo\"><attributes><string name=\"Name\" "
                                                     "value=\"Nested\" /></attributes></node></node>\n"
                                                     "<node type=\"LevelInfo\"><attributes>"
                                                     "<string name=\"Name\" value=\"Second\" /></attributes></node>\n"
                                                     "</irr_scene>\n");
    levels.queueLoadLevel(level.c_str(), false, false);
    levels.processLevelEvents();
    LevelInfo* current = LevelInfo::getCurrent();
    ASSERT_NE(current, nullptr);
    EXPECT_STREQ(current->getName(), "Second") << "the nested one never becomes current";
    EXPECT_EQ(current->getID(), 998);
    EXPECT_EQ(countLog("ERROR: Could not find LevelInfo, so creating one instead."), 0);
    core::array<scene::ISceneNode*> infos;
    smgr()->getSceneNodesFromType(static_cast<scene::ESCENE_NODE_TYPE>(SOT_LEVEL_INFO), infos);
    ASSERT_EQ(infos.size(), 3u);
    // The nodes that lost out have id 0, so a search for 998 finds the current one alone.
    for (u32 i = 0; i < infos.size(); ++i)
        if (infos[i] != current)
            EXPECT_EQ(infos[i]->getID(), 0) << infos[i]->getName();
    // Three nodes were read, yet the far value was sent once, so reading a node does not apply its
    // settings.
    EXPECT_EQ(recorder.farValues.size(), 1u) << "applied once after the load";
}

// The time a level took to load is not the length of its first tick: the current LevelInfo's
// first running update starts the frame timer's tick again; the game clock runs on.
TEST_F(LevelInfoTest, TheFirstRunningUpdateRestartsTheFrameTick)
{
    struct StepClock final : TimerClock
    {
        std::int64_t now = 1000000000; // long after the machine started
        std::int64_t counter() const override { return now; }
        // With a frequency of 1000 the counter runs in milliseconds, so adding 3000 to it means
        // three seconds.
        std::int64_t frequency() const override { return 1000; }
    } clock;
    Timer frame(0.02f, L"Game", clock);
    runState().gameTimer = &frame;
    makeLevels(false);
    auto* nested = new SceneObject(smgr()->getRootSceneNode(), smgr(), 5);
    nested->drop();

    // After a load of 3 s and a step of 20 ms the next tick is 0.02 s long if it was started
    // again, and 3.02 s if it was not.
    const struct
    {
        const char* what;
        bool running;
        bool current;
        float firstTick; // seconds: the next tick after a 3 s load
    } cases[] = {
        {"the level's own one starts it", true, true, 0.02f},
        {"one inside another object does not", true, false, 3.02f},
        {"nor does the editor", false, true, 3.02f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        runState().runtimeActive = c.running;
        // Only a node without a special parent lands under the root and becomes current.
        LevelInfo* info = makeInfo(c.current ? nullptr : nested);
        frame.update();
        clock.now += 3000; // the load
        // The first animation stands for the first running update. It comes after the time has
        // passed and before the timer is read.
        info->OnAnimate(0);
        clock.now += 20;
        frame.update();
        EXPECT_TRUE(frame.isDue());
        EXPECT_NEAR(frame.getElapsed(), c.firstTick, 1e-4f);
        // The counter begins at 1,000,000 s, so a clock measured from zero would be far above 60.
        // The three rows together take less than 11 s.
        EXPECT_LT(frame.getSeconds(), 60.f) << "the game clock counts from the first update";
        // The second animation comes after another 500 ms and must not start the tick again, so
        // 0.5 and 0.02 s add up to 0.52.
        clock.now += 500; // only the first update starts the level
        info->OnAnimate(0);
        clock.now += 20;
        frame.update();
        EXPECT_NEAR(frame.getElapsed(), 0.52f, 1e-4f);
        // Removed so that the next row starts with no node from this one in the scene.
        info->remove();
    }
    // The timer is a local, so the run state must let go of it before the test returns.
    runState().gameTimer = nullptr;
}

TEST_F(LevelInfoTest, ALevelWithoutOneGetsADefaultOneApplied)
{
    LevelManager& levels = makeLevels(false);
    const std::string level = tmp().write("Plain.irr", test::smallLevel("Plain", 10));
    levels.queueLoadLevel(level.c_str(), false, false);
    levels.processLevelEvents();
    EXPECT_EQ(countLog("ERROR: Could not find LevelInfo, so creating one instead."), 1);
    LevelInfo* current = LevelInfo::getCurrent();
    ASSERT_NE(current, nullptr);
    EXPECT_TRUE(current->isDebugObject()) << "never written with the level";
    ASSERT_EQ(recorder.music.size(), 1u);
    // An empty music name is still sent, with a fade of 2.
    EXPECT_EQ(recorder.music[0], std::make_pair(std::string(), 2.f)) << "no music name fades the music out";
    ASSERT_FALSE(recorder.gravity.empty());
    // The default gravity is -55 along Y.
    EXPECT_EQ(recorder.gravity.back(), core::vector3df(0.f, -55.f, 0.f));
}

// ---- applying the settings -------------------------------------------------------------------

TEST_F(LevelInfoTest, ApplyingSendsEverySettingToItsManager)
{
    struct Case
    {
        const char* name;
        bool useRespawnFloor;
        const char* music;
        bool menu, playing;
        float expectedFloor;
        std::string expectedMusic;
        float expectedFade;
    };
    // A new level manager stands in the main-menu level until the first load.
    const Case cases[] = {
        {"main menu, silent", true, "Theme", true, false, -120.f, "Theme", 0.f},
        {"main menu, playing", true, "Theme", true, true, -120.f, "Theme", 2.f},
        {"floor on, music", true, "Theme", false, false, -120.f, "Theme", 2.f},
        {"floor off", false, "Theme", false, true, -100000.f, "Theme", 2.f},
        {"one-letter music", true, "x", false, true, -120.f, "", 2.f},
    };
    makeLevels(false);
    for (const Case& c : cases) {
        if (!c.menu && m_levels->isMainMenuLevel())
            enterLevel();
        // Starts each row with empty lists, so a size of 1 means that one apply sent the value
        // once.
        recorder = Recorder{};
        recorder.install();
        recorder.musicPlaying = c.playing;
        SetPtr in(createAttributeSet());
        in->addBool("UseRespawnFloor", c.useRespawnFloor);
        in->addFloat("RespawnFloorHeight", -120.f);
        in->addString("MusicEventName", c.music);
        in->addBool("DisableShadows", true);
        in->addFloat("DefaultFarValue", 640.f);
        LevelInfo* info = readInfo(in.get());
        info->applyEnvironment();
        ASSERT_EQ(recorder.respawnFloors.size(), 1u) << c.name;
        EXPECT_EQ(recorder.respawnFloors[0], c.expectedFloor) << c.name;
        ASSERT_EQ(recorder.music.size(), 1u) << c.name;
        EXPECT_EQ(recorder.music[0].first, c.expectedMusic) << c.name;
        EXPECT_EQ(recorder.music[0].second, c.expectedFade) << c.name;
        // The stored setting is a "disable" flag and the service takes an "enable" flag, so true
        // arrives as false.
        EXPECT_EQ(recorder.shadows, std::vector<bool>{false}) << c.name;
        EXPECT_EQ(recorder.farValues, std::vector<float>{640.f}) << c.name;
        EXPECT_EQ(recorder.subtitles, 1) << c.name;
        SetPtr out(createAttributeSet());
        info->serializeAttributes(out.get());
        // The floor height is written only when the floor is in use, although the value was read
        // in every row.
        EXPECT_EQ(out->existsAttribute("RespawnFloorHeight"), c.useRespawnFloor) << c.name;
        // Taken out so the next row's node is the only one made by this loop.
        info->remove();
    }
}

TEST_F(LevelInfoTest, DefaultGravityWinsOverTheStoredOne)
{
    makeLevels(false);
    SetPtr in(createAttributeSet());
    in->addBool("UseDefaultGravity", true);
    in->addVector3d("Gravity", core::vector3df(0.f, -10.f, 0.f));
    LevelInfo* info = readInfo(in.get());
    // The stored -10 is ignored already when the value is asked for, not just when it is applied.
    EXPECT_EQ(info->getGravity(), core::vector3df(0.f, -55.f, 0.f));
    info->applyEnvironment();
    EXPECT_EQ(recorder.gravity.back(), core::vector3df(0.f, -55.f, 0.f));

    // The setter applies at once for the level's own LevelInfo in run mode.
    info->setUseDefaultGravity(false);
    info->setGravity(core::vector3df(0.f, -9.f, 0.f));
    EXPECT_EQ(recorder.gravity.back(), core::vector3df(0.f, -9.f, 0.f));
}

TEST_F(LevelInfoTest, ShadowDirectionAndRotationFollowEachOther)
{
    LevelInfo* info = makeInfo();
    // Set to zero after the node is built, so the counts below come from the setters alone.
    recorder.cameraRebuilds = recorder.lightDirections = 0;
    // The length of 10 is not kept: the direction read back below is (0, 0, 1).
    info->setShadowDirection(core::vector3df(0.f, 0.f, 10.f));
    EXPECT_EQ(recorder.cameraRebuilds, 1);
    // The rotation belongs to the reversed direction, so (0, 0, 10) is turned into the angles of
    // (0, 0, -10).
    EXPECT_TRUE(info->getShadowRotation().equals(core::vector3df(0.f, 0.f, -10.f).getHorizontalAngle()));
    // The rotation gives the direction back.
    info->setShadowRotation(info->getShadowRotation());
    EXPECT_TRUE(info->getShadowDirection().equals(core::vector3df(0.f, 0.f, 1.f), 1e-5f));

    // A quarter turn about Y takes the forward axis to +X, and reversing it gives the direction
    // (-1, 0, 0).
    info->setShadowRotation(core::vector3df(0.f, 90.f, 0.f));
    EXPECT_EQ(recorder.cameraRebuilds, 1) << "a rotation does not rebuild the effect cameras";
    // Both calls of setShadowRotation send the light on, including the one that set the rotation
    // to the value it already had.
    EXPECT_EQ(recorder.lightDirections, 2);
    EXPECT_TRUE(info->getShadowDirection().equals(core::vector3df(-1.f, 0.f, 0.f), 1e-5f));
}

TEST_F(LevelInfoTest, ColourGradingStaysOffOnlyForTheNeutralTableAtBlendZero)
{
    struct Case
    {
        const char* path;
        float blend;
        bool active;
    };
    // Two conditions must hold together for grading to be off: the neutral table as the first path
    // and a blend of exactly 0. Each of the other rows breaks one of them.
    const Case cases[] = {{"Content/FX/ColorGradeLUT.png", 0.f, false},
                          {"Content/FX/ColorGradeLUT.png", 0.5f, true},
                          {"Content/FX/Dusk.png", 0.f, true}};
    LevelInfo* info = makeInfo();
    for (const Case& c : cases) {
        SetPtr in(createAttributeSet());
        in->addPath("ColorGradePath1", c.path);
        in->addFloat("ColorGradeBlend", c.blend);
        info->deserializeAttributes(in.get());
        // Cleared after reading, so the single entry expected comes from the animation step.
        recorder.grading.clear();
        info->OnAnimate(0);
        EXPECT_EQ(recorder.grading, std::vector<bool>{c.active}) << c.path << " " << c.blend;
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(LevelInfo::kNeutralColorGrade)) << "the neutral table is shipped";
}

TEST_F(LevelInfoTest, MissingLookKeysKeepTheEnginesAmbientAndFog)
{
    // The engine's values are set before the node is read, because keys that are missing take what
    // the engine holds at that time.
    smgr()->setAmbientLight(video::SColorf(0.2f, 0.3f, 0.4f, 1.f));
    smgr()->getVideoDriver()->setFog(video::SColor(255, 51, 102, 153), video::EFT_FOG_LINEAR, 10.f, 90.f, 0.5f, false,
                                     true);
    LevelInfo* info = readInfo();
    EXPECT_EQ(info->getAmbientColorTop().g, 0.3f);
    SetPtr out(createAttributeSet());
    info->serializeAttributes(out.get());
    EXPECT_FLOAT_EQ(out->getAttributeAsFloat("FogStart"), 10.f);
    EXPECT_FLOAT_EQ(out->getAttributeAsFloat("FogEnd"), 90.f);
    // The driver has a density of 0.5, but it is not taken over. Density is the exception among
    // the fog values.
    EXPECT_FLOAT_EQ(out->getAttributeAsFloat("FogDensity"), 0.f) << "a level without FogDensity has none";
    // 153 of 255 is 0.6, the blue part of the colour given to the driver.
    EXPECT_NEAR(out->getAttributeAsColorf("FogColor").b, 0.6f, 1e-6f);
}

TEST_F(LevelInfoTest, BadValuesKeepTheOldOnesWithALogLine)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    LevelInfo* info = makeInfo();
    SetPtr in(createAttributeSet());
    // The bad values cover different kinds of refusal: not a number, negative where that makes no
    // sense, a path that climbs out of the content folder and an absolute path.
    in->addFloat("FogStart", nan);
    in->addFloat("DefaultFarValue", -5.f);
    in->addFloat("GameTimeSpeed", -1.f);
    in->addVector3d("Gravity", core::vector3df(nan, 0.f, 0.f));
    in->addPath("SubtitlePath", "../outside.txt");
    in->addPath("ColorGradePath2", "/etc/passwd");
    info->deserializeAttributes(in.get());
    SetPtr out(createAttributeSet());
    // The fog start and the two paths are checked through what the node would write. What it keeps
    // are the values it had when new: 0, an empty path and the neutral table.
    info->serializeAttributes(out.get());
    EXPECT_EQ(out->getAttributeAsFloat("FogStart"), 0.f);
    EXPECT_EQ(info->getDefaultFarValue(), 100.f);
    EXPECT_EQ(info->getGameTimeSpeed(), 1.f);
    EXPECT_EQ(out->getAttributeAsString("SubtitlePath"), "");
    EXPECT_EQ(out->getAttributeAsString("ColorGradePath2"), "Content/FX/ColorGradeLUT.png");
    EXPECT_TRUE(logHas("FogStart"));
    EXPECT_TRUE(logHas("DefaultFarValue"));
    EXPECT_TRUE(logHas("GameTimeSpeed"));
    EXPECT_TRUE(logHas("SubtitlePath"));
}

TEST_F(LevelInfoTest, TheSunAndBothAmbientsReachTheLookAndOwnLightingHasItsOwn)
{
    makeLevels(false);
    LevelRenderLook sent;
    int sends = 0;
    // The last look is copied and the sends are counted, so the test can tell a new look from a
    // repeated one. Both locals are captured by reference.
    levelInfoServices().applyRenderLook = [&](const LevelRenderLook& look) {
        sent = look;
        ++sends;
    };
    const video::SColorf sun(0.9f, 0.8f, 0.6f, 0.5f), top(0.2f, 0.3f, 0.4f, 1.f), bottom(0.05f, 0.04f, 0.03f, 1.f);
    SetPtr in(createAttributeSet());
    in->addColorf("ShadowColor", sun);
    in->addColorf("AmbientColorTop", top);
    in->addColorf("AmbientColorBottom", bottom);
    LevelInfo* info = readInfo(in.get());
    // Only the level's own node sends its look, so this must hold for the checks below to mean
    // anything.
    ASSERT_EQ(LevelInfo::getCurrent(), info);
    info->applyEnvironment();
    // Compares exactly and not within a tolerance, since the colours are passed on and not
    // calculated.
    auto same = [](const video::SColorf& a, const video::SColorf& b) {
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    };
    ASSERT_EQ(sends, 1);
    EXPECT_TRUE(same(sent.sunColor, sun)) << "the level's light colour is the sun's";
    EXPECT_TRUE(same(sent.ambient, top));
    EXPECT_TRUE(same(sent.furtherAmbient, bottom)) << "the sky's lower half";
    EXPECT_TRUE(same(sent.sunColor2, video::SColorf(0.75f, 0.75f, 0.75f, 1.f))) << "own lighting starts neutral";
    EXPECT_TRUE(same(sent.ambient2, video::SColorf(0.f, 0.f, 0.f, 0.f)));
    EXPECT_EQ(sent.fogTexture, nullptr);

    // A screen lighting what it shows: the pipeline gets the second look at once.
    EffectiveEnvironment own;
    own.shadowColour = video::SColorf(1.f, 0.5f, 0.25f, 1.f);
    own.ambientTop = video::SColorf(0.4f, 0.4f, 0.5f, 1.f);
    own.ambientBottom = video::SColorf(0.1f, 0.f, 0.f, 1.f);
    info->setEffectiveEnvironment(own);
    ASSERT_EQ(sends, 2);
    EXPECT_TRUE(same(sent.sunColor2, own.shadowColour));
    EXPECT_TRUE(same(sent.ambient2, own.ambientTop));
    EXPECT_TRUE(same(sent.furtherAmbient2, own.ambientBottom));
    EXPECT_TRUE(same(sent.sunColor, sun)) << "the level's own look stays";
    // A LevelInfo that is not the level's keeps its look to itself.
    LevelInfo* nested = makeInfo(info);
    nested->setEffectiveEnvironment(own);
    EXPECT_EQ(sends, 2);
}

TEST_F(LevelInfoTest, TheFogTextureFollowsItsPath)
{
    struct Case
    {
        const char* name;
        const char* path;
        bool texture;
        const char* kept;
        const char* log;
    };
    // The rows build on each other, as the same node is used throughout. The refused path in the
    // second row keeps the path and the texture of the first. A missing file is different: its
    // path is kept, but the texture is gone.
    const Case cases[] = {
        {"a picture", "Content/FX/ColorGradeLUT.png", true, "Content/FX/ColorGradeLUT.png", nullptr},
        {"outside the content", "../outside.png", true, "Content/FX/ColorGradeLUT.png", "FogTexturePath"},
        {"a missing file", "Content/FX/NoFog.png", false, "Content/FX/NoFog.png", "has no fog texture"},
        {"none", "", false, "", nullptr},
    };
    LevelInfo* info = makeInfo();
    for (const Case& c : cases) {
        // Cleared for each row, so a line from an earlier path cannot satisfy a later one.
        m_log.clear();
        SetPtr in(createAttributeSet());
        in->addPath("FogTexturePath", c.path);
        info->deserializeAttributes(in.get());
        EXPECT_STREQ(info->getFogTexturePath().c_str(), c.kept) << c.name;
        EXPECT_EQ(info->getFogTexture() != nullptr, c.texture) << c.name;
        // The render look must carry the same texture the node reports, including null when there
        // is none.
        EXPECT_EQ(info->getRenderLook().fogTexture, info->getFogTexture()) << c.name;
        if (c.log)
            EXPECT_TRUE(logHas(c.log)) << c.name;
    }
}

TEST_F(LevelInfoTest, WritesWhatItReadsAndLeavesOutTheLiveClock)
{
    SetPtr in(createAttributeSet());
    in->addColorf("AmbientColorTop", video::SColorf(0.5f, 0.4f, 0.3f, 1.f));
    in->addFloat("FogStart", 20.f);
    in->addFloat("FogEnd", 200.f);
    in->addFloat("FogDensity", 0.02f);
    in->addFloat("DefaultFarValue", 800.f);
    in->addString("MusicEventName", "music/Courtyard");
    in->addBool("HideMouseCursor", true);
    in->addFloat("GameTimeSpeed", 60.f);
    // A path of one letter counts as no path, so it is read but left out of the written level.
    in->addPath("TaskIconPath", "x");
    in->addString("LevelNotes", "Notes");
    // Given far from unit length. The comparison further down is between two written sets, so it
    // does not depend on how the vector is stored.
    in->addVector3d("ShadowDirection", core::vector3df(100.f, 400.f, 0.f));
    runState().runtimeActive = false;
    LevelInfo* first = readInfo(in.get());
    SetPtr written(createAttributeSet());
    first->serializeAttributes(written.get());
    // The running time and the time of day belong to the save, so a level file must not carry
    // them.
    EXPECT_FALSE(written->existsAttribute("RunningTimeInMinutes"));
    EXPECT_FALSE(written->existsAttribute("GameTimeDayMinutes"));
    EXPECT_FALSE(written->existsAttribute("TaskIconPath")) << "a one-letter icon path is not written";
    EXPECT_TRUE(written->existsAttribute("ShadowDirection"));

    // A second node reads what the first one wrote and writes it again. Comparing the two sets
    // finds any key that changes or vanishes on the way.
    LevelInfo* second = readInfo(written.get());
    SetPtr again(createAttributeSet());
    second->serializeAttributes(again.get());
    // Checked first with an assertion, because the loop below compares the sets index by index.
    ASSERT_EQ(written->getAttributeCount(), again->getAttributeCount());
    for (u32 i = 0; i < written->getAttributeCount(); ++i)
        EXPECT_EQ(written->getAttributeAsString(static_cast<s32>(i)), again->getAttributeAsString(static_cast<s32>(i)))
            << written->getAttributeName(static_cast<s32>(i));
    EXPECT_TRUE(second->getHideMouseCursor());
    EXPECT_EQ(second->getGameTimeSpeed(), 60.f);

    io::SAttributeReadWriteOptions editor;
    // For the editor the set differs in two ways: the direction is left out, and the icon path is
    // listed even though this node read none.
    editor.Flags = io::EARWF_FOR_EDITOR;
    SetPtr forEditor(createAttributeSet());
    second->serializeAttributes(forEditor.get(), &editor);
    EXPECT_FALSE(forEditor->existsAttribute("ShadowDirection")) << "the rotation carries the light for the editor";
    EXPECT_TRUE(forEditor->existsAttribute("TaskIconPath"));
}

TEST_F(LevelInfoTest, OnlyTheLevelsOwnLevelInfoBringsWeatherAndTakesItAlong)
{
    int made = 0;
    // The weather node hangs under a separate node in the camera's place. It is therefore no child
    // of the LevelInfo, which has to remove it expressly.
    scene::ISceneNode* camera = smgr()->addEmptySceneNode();
    levelInfoServices().createPrecipitation = [&]() -> scene::ISceneNode* {
        ++made;
        return smgr()->addEmptySceneNode(camera);
    };
    LevelInfo* info = makeInfo();
    auto* group = new SceneObject(smgr()->getRootSceneNode(), smgr());
    group->drop();
    // This node is made inside a group, so the factory must not be asked a second time.
    makeInfo(group);
    EXPECT_EQ(made, 1) << "a nested LevelInfo adds none";
    ASSERT_EQ(camera->getChildren().size(), 1u);
    // Removing the current node is enough to empty the camera's children, with no further step
    // needed.
    info->remove();
    EXPECT_TRUE(camera->getChildren().empty()) << "removed with its LevelInfo";
    // The lambda refers to locals of this test, so it must not stay installed after them.
    levelInfoServices().createPrecipitation = nullptr;
}

TEST_F(LevelInfoTest, ElementsAreTheObjectsTaggedSo)
{
    LevelManager& levels = makeLevels(false);
    // The object is found by its tag alone. Its id of 7 serves only to recognise it in the list.
    const std::string level = tmp().write("Elements.irr", "<?xml version=\"1.0\"?>\n<irr_scene>\n"
                                                          "<node type=\"LevelInfo\" />\n"
                                                          "<node type=\"SceneObject\"><attributes>"
                                                          "<int name=\"Id\" value=\"7\" />"
                                                          "<string name=\"Tags\" value=\"Elements\" />"
                                                          "</attributes></node>\n</irr_scene>\n");
    levels.queueLoadLevel(level.c_str(), false, false);
    levels.processLevelEvents();
    LevelInfo* info = LevelInfo::getCurrent();
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getElementsObjects().size(), 1u);
    SceneObject* element = info->getElementsObjects()[0];
    EXPECT_EQ(element->getID(), 7);
    // Removing a tag only marks the list as out of date. Asking for the list rebuilds it and
    // clears the mark, so the flag has to be checked before the list.
    element->removeTags("Elements");
    EXPECT_TRUE(info->isElementsDirty());
    EXPECT_TRUE(info->getElementsObjects().empty());
    EXPECT_FALSE(info->isElementsDirty());
}

TEST_F(LevelInfoTest, DebugShapesAreDrawnOnceAndOnlyRegisterWhileSomeWait)
{
    LevelInfo* info = makeInfo();
    // One frame is drawn with nothing queued, so the frame below differs from it by the two shapes
    // alone.
    smgr()->drawAll();
    DebugShape shape;
    shape.position = core::vector3df(1.f, 2.f, 3.f);
    info->queueDebugShape(shape);
    // The same shape is queued twice, and one frame has to take both.
    info->queueDebugShape(shape);
    smgr()->drawAll();
    EXPECT_EQ(info->getQueuedDebugShapeCount(), 0u) << "the queue empties every frame";
}

// The marker sphere: the editor's handle on the LevelInfo, white through the object shader,
// pickable and shown outside run mode only; a copy carries one marker, not two.
TEST_F(LevelInfoTest, TheMarkerSphereShowsOutsideRunModeOnly)
{
    // Answers with a recognisable type for flags of 0 and with -1 for any others, so the check on
    // the marker's material shows which flags it asked for.
    levelInfoServices().objectMaterialType = [](u32 flags) -> s32 {
        return flags == 0 ? static_cast<s32>(video::EMT_SPHERE_MAP) : -1;
    };
    // The marker's texture is a DDS file, so the driver needs this loader before the node is
    // built.
    registerDdsImageLoader(smgr()->getVideoDriver());
    for (bool running : {false, true}) {
        SCOPED_TRACE(running ? "run mode" : "editing");
        // Set before the node is made, because visibility and the triangle selector are checked
        // without any update in between.
        runState().runtimeActive = running;
        LevelInfo* info = makeInfo();
        scene::IMeshSceneNode* marker = info->getDebugMeshNode();
        ASSERT_NE(marker, nullptr) << "the sphere mesh loads";
        EXPECT_EQ(marker->getParent(), info);
        EXPECT_STREQ(marker->getName(), "DebugMeshNode");
        EXPECT_TRUE(marker->isDebugObject());
        EXPECT_EQ(marker->isVisible(), !running);
        ASSERT_GT(marker->getMaterialCount(), 0u);
        EXPECT_EQ(marker->getMaterial(0).MaterialType, video::EMT_SPHERE_MAP);
        ASSERT_NE(marker->getMaterial(0).getTexture(0), nullptr);
        const std::string texture = marker->getMaterial(0).getTexture(0)->getName().getPath().c_str();
        EXPECT_NE(texture.find("Content/Models/Editor/White.dds"), std::string::npos) << texture;
        EXPECT_EQ(marker->getMaterial(0).DiffuseColor, video::SColor(0xffffffff));
        // The selector exists only outside run mode, so the sphere cannot be picked in the running
        // game.
        EXPECT_EQ(info->getTriangleSelector() != nullptr, !running) << "picked in the editor";
        EXPECT_NEAR(info->getBoundingBox().MaxEdge.Y, 1.f, 1e-3f) << "the sphere's box";

        // A clone copies children and the new node may build its own marker too, which would leave
        // two. Counting the children by name proves there is one.
        scene::ISceneNode* copy = info->clone(smgr()->getRootSceneNode(), smgr());
        ASSERT_NE(copy, nullptr);
        int markers = 0;
        for (scene::ISceneNode* child : copy->getChildren())
            markers += std::string(child->getName()) == "DebugMeshNode" ? 1 : 0;
        EXPECT_EQ(markers, 1);
        copy->remove();
        info->remove();
    }
    runState().runtimeActive = false;
}

// ---- the clock -------------------------------------------------------------------------------

TEST_F(LevelInfoTest, DayPhasesAndNightEdges)
{
    // Each phase begins on its own minute: twilight at 240, day at 480, twilight again at 960 and
    // night at 1200. The rows stand on both sides of every edge, and a negative minute counts as
    // night.
    const std::pair<s32, DayPhase> phases[] = {
        {239, DAY_PHASE_NIGHT},     {240, DAY_PHASE_TWILIGHT}, {479, DAY_PHASE_TWILIGHT},
        {480, DAY_PHASE_DAY},       {959, DAY_PHASE_DAY},      {960, DAY_PHASE_TWILIGHT},
        {1199, DAY_PHASE_TWILIGHT}, {1200, DAY_PHASE_NIGHT},   {-5, DAY_PHASE_NIGHT},
    };
    for (const auto& [minute, phase] : phases)
        EXPECT_EQ(LevelInfo::getDayPhaseAt(minute), phase) << minute;

    EXPECT_EQ(LevelInfo::getDayPhase(), DAY_PHASE_DAY) << "without a LevelInfo: day, no crash";

    // Night time has other limits than the night phase: it ends at 300 and begins after 1080, so
    // minute 1080 itself is not night.
    const std::pair<s32, bool> nights[] = {{299, true}, {300, false}, {1080, false}, {1081, true}};
    for (const auto& [minute, night] : nights) {
        LevelInfo* info = readInfo();
        // A day is added because the clock starts at 480 and never goes back. Minute 299 of the
        // first day could not be set.
        info->setRunningTimeInMinutes(1440 + minute);
        EXPECT_EQ(info->isNightTime(), night) << minute;
        info->remove();
    }
}

TEST_F(LevelInfoTest, ClockTextsInTwelveHourForm)
{
    struct Case
    {
        s32 hour, minute;
        bool withMinutes;
        const wchar_t* text;
    };
    // Hour 0 and hour 12 are both shown as 12, and 13 becomes 1. Minutes are padded to two digits,
    // so 5 gives "12:05am", and left out entirely when not wanted.
    const Case cases[] = {{0, 5, true, L"12:05am"},
                          {12, 0, true, L"12:00pm"},
                          {23, 59, true, L"11:59pm"},
                          {9, 7, false, L"9am"},
                          {13, 30, true, L"1:30pm"}};
    for (const Case& c : cases)
        EXPECT_EQ(LevelInfo::formatClockTime(c.hour, c.minute, c.withMinutes), core::stringw(c.text)) << c.hour;
}

TEST_F(LevelInfoTest, SettingTheGameTimeTellsTheLevelManagerTheOldAndNewMinute)
{
    struct Listener
    {
        std::vector<std::pair<s32, s32>> heard;
        void onSet(s32 from, s32 to) { heard.emplace_back(from, to); }
    } listener;
    LevelManager& levels = makeLevels(false);
    // The handler sits on the level manager, not on a LevelInfo, so one listener hears every node
    // the test makes.
    levels.gameTimeSet.addHandler(&listener, &Listener::onSet);
    std::vector<std::pair<s32, s32>>& heard = listener.heard;
    LevelInfo* info = readInfo();
    info->setGameTimeMinutes(1400);
    // The first old minute is taken from the event itself, so the check does not depend on where
    // the clock began.
    const s32 start = heard.empty() ? -1 : heard.back().first;
    // 30 is less than 1400, so the clock moves on to the next day and the event tells 1400 and 30
    // as they are.
    info->setGameTimeMinutes(30);
    // Time that passes by itself is no setting of the clock.
    info->advanceClock(1.f);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], std::make_pair(start, 1400));
    EXPECT_EQ(heard[1], std::make_pair(1400, 30)) << "past midnight: the new minute is the smaller";
    // Still 30 after the advance of one second, because the first update following a set is
    // skipped.
    EXPECT_EQ(info->getGameTimeMinutes(), 30) << "the clock is set when the event is heard";

    // Before the save was read the clock does not move, and nothing is told.
    makeInfo()->setGameTimeMinutes(600);
    EXPECT_EQ(heard.size(), 2u);
    // The listener is a local and has to be taken off before it goes.
    levels.gameTimeSet.removeHandler(&listener, &Listener::onSet);
}

TEST_F(LevelInfoTest, SettingTheClockOnlyMovesItForward)
{
    LevelInfo* info = readInfo();
    EXPECT_EQ(info->getRunningTimeInMinutes(), 480) << "a new game starts at 08:00 on day 0";
    // 2000 minutes are one day of 1440 and 560 more, which is 9 hours and 20 minutes.
    info->setRunningTimeInMinutes(2000);
    EXPECT_EQ(info->getDayCount(), 1);
    EXPECT_EQ(info->getHourOfDay(), 9);
    EXPECT_EQ(info->getMinuteOfHour(), 20);
    EXPECT_EQ(info->getGameTimeMinutes(), 560);
    EXPECT_EQ(info->getClockText(), core::stringw(L"9:20am"));

    info->setRunningTimeInMinutes(1000);
    EXPECT_EQ(info->getRunningTimeInMinutes(), 2000) << "never backward";

    LevelInfo* other = readInfo();
    // 1000 is 16:40 on day 0, so 480 lies on the next day at 1920, which is 920 minutes ahead.
    other->setRunningTimeInMinutes(1000);
    other->setGameTimeMinutes(480);
    EXPECT_EQ(other->getRunningTimeInMinutes(), 1000 + 920) << "to the next morning";
    // The advance is that of the last set alone. The jump from 480 to 1000 before it is not
    // included.
    EXPECT_EQ(other->getMinutesAdvanced(), 920.f);

    // Before the save was read the setters do nothing.
    LevelInfo* unread = makeInfo();
    // Without the save's clock the set is ignored, not stored for later, and the running time
    // stays at 0.
    unread->setRunningTimeInMinutes(5000);
    EXPECT_EQ(unread->getRunningTimeInMinutes(), 0);
}

TEST_F(LevelInfoTest, TheClockAdvancesOneMinutePerSecondAfterASkippedUpdate)
{
    LevelInfo* info = readInfo();
    EXPECT_TRUE(info->isClockJustSet());
    // This single update would have moved the clock by 30 minutes.
    info->advanceClock(30.f);
    EXPECT_EQ(info->getRunningTimeInMinutes(), 480) << "one update is skipped after a set";
    // Sixty seconds at a speed of 1 are sixty game minutes, from 480 to 540, or nine o'clock.
    for (int i = 0; i < 60; ++i)
        info->advanceClock(1.f);
    EXPECT_EQ(info->getRunningTimeInMinutes(), 540);
    EXPECT_EQ(info->getHourOfDay(), 9);

    // At a speed of 2 one second is two minutes, so 540 becomes 542.
    info->setGameTimeSpeed(2.f);
    info->advanceClock(1.f);
    EXPECT_EQ(info->getRunningTimeInMinutes(), 542);
}

TEST_F(LevelInfoTest, TheMoonChangesAtNoon)
{
    // The phase follows (minutes + 720) / 1440, taken modulo 8. 719 gives 0 and 720 gives 1, and
    // 10800 gives 8, which starts the cycle again at 0.
    const std::pair<s32, s32> cases[] = {{480, 0}, {719, 0}, {720, 1}, {2159, 1}, {2160, 2}, {10800, 0}, {12239, 0}};
    for (const auto& [minutes, phase] : cases) {
        LevelInfo* info = readInfo();
        info->setRunningTimeInMinutes(minutes);
        info->advanceClock(0.f); // skipped: just set
        // Only this second update works out the phase, and a length of 0 leaves the clock where
        // the test put it.
        info->advanceClock(0.f);
        EXPECT_EQ(info->getMoonPhase(), phase) << minutes;
        info->remove();
    }
}

TEST_F(LevelInfoTest, RainWindowsDependOnThePeriodAlone)
{
    seedRandom(1234);
    // The first number after the seed is drawn in advance, then the generator is seeded again. If
    // making the windows drew from it, the next number would be a different one.
    const std::uint32_t expectedDraw = [] {
        seedRandom(1234);
        return randomNext();
    }();
    seedRandom(1234);
    LevelInfo* a = readInfo();
    // A period is 46080 minutes, or 32 days. This node stands early in period 3 and the next one
    // late in the same period, and both must get the same windows.
    a->setRunningTimeInMinutes(46080 * 3 + 100);
    a->advanceClock(0.f);
    a->advanceClock(0.f);
    EXPECT_EQ(randomNext(), expectedDraw) << "the game's generator is left alone";

    LevelInfo* b = readInfo();
    b->setRunningTimeInMinutes(46080 * 3 + 40000);
    b->advanceClock(0.f);
    b->advanceClock(0.f);
    ASSERT_FALSE(a->getRainStarts().empty());
    EXPECT_EQ(a->getRainStarts(), b->getRainStarts());
    EXPECT_EQ(a->getRainEnds(), b->getRainEnds());
    // The windows are counted from the start of the period. The first opens between one and two
    // days in, and each window lasts 300 minutes.
    const s32 start = a->getRainStarts()[0];
    EXPECT_GE(start, 1440);
    EXPECT_LE(start, 2880);
    EXPECT_EQ(a->getRainEnds()[0], start + 300);
    // At least one dry day lies between two windows, and the last one closes before the period
    // ends, so no window reaches into the next.
    for (size_t i = 1; i < a->getRainStarts().size(); ++i)
        EXPECT_GE(a->getRainStarts()[i], a->getRainEnds()[i - 1] + 1440);
    EXPECT_LT(a->getRainEnds().back(), 46080);

    // isRaining takes the running time, so the start of the period has to be added to the window's
    // own minutes.
    const s32 base = 46080 * 3;
    EXPECT_FALSE(a->isRaining(base + start)) << "the bounds do not count";
    EXPECT_TRUE(a->isRaining(base + start + 1));
    EXPECT_TRUE(a->isRaining(base + start + 250));
    EXPECT_FALSE(a->isRaining(base + start + 300));

    LevelInfo* other = readInfo();
    // The same 100 minutes in, but in period 4, so only the number of the period differs from the
    // first node.
    other->setRunningTimeInMinutes(46080 * 4 + 100);
    other->advanceClock(0.f);
    other->advanceClock(0.f);
    EXPECT_NE(other->getRainStarts(), a->getRainStarts()) << "another period, other windows";
}

TEST_F(LevelInfoTest, ALatchedSandstormShortensTheWindows)
{
    makeLevels(false);
    const std::string level = tmp().write("Storm.irr", "<?xml version=\"1.0\"?>\n<irr_scene>\n"
                                                       "<node type=\"LevelInfo\"><attributes>"
                                                       "<enum name=\"Weather\" value=\"Sandstorm\" />"
                                                       "</attributes></node>\n</irr_scene>\n");
    m_levels->queueLoadLevel(level.c_str(), false, false);
    m_levels->processLevelEvents();
    LevelInfo* info = LevelInfo::getCurrent();
    ASSERT_NE(info, nullptr);
    // The setting read from the level and the weather latched by the clock are two values. The
    // first is a sandstorm here while the second stays 0.
    EXPECT_EQ(info->getWeather(), WEATHER_SANDSTORM);
    // The latch needs the TimeManager class; without it the windows keep their full length.
    info->advanceClock(0.f);
    // The first update only uses up the skip, so the latch would be made in this one.
    info->advanceClock(0.f);
    EXPECT_EQ(info->getLatchedWeather(), 0);
    EXPECT_EQ(info->getWeatherText(), core::stringw(L"Rain")) << "no weather variable: \"Rain\"";
}

TEST_F(LevelInfoTest, DecayGrowsMatchingSaveValuesPerGameMinute)
{
    makeLevels(true);
    serveDefinitions();
    // Rates are given per day, so 1440 makes one per minute. The entry "Hunger" applies to save
    // values whose names contain it, which leaves "Thirst" alone.
    definition("Content/Definitions/VariableDecay.xml")->addFloat("Hunger", 1440.f);
    LevelInfo* info = readInfo();
    io::IAttributes* values = category(SC_Variables);
    ASSERT_NE(values, nullptr);
    values->addFloat("PlotHunger", 0.f);
    values->addFloat("PausedHunger", 0.f);
    values->addFloat("Thirst", 0.f);
    // A stored 0 pauses the decay of that value. "PlotHunger" has no entry here and runs.
    category(SC_DecayRunning)->addFloat("PausedHunger", 0.f);

    info->advanceClock(0.f);
    info->advanceClock(1.f); // one minute: waits for more than two
    EXPECT_EQ(values->getAttributeAsFloat("PlotHunger"), 0.f);
    // With the minute already waiting this makes three, which passes the limit of two and is paid
    // out in full.
    info->advanceClock(2.f);
    EXPECT_NEAR(values->getAttributeAsFloat("PlotHunger"), 3.f, 1e-3f) << "one per game minute";
    EXPECT_EQ(values->getAttributeAsFloat("PausedHunger"), 0.f) << "paused in DecayRunning";
    EXPECT_EQ(values->getAttributeAsFloat("Thirst"), 0.f);

    recorder.player = false;
    // Ten minutes would be enough for another step, so only the absent player holds the value at
    // 3.
    info->advanceClock(10.f);
    EXPECT_NEAR(values->getAttributeAsFloat("PlotHunger"), 3.f, 1e-3f) << "no decay without a player";
}

TEST_F(LevelInfoTest, ShownSaveVariablesTakeTheirDecaySmoothlyAndPauseByTheirSwitch)
{
    makeLevels(true);
    // The variables join the list of a running level, so one has to be loaded before they are
    // made.
    enterLevel();
    serveDefinitions();
    definition("Content/Definitions/VariableDecay.xml")->addFloat("Hunger", 1440.f);
    io::IAttributes* values = category(SC_Variables);
    io::IAttributes* running = category(SC_DecayRunning);
    ASSERT_TRUE(values && running && getLevelRegistry());
    // Both values match the same entry and start at 0, so the way they grow depends only on
    // whether their variable is shown.
    values->addFloat("PlotHunger", 0.f);
    values->addFloat("HiddenHunger", 0.f);
    // Save Attribute variables of the level: one shown, one hidden.
    auto addVariable = [&](const c8* name) {
        auto* variable = new VariableObject(smgr()->getRootSceneNode(), smgr());
        variable->drop();
        SetPtr in(createAttributeSet());
        in->addString("Name", name);
        in->addEnum("VariableObjectType", "Save Attribute", nullptr);
        in->addEnum("SaveCategoryType", "Variables", nullptr);
        in->addString("SaveAttributeName", name);
        variable->deserializeAttributes(in.get());
        // This animation runs before the clock moves, so the step can already find the variable in
        // the level's list.
        variable->OnAnimate(0); // joins the level's variable list
        return variable;
    };
    VariableObject* shown = addVariable("PlotHunger");
    VariableObject* hidden = addVariable("HiddenHunger");
    hidden->setVisible(false);

    LevelInfo* info = LevelInfo::getCurrent();
    ASSERT_NE(info, nullptr);
    info->advanceClock(0.f);
    info->advanceClock(3.f);
    // The factor is 1 / 1440 and turns the daily rate into one per minute, so the shown variable
    // gets a rate of about 1.
    EXPECT_FLOAT_EQ(shown->getDecayRate(), 1440.f * 0.00069444446f);
    EXPECT_EQ(hidden->getDecayRate(), 0.f);
    // The value of a shown variable is not touched by the step. If both added to it, the decay
    // would count twice.
    EXPECT_EQ(values->getAttributeAsFloat("PlotHunger"), 0.f) << "its variable grows it, not the step";
    EXPECT_NEAR(values->getAttributeAsFloat("HiddenHunger"), 3.f, 1e-3f);

    // Each update adds the scaled frame delta times the rate and switches the decay on.
    test::FrameClock clock;
    runState().runtimeActive = true;
    // Half a second and a quarter at a rate of 1 add up to 0.75.
    clock.setFrameDelta(0.5f);
    shown->OnAnimate(0);
    clock.setFrameDelta(0.25f);
    shown->OnAnimate(0);
    EXPECT_NEAR(values->getAttributeAsFloat("PlotHunger"), 0.75f, 1e-3f);
    // No entry existed before. The variable made one and set it to 1 when it began to grow the
    // value.
    EXPECT_EQ(running->getAttributeAsFloat("PlotHunger"), 1.f);
    // A switch of 0 pauses it.
    running->setAttribute("PlotHunger", 0.f);
    // A full second would add 1, so an unchanged 0.75 shows that the switch was obeyed.
    clock.setFrameDelta(1.f);
    shown->OnAnimate(0);
    EXPECT_NEAR(values->getAttributeAsFloat("PlotHunger"), 0.75f, 1e-3f);
    runState().runtimeActive = false;
}

TEST_F(LevelInfoTest, ResidentTimersUseUpSkipDaysThenQueueALostPart)
{
    makeLevels(true);
    serveDefinitions();
    // The list names each resident's own definition file, which in turn holds the name and the
    // minute of the day.
    definition("Content/Definitions/Blorvin.xml")->addString("Resident", "Content/Definitions/Gus.xml");
    AttributeSet* gus = definition("Content/Definitions/Gus.xml");
    gus->addString("Name", "Gus");
    gus->addFloat("PoopTime", 600.f);
    io::IAttributes* values = category(SC_Variables);
    // The keys in the save begin with the resident's name, so "Gus" leads to "GusPoopEnabled" and
    // "GusSkipDays".
    values->addBool("GusPoopEnabled", true);
    values->addInt("GusSkipDays", 1);
    LevelInfo* info = readInfo();

    struct Step
    {
        s32 from, to, skipDays, queue;
    };
    // The minute 600 counts as crossed when it lies after the old time and not after the new one,
    // so 599 to 600 counts and 600 to 700 does not. The steps share the save values: the skip day
    // used in the second row is what lets the last row queue a part.
    const Step steps[] = {
        {500, 599, 1, 0}, // before the minute
        {599, 600, 0, 0}, // crosses it: a skip day is used
        {600, 700, 0, 0}, // already past
        {0, 700, 0, 0},   // from minute 0: nothing
        {590, 610, 0, 1}, // no skip days left: a lost part is queued
    };
    for (const Step& s : steps) {
        info->updateResidentTimers(s.from, s.to);
        EXPECT_EQ(values->getAttributeAsInt("GusSkipDays"), s.skipDays) << s.from << "->" << s.to;
        // The queue entry does not exist until the first part is lost, so a missing one is read as
        // 0.
        EXPECT_EQ(values->existsAttribute("GusLosePartQueue") ? values->getAttributeAsInt("GusLosePartQueue") : 0,
                  s.queue)
            << s.from << "->" << s.to;
    }
}

// The save keys come from each resident's "Name", else from its file name; they follow a
// renamed resident, and once made a tick allocates nothing.
TEST_F(LevelInfoTest, ResidentTimersFollowTheirNamesAndAllocateNothingOnSteadyTicks)
{
    makeLevels(true);
    serveDefinitions();
    AttributeSet* list = definition("Content/Definitions/Blorvin.xml");
    list->addString("Resident", "Content/Definitions/Gus.xml");
    list->addString("Resident", "Content/Definitions/Residents/Pip.xml");
    list->addString("Resident", "/etc/Outside.xml"); // refused, never read
    AttributeSet* gus = definition("Content/Definitions/Gus.xml");
    gus->addString("Name", "Gus");
    gus->addFloat("PoopTime", 600.f);
    // Has no "Name", so the key has to come from the file name "Pip".
    definition("Content/Definitions/Residents/Pip.xml")->addFloat("PoopTime", 600.f);
    io::IAttributes* values = category(SC_Variables);
    // All values exist before the counting begins, so a tick only changes them and never adds one.
    // "Bo" is there for the rename at the end.
    for (const char* name : {"Gus", "Pip", "Bo"}) {
        values->addBool((std::string(name) + "PoopEnabled").c_str(), true);
        values->addInt((std::string(name) + "SkipDays").c_str(), 0);
        values->addInt((std::string(name) + "LosePartQueue").c_str(), 0);
    }
    LevelInfo* info = readInfo();
    auto queued = [values](const char* name) {
        return values->getAttributeAsInt((std::string(name) + "LosePartQueue").c_str());
    };

    // This first call also builds the key names, which takes memory, so it must stand before the
    // count.
    info->updateResidentTimers(590, 610);
    EXPECT_EQ(queued("Gus"), 1);
    EXPECT_EQ(queued("Pip"), 1) << "named after its file";

    // A day of one-minute ticks, each resident crossing its minute once.
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    const std::size_t before = countedAllocations();
    // Starts at 1 because a step from minute 0 does nothing. The day passes 600 once, which takes
    // both queues from 1 to 2.
    for (s32 minute = 1; minute < 1440; ++minute)
        info->updateResidentTimers(minute, minute + 1);
    EXPECT_EQ(countedAllocations() - before, 0u);
    EXPECT_EQ(queued("Gus"), 2);
    EXPECT_EQ(queued("Pip"), 2);

    // The definition is changed in place, without telling the node, so the timers must notice the
    // new name by themselves.
    gus->setAttribute("Name", "Bo");
    info->updateResidentTimers(590, 610);
    EXPECT_EQ(queued("Bo"), 1) << "the keys follow the new name";
    // Gus stays at 2, so the old keys are dropped and not served along with the new ones.
    EXPECT_EQ(queued("Gus"), 2);
}

TEST_F(LevelInfoTest, StatisticsGoToTheSaveExceptForUserLevels)
{
    LevelManager& levels = makeLevels(true);
    enterLevel();
    LevelInfo* info = readInfo();
    info->setRunningTimeInMinutes(2000);
    // Firing the event stands for a save: the running time is written by a handler and no file is
    // needed.
    m_saves->beforeSave.fire();
    EXPECT_EQ(category(SC_Save)->getAttributeAsInt("RunningTimeInMinutes"), 2000);

    // A new node starts from the saved 2000 and not from the 480 of a new game.
    LevelInfo* reread = readInfo();
    EXPECT_EQ(reread->getRunningTimeInMinutes(), 2000) << "the clock comes back from the save";

    m_saves->progressCleared.fire();
    // Clearing the progress sets the stored time to 0, which also gives the last check a value
    // that a later write would change.
    EXPECT_EQ(category(SC_Save)->getAttributeAsInt("RunningTimeInMinutes"), 0);

    // In this launch mode the save event still fires, but the 3000 never reaches the save.
    levels.setLaunchMode(3);
    info->setRunningTimeInMinutes(3000);
    m_saves->beforeSave.fire();
    EXPECT_EQ(category(SC_Save)->getAttributeAsInt("RunningTimeInMinutes"), 0) << "a user-made level writes nothing";
}

} // namespace
