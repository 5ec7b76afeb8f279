/*
 * Gives the option pages their shared build, rows, dialogs and way out. A concrete page calls
 * open(), which makes the frame and then lets buildContents() add rows; every add function places
 * its row by m_rowCount and registers it through addOptionRow(), which moves the count on. Dialogs
 * are remembered in m_dialogs until their choice arrives and selects the action to run. Leaving
 * goes from back() through the outro to close(), where the settings are saved.
 */
#include "menus/OptionPage.h"

#include "core/DeviceAccess.h"
#include "core/Settings.h"
#include "core/language/LanguageManager.h"
#include "gui/DialogBox.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIMenuList.h"
#include "gui/GUIOptionCycle.h"
#include "gui/GUIOptionSlider.h"
#include "gui/GUITextButton.h"
#include "gui/ScreenManager.h"
#include "menus/MenuDialogs.h"
#include "menus/MenuScreens.h"

#include <IrrlichtDevice.h>

using irr::s32;
using irr::core::position2di;
using irr::core::recti;

OptionPage::OptionPage(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, bool isFrontEnd,
                       s32 titleString, s32 menuWidth)
    : GUIMenuScreen(parentScreen, environment, false, false, menuWidth), m_titleString(titleString),
      m_isFrontEnd(isFrontEnd)
{
    setLetsGameRun(isFrontEnd);
    setMenuInputFlag(isFrontEnd);
    setIntroDuration(0.0f);
    setDeleteOnClose(true);
}

irr::core::stringw OptionPage::text(s32 id)
{
    LanguageManager* languages = LanguageManager::getInstance();
    return languages ? languages->getStringLiteral(id) : irr::core::stringw();
}

irr::u32 OptionPage::deviceTime()
{
    irr::IrrlichtDevice* device = getGameDevice();
    return device ? device->getTimer()->getTime() : 0;
}

void OptionPage::open()
{
    createLayout(1);
    createBackButton();
    setTitle(titleText().c_str());
    // Both restart before the rows are built: the first row must land at position 0, and m_headers
    // must not keep pointers from an earlier build.
    m_rowCount = 0;
    m_headers.clear();
    buildContents();
    if (m_optionList)
        m_optionList->arrangeRows();
    selectInitialFocus(nullptr);
    OnPostRender(deviceTime());
}

void OptionPage::activate()
{
    setDeleteOnClose(true);
    GUIMenuScreen::activate();
}

void OptionPage::setInteractive(bool interactive)
{
    // The base call comes first, so whatever state it gives the headings is overridden by the
    // loop.
    GUIMenuScreen::setInteractive(interactive);
    for (GUIMenuButton* header : m_headers)
        header->setEnabled(false);
}

void OptionPage::back(irr::gui::IGUIElement*)
{
    // A repeated back input during the outro must not start it again or replay the sound.
    if (isClosing())
        return;
    startOutro(m_outroDuration);
    playUISoundById(getCloseSoundId());
}

void OptionPage::close()
{
    // Saving comes before either way out, so a restarted game can read the new values.
    if (Settings* settings = Settings::getInstance())
        settings->save();
    // An in-game page closes normally even when needsRestart() is true. In the front end the base
    // close is skipped, as the restart ends the run.
    if (m_isFrontEnd && needsRestart()) {
        if (menuServices().requestRestart)
            menuServices().requestRestart();
        return;
    }
    GUIMenuScreen::close();
}

// ---- rows ------------------------------------------------------------------------------------

recti OptionPage::rowRect(s32 row, s32 width) const
{
    // The column follows the first option's left edge; before there is one, the list's own X is
    // used.
    recti first;
    const s32 x = getOptionRect(0, first) ? first.UpperLeftCorner.X : getListX();
    // With a reference height of 720 and scaled() changing nothing, row 0 starts at 720 - 585 =
    // 135 and row 2 at 135 + 2 * 36 = 207. The scaled height is multiplied by the row, so each row
    // starts exactly where the one before it ends.
    const s32 y = getReferenceHeight() - scaled(kFirstRowAboveBottom) + row * scaled(kRowHeight);
    return recti(position2di(x, y), irr::core::dimension2di(width > 0 ? width : getOptionWidth(), scaled(kRowHeight)));
}

// Rows made elsewhere must come through here too, or the next rowRect(m_rowCount, ...) would place
// a row on top of them.
void OptionPage::addOptionRow(irr::gui::IGUIElement* row)
{
    if (!row)
        return;
    appendOption(row);
    ++m_rowCount;
}

// Asks the list itself rather than m_rowCount, which only serves to place new rows.
s32 OptionPage::getRowCount() const { return m_optionList ? m_optionList->getRowCount() : 0; }

irr::gui::IGUIElement* OptionPage::getRow(s32 index) const
{
    return m_optionList && index >= 0 && index < m_optionList->getRowCount() ? m_optionList->getRow(index) : nullptr;
}

GUIOptionCycle* OptionPage::addCycleRow(s32 labelId, s32 descriptionId, s32 width)
{
    // The temporary strings live until the end of this statement, so their pointers stay valid
    // throughout the call.
    return addCycleRow(text(labelId).c_str(), descriptionId > 0 ? text(descriptionId).c_str() : nullptr, width);
}

GUIOptionCycle* OptionPage::addCycleRow(const wchar_t* label, const wchar_t* description, s32 width)
{
    if (!m_optionList)
        return nullptr;
    auto* cycle = new GUIOptionCycle(this, Environment, m_optionList, -1, rowRect(m_rowCount, scaled(width)));
    cycle->setCaption(label ? label : L"");
    if (description && *description)
        cycle->setToolTipText(description);
    if (irr::gui::IGUIFont* font = getNamedFont("MenuSmall"))
        cycle->setTextFont(font);
    addOptionRow(cycle);
    cycle->drop(); // the list holds it as its child
    return cycle;
}

void OptionPage::addOffOn(GUIOptionCycle* cycle) { addChoices(cycle, {{kOffText, 0}, {kOnText, 1}}); }

void OptionPage::addChoices(GUIOptionCycle* cycle, std::initializer_list<std::pair<s32, s32>> choices)
{
    // addCycleRow() gives null without an option list, so a page may pass its result straight on.
    if (!cycle)
        return;
    for (const auto& [textId, value] : choices)
        cycle->addValue(text(textId).c_str(), value);
}

GUIOptionSlider* OptionPage::addSliderRow(s32 labelId, s32 descriptionId, s32 width, s32 minimum, s32 maximum,
                                          s32 value)
{
    if (!m_optionList)
        return nullptr;
    auto* slider = new GUIOptionSlider(this, Environment, m_optionList, -1, rowRect(m_rowCount, scaled(width)));
    slider->setCaption(text(labelId).c_str());
    if (descriptionId > 0)
        slider->setToolTipText(text(descriptionId).c_str());
    if (irr::gui::IGUIFont* font = getNamedFont("MenuSmall"))
        slider->setTextFont(font);
    // The range is in place before the value is set. The page gets the slider only on return, so
    // it cannot have attached a handler that this value would fire.
    slider->setRange(minimum, maximum);
    slider->setValue(value);
    addOptionRow(slider);
    slider->drop();
    return slider;
}

GUIMenuButton* OptionPage::addButtonRow(const wchar_t* label, s32 descriptionId, s32 width, const char* fontName)
{
    if (!m_optionList)
        return nullptr;
    // The cycles' and sliders' font: a row is only as high as that font's line.
    irr::gui::IGUIFont* font = getNamedFont(fontName ? fontName : "MenuSmall");
    // If the named font is missing, the menu's option font is used. A width of 0 or less goes to
    // rowRect() as 0, which then takes the option width.
    auto* button = new GUIMenuButton(this, label ? label : L"", font ? font : m_optionFont, Environment, m_optionList,
                                     -1, rowRect(m_rowCount, width > 0 ? scaled(width) : 0));
    button->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
    if (descriptionId > 0)
        button->setToolTipText(text(descriptionId).c_str());
    addOptionRow(button);
    button->drop();
    return button;
}

GUIMenuButton* OptionPage::addHeaderRow(s32 labelId)
{
    GUIMenuButton* header = addButtonRow(text(labelId).c_str(), 0, 0);
    if (!header)
        return nullptr;
    header->setEnabled(false);
    // Remembered so that setInteractive() can disable it again whenever the page wakes.
    m_headers.push_back(header);
    header->moveContentX(-scaled(10));
    if (GUIButton* highlight = header->getHighlight())
        highlight->setVisible(false);
    return header;
}

// ---- dialogs ---------------------------------------------------------------------------------

NoticeDialogBox* OptionPage::pushConfirmation(s32 bodyId, std::function<void()> onConfirm)
{
    return pushDialog(makeConfirmationBox(this, Environment, bodyId), std::move(onConfirm), true);
}

NoticeDialogBox* OptionPage::pushNotice(s32 bodyId, std::function<void()> onChosen)
{
    return pushDialog(makeNoticeBox(this, Environment, bodyId), std::move(onChosen), false);
}

// Takes over the caller's reference to the box and drops it on both paths. The returned pointer is
// borrowed and may be null.
NoticeDialogBox* OptionPage::pushDialog(NoticeDialogBox* box, std::function<void()> action, bool confirmOnly)
{
    ScreenManager* manager = ScreenManager::getInstance();
    if (!box)
        return nullptr;
    if (!manager) {
        box->drop();
        return nullptr;
    }
    // Recorded before the push, so that onDialogChosen() can match the box to its action as soon
    // as a choice comes.
    m_dialogs.push_back({box, std::move(action), confirmOnly});
    box->optionChosenEvent.addHandler(this, &OptionPage::onDialogChosen);
    manager->pushScreen(box, this);
    box->drop();
    return box;
}

void OptionPage::onDialogChosen(const DialogBoxOption*, DialogBox* box)
{
    for (auto it = m_dialogs.begin(); it != m_dialogs.end(); ++it) {
        if (it->box != box)
            continue;
        // The entry is moved out and erased before its action runs, because the action may push
        // another dialog, and growing or shrinking the vector would invalidate the iterator.
        PendingDialog pending = std::move(*it);
        m_dialogs.erase(it);
        // Declining a confirmation gives index 1, so its entry is gone and nothing runs; a notice
        // runs its action whichever index was chosen.
        if (pending.action && (!pending.confirmOnly || box->getChosenIndex() == 0))
            pending.action();
        return;
    }
}
