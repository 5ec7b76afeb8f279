#pragma once

// The element through which a loading screen's fades reach the screen: an invisible image
// whose draw, after its children, lets the screen draw its transitions. Kind 1 owns a loading
// screen of its own for fades over the running game (advanced at the end of each tick while
// the game is not blocked, emptied after a level unload); kinds 0 and 2 draw the level
// manager's while its current transition has the type of the same number.

#include "gui/GUIImage.h"
#include "gui/LoadingOverlayInterface.h"

#include "core/Event.h"

#include <memory>

class LevelManager;
class LoadingScreen;

class LoadingOverlay : public GUIImage, public LoadingOverlayInterface
{
public:
    LoadingOverlay(int kind, irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent, irr::s32 id);
    ~LoadingOverlay() override;

    // Visible: the children draw. Then, visible or not, the transitions this kind serves.
    void draw() override;
    int getOverlayKind() const override { return m_kind; }
    irr::gui::IGUIElement* getOverlayElement() override { return this; }

    // The screen it draws now: its own for kind 1; for kinds 0 and 2 the level manager's
    // while its transition is of this kind's type; else null.
    LoadingScreen* getLoadingScreen() const;
    LoadingScreen* getOwnScreen() const override { return m_ownScreen.get(); }
    // Whether this kind draws the level manager's transition of that type.
    bool servesTransitionType(int type) const;

    void onEndOfTick();
    void onLevelUnloaded();

private:
    std::unique_ptr<LoadingScreen> m_ownScreen;
    int m_kind = 0;
    std::unique_ptr<OwnerLinkList> m_links;
};
