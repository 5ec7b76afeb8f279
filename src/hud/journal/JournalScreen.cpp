#include "hud/journal/JournalScreen.h"

#include "characters/CharacterObject.h"
#include "gameplay/PlayerObject.h"

JournalScreen* JournalScreen::instance = nullptr;
int JournalScreen::lastTab = -1;
irr::core::stringc JournalScreen::openDefinitionPath;

int journalTabForDefinitionPath(const irr::core::stringc& path)
{
    (void)path;
    return -1;
}

JournalScreen::JournalScreen(irr::gui::IGUIEnvironment* environment, int journalMode)
    : GUIMenuScreen(nullptr, environment, false, false, 768), mode(journalMode)
{
    instance = this;
    setName("JournalScreen");
}

JournalScreen::~JournalScreen() { teardown(); }

void JournalScreen::onBack() { beginClosing(); }
void JournalScreen::drawWindowLayer() {}
void JournalScreen::draw() {}
void JournalScreen::OnPostRender(irr::u32 timeMs) { GUIMenuScreen::OnPostRender(timeMs); }
void JournalScreen::activate() { GUIMenuScreen::activate(); }
void JournalScreen::onClosed()
{
    teardown();
    GUIMenuScreen::onClosed();
}
void JournalScreen::update() {}
void JournalScreen::onIntroFinished() {}
void JournalScreen::onOutroComplete() {}
void JournalScreen::beginClosing() {}
void JournalScreen::refreshInputGlyphs() {}
void JournalScreen::rebuildLayout() {}
void JournalScreen::close() {}
void JournalScreen::openBook() {}
void JournalScreen::releasePlayerObjects() {}
void JournalScreen::teardown()
{
    if (instance == this)
        instance = nullptr;
}
void JournalScreen::onLevelUnload() {}
int JournalScreen::openingTabForPath(const irr::core::stringc& path, int previousLastTab)
{
    (void)path;
    return previousLastTab;
}
float JournalScreen::turnSpeedFor(int targetTab, int currentTab)
{
    (void)targetTab;
    (void)currentTab;
    return 1.0f;
}
irr::core::position2di JournalScreen::pageCursorFromLocal(const irr::core::vector3df& local, int fullscreenMode,
                                                          int width, int height)
{
    (void)local;
    (void)fullscreenMode;
    (void)width;
    (void)height;
    return {};
}
bool JournalScreen::isCursorOutside(const irr::core::position2di& cursor)
{
    (void)cursor;
    return false;
}
bool JournalScreen::isInputActive() const { return false; }
PlayerObject* JournalScreen::getPlayer() const { return nullptr; }
CharacterObject* JournalScreen::getBook() const { return nullptr; }
CharacterObject* JournalScreen::getHolder() const { return nullptr; }
CharacterObject* JournalScreen::getTapeRecorder() const { return nullptr; }
