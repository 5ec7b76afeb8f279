/*
 * Creates child elements for the HUD and looks up the textures and the GUI environment they use.
 * Both makers hand back a pointer that the parent keeps alive, so a caller must not drop it. The
 * two lookups answer null when what they need is absent, and callers have to check for that.
 */
#include "hud/HudInternal.h"

#include "core/DeviceAccess.h"
#include "core/util/FileUtils.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/ScreenManager.h"
#include "hud/GUIHud.h"

#include <IGUIEnvironment.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

namespace hudinternal {

GUIImage* makeHudImage(irr::gui::IGUIEnvironment* env, irr::gui::IGUIElement* parent, const char* name,
                       const irr::core::recti& rect)
{
    auto* image = new GUIImage(env, parent, -1, rect);
    // Gives up the creator's reference; the parent's own one keeps the image alive, so the pointer
    // is good only while the parent holds it.
    image->drop();
    image->setName(name);
    image->setScaleImage(true);
    return image;
}

GUIFreeTypeText* makeHudText(irr::gui::IGUIEnvironment* env, irr::gui::IGUIElement* parent, const char* name,
                             const irr::core::recti& rect)
{
    auto* text = new GUIFreeTypeText(L"", false, env, parent, -1, rect);
    text->drop();
    text->setName(name);
    text->setSubElement(true);
    text->setColor(irr::video::SColor(HudColor::White));
    text->setTextShadowColour(irr::video::SColor(0));
    return text;
}

irr::video::ITexture* findOrLoadTexture(irr::gui::IGUIEnvironment* env, const std::string& path)
{
    irr::video::IVideoDriver* driver = env ? env->getVideoDriver() : nullptr;
    if (!driver || path.empty())
        return nullptr;
    // Asked before the disk, so a texture the driver already holds under this name needs no file.
    if (irr::video::ITexture* cached = driver->findTexture(path.c_str()))
        return cached;
    return fileExistsIfDevice(path.c_str()) ? driver->getTexture(path.c_str()) : nullptr;
}

irr::gui::IGUIEnvironment* guiEnvironment()
{
    // A screen manager that has no environment falls through to the device.
    if (ScreenManager* screens = ScreenManager::getInstance(); screens && screens->getEnvironment())
        return screens->getEnvironment();
    irr::IrrlichtDevice* device = getGameDevice();
    return device ? device->getGUIEnvironment() : nullptr;
}

} // namespace hudinternal
