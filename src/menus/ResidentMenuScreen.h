#pragma once

// The base of the screens that open over the feeding screen for one resident (the limb
// selection and the experiment screen): the resident, held by handle, and the way back both take.

#include "gui/GUIMenuScreen.h"
#include "scene/SceneObjectHandle.h"

class BlorvinObject;

class ResidentMenuScreen : public GUIMenuScreen
{
public:
    ResidentMenuScreen(GUIScreen* parent, irr::gui::IGUIEnvironment* environment, BlorvinObject* resident, bool flag);

    void close() override;
    // Input stops at once; the next update starts the outro.
    void goBack();
    void requestBack() override;
    BlorvinObject* getResident() const;

protected:
    // The feeding screen went first (a level unload): nothing to return to, so the screen
    // leaves at once and keeps no resident over the next level.
    void leaveWithoutFeedingScreen();

    // Opened over a feeding screen: when that goes first, this one follows.
    bool m_overFeedingScreen = false;
    bool m_backRequested = false;
    SceneObjectHandle m_resident;
};
