/*
 * Carries out a trigger's user-interface step: it shows or hides a screen, opens an item picker or
 * a notice, displays text or starts the credits. execute stores the firing's context object and
 * then branches on the element. A picker answers later through onItemChosen, which resolves its
 * references from that context, writes the chosen text into a variable and then runs a trigger.
 * m_boxes keeps a reference to each picker, so its callback can be cut before the action is
 * destroyed. Which attributes are read and written depends on the element.
 */
#include "gameplay/ChangeUIAction.h"

#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/util/FileUtils.h"
#include "gameplay/PlayerObject.h"
#include "gui/GUIScreen.h"
#include "gui/InventoryDialogBox.h"
#include "gui/ScreenManager.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/NodeLabels.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/UserLevelPaths.h"
#include "scene/VariableObject.h"
#include "triggers/AttributeReading.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerServices.h"

#include <IAttributes.h>

#include <cwchar>

using namespace irr;

// The position of a word is the value of m_element, so the order must match the element
// enumeration; the null pointer ends the list.
const c8* const uiElementLiterals[] = {"Feeding Menu", "Journal",      "Scope",   "Tool Wheel", "Inventory",
                                       "Notice",       "Display Text", "Credits", "UI Element", nullptr};
const c8* const uiActionLiterals[] = {"Show", "Hide", "Set Text", nullptr};

namespace {

// The screen commands of the element kinds that map onto one.
constexpr int kFeedingCommand = 8;
constexpr int kJournalCommand = 9;
constexpr int kScopeCommand = 10;
constexpr int kToolWheelCommand = 12;

// The shorter list is used when writing elements other than "UI Element", which offer no "Set
// Text". Reading accepts the full list for all elements.
const c8* const kShowHideLiterals[] = {"Show", "Hide", nullptr};

// An absent attribute leaves the value as it was, so a partial set of attributes changes only what
// it names.
void readWide(io::IAttributes* in, const c8* name, core::stringw& value)
{
    if (in->existsAttribute(name))
        value = in->getAttributeAsStringW(name);
}

} // namespace

ChangeUIAction::ChangeUIAction(SceneObject* owner) : Action(owner)
{
    m_typeIndex = AT_CHANGE_UI;
    m_canUndo = true;
}

ChangeUIAction::~ChangeUIAction()
{
    // A picker still open answers nobody once its action has gone.
    for (DialogBox* box : m_boxes) {
        // The callback points at this action, so a box that others still hold would call into a
        // destroyed object. It is cleared before the drop because the drop may free the box.
        box->optionChosenCallback = {};
        box->drop();
    }
}

void ChangeUIAction::releaseClosedBoxes()
{
    // A count of 1 means that only this action still holds the box, so it has closed. Walking from
    // the back lets erase remove an element without shifting those still to be visited, and the
    // form of the condition stops at 0 without wrapping the unsigned index.
    for (size_t i = m_boxes.size(); i-- > 0;)
        if (m_boxes[i]->getReferenceCount() == 1) {
            m_boxes[i]->optionChosenCallback = {};
            m_boxes[i]->drop();
            m_boxes.erase(m_boxes.begin() + static_cast<std::ptrdiff_t>(i));
        }
}

void ChangeUIAction::execute(TriggerEventInfo& event)
{
    // Both numbers are checked before they index the literal tables. A valid pair logs "Change UI:
    // Show Journal", for example; an invalid one leaves its word out.
    const bool validElement = m_element >= 0 && m_element < ElementCount;
    const bool validMode = m_mode >= 0 && m_mode <= SetText;
    core::stringc message = "Change UI: ";
    message += validMode ? uiActionLiterals[m_mode] : "";
    if (validElement) {
        message += " ";
        message += uiElementLiterals[m_element];
    }
    logExecution(message.c_str(), nullptr);

    // Only the context object is kept, by handle: the picker may answer long after the firing.
    m_lastContext.set(event.contextObject);
    // Tells a firing without a context, where the answer falls back to the owner, from one whose
    // context has since gone, where onItemChosen gives up.
    m_lastHadContext = event.contextObject != nullptr;

    ScreenManager* screens = ScreenManager::getInstance();
    // Any mode other than Show, "Set Text" included, acts as hide for the screen commands below.
    const bool show = m_mode == Show;
    switch (m_element) {
    case FeedingMenu:
    case Journal:
    case Scope: {
        const int command = m_element == FeedingMenu ? kFeedingCommand
                            : m_element == Journal   ? kJournalCommand
                                                     : kScopeCommand;
        const bool screenUp = screens
                              && (screens->isJournalScreenVisible() || screens->isFeedingScreenVisible()
                                  || screens->isScopeScreenVisible());
        // Showing the journal or the scope always goes through the player, but the feeding menu
        // does so only while one of the three screens is up. With none up it opens directly, and
        // hiding is direct for all three.
        if (show && (screenUp || command != kFeedingCommand)) {
            // Player 0 opens it on its next tick, once the screen in front has gone.
            if (PlayerObject* player = runState().getPlayer(0))
                player->setPendingUiRequest(command);
        } else if (screens) {
            screens->setUIState(command, show);
        }
        // A feeding screen that must be finished keeps its player in: no going back from it.
        if (m_element == FeedingMenu && !m_allowBack && screens)
            if (GUIScreen* feeding = screens->findFeedingScreen())
                feeding->setBackEnabled(false);
        break;
    }
    case ToolWheel:
        if (screens)
            screens->setUIState(kToolWheelCommand, show);
        break;
    case Inventory: openInventory(); break;
    case Notice: openNotice(); break;
    case DisplayText:
        // The text comes from the title field; the body plays no part for this element.
        if (const TriggerServices& services = triggerServices(); services.showDisplayText)
            services.showDisplayText(m_title.c_str());
        break;
    // The credits roll during play until another part of the game removes them; the mode is
    // not consulted.
    case Credits:
        if (screens)
            screens->openCredits(true);
        break;
    // Nothing happens on screen for this element; execute only logs it and stores the context.
    case UIElement:
    default: break;
    }
}

void ChangeUIAction::openInventory()
{
    // Done at each opening, so references to closed pickers do not pile up over repeated firings.
    releaseClosedBoxes();
    std::wstring groups(m_inventoryGroupFilter.c_str());
    InventoryDialogBox* box =
        createInventoryDialogBox(m_inventoryCategory.c_str(), groups, L"", m_title.c_str(), m_body.c_str(), false);
    if (!box)
        return;
    // Compares the text key, not its translation, so the donation progress appears in every
    // language but only for a picker with exactly this title.
    if (m_title == L"$AlertDonationTitle") {
        LevelManager* levels = levelInfoManager();
        if (SaveManager* save = levels ? levels->getSaveManager() : nullptr) {
            SaveAttributeName progressKey("HodrickDonationsProgress");
            SaveAttributeName neededKey("HodrickDonationsNeeded");
            const int progress = save->getIntAttribute(SC_Save, progressKey);
            const int needed = save->getIntAttribute(SC_Save, neededKey);
            // A goal of 0 would mean dividing by zero, and a goal already reached needs no
            // progress line.
            if (needed != 0 && progress < needed) {
                wchar_t text[96];
                // The cast cuts the fraction off: 2 of 3 gives "66% (2/3)". The doubled percent
                // sign prints a single one.
                std::swprintf(text, sizeof(text) / sizeof(text[0]), L"%d%% (%d/%d)",
                              static_cast<int>(static_cast<float>(progress) / static_cast<float>(needed) * 100.f),
                              progress, needed);
                box->setBackInstructionText(text);
            }
        }
    }
    box->optionChosenCallback = Callback<const DialogBoxOption*, DialogBox*>(this, &ChangeUIAction::onItemChosen);
    box->setBackEnabled(m_allowBack);
    // This extra reference keeps the pointer in m_boxes valid after the picker closes;
    // releaseClosedBoxes or the destructor gives it back.
    box->grab();
    m_boxes.push_back(box);
}

// Opens a notice that reports nothing back, so it gets no callback and is not kept in m_boxes.
// Without a screen manager or its environment no box is made.
void ChangeUIAction::openNotice()
{
    ScreenManager* screens = ScreenManager::getInstance();
    if (!screens || !screens->getEnvironment())
        return;
    auto* box = new ClueDialogBox(nullptr, screens->getEnvironment(), m_title.c_str(), m_body.c_str());
    if (!m_imagePath.empty())
        box->setImage(std::string(m_imagePath.c_str()));
    box->setBackEnabled(m_allowBack);
    screens->pushScreen(box, nullptr);
    // Gives back the reference that new created. It has to stay the last step, as the box must not
    // be used here afterwards.
    box->drop();
}

void ChangeUIAction::onItemChosen(const DialogBoxOption* option, DialogBox* /*box*/)
{
    // Leaving without a choice counts as an answer too: the variable receives "Back" and the
    // trigger still runs.
    const wchar_t* text = (!option || option->index < 0) ? L"Back" : option->text.c_str();
    // References resolve from the firing's context object; when that has gone, from nothing.
    SceneObject* context = m_lastHadContext ? m_lastContext.get() : getOwner();
    if (!context)
        return;
    // The variable is written before the trigger runs, so whatever the trigger starts can already
    // read the new choice. A reference that finds no object of the expected class is skipped, and
    // the other is still handled.
    if (m_resultVariableReference.isSet())
        if (auto* variable =
                dynamic_cast<VariableObject*>(resolveObjectReference(context, m_resultVariableReference, SOT_VARIABLE)))
            variable->setValueFromText(text);
    if (m_onSelectTriggerReference.isSet())
        if (auto* trigger =
                dynamic_cast<TriggerObject*>(resolveObjectReference(context, m_onSelectTriggerReference, SOT_TRIGGER)))
            trigger->runTrigger();
}

// Only logs; the screens stay as they are.
void ChangeUIAction::reverse(TriggerEventInfo& /*event*/) { logExecution("Reverse UI", nullptr); }

// Writes only the attributes that the chosen element uses, so a notice carries a title, a body and
// an image path but no inventory fields.
void ChangeUIAction::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Action::serializeAttributes(out, options);
    out->addEnum("UIElement", m_element, uiElementLiterals);
    out->addEnum("UIAction", m_mode, m_element == UIElement ? uiActionLiterals : kShowHideLiterals);
    if (m_element == UIElement)
        out->addInt("UIElementID", m_elementId);
    if (m_element == FeedingMenu || m_element == Inventory)
        out->addBool("AllowBack", m_allowBack);
    if (m_element == Inventory) {
        out->addString("InventoryCategory", m_inventoryCategory.c_str());
        out->addString("InventoryGroupFilter", m_inventoryGroupFilter.c_str());
        addTextOfKind(out, "ResultVariableID", m_resultVariableReference.getText(), TextKind::Ids);
        addTextOfKind(out, "OnSelectTriggerID", m_onSelectTriggerReference.getText(), TextKind::Ids);
    }
    if (m_element == Inventory || m_element == Notice || m_element == DisplayText)
        out->addString("StringTitle", m_title.c_str());
    if (m_element == Inventory || m_element == Notice)
        out->addString("StringBody", m_body.c_str());
    if (m_element == Notice)
        addTextOfKind(out, "ImagePath", m_imagePath.c_str(), TextKind::Path);
}

void ChangeUIAction::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Action::deserializeAttributes(in, options);
    // Read ahead of the rest because the branches below depend on m_element.
    readEnumLiteral(in, "UIElement", uiElementLiterals, m_element);
    readEnumLiteral(in, "UIAction", uiActionLiterals, m_mode);
    // A negative mode would not be a valid index into the literal tables, so it becomes Show.
    if (m_mode < 0)
        m_mode = Show;
    if (in->existsAttribute("UIElementID"))
        m_elementId = in->getAttributeAsInt("UIElementID");
    readWide(in, "StringTitle", m_title);
    readWide(in, "StringBody", m_body);
    readBool(in, "AllowBack", m_allowBack);
    // These fields are reset when their attribute is absent, unlike the title and body, which keep
    // their old value. Reading a second picker therefore leaves no filter or reference of the
    // first behind.
    if (m_element == Inventory) {
        m_inventoryCategory =
            in->existsAttribute("InventoryCategory") ? in->getAttributeAsString("InventoryCategory") : core::stringc();
        m_inventoryGroupFilter = in->existsAttribute("InventoryGroupFilter")
                                     ? in->getAttributeAsStringW("InventoryGroupFilter")
                                     : core::stringw();
        m_resultVariableReference.clear();
        m_onSelectTriggerReference.clear();
        readReference(in, "ResultVariableID", m_resultVariableReference);
        readReference(in, "OnSelectTriggerID", m_onSelectTriggerReference);
        m_useScanned = in->existsAttribute("UseScanned") && in->getAttributeAsBool("UseScanned");
    }
    if (m_element == Notice && in->existsAttribute("ImagePath")) {
        const core::stringc path = in->getAttributeAsString("ImagePath");
        // A picture outside the content folders is refused (and logged); the old one stays.
        if (isAllowedLevelPath(path.c_str(), getSceneNodeLabel(getOwner(), true).c_str(), "ImagePath"))
            m_imagePath = path;
    }
}

// Ties AT_CHANGE_UI to a function that makes the action. The number must stay the one the
// constructor stores in m_typeIndex.
void registerChangeUIAction()
{
    registerActionType(AT_CHANGE_UI, [](SceneObject* owner) -> Action* { return new ChangeUIAction(owner); });
}
