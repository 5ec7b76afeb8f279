#include "menus/SaveSlotScreen.h"

#include "gui/GUIButton.h"
#include <IGUIEnvironment.h>

namespace {
SaveSlotScreen* g_instance = nullptr;
} // namespace

// Stand-in until S lands.
SaveSlotScreen::SaveSlotScreen(int mode, GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment,
                               bool instant)
    : GUIScreen(environment, environment ? environment->getRootGUIElement() : nullptr, parentScreen, kElementId,
                {0, 0, 100, 100}),
      m_mode(mode)
{
    (void)instant;
    g_instance = this;
}

SaveSlotScreen::~SaveSlotScreen()
{
    if (g_instance == this)
        g_instance = nullptr;
}

SaveSlotScreen* SaveSlotScreen::getInstance() { return g_instance; }
void SaveSlotScreen::update() { GUIScreen::update(); }
void SaveSlotScreen::close() { GUIScreen::close(); }
void SaveSlotScreen::chooseSlot(int) {}
void SaveSlotScreen::startSlot(int) {}
void SaveSlotScreen::updateTogglePrompt(int) {}
GUIScreen* SaveSlotScreen::getDownloadPopup() const { return nullptr; }
GUIScreen* SaveSlotScreen::getUploadPopup() const { return nullptr; }
