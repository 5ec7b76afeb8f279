/*
 * Supplies the default behaviour that concrete input devices inherit and keeps the list through
 * which other input code finds them. A device enters the list in its constructor and leaves it in
 * its destructor, so the free functions at the end need no separate registration. Derived classes
 * register names and icons first and then close the name lists with initButtonNames. Binding
 * capture, held state and scaled values are built on the pure virtual getValue, wasPressed,
 * getPadCount and getButtonCount. The list is shared state without a lock.
 */
#include "input/InputDevice.h"

#include "core/attributes/TextCodec.h"
#include "core/util/TextUtils.h"

#include <algorithm>
#include <cmath>

namespace {

// The list lives exactly as long as some device does (the InputManager's devices, in the game),
// so that a manager going last at exit never writes to a list already destroyed.
std::vector<InputDevice*>* listedDevices = nullptr;

// A copy of the list (empty without devices): callers may walk it while devices come and go.
std::vector<InputDevice*> deviceList() { return listedDevices ? *listedDevices : std::vector<InputDevice*>(); }

irr::core::stringc narrow(const irr::core::stringw& text) { return text::toStringC(text.c_str()); }

} // namespace

InputDevice::InputDevice()
{
    // The first device creates the list, so it exists before any device needs it, whatever the
    // order of static initialisation.
    if (!listedDevices)
        listedDevices = new std::vector<InputDevice*>;
    listedDevices->push_back(this);
}

InputDevice::~InputDevice()
{
    std::vector<InputDevice*>& devices = *listedDevices;
    // Erasing keeps the order of the remaining devices, which decides name lookups and captures.
    devices.erase(std::remove(devices.begin(), devices.end(), this), devices.end());
    if (devices.empty()) {
        delete listedDevices;
        listedDevices = nullptr;
    }
}

// Asks wasPressed for the buttons in ascending order and stops at the first hit. On false, out is
// left untouched.
bool InputDevice::captureBinding(InputBinding& out)
{
    if (getPadCount() <= 0)
        return false;
    const irr::s32 count = getButtonCount();
    for (irr::s32 b = 0; b < count; ++b) {
        InputBinding binding(this, 0, b);
        if (wasPressed(binding)) {
            out = binding;
            return true;
        }
    }
    return false;
}

bool InputDevice::isHeld(const InputBinding& binding)
{
    const irr::f32 value = getValue(binding);
    // The sign does not matter: an axis at -0.3 is held just as one at 0.3.
    return value != 0.0f || std::isnan(value);
}

irr::f32 InputDevice::getScaledValue(const InputBinding& binding) { return getValue(binding) * binding.multiplier; }

irr::s32 InputDevice::getButtonIndex(const wchar_t* name)
{
    if (!name)
        return -1;
    auto it = m_buttonIndexByName.find(irr::core::stringw(name));
    return it == m_buttonIndexByName.end() ? -1 : it->second;
}

const wchar_t* InputDevice::getButtonName(irr::s32 index)
{
    // A scan by value, since the map is keyed by name. The returned text is the stored key and
    // lives as long as the device.
    for (const auto& entry : m_buttonIndexByName)
        if (entry.second == index)
            return entry.first.c_str();
    return nullptr;
}

const char* InputDevice::getButtonIcon(irr::s32 index)
{
    auto it = m_buttonIcons.find(index);
    return it == m_buttonIcons.end() ? nullptr : it->second;
}

irr::core::stringw InputDevice::getDisplayName() { return getName(); }
irr::core::stringw InputDevice::getRemapName() { return getDisplayName(); }

void InputDevice::initButtonNames()
{
    if (m_buttonNames.empty())
        for (const auto& entry : m_buttonIndexByName)
            m_buttonNames.push_back(entry.first.c_str());
    // The null ends the list for readers that stop at it. Names registered after this call would
    // land behind it and stay unseen by them, hence registration first and a single call.
    m_buttonNames.push_back(nullptr);
    if (m_buttonNames8.empty())
        for (const auto& entry : m_buttonIndexByName8)
            m_buttonNames8.push_back(entry.first.c_str());
    m_buttonNames8.push_back(nullptr);
}

const std::vector<const char*>& InputDevice::getButtonNameList() { return m_buttonNames8; }
irr::f32 InputDevice::getAuxValue() { return 0.0f; }
irr::s32 InputDevice::getStandardButtonIndex(irr::s32) { return 0; }
irr::s32 InputDevice::getButtonOrder(irr::s32 buttonIndex) { return buttonIndex; }

irr::s32 InputDevice::padButtonOrder(irr::s32 standardIndex)
{
    // Indexed by the shared pad-button order: 0 left shoulder, 1 left trigger, 2 left stick
    // click, 3-6 pad left, up, down, right, 7 back, 8 start, 9 right stick click, 10 right
    // shoulder, 11 right trigger, 12-15 face buttons left, bottom, top, right.
    static const irr::s32 order[16] = {4, 5, 12, 8, 9, 10, 11, 14, 15, 13, 6, 7, 0, 1, 2, 3};
    // Standard index 13, the bottom face button, gives 1 and stands left of the left shoulder,
    // index 0, which gives 4. An index outside 0 to 15 gives 16 and sorts behind the rest.
    return standardIndex >= 0 && standardIndex < 16 ? order[standardIndex] : 16;
}

irr::s32 InputDevice::getConnectedPadCount()
{
    irr::s32 count = 0;
    const irr::s32 pads = getPadCount();
    for (irr::s32 i = 0; i < pads; ++i)
        if (isPadConnected(i))
            ++count;
    return count;
}

bool InputDevice::isPadConnected(irr::s32) { return true; }
bool InputDevice::isRemappable() { return true; }
InputDevice* InputDevice::getPairedDevice() { return m_pairedDevice; }
void InputDevice::setPairedDevice(InputDevice* device) { m_pairedDevice = device; }
bool InputDevice::canSwitchDevice(const InputBinding&) { return true; }
void InputDevice::drawOverlay() {}

void InputDevice::addButtonName(const wchar_t* name, irr::s32 index)
{
    if (!name)
        return;
    const irr::core::stringw wide(name);
    auto wideIt = m_buttonIndexByName.insert_or_assign(wide, index).first;
    // The list points at the key inside the map and not at the caller's text, which may therefore
    // be temporary.
    m_buttonNames.push_back(wideIt->first.c_str());
    auto narrowIt = m_buttonIndexByName8.insert_or_assign(narrow(wide), index).first;
    m_buttonNames8.push_back(narrowIt->first.c_str());
}

void InputDevice::setButtonIcon(irr::s32 index, const char* path) { m_buttonIcons[index] = path; }

irr::u32 getInputDeviceCount() { return listedDevices ? static_cast<irr::u32>(listedDevices->size()) : 0; }

InputDevice* getInputDevice(irr::u32 index)
{
    return listedDevices && index < listedDevices->size() ? (*listedDevices)[index] : nullptr;
}

InputDevice* findInputDeviceByName(const char* name)
{
    if (!name)
        return nullptr;
    if (!listedDevices)
        return nullptr;
    // Among devices of the same name, the one constructed first is found.
    for (InputDevice* device : *listedDevices)
        if (equalsIgnoringAsciiCase(narrow(device->getName()).c_str(), name))
            return device;
    return nullptr;
}

irr::core::stringw getInputDeviceName(InputDevice* device)
{
    // The pointer is compared with the list before it is followed, so one to a device already
    // destroyed gives the empty text.
    if (device && listedDevices
        && std::find(listedDevices->begin(), listedDevices->end(), device) != listedDevices->end())
        return device->getName();
    return irr::core::stringw();
}

void notifyInputDevices()
{
    // Walked by index: a frame allocates nothing, and a device list changed by an overlay
    // is not overrun.
    for (irr::u32 i = 0; i < getInputDeviceCount(); ++i)
        if (InputDevice* device = getInputDevice(i))
            device->drawOverlay();
}
