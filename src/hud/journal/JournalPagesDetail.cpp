// The right pages that the creature cards fill: the Pedia's photograph, name, description,
// time and calories of the focused kind, by how well the player knows it, and the pack's
// header and prompt for the focused creature.
#include "hud/journal/JournalScreen.h"

#include "content/scene/DefinitionCache.h"
#include "core/Settings.h"
#include "core/attributes/AttributeSet.h"
#include "core/util/ScreenUtils.h"
#include "gui/GUIButton.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/GUIScrollList.h"
#include "hud/HudInternal.h"
#include "hud/journal/JournalPagesInternal.h"
#include "levels/SaveManager.h"

#include <cstring>

using namespace journalpages;

namespace {

constexpr irr::u32 kPediaBand = 0xFF39B6C1;
constexpr irr::u32 kPackBand = 0xFF45CF58;
constexpr irr::u32 kPackText = 0xFF1A6824;
constexpr irr::u32 kPromptOutline = 0xFF0D4C85;

// Uses only the parent's size, so the result is in the parent's own coordinates and suits a child
// of it. A box of 500 by 500 in a parent of 820 by 600 starts at (160, 50).
recti centredIn(const recti& parent, s32 width, s32 height)
{
    const s32 x = (parent.getWidth() - width) / 2;
    const s32 y = (parent.getHeight() - height) / 2;
    return recti(x, y, x + width, y + height);
}

irr::core::stringw promptText(s32 textId)
{
    irr::core::stringw text = L"$InputMenuToggle ";
    text += hudinternal::languageString(textId);
    return text;
}

} // namespace

// Builds the Pedia's right page once, with its changing parts hidden or holding filler;
// showMunchkitDetails then fills the same elements for each focused creature. Building again
// replaces the page.
void JournalScreen::buildMunchkitPage()
{
    irr::gui::IGUIElement* holder = pageHolders[JournalTab::Pedia];
    if (!holder)
        holder = this;
    // Removing the page takes its whole tree along. The struct is then reset, so that no pointer
    // to an element of the old tree is left in it.
    if (pediaRightPage.page)
        pediaRightPage.page->remove();
    PediaRightPage& p = pediaRightPage;
    p = PediaRightPage();
    irr::gui::IGUIEnvironment* env = Environment;

    p.page = addImage(env, holder, "BugRightPage", recti(960, 0, 1920, 1080));
    p.background = addImage(env, p.page, "BackgroundImage", recti(180, 225, 780, 825),
                            "Content/Screens/Journal/Photograph01.dds", SColor(0xFFFAF5EB));
    // Built on the square photograph so that its scaled edges keep 5 % to 95 % when it widens.
    pediaBackgroundTarget = addImage(env, p.background, "BackgroundTarget", recti(30, 30, 570, 570));
    // Must come before the photograph is widened. The edges are 30 / 600 = 5 % and 570 / 600 = 95
    // %, so at a width of 820 the target spans 41 to 779.
    hudinternal::setScaleEdges(pediaBackgroundTarget);
    pediaBackgroundTarget->setImage(getPreviewTexture());
    p.background->setWidth(820, 2);
    // Placed after the widening, because centredIn reads the photograph's present size.
    p.objectImage =
        addImage(env, p.background, "ObjectImage", centredIn(p.background->getRelativePosition(), 500, 500));

    // Kept in the struct because showMunchkitDetails narrows the band to fit a name and needs the
    // full rectangle back for the next one.
    p.headerRect = recti(85, 60, 885, 170);
    p.headerBackground = addImage(env, p.page, "HeaderBackground", p.headerRect, kStrokeSliceable, SColor(kPediaBand));
    p.headerBackground->setNineSlice({0.1f, 0.1f}, 0);
    // The name sits 7 higher than its band, while its shadow falls 7 below the letters.
    p.headerName =
        addText(env, p.page, "HeaderName", p.headerRect - irr::core::position2di(0, 7), "CharacterMedium", 72);
    p.headerName->setOutlineColour(SColor(0xFF167882));
    p.headerName->setOutlineThickness(4);
    p.headerName->setShadowOffset(0, 7);
    p.headerName->setTextShadowColour(SColor(0xFF277E85));
    p.headerName->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
    p.headerName->setUpperCase(true);
    p.headerName->setFitWidth(0.95f, 0, 0.6f);

    addImage(env, p.page, "DescriptionBG", recti(105, 840, 855, 1030), "Content/Screens/Clue/ClueDialogue.dds");
    p.description =
        addText(env, p.page, "Description", recti(155, 845, 805, 1010), "MenuMedium", 42, SColor(0xFF0A536D));
    p.timeBackground =
        addImage(env, p.page, "TimeBackground", recti(250, 1000, 700, 1055), kStrokeSliceable, SColor(kPediaBand));
    p.timeBackground->setNineSlice({0.3f, 0.3f}, 0);
    p.timeBackground->setVisible(false);
    // The text is a child of the band, so hiding the band hides both. In a band of 450 by 55 it
    // starts at (25, 2), the half pixel being dropped by the integer division.
    p.time = addText(env, p.timeBackground, "Time", centredIn(p.timeBackground->getRelativePosition(), 400, 50),
                     "MenuMedium", 42);
    // Both wrap in balanced lines and shrink to their box.
    for (GUIFreeTypeText* text : {p.description, p.time}) {
        text->setLineSpacingFromHeight(42);
        text->setWordWrap(true);
        text->setBalancedWrap(true);
        text->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
        text->setFitWidth(1.0f, 0);
        text->setFitHeight(1.0f, 0);
    }
    p.description->setText(hudinternal::languageString(135));
    // Filler in a hidden band: showMunchkitDetails writes the real time before it shows the band.
    p.time->setText(L"$EmojiSun 10:00 PM - 6:00 AM");

    p.pinInstruct = addText(env, p.page, "PinInstruct", recti(780, 1010, 930, 1070), "MenuMedium", 33);
    p.pinInstruct->setOutlineColour(SColor(kPromptOutline));
    p.pinInstruct->setOutlineThickness(2);
    p.pinInstruct->setTextAlignment(irr::gui::EGUIA_LOWERRIGHT, irr::gui::EGUIA_CENTER);
    p.pinInstruct->setFitWidth(1.0f, 0);
    p.pinInstruct->setFitHeight(1.0f, 0);
    p.pinInstruct->setText(promptText(412).c_str());
    // Shown by showMunchkitDetails for scanned creatures only.
    p.pinInstruct->setVisible(false);

    // A child of the preview target, not of the page, so its rectangle counts from the target's
    // corner and the target must exist first.
    p.caloriesBackground =
        addImage(env, pediaBackgroundTarget, "CaloriesBackground", recti(30, 30, 250, 85), kStrokeSliceable);
    p.caloriesBackground->setNineSlice({0.3f, 0.3f}, 0);
    p.caloriesBackground->setVisible(false);
    // Without a font name addText returns before it sets a font; the named font is put in directly
    // below, if there is one.
    GUIFreeTypeText* caloriesTitle =
        addText(env, p.caloriesBackground, "CaloriesTitle", recti(0, -30, 220, 25), nullptr, 0, SColor(kPediaBand));
    if (irr::gui::IGUIFont* font = getNamedFont("CharacterMedium"))
        caloriesTitle->setOverrideFont(font);
    caloriesTitle->setOutlineColour(SColor(0xFFFFFFFF));
    caloriesTitle->setOutlineThickness(scaleToScreen(3));
    caloriesTitle->setUpperCase(true);
    p.calories =
        addText(env, p.caloriesBackground, "Calories", recti(0, 0, 220, 55), "MenuMedium", 42, SColor(0xFF167882));
    for (GUIFreeTypeText* text : {caloriesTitle, p.calories}) {
        text->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
        text->setLineSpacingFromHeight(32);
        // The title begins 30 above its band, so clipping to the parent would cut off its upper
        // part.
        text->setNotClipped(true);
    }
    caloriesTitle->setText(hudinternal::languageString(432));

    // The photograph's corners, turned a quarter further each way round.
    const recti photo = p.background->getRelativePosition();
    // The order is lower left, upper left, upper right, lower right, each point 40 inside the
    // photograph. The rotation below is taken from the index, so the order cannot change without
    // it.
    const irr::core::position2di corners[4] = {
        {photo.UpperLeftCorner.X + 40, photo.LowerRightCorner.Y - 40},
        {photo.UpperLeftCorner.X + 40, photo.UpperLeftCorner.Y + 40},
        {photo.LowerRightCorner.X - 40, photo.UpperLeftCorner.Y + 40},
        {photo.LowerRightCorner.X - 40, photo.LowerRightCorner.Y - 40},
    };
    for (int i = 0; i < 4; ++i) {
        const std::string name = "ImageCorner" + std::to_string(i);
        const irr::core::position2di& c = corners[i];
        // A square of 150 centred on the point. For the lower corners, a photograph ending at 825
        // puts the centre at 785 and the picture from 710 to 860, over the edge, which is why it
        // hangs on the page.
        GUIImage* corner = addImage(env, p.page, name.c_str(), recti(c.X - 75, c.Y - 75, c.X + 75, c.Y + 75),
                                    "Content/Screens/Journal/PolaroidCorner.dds", SColor(kPediaBand));
        corner->setRotation(90.0f * static_cast<float>(i));
    }
}

// Runs when a Pedia card is focused or clicked. It loads the preview, clears the card's unread
// mark, puts the page back to its bare state and then reveals what the save allows: everything for
// a scanned creature, time and a hint when only its evidence is scanned, and otherwise question
// marks.
void JournalScreen::showMunchkitDetails(GUIButton* card)
{
    // Ignores null and any button that is not in the present list.
    if (!card || !munchkitList || munchkitList->indexOfItem(card) < 0)
        return;
    if (!loadDefinition(kCreatureListPath, "the journal", "creature list"))
        return;
    const irr::core::stringc path = card->getName();
    loadPreview(path);

    SaveManager* save = saves();
    const bool scanned = save && save->isScanned(path.c_str());
    const bool sensed = save && save->isSensed(path.c_str());

    // Stays 0 when no item carries this path.
    selectedAreaIndex = 0;
    for (s32 i = 0; i < munchkitList->getItemCount(); ++i) {
        auto* item = dynamic_cast<GUIButton*>(munchkitList->getItem(i));
        // Headers, blanks and other creatures are passed over by name; the first match ends the
        // search.
        if (!item || path != item->getName())
            continue;
        markRead(item, path.c_str());
        // The badge image doubles as the store for the area index that buildPediaPage put in its
        // ID.
        if (irr::gui::IGUIElement* unread = findChild(item, "Unread"))
            selectedAreaIndex = unread->getID();
        break;
    }

    irr::gui::IGUIElement* holder = pageHolders[JournalTab::Pedia];
    if (!holder)
        holder = this;
    // Clears the panels of the creature shown before. They are rebuilt below only for a scanned
    // one, so without this they would stay beside an unknown creature.
    removeChildNamed(holder, "LikesInfo");
    removeChildNamed(holder, "TypesInfo");

    PediaRightPage& p = pediaRightPage;
    if (p.page) {
        // Undoes the narrowing done for the last name. An unscanned creature keeps this full width
        // of 800.
        p.headerBackground->setRelativePosition(p.headerRect);
        p.timeBackground->setVisible(false);
        p.caloriesBackground->setVisible(false);
        p.pinInstruct->setVisible(false);
    }

    // Either sensing the creature or scanning its evidence is enough.
    bool evidenceKnown = sensed;
    // May be null. The texts are then left alone, but the preview flags at the end are still
    // brought up to date.
    currentDefinition = loadDefinition(path, kCreatureListPath, "creature");
    if (currentDefinition && p.page) {
        AttributeSet* attributes = currentDefinition->attributes;
        irr::core::stringw evidenceText;
        bool evidenceScanned = false;
        const irr::core::stringc evidencePath = attributes->getAttributeAsString("EvidencePath");
        if (!evidencePath.empty()) {
            evidenceScanned = save && save->isScanned(evidencePath.c_str());
            if (evidenceScanned) {
                // Set before the evidence is loaded, so the flag holds even if that definition is
                // not available and the hint stays empty.
                evidenceKnown = true;
                if (Definition* evidence = loadDefinition(evidencePath, path.c_str(), "EvidencePath"))
                    evidenceText = evidence->attributes->getAttributeAsStringW("Info1");
            }
        }

        // Being captured does not count here; only a scan opens the full description.
        if (scanned) {
            p.headerName->setText(attributes->getAttributeAsStringW("FirstName").c_str());
            // Measured after the new name is set: a name 300 wide gets a band of 400.
            p.headerBackground->setWidth(p.headerName->getTextWidth() + 100, 2);
            irr::core::stringw description = attributes->getAttributeAsStringW("Info1");
            const irr::core::stringw more = attributes->getAttributeAsStringW("Info2");
            // The second paragraph brings its blank line with it, so a creature without one has no
            // trailing gap.
            if (!more.empty()) {
                description += L"\n\n";
                description += more;
            }
            // Starts the new text from full scale, whatever scale the one before was left with.
            p.description->setTextScale(1.0f);
            p.description->setText(description.c_str());
            const irr::core::stringw calories = attributes->getAttributeAsStringW("Calories");
            // Without a value the band stays hidden, as it was set above.
            if (!calories.empty()) {
                p.calories->setText(calories.c_str());
                p.caloriesBackground->setVisible(true);
            }
            p.pinInstruct->setVisible(true);
            p.objectImage->setTexturePath("");
            buildTypesPanel(this, holder, attributes);
            buildLikesPage(this, holder, attributes, 315);
        } else {
            p.headerName->setText(L"? ? ?");
            p.description->setText(L"");
        }
        // Scanned evidence also reveals the time. Sensing alone does not, even though it counts as
        // evidenceKnown.
        if (scanned || evidenceScanned) {
            const irr::core::stringw time = attributes->getAttributeAsStringW("TimeVisible");
            if (!time.empty()) {
                p.time->setText(time.c_str());
                p.timeBackground->setVisible(true);
            }
            // Replaces the empty description set above with the evidence's own text.
            if (!scanned)
                p.description->setText(evidenceText.c_str());
        }
    }

    // Clears just these two bits and keeps the others. The cast is needed because the operators
    // widen the value to int.
    previewFlags = static_cast<irr::u8>(previewFlags & ~(PreviewEvidenceKnown | PreviewScanned));
    if (evidenceKnown)
        previewFlags |= PreviewEvidenceKnown;
    if (scanned)
        previewFlags |= PreviewScanned;
}

// Builds the pack's right page. The heading stays the same for every creature, while the icon
// rows, description and picture start empty and showInventoryItem empties them again on each
// change of card.
void JournalScreen::buildInventoryRightPage()
{
    irr::gui::IGUIElement* holder = pageHolders[JournalTab::Inventory];
    if (!holder)
        holder = this;
    if (packRightPage.page)
        packRightPage.page->remove();
    PackRightPage& p = packRightPage;
    // Drops the pointers into the page just removed before new ones are stored.
    p = PackRightPage();
    irr::gui::IGUIEnvironment* env = Environment;

    p.page = addImage(env, holder, "InventoryRightPage", recti(960, 0, 960 + scaled(960), scaled(1080)));
    // Holds the page's contents apart from the prompt, which is attached to the page itself and so
    // does not follow this layer's visibility.
    p.info = addImage(env, p.page, "InventoryRightPageInfo", recti(0, 0, scaled(960), scaled(1080)));

    p.background = addImage(env, p.info, "BackgroundImage", recti(500, 235, 900, 535),
                            "Content/Screens/Journal/ObjectBackground.dds", SColor(0xFFBAADAD));
    // Hides the creature picture too, since that is its child.
    p.background->setVisible(false);
    p.image = addImage(env, p.background, "InventoryImage", centredIn(p.background->getRelativePosition(), 300, 300));

    p.headerBackground =
        addImage(env, p.info, "HeaderBackground", recti(85, 60, 885, 170), kStrokeSliceable, SColor(kPackBand));
    p.headerBackground->setNineSlice({0.1f, 0.1f}, 0);
    p.headerName = addText(env, p.info, "HeaderName", p.headerBackground->getRelativePosition(), "CharacterMedium", 72);
    p.headerName->setOutlineColour(SColor(kPackText));
    p.headerName->setOutlineThickness(scaled(4));
    p.headerName->setShadowOffset(0, scaled(7));
    p.headerName->setTextShadowColour(SColor(0xFF175D20));
    p.headerName->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
    p.headerName->setUpperCase(true);
    p.headerName->setFitWidth(0.95f, 0, 0.6f);
    Settings* settings = Settings::getInstance();
    // Without settings the language counts as not English, and the heading falls to the $ form.
    const bool english = settings && settings->getString("Game_Language") == "English";
    p.headerName->setText(english ? L"Inventory" : L"$JournalHeaderBackpack");
    // The heading must be set first, because the band takes its width from the text.
    p.headerBackground->setWidth(p.headerName->getScaledTextWidth() + scaled(100), 2);
    // Read again after the width change. The title box keeps its size and is moved so that its
    // middle meets the band's: with the band's centre at 485, a box 800 wide starts at 85.
    const recti band = p.headerBackground->getRelativePosition();
    p.headerName->setRelativePosition(
        recti(irr::core::position2di(band.getCenter().X - p.headerName->getRelativePosition().getWidth() / 2,
                                     band.UpperLeftCorner.Y - scaled(7)),
              p.headerName->getRelativePosition().getSize()));

    addImage(env, p.info, "LikesBackground", recti(85, 630, 885, 980));

    p.description = addText(env, p.info, "Description", recti(120, 300, 620, 500), "MenuMedium", 42, SColor(kPackText));
    p.description->setLineSpacingFromHeight(scaled(42));
    p.description->setWordWrap(true);
    p.description->setTextAlignment(irr::gui::EGUIA_UPPERLEFT, irr::gui::EGUIA_CENTER);

    p.objectivePanel =
        addImage(env, p.info, "ObjectivePanel", recti(120, 600, 720, 710), kStrokeSliceable, SColor(kPackBand));
    p.objectivePanel->setNineSlice({0.1f, 0.1f}, 0);
    p.objectivePanel->setVisible(false);
    p.objectiveTitle = addText(env, p.objectivePanel, "ObjectiveTitle", recti(0, -scaled(7), 600, 110 - scaled(7)),
                               "CharacterMedium", 60, SColor(kPackText));
    p.objectiveTitle->setOutlineColour(SColor(0xFFFFFFFF));
    p.objectiveTitle->setOutlineThickness(scaled(3));
    p.objectiveTitle->setTextShadowColour(SColor(kPackText));
    p.objectiveTitle->setShadowOffset(0, scaled(7));
    p.objectiveTitle->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
    p.objectiveTitle->setUpperCase(true);
    p.objectiveTitle->setFitWidth(0.7f, 0, 0.4f);
    p.objectiveTitle->setText(hudinternal::languageString(409));
    p.objectiveTitle->setVisible(false);

    p.pinInstruct = addText(env, p.page, "PinInstruct", recti(720, 980, 920, 1020), "MenuMedium", 33);
    p.pinInstruct->setTextAlignment(irr::gui::EGUIA_LOWERRIGHT, irr::gui::EGUIA_CENTER);
    p.pinInstruct->setOutlineThickness(scaled(2));
    p.pinInstruct->setOutlineColour(SColor(kPromptOutline));
    p.pinInstruct->setText(promptText(407).c_str());
    // Stays hidden until showInventoryItem has a creature whose definition loads.
    p.pinInstruct->setVisible(false);

    for (int i = 0; i < 3; ++i) {
        // Rows start at 700, 800 and 900, each 100 high. The text takes its place from y and not
        // from the icon, so resizing the icon leaves the text where it is.
        const s32 y = 700 + 100 * i;
        p.icons[i] = addImage(env, p.info, "BlorvIcon", recti(180, y, 280, y + 100));
        p.icons[i]->setRelativePosition(scaleRectAboutCenter2D(p.icons[i]->getRelativePosition(), {1.3f, 1.3f}, 1.0f));
        p.iconTexts[i] = addText(env, p.info, "BlorvIconDescription", recti(290, y, 990, y + 100), "MenuMedium", 33,
                                 SColor(kPackText));
        p.iconTexts[i]->setLineSpacingFromHeight(scaled(42));
        p.iconTexts[i]->setWordWrap(true);
        p.iconTexts[i]->setTextAlignment(irr::gui::EGUIA_UPPERLEFT, irr::gui::EGUIA_CENTER);
    }
}

// Runs when a creature card in the pack is focused or clicked. The page is cleared before the card
// is checked, so a null card, an empty slot or a failed load leaves it blank and not showing the
// creature before.
void JournalScreen::showInventoryItem(GUIButton* card)
{
    PackRightPage& p = packRightPage;
    if (p.page) {
        p.objectiveTitle->setVisible(false);
        p.pinInstruct->setVisible(false);
        p.description->setText(L"");
        p.image->setTexturePath("");
        for (int i = 0; i < 3; ++i) {
            p.icons[i]->setTexturePath("");
            p.iconTexts[i]->setText(L"");
        }
    }
    // The index is -1 for a null card, a missing list or a button that is not in it. Slots come
    // after the creature cards, so with 5 paths the indices 0 to 4 pass and a slot at 7 is turned
    // away.
    const s32 index = card && inventoryList ? inventoryList->indexOfItem(card) : -1;
    if (index < 0 || index >= static_cast<s32>(inventoryPaths.size()))
        return;
    const irr::core::stringc& path = inventoryPaths[static_cast<size_t>(index)];
    // A failed load leaves this null, while a card turned away above leaves the previous
    // definition in place.
    currentDefinition = loadDefinition(path, kCreatureListPath, "creature");
    if (!currentDefinition)
        return;
    loadPreview(card->getName());
    // buildInventoryPage adds no "Unread" image to its cards, so what counts here is the flag in
    // the save.
    markRead(card, card->getName());
    // The page may not have been built yet, in which case there is no prompt to show.
    if (p.pinInstruct)
        p.pinInstruct->setVisible(true);
}
