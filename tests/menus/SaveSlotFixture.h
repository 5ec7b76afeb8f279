/*
 * Gives the save-slot tests a running screen stack and the managers behind it, wired to each other
 * and to the process-wide device, services and level list. A test fills slots, opens the screen,
 * chooses a slot and lets time pass with ticks, then looks at the queued level events or the list
 * of screens. Slot contents are reached through the save manager's active slot, so the helpers
 * that read or write one switch it and then switch it back.
 */
#pragma once

// The save-slot screen over a save manager in a scratch folder, a level manager whose level
// list starts with "Content/Levels/Meadow.irr", and a platform (the desktop's unless a test
// makes another).

#include "common/TempDir.h"
#include "core/DeviceAccess.h"
#include "core/attributes/AttributeSet.h"
#include "core/platform/Platform.h"
#include "gui/DialogBox.h"
#include "gui/GUIFixture.h"
#include "levels/LevelEvent.h"
#include "levels/LevelList.h"
#include "levels/LevelManager.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"
#include "menus/MenuScreens.h"
#include "menus/SaveSlotScreen.h"

#include <algorithm>
#include <memory>

namespace test {

using namespace irr;

class SaveSlotFixture : public GUITest
{
protected:
    void SetUp() override
    {
        GUITest::SetUp();
        setGameDevice(device());
        // Called here rather than in a constructor, where an override of makePlatform in a derived
        // class would not be reached.
        platform = makePlatform();
        saves = std::make_unique<SaveManager>(folder.file("saves") + "/");
        saves->init();
        levels = std::make_unique<LevelManager>();
        levels->init();
        levels->setSaveManager(saves.get());
        saves->setLevelManager(levels.get());
        menuServices().levels = levels.get();
        getLevelList().clear();
        LevelEntry first;
        first.path = "Content/Levels/Meadow.irr";
        getLevelList().push_back(first);
    }
    void TearDown() override
    {
        // The level list and the services outlive the test, so they are emptied here, and the
        // services have to let go of the level manager before it is destroyed.
        getLevelList().clear();
        menuServices() = MenuServices();
        levels.reset();
        saves.reset();
        platform.reset();
        setGameDevice(nullptr);
        GUITest::TearDown();
    }

    static void setText(AttributeSet* set, const char* name, const char* value)
    {
        if (set->existsAttribute(name))
            set->setAttribute(name, value);
        else
            set->addString(name, value);
    }
    // A save in the slot (the active slot is restored afterwards).
    void fillSlot(int slot, const char* path = "Content/Levels/Meadow.irr")
    {
        const int active = saves->getActiveSlot();
        saves->setActiveSlot(slot);
        AttributeSet* set = saves->getCategory(SC_Save);
        setText(set, "GameLastSaveDate", "Monday 10:30");
        setText(set, "GameCurrentArea", "Meadow");
        setText(set, "AutoSavePath", path);
        saves->setActiveSlot(active);
    }
    // The screen stack keeps its own reference, so the returned pointer is borrowed and ends with
    // the screen. Waiting takes at most 30 ticks of 0.05 s, 1.5 s in all; a screen still not shown
    // by then is returned anyway.
    SaveSlotScreen* open(int mode, bool waitUntilShown = true)
    {
        auto* screen = new SaveSlotScreen(mode, nullptr, env(), false);
        m_screens->pushScreen(screen, nullptr);
        screen->drop();
        for (int i = 0; i < 30 && waitUntilShown && !screen->isShown(); ++i)
            screenTick(0.05f);
        return screen;
    }
    void ticks(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 0.05f)
            screenTick(0.05f);
    }
    const LET_LoadLevel* queuedLoad() const
    {
        for (size_t i = 0; i < levels->getQueuedLevelEventCount(); ++i)
            if (auto* load = dynamic_cast<const LET_LoadLevel*>(levels->getQueuedLevelEvent(i)))
                return load;
        return nullptr;
    }
    // Compares addresses without touching the object, so it may be asked about a screen that is
    // already destroyed.
    bool isOpen(const SaveSlotScreen* screen) const
    {
        const auto& all = GUIScreen::getAllScreens();
        return std::find(all.begin(), all.end(), screen) != all.end();
    }
    NoticeDialogBox* activeNotice() const { return dynamic_cast<NoticeDialogBox*>(m_screens->getActiveScreen()); }
    int playerColor(int slot)
    {
        const int active = saves->getActiveSlot();
        saves->setActiveSlot(slot);
        AttributeSet* set = saves->getCategory(SC_Save);
        // -1 stands for a save without a colour; fillSlot adds none.
        const int value = set->existsAttribute("PlayerColorIndex") ? set->getAttributeAsInt("PlayerColorIndex") : -1;
        saves->setActiveSlot(active);
        return value;
    }

    // The desktop platform unless a test asks for another.
    virtual std::unique_ptr<Platform> makePlatform() { return std::make_unique<Platform>(); }

    TempDir folder;
    std::unique_ptr<Platform> platform;
    std::unique_ptr<SaveManager> saves;
    std::unique_ptr<LevelManager> levels;
};

} // namespace test
