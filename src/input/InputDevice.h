#pragma once

// The base of every input device, the binding record that ties an action to a device's
// button or axis, and the global list of devices (in order of construction) through which
// the remapping file, the binding capture and the overlay drawing find them.

#include <irrString.h>
#include <irrTypes.h>

#include <map>
#include <vector>

// The state of one key or mouse button over the frame.
enum class ButtonState : irr::s32
{
    Up = 0,
    Held = 1,
    Pressed = 2,  // went down this frame
    Released = 3, // went up this frame
};

class InputDevice;

// A small value record; it never owns its device.
struct InputBinding
{
    InputBinding() = default;
    InputBinding(InputDevice* device, irr::s32 deviceIndex, irr::s32 buttonIndex)
        : device(device), deviceIndex(deviceIndex), buttonIndex(buttonIndex)
    {}

    InputDevice* device = nullptr; // null: unbound
    irr::s32 deviceIndex = 0;      // which pad, joystick or mouse of the device
    irr::s32 buttonIndex = 0;
    irr::s32 modifierButtonIndex = 0; // 0: none
    irr::s32 schemeIndex = 0;
    irr::f32 multiplier = 1.0f;
    irr::f32 param1 = 0.0f;
    irr::f32 param2 = 0.0f;
    irr::f32 param3 = 0.0f;
    irr::f32 param4 = 0.0f;
    bool useDeadZone = true;
    bool indexGiven = false; // the file named the button by index; it is written back so
    bool valid = true;       // off: dropped before the map is saved
    bool debug = false;
};

class InputDevice
{
public:
    // Appends itself to the end of the global device list.
    InputDevice();
    // Leaves the global device list; the devices behind it move up.
    virtual ~InputDevice();
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    // The binding's raw value: 1.0 or 0.0 for buttons, signed values for axes.
    virtual irr::f32 getValue(const InputBinding& binding) = 0;
    // True only in the frame in which the button went down.
    virtual bool wasPressed(const InputBinding& binding) = 0;
    // The lowest button that went down this frame, as a binding for pad 0.
    virtual bool captureBinding(InputBinding& out);
    // A NaN value counts as held.
    virtual bool isHeld(const InputBinding& binding);
    virtual irr::f32 getScaledValue(const InputBinding& binding);
    // Case-sensitive; -1 for an unknown name.
    virtual irr::s32 getButtonIndex(const wchar_t* name);
    // The first name of the index in ascending name order; null when it has none.
    virtual const wchar_t* getButtonName(irr::s32 index);
    virtual const char* getButtonIcon(irr::s32 index);
    virtual irr::s32 getDeviceType() = 0;
    virtual irr::core::stringw getName() = 0;
    virtual irr::core::stringw getDisplayName();
    virtual irr::core::stringw getRemapName();
    // Derived devices register their names and icons first, then call this.
    virtual void initButtonNames();
    // Null-terminated after initButtonNames: usable as enumeration literals.
    virtual const std::vector<const char*>& getButtonNameList();
    virtual irr::s32 getButtonCount() = 0;
    virtual irr::f32 getAuxValue();
    virtual irr::s32 getStandardButtonIndex(irr::s32 buttonIndex);
    // Where the button stands when two prompts are shown side by side: a lower order goes
    // left. The base keeps the index itself; pads put their face buttons first.
    virtual irr::s32 getButtonOrder(irr::s32 buttonIndex);
    virtual irr::s32 getPadCount() = 0;
    virtual irr::s32 getConnectedPadCount();
    virtual bool isPadConnected(irr::s32 pad);
    virtual bool hasMultiplePads() = 0;
    virtual bool supportsRumble() = 0;
    virtual bool isRemappable();
    virtual InputDevice* getPairedDevice();
    virtual void setPairedDevice(InputDevice* device);
    virtual bool canSwitchDevice(const InputBinding& binding);
    virtual void drawOverlay();

    // Stores the index under the name (replacing an earlier index) and appends the name to
    // both name lists, also when it was registered before.
    void addButtonName(const wchar_t* name, irr::s32 index);
    // path: a string literal; it is not copied.
    void setButtonIcon(irr::s32 index, const char* path);

protected:
    // The display order of a button of the shared pad-button order (getStandardButtonIndex):
    // the face buttons left to right (left, bottom, top, right), the shoulders and triggers
    // left to right, the pad's directions, the stick clicks, back and start; anything else last.
    static irr::s32 padButtonOrder(irr::s32 standardIndex);

private:
    InputDevice* m_pairedDevice = nullptr; // not owned
    // std::map keeps its nodes in place, so the name lists can point at the stored keys.
    std::map<irr::core::stringw, irr::s32> m_buttonIndexByName;
    std::vector<const wchar_t*> m_buttonNames;
    std::map<irr::core::stringc, irr::s32> m_buttonIndexByName8;
    std::vector<const char*> m_buttonNames8;
    std::map<irr::s32, const char*> m_buttonIcons;
};

// The global device list, in order of construction.
irr::u32 getInputDeviceCount();
InputDevice* getInputDevice(irr::u32 index);
// Ignores the case of ASCII letters; null when no device has the name.
InputDevice* findInputDeviceByName(const char* name);
// The device's name when it is listed, else the empty text.
irr::core::stringw getInputDeviceName(InputDevice* device);
// drawOverlay of every listed device, in list order.
void notifyInputDevices();
