/*
 * Runs the tween callbacks without a running clock. A test creates a tween on an element, calls
 * the callback by hand to get the state at progress zero, then calls stop(), which applies the end
 * state. It compares the element's rectangle, colour, opacity or scale at those two points. Sounds
 * go through the screen manager's services, which the fixture replaces with recorders writing to
 * one shared list.
 */
#include "gui/GUITweenCallbacks.h"
#include "GUIFixture.h"
#include "gui/GUIElementTypes.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIHighlightButton.h"
#include "gui/GUIOptionCycle.h"
#include "gui/GUITextButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using irr::core::recti;

class GUITweenCallbacksTest : public test::GUITest
{
protected:
    // The base setup has to run first, because the screen and the services used here come from it.
    // Numeric ids and event names share one list as text, so the order between both kinds of sound
    // can be checked too.
    void SetUp() override
    {
        GUITest::SetUp();
        m_screen = makeScreen("Tweens");
        m_screens->getServices().playSound = [this](int id) { m_sounds.push_back(std::to_string(id)); };
        m_screens->getServices().playSoundEvent = [this](const std::string& name) { m_sounds.push_back(name); };
    }
    // The default rectangle is 100 x 40 with its centre at (150, 120). The returned pointer is not
    // owned by the caller: after drop() the element lives through its parent screen.
    GUIImage* image(const recti& rect = recti(100, 100, 200, 140))
    {
        auto* element = new GUIImage(env(), m_screen, -1, rect);
        element->drop();
        return element;
    }
    GUIScreen* m_screen = nullptr;
    std::vector<std::string> m_sounds;
};

TEST_F(GUITweenCallbacksTest, EveryNamedCallbackIsFoundAndNoOther)
{
    for (const char* name : {"fadeInColorTween", "fadeOutColorTween", "fadeInTreeTween", "fadeOutTreeTween",
                             "endSoundTween", "bounceGrowTween", "bounceScaleTween", "backShrinkTween", "slideUpTween"})
        EXPECT_TRUE(findTweenCallback(name)) << name;
    // A name has to match in full; the beginning of a known name is not enough.
    EXPECT_FALSE(findTweenCallback("fadeIn"));
    EXPECT_FALSE(findTweenCallback(""));
}

TEST_F(GUITweenCallbacksTest, RectangleTweensRunFromTheirStartToTheirEnd)
{
    struct Case
    {
        const char* name;
        recti atStart;
        recti atEnd;
    };
    const recti start(100, 100, 200, 140);
    // Growing starts from, and shrinking ends in, an empty rectangle at the centre: (100 + 200) /
    // 2 = 150 and (100 + 140) / 2 = 120. Sliding up moves the element by its own height, so Y goes
    // from 100 to 100 - 40 = 60.
    const Case cases[] = {
        {"bounceGrowTween", recti(150, 120, 150, 120), start},
        {"backShrinkTween", start, recti(150, 120, 150, 120)},
        {"slideUpTween", start, recti(100, 60, 200, 100)},
    };
    // The engine keeps every element at least one pixel wide and high.
    auto same = [](const recti& shown, const recti& expected) {
        return shown.UpperLeftCorner == expected.UpperLeftCorner && shown.getWidth() == std::max(1, expected.getWidth())
               && shown.getHeight() == std::max(1, expected.getHeight());
    };
    for (const Case& c : cases) {
        GUIImage* owner = image(start);
        GUITween* tween = GUITween::create("t", owner, findTweenCallback(c.name), 0.5f);
        // The direct call draws the state at progress zero; no frame has to pass.
        findTweenCallback(c.name)(tween);
        EXPECT_TRUE(same(owner->getRelativePosition(), c.atStart)) << c.name;
        tween->stop();
        EXPECT_TRUE(same(owner->getRelativePosition(), c.atEnd)) << c.name;
    }
}

TEST_F(GUITweenCallbacksTest, FadesReachTextsImagesAndWholeTrees)
{
    auto* text = new GUIFreeTypeText(L"Hello", false, env(), m_screen, -1, recti(0, 0, 100, 30));
    text->drop();
    GUITween* tween = GUITween::create("t", text, &fadeInColorTween, 0.5f);
    fadeInColorTween(tween);
    EXPECT_EQ(text->getColor().getAlpha(), 0u);
    // The outline has a colour of its own, so fading the text colour alone would leave the outline
    // visible.
    EXPECT_EQ(text->getOutlineColour().getAlpha(), 0u) << "a text fades its outline with it";
    tween->stop();
    EXPECT_EQ(text->getColor().getAlpha(), 255u);

    GUIImage* picture = image();
    tween = GUITween::create("t", picture, &fadeOutColorTween, 0.5f);
    // Stopping applies the final values even though the callback has not run before.
    tween->stop();
    EXPECT_EQ(picture->getColor().getAlpha(), 0u);

    GUIImage* parent = image();
    auto* child = new GUIImage(env(), parent, -1, recti(0, 0, 10, 10));
    child->drop();
    tween = GUITween::create("t", parent, &fadeOutTreeTween, 0.5f);
    // The tree fade is checked through the opacity of parent and child, not through the colour
    // alpha used above.
    tween->stop();
    EXPECT_EQ(parent->getOpacity(), 0);
    EXPECT_EQ(child->getOpacity(), 0);
}

TEST_F(GUITweenCallbacksTest, TheShrinkFadesOnlyARealMenuEntrysLabel)
{
    auto* entry = new GUIHighlightButton(m_screen, L"Yes", nullptr, env(), m_screen, -1, recti(0, 0, 200, 50));
    entry->drop();
    GUITween* tween = GUITween::create("t", entry, &backShrinkTween, 0.15f);
    tween->stop();
    // The label keeps a separate style for each of six states, so all of them must be faded;
    // otherwise a change of state would bring the text back.
    for (irr::s32 state = 0; state < 6; ++state)
        EXPECT_EQ(entry->getLabel()->getStateStyle(state).color.getAlpha(), 0u) << state;

    // The option cycle answers to the entries' old type number but has no such label.
    auto* cycle = new GUIOptionCycle(m_screen, env(), m_screen, -1, recti(0, 0, 200, 50));
    cycle->drop();
    // Guards the premise of the second half: the shrink must cope with an owner of this type. The
    // shrink itself still has to work, leaving at most 1 x 1 pixel.
    ASSERT_TRUE(hasGUIType(cycle, GUI_TYPE_OPTION_CYCLE));
    tween = GUITween::create("t", cycle, &backShrinkTween, 0.15f);
    tween->stop();
    EXPECT_LE(cycle->getRelativePosition().getArea(), 1);
}

TEST_F(GUITweenCallbacksTest, TheEndSoundPlaysOnlyAtTheEnd)
{
    GUITween* byId = GUITween::create("a", image(), &endSoundTween, 0.5f);
    // The sound id travels in value slot 0 and an event name in the tween's text. When both are
    // set the id wins, so "ignored" must not appear in the list.
    byId->setValue(0, 41.0f);
    byId->setText("ignored");
    // A call at progress zero must stay silent; the sound belongs to stop().
    endSoundTween(byId);
    EXPECT_TRUE(m_sounds.empty());
    byId->stop();
    GUITween* byName = GUITween::create("b", image(), &endSoundTween, 0.5f);
    byName->setText("UI/Chime");
    byName->stop();
    // With neither an id nor a name there is nothing to play, so the list below has two entries
    // for three tweens.
    GUITween* silent = GUITween::create("c", image(), &endSoundTween, 0.5f);
    silent->stop();
    EXPECT_EQ(m_sounds, std::vector<std::string>({"41", "UI/Chime"}));
}

TEST_F(GUITweenCallbacksTest, TheBounceScaleEndsAtItsStoredScale)
{
    auto* text = new GUIFreeTypeText(L"Big", false, env(), m_screen, -1, recti(0, 0, 100, 30));
    text->drop();
    GUITween* tween = GUITween::create("t", text, &bounceScaleTween, 0.4f);
    // Value slot 0 holds the scale to end at. The text starts at scale 0 and finishes at 2, not at
    // 1.
    tween->setValue(0, 2.0f);
    bounceScaleTween(tween);
    EXPECT_FLOAT_EQ(text->getTextScale(), 0.0f);
    tween->stop();
    EXPECT_FLOAT_EQ(text->getTextScale(), 2.0f);
}

} // namespace
