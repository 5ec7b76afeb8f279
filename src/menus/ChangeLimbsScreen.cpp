/*
 * Lets the player move a marker between the resident's body parts and confirm one for the creature
 * the screen was opened with. OnEvent only notes the menu directions; update then runs each tick,
 * first moving the marker through navigate and afterwards reading confirm and back. The hovered
 * and selected parts live in the FeedingScreen, which is fetched anew on use because it can
 * disappear while this screen is open. The static functions work out rows, neighbours and the
 * first part from plain snapshots (MarkerLayout, PartFacts), so they need neither screen nor
 * resident. Select mode decides which parts may be chosen, what confirming does and where leaving
 * leads.
 */
#include "menus/ChangeLimbsScreen.h"

#include "content/scene/DefinitionCache.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "gameplay/BlorvinObject.h"
#include "gameplay/PlayerAccess.h"
#include "gameplay/PlayerServices.h"
#include "gameplay/QuestManager.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIMenuList.h"
#include "input/EventKeyCode.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"
#include "input/devices/TouchDevice.h"
#include "levels/DeveloperTools.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"
#include "menus/FeedingAccess.h"
#include "menus/FeedingScreen.h"

#include <IGUIButton.h>

#include <cstdlib>

using namespace irr;

namespace {

// Points to the screen constructed last; the pointer does not own it.
ChangeLimbsScreen* s_instance = nullptr;

constexpr u32 kMenuUp = 1000;
constexpr u32 kMenuDown = 1001;
constexpr u32 kMenuLeft = 1002;
constexpr u32 kMenuRight = 1003;
// The hidden placeholder rows: they keep the menu machinery (focus, back) alive.
constexpr const wchar_t* kPlaceholderOptions = L"Head;Nose;Body;RArm;LLeg";

// The left button went down this tick, or a finger is on the screen.
bool pointerPressed()
{
    InputManager* input = InputManager::getInstance();
    if (!input)
        return false;
    if (MouseDevice* mouse = input->getMouse(); mouse && mouse->wasLeftButtonPressed())
        return true;
    TouchDevice* touch = input->getTouch();
    return touch && touch->findLeftSideTouch(1.0f, 0) != nullptr;
}

bool isSlot(int slot) { return slot >= 0 && slot < ChangeLimbsScreen::kSlotCount; }

} // namespace

ChangeLimbsScreen::ChangeLimbsScreen(GUIScreen* parent, gui::IGUIEnvironment* environment, BlorvinObject* resident,
                                     const char* creatureDefinition, bool flag)
    : ResidentMenuScreen(parent, environment, resident, flag),
      m_creaturePath(creatureDefinition ? creatureDefinition : "")
{
    s_instance = this;
    setName("ChangeLimbsScreen");
    logMessage("Entering Select Limbs Screen...", ELL_INFORMATION);

    setInGame(true);
    setBackEnabled(true);
    setMenuInputFlag(true);
    setLetsGameRun(true);
    setLayoutMode(0);
    setID(-1);
    // The durations come before startIntro below, which is handed m_introDuration.
    setIntroDuration(kSeconds);
    setOutroDuration(kSeconds);
    // The menu directions move the marker: the hidden rows are linked to no neighbour, so a
    // direction on the focused row goes on up to this screen instead of to another row.
    m_linkVertical = false;
    m_linkHorizontal = false;
    startIntro(m_introDuration);
    // Called from the constructor, so this class's open runs even if a derived class overrides it.
    // The leg-only mode and the icon text are filled in only afterwards, and open must not depend
    // on them.
    open();

    // The markers are the screen: the menu stays for focus and back but out of sight.
    moveMenuFrameAway();

    // Read once, so a quest that changes state while the screen is open does not change the mode.
    m_legOnlyMode = readLegOnlyMode();
    if (!m_creaturePath.empty())
        m_iconText = core::stringw(L"/e[") + getFileBaseName(core::stringw(m_creaturePath.c_str())) + L"]/e ";
}

ChangeLimbsScreen::~ChangeLimbsScreen()
{
    logMessage("Exiting Select Limbs Screen...", ELL_INFORMATION);
    // A newer screen may have registered itself before this one is destroyed; its entry must stay.
    if (s_instance == this)
        s_instance = nullptr;
}

ChangeLimbsScreen* ChangeLimbsScreen::getInstance() { return s_instance; }

// The quest's name comes from the player definition's SelectLimbQuest attribute. If the
// definition, its attributes, the quest manager or the name is missing, the normal rules apply.
bool ChangeLimbsScreen::readLegOnlyMode()
{
    DefinitionCache* definitions = playerDefinitions();
    Definition* player = definitions ? definitions->get(FeedingScreen::kPlayerDefinition) : nullptr;
    QuestManager* quests = feedingQuests();
    if (!player || !player->attributes || !quests)
        return false;
    const core::stringc quest = player->attributes->getAttributeAsString("SelectLimbQuest");
    if (quest.empty())
        return false;
    const int state = quests->getQuestState(quest.c_str());
    // With whole-number states this means 2 or 3.
    return state > 1 && state < 4;
}

bool ChangeLimbsScreen::OnEvent(const SEvent& event)
{
    // The presses are kept as flags until navigate uses them, so repeated presses of one direction
    // within a tick count as one move. The event still goes on to the base class.
    if (event.EventType == EET_KEY_INPUT_EVENT && event.KeyInput.PressedDown && isActiveScreen() && isShown()) {
        switch (eventKeyCode(event.KeyInput)) {
        case kMenuUp: m_upPressed = true; break;
        case kMenuDown: m_downPressed = true; break;
        case kMenuLeft: m_leftPressed = true; break;
        case kMenuRight: m_rightPressed = true; break;
        default: break;
        }
    }
    return GUIScreen::OnEvent(event);
}

void ChangeLimbsScreen::update()
{
    GUIMenuScreen::update();
    if (!isShown())
        return;
    // Moving comes before confirming: when a direction and confirm arrive in the same tick, the
    // part moved to is the one confirmed.
    navigate();

    FeedingScreen* feeding = FeedingScreen::getInstance();
    InputActionMap* map = feedingPlayerActions();
    const bool inputAllowed = !isDeveloperPanelOpen() && isActiveScreen();
    if (feeding && inputAllowed) {
        if (pointerPressed()) {
            // Clearing the hovered part first makes the check below tell whether this press hit a
            // part. Otherwise a press beside the markers would confirm the part hovered before.
            feeding->setHoveredPart(FeedingScreen::kNoPart);
            feeding->pickPartUnderPointer();
            feeding->toggleSelectedPart();
            if (feeding->getHoveredPart() != FeedingScreen::kNoPart)
                confirm();
        } else if (map && map->wasActionPressed(InputActionMap::MENU_CONFIRM)) {
            // The selection has to be made before confirm, which passes on only the creature's
            // path and no slot. As this is the else branch of the pointer press, one tick cannot
            // confirm twice.
            feeding->selectHoveredPart();
            confirm();
        }
    }
    // A press that counts as both back and pause is left to the pause action.
    if (inputAllowed && map && map->wasActionPressed(InputActionMap::MENU_BACK)
        && !map->wasActionPressed(InputActionMap::PAUSE_GAME))
        cancel();

    // The screen could have gone with a confirm's hand-over, or with the level.
    feeding = FeedingScreen::getInstance();
    // If a back request is already pending, the block at the end of this function does the leaving
    // instead.
    if (!feeding && m_overFeedingScreen && !m_backRequested)
        leaveWithoutFeedingScreen();
    // Outside select mode a locked quest completion closes the screen with no outro time.
    if (feeding && feeding->isQuestCompleteLocked() && !m_selectMode) {
        setOutroDuration(0.0f);
        goBack();
    }
    if (m_backRequested) {
        // Uses the duration set last: 1 second after a confirm in select mode, 0 for the locked
        // case above, otherwise the constructor's 0.1. The outro starts even when the feeding
        // screen is gone; only the hand-over needs it. Clearing the flag afterwards keeps the
        // outro from restarting every tick.
        startOutro(m_outroDuration);
        if (feeding) {
            if (m_selectMode)
                feeding->returnToFeeding();
            else
                feeding->enterLimbView();
        }
        m_backRequested = false;
    }
}

void ChangeLimbsScreen::back(gui::IGUIElement* button)
{
    // The null test matters when no back button exists: a null argument would otherwise equal the
    // null member.
    if (button && button == m_backButton)
        cancel();
}

void ChangeLimbsScreen::open()
{
    createLayout(0);
    setTitleWithFont(L"Change Limbs", getNamedFont("MenuSmall"));
    buildContents();
    createBackButton();
    selectInitialFocus(getOption(0));
    updateAbsolutePosition();
}

void ChangeLimbsScreen::buildContents()
{
    SaveManager* saves = playerSaves();
    if (!saves || !saves->getCategory(SC_BlorvinHistory))
        return;
    const core::stringw text(kPlaceholderOptions);
    s32 id = 0;
    u32 start = 0;
    // Cuts the text at the semicolons. The first pass finds one at 4 and takes "Head", the next
    // starts at 5 and takes "Nose". The last piece ends at the text's size, 24, so start becomes
    // 25 and the loop stops. Empty pieces are skipped and use up no id.
    while (start <= text.size()) {
        s32 end = text.findNext(L';', start);
        if (end < 0)
            end = static_cast<s32>(text.size());
        if (static_cast<u32>(end) > start) {
            const core::stringw piece = text.subString(start, static_cast<u32>(end) - start);
            if (GUIMenuButton* option =
                    addOptionWithFont(piece.c_str(), "MenuSmall", this, &ChangeLimbsScreen::onPlaceholder)) {
                option->setName("");
                option->setID(id);
            }
            // Counted even if the row could not be created, so an id always matches the piece's
            // place in the text, from 0 for "Head" to 4 for "LLeg".
            ++id;
        }
        start = static_cast<u32>(end) + 1;
    }
}

void ChangeLimbsScreen::onPlaceholder(GUIButton*) {}

// The right teeth slot is never offered, which leaves the left one to stand for the teeth row.
// Leg-only mode restricts the choice in select mode alone; outside it the resident's unlocked
// limbs decide.
bool ChangeLimbsScreen::isPartSelectable(int slot)
{
    BlorvinObject* resident = getResident();
    if (slot == BPS_TEETH_RIGHT || !isSlot(slot) || !resident)
        return false;
    if (m_selectMode)
        return m_legOnlyMode ? slot == kLegOnlySlot : resident->canTransformPart(slot);
    return resident->isLimbUnlocked(slot);
}

void ChangeLimbsScreen::confirm()
{
    FeedingScreen* feeding = FeedingScreen::getInstance();
    if (!feeding || m_creaturePath.empty())
        return;
    if (m_selectMode) {
        // The creature was held back when it was chosen; it leaves the inventory only now.
        feeding->takeCreatureFromInventory(m_creaturePath.c_str());
        feeding->applyFeedingToSelectedLimb(m_creaturePath.c_str());
        setOutroDuration(kConfirmOutroSeconds);
        goBack();
    } else {
        // There is no goBack here: the screen stays open, and another limb can be confirmed next.
        feeding->queueFeed(m_creaturePath.c_str(), nullptr);
    }
}

void ChangeLimbsScreen::cancel()
{
    // Tested here as well as in update, because back reaches this function directly from a button
    // click.
    if (isDeveloperPanelOpen() || !isActiveScreen())
        return;
    if (m_selectMode)
        if (FeedingScreen* feeding = FeedingScreen::getInstance())
            feeding->returnLastCreature();
    goBack();
}

// In leg-only mode neither the creature nor the resident is consulted. The first pass of
// chooseInitialPart therefore finds slot 10 and starts the marker there.
bool ChangeLimbsScreen::isRequested(int slot)
{
    if (m_legOnlyMode)
        return slot == kLegOnlySlot;
    BlorvinObject* resident = getResident();
    return resident && resident->isCreatureRequestedForPart(slot, m_creaturePath.c_str());
}

// Only selectable slots get a marker position; the others keep x at 0, so a candidate's x means
// something only once its selectable flag has been checked.
ChangeLimbsScreen::MarkerLayout ChangeLimbsScreen::readMarkerLayout()
{
    MarkerLayout layout;
    FeedingScreen* feeding = FeedingScreen::getInstance();
    for (int slot = 0; slot < kSlotCount && feeding; ++slot) {
        layout.selectable[static_cast<size_t>(slot)] = isPartSelectable(slot);
        if (layout.selectable[static_cast<size_t>(slot)])
            layout.x[static_cast<size_t>(slot)] = feeding->partMarkerPosition(slot).X;
    }
    return layout;
}

ChangeLimbsScreen::PartFacts ChangeLimbsScreen::readPartFacts()
{
    PartFacts facts;
    BlorvinObject* resident = getResident();
    for (int slot = 0; slot < kSlotCount && resident; ++slot) {
        const auto i = static_cast<size_t>(slot);
        facts.requested[i] = isRequested(slot);
        facts.selectable[i] = isPartSelectable(slot);
        facts.transformed[i] = resident->isPartTransformed(slot);
    }
    return facts;
}

void ChangeLimbsScreen::navigate()
{
    FeedingScreen* feeding = FeedingScreen::getInstance();
    if (!feeding) {
        // Presses made while there is no feeding screen are dropped, or they would move the marker
        // once one is back.
        m_upPressed = m_downPressed = m_leftPressed = m_rightPressed = false;
        return;
    }
    InputActionMap* map = feedingPlayerActions();
    // While pointer input is active no first part is chosen, so having nothing hovered is a valid
    // state there.
    if (!(map && map->isPointerInputActive()) && feeding->getHoveredPart() == FeedingScreen::kNoPart) {
        // The resident is asked through a callback because chooseInitialPart needs its choice only
        // after the requested and the untransformed parts have yielded nothing.
        const int first = chooseInitialPart(readPartFacts(), [this]() {
            BlorvinObject* resident = getResident();
            if (!resident || m_creaturePath.empty() || !resident->isFullyTransformed())
                return -1;
            return static_cast<int>(resident->choosePartFor(m_creaturePath.c_str(), true));
        });
        if (first != FeedingScreen::kNoPart) {
            feeding->setHoveredPart(first);
            setRowFromPart(first);
        }
    }

    const int hovered = feeding->getHoveredPart();
    if (isSlot(hovered)) {
        // The horns and the body belong to two rows, so the row the player came along is kept
        // while it still fits. Moving sideways from a lower arm (row 2) to the body leaves the row
        // at 2, and going on reaches the other lower arm. Reaching the body from a leg in row 1
        // sets it to 3.
        if (!isPartInRow(hovered, m_currentRow))
            m_currentRow = rowOf(hovered);
        if (m_upPressed || m_downPressed || m_leftPressed || m_rightPressed) {
            const MarkerLayout layout = readMarkerLayout();
            int next = hovered;
            // When several directions are noted in one tick, vertical beats horizontal, up beats
            // down and left beats right.
            if (m_upPressed || m_downPressed)
                next = findVerticalNeighbour(hovered, m_upPressed ? 1 : -1, layout);
            else
                next = findHorizontalNeighbour(hovered, m_currentRow, m_leftPressed ? -1 : 1, layout);
            if (next != hovered)
                feeding->setHoveredPart(next);
        }
    }
    m_upPressed = m_downPressed = m_leftPressed = m_rightPressed = false;
}

int ChangeLimbsScreen::rowOf(int slot)
{
    switch (slot) {
    case BPS_HORN_RIGHT:
    case BPS_HORN_LEFT: return 5;
    case BPS_BODY: return 3;
    default: return partRow(slot, 0);
    }
}

void ChangeLimbsScreen::setRowFromPart(int slot)
{
    if (isSlot(slot))
        m_currentRow = rowOf(slot);
}

// The direction matters only for the parts lying in two rows: the body gives 3 for up and 2
// otherwise, the horns 5 for up and 6 otherwise. findVerticalNeighbour uses this as the row to
// pass over, while rowOf gives the row it starts from.
int ChangeLimbsScreen::partRow(int slot, int direction)
{
    switch (slot) {
    case BPS_NOSE: return 5;
    case BPS_TEETH_RIGHT:
    case BPS_TEETH_LEFT: return 4;
    case BPS_UPPER_ARM_RIGHT:
    case BPS_UPPER_ARM_LEFT: return 3;
    case BPS_LOWER_ARM_RIGHT:
    case BPS_LOWER_ARM_LEFT: return 2;
    case BPS_UPPER_LEG_RIGHT:
    case BPS_UPPER_LEG_LEFT: return 1;
    case BPS_LOWER_LEG_RIGHT:
    case BPS_LOWER_LEG_LEFT: return 0;
    case BPS_HEAD: return 6;
    case BPS_HORN_RIGHT:
    case BPS_HORN_LEFT: return direction <= 0 ? 6 : 5;
    case BPS_BODY: return direction > 0 ? 3 : 2;
    default: return -1;
    }
}

bool ChangeLimbsScreen::isPartInRow(int slot, int row)
{
    switch (slot) {
    case BPS_HORN_RIGHT:
    case BPS_HORN_LEFT: return row == 5 || row == 6;
    case BPS_BODY: return row == 2 || row == 3;
    // partRow answers -1 for an unknown slot, and m_currentRow also starts at -1. Without the
    // isSlot test the two would match.
    default: return isSlot(slot) && partRow(slot, 0) == row;
    }
}

namespace {

// The candidate nearest to x (the lower slot on a tie, as the loop runs upwards); -1 for none.
template <typename Accept>
int nearestSlot(const ChangeLimbsScreen::MarkerLayout& layout, int x, Accept&& accept)
{
    int best = -1;
    int bestDistance = 0;
    for (int slot = 0; slot < ChangeLimbsScreen::kSlotCount; ++slot) {
        // The selectable flag is tested before accept, which may read the slot's x, so the 0 of an
        // unselectable slot is never taken for a candidate's position.
        if (slot == BPS_TEETH_RIGHT || !layout.selectable[static_cast<size_t>(slot)] || !accept(slot))
            continue;
        const int distance = std::abs(layout.x[static_cast<size_t>(slot)] - x);
        if (best < 0 || distance < bestDistance) {
            best = slot;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

int ChangeLimbsScreen::findVerticalNeighbour(int hovered, int direction, const MarkerLayout& layout)
{
    if (!isSlot(hovered) || direction == 0)
        return hovered;
    const int step = direction > 0 ? 1 : -1;
    const int x = layout.x[static_cast<size_t>(hovered)];
    // This takes effect when going down from the body: the search starts beside row 3 at row 2,
    // which is the body's own second row, passes over it and goes on to the upper legs in row 1.
    // For a part with a single row it names that row, which the search never visits.
    const int skipped = partRow(hovered, step);
    for (int row = rowOf(hovered) + step; row >= 0 && row < kRowCount; row += step) {
        if (row == skipped)
            continue;
        // The hovered slot must be excluded. Going up from a horn searches row 6, where the horn
        // itself also lies, and at distance 0 it would win and block the move.
        const int found = nearestSlot(layout, x, [&](int slot) { return slot != hovered && isPartInRow(slot, row); });
        if (found >= 0)
            return found;
    }
    return hovered;
}

int ChangeLimbsScreen::findHorizontalNeighbour(int hovered, int row, int direction, const MarkerLayout& layout)
{
    if (!isSlot(hovered) || direction == 0)
        return hovered;
    const int x = layout.x[static_cast<size_t>(hovered)];
    // The comparison is strict, so a marker at the same x is reached by neither direction. From x
    // 200 with others at 150, 260 and 400, right picks 260 and left picks 150.
    const int found = nearestSlot(layout, x, [&](int slot) {
        const int sx = layout.x[static_cast<size_t>(slot)];
        return slot != hovered && isPartInRow(slot, row) && (direction < 0 ? sx < x : sx > x);
    });
    return found >= 0 ? found : hovered;
}

int ChangeLimbsScreen::chooseInitialPart(const PartFacts& facts, const std::function<int()>& residentChoice)
{
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (facts.requested[static_cast<size_t>(slot)])
            return slot;
    // With the body and the head selectable and only the body transformed, this pass returns the
    // head. If both are transformed it finds nothing, and the resident's choice comes next.
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (slot != BPS_TEETH_RIGHT && facts.selectable[static_cast<size_t>(slot)]
            && !facts.transformed[static_cast<size_t>(slot)])
            return slot;
    if (residentChoice) {
        const int chosen = residentChoice();
        // The callback may answer -1 or another value that is no slot; the last pass then takes
        // the lowest selectable slot, transformed or not.
        if (isSlot(chosen))
            return chosen;
    }
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (slot != BPS_TEETH_RIGHT && facts.selectable[static_cast<size_t>(slot)])
            return slot;
    return -1;
}
