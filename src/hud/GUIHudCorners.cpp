// The HUD's corner panels: the tool panel in the bottom right, the pack and the clock in the
// bottom left, sliding in and out together.
#include "hud/GUIHud.h"

#include "content/scene/DefinitionCache.h"
#include "core/attributes/AttributeSet.h"
#include "core/util/FileUtils.h"
#include "core/util/ScreenUtils.h"
#include "gameplay/PlayerObject.h"
#include "gameplay/ToolSystem.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "hud/HudInternal.h"
#include "input/InputActionMap.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <functional>
#include <string>

using namespace irr;
using namespace hudinternal;
using core::recti;
using video::SColor;

namespace {

constexpr const char* kActiveTool = "Content/Screens/HUD/ActiveTool.dds";
constexpr const char* kActiveToolDisabled = "Content/Screens/HUD/ActiveToolDisabled.dds";
constexpr const char* kActiveToolFill = "Content/Screens/HUD/ActiveToolFill.dds";
constexpr const char* kBag = "Content/Screens/HUD/Bag.dds";
constexpr const char* kBagFull = "Content/Screens/HUD/BagFull.dds";
constexpr const char* kBagFullTextBg = "Content/Screens/HUD/BagFullTextBG.dds";
constexpr const char* kBlankCircle = "Content/Screens/HUD/BlankCircle.dds";
constexpr const char* kFreeSpace = "Content/Screens/HUD/InventoryFreeSpace.dds";
constexpr const char* kSun = "Content/Screens/HUD/Sun.dds";
constexpr const char* kCreatureList = "Content/Definitions/Munchkits.xml";

constexpr u32 kFullTextColour = 0xFF767676;
constexpr s32 kFullString = 117;
// drawCornerSlides compares this with the held tool's type to decide whether the lure button is
// shown.
constexpr s32 kLureLauncher = 2;
// The distance in layout units that the gauge window's top edge travels between an empty and a
// full value.
constexpr f32 kFillHeight = 140.0f;
// Has to match the top of -18 given to ToolBgFill in buildToolPanel, or the picture inside the
// gauge no longer lines up with the button.
constexpr s32 kFillTop = -18;
// Indices into the HUD's time icons.
constexpr int kIconSun = 0;
constexpr int kIconTwilight = 1;
constexpr int kIconMoon = 2;
// The first of three weather icons: weather 1, 2 and 3 use entries 3, 4 and 5, so m_timeIcons
// needs at least six entries.
constexpr int kIconRain = 3;

GUIImage* makeImage(gui::IGUIEnvironment* env, gui::IGUIElement* parent, const char* name, const recti& rect,
                    bool scaleEdges)
{
    GUIImage* image = makeHudImage(env, parent, name, rect);
    // Off at first so that a decoration does not take a click meant for what lies under it. The
    // tool and lure buttons and their icons switch it on again after they are made.
    image->setPointerInteractive(false);
    if (scaleEdges)
        setScaleEdges(image);
    return image;
}

GUIFreeTypeText* makeText(gui::IGUIEnvironment* env, gui::IGUIElement* parent, const char* name, const recti& rect)
{
    GUIFreeTypeText* text = makeHudText(env, parent, name, rect);
    text->setWordWrap(false);
    text->setPointerInteractive(false);
    text->setTextShadowColour(SColor(0));
    return text;
}

// A rectangle of the given size centred in a parent of the given size.
recti centredIn(const recti& parent, s32 width, s32 height)
{
    // The result is relative to the parent's own corner, so only the parent's size matters. A 120
    // square in a 150 square gives 15 to 135; a child larger than its parent gets a negative
    // corner.
    const s32 x = (parent.getWidth() - width) / 2;
    const s32 y = (parent.getHeight() - height) / 2;
    return recti(x, y, x + width, y + height);
}

// Shown with all its parents up to the HUD.
bool isShown(const gui::IGUIElement* element)
{
    // The walk ends by running out of parents, so a null element counts as shown. isOver therefore
    // tests for null before it asks.
    for (; element; element = element->getParent())
        if (!element->isVisible())
            return false;
    return true;
}

bool isOver(const gui::IGUIElement* element, const core::position2di& point)
{
    // The whole rectangle counts, including any transparent corners of a round picture.
    return element && isShown(element) && element->getAbsolutePosition().isPointInside(point);
}

void setShown(gui::IGUIElement* element, bool shown)
{
    // Accepts null, so callers need not test their elements, and skips the call when nothing
    // changes because the panels ask for this again on each update.
    if (element && element->isVisible() != shown)
        element->setVisible(shown);
}

void showImage(GUIImage* image, video::ITexture* texture)
{
    // Compares texture pointers, so the per-tick callers can pass the wanted picture without
    // setting the same one again.
    if (image && image->getImage() != texture)
        image->setImage(texture);
}

// The glyph of an action on player 0's map, looked up again only when its path changes.
void updateGlyph(GUIImage* image, InputActionMap* map, s32 action, std::string& shownPath,
                 const std::function<video::ITexture*(const char*)>& load)
{
    if (!image)
        return;
    // No map, a negative action index and an action without an icon all end as the empty path,
    // which clears the picture once and then matches the remembered path. That remembered path
    // belongs to one image; sharing it between two would leave the second one stale.
    const char* path = map && action >= 0 ? map->getActionButtonIcon(action) : nullptr;
    if (!path)
        path = "";
    if (shownPath == path)
        return;
    shownPath = path;
    image->setImage(*path ? load(path) : nullptr);
}

} // namespace

// Places a panel between its hidden spot, dx to the side, and its home. The curve is 0 at t 0 and
// 1 at t 1 and runs past 1 before the end; s sets how far. Halfway, s 0.5 gives 0.9375, while s
// 1.7 gives 1.0875, already 8.75% of the distance beyond home. The flag picks the curve and does
// not reverse the direction, so t 0 is the hidden end in both cases.
recti GUIHud::cornerSlideRect(const recti& home, s32 dx, f32 t, bool showing)
{
    const f32 s = showing ? 0.5f : 1.7f;
    const f32 m = t - 1.0f;
    const f32 c = ((s + 1.0f) * m + s) * m * m + 1.0f;
    recti hidden = home;
    hidden.UpperLeftCorner.X += dx;
    hidden.LowerRightCorner.X += dx;
    // The two ends return their rectangles untouched, so no float rounding can leave a resting
    // panel a pixel off.
    if (c == 0.0f)
        return hidden;
    if (c == 1.0f)
        return home;
    // The overshoot runs past home, so the blend is not clamped to 0..1.
    auto mix = [c](s32 from, s32 to) {
        return static_cast<s32>(static_cast<f32>(to - from) * c + static_cast<f32>(from));
    };
    return recti(mix(hidden.UpperLeftCorner.X, home.UpperLeftCorner.X),
                 mix(hidden.UpperLeftCorner.Y, home.UpperLeftCorner.Y),
                 mix(hidden.LowerRightCorner.X, home.LowerRightCorner.X),
                 mix(hidden.LowerRightCorner.Y, home.LowerRightCorner.Y));
}

// ---- construction ----

void GUIHud::loadCornerTextures()
{
    m_activeToolTexture = hudTexture(kActiveTool);
    m_activeToolDisabledTexture = hudTexture(kActiveToolDisabled);
    m_bagTexture = hudTexture(kBag);
    m_bagFullTexture = hudTexture(kBagFull);
    m_blankCircleTexture = hudTexture(kBlankCircle);
    m_freeSpaceTexture = hudTexture(kFreeSpace);
}

void GUIHud::buildToolPanel()
{
    // Comes first because the panels use these textures as they are built. buildInventoryPanel
    // reads the bag, circle and free-space textures without loading them, so the tool panel has to
    // be built before it.
    loadCornerTextures();
    gui::IGUIEnvironment* env = Environment;
    m_toolHolder = makeImage(env, this, "ToolHolder", cornerRect(0, 0, 270, 200), true);
    alignElement(m_toolHolder, 1, 1, scaled(85), scaled(80));
    // The resting place is the aligned rectangle moved further right and down. drawCornerSlides
    // starts from this stored copy, not from the element, whose own rectangle changes during a
    // slide.
    m_toolHolderRest = m_toolHolder->getRelativePosition();
    m_toolHolderRest += core::position2di(scaled(150), scaled(75));

    m_toolAnchor = makeImage(env, m_toolHolder, "ToolAnchor", cornerRect(0, 0, 150, 150), true);

    // Made before ToolBg so that the gauge is drawn beneath the button. It stays clipped, unlike
    // its neighbours: this element is the window and its child the full picture, and
    // placeFillGauge relies on the window cutting the picture off.
    m_toolBgFill = makeImage(env, m_toolAnchor, "ToolBgFill", cornerRect(-40, -18, 160, 182), false);
    m_toolBgFill->setVisible(false);
    m_toolBgFill2 = makeImage(env, m_toolBgFill, "ToolBgFill2", cornerRect(0, 0, 200, 200), false);
    m_toolBgFill2->setImage(hudTexture(kActiveToolFill));

    m_toolBg = makeImage(env, m_toolAnchor, "ToolBg", cornerRect(-40, -18, 160, 182), false);
    m_toolBg->setImage(m_activeToolTexture);
    m_toolBg->setNotClipped(true);
    m_toolBg->setPointerInteractive(true);
    // The click does no more than raise a flag; opening the wheel is left to whoever reads it. The
    // button and both icons share this callback, so a click on any of them has the same effect.
    const auto openWheel = [this](GUIImage*) { m_wheelOpenedByClick = true; };
    m_toolBg->setClickCallback(openWheel);

    const recti anchorRect = m_toolAnchor->getRelativePosition();
    m_toolIcon = makeImage(env, m_toolAnchor, "ToolIcon", centredIn(anchorRect, scaled(120), scaled(120)), true);
    m_toolIconDestruct =
        makeImage(env, m_toolAnchor, "ToolIconDestruct", centredIn(anchorRect, scaled(120), scaled(120)), true);

    // The icons lie over the button's middle and take its clicks.
    for (GUIImage* icon : {m_toolIcon, m_toolIconDestruct}) {
        icon->setPointerInteractive(true);
        icon->setClickCallback(openWheel);
    }

    const s32 changeSize = scaled(65);
    // At full scale a 65 square from -25 to 40 across and 85 to 150 down: flush with the anchor's
    // bottom edge but hanging out on the left, which is why it must not be clipped.
    m_toolChangeIconBg = makeImage(
        env, m_toolAnchor, "ToolChangeIconBg",
        recti(-scaled(25), anchorRect.getHeight() - changeSize, -scaled(25) + changeSize, anchorRect.getHeight()),
        false);
    m_toolChangeIconBg->setVisible(false);
    m_toolChangeIconBg->setNotClipped(true);
    m_toolChangeIcon = makeImage(env, m_toolChangeIconBg, "ToolChangeIcon",
                                 centredIn(m_toolChangeIconBg->getRelativePosition(), scaled(50), scaled(50)), false);
    m_toolChangeIcon->setNotClipped(true);

    const auto toggleLure = [](GUIImage*) {
        // The player is looked up at the moment of the click, since there may be none while the
        // panel is built and it may change later.
        if (PlayerObject* player = localPlayer())
            player->requestLureToggle();
    };
    m_lureBg = makeImage(env, m_toolHolder, "LureBg", cornerRect(33, 0, 123, 90), true);
    m_lureBg->setPointerInteractive(true);
    m_lureBg->setClickCallback(toggleLure);
    const recti lureRect = m_lureBg->getRelativePosition();
    m_lureIcon = makeImage(env, m_lureBg, "LureIcon", centredIn(lureRect, scaled(55), scaled(55)), true);
    m_lureIcon->setNotClipped(true);
    m_lureIcon->setPointerInteractive(true);
    m_lureIcon->setClickCallback(toggleLure);

    const s32 glyphSize = scaled(50);
    // Puts the glyph's bottom edge 5 below the button's, so at full scale a 50 square on the 90
    // high button runs from 45 to 95.
    const s32 glyphBottom = lureRect.getHeight() + scaled(5);
    m_lureChangeIcon =
        makeImage(env, m_lureBg, "LureChangeIcon",
                  recti(-scaled(15), glyphBottom - glyphSize, -scaled(15) + glyphSize, glyphBottom), false);
    m_lureChangeIcon->setVisible(false);
    m_lureChangeIcon->setNotClipped(true);

    const recti iconRect = m_lureIcon->getRelativePosition();
    const s32 textX = scaled(32);
    const s32 textY = scaled(57);
    m_lureText = makeText(env, m_lureIcon, "LureText",
                          recti(textX, textY, textX + iconRect.getWidth(), textY + iconRect.getHeight()));
    m_lureText->setOutlineColour(SColor(HudColor::DarkBlue));
    m_lureText->setOutlineThickness(3);
    m_lureText->setColor(SColor(HudColor::White));
    m_lureText->setWordWrap(true);
    if (gui::IGUIFont* font = getNamedFont("MenuSmall"))
        m_lureText->setOverrideFont(font);
    m_lureText->setTextAlignment(gui::EGUIA_CENTER, gui::EGUIA_CENTER);
}

void GUIHud::buildTimePanel()
{
    gui::IGUIEnvironment* env = Environment;
    m_timeHolder = makeImage(env, this, "TimeHolder", cornerRect(0, 0, 450, 50), true);
    alignElement(m_timeHolder, 0, 1, scaled(75), scaled(145));
    // Kept as the home of the slides, so it has to be read after the alignment and before anything
    // moves the panel.
    m_timeHome = m_timeHolder->getRelativePosition();

    m_timeText = makeText(env, m_timeHolder, "TimeText", cornerRect(60, 0, 510, 50));
    m_timeText->setText(L"12:52pm");
    m_timeText->setOutlineColour(SColor(HudColor::Blue));
    m_timeText->setOutlineThickness(3);
    m_timeText->setColor(SColor(HudColor::White));
    m_timeText->setTextShadowColour(SColor(HudColor::DarkBlue));
    m_timeText->setShadowOffset(0, scaled(4));
    if (gui::IGUIFont* font = getNamedFont("MenuMedium"))
        m_timeText->setOverrideFont(font);
    m_timeText->setTextAlignment(gui::EGUIA_UPPERLEFT, gui::EGUIA_CENTER);

    m_timeIcon = makeImage(env, m_timeHolder, "TimeIcon", cornerRect(0, 5, 45, 50), true);
    m_timeIcon->setImage(hudTexture(kSun));
    m_timeIcon->setNotClipped(true);
}

void GUIHud::buildInventoryPanel()
{
    gui::IGUIEnvironment* env = Environment;
    m_inventoryHolder = makeImage(env, this, "InventoryHolder", cornerRect(0, 0, 450, 50), true);
    alignElement(m_inventoryHolder, 0, 1, scaled(75), scaled(75));
    m_inventoryHome = m_inventoryHolder->getRelativePosition();

    m_inventoryIcon = makeImage(env, m_inventoryHolder, "InventoryIcon", cornerRect(-5, 0, 65, 70), true);
    m_inventoryIcon->setImage(m_bagTexture);
    m_inventoryIcon->setNotClipped(true);

    gui::IGUIFont* medium = getNamedFont("MenuMedium");
    m_inventoryText = makeText(env, m_inventoryHolder, "InventoryText", cornerRect(60, 0, 510, 50));
    m_inventoryText->setOutlineColour(SColor(HudColor::White));
    m_inventoryText->setOutlineThickness(3);
    m_inventoryText->setColor(SColor(HudColor::Blue));
    if (medium)
        m_inventoryText->setOverrideFont(medium);
    m_inventoryText->setTextAlignment(gui::EGUIA_UPPERLEFT, gui::EGUIA_CENTER);

    for (int i = 0; i < kInventorySlots; ++i) {
        // Two staggered rows, filled in zigzag: even slots above, odd ones below and 21 further
        // right. Slot 2 is at 115, -12 and slot 3 at 136, 26. Each slot's right edge lies beyond
        // the one before it, which updateInventory needs when it puts the "full" label after the
        // last filled slot.
        const s32 x = 70 + (i / 2) * 45 + (i % 2 ? 21 : 0);
        const s32 y = i % 2 ? 26 : -12;
        m_inventorySlots[i] =
            makeImage(env, m_inventoryHolder, "InventorySlot", cornerRect(x, y, x + 40, y + 40), false);
        m_inventorySlotImages[i] =
            makeImage(env, m_inventorySlots[i], "InventorySlotImage",
                      centredIn(m_inventorySlots[i]->getRelativePosition(), scaled(38), scaled(38)), false);
    }

    m_inventoryFullTextBg = makeImage(env, m_inventoryHolder, "InventoryFullTextBG", cornerRect(0, 7, 90, 49), true);
    m_inventoryFullTextBg->setImage(hudTexture(kBagFullTextBg));
    m_inventoryFullTextBg->setNotClipped(true);
    const recti backing = m_inventoryFullTextBg->getRelativePosition();
    // Shifts the text up inside its backing while keeping its height.
    const s32 up = scaled(3);
    m_inventoryFullText = makeText(env, m_inventoryFullTextBg, "InventoryFullText",
                                   recti(0, -up, backing.getWidth(), backing.getHeight() - up));
    m_inventoryFullText->setColor(SColor(HudColor::White));
    if (medium)
        m_inventoryFullText->setOverrideFont(medium);
    m_inventoryFullText->setTextAlignment(gui::EGUIA_CENTER, gui::EGUIA_CENTER);
    m_inventoryFullText->setFitWidth(0.65f, 0, 0.65f);
    m_inventoryFullText->setUpperCase(true);
    m_inventoryFullText->setText(languageString(kFullString));

    // Runs last because it fills the elements made above; the panel then shows the right content
    // before refillInventoryPanel first notices a change.
    updateInventory();
}

// ---- per tick ----

void GUIHud::updateToolPanel()
{
    // Clears any tint left on the icon before the rest of the tick decides what it shows.
    if (m_toolIcon)
        m_toolIcon->setColor(SColor(HudColor::White));

    InputActionMap* map = playerActionMap();
    const auto load = [this](const char* path) { return hudTexture(path); };
    const ActionIndices& actions = actionIndices(map);
    updateGlyph(m_toolChangeIcon, map, actions.toolSelect, m_toolGlyphPath, load);
    updateGlyph(m_lureChangeIcon, map, actions.toggleLureUp, m_lureGlyphPath, load);

    PlayerObject* player = localPlayer();
    // All of these must hold before the wheel can be offered; a single missing one hides the
    // change glyph and shows the disabled button.
    const bool toolInput =
        player && map && actions.toolSelect >= 0 && map->isActionEnabled(actions.toolSelect) && m_toolInputAllowed;
    setShown(m_toolChangeIconBg, toolInput);
    showImage(m_toolBg, toolInput ? m_activeToolTexture : m_activeToolDisabledTexture);

    placeFillGauge(player ? player->getHeldToolBreakProgress() : 0.0f);

    // Starts the lure's fade-in once there is a picture to show. It applies while the tween has
    // not advanced yet or was heading for 0; a fade that is already on its way to 1 is left to
    // run, otherwise each tick would set it back to transparent.
    if (m_lureIcon && m_lureIcon->getImage() && (m_lureFadeTween.elapsed == 0.0f || m_lureFadeTween.to == 0.0f)) {
        m_lureFadeTween.value = 0.0f;
        m_lureFadeTween.from = 0.0f;
        m_lureFadeTween.to = 1.0f;
        m_lureFadeTween.duration = 0.2f;
        m_lureFadeTween.ease = FloatTween::EaseSmooth;
        m_lureFadeTween.elapsed = 0.0f;
    }

    // The tool icon: the wheel's selected tool, overridden by what the hands hold.
    const ToolSystem* tool = getToolSystem(ToolWheel::wedgeToTool(m_toolWheel.selected));
    ToolHands hands;
    if (player) {
        hands.player = true;
        hands.equipped = player->getSelectedTool() != nullptr;
        hands.tempHeld = player->isTempObjectHeld();
        hands.netInReach = player->isNetTargetInRange();
    }
    // Starts as true only when there is a tool, and chooseToolIcon can lower it but not raise it.
    // That is what makes the later tool->getStatusIcon() valid without another null test.
    bool destructShown = tool != nullptr;
    video::ITexture* icon = chooseToolIcon(tool ? tool->getIcon() : nullptr, hands, destructShown);
    showImage(m_toolIcon, icon);

    // Without a save manager, or with no tools in the save, the whole tool panel stays hidden.
    if (SaveManager* saves = hudSaves())
        setShown(m_toolHolder, saves->getToolCount() != 0);
    else
        setShown(m_toolHolder, false);

    showImage(m_toolIconDestruct, destructShown ? tool->getStatusIcon() : nullptr);

    // Without a player the last lure picture is kept.
    if (player)
        showImage(m_lureIcon, player->getSelectedLureIcon());

    updateWheelText();
}

// Shows the held tool's break progress. A fill of exactly 0 hides the gauge; values outside 0 to 1
// are clamped, so the window cannot move further than its full travel.
void GUIHud::placeFillGauge(f32 fill)
{
    if (!m_toolBgFill)
        return;
    if (fill == 0.0f) {
        setShown(m_toolBgFill, false);
        return;
    }
    // The window shrinks from the top while the picture inside stays in place.
    const s32 g = scaleValueToScreen(kFillHeight * std::clamp(fill, 0.0f, 1.0f));
    recti window = m_toolBgFill->getRelativePosition();
    window.UpperLeftCorner.Y = g;
    placeElement(m_toolBgFill, window);
    setShown(m_toolBgFill, true);
    if (m_toolBgFill2) {
        recti picture = m_toolBgFill2->getRelativePosition();
        // The picture is a child of the window, so it has to move up by as much as the window's
        // top moved down. With 70 it sits at -18 - 70 = -88 in the window, which is -18 in the
        // anchor again. The old top is subtracted because the shift is relative.
        picture += core::position2di(0, scaled(kFillTop) - g - picture.UpperLeftCorner.Y);
        placeElement(m_toolBgFill2, picture);
    }
}

// Later tests outrank earlier ones: a temporary object in the hands wins over a net target in
// reach, and both win over the wheel's tool. These two also switch the status icon off. With no
// player the wheel's tool is shown as it is, or the default icon if it has none.
video::ITexture* GUIHud::chooseToolIcon(video::ITexture* toolIcon, const ToolHands& hands, bool& destruct) const
{
    video::ITexture* icon = toolIcon ? toolIcon : m_defaultToolIcon;
    if (!hands.player)
        return icon;
    if (!hands.equipped)
        icon = m_defaultToolIcon;
    if (hands.tempHeld) {
        destruct = false;
        return m_defaultToolIcon;
    }
    if (hands.netInReach) {
        destruct = false;
        return m_handNetIcon;
    }
    return icon;
}

// ---- the pack ----

void GUIHud::updateInventory()
{
    SaveManager* saves = hudSaves();
    const s32 count = saves ? saves->getCreatureCount() : 0;
    if (m_inventoryText) {
        m_inventoryText->setText(std::to_wstring(count).c_str());
        m_inventoryText->setVisible(false);
    }
    // Used for the slots while there is no local player; the bag's picture and the text colour are
    // then left alone.
    s32 capacity = 10;
    if (PlayerObject* player = localPlayer()) {
        capacity = player->getPackLimit();
        const bool room = count < capacity;
        if (m_inventoryText)
            m_inventoryText->setColor(SColor(room ? HudColor::LightBlue : kFullTextColour));
        showImage(m_inventoryIcon, room ? m_bagTexture : m_bagFullTexture);
    }
    setShown(m_inventoryFullTextBg, false);

    // Above 100 the number replaces the slots. The return leaves the "full" label hidden, as set
    // just before.
    if (count > 100) {
        setShown(m_inventoryText, true);
        for (GUIImage* slot : m_inventorySlots)
            setShown(slot, false);
        return;
    }

    int filled = 0;
    LevelManager* levels = hudLevels();
    DefinitionCache* definitions = levels ? levels->getDefinitionCache() : nullptr;
    Definition* list = definitions ? definitions->getByName(kCreatureList) : nullptr;
    if (list && list->attributes && saves) {
        // Loading a creature adds to the cache; the list's own entry stays where it is.
        AttributeSet* entries = list->attributes;
        const u32 entryCount = entries->getAttributeCount();
        // Attribute 0 is the list's own "Path".
        for (u32 e = 1; e < entryCount && filled < kInventorySlots; ++e) {
            const core::stringc path = entries->getAttributeAsString(static_cast<s32>(e));
            const int carried = saves->getInventoryCount(path.c_str());
            // The list names creatures whether or not they are in the pack; those not carried take
            // no slot.
            if (carried <= 0)
                continue;
            Definition* creature = definitions->getByName(path.c_str());
            if (!creature || !creature->attributes)
                continue;
            core::stringc sticker = creature->attributes->getAttributeAsString("StickerPath");
            // A refused sticker is treated like a missing one: the creature still gets its circle,
            // but with no picture in it.
            if (!isStickerAllowed(sticker, path))
                sticker = "";
            // Switches to the small picture beside the full one. For "Bee.dds" the last dot is at
            // 3, the tail is ".dds", and the result is "Bee_128x128.dds". Names with another
            // ending or no dot are used unchanged.
            const s32 dot = sticker.findLast('.');
            if (dot >= 0 && sticker.subString(static_cast<u32>(dot), sticker.size() - dot).equals_ignore_case(".dds"))
                sticker = sticker.subString(0, static_cast<u32>(dot)) + "_128x128.dds";
            // One slot per creature, not per kind: three of a kind fill three slots. The count
            // moves on even past a null slot, so it keeps matching the slot index, and it stops at
            // the last slot.
            for (int n = 0; n < carried && filled < kInventorySlots; ++n, ++filled) {
                GUIImage* slot = m_inventorySlots[filled];
                if (!slot)
                    continue;
                setShown(slot, true);
                slot->setImage(m_blankCircleTexture);
                if (GUIImage* image = m_inventorySlotImages[filled]) {
                    if (sticker.empty())
                        image->setImage(nullptr);
                    else
                        image->setTexturePath(sticker.c_str());
                }
                if (m_inventoryFullTextBg) {
                    recti label = m_inventoryFullTextBg->getRelativePosition();
                    // Repeated for each filled slot, so the label ends up 6 to the right of the
                    // last one. Only its x changes.
                    const s32 left = slot->getRelativePosition().LowerRightCorner.X + scaled(6);
                    label += core::position2di(left - label.UpperLeftCorner.X, 0);
                    placeElement(m_inventoryFullTextBg, label);
                }
            }
        }
    }
    // Compares the circles drawn above, not the save's count, so the label appears only when the
    // visible slots reach the limit.
    if (filled >= capacity)
        setShown(m_inventoryFullTextBg, true);

    for (int k = filled; k < kInventorySlots; ++k) {
        GUIImage* slot = m_inventorySlots[k];
        if (!slot)
            continue;
        // Slots inside the limit are shown as free. With a limit of 10 and 4 creatures drawn,
        // slots 4 to 9 are free and slot 10 is hidden.
        if (k + 1 <= capacity || k + 1 < count) {
            setShown(slot, true);
            slot->setImage(m_freeSpaceTexture);
            // Removes the sticker left from a time when this slot was filled.
            if (m_inventorySlotImages[k])
                m_inventorySlotImages[k]->setImage(nullptr);
        } else {
            setShown(slot, false);
        }
    }
}

bool GUIHud::isStickerAllowed(const core::stringc& sticker, const core::stringc& definitionPath)
{
    // A refused path is remembered and turned down here from then on, so isAllowedContentPath sees
    // it once although the pack is refilled many times. Accepted paths are not remembered and are
    // checked again.
    const std::string key(sticker.c_str());
    if (std::find(m_refusedStickers.begin(), m_refusedStickers.end(), key) != m_refusedStickers.end())
        return false;
    if (isAllowedContentPath(sticker.c_str(), definitionPath.c_str(), "StickerPath"))
        return true;
    m_refusedStickers.push_back(key);
    return false;
}

void GUIHud::refillInventoryPanel()
{
    SaveManager* saves = hudSaves();
    const s32 count = saves ? saves->getCreatureCount() : 0;
    PlayerObject* player = localPlayer();
    // -1 stands for "no player", so the arrival or loss of the player also counts as a change and
    // refills the pack.
    const s32 capacity = player ? player->getPackLimit() : -1;
    if (count == m_creatureCountSeen && capacity == m_capacitySeen)
        return;
    updateInventory();
    // Remembered after the refill, as the state the panel now shows.
    m_creatureCountSeen = count;
    m_capacitySeen = capacity;
}

// ---- per draw ----

void GUIHud::drawTimeIcon()
{
    // Without a current level the icon keeps its last picture.
    LevelInfo* info = LevelInfo::getCurrent();
    if (!info || !m_timeIcon)
        return;
    int icon = kIconSun;
    switch (LevelInfo::getDayPhase()) {
    case DAY_PHASE_NIGHT: icon = kIconMoon; break;
    case DAY_PHASE_TWILIGHT: icon = kIconTwilight; break;
    default: break;
    }
    const s32 weather = info->getWeather();
    // Weather outranks the time of day, but only for 1 to 3: weather 2 gives entry 3 + 2 - 1 = 4.
    // Any other value leaves the day's icon and keeps the index inside the range used here.
    if (weather >= 1 && weather <= 3)
        icon = kIconRain + weather - 1;
    showImage(m_timeIcon, m_timeIcons[icon]);
}

// Places the three panels from one shared tween, so they move together. The tool panel hides to
// the right and the other two to the left, each by twice its own width. The positions come from
// the stored homes, so errors do not add up from one draw to the next.
void GUIHud::drawCornerSlides(bool showing)
{
    const FloatTween& tween = m_cornerPanelTween;
    // A tween without a duration counts as finished, which puts the panels at home and avoids a
    // division by zero.
    const f32 t = tween.duration > 0.0f ? tween.elapsed / tween.duration : 1.0f;
    if (m_toolHolder)
        placeElement(m_toolHolder, cornerSlideRect(m_toolHolderRest, 2 * m_toolHolderRest.getWidth(), t, showing));
    if (m_inventoryHolder)
        placeElement(m_inventoryHolder, cornerSlideRect(m_inventoryHome, -2 * m_inventoryHome.getWidth(), t, showing));
    if (m_timeHolder)
        placeElement(m_timeHolder, cornerSlideRect(m_timeHome, -2 * m_timeHome.getWidth(), t, showing));

    // The fade value becomes an alpha from 0 to 255, with 0.5 giving 127. The clamp comes before
    // the cast to unsigned, where a negative value would wrap to a huge one.
    const u32 alpha = static_cast<u32>(std::clamp(static_cast<s32>(m_lureFadeTween.value * 255.0f), 0, 255));
    for (GUIImage* image : {m_lureIcon, m_lureBg, m_lureChangeIcon})
        if (image)
            image->setColor(SColor(alpha, 255, 255, 255));
    if (m_lureText)
        m_lureText->setTextAlpha(alpha);

    PlayerObject* player = localPlayer();
    // The icon, glyph and count are children of this button and disappear with it.
    setShown(m_lureBg, player && player->getHeldToolType() == kLureLauncher);
}

void GUIHud::updateCornerVisibility()
{
    if (!m_timeHolder || !m_inventoryHolder)
        return;
    const bool journal = ScreenManager::getInstance() && ScreenManager::getInstance()->isJournalScreenVisible();
    // Locked controls hide the panels, except while the journal is open.
    const bool hidden = isChangingLevel() || (areControlsLocked() && !journal) || isMenuCovering();
    bool timeHidden = hidden;
    bool inventoryHidden = hidden;
    // The debug time scale brings the clock back, but not the pack. The tests below can still hide
    // the clock again.
    if (ask(hudServices().isDebugTimeScaleActive))
        timeHidden = false;

    if (const LevelManager* levels = hudLevels()) {
        if (LevelManager* levels = hudLevels(); levels && levels->isFinalBeachLevel())
            inventoryHidden = true;
        if (levels->isTutorialLevel()) {
            timeHidden = true;
            const SaveManager* saves = hudSaves();
            // In the tutorial the pack stays hidden until something of the "Tool" category has
            // been scanned; a missing save manager counts as nothing scanned.
            if (!saves || !saves->hasScannedOfCategory("Tool"))
                inventoryHidden = true;
        }
    }

    LevelInfo* info = LevelInfo::getCurrent();
    // With no current level there is no time to show, and both panels are hidden whatever was
    // decided above.
    if (!info) {
        timeHidden = true;
        inventoryHidden = true;
    } else if (info->getGameTimeSpeed() == 0.0f) {
        timeHidden = true;
    } else if (!timeHidden && m_timeText) {
        m_timeText->setTextAlpha(255);
        // Minutes since midnight, so one number tells whether the shown time is out of date: 13:05
        // gives 13 * 60 + 5 = 785. The clock text is then fetched once per game minute, or when
        // the text is still empty.
        const s32 minute = info->getHourOfDay() * 60 + info->getMinuteOfHour();
        if (minute != m_clockMinuteShown || m_timeText->getSourceText().empty()) {
            m_clockMinuteShown = minute;
            const core::stringw& clock = info->getClockText();
            // Set only on a change: setText measures and lays the text out again.
            if (std::wcscmp(clock.c_str(), m_timeText->getSourceText().c_str()) != 0)
                m_timeText->setText(clock.c_str());
        }
    }
    setShown(m_timeHolder, !timeHidden);
    setShown(m_inventoryHolder, !inventoryHidden);
}

// ---- lure count and icon ----

void GUIHud::setLureSlotIcon(video::ITexture* texture, s32 index)
{
    (void)index;
    // While there is a local player, updateToolPanel puts the player's selected lure here again on
    // its next run.
    if (m_lureIcon)
        m_lureIcon->setImage(texture);
}

void GUIHud::setLureCount(s32 count)
{
    // Callers may repeat the same count freely; the text is laid out again only when the number
    // changes.
    if (count == m_lureCountShown)
        return;
    m_lureCountShown = count;
    if (m_lureText)
        m_lureText->setText(std::to_wstring(count).c_str());
}

// Tells whether a point on the screen belongs to the HUD's clickable parts. Elements that are
// hidden, or whose parents are hidden, do not count, so a panel that is switched off does not
// block the point.
bool GUIHud::isPointOverWidget(const core::position2di& point) const
{
    if (isOver(m_toolBg, point) || isOver(m_lureBg, point))
        return true;
    // The backdrop has its own visibility rule, which has to agree with the element's flag before
    // the backdrop counts.
    if (isToolWheelBackdropVisible() && isOver(m_toolWheel.backdrop, point))
        return true;
    for (const LureEntry& entry : m_lureRow)
        if (isOver(entry.icon, point))
            return true;
    return false;
}
