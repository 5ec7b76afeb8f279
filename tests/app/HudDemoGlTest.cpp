// The HUD over the chatter green, played through the whole game on OpenGL: aimed at Wembick
// the crosshair's talk ring fills and the interact key starts his question; aimed at the snap
// trap lying by the path the pick-up ring shows the interact button's glyph; a step onto the
// path announces his quest on the banner and lists it on the quest panel. Every wait is bounded
// by game time; the frames can be kept through HUD_*_FRAME variables.
#include "CoveredView.h"
#include "FirstPersonGame.h"
#include "gameplay/QuestManager.h"
#include "gui/GUIImage.h"
#include "hud/GUIHud.h"
#include "hud/dialogue/GUIDialogue.h"
#include "objects/NodePickObject.h"

#include <IEventReceiver.h>
#include <IImage.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using test::changedPart;
using test::partIn;

using namespace irr;

constexpr const char* kGreen = "Content/Levels/ChatterGreen.irr";
constexpr const char* kTalk = "Content/Language/English/Subtitles/ChatterGreen.xml";
constexpr const char* kQuest = "WembickSnack";
constexpr int kActive = 2;
constexpr s32 kTalkLine = 3;

class HudDemoGlTest : public test::FirstPersonGameTest
{
protected:
    HudDemoGlTest()
    {
        m_level = kGreen;
        m_width = 960;
        m_height = 540;
    }

    static GUIHud* hud() { return GUIHud::instance; }
    static scene::ISceneNode* wembick() { return smgr()->getSceneNodeFromName("Wembick"); }

    core::recti aroundCentre(s32 reach) const
    {
        return core::recti(m_width / 2 - reach, m_height / 2 - reach, m_width / 2 + reach, m_height / 2 + reach);
    }
    static bool whiteish(const video::SColor& c) { return c.getRed() > 225 && c.getGreen() > 225 && c.getBlue() > 225; }
    // The HUD's dark blue of the glyphs and outlines.
    static bool darkBlue(const video::SColor& c)
    {
        return c.getBlue() > c.getRed() + 30 && c.getBlue() > c.getGreen() + 20 && c.getRed() < 90;
    }
    // A tap of the interact key (E), between frames as the window system gives it.
    void pressInteract()
    {
        for (bool down : {true, false}) {
            SEvent event{};
            event.EventType = EET_KEY_INPUT_EVENT;
            event.KeyInput.Key = KEY_KEY_E;
            event.KeyInput.Char = L'e';
            event.KeyInput.PressedDown = down;
            game.getDevice()->postEventFromUser(event);
            step();
        }
    }
};

TEST_F(HudDemoGlTest, WembickFillsTheTalkRingAndTheInteractKeyStartsHisQuestion)
{
    ASSERT_NE(wembick(), nullptr);
    ASSERT_NE(hud(), nullptr) << "every game run has its HUD";
    // Past the strip that starts the talk, close enough to talk, aimed at his middle.
    player()->teleport(core::vector3df(0.0f, 1.65f, 10.0f));
    steps(2);
    const core::vector3df middle = wembick()->getTransformedBoundingBox().getCenter();
    lookAt(middle);
    seconds(0.5);
    lookAt(middle);
    video::IImage* aimed = fullShot("HUD_TALK_RING_FRAME");
    ASSERT_NE(aimed, nullptr);
    EXPECT_GT(test::coveredPart(aimed), 0.5) << "the green and Wembick fill the view";
    NodePickObject* picker = NodePickObject::current();
    ASSERT_NE(picker, nullptr);
    SceneObject* hovered = picker->getHoveredObject();
    ASSERT_NE(hovered, nullptr) << "the aim rests on Wembick";
    EXPECT_EQ(hovered->getName(), std::string("CursorVolume")) << "his cursor volume";
    // Until the HUD takes them, the player's requests are recorded: the level's talk trigger
    // asks for the talk ring.
    EXPECT_EQ(hud()->getCursorKind(), CursorTalk);
    EXPECT_FLOAT_EQ(hud()->getCursorProgress(), 1.0f) << "the ring fills in 0.2 s";
    // The crosshair's white marks at the centre of the window.
    EXPECT_GT(partIn(aimed, aroundCentre(20), whiteish), 0.08);
    aimed->drop();

    // The talk can start only once the HUD's ring has filled.
    pressInteract();
    EXPECT_TRUE(stepUntil(
        [] {
            GUIDialogue* dialogue = GUIDialogue::instance;
            return dialogue && dialogue->getCurrentLineId() == kTalkLine
                   && std::string(dialogue->getCurrentCollection()) == kTalk;
        },
        2.0))
        << "the filled ring lets the interact key start his question";
}

TEST_F(HudDemoGlTest, TheTrapsPickUpRingShowsTheInteractGlyph)
{
    scene::ISceneNode* trap = smgr()->getSceneNodeFromName("SnapTrap");
    ASSERT_NE(trap, nullptr);
    const core::vector3df at = trap->getAbsolutePosition();
    player()->teleport(core::vector3df(at.X, 1.65f, at.Z - 2.0f));
    steps(2);
    lookAt(at);
    seconds(0.5);
    lookAt(at);
    video::IImage* shot = fullShot("HUD_PICKUP_RING_FRAME");
    ASSERT_NE(shot, nullptr);
    EXPECT_GT(test::coveredPart(shot), 0.5);
    EXPECT_EQ(hud()->getCursorKind(), CursorPickUp);
    // The blank ring round the centre and the key cap up and left of it.
    const s32 reach = m_height * 72 / 1080 + 4;
    const core::recti ring = aroundCentre(reach);
    EXPECT_GT(partIn(shot, ring, whiteish), 0.05) << "the ring";
    const core::recti glyph(m_width / 2 - reach, m_height / 2 - reach, m_width / 2, m_height / 2);
    EXPECT_GT(partIn(shot, glyph, darkBlue), 0.02) << "the glyph's letter and edge";
    shot->drop();
}

TEST_F(HudDemoGlTest, TheQuestIsAnnouncedOnTheBannerAndListedOnThePanel)
{
    ASSERT_NE(hud(), nullptr);
    // Looking down the path from its start, before and after the announcement, so that only
    // the HUD differs between the two frames.
    const core::vector3df stand(0.0f, 1.65f, 1.0f);
    const core::vector3df ahead(0.0f, 0.0f, 9.0f);
    player()->teleport(stand);
    steps(2);
    lookAt(ahead);
    seconds(1.2); // as long as the wait for the banner below: the view settles alike
    lookAt(ahead);
    video::IImage* before = fullShot("HUD_BEFORE_QUEST_FRAME");
    ASSERT_NE(before, nullptr);
    EXPECT_GT(test::coveredPart(before), 0.5);

    // One step onto the zone that announces the quest, and back.
    scene::ISceneNode* zone = smgr()->getSceneNodeFromName("AnnounceSnack");
    ASSERT_NE(zone, nullptr);
    player()->teleport(core::vector3df(0.0f, 1.65f, zone->getAbsolutePosition().Z));
    ASSERT_TRUE(stepUntil([] { return game.getQuestManager()->getQuestState(kQuest) == kActive; }, 2.0));
    player()->teleport(stand);
    steps(2);
    lookAt(ahead);
    seconds(1.2); // the banner has come in, the panel has slid out
    lookAt(ahead);
    video::IImage* announced = fullShot("HUD_QUEST_FRAME");
    ASSERT_NE(announced, nullptr);
    const core::recti banner = hud()->getQuestHolder()->getAbsolutePosition();
    ASSERT_GT(banner.getArea(), 0);
    EXPECT_GT(changedPart(before, announced, banner), 0.02) << "the banner's lines";
    EXPECT_GT(partIn(announced, banner, whiteish), 0.01) << "in white letters";
    const core::recti panel = hud()->getActiveQuestBackground()->getAbsolutePosition();
    ASSERT_GT(panel.getArea(), 0);
    EXPECT_GT(changedPart(before, announced, panel), 0.3) << "the panel's violet backing";
    EXPECT_GT(partIn(announced, panel, whiteish), 0.01) << "the quest's title and part";
    before->drop();
    announced->drop();
}

} // namespace
