#include "levels/LoadingOverlay.h"

#include "core/RunState.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"

using namespace irr;

namespace {

// The type of the level manager's transitions that the "Loading" overlay draws.
constexpr int kLoadingType = 2;

bool isGameBlocked()
{
    const LevelInfoServices& services = levelInfoServices();
    return services.isGameBlocked && services.isGameBlocked();
}

} // namespace

LoadingOverlay::LoadingOverlay(int kind, gui::IGUIEnvironment* environment, gui::IGUIElement* parent, s32 id)
    : GUIImage(environment, parent, id, core::recti(0, 0, 0, 0)), m_kind(kind)
{
    if (m_kind != 1)
        return;
    m_ownScreen = std::make_unique<LoadingScreen>();
    // The screen starts behind nothing: the splash belongs to the level manager's.
    m_ownScreen->setTransitionProgress(0.0f);
    m_links = std::make_unique<OwnerLinkList>();
    runState().endOfTick.addHandler(Callback<>(this, &LoadingOverlay::onEndOfTick), m_links.get());
    if (LevelManager* levels = levelInfoManager())
        levels->afterUnload.addHandler(Callback<>(this, &LoadingOverlay::onLevelUnloaded), m_links.get());
}

// The links go first, so no handler runs on a half-destroyed overlay.
LoadingOverlay::~LoadingOverlay()
{
    m_links.reset();
    m_ownScreen.reset();
}

bool LoadingOverlay::servesTransitionType(int type) const
{
    // Kind 0 also takes the fades and shader transitions of the types without an overlay of
    // their own, so that every level fade reaches the screen.
    if (m_kind == kLoadingType)
        return type == kLoadingType;
    return m_kind == 0 && type != kLoadingType;
}

LoadingScreen* LoadingOverlay::getLoadingScreen() const
{
    if (m_ownScreen)
        return m_ownScreen.get();
    LevelManager* levels = levelInfoManager();
    LoadingScreen* screen = levels ? levels->getLoadingScreen() : nullptr;
    return screen && servesTransitionType(screen->getTransitionType()) ? screen : nullptr;
}

void LoadingOverlay::draw()
{
    // Hidden, the children stay hidden; the transitions draw all the same.
    if (isTrulyVisible())
        for (gui::IGUIElement* child : Children)
            child->draw();
    if (LoadingScreen* screen = getLoadingScreen())
        screen->updateFades();
}

void LoadingOverlay::onEndOfTick()
{
    if (m_ownScreen && !isGameBlocked())
        m_ownScreen->update();
}

void LoadingOverlay::onLevelUnloaded()
{
    if (m_ownScreen)
        m_ownScreen->reset();
}
