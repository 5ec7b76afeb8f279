/*
 * Projects the resident's body parts to screen points, decides which part the pointer is nearest,
 * and turns each part's quest and transformation state into a ring colour and size. buildMarkers
 * makes the elements once; after that pickPartUnderPointer runs from update and drawMarkers from
 * draw. The two meet in m_hoveredPart: picking writes it through setHoveredPart, and drawing
 * projects it again to place the cursor. Selection is a separate state, copied from the hovered
 * part and the cursor's place at the moment of choosing. "Nothing here" is shown by moving X to
 * kParkedX, so elements need not be hidden or destroyed.
 */
#include "menus/FeedingScreen.h"

#include "core/language/LanguageManager.h"
#include "core/util/ScreenUtils.h"
#include "gameplay/BlorvinObject.h"
#include "gameplay/PlayerServices.h"
#include "gameplay/QuestManager.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"
#include "menus/ChangeLimbsScreen.h"
#include "menus/FeedingAccess.h"
#include "physics/PhysicsObject.h"

#include <ISceneCollisionManager.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>

#include <cmath>
#include <limits>

using namespace irr;

// The body-part markers over the staged resident, the marker cursor and the limb text box.
// They show only while a limb selection is shown; the feeding screen's draw places them.

namespace {

constexpr const char* kMarkerAnimation = "Content/Screens/HUD/CircleFilled_128x128.xml";
constexpr const char* kRingAnimation = "Content/Screens/HUD/Circle07_128x128.xml";
constexpr const char* kDoneRingAnimation = "Content/Screens/HUD/Circle09_128x128.xml";
constexpr const char* kCursorAnimation = "Content/Screens/HUD/Circle06_128x128.xml";
constexpr const char* kCursorInnerAnimation = "Content/Screens/HUD/Circle04_128x128.xml";
constexpr const char* kTextCentre = "Content/Screens/HUD/TextBGCenter.dds";
constexpr const char* kTextLeft = "Content/Screens/HUD/TextBGLeft.dds";
constexpr const char* kTextRight = "Content/Screens/HUD/TextBGRight.dds";
constexpr const char* kTopName = "Top";

constexpr s32 kFirstLimbString = 320;
constexpr s32 kLimbBoxString = 326;
constexpr s32 kNoPartNodeString = 334;

constexpr s32 kMarkerSize = 20;
constexpr s32 kTopSize = 24;
constexpr s32 kDoneMarkerSize = 24;
constexpr s32 kOpenMarkerSize = 30;
constexpr s32 kCursorSize = 90;
constexpr s32 kCursorInnerSize = 84;
constexpr s32 kPickRadius = 100;
// Parking changes X alone and leaves Y as it was. At scale 1 a cursor 90 wide then spans -1045 to
// -955, wholly left of the screen.
constexpr s32 kParkedX = -1000;

const video::SColor kWhite(0xFFFFFFFF);
const video::SColor kCursorColour(0xFF626ECF);
const video::SColor kDoneRing(0xFFA0A0A0);
const video::SColor kSameRing(0xFFDCDCDC);
const video::SColor kSatisfiedRing(0xFF00FF00);
const video::SColor kRequestedRing(0xFFFFFF00);
const video::SColor kOpenRing(0xFF62A7CF);

bool isSlot(int slot) { return slot >= 0 && slot < FeedingScreen::kPartCount; }

// Without a language manager the result is an empty string rather than null, so it can go straight
// to a text element or be appended.
const wchar_t* languageString(s32 id)
{
    LanguageManager* language = LanguageManager::getInstance();
    return language ? language->getStringLiteral(id).c_str() : L"";
}

// A centred square of that side around the point.
core::recti squareAt(const core::position2di& centre, s32 side)
{
    // The far edge is computed from the near edge plus the side, so an odd side keeps its full
    // length: a side of 25 gives half 12 and runs from centre - 12 to centre + 13.
    const s32 half = side / 2;
    return core::recti(centre.X - half, centre.Y - half, centre.X - half + side, centre.Y - half + side);
}

// Called on each draw for each shown marker, so the path is compared first and the animation is
// loaded only when the ring really changes.
void setAnimationOnce(GUIImage* image, const char* path)
{
    if (image && image->getTextureAnimationPath() != path)
        image->loadTextureAnimation(path);
}

// The ring has no member of its own; it is found by the name buildMarkers gave it. Renaming that
// child would make drawMarkers skip the marker, since it needs the ring to show the part's state.
GUIImage* findTop(GUIImage* marker)
{
    if (!marker)
        return nullptr;
    for (gui::IGUIElement* child : marker->getChildren())
        if (child && child->getName() && std::string_view(child->getName()) == kTopName)
            return dynamic_cast<GUIImage*>(child);
    return nullptr;
}

// An image child centred in its parent of that size, following the parent's edges.
GUIImage* makeCentredChild(gui::IGUIEnvironment* environment, GUIImage* parent, s32 parentSide, s32 side,
                           const char* animation, video::SColor colour)
{
    // The inset may be negative, which lets the child overhang its parent. At scale 1 a ring of 24
    // in a marker of 20 gets -2 and spans -2 to 22; the inner cursor of 84 in 90 gets 3.
    const s32 inset = (parentSide - side) / 2;
    auto* child = new GUIImage(environment, parent, -1, core::recti(inset, inset, inset + side, inset + side));
    child->drop(); // the parent holds it
    child->setSubElement(true);
    // With all edges scaled the child keeps its proportion when the parent is resized. A marker
    // growing from 20 to 30 takes its ring from 24 to 36, so drawMarkers sets the marker's
    // rectangle alone.
    child->setAlignment(gui::EGUIA_SCALE, gui::EGUIA_SCALE, gui::EGUIA_SCALE, gui::EGUIA_SCALE);
    child->loadTextureAnimation(animation);
    child->setColor(colour);
    return child;
}

} // namespace

// Makes one marker per slot, hidden until drawMarkers finds its part choosable, then the cursor
// and the two texts. Positions given here are placeholders; sizes pass through scaled().
void FeedingScreen::buildMarkers()
{
    gui::IGUIEnvironment* environment = Environment;
    for (int slot = 0; slot < kPartCount; ++slot) {
        const s32 side = scaled(kMarkerSize);
        auto* marker = new GUIImage(environment, this, -1, core::recti(0, 0, side, side));
        marker->drop(); // the screen holds it
        marker->setSubElement(true);
        marker->loadTextureAnimation(kMarkerAnimation);
        marker->setColor(kWhite);
        marker->setVisible(false);
        GUIImage* top = makeCentredChild(environment, marker, side, scaled(kTopSize), kRingAnimation, kWhite);
        top->setName(kTopName);
        m_partMarkers[static_cast<size_t>(slot)].reset(marker);
    }

    const s32 cursorSide = scaled(kCursorSize);
    auto* cursor = new GUIImage(environment, this, -1, core::recti(0, 0, cursorSide, cursorSide));
    cursor->drop(); // the screen holds it
    cursor->setSubElement(true);
    cursor->loadTextureAnimation(kCursorAnimation);
    cursor->setColor(kCursorColour);
    makeCentredChild(environment, cursor, cursorSide, scaled(kCursorInnerSize), kCursorInnerAnimation, kWhite);
    m_markerCursor.reset(cursor);

    // As a child of the cursor the text box moves and parks with it, so it needs no placing of its
    // own.
    auto* box = new GUIFreeTypeText(languageString(kLimbBoxString), false, environment, cursor, -1,
                                    core::recti(scaled(125), scaled(-7), scaled(600), scaled(93)));
    box->drop(); // the cursor holds it
    box->setSubElement(true);
    // The box starts at 125, to the right of a cursor only 90 wide. Clipped to its parent it would
    // not be seen.
    box->setNotClipped(true);
    box->setColor(kWhite);
    box->setTextAlignment(gui::EGUIA_UPPERLEFT, gui::EGUIA_CENTER);
    box->setBackgroundPieces(loadTexture(kTextCentre), loadTexture(kTextLeft), loadTexture(kTextRight));
    m_limbTextBox.reset(box);

    auto* partName =
        new GUIFreeTypeText(L"", false, environment, this, -1, core::recti(0, 0, scaled(100), scaled(300)));
    partName->drop(); // the screen holds it
    partName->setSubElement(true);
    if (gui::IGUIFont* font = getNamedFont("Subtitle"))
        partName->setOverrideFont(font);
    partName->setColor(video::SColor(0xFF000000));
    partName->setTextAlignment(gui::EGUIA_CENTER, gui::EGUIA_CENTER);
    partName->setVisible(false);
    m_partNameText.reset(partName);

    m_cursorTarget.X = kParkedX;
    m_selectedMarkerPosition.X = kParkedX;
    // One below kNoPart, so the remembered slot matches neither a real slot nor "no part", and the
    // first hover fills the text.
    m_limbTextSlot = kNoPart - 1;
    m_partNameSlot = kNoPart - 1;
}

// Gives the point in screen coordinates for the active camera. A bad slot, no resident or no
// collision manager gives the parked point, so callers can place an element there without a check.
core::position2di FeedingScreen::partMarkerPosition(int slot) const
{
    BlorvinObject* resident = getResident();
    scene::ISceneManager* scene = resident ? resident->getSceneManager() : nullptr;
    scene::ISceneCollisionManager* collision = scene ? scene->getSceneCollisionManager() : nullptr;
    if (!isSlot(slot) || !collision)
        return core::position2di(kParkedX, 0);
    auto project = [&](int s) {
        return collision->getScreenCoordinatesFrom3DPosition(resident->getPartAttachPosition(s),
                                                             scene->getActiveCamera());
    };
    core::position2di position = project(slot);
    switch (slot) {
    case BPS_TEETH_LEFT: {
        // One marker for both teeth, between their joints.
        const core::position2di right = project(BPS_TEETH_RIGHT);
        // Each coordinate is halved before adding, in whole numbers: X values 101 and 201 give 50
        // + 100 = 150.
        position = core::position2di(position.X / 2 + right.X / 2, position.Y / 2 + right.Y / 2);
        if (resident->getBiteSize() != 2)
            position.Y += scaled(40);
        break;
    }
    case BPS_BODY: position.Y += scaled(40); break;
    case BPS_LOWER_ARM_RIGHT:
    case BPS_LOWER_ARM_LEFT:
    case BPS_LOWER_LEG_RIGHT:
    case BPS_LOWER_LEG_LEFT: position.Y += scaled(20); break;
    default: break;
    }
    return position;
}

// Records the hover even without a resident, but touches the text and the cursor only with one. An
// invalid slot parks the cursor and leaves the text as it was.
void FeedingScreen::setHoveredPart(int slot)
{
    m_hoveredPart = slot;
    if (!getResident())
        return;
    ChangeLimbsScreen* limbs = ChangeLimbsScreen::getInstance();
    GUIFreeTypeText* box = m_limbTextBox.get();
    // The text is rebuilt only for another slot or another limb screen, because its first half
    // comes from that screen's icon text. The second half is a language string counted from the
    // slot: slot 3 reads string 323.
    if (box && isSlot(slot) && (slot != m_limbTextSlot || limbs != m_limbTextOwner)) {
        core::stringw text = limbs ? limbs->getIconText() : core::stringw();
        text += languageString(kFirstLimbString + slot);
        box->setText(text.c_str());
        m_limbTextSlot = slot;
        m_limbTextOwner = limbs;
    }
    if (isSlot(slot))
        m_cursorTarget = partMarkerPosition(slot);
    else
        m_cursorTarget.X = kParkedX;
}

// Works in two steps: the nearest selectable part within the radius becomes the hovered one, then
// the part name follows it. Without pointer input the first step is skipped, so a part set by
// setHoveredPart from elsewhere stays hovered.
void FeedingScreen::pickPartUnderPointer()
{
    ChangeLimbsScreen* limbs = ChangeLimbsScreen::getInstance();
    // Normally an existing limb screen and this screen being shown are enough. Once the quest lock
    // is on, the limb screen must also be shown and in select mode; otherwise the hover is
    // dropped.
    const bool active = limbs
                        && ((!m_questCompleteLock && isShown())
                            || (m_questCompleteLock && limbs->isSelectMode() && limbs->isShown() && isShown()));
    if (!active) {
        parkMarkerCursor();
        m_hoveredPart = kNoPart;
        return;
    }

    InputManager* input = InputManager::getInstance();
    InputActionMap* map = input && input->getActionMapCountOrZero(0) > 0 ? input->getActionMap(0, 0) : nullptr;
    MouseDevice* mouse = input ? input->getMouse() : nullptr;
    // While the left button is held after its first frame the hover is frozen, so moving the held
    // pointer does not change the part.
    const bool buttonReady = mouse && (mouse->isLeftButtonUp() || mouse->wasLeftButtonPressed());
    if (map && map->isPointerInputActive() && buttonReady && limbs->isShown()) {
        parkMarkerCursor();
        const core::position2di pointer = getPointerPosition();
        const float radius =
            static_cast<float>(scaled(screenToRenderTarget(core::position2di(kPickRadius, kPickRadius)).X));
        float best = std::numeric_limits<float>::max();
        for (int slot = 0; slot < kPartCount; ++slot) {
            // The right teeth have no marker of their own: the left teeth's marker stands for
            // both.
            if (slot == BPS_TEETH_RIGHT || !limbs->isPartSelectable(slot))
                continue;
            const core::position2di marker = screenToRenderTarget(partMarkerPosition(slot));
            const float dx = static_cast<float>(marker.X - pointer.X);
            const float dy = static_cast<float>(marker.Y - pointer.Y);
            const float distance = std::sqrt(dx * dx + dy * dy);
            // Both tests are strict, so of two equally near markers the lower slot wins. With
            // distances 60, 40 and 50 inside the radius, the first and then the second part are
            // hovered, and the second stays. With none inside, the former hovered part remains.
            if (distance < best && distance < radius) {
                best = distance;
                setHoveredPart(slot);
            }
        }
    }

    GUIFreeTypeText* partName = m_partNameText.get();
    BlorvinObject* resident = getResident();
    if (partName && resident && isSlot(m_hoveredPart) && m_hoveredPart != m_partNameSlot) {
        PhysicsObject* node = resident->getPartNode(m_hoveredPart);
        // A part whose node is missing or has no name gets a general language string instead.
        if (node && node->getName() && *node->getName())
            partName->setText(core::stringw(node->getName()).c_str());
        else
            partName->setText(languageString(kNoPartNodeString));
        m_partNameSlot = m_hoveredPart;
    }
}

// Choosing the selected part again clears the selection, and choosing with nothing hovered keeps
// it. selectHoveredPart differs on both: it never toggles, and with nothing hovered it clears.
void FeedingScreen::toggleSelectedPart()
{
    if (m_hoveredPart == kNoPart)
        return;
    if (m_hoveredPart != m_selectedPart) {
        m_selectedPart = m_hoveredPart;
        m_selectedMarkerPosition = m_cursorTarget;
    } else {
        clearSelectedPart();
    }
}

void FeedingScreen::selectHoveredPart()
{
    m_selectedPart = m_hoveredPart;
    m_selectedMarkerPosition = m_cursorTarget;
    if (m_selectedPart == kNoPart)
        m_selectedMarkerPosition.X = kParkedX;
}

void FeedingScreen::clearSelectedPart()
{
    m_selectedPart = kNoPart;
    m_selectedMarkerPosition.X = kParkedX;
}

void FeedingScreen::parkMarkerCursor() { m_cursorTarget.X = kParkedX; }

void FeedingScreen::drawMarkers()
{
    BlorvinObject* resident = getResident();
    if (GUIImage* cursor = m_markerCursor.get()) {
        // Projected afresh on each draw, because the resident can turn under a still pointer and
        // the cursor has to stay on the part.
        if (resident && isSlot(m_hoveredPart))
            m_cursorTarget = partMarkerPosition(m_hoveredPart);
        else
            m_cursorTarget.X = kParkedX;
        cursor->setRelativePosition(squareAt(m_cursorTarget, scaled(kCursorSize)));
    }
    if (!resident)
        return;

    ChangeLimbsScreen* limbs = ChangeLimbsScreen::getInstance();
    QuestManager* quests = feedingQuests();
    for (int slot = 0; slot < kPartCount; ++slot) {
        GUIImage* marker = m_partMarkers[static_cast<size_t>(slot)].get();
        if (!marker)
            continue;
        // Hidden first, so each early continue below leaves the marker hidden and only a part that
        // passes all tests shows again.
        marker->setVisible(false);
        if (slot == BPS_TEETH_RIGHT || !limbs || !limbs->isShown())
            continue;
        const bool choosable =
            limbs->isSelectMode() ? resident->canTransformPart(slot) : resident->isLimbUnlocked(slot);
        GUIImage* top = findTop(marker);
        if (!choosable || (limbs->isLegOnlyMode() && slot != ChangeLimbsScreen::kLegOnlySlot) || !top)
            continue;

        const std::string& creature = limbs->getCreaturePath();
        const bool same = !creature.empty() && resident->isPartTransformedTo(slot, creature.c_str());
        // A part that already has the chosen creature is not marked as requested, since choosing
        // it again would change nothing.
        const bool requested = !same && limbs->isRequested(slot);
        const core::stringc& carried = resident->getPartDefinition(slot);
        const bool satisfied =
            quests && !carried.empty() && quests->isCreatureRequested(slot, resident->getName(), carried.c_str());
        const bool transformed = resident->isPartTransformed(slot);

        marker->setVisible(true);
        marker->setColor(kWhite);
        s32 side = kOpenMarkerSize;
        // A transformed part that no quest concerns gets the smaller, grey marker. For the others
        // satisfied wins over requested, and requested over open: a transformed part whose
        // creature a quest asks for keeps the large marker with a green ring.
        if (transformed && !requested && !satisfied) {
            top->setColor(same ? kSameRing : kDoneRing);
            setAnimationOnce(top, kDoneRingAnimation);
            side = kDoneMarkerSize;
        } else {
            top->setColor(satisfied ? kSatisfiedRing : requested ? kRequestedRing : kOpenRing);
            setAnimationOnce(top, kRingAnimation);
        }
        marker->setRelativePosition(squareAt(partMarkerPosition(slot), scaled(side)));
    }
}

GUIImage* FeedingScreen::getPartMarker(int slot) const
{
    return slot >= 0 && slot < kPartCount ? m_partMarkers[static_cast<size_t>(slot)].get() : nullptr;
}
