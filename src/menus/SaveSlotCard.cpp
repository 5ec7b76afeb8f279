// The slot buttons' cards: the summary of a save slot in the player colour of its save, the
// highlight of the focused card and its slowly easing picture.
#include "menus/SaveSlotScreen.h"

#include "core/language/LanguageShortcuts.h"
#include "core/util/FileUtils.h"
#include "core/util/ScreenUtils.h"
#include "core/util/TextUtils.h"
#include "gameplay/PlayerColors.h"
#include "gui/GUIButton.h"
#include "gui/GUIFreeTypeText.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "menus/MenuScreens.h"
#include "scene/SceneSearch.h"

#include <IGUIEnvironment.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace irr;

namespace {

const video::SColor kWhite(255, 255, 255, 255);
// The notes of a card without a save: "Empty", and "Damaged save".
constexpr s32 kEmptySlotNote = 426;
constexpr s32 kDamagedSlotNote = 1055;

// Takes the same amount off the three channels, at most limit and at most the smallest channel, so
// no unsigned channel wraps below zero. With limit 60, (200, 100, 40) loses 40 and becomes (160,
// 60, 0); alpha is kept.
video::SColor lowered(video::SColor base, u32 limit)
{
    const u32 drop = std::min({base.getRed(), base.getGreen(), base.getBlue(), limit});
    return video::SColor(base.getAlpha(), base.getRed() - drop, base.getGreen() - drop, base.getBlue() - drop);
}

// A range test: it relies on the order of the enumerators, so a state added between Hovered and
// Clicked counts as active too.
bool isActiveState(GUIButtonState state)
{
    return state >= GUIButtonState::Hovered && state <= GUIButtonState::Clicked;
}

// Null both when no element has the name and when the one found is not a GUIImage, so callers must
// test the result.
GUIImage* namedImage(gui::IGUIElement* start, const char* name)
{
    return dynamic_cast<GUIImage*>(findGUIElementByName(start, name));
}

// A picture element of the card: no highlight of its own, drawn past its parent's edges.
GUIImage* addCardImage(gui::IGUIEnvironment* env, gui::IGUIElement* parent, const char* name, const char* texture,
                       const core::recti& rect, video::SColor color)
{
    auto* image = new GUIImage(env, parent, -1, rect);
    image->drop(); // the parent holds it
    if (name)
        image->setName(name);
    image->setSubElement(true);
    image->setTabStop(false);
    image->setNotClipped(true);
    image->setTexturePath(texture);
    image->setColor(color);
    return image;
}

// The element starts with an empty text and gets the real one last, once markup is off and the
// font is set. Callers then override single settings, such as the alignment or the clipping, on
// the element returned.
GUIFreeTypeText* addCardText(gui::IGUIEnvironment* env, gui::IGUIElement* parent, const char* name,
                             const core::recti& rect, gui::IGUIFont* font, const wchar_t* text)
{
    auto* element = new GUIFreeTypeText(L"", false, env, parent, -1, rect);
    element->drop(); // the parent holds it
    if (name)
        element->setName(name);
    element->setSubElement(true);
    element->setTabStop(false);
    element->setNotClipped(true);
    element->setMarkupEnabled(false); // area names and dates are shown as written
    if (font)
        element->setOverrideFont(font);
    element->setColor(kWhite);
    element->setTextAlignment(gui::EGUIA_CENTER, gui::EGUIA_CENTER);
    element->setText(text);
    return element;
}

// The picture of the level a save stands in, or the transparent one. The name comes from the
// save: only a plain file name of an existing picture is taken.
std::string cardPicturePath(const SaveSlotSummary& summary)
{
    const core::stringc name = getFileBaseNameNarrow(summary.autoSavePath);
    if (!name.empty() && isPlainPathName(name.c_str())) {
        std::string path = "Content/Screens/Journal/Levels/";
        path += name.c_str();
        path += ".dds";
        if (fileExists(path.c_str()))
            return path;
    }
    return SaveSlotScreen::kEmptyCardPicture;
}

} // namespace

SaveSlotScreen::CardColors SaveSlotScreen::cardColors(video::SColor base)
{
    // The three shades are the base, the base less up to 60 and the base less up to 120. From
    // (255, 150, 90) they are (255, 150, 90), (195, 90, 30) and (165, 60, 0), the last drop being
    // held at 90 by the smallest channel.
    return {base, lowered(base, 60), lowered(base, 120)};
}

video::SColor SaveSlotScreen::cardBaseColor(const SaveSlotSummary& summary, int slot)
{
    // A slot without a save has no stored colour, so its own index picks one. closeToLevel stores
    // that same index for a new game, so the card keeps its colour once the slot is filled.
    return getPlayerColor(summary.holdsSave() ? summary.playerColorIndex : slot);
}

// Turns the time since the card took focus into two blend weights that add up to 1. They drift
// from (1, 0) to (0.8, 0.2) over 15 seconds and then stay; at 7500 ms h is 0.5 and g is 1, which
// gives (0.9, 0.1).
void SaveSlotScreen::focusedCardValues(u32 focusedMs, float& a, float& b)
{
    float t = static_cast<float>(focusedMs);
    // A second ramp over the first 2.5 seconds, multiplied with h below, so the change sets in
    // gently.
    const float g = t < 2500.0f ? t / 2500.0f : 1.0f;
    // Pulls the last 2.5 seconds toward the end value: 13750 ms is halfway through them and gains
    // half of the missing 1250, giving 14375. Past 15000 the factor is 1 and the sum lands on
    // 15000, so h holds at 1.
    if (t > 12500.0f)
        t += (15000.0f - t) * std::min((t - 12500.0f) / 2500.0f, 1.0f);
    const float h = std::clamp(t / 15000.0f, 0.0f, 1.0f);
    a = 1.0f - 0.2f * h * g;
    b = 0.2f * h * g;
}

// The finite test is needed beside the sign test because a NaN compares false with any number and
// would pass seconds < 0.
core::stringw SaveSlotScreen::cardPlayTimeText(float seconds)
{
    // A broken or tampered save may hold any number: only a real, non-negative time shows.
    if (!std::isfinite(seconds) || seconds < 0.0f)
        return L"N/A";
    return formatTimeHMSWide(seconds, false, true, false);
}

// Builds the whole card anew from the save manager's current summary, so it can be called again
// after a language change or an import. The button must already have its id, which is the slot,
// and its size, which the full-card elements copy.
void SaveSlotScreen::buildCard(GUIButton* button)
{
    if (!button)
        return;
    // A fresh card from the slot's summary.
    while (!button->getChildren().empty())
        (*button->getChildren().begin())->remove();
    const int slot = button->getID();
    SaveSlotSummary summary;
    LevelManager* levels = menuServices().levels;
    SaveManager* saves = levels ? levels->getSaveManager() : nullptr;
    if (saves)
        saves->getSlotSummary(slot, summary);
    const bool holdsSave = summary.holdsSave();
    const CardColors colors = cardColors(cardBaseColor(summary, slot));
    gui::IGUIEnvironment* env = Environment;
    gui::IGUIFont* font = getNamedFont("Subtitle");
    const s32 width = button->getRelativePosition().getWidth();
    const s32 height = button->getRelativePosition().getHeight();
    // Corner and size are scaled separately and then added, so two elements of equal design size
    // get equal pixel sizes wherever they stand; scaling x + w in one go could round differently.
    auto at = [](s32 x, s32 y, s32 w, s32 h) {
        return core::recti(scaleToScreen(x), scaleToScreen(y), scaleToScreen(x) + scaleToScreen(w),
                           scaleToScreen(y) + scaleToScreen(h));
    };

    // The heading: the area, or for an empty slot its note alone; a slot whose file could not
    // be read (kept aside as ".damaged") says so rather than passing for an empty one.
    core::stringw heading = summary.areaName;
    if (!holdsSave)
        heading += getStringLiteral(saves && saves->isSlotDamaged(slot) ? kDamagedSlotNote : kEmptySlotNote);

    // The picture.
    const std::string picture = cardPicturePath(summary);
    // The picture is tried first and then checked through getImage, because an existing file can
    // still fail to load as a texture.
    button->setTexturePath(picture);
    if (!button->getImage() && picture != kEmptyCardPicture)
        button->setTexturePath(kEmptyCardPicture); // there, but not a picture the driver reads

    // Play time and counts, only for a slot that holds a save.
    GUIImage* timePlate = nullptr;
    // The plate is remembered outside this block because it has to be raised again after the
    // outline has been added.
    if (holdsSave) {
        GUIImage* plate = timePlate = addCardImage(
            env, button, "timeBackground", "Content/Screens/Objects/Rectangle02.dds", at(7, 200, 150, 40), colors.base);
        const core::stringw time = cardPlayTimeText(summary.playTime);
        GUIFreeTypeText* timeText = addCardText(env, plate, "timeNumber", at(0, -5, 150, 40), font, time.c_str());
        timeText->setOutlineThickness(scaleToScreen(2));
        timeText->setOutlineColour(colors.mid);
        timeText->setTextShadowColour(colors.mid);
        timeText->setShadowOffset(0, 0);
        timeText->setLineSpacing(0.8f);

        // One row per counter. The number is a child of its icon, so textX counts from the icon's
        // left edge: the first number starts at 230 + 65 = 295 on the card, the second at 350 + 70
        // = 420.
        struct Counter
        {
            const char* icon;
            const char* outline;
            const char* textName;
            s32 x, textX, value;
            bool shadow;
        };
        const Counter counters[] = {
            {"Content/Screens/HUD/SaveBlorvin.dds", "Content/Screens/HUD/SaveBlorvinOutline.dds", "blorvinNumber", 230,
             65, summary.residentsReturned, false},
            {"Content/Screens/HUD/SaveMunchkit.dds", "Content/Screens/HUD/SaveMunchkitOutline.dds", "zorbNumber", 350,
             70, summary.creaturesRecorded, true},
        };
        for (const Counter& counter : counters) {
            GUIImage* icon = addCardImage(env, button, nullptr, counter.icon, at(counter.x, 190, 60, 60), colors.base);
            if (counter.shadow)
                icon->setShadowOffset(scaled(2), scaled(2));
            // A child of the icon, hence the rectangle at 0, 0: it covers the icon exactly and
            // moves with it.
            addCardImage(env, icon, nullptr, counter.outline, at(0, 0, 60, 60), kWhite);
            const core::stringw number(counter.value);
            GUIFreeTypeText* text =
                addCardText(env, icon, counter.textName, at(counter.textX, 0, 60, 60), font, number.c_str());
            text->setOutlineThickness(scaleToScreen(2));
            text->setOutlineColour(kWhite);
            text->setTextShadowColour(colors.mid);
            text->setShadowOffset(scaled(2), scaled(2));
            // Replaces the centring from addCardText, so the number starts at a fixed place beside
            // the icon and grows to the right with more digits.
            text->setTextAlignment(gui::EGUIA_UPPERLEFT, gui::EGUIA_CENTER);
            text->setColor(colors.base);
            text->setLineSpacing(0.8f);
        }
    }

    // The outline, lit by the highlight.
    GUIImage* outline = addCardImage(env, button, "Outline", "Content/Screens/Objects/BoxOutline01.dds",
                                     core::recti(0, 0, width, height), kWhite);
    // The outline has exactly the button's size, so it goes back to normal clipping, unlike the
    // plates that reach past the edge.
    outline->setNotClipped(false);
    outline->useScreenCopyTexture(1.0f);
    outline->setNoiseValues(2.0f, 0.05f, 0.015f);
    // Off in a fresh card; highlightCard turns it on when the button enters an active state.
    outline->setNoiseEffect(false);
    // The outline follows the button's state instead of its own, so the slot's colour in style 2
    // appears with the button's state and not with the outline's.
    outline->setStateSource(button);
    outline->getStateStyle(2).color = colors.base;
    outline->getStateStyle(2).hasColor = true;
    // The time's plate reaches past the outline's side: drawn over it, the time shows whole.
    if (timePlate)
        button->bringToFront(timePlate);

    // The slot number on its plate.
    GUIImage* numberPlate = addCardImage(env, button, "SlotNumberBackground", "Content/Screens/Objects/Box01.dds",
                                         at(-43, 45, 50, 50), kWhite);
    // The plate spans -43 to 7 in design units, so most of it hangs outside the button's left
    // edge; it depends on the unclipped setting made by addCardImage.
    numberPlate->useScreenCopyTexture(1.0f);
    numberPlate->setNoiseValues(2.0f, 0.15f, 0.015f);
    numberPlate->setNoiseEffect(false);
    numberPlate->setStateSource(button);
    numberPlate->getStateStyle(2).color = colors.base;
    numberPlate->getStateStyle(2).hasColor = true;
    // Slots count from 0 in the code and from 1 on the card: slot 0 shows "1".
    const core::stringw slotText(slot + 1);
    GUIFreeTypeText* number = addCardText(env, numberPlate, "SlotNumber", at(0, -5, 50, 50), font, slotText.c_str());
    number->setColor(colors.base);
    number->setShadowOffset(scaleToScreen(3), scaleToScreen(3));
    // Colour value 0 has zero alpha, so the shadow cannot be seen until style 2 gives it the
    // middle shade.
    number->setTextShadowColour(video::SColor(0));
    number->setStateSource(button);
    number->getStateStyle(0).shadowColor = video::SColor(0);
    number->getStateStyle(0).hasShadowColor = true;
    number->getStateStyle(2).color = kWhite;
    number->getStateStyle(2).hasColor = true;
    number->getStateStyle(2).shadowColor = colors.mid;
    number->getStateStyle(2).hasShadowColor = true;

    // The heading and the date.
    const struct
    {
        const char* name;
        // A reference, not a copy: it points at heading and at the summary's date, both locals
        // that outlive the loop.
        const core::stringw& text;
        video::SColor outlineColour;
        s32 shadowX, shadowY, moveY;
        float lineSpacing;
    } texts[] = {
        {"CardHeading", heading, colors.dark, 0, 4, -20, 1.0f},
        {"CardDate", summary.lastSaveDate, colors.mid, 2, 2, 15, 0.6f},
    };
    for (const auto& entry : texts) {
        GUIFreeTypeText* text =
            addCardText(env, button, entry.name, core::recti(0, 0, width, height), font, entry.text.c_str());
        // Both texts get the full card as their rectangle and are clipped to it, so a long area
        // name wraps inside the card.
        text->setNotClipped(false);
        text->setOutlineThickness(scaleToScreen(2));
        text->setOutlineColour(entry.outlineColour);
        text->setTextShadowColour(colors.mid);
        text->setShadowOffset(scaleToScreen(entry.shadowX), scaleToScreen(entry.shadowY));
        if (entry.lineSpacing != 1.0f)
            text->setLineSpacing(entry.lineSpacing);
        text->setWordWrap(true);
        text->setLineHeight(scaleToScreen(35));
        // Both texts start centred on the same spot; moving one up by 20 and the other down by 15
        // sets them 35 design units apart, the same figure as the line height.
        text->moveY(scaleToScreen(entry.moveY));
    }
}

// Runs from the button's state-change callback. It looks its elements up by name each time,
// because buildCard may have replaced the children since the last call.
void SaveSlotScreen::highlightCard(GUIButton* button)
{
    if (!button)
        return;
    GUIImage* outline = namedImage(button, "Outline");
    // This is the name buildLayout gives to the button itself; buildCard gives it to no child.
    GUIImage* slotButton = namedImage(button, "SlotButton");
    GUIImage* numberPlate = namedImage(button, "SlotNumberBackground");
    // The number plate is not required here, which is why it is tested separately below.
    if (!outline || !slotButton)
        return;
    if (isActiveState(button->getState())) {
        slotButton->setNoiseEffect(true);
        slotButton->setNoiseMode(3.0f);
        outline->setNoiseEffect(true);
        outline->setNoiseMode(2.0f);
    } else {
        if (numberPlate) {
            numberPlate->setColor(kWhite);
            numberPlate->setNoiseEffect(false);
        }
        // At rest the card's own noise stays switched on and only its mode goes to 0, while the
        // outline's effect is switched off altogether.
        slotButton->setNoiseEffect(true);
        slotButton->setNoiseMode(0.0f);
        outline->setNoiseEffect(false);
    }
}

// Called on each draw of the button. While the button is active the blend is computed from the
// time since selection; afterwards it eases back to (1, 0) from wherever it stood.
void SaveSlotScreen::animateCard(GUIButton* button, u32 nowMs)
{
    if (!button)
        return;
    if (isActiveState(button->getState())) {
        float a = 1.0f, b = 0.0f;
        focusedCardValues(nowMs - button->getSelectTime(), a, b);
        button->setNoiseBlend(a, b);
        return;
    }
    // Read as signed, so a deselect time slightly later than nowMs gives a small negative number
    // that clamps to 0, not a huge unsigned one that would end the easing at once.
    const float since = static_cast<float>(static_cast<s32>(nowMs - button->getDeselectTime()));
    const float k = std::clamp(since / 200.0f, 0.0f, 1.0f);
    // Cubed, so the return starts slowly: 100 ms after losing focus k is 0.5 and the step 0.125,
    // which takes a blend of (0.8, 0.2) to (0.825, 0.175). From 200 ms on the step is 1 and the
    // blend rests at (1, 0).
    const float step = k * k * k;
    const float a = button->getNoiseBlendA();
    const float b = button->getNoiseBlendB();
    button->setNoiseBlend(a + (1.0f - a) * step, b - b * step);
}
