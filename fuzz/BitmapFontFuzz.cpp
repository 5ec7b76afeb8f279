// A bitmap font description as a modder may leave one in Content/Fonts: any bytes either give
// no font or a font that measures and draws text, whatever textures, rectangles, indices and
// spacings it names, without a crash or a read outside its sprite bank.
#include "content/texture/DdsImageLoader.h"
#include "core/DeviceAccess.h"
#include "core/attributes/XmlReader.h"
#include "gui/font/BitmapFont.h"

#include <IGUIEnvironment.h>
#include <IGUISpriteBank.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (256u << 10))
        return 0;
    // A device of its own each time: the environment keeps every font and bank it was given.
    irr::SIrrlichtCreationParameters params;
    params.DriverType = irr::video::EDT_NULL;
    params.LoggingLevel = irr::ELL_NONE;
    irr::IrrlichtDevice* device = irr::createDeviceEx(params);
    if (!device)
        std::abort();
    setGameDevice(device);
    registerDdsImageLoader(device->getVideoDriver());
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // Named in the fonts folder, so textures beside the sign font load.
    const char* const path = "Content/Fonts/Fuzz.xml";
    std::unique_ptr<XmlReader> reader = XmlReader::fromBytes(bytes, path);
    if (reader) {
        irr::gui::IGUIFontBitmap* font = BitmapFont::load(device->getGUIEnvironment(), *reader, path);
        if (font) {
            const wchar_t* text = L"Exit 3: 01:05!\r\nAV? \x263A";
            font->getDimension(text);
            font->getCharacterFromPos(text, 40);
            font->getKerningWidth(L"V", L"A");
            irr::gui::IGUISpriteBank* bank = font->getSpriteBank();
            for (const wchar_t* c = text; *c; ++c) {
                const irr::u32 sprite = font->getSpriteNoFromChar(c);
                if (!bank || sprite >= bank->getSprites().size() || bank->getSprites()[sprite].Frames.empty())
                    std::abort();
                const irr::gui::SGUISpriteFrame& frame = bank->getSprites()[sprite].Frames[0];
                if (frame.rectNumber >= bank->getPositions().size() || frame.textureNumber >= bank->getTextureCount())
                    std::abort();
            }
            device->getVideoDriver()->beginScene(true, true);
            font->draw(text, irr::core::recti(0, 0, 300, 80), irr::video::SColor(255, 255, 255, 255), true, true);
            device->getVideoDriver()->endScene();
            if (BitmapFont::get(device->getGUIEnvironment(), path) != font)
                std::abort();
        }
    }
    setGameDevice(nullptr);
    device->closeDevice();
    device->drop();
    return 0;
}
