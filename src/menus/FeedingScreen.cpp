#include "menus/FeedingScreen.h"

#include "gameplay/BlorvinObject.h"
#include "gameplay/FeedingServices.h"
#include "gui/ScreenCreators.h"
#include "gui/ScreenManager.h"

// F fills this file: opening, update, going back, closing, unregistering, registration.

namespace {
FeedingScreen* s_instance = nullptr;
SceneObjectHandle s_pendingResident;
int s_openCount = 0;
} // namespace

FeedingScreen::FeedingScreen(irr::gui::IGUIElement* parent, irr::gui::IGUIEnvironment* environment, irr::s32 id,
                             bool flag)
    : GUIMenuScreen(nullptr, environment, flag, false, 600)
{
    (void)parent;
    (void)id;
    ++s_openCount;
    s_instance = this;
}

FeedingScreen::~FeedingScreen() { unregister(); }

FeedingScreen* FeedingScreen::getInstance() { return s_instance; }
void FeedingScreen::setPendingResident(BlorvinObject* resident) { s_pendingResident.set(resident); }
BlorvinObject* FeedingScreen::getPendingResident() { return static_cast<BlorvinObject*>(s_pendingResident.get()); }
int FeedingScreen::getOpenCount() { return s_openCount; }

void FeedingScreen::draw() { GUIMenuScreen::draw(); }
void FeedingScreen::OnPostRender(irr::u32 timeMs) { GUIMenuScreen::OnPostRender(timeMs); }
void FeedingScreen::activate() { GUIScreen::activate(); }
void FeedingScreen::onClosed()
{
    unregister();
    GUIScreen::onClosed();
}
void FeedingScreen::update() { GUIMenuScreen::update(); }
void FeedingScreen::closeNow() { GUIMenuScreen::closeNow(); }
void FeedingScreen::close() { GUIMenuScreen::close(); }
void FeedingScreen::goBack() { m_backRequested = true; }
void FeedingScreen::requestBack() { goBack(); }
void FeedingScreen::open() {}
void FeedingScreen::buildContents() {}
void FeedingScreen::beginClosing() {}
void FeedingScreen::finishClosing() {}
void FeedingScreen::unregister()
{
    if (s_instance != this)
        return;
    --s_openCount;
    s_instance = nullptr;
    s_pendingResident.reset();
}
void FeedingScreen::onBeforeUnload() {}
void FeedingScreen::onRenderView() {}

BlorvinObject* FeedingScreen::getResident() const { return static_cast<BlorvinObject*>(m_resident.get()); }
GUIButton* FeedingScreen::getTogglePromptButton() const { return nullptr; }
int FeedingScreen::getOptionIndex(const GUIButton* option) const
{
    for (size_t i = 0; i < m_creatureOptions.size(); ++i)
        if (static_cast<const void*>(m_creatureOptions[i]) == static_cast<const void*>(option))
            return static_cast<int>(i);
    return -1;
}

void registerFeedingScreens(ScreenManager& screens)
{
    (void)screens;
    FeedingServices& feeding = feedingServices();
    feeding.isFeedingScreenOpen = [] { return FeedingScreen::getInstance() != nullptr; };
    feeding.isFeedingScreenVisible = [] {
        const FeedingScreen* screen = FeedingScreen::getInstance();
        return screen && screen->isVisible();
    };
    feeding.isSelectLimbsLegMode = [] { return false; };
    feeding.isExperimentAvailable = [] { return isExperimentAvailable(); };
    feeding.isLegTransformAvailable = [] { return isLegTransformAvailable(); };
}
