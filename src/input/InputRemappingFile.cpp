// The remapping files of an InputActionMap: the shipped defaults and the player's own file
// in the settings folder, one format. The defaults are read first, so they define the
// actions and categories; the player's file then gives the bindings.

#include "input/InputActionMap.h"

#include "core/Settings.h"
#include "core/attributes/TextCodec.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "core/util/TextUtils.h"
#include "input/InputManager.h"
#include "input/devices/GamepadDevice.h"
#include "input/devices/JoystickDevice.h"
#include "input/devices/KeyboardDevice.h"
#include "input/devices/MotionControllerDevice.h"
#include "input/devices/MouseDevice.h"
#include "input/devices/TouchDevice.h"

#include <IFileSystem.h>
#include <IrrlichtDevice.h>
#include <IXMLReader.h>
#include <fast_atof.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr std::size_t kMaxNameLength = 255;



std::string toUtf8(const wchar_t* wide) { return wide ? text::wideToUtf8(wide) : std::string(); }

std::string truncateName(std::string text)
{
    if (text.size() > kMaxNameLength)
        text.resize(kMaxNameLength);
    return text;
}

// The file's text, gathered as UTF-8 and written as UTF-16LE with a byte-order mark, the
// encoding of the XML files the game writes.
class RemapText
{
public:
    void put(std::string_view utf8) { text += utf8; }
    void putAttribute(const char* name, const std::string& value)
    {
        text += ' ';
        text += name;
        text += "=\"";
        for (char c : value) {
            switch (c) {
            case '&': text += "&amp;"; break;
            case '<': text += "&lt;"; break;
            case '>': text += "&gt;"; break;
            case '"': text += "&quot;"; break;
            default: text += c; break;
            }
        }
        text += '"';
    }
    // A comment may not hold "--" nor end in "-": a blank goes between such hyphens.
    void putComment(const std::string& comment)
    {
        text += "<!--";
        for (char c : comment) {
            if (c == '-' && text.back() == '-')
                text += ' ';
            text += c;
        }
        if (text.back() == '-')
            text += ' ';
        text += "-->";
    }
    void lineBreak() { text += "\r\n"; }
    std::string bytes() const
    {
        std::string out = "\xFF\xFE";
        text::appendUtf16le(out, text);
        return out;
    }

private:
    std::string text;
};

// Written beside the target and renamed over it, so a failed write leaves the old file.

} // namespace

void InputActionMap::loadBindings()
{
    irr::IrrlichtDevice* device = manager ? manager->getDevice() : nullptr;
    irr::io::IFileSystem* fileSystem = device ? device->getFileSystem() : nullptr;
    if (fileSystem && fileSystem->existFile(remapPath))
        load(remapPath);
    else
        load(kDefaultFile);
    cacheNamedActions();
}

void InputActionMap::load(const irr::io::path& path)
{
    for (ActionSlot& slot : slots)
        slot.categories.clear();
    read(kDefaultFile);
    clearBindings();
    const bool isDefault = equalsIgnoringAsciiCase(path.c_str(), kDefaultFile);
    if (!read(path) && !isDefault) {
        // Better the shipped controls than none: the player's file stays for them to mend.
        logFormat("Warning: Input remapping file %s could not be read, using the default controls", path.c_str());
        clearBindings();
        read(kDefaultFile);
    }
    if (path == remapPath && version < 1) {
        appendDefaultMenuBindings();
        save();
    }
    cacheNamedActions();
}

void InputActionMap::appendDefaultMenuBindings()
{
    // Files from before the menu actions had stick bindings gain them.
    const struct { irr::s32 action, gamepadCode, joystickCode; } menuSticks[] = {
        {MENU_UP, 18, 35}, {MENU_DOWN, 19, 34}, {MENU_LEFT, 17, 33}, {MENU_RIGHT, 16, 32},
    };
    for (const auto& entry : menuSticks)
        addBinding(entry.action, InputBinding(gamepad, 0, entry.gamepadCode));
    for (const auto& entry : menuSticks)
        addBinding(entry.action, InputBinding(joystick, 0, entry.joystickCode));
}

void InputActionMap::resetToDefaults()
{
    load(kDefaultFile);
    save();
}

irr::s32 InputActionMap::findOrAddAction(const char* name)
{
    if (!name)
        return -1;
    const std::string wanted = truncateName(name);
    for (std::size_t i = names.size(); i-- > 0;)
        if (equalsIgnoringAsciiCase(names[i].c_str(), wanted.c_str()))
            return static_cast<irr::s32>(i);
    // One slot stays for the unnamed entry that ends the name list.
    if (static_cast<irr::s32>(names.size()) >= kMaxActions - 1) {
        logFormat("Warning: Too many input actions, \"%s\" is ignored", wanted.c_str());
        return -1;
    }
    names.push_back(wanted);
    rebuildNamePointers();
    return static_cast<irr::s32>(names.size()) - 1;
}

InputBinding* InputActionMap::addBinding(irr::s32 action, const InputBinding& binding)
{
    if (!isValidAction(action))
        return nullptr;
    slots[action].bindings.push_back(std::make_unique<InputBinding>(binding));
    return slots[action].bindings.back().get();
}

void InputActionMap::clearBindings()
{
    for (ActionSlot& slot : slots)
        slot.bindings.clear();
}

void InputActionMap::removeInvalidBindings()
{
    for (ActionSlot& slot : slots) {
        auto& bindings = slot.bindings;
        std::erase_if(bindings, [](const std::unique_ptr<InputBinding>& b) { return !b->valid || !b->device; });
    }
}

bool InputActionMap::read(const irr::io::path& path)
{
    Settings* settings = Settings::getInstance();
    const bool isDefault = equalsIgnoringAsciiCase(path.c_str(), kDefaultFile);
    if (!isDefault && settings)
        settings->beforeLoad.fire(INPUT_REMAPPING_FILE);

    irr::IrrlichtDevice* device = manager ? manager->getDevice() : nullptr;
    irr::io::IFileSystem* fileSystem = device ? device->getFileSystem() : nullptr;
    irr::io::IXMLReader* reader = fileSystem ? fileSystem->createXMLReader(path) : nullptr;
    bool whole = false;
    if (!reader) {
        if (isDefault)
            logFormat("Warning: Could not open the default controls file %s", path.c_str());
    } else {
        bool rootSeen = false;
        bool versionRead = false;
        int depth = 0;
        bool unbalanced = false;
        while (reader->read()) {
            const irr::io::EXML_NODE type = reader->getNodeType();
            if (type == irr::io::EXN_ELEMENT_END) {
                if (--depth < 0)
                    unbalanced = true;
                continue;
            }
            if (type != irr::io::EXN_ELEMENT)
                continue;
            if (!reader->isEmptyElement())
                ++depth;
            const irr::core::stringw element = reader->getNodeName();
            if (element == L"InputMapping") {
                rootSeen = true;
                if (!versionRead) {
                    version = reader->getAttributeValueAsInt(L"version");
                    versionRead = true;
                }
            } else if (element == L"ButtonCategories") {
                irr::s32 action = -1;
                for (irr::u32 i = 0; i < reader->getAttributeCount(); ++i) {
                    const wchar_t* name = reader->getAttributeName(i);
                    if (equalsIgnoringAsciiCase(name, L"actionName"))
                        action = findOrAddAction(toUtf8(reader->getAttributeValue(i)).c_str());
                    else if (equalsIgnoringAsciiCase(name, L"categories") && action >= 0)
                        slots[action].categories = truncateName(toUtf8(reader->getAttributeValue(i)));
                }
            } else if (element == L"ButtonMapping") {
                InputBinding binding;
                irr::s32 action = -1;
                irr::core::stringw buttonName, modifierName;
                for (irr::u32 i = 0; i < reader->getAttributeCount(); ++i) {
                    const wchar_t* name = reader->getAttributeName(i);
                    const wchar_t* value = reader->getAttributeValue(i);
                    const std::string text = toUtf8(value);
                    if (equalsIgnoringAsciiCase(name, L"actionName")) {
                        action = findOrAddAction(text.c_str());
                    } else if (equalsIgnoringAsciiCase(name, L"deviceName")) {
                        binding.device = findInputDeviceByName(text.c_str());
                    } else if (equalsIgnoringAsciiCase(name, L"buttonIndex")) {
                        binding.buttonIndex = irr::core::strtol10(text.c_str());
                        binding.indexGiven = true;
                    } else if (equalsIgnoringAsciiCase(name, L"buttonName")) {
                        buttonName = value;
                    } else if (equalsIgnoringAsciiCase(name, L"modifierButtonName")) {
                        modifierName = value;
                    } else if (equalsIgnoringAsciiCase(name, L"multiplier")) {
                        binding.multiplier = irr::core::fast_atof(text.c_str());
                    } else if (equalsIgnoringAsciiCase(name, L"schemeIndex")) {
                        binding.schemeIndex = irr::core::strtol10(text.c_str());
                    } else if (equalsIgnoringAsciiCase(name, L"param1")) {
                        binding.param1 = irr::core::fast_atof(text.c_str());
                    } else if (equalsIgnoringAsciiCase(name, L"param2")) {
                        binding.param2 = irr::core::fast_atof(text.c_str());
                    } else if (equalsIgnoringAsciiCase(name, L"param3")) {
                        binding.param3 = irr::core::fast_atof(text.c_str());
                    } else if (equalsIgnoringAsciiCase(name, L"param4")) {
                        binding.param4 = irr::core::fast_atof(text.c_str());
                    } else if (equalsIgnoringAsciiCase(name, L"debug")) {
                        binding.debug = irr::core::strtol10(text.c_str()) != 0;
                    }
                }
                InputDevice* bound = binding.device;
                if (!bound)
                    continue;
                if (!buttonName.empty())
                    binding.buttonIndex = bound->getButtonIndex(buttonName.c_str());
                if (!modifierName.empty())
                    binding.modifierButtonIndex = bound->getButtonIndex(modifierName.c_str());
                if (bound == gamepad)
                    binding.deviceIndex = gamepadIndex;
                else if (bound == joystick || bound == motionController)
                    binding.deviceIndex = joystickIndex;
                else if (bound == mouse && joystickIndex > 0)
                    binding.deviceIndex = joystickIndex;
                if (action >= 0)
                    addBinding(action, binding);
            }
        }
        reader->drop();
        whole = rootSeen && depth == 0 && !unbalanced;
        // The list of names ends in one unnamed entry, however often files are read.
        nameListEnded = true;
    }

    if (!isDefault && settings)
        settings->afterLoadOrSave.fire(INPUT_REMAPPING_FILE);
    return whole;
}

bool InputActionMap::save()
{
    logFormat("Writing player controls XML: Player %d", playerIndex);
    Settings* settings = Settings::getInstance();
    if (settings)
        settings->beforeSave.fire(INPUT_REMAPPING_FILE);

    removeInvalidBindings();
    RemapText text;
    text.put("<?xml version=\"1.0\"?>");
    text.lineBreak();
    text.put("<InputMapping version=\"1\">");
    text.lineBreak();
    text.lineBreak();
    for (irr::s32 action = 0; action < kMaxActions; ++action) {
        const irr::core::stringc name = getActionName(action);
        text.putComment(std::string(" ") + name.c_str() + " ");
        text.lineBreak();
        for (const auto& binding : slots[action].bindings) {
            text.put("<ButtonMapping");
            if (!name.empty())
                text.putAttribute("actionName", name.c_str());
            const irr::core::stringw deviceName = getInputDeviceName(binding->device);
            if (!deviceName.empty())
                text.putAttribute("deviceName", toUtf8(deviceName.c_str()));
            if (binding->schemeIndex != 0)
                text.putAttribute("schemeIndex", std::to_string(binding->schemeIndex));
            if (binding->indexGiven) {
                text.putAttribute("buttonIndex", std::to_string(binding->buttonIndex));
            } else if (const wchar_t* buttonName = binding->device->getButtonName(binding->buttonIndex)) {
                text.putAttribute("buttonName", toUtf8(buttonName));
            }
            if (std::fabs(binding->multiplier - 1.0f) > 0.000001f) {
                char value[64];
                std::snprintf(value, sizeof(value), "%0.6f", binding->multiplier);
                text.putAttribute("multiplier", value);
            }
            text.put(" />");
            text.lineBreak();
        }
        text.lineBreak();
    }
    text.put("</InputMapping>");
    text.lineBreak();

    if (!writeFileAtomically(remapPath.c_str(), text.bytes(), "input remapping file"))
        return false;
    if (settings)
        settings->afterLoadOrSave.fire(INPUT_REMAPPING_FILE);
    return true;
}
