// The remapping files of an InputActionMap: the shipped defaults and the player's own file
// in the settings folder, one format. The defaults are read first, so they define the
// actions and categories; the player's file then gives the bindings.

#include "input/InputActionMap.h"

#include "core/Settings.h"
#include "core/attributes/TextCodec.h"
#include "core/attributes/XmlReader.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "core/util/MathUtils.h"
#include "core/util/TextUtils.h"
#include "input/InputManager.h"
#include "input/devices/GamepadDevice.h"
#include "input/devices/JoystickDevice.h"
#include "input/devices/KeyboardDevice.h"
#include "input/devices/MotionControllerDevice.h"
#include "input/devices/MouseDevice.h"
#include "input/devices/TouchDevice.h"

#include <IFileSystem.h>
#include <IReadFile.h>
#include <IrrlichtDevice.h>
#include <fast_atof.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

constexpr std::size_t kMaxNameLength = 255;

// The controls files are a few kilobytes; anything far larger is not one.
constexpr std::size_t kMaxControlsFileBytes = 1 << 20;

std::string truncateName(const char* text)
{
    std::string name = text ? text : "";
    if (name.size() > kMaxNameLength)
        name.resize(kMaxNameLength);
    return name;
}

// A controls file through the engine's file system (the shipped defaults may lie in an archive),
// read whole and checked like every XML file; null (logged) when it cannot be read.
std::unique_ptr<XmlReader> openControlsFile(InputManager* manager, const irr::io::path& path, bool isDefault)
{
    irr::IrrlichtDevice* device = manager ? manager->getDevice() : nullptr;
    irr::io::IFileSystem* fileSystem = device ? device->getFileSystem() : nullptr;
    std::string bytes;
    bool read = false;
    if (irr::io::IReadFile* file = fileSystem ? fileSystem->createAndOpenFile(path) : nullptr) {
        read = readWholeFile(file, bytes, kMaxControlsFileBytes, "controls file");
        file->drop();
    } else if (!fileSystem) {
        read = readWholeFile(path.c_str(), bytes, kMaxControlsFileBytes, "controls file");
    }
    if (!read) {
        if (isDefault)
            logFormat("Warning: Could not open the default controls file %s", path.c_str());
        return nullptr;
    }
    return XmlReader::fromBytes(bytes, path.c_str());
}

// The file's text, gathered as UTF-8 and written as UTF-16LE with a byte-order mark, the
// encoding of the XML files the game writes.
class RemapText
{
public:
    void put(std::string_view utf8) { m_text += utf8; }
    void putAttribute(const char* name, const std::string& value)
    {
        m_text += ' ';
        m_text += name;
        m_text += "=\"";
        for (char c : value) {
            switch (c) {
            case '&': m_text += "&amp;"; break;
            case '<': m_text += "&lt;"; break;
            case '>': m_text += "&gt;"; break;
            case '"': m_text += "&quot;"; break;
            default: m_text += c; break;
            }
        }
        m_text += '"';
    }
    // A comment may not hold "--" nor end in "-": a blank goes between such hyphens.
    void putComment(const std::string& comment)
    {
        m_text += "<!--";
        for (char c : comment) {
            if (c == '-' && m_text.back() == '-')
                m_text += ' ';
            m_text += c;
        }
        if (m_text.back() == '-')
            m_text += ' ';
        m_text += "-->";
    }
    void lineBreak() { m_text += "\r\n"; }
    std::string bytes() const
    {
        std::string out = "\xFF\xFE";
        text::appendUtf16le(out, m_text);
        return out;
    }

private:
    std::string m_text;
};

// Written beside the target and renamed over it, so a failed write leaves the old file.

} // namespace

void InputActionMap::loadBindings()
{
    irr::IrrlichtDevice* device = m_manager ? m_manager->getDevice() : nullptr;
    irr::io::IFileSystem* fileSystem = device ? device->getFileSystem() : nullptr;
    if (fileSystem && fileSystem->existFile(m_remapPath))
        load(m_remapPath);
    else
        load(kDefaultFile);
    cacheNamedActions();
}

void InputActionMap::load(const irr::io::path& path)
{
    for (ActionSlot& slot : m_slots)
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
    if (path == m_remapPath && m_version < 1) {
        appendDefaultMenuBindings();
        save();
    }
    cacheNamedActions();
}

void InputActionMap::appendDefaultMenuBindings()
{
    // Files from before the menu actions had stick bindings gain them.
    const struct
    {
        irr::s32 action, gamepadCode, joystickCode;
    } menuSticks[] = {
        {MENU_UP, 18, 35},
        {MENU_DOWN, 19, 34},
        {MENU_LEFT, 17, 33},
        {MENU_RIGHT, 16, 32},
    };
    for (const auto& entry : menuSticks)
        addBinding(entry.action, InputBinding(m_gamepad, 0, entry.gamepadCode));
    for (const auto& entry : menuSticks)
        addBinding(entry.action, InputBinding(m_joystick, 0, entry.joystickCode));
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
    for (std::size_t i = m_names.size(); i-- > 0;)
        if (equalsIgnoringAsciiCase(m_names[i].c_str(), wanted.c_str()))
            return static_cast<irr::s32>(i);
    // One slot stays for the unnamed entry that ends the name list.
    if (static_cast<irr::s32>(m_names.size()) >= kMaxActions - 1) {
        logFormat("Warning: Too many input actions, \"%s\" is ignored", wanted.c_str());
        return -1;
    }
    m_names.push_back(wanted);
    rebuildNamePointers();
    return static_cast<irr::s32>(m_names.size()) - 1;
}

InputBinding* InputActionMap::addBinding(irr::s32 action, const InputBinding& binding)
{
    if (!isValidAction(action))
        return nullptr;
    m_slots[action].bindings.push_back(std::make_unique<InputBinding>(binding));
    return m_slots[action].bindings.back().get();
}

void InputActionMap::clearBindings()
{
    for (ActionSlot& slot : m_slots)
        slot.bindings.clear();
}

void InputActionMap::removeInvalidBindings()
{
    for (ActionSlot& slot : m_slots) {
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

    std::unique_ptr<XmlReader> reader = openControlsFile(m_manager, path, isDefault);
    bool whole = false;
    if (reader) {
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
            const std::string_view element = reader->getNodeName();
            if (element == "InputMapping") {
                rootSeen = true;
                if (!versionRead) {
                    m_version = parseIntSaturated(reader->getAttributeValueSafe("version"));
                    versionRead = true;
                }
            } else if (element == "ButtonCategories") {
                irr::s32 action = -1;
                for (int i = 0; i < reader->getAttributeCount(); ++i) {
                    const char* name = reader->getAttributeName(i);
                    if (equalsIgnoringAsciiCase(name, "actionName"))
                        action = findOrAddAction(reader->getAttributeValue(i));
                    else if (equalsIgnoringAsciiCase(name, "categories") && action >= 0)
                        m_slots[action].categories = truncateName(reader->getAttributeValue(i));
                }
            } else if (element == "ButtonMapping") {
                InputBinding binding;
                irr::s32 action = -1;
                irr::core::stringw buttonName, modifierName;
                for (int i = 0; i < reader->getAttributeCount(); ++i) {
                    const char* name = reader->getAttributeName(i);
                    const char* value = reader->getAttributeValue(i);
                    if (equalsIgnoringAsciiCase(name, "actionName")) {
                        action = findOrAddAction(value);
                    } else if (equalsIgnoringAsciiCase(name, "deviceName")) {
                        binding.device = findInputDeviceByName(value);
                    } else if (equalsIgnoringAsciiCase(name, "buttonIndex")) {
                        binding.buttonIndex = parseIntSaturated(value);
                        binding.indexGiven = true;
                    } else if (equalsIgnoringAsciiCase(name, "buttonName")) {
                        buttonName = text::toStringW(value);
                    } else if (equalsIgnoringAsciiCase(name, "modifierButtonName")) {
                        modifierName = text::toStringW(value);
                    } else if (equalsIgnoringAsciiCase(name, "multiplier")) {
                        binding.multiplier = irr::core::fast_atof(value);
                    } else if (equalsIgnoringAsciiCase(name, "schemeIndex")) {
                        binding.schemeIndex = parseIntSaturated(value);
                    } else if (equalsIgnoringAsciiCase(name, "param1")) {
                        binding.param1 = irr::core::fast_atof(value);
                    } else if (equalsIgnoringAsciiCase(name, "param2")) {
                        binding.param2 = irr::core::fast_atof(value);
                    } else if (equalsIgnoringAsciiCase(name, "param3")) {
                        binding.param3 = irr::core::fast_atof(value);
                    } else if (equalsIgnoringAsciiCase(name, "param4")) {
                        binding.param4 = irr::core::fast_atof(value);
                    } else if (equalsIgnoringAsciiCase(name, "debug")) {
                        binding.debug = parseIntSaturated(value) != 0;
                    }
                }
                InputDevice* bound = binding.device;
                if (!bound)
                    continue;
                if (!buttonName.empty())
                    binding.buttonIndex = bound->getButtonIndex(buttonName.c_str());
                if (!modifierName.empty())
                    binding.modifierButtonIndex = bound->getButtonIndex(modifierName.c_str());
                if (bound == m_gamepad)
                    binding.deviceIndex = m_gamepadIndex;
                else if (bound == m_joystick || bound == m_motionController)
                    binding.deviceIndex = m_joystickIndex;
                else if (bound == m_mouse && m_joystickIndex > 0)
                    binding.deviceIndex = m_joystickIndex;
                if (action >= 0)
                    addBinding(action, binding);
            }
        }
        whole = rootSeen && depth == 0 && !unbalanced;
        if (!whole && isDefault)
            logFormat("Warning: The default controls file %s is damaged; only its readable part is used.",
                      path.c_str());
        // The list of names ends in one unnamed entry, however often files are read.
        m_nameListEnded = true;
    }

    if (!isDefault && settings)
        settings->afterLoadOrSave.fire(INPUT_REMAPPING_FILE);
    return whole;
}

bool InputActionMap::save()
{
    logFormat("Writing player controls XML: Player %d", m_playerIndex);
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
        for (const auto& binding : m_slots[action].bindings) {
            text.put("<ButtonMapping");
            if (!name.empty())
                text.putAttribute("actionName", name.c_str());
            const irr::core::stringw deviceName = getInputDeviceName(binding->device);
            if (!deviceName.empty())
                text.putAttribute("deviceName", text::wideToUtf8(deviceName.c_str()));
            if (binding->schemeIndex != 0)
                text.putAttribute("schemeIndex", std::to_string(binding->schemeIndex));
            if (binding->indexGiven) {
                text.putAttribute("buttonIndex", std::to_string(binding->buttonIndex));
            } else if (const wchar_t* buttonName = binding->device->getButtonName(binding->buttonIndex)) {
                text.putAttribute("buttonName", text::wideToUtf8(buttonName));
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

    if (!writeFileAtomically(m_remapPath.c_str(), text.bytes(), "input remapping file"))
        return false;
    if (settings)
        settings->afterLoadOrSave.fire(INPUT_REMAPPING_FILE);
    return true;
}
