#pragma once

// The whole game on OpenGL in a 960x540 window, played in the first person with the journal at
// hand: its key, the book the player holds and the clip the book plays.

#include "FirstPersonGame.h"
#include "characters/CharacterObject.h"
#include "gui/ScreenManager.h"
#include "hud/journal/JournalScreen.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObjectTypes.h"

#include <IEventReceiver.h>
#include <gtest/gtest.h>

#include <string>

namespace test {

class JournalFirstPersonTest : public FirstPersonGameTest
{
protected:
    JournalFirstPersonTest()
    {
        m_width = 960;
        m_height = 540;
    }

    static JournalScreen* journal() { return JournalScreen::instance; }
    static CharacterObject* book()
    {
        ObjectReference ref("40");
        return player() ? dynamic_cast<CharacterObject*>(player()->resolveReference(ref, SOT_CHARACTER)) : nullptr;
    }
    static std::string bookClip() { return book() ? book()->getCurrentAnimationName() : ""; }
    // A key pressed and let go, a frame each.
    void tap(irr::EKEY_CODE code)
    {
        postKey(code, true);
        step();
        postKey(code, false);
        step();
    }
    // Opens the journal with its key, waits for the book to lie open and lets it settle.
    void openJournal()
    {
        tap(irr::KEY_KEY_J);
        ASSERT_TRUE(stepUntil([] { return journal() != nullptr; }, 1.0)) << "the journal key opens the journal";
        ASSERT_TRUE(idleUntil([] { return bookClip() == "Opened" && journal()->isShown(); }, 3.0)) << bookClip();
        idle(0.5);
    }

    static GUIScreen* activeScreen()
    {
        return game.getScreenManager() ? game.getScreenManager()->getActiveScreen() : nullptr;
    }
    // A tutorial note holds the input: the active screen, and not the journal.
    static bool noteShown()
    {
        GUIScreen* active = activeScreen();
        return active && active != journal();
    }
    // Skips tutorial notes (when any show) and turns to the tab.
    void turnTo(int tab)
    {
        for (int rounds = 0; journal() && journal()->currentTab != tab && rounds < 60; ++rounds) {
            if (noteShown()) {
                tap(irr::KEY_SPACE);
                idle(0.3);
                continue;
            }
            tap(journal()->currentTab > tab ? irr::KEY_KEY_Q : irr::KEY_KEY_E);
            stepUntil([] { return journal()->pendingTab < 0 && bookClip() == "Opened"; }, 3.0);
        }
        ASSERT_EQ(journal()->currentTab, tab);
        for (int notes = 0; noteShown() && notes < 20; ++notes) {
            tap(irr::KEY_SPACE);
            idle(0.3);
        }
        idle(1.0);
    }
};

} // namespace test
