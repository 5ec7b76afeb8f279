/*
 * Turns key events into one state per key that moves from Up through Pressed, Held and Released
 * back to Up. onEvent records changes, update closes the frame to further events, the queries read
 * the states, and endFrame moves each state on and opens the next frame. This order makes Pressed
 * and Released last for a single frame, and a pending flag keeps a tap shorter than a frame
 * visible. The rest registers the key names and icons under the same codes.
 */
#include "input/devices/KeyboardDevice.h"

#include "input/EventKeyCode.h"

#include <IEventReceiver.h>

#include <deque>
#include <string>

namespace {

// Used for the paths built at run time. KEY_ICON spells out the same folder, so the two have to
// change together.
constexpr const char* kIconFolder = "Content/Screens/Input/KeyboardMouse/Light/";

struct KeyName
{
    const wchar_t* name;
    irr::s32 code;
};

// Registration order matters: names that share a code are found by name, and the first
// in ascending name order answers for the code.
const KeyName kLeadingNames[] = {
    {L"KEY_LBUTTON", 1},  {L"KEY_RBUTTON", 2},     {L"KEY_CANCEL", 3},  {L"KEY_MBUTTON", 4},  {L"KEY_XBUTTON1", 5},
    {L"KEY_XBUTTON2", 6}, {L"KEY_BACK", 8},        {L"KEY_TAB", 9},     {L"KEY_CLEAR", 12},   {L"KEY_RETURN", 13},
    {L"KEY_SHIFT", 16},   {L"KEY_CONTROL", 17},    {L"KEY_MENU", 18},   {L"KEY_PAUSE", 19},   {L"KEY_CAPITAL", 20},
    {L"KEY_KANA", 21},    {L"KEY_HANGUEL", 21},    {L"KEY_HANGUL", 21}, {L"KEY_JUNJA", 23},   {L"KEY_FINAL", 24},
    {L"KEY_HANJA", 25},   {L"KEY_KANJI", 25},      {L"KEY_ESCAPE", 27}, {L"KEY_CONVERT", 28}, {L"KEY_NONCONVERT", 29},
    {L"KEY_ACCEPT", 30},  {L"KEY_MODECHANGE", 31}, {L"KEY_SPACE", 32},  {L"KEY_PRIOR", 33},   {L"KEY_NEXT", 34},
    {L"KEY_END", 35},     {L"KEY_HOME", 36},       {L"KEY_LEFT", 37},   {L"KEY_UP", 38},      {L"KEY_RIGHT", 39},
    {L"KEY_DOWN", 40},    {L"KEY_SELECT", 41},     {L"KEY_PRINT", 42},  {L"KEY_EXECUT", 43},  {L"KEY_SNAPSHOT", 44},
    {L"KEY_INSERT", 45},  {L"KEY_DELETE", 46},     {L"KEY_HELP", 47},
};

// The names are split into several tables because initButtonNames registers computed ranges
// between them: digits and letters come before this one, the numeric keypad after it.
const KeyName kMiddleNames[] = {
    {L"KEY_LWIN", 91},
    {L"KEY_RWIN", 92},
    {L"KEY_APPS", 93},
    {L"KEY_SLEEP", 95},
};

const KeyName kKeypadOperatorNames[] = {
    {L"KEY_MULTIPLY", 106}, {L"KEY_ADD", 107},     {L"KEY_SEPARATOR", 108},
    {L"KEY_SUBTRACT", 109}, {L"KEY_DECIMAL", 110}, {L"KEY_DIVIDE", 111},
};

const KeyName kTrailingNames[] = {
    {L"KEY_NUMLOCK", 144},  {L"KEY_SCROLL", 145},  {L"KEY_LSHIFT", 160}, {L"KEY_RSHIFT", 161}, {L"KEY_LCONTROL", 162},
    {L"KEY_RCONTROL", 163}, {L"KEY_LMENU", 164},   {L"KEY_RMENU", 165},  {L"KEY_OEM_1", 186},  {L"KEY_PLUS", 187},
    {L"KEY_COMMA", 188},    {L"KEY_MINUS", 189},   {L"KEY_PERIOD", 190}, {L"KEY_OEM_2", 191},  {L"KEY_OEM_3", 192},
    {L"KEY_OEM_4", 219},    {L"KEY_OEM_5", 220},   {L"KEY_OEM_6", 221},  {L"KEY_OEM_7", 222},  {L"KEY_OEM_8", 223},
    {L"KEY_OEM_AX", 225},   {L"KEY_OEM_102", 226}, {L"KEY_ATTN", 246},   {L"KEY_CRSEL", 247},  {L"KEY_EXSEL", 248},
    {L"KEY_EREOF", 249},    {L"KEY_PLAY", 250},    {L"KEY_ZOOM", 251},   {L"KEY_PA1", 253},    {L"KEY_OEM_CLEAR", 254},
};

struct KeyIcon
{
    irr::s32 code;
    const char* path;
};

// The folder has to be a literal here, since only literals are joined at compile time; kIconFolder
// could not take its place.
#define KEY_ICON(code, file)                                                                                           \
    {                                                                                                                  \
        code, "Content/Screens/Input/KeyboardMouse/Light/" file                                                        \
    }
// The left, right and general shift codes share one picture. Digits, letters and function keys are
// missing because their paths are built in initButtonNames.
const KeyIcon kFixedIcons[] = {
    KEY_ICON(1, "Keyboard_White_Mouse_Left.dds"),   KEY_ICON(2, "Keyboard_White_Mouse_Right.dds"),
    KEY_ICON(4, "Keyboard_White_Mouse_Middle.dds"), KEY_ICON(8, "Keyboard_White_Backspace_Alt.dds"),
    KEY_ICON(9, "Keyboard_White_Tab.dds"),          KEY_ICON(13, "Keyboard_White_Enter_Alt.dds"),
    KEY_ICON(16, "Keyboard_White_Shift.dds"),       KEY_ICON(160, "Keyboard_White_Shift.dds"),
    KEY_ICON(161, "Keyboard_White_Shift.dds"),      KEY_ICON(27, "Keyboard_White_Esc.dds"),
    KEY_ICON(32, "Keyboard_White_Space.dds"),       KEY_ICON(37, "Keyboard_White_Arrow_Left.dds"),
    KEY_ICON(38, "Keyboard_White_Arrow_Up.dds"),    KEY_ICON(39, "Keyboard_White_Arrow_Right.dds"),
    KEY_ICON(40, "Keyboard_White_Arrow_Down.dds"),  KEY_ICON(186, "Keyboard_White_Semicolon.dds"),
    KEY_ICON(187, "Keyboard_White_Plus.dds"),       KEY_ICON(188, "Keyboard_White_Mark_Left.dds"),
    KEY_ICON(189, "Keyboard_White_Minus.dds"),      KEY_ICON(190, "Keyboard_White_Mark_Right.dds"),
    KEY_ICON(192, "Keyboard_White_Tilda.dds"),
};
#undef KEY_ICON

// The icon paths built at run time (digits, letters, function keys). The device keeps
// pointers to them, so they live as long as the program.
const char* builtIconPath(const std::string& file)
{
    // Allocated once and kept, so the strings are not destroyed at program exit while a device may
    // still hold pointers to them.
    static std::deque<std::string>* paths = new std::deque<std::string>(); // never freed
    const std::string path = std::string(kIconFolder) + file;
    // A path that was built before is reused, so calling initButtonNames again, or for a second
    // device, does not make the list grow.
    for (const std::string& known : *paths)
        if (known == path)
            return known.c_str();
    paths->push_back(path); // a deque keeps its elements in place
    return paths->back().c_str();
}

// Released does not count as down, although getValue still answers 1 for a key in that state.
bool isDown(ButtonState state) { return state == ButtonState::Held || state == ButtonState::Pressed; }

} // namespace

KeyboardDevice::KeyboardDevice()
{
    // The array has no initial value in the class, so it must be filled before the first query.
    for (ButtonState& state : m_keyStates)
        state = ButtonState::Up;
}

void KeyboardDevice::initButtonNames()
{
    for (const KeyName& key : kLeadingNames)
        addButtonName(key.name, key.code);
    // The codes of digits and letters equal their character codes, so 53 gives L'0' + 5 and the
    // name KEY_KEY_5.
    for (irr::s32 code = 48; code <= 57; ++code) {
        irr::core::stringw name(L"KEY_KEY_");
        // The sum is an int; the cast makes it a single character again before it is appended.
        name.append(wchar_t(L'0' + (code - 48)));
        addButtonName(name.c_str(), code);
    }
    for (irr::s32 code = 65; code <= 90; ++code) {
        irr::core::stringw name(L"KEY_KEY_");
        name.append(wchar_t(L'A' + (code - 65)));
        addButtonName(name.c_str(), code);
    }
    for (const KeyName& key : kMiddleNames)
        addButtonName(key.name, key.code);
    // The number is the distance from 96: code 98 becomes KEY_NUMPAD2.
    for (irr::s32 code = 96; code <= 105; ++code)
        addButtonName((irr::core::stringw(L"KEY_NUMPAD") + irr::core::stringw(code - 96)).c_str(), code);
    for (const KeyName& key : kKeypadOperatorNames)
        addButtonName(key.name, key.code);
    // Code 112 becomes KEY_F1 and code 135 KEY_F24. The icons further down stop at code 123, which
    // is F12.
    for (irr::s32 code = 112; code <= 135; ++code)
        addButtonName((irr::core::stringw(L"KEY_F") + irr::core::stringw(code - 111)).c_str(), code);
    for (const KeyName& key : kTrailingNames)
        addButtonName(key.name, key.code);

    for (const KeyIcon& icon : kFixedIcons)
        setButtonIcon(icon.code, icon.path);
    // The prefix has to be a std::string: adding a char to a plain literal would move the pointer
    // instead of joining text.
    for (irr::s32 code = 48; code <= 57; ++code)
        setButtonIcon(code, builtIconPath(std::string("Keyboard_White_") + char('0' + (code - 48)) + ".dds"));
    for (irr::s32 code = 65; code <= 90; ++code)
        setButtonIcon(code, builtIconPath(std::string("Keyboard_White_") + char('A' + (code - 65)) + ".dds"));
    for (irr::s32 code = 112; code <= 123; ++code)
        setButtonIcon(code, builtIconPath("Keyboard_White_F" + std::to_string(code - 111) + ".dds"));

    InputDevice::initButtonNames();
}

bool KeyboardDevice::isRemappable()
{
    InputDevice* mouse = getPairedDevice();
    // Without a paired device the keys can be remapped.
    return !(mouse && mouse->hasMultiplePads());
}

bool KeyboardDevice::isModifierSatisfied(const InputBinding& binding) const
{
    const irr::s32 modifier = binding.modifierButtonIndex;
    // 0 stands for no modifier. A modifier outside the key range is never satisfied, which also
    // keeps the array access in bounds.
    if (modifier == 0)
        return true;
    return modifier > 0 && modifier < kKeyCount && m_keyStates[modifier] != ButtonState::Up;
}

irr::f32 KeyboardDevice::getValue(const InputBinding& binding)
{
    const irr::s32 key = binding.buttonIndex;
    // Only Up gives zero, so a key still answers 1 during the frame in which it is Released. The
    // range test has to stand before the array access.
    if (key < 1 || key >= kKeyCount || m_keyStates[key] == ButtonState::Up)
        return 0.0f;
    return isModifierSatisfied(binding) ? 1.0f : 0.0f;
}

bool KeyboardDevice::wasPressed(const InputBinding& binding)
{
    const irr::s32 key = binding.buttonIndex;
    // The modifier must already be down in the frame of the key's press. If it follows later, the
    // key is Held by then and the binding does not fire.
    if (key < 0 || key >= kKeyCount || !isModifierSatisfied(binding))
        return false;
    return m_keyStates[key] == ButtonState::Pressed;
}

bool KeyboardDevice::onEvent(const irr::SEvent& event)
{
    if (event.EventType != irr::EET_KEY_INPUT_EVENT || m_frameUpdated)
        return false;
    // The array ends at code 254, so 255 and anything above it is dropped.
    const irr::u32 key = eventKeyCode(event.KeyInput);
    if (key >= static_cast<irr::u32>(kKeyCount))
        return false;
    ButtonState& state = m_keyStates[key];
    // A down event leaves Held as it is and turns Up, Released and Pressed into Pressed. For down
    // and up within one frame, the key stays Pressed with a release pending, endFrame makes it
    // Released, and the next endFrame makes it Up.
    if (event.KeyInput.PressedDown) {
        // The keyboard's auto-repeat keeps a held key held; a key released and pressed
        // again within one frame is pressed once more.
        state = state == ButtonState::Held ? ButtonState::Held : ButtonState::Pressed;
        // A new down event cancels the pending release; otherwise endFrame would turn a key that
        // is down again into Released.
        m_releasePending[key] = false;
    } else if (state == ButtonState::Pressed) {
        // No tick has seen this press yet: keep it for the next one.
        m_releasePending[key] = true;
    } else if (state != ButtonState::Up) {
        // Reached from Held or Released; an up event for a key that is Up changes nothing.
        state = ButtonState::Released;
    }
    return false;
}

void KeyboardDevice::endFrame()
{
    // Lets onEvent accept key events again, which update had stopped.
    m_frameUpdated = false;
    for (int key = 0; key < kKeyCount; ++key) {
        ButtonState& state = m_keyStates[key];
        // The chain moves each key by one step per frame. Separate tests in place of the else
        // could carry a key from Pressed through Released to Up in a single call.
        if (state == ButtonState::Pressed)
            state = m_releasePending[key] ? ButtonState::Released : ButtonState::Held;
        else if (state == ButtonState::Released)
            state = ButtonState::Up;
        m_releasePending[key] = false;
    }
}

void KeyboardDevice::reset()
{
    // A key that is still physically held counts as newly pressed at its next down event, for
    // example an auto-repeat, because its state starts from Up again.
    for (ButtonState& state : m_keyStates)
        state = ButtonState::Up;
    // A flag left over from before the reset would otherwise cut short the next press of its key.
    for (bool& pending : m_releasePending)
        pending = false;
}

ButtonState KeyboardDevice::getKeyState(irr::u32 key) const
{
    // Higher bits are ignored: 0x141 is read as 0x41, key 65. After the mask, 255 is the one value
    // outside the array, and it answers Up.
    key &= 0xFF;
    return key < static_cast<irr::u32>(kKeyCount) ? m_keyStates[key] : ButtonState::Up;
}

bool KeyboardDevice::isKeyDown(irr::u32 key) const { return isDown(getKeyState(key)); }
bool KeyboardDevice::wasKeyPressed(irr::u32 key) const { return getKeyState(key) == ButtonState::Pressed; }
// True for one frame after a release. After a tap within a single frame, that is the frame
// following the press.
bool KeyboardDevice::wasKeyReleased(irr::u32 key) const { return getKeyState(key) == ButtonState::Released; }
