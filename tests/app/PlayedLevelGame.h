#pragma once

// The windowless game in one level on the fixed-step clock, played as a user plays it: by the
// second and by key taps, with the player's parts found by their references. What the game
// printed is shown when a check failed. JournalLevelGameTest adds the journal's key and book.

#include "StepClock.h"
#include "characters/CharacterObject.h"
#include "core/RunState.h"
#include "gameplay/PlayerObject.h"
#include "hud/journal/JournalScreen.h"
#include "levels/SaveManager.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObjectTypes.h"

#include <IEventReceiver.h>

#include <iostream>
#include <string>

namespace test {

class PlayedLevelGameTest : public SteppedLevelGameTest
{
protected:
    void TearDown() override
    {
        if (HasFailure())
            std::cerr << printed();
        SteppedLevelGameTest::TearDown();
    }
    void seconds(double s)
    {
        playUntil([] { return false; }, s);
    }
    static PlayerObject* player() { return runState().getPlayer(0); }
    static SaveManager* saves() { return game.getSaveManager(); }
    // The player's object under the reference, as the journal finds it.
    static CharacterObject* reference(const char* text)
    {
        ObjectReference ref(text);
        return player() ? dynamic_cast<CharacterObject*>(player()->resolveReference(ref, SOT_CHARACTER)) : nullptr;
    }
    // The clip that object plays; "" without the object.
    static std::string clipOf(const char* ref)
    {
        CharacterObject* object = reference(ref);
        return object ? object->getCurrentAnimationName() : "";
    }
    // A key pressed and let go between frames as the window system gives it.
    void tap(irr::EKEY_CODE code)
    {
        for (bool down : {true, false}) {
            irr::SEvent event{};
            event.EventType = irr::EET_KEY_INPUT_EVENT;
            event.KeyInput.Key = code;
            event.KeyInput.PressedDown = down;
            game.getDevice()->postEventFromUser(event);
            seconds(0.05);
        }
    }
};

class JournalLevelGameTest : public PlayedLevelGameTest
{
protected:
    static JournalScreen* journal() { return JournalScreen::instance; }
    static CharacterObject* book() { return reference("40"); }
    static std::string bookClip() { return clipOf("40"); }
    // Opens the journal with its key and waits for the book to lie open.
    void openJournal()
    {
        tap(irr::KEY_KEY_J);
        ASSERT_TRUE(playUntil([] { return journal() != nullptr; }, 1.0)) << "the journal key opens the journal";
        ASSERT_TRUE(playUntil([] { return bookClip() == "Opened" && journal()->isShown(); }, 3.0)) << bookClip();
    }
};

} // namespace test
