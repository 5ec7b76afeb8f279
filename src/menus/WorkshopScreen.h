#pragma once

// The list of player-made levels (the workshop folder's archives) over the main menu's
// background level: titles sorted, the focused level's preview on the background's preview
// object (id 15010), Confirm starts the level, the row's delete icon asks before the archive is
// deleted, and the folder is checked once a second for archives that came or went.

#include "gui/GUIMenuScreen.h"

class GUIMenuOptionCycle;

class WorkshopScreen : public GUIMenuScreen
{
public:
    static constexpr irr::s32 kPreviewObjectId = 15010;
    static constexpr const char* kWhitePreviewPath = "Content/Models/Editor/White.dds";

    WorkshopScreen(GUIScreen* parent, irr::gui::IGUIEnvironment* environment);
    ~WorkshopScreen() override;

    // ---- (S's declarations: WorkshopScreen.cpp) ----
    void open() override;
    void close() override;
    void back(irr::gui::IGUIElement* button) override;
    void bringListsToFront() override;
};
