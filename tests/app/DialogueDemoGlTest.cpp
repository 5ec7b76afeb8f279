// The chatter green played through the whole game on OpenGL: from the path the player sees
// Wembick in his reed hat before his cottage and Pollard by his bench; stepping onto the strip
// that starts the talk puts the subtitle panel up, with the speaker's name in his colour over
// rows of text that reveal letter by letter. Every wait is bounded by game time.
#include "CoveredView.h"
#include "FirstPersonGame.h"
#include "characters/CharacterObject.h"
#include "gameplay/BlorvinObject.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "hud/GUIHud.h"
#include "hud/dialogue/GUIDialogue.h"

#include <IImage.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using test::partIn;

using namespace irr;

constexpr const char* kGreen = "Content/Levels/ChatterGreen.irr";
constexpr const char* kTalk = "Content/Language/English/Subtitles/ChatterGreen.xml";
// Wembick's colour as Colors.xml gives it.
const video::SColor kWembickColour(0xffffa840);

class DialogueDemoGlTest : public test::FirstPersonGameTest
{
protected:
    DialogueDemoGlTest()
    {
        m_level = kGreen;
        m_width = 960;
        m_height = 540;
    }

    static BlorvinObject* wembick() { return asBlorvin(smgr()->getSceneNodeFromName("Wembick")); }
    static scene::ISceneNode* pollard() { return smgr()->getSceneNodeFromName("Pollard"); }
    static GUIDialogue* dialogue() { return GUIDialogue::instance; }

    static bool near(const video::SColor& a, const video::SColor& b, u32 reach)
    {
        auto off = [](u32 p, u32 q) { return p > q ? p - q : q - p; };
        return off(a.getRed(), b.getRed()) <= reach && off(a.getGreen(), b.getGreen()) <= reach
               && off(a.getBlue(), b.getBlue()) <= reach;
    }
};

TEST_F(DialogueDemoGlTest, FromThePathBothSpeakersShowAndTheTalkPutsUpThePanel)
{
    ASSERT_NE(wembick(), nullptr);
    ASSERT_NE(pollard(), nullptr);
    // The level's title card lies over Wembick for its first seconds; the HUD's tests see to it.
    if (GUIImage* card = GUIHud::instance ? GUIHud::instance->getTitleCard() : nullptr)
        card->setVisible(false);
    // From the near end of the path, looking between the two.
    player()->teleport(core::vector3df(0.0f, 1.65f, 0.5f));
    steps(2);
    const core::vector3df between =
        (wembick()->getTransformedBoundingBox().getCenter() + pollard()->getAbsolutePosition()) * 0.5f;
    lookAt(between);
    steps(4);
    video::IImage* before = fullShot("CHATTER_GREEN_FRAME");
    ASSERT_NE(before, nullptr);
    EXPECT_GT(test::coveredPart(before), 0.5) << "the green, the cottage and the speakers fill the view";
    EXPECT_GT(test::brightPart(before), 0.4) << "lit";
    // Wembick's orange fur shows round his middle; Pollard stands in the view.
    EXPECT_GT(partAround(before, wembick()->getTransformedBoundingBox().getCenter(), 80,
                         [](const video::SColor& c) { return c.getRed() > c.getBlue() + 60u && c.getRed() > 150u; }),
              0.1);
    const core::position2di at = screenPoint(pollard()->getAbsolutePosition());
    EXPECT_TRUE(at.X > 0 && at.X < m_width && at.Y > 0 && at.Y < m_height) << at.X << ", " << at.Y;

    // Onto the strip, the view kept: Wembick's first line comes up and reveals.
    player()->teleport(core::vector3df(0.0f, 1.65f, 6.0f));
    ASSERT_TRUE(stepUntil(
        [] {
            return dialogue() && dialogue()->getCurrentLineId() == 1
                   && std::string(dialogue()->getCurrentCollection()) == kTalk;
        },
        3.0));
    lookAt(between);
    seconds(0.25);
    video::IImage* revealing = fullShot("DIALOGUE_REVEAL_FRAME");
    seconds(1.2);
    lookAt(between);
    video::IImage* shown = fullShot("DIALOGUE_FRAME");
    ASSERT_TRUE(revealing && shown);

    // The panel: its rows over the lower middle of the window, the name above them.
    const core::recti window(0, 0, m_width, m_height);
    core::recti panel = dialogue()->getSubtitlePanel()->getAbsolutePosition();
    core::recti name = dialogue()->getSpeakerNameText()->getAbsolutePosition();
    panel.clipAgainst(window);
    name.clipAgainst(window);
    ASSERT_GT(panel.getArea(), 0);
    EXPECT_GT(panel.UpperLeftCorner.Y, m_height / 2) << "low on the window";
    // Between the two frames only the text has changed where the rows lie: more letters show.
    int differ = 0, all = 0;
    for (s32 y = panel.UpperLeftCorner.Y; y < panel.LowerRightCorner.Y; y += 2)
        for (s32 x = panel.UpperLeftCorner.X; x < panel.LowerRightCorner.X; x += 2) {
            ++all;
            differ += near(revealing->getPixel(x, y), shown->getPixel(x, y), 24) ? 0 : 1;
        }
    EXPECT_GT(differ, all / 200) << "more of the text shows once it has revealed";
    // The rows carry the speaker's colour (their letters take it halved), and so does his name.
    const video::SColor halved(255, kWembickColour.getRed() / 2, kWembickColour.getGreen() / 2,
                               kWembickColour.getBlue() / 2);
    EXPECT_GT(partIn(shown, panel,
                     [&](const video::SColor& c) { return near(c, kWembickColour, 40) || near(c, halved, 30); }),
              0.02)
        << "the rows are drawn in Wembick's colour";
    // The name's letters are a small part of its wide box: count them.
    const double namePixels = partIn(shown, name, [](const video::SColor& c) { return near(c, kWembickColour, 40); })
                              * (name.getWidth() / 2) * (name.getHeight() / 2);
    EXPECT_GT(namePixels, 40.0) << "the name in Wembick's colour";
    before->drop();
    revealing->drop();
    shown->drop();
}

} // namespace
