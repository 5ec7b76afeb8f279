// The HUD's tool wheel and lure row: building them and their per-tick steps; the wheel's own
// record and rules are in ToolWheel.cpp.
#include "hud/GUIHud.h"

#include "core/util/FileUtils.h"
#include "gameplay/ToolSystem.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "hud/HudInternal.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"
#include "sound/SoundManager.h"

#include <IGUIEnvironment.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <cmath>
#include <cwchar>

using namespace irr;
using namespace hudinternal;
using core::recti;
using video::SColor;

namespace {

constexpr const char* kSolidWedgePath = "Content/Screens/HUD/WedgeSixSolid.dds";
constexpr const char* kOutlineWedgePath = "Content/Screens/HUD/WedgeSixOutline.dds";
constexpr const char* kDoodleHeaderPath = "Content/Screens/Inventory/DoodlesHeader.dds";
constexpr const char* kArrowPath = "Content/Screens/HUD/ToolSelectorArrow.dds";
constexpr const char* kSecondaryBackgroundPath = "Content/Screens/Interview/StrokeSliceable.dds";
constexpr const char* kLureOutlinePath = "Content/Screens/HUD/WheelFlavour.dds";
constexpr const char* kLureArrowsPath = "Content/Screens/HUD/SauceArrows.dds";

// The wheel's layout on the 1080-line screen.
constexpr s32 kHolderSize = 600;
// Distance from the holder's centre to an icon's centre. With half an icon, 50, the top icon ends
// 280 from the centre, inside the holder's 300.
constexpr s32 kIconRadius = 230;
constexpr s32 kIconSize = 100;
constexpr s32 kArrowSize = 332;
constexpr s32 kTitleLift = 60;
constexpr s32 kSecondaryWidth = 500;
constexpr s32 kTextPadding = 30;
// The lure row: entries 120 apart, their bottoms 140 below the wheel's.
constexpr s32 kLureSpacing = 120;
constexpr s32 kLureDrop = 140;
constexpr s32 kLureOutlineSize = 120;
constexpr f32 kLureRepeat = 0.05f;

// The same id is given to that element in every wedge or lure entry, so it tells the kind of
// element, not which one it is.
constexpr s32 kIconId = 101;
constexpr s32 kDestructIconId = 102;
constexpr s32 kLureHolderId = 1100;
constexpr s32 kLureIconId = 1101;
constexpr s32 kLureOutlineId = 1102;
constexpr s32 kLureArrowsId = 1103;

constexpr s32 kUntitledToolString = 411;
constexpr s32 kDestroyString = 425;
constexpr s32 kSelectSound = 50;

// "Menu Confirm" went down or the left mouse button was pressed this tick.
bool confirmPressed(InputActionMap* map)
{
    if (map && map->wasActionPressed(InputActionMap::MENU_CONFIRM))
        return true;
    // Checked even without an action map, so a click confirms on its own.
    MouseDevice* mouse = firstMouse();
    return mouse && mouse->wasLeftButtonPressed();
}


// The picture of a content path: the driver's texture of that name when it holds one, else
// the file when it exists; nothing (and no log line every build) otherwise.
void setPicture(gui::IGUIEnvironment* env, GUIImage* image, const char* path)
{
    if (!image)
        return;
    // When no texture is found, the image keeps what it had.
    if (video::ITexture* texture = findOrLoadTexture(env, path ? path : ""))
        image->setImage(texture);
}

// The per-tick steps call this with the picture they want, and the element is touched only on a
// change. A null texture clears the picture; a null image is ignored.
void setImageIfChanged(GUIImage* image, video::ITexture* texture)
{
    if (image && image->getImage() != texture)
        image->setImage(texture);
}

void setShown(gui::IGUIElement* element, bool shown)
{
    if (element && element->isVisible() != shown)
        element->setVisible(shown);
}

// The colour with red, green and blue each lowered by the smallest of them, at most limit.
SColor darkened(u32 colour, u32 limit)
{
    // With a limit of 128, (200, 150, 100) drops by 100 to (100, 50, 0), and (255, 200, 180) drops
    // by 128 to (127, 72, 52). As the drop is no larger than the smallest channel, none can fall
    // below 0.
    const SColor c(colour);
    const u32 drop = std::min(limit, std::min(c.getRed(), std::min(c.getGreen(), c.getBlue())));
    return SColor(c.getAlpha(), c.getRed() - drop, c.getGreen() - drop, c.getBlue() - drop);
}

// The "TrapSelect" value of a tool type.
f32 trapSelectValue(s32 toolKind)
{
    // playToolSelectSound passes this on with the select sound, so a tool type without a case here
    // sounds like value 0.
    switch (toolKind) {
    case TK_SNAP_TRAP: return 6.0f;
    case TK_SLINGSHOT: return 4.0f;
    case TK_SPINDLET_BALL: return 2.0f;
    case TK_LAUNCH_PAD: return 1.0f;
    case TK_HOOKSHOT: return 3.0f;
    case TK_TRIPWIRE: return 5.0f;
    default: return 0.0f;
    }
}

} // namespace

// ---- construction ----

void GUIHud::buildToolWheel()
{
    // Builds the wheel once, as a tree under a hidden backdrop. Showing or hiding the backdrop
    // therefore shows or hides the whole wheel, and its visibility is what the per-tick steps take
    // as "open".
    gui::IGUIEnvironment* env = Environment;
    ToolWheel& wheel = m_toolWheel;
    // Kept in the wheel because updateToolWheel swaps them between the selected wedge and the
    // rest.
    wheel.solidWedge = hudTexture(kSolidWedgePath);
    wheel.outlineWedge = hudTexture(kOutlineWedgePath);

    const recti& area = getRelativePosition();
    wheel.backdrop = makeHudImage(env, this, "WheelSelectScreen", recti(0, 0, area.getWidth(), area.getHeight()));
    setScaleEdges(wheel.backdrop);
    wheel.backdrop->setVisible(false);
    // The backdrop covers the HUD's whole area and takes the pointer; a click on it clears
    // m_wheelOpenedByClick.
    wheel.backdrop->setPointerInteractive(true);
    wheel.backdrop->setClickCallback([this](GUIImage*) { m_wheelOpenedByClick = false; });

    GUIImage* doodle = makeHudImage(env, wheel.backdrop, "doodleHeader", makeRect(0, 0, 104, 44));
    doodle->setNotClipped(true);
    setPicture(env, doodle, kDoodleHeaderPath);
    wheel.backdrop->alignElement(doodle, 2, 2, 0, -scaled(kTitleLift));

    wheel.holder = makeHudImage(env, wheel.backdrop, "WheelSelectHolder", makeRect(0, 0, kHolderSize, kHolderSize));
    setScaleEdges(wheel.holder);
    wheel.holder->setVisible(true);

    GUIFreeTypeText* secondary =
        makeHudText(env, wheel.holder, "WheelSecondaryText", makeRect(0, 290, kHolderSize, 390));
    secondary->setWordWrap(false);
    secondary->setOutlineThickness(2);
    if (gui::IGUIFont* font = getNamedFont("Objective"))
        secondary->setOverrideFont(font);
    secondary->setTextAlignment(gui::EGUIA_CENTER, gui::EGUIA_CENTER);
    secondary->setText(wheel.secondaryString.c_str());
    // Stays hidden until updateWheelText has something to say; that step also sets its colours and
    // size.
    secondary->setVisible(false);
    setPicture(env, secondary, kSecondaryBackgroundPath);
    secondary->setNineSlice(core::vector2df(0.4f, 0.4f), 0);
    secondary->setBackgroundColor(SColor(HudColor::Blue));
    secondary->setShadowColor(SColor(HudColor::DarkBlue));
    secondary->setDrawBackground(true);
    wheel.secondaryText = secondary;

    wheel.arrow = makeHudImage(env, wheel.holder, "WheelSelectArrow", makeRect(0, 0, kArrowSize, kArrowSize));
    setScaleEdges(wheel.arrow);
    setPicture(env, wheel.arrow, kArrowPath);
    wheel.arrow->setRotation(0.0f);
    // The arrow is brought up to date just before it is drawn, not in updateToolWheel. The
    // callback captures this HUD, so the arrow must not outlive it.
    wheel.arrow->setPreDrawCallback([this](GUIImage* arrow) { m_toolWheel.updateArrow(arrow); });
    wheel.holder->alignElement(wheel.arrow, 2, 2, 0, 0);

    GUIFreeTypeText* title = makeHudText(env, wheel.holder, "WheelSelectText", makeRect(0, 0, 280, 140));
    title->setOutlineColour(SColor(HudColor::Blue));
    title->setOutlineThickness(3);
    title->setTextShadowColour(SColor(HudColor::DarkBlue));
    title->setShadowOffset(0, scaled(4));
    title->setWordWrap(false);
    if (gui::IGUIFont* font = getNamedFont("CharacterMedium"))
        title->setOverrideFont(font);
    title->setTextAlignment(gui::EGUIA_CENTER, gui::EGUIA_LOWERRIGHT);
    title->setFitWidth(0.0f, 0, 0.8f);
    wheel.holder->alignElement(title, 2, 2, 0, -scaled(kTitleLift));
    wheel.titleText = title;

    gui::IGUIFont* countFont = getNamedFont("MenuMedium");
    const f32 toRadians = 3.14159265358979f / 180.0f;
    // Bounded by kWedges as well, since that is the size of the arrays filled here.
    for (s32 i = 0; i < wheel.wedgeCount && i < ToolWheel::kWedges; ++i) {
        GUIImage* wedge = makeHudImage(env, wheel.holder, "WheelSelectPiece", makeRect(0, 0, kHolderSize, kHolderSize));
        wedge->setName((core::stringc("ToolSelectQuad") + core::stringc(i)).c_str());
        setScaleEdges(wedge);
        // Each wedge picture is as large as the holder and is turned into place. Wedge 2 is
        // upright at 0 degrees, wedge 0 stands at -120 and wedge 5 at 180.
        wedge->setRotation(static_cast<f32>((i - 2) * 60));
        wedge->setImage(wheel.solidWedge);
        wheel.wedges[i] = wedge;

        const f32 theta = static_cast<f32>((i - 2) * 60) * toRadians;
        // Puts the icon at the middle of its wedge, with the angle measured clockwise from the
        // top. The cosine is subtracted because y grows downwards: wedge 2 gets (300, 70) and
        // wedge 5, opposite, gets (300, 530), before scaling.
        const core::position2di centre(scaled(300 + static_cast<s32>(kIconRadius * std::sin(theta))),
                                       scaled(300 - static_cast<s32>(kIconRadius * std::cos(theta))));

        GUIImage* icon = makeHudImage(env, wheel.holder, "WheelSelectIcon", makeRect(0, 0, kIconSize, kIconSize));
        icon->setName("Icon");
        icon->setID(kIconId);
        setScaleEdges(icon);
        icon->setNotClipped(true);
        alignElementAtPoint(icon, centre, 2, 2, 0, 0);
        wheel.icons[i] = icon;

        // Shares the icon's centre and is added after it, so the status picture is drawn over the
        // icon; the count made next lies on top of both.
        GUIImage* destruct =
            makeHudImage(env, wheel.holder, "WheelSelectDestructIcon", makeRect(0, 0, kIconSize, kIconSize));
        destruct->setName("DestructIcon");
        destruct->setID(kDestructIconId);
        setScaleEdges(destruct);
        destruct->setNotClipped(true);
        alignElementAtPoint(destruct, centre, 2, 2, 0, 0);
        wheel.destructIcons[i] = destruct;

        GUIFreeTypeText* count = makeHudText(env, wheel.holder, "WheelSelectCount", makeRect(0, 0, kIconSize, kIconSize));
        count->setOutlineColour(SColor(HudColor::Black));
        count->setOutlineThickness(3);
        count->setWordWrap(true);
        if (countFont)
            count->setOverrideFont(countFont);
        count->setTextAlignment(gui::EGUIA_CENTER, gui::EGUIA_CENTER);
        count->setVisible(false);
        alignElementAtPoint(count, centre, 2, 2, 0, 0);
        wheel.counts[i] = count;
    }

    wheel.backdrop->alignElement(wheel.holder, 2, 2, 0, 0);
}

// Needs buildToolWheel to have run, as the entries hang on the wheel's holder; without one nothing
// is built. All entries are made here, and updateLureRow places and fills those it needs.
void GUIHud::buildLureRow()
{
    GUIImage* parent = m_toolWheel.holder;
    if (!parent)
        return;
    gui::IGUIEnvironment* env = Environment;
    gui::IGUIFont* font = getNamedFont("MenuMedium");
    for (LureEntry& entry : m_lureRow) {
        entry.holder = makeHudImage(env, parent, "SauceHolder", makeRect(0, 0, kIconSize, kIconSize));
        entry.holder->setID(kLureHolderId);
        entry.holder->setNotClipped(true);

        // Made before the icon so that it is drawn behind it. At 120 against the icon's 100 it
        // shows as a rim of 10 on each side.
        entry.outline = makeHudImage(env, entry.holder, "SauceOutline", makeRect(0, 0, kLureOutlineSize, kLureOutlineSize));
        entry.outline->setVisible(false);
        entry.outline->setID(kLureOutlineId);
        setPicture(env, entry.outline, kLureOutlinePath);
        entry.outline->setNotClipped(true);
        entry.holder->alignElement(entry.outline, 2, 2, 0, 0);

        entry.icon = makeHudImage(env, entry.holder, "SauceIcon", makeRect(0, 0, kIconSize, kIconSize));
        entry.icon->setID(kLureIconId);
        entry.icon->setNotClipped(true);
        entry.holder->alignElement(entry.icon, 2, 2, 0, 0);

        entry.arrows = makeHudImage(env, entry.holder, "SauceArrows", makeRect(0, 0, 256, 32));
        entry.arrows->setVisible(false);
        entry.arrows->setID(kLureArrowsId);
        setPicture(env, entry.arrows, kLureArrowsPath);
        entry.arrows->setNotClipped(true);
        entry.holder->alignElement(entry.arrows, 2, 2, 0, 0);

        entry.count = makeHudText(env, entry.holder, "SauceCount", makeRect(0, 0, kIconSize, kIconSize));
        entry.count->setOutlineColour(SColor(HudColor::DarkBlue));
        entry.count->setOutlineThickness(3);
        entry.count->setWordWrap(true);
        if (font)
            entry.count->setOverrideFont(font);
        entry.count->setTextAlignment(gui::EGUIA_CENTER, gui::EGUIA_CENTER);
        // Left visible for good; an unused entry gets an empty text in updateLureRow instead.
        entry.count->setVisible(true);
    }
}

// ---- per tick ----

void GUIHud::updateToolWheel()
{
    // Without a player, the selection and pictures stay as they were.
    PlayerObject* player = localPlayer();
    if (!player)
        return;
    ToolWheel& wheel = m_toolWheel;
    // While the wheel is open: refresh the pictures, pick a wedge from the pointer, equip its tool
    // at once, then redraw the outline. The block after it runs with the wheel closed too.
    if (isToolWheelBackdropVisible()) {
        u32 selectable = 0;
        for (s32 tool = 0; tool < 6; ++tool) {
            const s32 w = ToolWheel::toolToWedge(tool);
            ToolSystem* system = getToolSystem(tool);
            setImageIfChanged(wheel.icons[w], system ? system->getIcon() : nullptr);
            setImageIfChanged(wheel.destructIcons[w], system ? system->getStatusIcon() : nullptr);
            // A wedge without an icon is dimmed to 100 of 255.
            if (wheel.wedges[w])
                wheel.wedges[w]->setAlpha(wheel.icons[w] && wheel.icons[w]->getImage() ? 255 : 100);
            // One bit per wedge, not per tool: if wedges 0 and 2 have tools, the mask is 1 + 4 =
            // 5. pickWedge gets it to know what may be chosen.
            if (player->getToolSlotIcon(tool))
                selectable |= 1u << w;
        }

        InputActionMap* map = firstActionMap();
        const bool pad = map && map->isUsingGamepadOrJoystick();
        const s32 picked =
            ToolWheel::pickWedge(wheel.pointerDirection(true), pad, selectable, wheel.wedgeCount, wheel.angleOffset);
        // A negative result means the pointer picks nothing; the held tool then stays, and
        // confirming does not close the wheel here.
        if (picked >= 0) {
            const s32 previous = wheel.selected;
            wheel.selected = picked;
            // Equipped before the sound, which asks the player for the type now held. The tool is
            // equipped again on each tick it is pointed at, but the sound plays only when the
            // wedge changes.
            player->equipToolByIndex(ToolWheel::wedgeToTool(picked));
            if (previous != picked)
                playToolSelectSound(player->getHeldToolType());
            if (confirmPressed(map))
                wheel.close();
        }
        // The selected wedge in outline, the others solid (set once, not swapped every tick).
        for (s32 w = 0; w < wheel.wedgeCount && w < ToolWheel::kWedges; ++w)
            setImageIfChanged(wheel.wedges[w], w == wheel.selected ? wheel.outlineWedge : wheel.solidWedge);
    }

    // The player has the last word: the selection is read back from the tool actually held, so it
    // also follows changes made while the wheel is closed.
    const s32 held = player->getHeldToolIndex();
    wheel.selected = ToolWheel::toolToWedge(held);
    // Asked again because wheel.close() may have run above. A selection of -1, no wedge for the
    // held tool, shows the general title.
    if (isToolWheelBackdropVisible() && wheel.titleText)
        wheel.titleText->setText(wheel.selected == -1 ? languageString(kUntitledToolString)
                                                      : player->getToolName(held));
}

void GUIHud::updateLureRow()
{
    PlayerObject* player = localPlayer();
    // Counted ahead of the loop, since centring the row and showing the arrows need the total.
    s32 owned = 0;
    if (player)
        for (s32 slot = 0; slot < kLureEntries; ++slot)
            if (player->isLureSlotOwned(slot))
                ++owned;

    const bool launcher = player && player->getHeldToolType() == TK_SLINGSHOT;
    const bool open = isToolWheelBackdropVisible();
    InputActionMap* map = firstActionMap();
    MouseDevice* mouse = firstMouse();
    // k is the place in the row and slot the player's lure slot. Slots not owned are skipped, so
    // with slots 0 and 2 owned the row uses places 0 and 1 without a gap.
    s32 k = 0;
    if (launcher) {
        // The mouse counts only on a tick in which it moved. Otherwise a cursor resting on an icon
        // would keep undoing a choice made with the left and right actions.
        const bool pointing =
            open && ((map && map->isUsingTouch()) || (mouse && mouse->getMotionSum() != 0.0f));
        const core::position2di cursor = getCursorPosition(false);
        for (s32 slot = 0; slot < kLureEntries && k < kLureEntries; ++slot) {
            if (!player->isLureSlotOwned(slot))
                continue;
            LureEntry& entry = m_lureRow[k];
            // Taken before selectLureSlot below, so the sound plays just on the tick that changes
            // the lure.
            const bool selected = slot == player->getSelectedLureSlot();
            if (entry.count) {
                wchar_t digits[16];
                std::swprintf(digits, 16, L"%d", player->getLureCount(slot));
                entry.count->setText(digits);
            }
            setImageIfChanged(entry.icon, player->getLureSlotIcon(slot));
            setShown(entry.outline, selected);
            // With a single owned lure there is nothing to switch to, so the arrows stay hidden.
            setShown(entry.arrows, selected && owned > 1);
            if (entry.holder && m_toolWheel.holder) {
                // Centres the row for the number owned: with 3 the offsets are -120, 0 and 120,
                // with 2 they are -60 and 60.
                const s32 x = kLureSpacing / 2 + kLureSpacing * k - kLureSpacing * owned / 2;
                m_toolWheel.holder->alignElement(entry.holder, 2, 1, scaled(x), -scaled(kLureDrop));
            }
            if (pointing && entry.icon) {
                const recti& box = entry.icon->getAbsolutePosition();
                const bool inside = cursor.X >= box.UpperLeftCorner.X && cursor.X <= box.LowerRightCorner.X
                                    && cursor.Y >= box.UpperLeftCorner.Y && cursor.Y <= box.LowerRightCorner.Y;
                if (inside) {
                    if (!selected)
                        playToolSelectSound(player->getHeldToolType());
                    player->selectLureSlot(slot);
                    if (confirmPressed(map))
                        m_toolWheel.close();
                }
            }
            ++k;
        }
    }
    // Blanks the places left over. When the slingshot is not held, k is still 0 and the whole row
    // is cleared.
    for (; k < kLureEntries; ++k) {
        LureEntry& entry = m_lureRow[k];
        if (entry.count)
            entry.count->setText(L"");
        setImageIfChanged(entry.icon, nullptr);
        setShown(entry.outline, false);
        setShown(entry.arrows, false);
    }

    if (open && launcher) {
        // Both directions are read before one is acted on; if both report, left wins.
        const bool left = scrollInput(0, InputActionMap::MENU_LEFT, kLureRepeat);
        const bool right = scrollInput(1, InputActionMap::MENU_RIGHT, kLureRepeat);
        if (left)
            player->cycleLureSlot(-1, true);
        else if (right)
            player->cycleLureSlot(1, true);
    }
}

// Shows the line for the selected wedge: a destroy hint for a tool that can be destroyed, the
// lure's name for the slingshot, otherwise nothing. It relies on wheel.selected, which
// updateToolWheel sets.
void GUIHud::updateWheelText()
{
    ToolWheel& wheel = m_toolWheel;
    if (!isToolWheelBackdropVisible())
        return;
    GUIFreeTypeText* text = wheel.secondaryText;
    // Hidden first and shown again at the end, so the early returns leave no old text standing.
    setShown(text, false);
    ToolSystem* tool = getToolSystem(ToolWheel::wedgeToTool(wheel.selected));
    if (!tool)
        return;

    InputActionMap* map = firstActionMap();
    // Read before markBroken, while the status and broken flags below are read after it. The press
    // that breaks the tool can thus take the hint away in the same tick.
    const bool usable = !tool->isHeld() && tool->isStateUsable() && tool->hasPlacedValue() && tool->isOwned();
    if (map) {
        // A negative index means there is no such action, and wasActionPressed is not asked.
        const s32 destroy = actionIndices(map).toolDestroy;
        if (destroy >= 0 && map->wasActionPressed(destroy) && usable)
            tool->markBroken();
    }

    PlayerObject* player = localPlayer();
    video::ITexture* status = tool->getStatusIcon();
    const s32 width = scaled(kSecondaryWidth);
    // A broken tool is never offered again, even when its status art is missing.
    const bool whole = !status && !tool->isBroken() && !tool->isBrokenReported();
    if (usable && whole) {
        wheel.secondaryString.assign(L"$InputToolDestroy ");
        wheel.secondaryString.append(languageString(kDestroyString));
        if (text) {
            text->setOutlineColour(SColor(0));
            text->setBackgroundColor(SColor(HudColor::LightBlue));
            // Gives the box its full width of 500 before the text is set and measured; the end of
            // the function narrows it to fit.
            text->setWidth(width, 2);
        }
    } else if (tool->getKind() == TK_SLINGSHOT && player) {
        const s32 slot = player->getSelectedLureSlot();
        const wchar_t* name = player->getLureName(slot);
        wheel.secondaryString.assign(name ? name : L"");
        const u32 colour = player->getLureColor(slot);
        if (text) {
            // The outline is a darker shade of the lure's own colour, so the name stands out from
            // the background drawn in that colour.
            text->setOutlineColour(darkened(colour, 128));
            text->setBackgroundColor(SColor(colour));
            text->setWidth(width, 2);
        }
    } else {
        // No line for this tool, but the destroy icon still has to follow its status, as it does
        // at the normal end.
        setImageIfChanged(m_toolIconDestruct, status);
        return;
    }
    if (text) {
        text->setText(wheel.secondaryString.c_str());
        // Fits the box to the text: a text 200 wide at scale 1 gives 230. The height is set after
        // the width.
        text->setWidth(text->getTextWidth() + scaled(kTextPadding), 2);
        text->setHeight(text->getTextHeight(), 2);
        text->setVisible(true);
    }
    setImageIfChanged(m_toolIconDestruct, status);
}

void GUIHud::playToolSelectSound(s32 toolKind)
{
    ScreenManager* screens = ScreenManager::getInstance();
    if (!screens || !screens->isUIVisible())
        return;
    SoundManager* sounds = SoundManager::getInstance();
    if (!sounds)
        return;
    // The parameter belongs to one playing instance, so the sound is started first and the value
    // set on it, provided the instance is valid.
    snd::EventInstance instance = sounds->playSound(kSelectSound);
    if (instance.isValid())
        sounds->setEventParameter(instance, "TrapSelect", trapSelectValue(toolKind), false);
}

bool GUIHud::wantsToolWheelOpen() { return m_toolWheel.isOpenRequested(m_actions.toolSelect); }
void GUIHud::setToolWheelOpen(bool open) { m_toolWheel.setOpen(open); }
// The one test for an open wheel in the per-tick steps; it is false until buildToolWheel has made
// the backdrop.
bool GUIHud::isToolWheelBackdropVisible() const { return m_toolWheel.backdrop && m_toolWheel.backdrop->isVisible(); }
