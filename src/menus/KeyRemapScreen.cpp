#include "menus/KeyRemapScreen.h"

#include "core/RunState.h"
#include "core/Settings.h"
#include "core/language/LanguageManager.h"
#include "core/log/Log.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIMenuList.h"
#include "gui/GUIOptionCycle.h"
#include "gui/GUIRemapRow.h"
#include "gui/ScreenManager.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/KeyboardDevice.h"
#include "input/devices/MouseDevice.h"

#include <IGUIButton.h>

using irr::s32;
using irr::core::position2di;
using irr::core::recti;

namespace {

irr::core::stringw localized(s32 id)
{
    LanguageManager* languages = LanguageManager::getInstance();
    return languages ? languages->getStringLiteral(id) : irr::core::stringw();
}

// The action's text of the language ("$Control" and the name without blanks); the name itself
// where the language has no text for it, so that no heading stays blank.
irr::core::stringw actionPromptText(const irr::core::stringc& name)
{
    irr::core::stringw key = L"$Control";
    for (irr::u32 i = 0; i < name.size(); ++i)
        if (name[i] != ' ')
            key.append(static_cast<wchar_t>(static_cast<unsigned char>(name[i])));
    if (LanguageManager* languages = LanguageManager::getInstance())
        if (const irr::core::stringw& text = languages->getLocalizedText(key.c_str()); !text.empty())
            return text;
    return irr::core::stringw(name.c_str());
}

// The selector offers a device when the player can bind its buttons now: connected, and
// remappable (the keyboard and its paired mouse share one entry unless several mice are
// plugged in; touch screens and motion controllers never capture a binding).
bool isListed(InputDevice* device) { return device && device->isRemappable() && device->getConnectedPadCount() > 0; }

s32 deviceIndexOf(const InputDevice* device)
{
    for (irr::u32 i = 0; i < getInputDeviceCount(); ++i)
        if (getInputDevice(i) == device)
            return static_cast<s32>(i);
    return -1;
}

} // namespace

KeyRemapScreen::KeyRemapScreen(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, bool isFrontEnd)
    : GUIMenuScreen(parentScreen, environment, false, false, kMenuWidth), m_isFrontEnd(isFrontEnd)
{
    setName("KeyRemapScreen");
    setLetsGameRun(isFrontEnd);
    setMenuInputFlag(isFrontEnd);
    setIntroDuration(0.0f);
    open();
    setOptionHeight(scaled(kOptionHeight));
}

KeyRemapScreen::~KeyRemapScreen()
{
    for (irr::gui::IGUIElement* element : m_retired)
        element->drop();
}

InputActionMap* KeyRemapScreen::actionMap()
{
    InputManager* input = InputManager::getInstance();
    return input ? input->getActionMap(0, 0) : nullptr;
}

void KeyRemapScreen::open()
{
    setFocusedElement(nullptr);
    if (m_optionList)
        m_optionList->clear();
    setOptionHeight(scaled(kOptionHeight));
    createLayout(1);
    createBackButton();
    setTitle(localized(kTitleString).c_str());
    buildContents();
    if (m_optionList)
        m_optionList->arrangeRows();
    linkNavigation();
    if (m_optionList)
        m_optionList->setCentreArrows(true);
    // The base's pass only: a device switch or a removal must not run inside a rebuild that
    // the old selector's own handler started.
    GUIMenuScreen::OnPostRender(runState().getTimeMs());
}

void KeyRemapScreen::buildContents()
{
    InputActionMap* map = actionMap();
    if (!m_optionList)
        return;
    const s32 h = getOptionHeight();
    const position2di first = m_optionList->getRowPosition(0);

    // The old selector may be the one whose change rebuilds the page: it only hides now.
    if (m_deviceSelector)
        retire(m_deviceSelector);
    m_deviceSelector = new GUIOptionCycle(
        this, Environment, this, -1, recti(first - position2di(0, h * 3 / 2), irr::core::dimension2di(scaled(150), h)));
    m_deviceSelector->drop();
    m_deviceSelector->setCaption(localized(kSelectorString).c_str());
    if (irr::gui::IGUIFont* font = getNamedFont("MenuSmall"))
        m_deviceSelector->setTextFont(font);
    for (irr::u32 i = 0; i < getInputDeviceCount(); ++i)
        if (InputDevice* device = getInputDevice(i); isListed(device))
            m_deviceSelector->addValue(device->getRemapName().c_str(), static_cast<s32>(i));
    if (m_selectedDevice == -1) {
        m_selectedDevice = m_deviceSelector->getValue();
        m_requestedDevice = m_selectedDevice;
    }
    m_deviceSelector->selectValue(m_selectedDevice);
    m_deviceSelector->valueChanged.addHandler(this, &KeyRemapScreen::onDeviceChanged);

    // The back prompt rises with the selector, from where it first stood on every rebuild.
    if (m_backButton) {
        if (!m_backPromptPlaced) {
            m_backPromptHome = m_backButton->getRelativePosition();
            m_backPromptPlaced = true;
        }
        m_backButton->setRelativePosition(m_backPromptHome - position2di(0, h * 3 / 2));
    }

    if (!map)
        return;
    InputDevice* selected = m_selectedDevice >= 0 ? getInputDevice(static_cast<irr::u32>(m_selectedDevice)) : nullptr;
    InputDevice* paired = selected ? selected->getPairedDevice() : nullptr;
    irr::gui::IGUIFont* small = getNamedFont("MenuSmall");
    const s32 actions = map->getActionCount();
    for (s32 action = 0; action < actions; ++action) {
        const irr::core::stringc name = map->getActionName(action);
        // The map's unnamed entry ends its name list; it is no action a player can bind.
        if (name.empty())
            continue;
        auto* heading = new GUIRemapButton(
            this, action, actionPromptText(name).c_str(), small, Environment, m_optionList, -1,
            recti(position2di(-getOptionWidth() - 100, -h - 100), irr::core::dimension2di(getOptionWidth(), h)));
        if (GUIFreeTypeText* label = heading->getLabelText())
            label->move(position2di(-scaled(15), 0));
        heading->addRequested.addHandler(this, &KeyRemapScreen::onAddBinding);
        appendOption(heading);
        heading->drop();
        const irr::u32 count = map->getBindingCount(action);
        for (irr::u32 j = 0; j < count; ++j) {
            InputBinding* binding = map->getBinding(action, j);
            if (!binding || !binding->device || !binding->valid || !selected)
                continue;
            if (binding->device != selected && binding->device != paired)
                continue;
            appendOption(makeRow(heading, action, binding));
        }
    }
}

GUIRemapRow* KeyRemapScreen::makeRow(GUIRemapButton* heading, s32 action, InputBinding* binding)
{
    const s32 h = getOptionHeight();
    auto* row = new GUIRemapRow(
        this, heading, action, binding, Environment, m_optionList, -1,
        recti(position2di(-scaled(kRowWidth) - 100, -h - 100), irr::core::dimension2di(scaled(kRowWidth), h)));
    row->setFont(getNamedFont("MenuSmall"));
    row->bindingChanged.addHandler(this, &KeyRemapScreen::onBindingCaptured);
    row->deleteRequested.addHandler(this, &KeyRemapScreen::onRowDeleted);
    row->drop(); // the list holds it as its child
    return row;
}

void KeyRemapScreen::linkNavigation()
{
    if (!m_optionList)
        return;
    m_optionList->linkRows(true, false, nullptr, false);
    auto* firstRow = dynamic_cast<GUIButton*>(m_optionList->getRow(0));
    if (m_deviceSelector) {
        // The back prompt is the engine's plain button: it takes no menu neighbours.
        m_deviceSelector->setNeighbour(MenuDown, firstRow ? firstRow : static_cast<GUIButton*>(m_optionList));
        if (firstRow)
            firstRow->setNeighbour(MenuUp, m_deviceSelector);
        setFocusedElement(m_deviceSelector);
    }
}

bool KeyRemapScreen::isCapturing() const
{
    for (s32 i = 0; m_optionList && i < m_optionList->getRowCount(); ++i) {
        auto* row = dynamic_cast<GUIRemapRow*>(m_optionList->getRow(i));
        if (row && row->isWaiting())
            return true;
    }
    return false;
}

void KeyRemapScreen::back(irr::gui::IGUIElement*)
{
    // Back while a row waits would be the button the row is waiting for.
    if (isCapturing() || isClosing())
        return;
    startOutro(m_outroDuration);
    if (InputActionMap* map = actionMap())
        map->save();
    ScreenManager* manager = ScreenManager::getInstance();
    if (manager && manager->getServices().playSound)
        manager->getServices().playSound(kBackSound);
}

void KeyRemapScreen::close()
{
    if (Settings* settings = Settings::getInstance())
        settings->save();
    GUIMenuScreen::close();
}

void KeyRemapScreen::onAddBinding(GUIRemapButton* heading) { addBindingRow(heading); }

GUIRemapRow* KeyRemapScreen::addBindingRow(GUIRemapButton* heading)
{
    InputActionMap* map = actionMap();
    const s32 index = indexOfOption(heading);
    if (!map || !heading || index < 0)
        return nullptr;
    InputDevice* device = m_selectedDevice >= 0 ? getInputDevice(static_cast<irr::u32>(m_selectedDevice)) : nullptr;
    InputBinding binding(device, 0, 0);
    binding.valid = false;
    InputBinding* stored = map->addBinding(heading->getActionIndex(), binding);
    if (!stored) {
        logFormat("Warning: no binding could be added to the action %d.", heading->getActionIndex());
        return nullptr;
    }
    GUIRemapRow* row = makeRow(heading, heading->getActionIndex(), stored);
    row->move(position2di(-10000, 0));
    row->clickedEvent.fire(row);
    insertOption(row, index + 1);
    m_optionList->arrangeRows();
    setFocusedElement(row);
    return row;
}

void KeyRemapScreen::onBindingCaptured(GUIRemapRow* row)
{
    const InputBinding* binding = row ? row->getBinding() : nullptr;
    if (!binding || !binding->device)
        return;
    const s32 index = deviceIndexOf(binding->device);
    if (index >= 0 && index == m_selectedDevice)
        return;
    // A device the selector does not offer switches nothing, except the mouse, which stands
    // for its keyboard; without a listed keyboard the page stays where it is.
    InputManager* input = InputManager::getInstance();
    if (index >= 0 && isListed(binding->device)) {
        m_requestedDevice = index;
    } else if (input && binding->device == input->getMouse()) {
        InputDevice* keyboard = input->getKeyboard();
        const s32 keyboardIndex = deviceIndexOf(keyboard);
        if (keyboardIndex >= 0 && isListed(keyboard))
            m_requestedDevice = keyboardIndex;
    }
}

void KeyRemapScreen::onRowDeleted(GUIRemapRow* row)
{
    // The row runs this from its own delete icon's click: it leaves the list and hides now
    // and leaves the GUI a frame later.
    const s32 index = indexOfOption(row);
    if (index < 0)
        return;
    const bool focused = getFocusedElement() == row;
    removeOption(row);
    retire(row);
    linkNavigation();
    if (focused)
        setFocusedElement(m_optionList->getRow(index - 1));
}

void KeyRemapScreen::retire(irr::gui::IGUIElement* element)
{
    element->setVisible(false);
    element->setEnabled(false);
    element->grab();
    m_retired.push_back(element);
}

void KeyRemapScreen::removeRetired()
{
    std::vector<irr::gui::IGUIElement*> retired;
    retired.swap(m_retired);
    for (irr::gui::IGUIElement* element : retired) {
        element->remove();
        element->drop();
    }
}

void KeyRemapScreen::onDeviceChanged(s32 value)
{
    m_selectedDevice = value;
    m_requestedDevice = value;
    if (InputActionMap* map = actionMap())
        map->removeInvalidBindings();
    open();
}

void KeyRemapScreen::OnPostRender(irr::u32 timeMs)
{
    GUIMenuScreen::OnPostRender(timeMs);
    removeRetired();
    if (m_optionList && m_optionList->getScrollOffset() == 1 && m_optionList->getCurrentRow() == 1) {
        // The window keeps the first heading in sight while the second row has the focus.
        m_optionList->setScrollOffset(0);
        m_optionList->arrangeRows();
    }
    if (m_requestedDevice != m_selectedDevice) {
        m_selectedDevice = m_requestedDevice;
        if (InputActionMap* map = actionMap())
            map->removeInvalidBindings();
        open();
    }
}
