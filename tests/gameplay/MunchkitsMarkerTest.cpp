// The creature's status marker: its node tree, the marker a path picks, popping in, wobbling
// and shrinking on their clocks, the behaviours' emoji rule, the hidden UI, queued emoji, the
// scale by camera distance, hanging below an upside-down creature, and gliding onto the
// nearest shelter. Run mode on real Bullet (controllers) or on a level loaded by the level
// manager (shelters in class instances); the marker's nodes are animated on their own so that
// only the marker's clock runs.
#include "ClassLevelSupport.h"
#include "CountingNew.h"
#include "MunchkitsTestSupport.h"
#include "characters/CharacterTestSupport.h"

#include "animators/AttributeAnimator.h"
#include "animators/MaterialAnimators.h"
#include "animators/RotateTowardsAnimator.h"
#include "characters/CharacterBehaviorObject.h"
#include "common/FrameClock.h"
#include "core/DeviceAccess.h"
#include "gui/ScreenManager.h"
#include "scene/AnchorSceneNode.h"
#include "scene/SceneSearch.h"
#include "scene/Tags.h"
#include "scene/VariableObject.h"

#include <IEventReceiver.h>
#include <ILogger.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using irr::core::vector3df;

namespace {

constexpr const char* kLove = "Content/Screens/Stickers/Emoji/EmojiLove.dds";
constexpr const char* kAngry = "Content/Screens/Stickers/Emoji/EmojiAngry.dds";

// A screen manager whose UI the test shows or hides.
class SwitchableScreens : public ScreenManager
{
public:
    using ScreenManager::ScreenManager;
    bool isUIVisible() const override { return uiVisible; }
    bool uiVisible = true;
};

AttributeAnimator* findTween(irr::scene::ISceneNode* node, const char* attribute)
{
    if (!node)
        return nullptr;
    for (irr::scene::ISceneNodeAnimator* a : node->getAnimators())
        if (auto* tween = dynamic_cast<AttributeAnimator*>(a); tween
                                                               && tween->getID() == AttributeAnimator::kScriptTweenId
                                                               && std::string(tween->getAttributeName()) == attribute)
            return tween;
    return nullptr;
}

std::string animationFile(const MunchkitsObject& c)
{
    TextureAnimator* animator = c.getMarker().textureAnimator();
    return animator ? animator->animFilePath.c_str() : "";
}

// What the marker shows: "none", "bubble" (with the emoji billboard) or "exclamation".
std::string shown(const MunchkitsObject& c)
{
    const CreatureMarker& m = c.getMarker();
    if (!m.markerBillboard() || !m.markerBillboard()->getVisibleFlag())
        return m.emojiBillboard() && m.emojiBillboard()->getVisibleFlag() ? "emoji only" : "none";
    const bool emoji = m.emojiBillboard() && m.emojiBillboard()->getVisibleFlag();
    if (animationFile(c) == MunchkitsObject::kThoughtBubbleAnimation)
        return emoji ? "bubble" : "bubble without emoji";
    if (animationFile(c) == MunchkitsObject::kExclamationAnimation)
        return emoji ? "exclamation with emoji" : "exclamation";
    return "other";
}

// Creatures on real Bullet, in run mode, with the frame clock in the test's hand and the log caught.
class MunchkitsMarkerTest : public chartest::CharacterFixture, public irr::IEventReceiver
{
protected:
    void SetUp() override
    {
        CharacterFixture::SetUp();
        registerGameplayTypes();
        device()->setEventReceiver(this);
        device()->getLogger()->setLogLevel(irr::ELL_INFORMATION);
        setGameDevice(device());
        m_clock.setFrameDelta(0.0f);
        // The emoji textures as the driver's cache holds them once loaded.
        for (const char* path : {kLove, kAngry}) {
            irr::video::IImage* image = driver()->createImage(irr::video::ECF_A8R8G8B8, irr::core::dimension2du(2, 2));
            driver()->addTexture(path, image);
            image->drop();
        }
    }
    void TearDown() override
    {
        m_screens.reset();
        smgr()->getRootSceneNode()->removeAll();
        setGameDevice(nullptr);
        device()->setEventReceiver(nullptr);
        CharacterFixture::TearDown();
    }
    bool OnEvent(const irr::SEvent& event) override
    {
        if (event.EventType == irr::EET_LOG_TEXT_EVENT)
            m_log.emplace_back(event.LogEvent.Text);
        return event.EventType == irr::EET_LOG_TEXT_EVENT;
    }
    int logLinesWith(const std::string& part) const
    {
        return static_cast<int>(std::count_if(m_log.begin(), m_log.end(),
                                              [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }

    MunchkitsObject* creature(const vector3df& at = {0, 3, 0})
    {
        auto* c = loadCharacter<MunchkitsObject>([&](irr::io::IAttributes* a) {
            a->addVector3d("Position", at);
            a->addString("Name", "Critter");
        });
        c->updateAbsolutePosition();
        return c;
    }
    // The creature's marker update over the seconds, in frames of dt.
    void run(MunchkitsObject* c, float seconds, float dt = 0.1f)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) {
            m_clock.setFrameDelta(dt);
            c->updateMarker();
            animateMarker(c);
        }
    }
    // The marker's nodes alone run their animators (tweens) on this frame's delta.
    static void animateMarker(MunchkitsObject* c)
    {
        if (irr::scene::ISceneNode* anchor = c->getMarker().anchor())
            anchor->OnAnimate(0);
    }
    SwitchableScreens& screens()
    {
        if (!m_screens)
            m_screens = std::make_unique<SwitchableScreens>(device()->getGUIEnvironment());
        return *m_screens;
    }
    CharacterBehaviorObject* behavior(const char* emojiPath, bool useTimer)
    {
        auto* b = new CharacterBehaviorObject(smgr()->getRootSceneNode(), smgr(), -1);
        b->drop();
        irr::io::IAttributes* a = device()->getFileSystem()->createEmptyAttributes(driver());
        a->addString("EmojiPath", emojiPath);
        a->addBool("UseEmojiTimer", useTimer);
        b->deserializeAttributes(a);
        a->drop();
        return b;
    }
    // The behaviour entry as the creature makes it: the emoji rule, then the behaviour is remembered.
    static void enter(MunchkitsObject* c, SceneObject* b)
    {
        c->showBehaviorEmoji(b);
        MunchkitsTestAccess::currentBehavior(*c).set(b);
    }

    test::FrameClock m_clock;
    std::unique_ptr<SwitchableScreens> m_screens;
    std::vector<std::string> m_log;
};

TEST_F(MunchkitsMarkerTest, TheTreeIsBuiltInRunModeOnlyAndNodesThatGoReadAsMissing)
{
    MunchkitsObject* c = creature();
    const CreatureMarker& m = c->getMarker();
    ASSERT_TRUE(m.exists());
    auto* anchor = dynamic_cast<AnchorSceneNode*>(m.anchor());
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->getParent(), c);
    EXPECT_TRUE(anchor->isAnchored());
    auto* turn = dynamic_cast<RotateTowardsAnimator*>(*m.root()->getAnimators().begin());
    ASSERT_NE(turn, nullptr);
    EXPECT_EQ(std::string(turn->targetObjectId.getText()), CreatureMarker::kRotateTarget);
    EXPECT_TRUE(turn->lockY && turn->rotateAway);
    EXPECT_FALSE(m.visual()->getVisibleFlag());
    EXPECT_EQ(m.markerBillboard()->getPosition(), vector3df(0, 4.5f, 0));
    EXPECT_EQ(m.markerBillboard()->getSize(), irr::core::vector2df(11, 11));
    EXPECT_EQ(m.emojiBillboard()->getPosition(), vector3df(-2.0f, 0.3f, -0.01f));
    EXPECT_EQ(m.emojiBillboard()->getSize(), irr::core::vector2df(4, 4));
    EXPECT_FALSE(m.markerBillboard()->getVisibleFlag() || m.emojiBillboard()->getVisibleFlag());
    ASSERT_NE(m.textureAnimator(), nullptr);
    EXPECT_FALSE(m.textureAnimator()->isEnabled());
    for (irr::scene::ISceneNode* node : std::initializer_list<irr::scene::ISceneNode*>{
             anchor, m.root(), m.scaler(), m.visual(), m.markerBillboard(), m.emojiBillboard()})
        EXPECT_TRUE(node->isDebugObject());

    // A copy of the creature carries its own marker, not a second one.
    auto* copy = static_cast<MunchkitsObject*>(c->clone());
    int anchors = 0;
    for (irr::scene::ISceneNode* child : copy->getChildren())
        anchors += dynamic_cast<AnchorSceneNode*>(child) != nullptr;
    EXPECT_EQ(anchors, 1);
    EXPECT_TRUE(copy->getMarker().exists());

    // A deleted billboard is missing; the rest keeps working.
    m.emojiBillboard()->remove();
    EXPECT_EQ(m.emojiBillboard(), nullptr);
    c->showEmoji(kLove, 3.0f);
    EXPECT_EQ(shown(*c), "bubble without emoji");

    // The debug children go: every node reads as missing and every operation is harmless.
    c->removeDebugChildren();
    runState().renderOnlyPass = true; // a draw as the game makes it: the deletion queue runs at its end
    smgr()->drawAll();
    runState().renderOnlyPass = false;
    EXPECT_FALSE(m.exists());
    EXPECT_EQ(m.anchor(), nullptr);
    EXPECT_EQ(m.markerBillboard(), nullptr);
    EXPECT_EQ(m.textureAnimator(), nullptr);
    c->setQueuedEmojiPath(kAngry);
    c->scaleMarkerByDistance();
    run(c, 4.0f);
    c->showBehaviorEmoji(nullptr);
    c->resetMarker();

    // Baking makes no marker.
    runState().runtimeActive = false;
    MunchkitsObject* baked = creature();
    runState().runtimeActive = true;
    EXPECT_FALSE(baked->getMarker().exists());
    baked->showEmoji(kLove, 3.0f);
    run(baked, 1.0f);
}

TEST_F(MunchkitsMarkerTest, TheScalerKeepsAReadableSizeAtAnyCameraDistance)
{
    MunchkitsObject* c = creature();
    SceneObject* scaler = c->getMarker().scaler();
    c->scaleMarkerByDistance();
    EXPECT_EQ(scaler->getScale(), vector3df(1, 1, 1)) << "no camera, no change";
    smgr()->addCameraSceneNode(nullptr, {0, 3, -10});
    for (const auto& [distance, scale] : {std::pair{2.0f, 0.1f}, {20.0f, 0.6f}, {50.0f, 1.0f}}) {
        MunchkitsTestAccess::cameraDistance(*c) = distance;
        c->scaleMarkerByDistance();
        EXPECT_TRUE(scaler->getScale().equals(vector3df(scale, scale, 1.0f), 1e-5f)) << distance;
    }
    smgr()->setActiveCamera(nullptr);
    MunchkitsTestAccess::cameraDistance(*c) = 2.0f;
    c->scaleMarkerByDistance();
    EXPECT_EQ(scaler->getScale(), vector3df(1, 1, 1)) << "without a camera the last scale stays";
}

TEST_F(MunchkitsMarkerTest, APathPicksTheBubbleTheExclamationPointsOrNothing)
{
    struct Case
    {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {kLove, "bubble"},
        {"Content/Screens/HUD/Alert.xml", "exclamation"},
        {"Content/Screens/HUD/Alert.XmL", "exclamation"},
        {"Content/Screens/HUD/Alert.", "exclamation"}, // the engine's test: an empty extension counts
        {"Content/Screens/xml", "bubble"},             // no "." at all: no extension
        {"Content/Screens/HUD/Alert.xml.dds", "bubble"},
        {"", "none"},
    };
    MunchkitsObject* c = creature();
    BillboardObject* emoji = c->getMarker().emojiBillboard();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        c->setMarkerPath(kAngry); // something shows before
        c->setMarkerPath(k.path);
        EXPECT_EQ(shown(*c), k.expected);
        EXPECT_TRUE(c->getMarker().textureAnimator()->isEnabled());
    }
    c->setMarkerPath(kLove);
    EXPECT_EQ(emoji->getPosition(), vector3df(0, 0.3f, -0.01f));
    ASSERT_NE(emoji->getMaterial(0).getTexture(0), nullptr);
    EXPECT_EQ(std::string(emoji->getMaterial(0).getTexture(0)->getName().getPath().c_str()), kLove);
    EXPECT_EQ(std::string(MunchkitsTestAccess::markerPath(*c).c_str()), kLove);

    // A path outside the content shows nothing and is reported once.
    for (int i = 0; i < 3; ++i) {
        c->showEmoji("../Secrets/Emoji.dds", 3.0f);
        EXPECT_EQ(shown(*c), "none");
    }
    EXPECT_EQ(logLinesWith("../Secrets/Emoji.dds"), 1);
}

TEST_F(MunchkitsMarkerTest, TheMarkerPopsInWobblesOnAChangeAndShrinksWhenItsTimeIsUp)
{
    MunchkitsObject* c = creature();
    SceneObject* visual = c->getMarker().visual();
    BillboardObject* emoji = c->getMarker().emojiBillboard();

    c->showEmoji(kLove, 3.0f);
    EXPECT_TRUE(visual->getVisibleFlag());
    EXPECT_EQ(visual->getScale(), vector3df(0.001f, 0.001f, 0.001f));
    ASSERT_NE(findTween(visual, "Scale"), nullptr);
    EXPECT_FALSE(MunchkitsTestAccess::markerPopInArmed(*c));
    run(c, 1.4f);
    EXPECT_TRUE(visual->getScale().equals(vector3df(1, 1, 1), 1e-3f)) << "popped in after 1.3 s";
    EXPECT_EQ(findTween(visual, "Scale"), nullptr);

    // The same marker again only restarts the clock.
    c->showEmoji(kLove, 3.0f);
    EXPECT_EQ(findTween(emoji, "Scale"), nullptr);
    EXPECT_EQ(findTween(emoji, "Rotation"), nullptr);
    EXPECT_FLOAT_EQ(MunchkitsTestAccess::emojiTimer(*c), 3.0f);
    EXPECT_FLOAT_EQ(MunchkitsTestAccess::timeSinceMarkerShown(*c), 0.0f);

    // A new one wobbles the emoji.
    c->showEmoji(kAngry, 3.0f);
    EXPECT_EQ(emoji->getScale(), vector3df(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(emoji->getRotation(), vector3df(0, 0, 60));
    ASSERT_NE(findTween(emoji, "Scale"), nullptr);
    ASSERT_NE(findTween(emoji, "Rotation"), nullptr);
    EXPECT_EQ(visual->getScale(), vector3df(1, 1, 1)) << "no second pop-in";

    // Three seconds later it shrinks away, and the next marker pops in again.
    run(c, 2.9f);
    EXPECT_TRUE(visual->getVisibleFlag());
    EXPECT_EQ(findTween(visual, "Scale"), nullptr);
    run(c, 0.2f);
    EXPECT_TRUE(MunchkitsTestAccess::markerPopInArmed(*c));
    ASSERT_NE(findTween(visual, "Scale"), nullptr);
    run(c, 0.6f);
    EXPECT_FALSE(visual->getVisibleFlag());
    EXPECT_TRUE(visual->getScale().equals(vector3df(0.001f, 0.001f, 0.001f), 1e-4f));
    c->showEmoji(kAngry, 3.0f);
    EXPECT_TRUE(visual->getVisibleFlag());
    EXPECT_EQ(visual->getScale(), vector3df(0.001f, 0.001f, 0.001f));

    // Duration 0 keeps it until something else changes it; a reset arms the pop-in and hides it.
    c->showEmoji(kLove, 0.0f);
    run(c, 10.0f, 0.5f);
    EXPECT_TRUE(visual->getVisibleFlag());
    EXPECT_FALSE(MunchkitsTestAccess::markerPopInArmed(*c));
    c->resetMarker();
    EXPECT_FALSE(visual->getVisibleFlag());
    EXPECT_TRUE(MunchkitsTestAccess::markerPopInArmed(*c));
    EXPECT_EQ(visual->getScale(), vector3df(0.001f, 0.001f, 0.001f));

    // A poof takes a shown marker away the same way.
    c->showEmoji(kLove, 0.0f);
    run(c, 2.0f, 0.5f);
    c->poof();
    EXPECT_FALSE(visual->getVisibleFlag());
    EXPECT_TRUE(MunchkitsTestAccess::markerPopInArmed(*c));
    EXPECT_EQ(visual->getScale(), vector3df(0.001f, 0.001f, 0.001f));
}

TEST_F(MunchkitsMarkerTest, BehavioursChooseTheEmojiOnEntry)
{
    struct Case
    {
        const char* name;
        const char* nextEmoji; // null: no behaviour
        bool nextUsesTimer;
        float shrinksAfter; // seconds; < 0: still shown after 10 s
    };
    const Case cases[] = {
        {"the next has no emoji and no timer: three more seconds", "", false, 3.0f},
        {"the next has a timer but no emoji: at once", "", true, 0.0f},
        {"no behaviour: at once", nullptr, false, 0.0f},
        {"the next has its own emoji with a timer", kAngry, true, 3.0f},
        {"the next has its own emoji without a timer", kAngry, false, -1.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MunchkitsObject* c = creature();
        SceneObject* visual = c->getMarker().visual();
        enter(c, behavior(kLove, false));
        run(c, 10.0f, 0.5f);
        EXPECT_TRUE(visual->getVisibleFlag()) << "no timer: the marker stays";
        EXPECT_FALSE(MunchkitsTestAccess::markerPopInArmed(*c));

        visual->setScale(vector3df(2, 2, 2)); // a pop-in overshooting
        enter(c, k.nextEmoji ? behavior(k.nextEmoji, k.nextUsesTimer) : nullptr);
        if (k.shrinksAfter == 0.0f) {
            EXPECT_TRUE(MunchkitsTestAccess::markerPopInArmed(*c));
            EXPECT_TRUE(MunchkitsTestAccess::markerPath(*c).empty());
            AttributeAnimator* shrink = findTween(visual, "Scale");
            ASSERT_NE(shrink, nullptr);
            EXPECT_EQ(shrink->startValue().vector3, vector3df(1, 1, 1)) << "shrinks from no more than 1";
        } else if (k.shrinksAfter > 0.0f) {
            run(c, k.shrinksAfter - 0.1f);
            EXPECT_FALSE(MunchkitsTestAccess::markerPopInArmed(*c));
            run(c, 0.2f);
            EXPECT_TRUE(MunchkitsTestAccess::markerPopInArmed(*c));
        } else {
            run(c, 10.0f, 0.5f);
            EXPECT_FALSE(MunchkitsTestAccess::markerPopInArmed(*c));
            EXPECT_EQ(std::string(MunchkitsTestAccess::markerPath(*c).c_str()), kAngry);
        }
        c->remove();
    }
}

TEST_F(MunchkitsMarkerTest, WhileTheUiIsHiddenEveryMarkerIsEmptyAndTheRootHides)
{
    MunchkitsObject* c = creature();
    const CreatureMarker& m = c->getMarker();
    screens().uiVisible = false;
    c->showEmoji(kLove, 3.0f);
    EXPECT_EQ(shown(*c), "none");
    EXPECT_TRUE(MunchkitsTestAccess::markerPath(*c).empty());
    c->OnRegisterSceneNode();
    EXPECT_FALSE(m.root()->getVisibleFlag());

    screens().uiVisible = true;
    run(c, 0.1f);
    EXPECT_TRUE(m.root()->getVisibleFlag());
    c->showEmoji(kLove, 3.0f);
    EXPECT_EQ(shown(*c), "bubble");
    c->OnRegisterSceneNode();
    EXPECT_TRUE(m.root()->getVisibleFlag());
}

TEST_F(MunchkitsMarkerTest, AQueuedEmojiShowsForThreeSecondsOnTheNextFrame)
{
    MunchkitsObject* c = creature();
    c->setQueuedEmojiPath(kLove);
    EXPECT_EQ(shown(*c), "none");
    run(c, 0.1f);
    EXPECT_EQ(shown(*c), "bubble");
    EXPECT_STREQ(c->getQueuedEmojiPath(), "");
    EXPECT_NEAR(MunchkitsTestAccess::emojiTimer(*c), 2.9f, 1e-4f) << "three seconds, from this frame on";
    run(c, 2.8f);
    EXPECT_FALSE(MunchkitsTestAccess::markerPopInArmed(*c));
    run(c, 0.2f);
    EXPECT_TRUE(MunchkitsTestAccess::markerPopInArmed(*c));

    // A refused path shows nothing, is dropped from the queue and reported once.
    c->resetMarker();
    c->setMarkerPath("");
    c->setQueuedEmojiPath("/tmp/Emoji.dds");
    run(c, 0.1f);
    c->setQueuedEmojiPath("/tmp/Emoji.dds");
    run(c, 0.1f);
    EXPECT_EQ(shown(*c), "none");
    EXPECT_STREQ(c->getQueuedEmojiPath(), "");
    EXPECT_EQ(logLinesWith("/tmp/Emoji.dds"), 1);
}

TEST_F(MunchkitsMarkerTest, AnUpsideDownCreatureHangsItsMarkerBelowWithFlippedShading)
{
    MunchkitsObject* c = creature({0, 20, 0});
    ASSERT_NE(c->getController(), nullptr);
    const CreatureMarker& m = c->getMarker();
    const vector3df at = c->getAbsolutePosition();
    run(c, 0.1f);
    EXPECT_TRUE(m.root()->getAbsolutePosition().equals(at + vector3df(0, 4.5f, 0), 1e-4f));
    EXPECT_EQ(m.markerBillboard()->getUVLayout(), BillboardObject::kLayoutNormal);

    c->setControllerUpDirection({0, -1, 0});
    ASSERT_LT(c->getUpDirection().Y, 0.0f);
    run(c, 0.1f);
    EXPECT_TRUE(m.root()->getAbsolutePosition().equals(at - vector3df(0, 13.5f, 0), 1e-4f))
        << m.root()->getAbsolutePosition().Y;
    EXPECT_EQ(m.markerBillboard()->getUVLayout(), BillboardObject::kLayoutFlipped);
    EXPECT_EQ(m.markerBillboard()->getVertices()[0].TCoords, irr::core::vector2df(1, 0))
        << "the picture is mirrored top to bottom";

    // Caught on the ceiling: set upright on the frame it is caught (the marker follows next frame).
    c->addTags("CaughtBug");
    run(c, 0.2f);
    EXPECT_TRUE(c->getUpDirection().equals(vector3df(0, 1, 0), 1e-4f));
    EXPECT_EQ(m.markerBillboard()->getUVLayout(), BillboardObject::kLayoutNormal);
}

TEST_F(MunchkitsMarkerTest, TheBillboardsAreDrawnAtTheirSizeTimesTheirAbsoluteScale)
{
    MunchkitsObject* c = creature();
    const CreatureMarker& m = c->getMarker();
    smgr()->addCameraSceneNode(nullptr, {0, 3, -10});
    MunchkitsTestAccess::cameraDistance(*c) = 20.0f; // scaler 0.6
    c->scaleMarkerByDistance();
    c->showEmoji(kLove, 3.0f);
    run(c, 1.4f);
    updateAbsolutePositionTree(c);
    // The drawn corners: width across vertices 0 and 3, height across 0 and 1.
    m.markerBillboard()->render();
    m.emojiBillboard()->render();
    const irr::video::S3DVertex* marker = m.markerBillboard()->getVertices();
    const irr::video::S3DVertex* emoji = m.emojiBillboard()->getVertices();
    EXPECT_NEAR(marker[0].Pos.getDistanceFrom(marker[3].Pos), 11.0f * 0.6f, 1e-2f);
    EXPECT_NEAR(emoji[0].Pos.getDistanceFrom(emoji[1].Pos), 4.0f * 0.6f, 1e-2f);
}

TEST_F(MunchkitsMarkerTest, ASteadyMarkerFrameAllocatesNothing)
{
    MunchkitsObject* c = creature();
    smgr()->addCameraSceneNode(nullptr, {0, 3, -10});
    MunchkitsTestAccess::cameraDistance(*c) = 20.0f;
    c->showEmoji(kLove, 0.0f);
    run(c, 3.0f); // the pop-in and its tween are over
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    const std::size_t before = countedAllocations();
    for (int i = 0; i < 30; ++i) {
        c->scaleMarkerByDistance();
        run(c, 0.1f);
    }
    EXPECT_EQ(countedAllocations() - before, 0u);
}

// A level loaded through the level manager: shelters are class instances found by a tag.
class MunchkitsMarkerShelterTest : public test::ClassLevelTest
{
protected:
    void SetUp() override
    {
        ClassLevelTest::SetUp();
        registerCharacterTypes();
        registerGameplayTypes();
        m_clock.setFrameDelta(0.0f);
    }
    void TearDown() override
    {
        smgr()->getRootSceneNode()->removeAll();
        ClassLevelTest::TearDown();
    }
    static std::string placedClass(const std::string& name, int id, const std::string& file, const vector3df& at)
    {
        return "<node type=\"ClassObject\"><attributes><string name=\"Name\" value=\"" + name
               + "\" /><int name=\"Id\" value=\"" + std::to_string(id) + "\" /><vector3d name=\"Position\" value=\""
               + std::to_string(at.X) + ", " + std::to_string(at.Y) + ", " + std::to_string(at.Z)
               + "\" /><path name=\"SubLevelFileName\" value=\"" + file + "\" /></attributes></node>\n";
    }
    // Two shelters 3 high (A at x 10, B at x 30) and a spot outside any class (far off at
    // x -100), all tagged
    // "BugHidingSpot", and a variable whose candidates they are.
    void loadShelters()
    {
        const std::string shelter =
            writeContentFile("MarkerShelter.irr", scene(sceneObject("Spot", 5, "BugHidingSpot")));
        loadLevel(placedClass("ShelterA", 700, shelter, {10, 0, 0}) + placedClass("ShelterB", 710, shelter, {30, 0, 0})
                  + sceneObject("Loose", 720, "BugHidingSpot"));
        for (const char* name : {"ShelterA", "ShelterB"})
            named<ClassObject>(name)->setBounds(irr::core::aabbox3df(-2, 0, -2, 2, 3, 2));
        named<SceneObject>("Loose")->setPosition({-100, 0, 0});
        named<SceneObject>("Loose")->updateAbsolutePosition();
        m_shelters = new VariableObject(smgr()->getRootSceneNode(), smgr(), 730);
        m_shelters->drop();
        m_shelters->setCompareExpression("@#BugHidingSpot");
    }
    MunchkitsObject* creature(const vector3df& at)
    {
        auto* c = new MunchkitsObject(smgr()->getRootSceneNode(), smgr(), 740);
        c->drop();
        c->setPosition(at);
        c->updateAbsolutePosition();
        MunchkitsTestAccess::closestShelterVariable(*c).set(m_shelters);
        return c;
    }
    void frames(MunchkitsObject* c, int n)
    {
        for (int i = 0; i < n; ++i) {
            m_clock.setFrameDelta(0.1f);
            c->updateMarker();
            if (irr::scene::ISceneNode* anchor = c->getMarker().anchor())
                anchor->OnAnimate(0);
        }
    }

    test::FrameClock m_clock;
    VariableObject* m_shelters = nullptr;
};

TEST_F(MunchkitsMarkerShelterTest, AHidingCreaturesMarkerGlidesOntoTheNearestShelterAndBack)
{
    loadShelters();
    MunchkitsObject* c = creature({4, 0, 0});
    SceneObject* root = c->getMarker().root();
    frames(c, 1);
    EXPECT_TRUE(root->getAbsolutePosition().equals({4, 4.5f, 0}, 1e-4f));

    c->addTags("Hidden");
    frames(c, 1);
    ASSERT_EQ(c->getShelterClass(), named<ClassObject>("ShelterA"));
    // Blend 0.3 of the way from over the creature to 1.5 over the shelter's top, eased in and out.
    const vector3df over(4, 4.5f, 0), top(10, 4.5f, 0);
    const float e = 1.0f - std::sqrt(1.0f - 0.6f * 0.6f);
    EXPECT_TRUE(root->getAbsolutePosition().equals(over + (top - over) * (0.5f * e), 1e-3f))
        << root->getAbsolutePosition().X;
    frames(c, 4);
    EXPECT_TRUE(root->getAbsolutePosition().equals(top, 1e-4f));

    c->removeTags("Hidden");
    frames(c, 4);
    EXPECT_TRUE(root->getAbsolutePosition().equals(over, 1e-4f));

    // Nearer to the spot outside any class: no shelter, the marker stays over the creature.
    named<SceneObject>("Loose")->setPosition({-3, 0, 0});
    named<SceneObject>("Loose")->updateAbsolutePosition();
    c->setPosition({-2, 0, 0});
    c->updateAbsolutePosition();
    c->addTags("Hidden");
    frames(c, 5);
    EXPECT_EQ(c->getShelterClass(), nullptr);
    EXPECT_TRUE(root->getAbsolutePosition().equals({-2, 4.5f, 0}, 1e-4f));
}

TEST_F(MunchkitsMarkerShelterTest, ACreatureThatComesStraightOutShowsItsMarkerAgain)
{
    loadShelters();
    MunchkitsObject* c = creature({4, 0, 0});
    c->showEmoji(kLove, 3.0f);
    frames(c, 2);
    c->addTags("Hidden");
    frames(c, 2);
    EXPECT_TRUE(MunchkitsTestAccess::markerPath(*c).empty()) << "hiding clears the marker path";
    c->removeTags("Hidden");
    frames(c, 1); // 0.5 s after the marker was shown
    EXPECT_EQ(std::string(MunchkitsTestAccess::markerPath(*c).c_str()), kLove);
    EXPECT_EQ(shown(*c), "bubble");
    EXPECT_NEAR(MunchkitsTestAccess::emojiTimer(*c), 2.9f, 1e-4f);

    // Out again after more than a second: the marker stays as hiding left it.
    frames(c, 11);
    c->addTags("Hidden");
    frames(c, 1);
    c->removeTags("Hidden");
    frames(c, 1);
    EXPECT_TRUE(MunchkitsTestAccess::markerPath(*c).empty());
}

} // namespace
