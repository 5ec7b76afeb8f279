// The journal's frame: the tab strip on the window, the eight page holders with their bands
// and headers, the marker and arrow rules, list focusing and colouring, and the start-up
// preload of the fonts, pictures and definitions the journal shows.
#include "hud/journal/JournalScreen.h"

#include "characters/CharacterObject.h"
#include "content/scene/DefinitionCache.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/language/LanguageManager.h"
#include "core/util/FileUtils.h"
#include "core/util/ScreenUtils.h"
#include "gui/GUIButton.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/GUIMenuList.h"
#include "gui/GUIScrollList.h"
#include "gui/GUITween.h"
#include "gui/GUITweenCallbacks.h"
#include "gui/ScreenManager.h"
#include "gui/font/CGUITTFont.h"
#include "hud/HudInternal.h"
#include "input/InputActionMap.h"
#include "levels/SaveManager.h"

#include <IFileSystem.h>
#include <IGUIEnvironment.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <algorithm>
#include <cstring>

using irr::s32;
using irr::u32;
using irr::core::position2di;
using irr::core::recti;
using irr::video::SColor;

// Indexed by page number, alpha first. The tab strip takes icon shadows and marker colours from
// here and buildPageHolders takes the bands, except that a page with the interview look uses
// interviewColour.
const irr::u32 JournalScreen::tabBandColours[JournalTab::kPageCount] = {0xffb05858, 0xffaa52ba, 0xff39b6c1, 0xff323296,
                                                                        0xff45cf58, 0xfffaa0c8, 0xffff9600, 0xff2d55c8};
const irr::u32 JournalScreen::tabTextColours[JournalTab::kPageCount] = {0xff5a0f0a, 0xff55325a, 0xff2c8c94, 0xff19194b,
                                                                        0xff1a6824, 0xff7d5064, 0xffa36103, 0xff2d55c8};
// The number of a slot is its index here, so slot 2 is CharacterMedium at size 60 with outline 3.
// The file paths start empty and loadFonts fills them, so it has to run before texts are built:
// with an empty path applyFont sets only the outline.
JournalScreen::FontSlot JournalScreen::journalFonts[JournalScreen::kFontSlots] = {
    {"CharacterMedium", 72, 4, {}}, {"MenuMedium", 33, 2, {}}, {"CharacterMedium", 60, 3, {}},
    {"MenuMedium", 42, 2, {}},      {"MenuMedium", 24, 0, {}}, {"CharacterMedium", 24, 3, {}}};

namespace {

constexpr u32 kArrowColour = 0xff823282;
// The same value as journalcards::kCardColour, so a button that falls back to neutral matches a
// card made with the default colour. Change both together.
constexpr u32 kNeutralListColour = 0xffbeb8ae;
constexpr u32 kWhite = 0xffffffff;
constexpr u32 kInterviewMarkerColour = 0xff3c3c3c;
constexpr u32 kDefaultMarkerColour = 0xff39b6c1;

// The font slots the frame uses.
constexpr int kLabelFont = 4;
constexpr int kHeaderFont = 2;

constexpr const char* kMarkerTexture = "Content/Screens/Journal/PageTab.dds";
constexpr const char* kArrowTexture = "Content/Screens/Objects/Arrow01_128x128.dds";
constexpr const char* kArrowOutlineTexture = "Content/Screens/Objects/Arrow01_outline_128x128.dds";
// The bands are flat colour: a white picture tinted by the tab's colour.
constexpr const char* kBandTexture = GUIMenuScreen::kFooterTexture;

// Tab label lefts from the row's left edge, in layout pixels.
constexpr s32 kTabOffsets[JournalTab::kTabCount] = {66, 200, 333, 466, 600, 733, 866};
// These sizes are layout pixels too and are scaled where they are used. Labels are 125 wide and
// start 133 or 134 apart (66, 200, 333), which leaves gaps of 8 or 9 between them.
constexpr s32 kLabelWidth = 125;
constexpr s32 kLabelHeight = 140;
constexpr s32 kLabelTop = 25;
constexpr s32 kIconSize = 100;
constexpr s32 kArrowSize = 50;
constexpr s32 kGlyphSize = 75;
constexpr s32 kMarkerWidth = 250;
constexpr s32 kMarkerHeight = 150;
constexpr s32 kMarkerTurnWidth = 180;

// The names, the icon textures, the header keys and kTabOffsets are parallel arrays indexed by tab
// number, so a tab that moves has to move in each of them.
constexpr const char* kTabNames[JournalTab::kTabCount] = {"KeyItems",  "Blorvin", "Pedia", "Quests",
                                                          "Inventory", "Map",     "Tools"};
constexpr const char* kHeaderIconTextures[JournalTab::kTabCount] = {
    "Content/Screens/Stickers/Tools/MagnifyingGlassSticker_128x128.dds",
    "Content/Screens/Stickers/Tools/BlorvinSticker_128x128.dds",
    "Content/Screens/Stickers/Tools/RudivaduvBugSticker_128x128.dds",
    "Content/Screens/Stickers/Tools/TaskListSticker_128x128.dds",
    "Content/Screens/Stickers/Tools/BackpackSticker_128x128.dds",
    "Content/Screens/Stickers/Tools/MapSticker_128x128.dds",
    "Content/Screens/Stickers/Tools/SnaptrapOpenSticker_128x128.dds",
};
constexpr const wchar_t* kHeaderKeys[JournalTab::kTabCount] = {
    L"$JournalHeaderClues",    L"$JournalHeaderBlorvins", L"$JournalHeaderMunchkits", L"$JournalHeaderQuests",
    L"$JournalHeaderBackpack", L"$JournalHeaderMap",      L"$JournalHeaderTools"};
constexpr const wchar_t* kInterviewHeaderKey = L"$JournalHeaderInterview";

// The pictures every journal shows, loaded into the driver's cache once at start.
constexpr const char* kStaticTextures[] = {
    "Content/Screens/HUD/QuestRequirementBoxChecked.dds",
    "Content/Screens/HUD/QuestRequirementBox.dds",
    "Content/Screens/HUD/Rectangle01.dds",
    "Content/Screens/HUD/RectangleOutline01.dds",
    "Content/Screens/Objects/Square01.dds",
    "Content/Screens/Objects/Rectangle01.dds",
    "Content/Screens/Objects/Arrow01_128x128.dds",
    "Content/Screens/Objects/Arrow01_outline_128x128.dds",
    "Content/Screens/HUD/QuestIcon_128x128.dds",
    "Content/Screens/HUD/InterviewIcon_128x128.dds",
    "Content/Screens/HUD/SidequestIcon_128x128.dds",
    "Content/Screens/HUD/QuestCompleteIcon_128x128.dds",
    "Content/Screens/HUD/InterviewCompleteIcon_128x128.dds",
    "Content/Screens/HUD/SidequestCompleteIcon_128x128.dds",
    "Content/Screens/Journal/Background.dds",
    "Content/Screens/Journal/HeaderStreak.dds",
    "Content/Screens/Journal/HeaderStreakShort.dds",
    "Content/Screens/Journal/Important.dds",
    "Content/Screens/Journal/IndexCard01.dds",
    "Content/Screens/Journal/IndexCard01_dots.dds",
    "Content/Screens/Journal/InventoryCount.dds",
    "Content/Screens/Journal/HeaderStreakTab.dds",
    "Content/Screens/Journal/JournalHeader01.dds",
    "Content/Screens/Journal/JournalHeader02.dds",
    "Content/Screens/Journal/JournalHeader03.dds",
    "Content/Screens/Journal/ListDownButton.dds",
    "Content/Screens/Journal/ListUpButton.dds",
    "Content/Screens/Journal/ObjectBackground.dds",
    "Content/Screens/Journal/PageShadow.dds",
    "Content/Screens/Journal/PageTab.dds",
    "Content/Screens/Journal/PediaCheckmark.dds",
    "Content/Screens/Journal/PediaCheckmarkBlank.dds",
    "Content/Screens/Journal/QuestBoxOutline.dds",
    "Content/Screens/Journal/QuestBoxSolid.dds",
    "Content/Screens/Journal/QuestPin.dds",
    "Content/Screens/Journal/QuestLock.dds",
    "Content/Screens/Journal/StarSticker_128x128.dds",
    "Content/Screens/Journal/StarStickerBlank_128x128.dds",
    "Content/Screens/Journal/Tab_Loves.dds",
    "Content/Screens/Journal/Tab_Hates.dds",
    "Content/Screens/Journal/Tab_Fears.dds",
    "Content/Screens/Journal/PolaroidCorner.dds",
    "Content/Screens/Journal/Map/MapBase.dds",
    "Content/Screens/Journal/Map/MapCompass.dds",
    "Content/Screens/Journal/Map/MapLines.dds",
    "Content/Screens/Journal/Photograph01.dds",
    "Content/Screens/Journal/Photograph01_corners.dds",
    "Content/Screens/Journal/Photograph02.dds",
    "Content/Screens/Stickers/Tools/BackpackSticker_128x128.dds",
    "Content/Screens/Stickers/Tools/MagnifyingGlassSticker_128x128.dds",
    "Content/Screens/Stickers/Tools/MapSticker_128x128.dds",
    "Content/Screens/Stickers/Tools/RudivaduvSticker_128x128.dds",
    "Content/Screens/Stickers/Tools/RudivaduvBugSticker_128x128.dds",
    "Content/Screens/Stickers/Tools/StatsSticker_128x128.dds",
    "Content/Screens/Stickers/Tools/TaskListSticker_128x128.dds",
    "Content/Screens/Stickers/Tools/KeyItemsSticker_128x128.dds",
    "Content/Screens/Stickers/Tools/SnaptrapOpenSticker_128x128.dds",
    "Content/Screens/Stickers/Tools/BlorvinSticker_128x128.dds",
    "Content/Screens/Stickers/Tools/HeartSticker_128x128.dds",
    "Content/Screens/Stickers/Tools/ConflictSticker_128x128.dds",
    "Content/Screens/Journal/LevelsBlurred/Forest_Inner.dds",
    "Content/Screens/Journal/LevelsBlurred/Beach_Inner.dds",
    "Content/Screens/Interview/InterviewHeaderTintable.dds",
    "Content/Screens/Interview/InterviewHeaderWhite.dds",
    "Content/Screens/Interview/PaperClip.dds",
    "Content/Screens/Interview/JournalDivider.dds",
    "Content/Screens/Interview/InterviewHighlight.dds",
    "Content/Screens/Interview/StrokeSliceable.dds",
    "Content/Screens/Interview/DoodlesArrow.dds",
    "Content/Screens/Inventory/ScrollBarFieldWhite.dds",
    "Content/Screens/Inventory/ScrollBarPip.dds",
    "Content/Screens/Objects/ContainerFill.dds",
    "Content/Screens/Objects/ContainerOutline.dds",
};
// Pins the length of the list: adding or removing a picture stops the build until this number is
// changed with it.
static_assert(sizeof(kStaticTextures) / sizeof(kStaticTextures[0]) == 73);

// The definition lists whose every entry the journal's pages read.
constexpr const char* kPreloadedDefinitionLists[] = {"Content/Definitions/Munchkits.xml",
                                                     "Content/Definitions/Blorvin.xml"};

GUIImage* makeImage(irr::gui::IGUIEnvironment* env, irr::gui::IGUIElement* parent, const char* name, const recti& rect,
                    const char* texture)
{
    GUIImage* image = hudinternal::makeHudImage(env, parent, name, rect);
    if (texture)
        image->setImage(hudinternal::findOrLoadTexture(env, texture));
    return image;
}

// The journal font of a slot on a text: its file at size, and its outline.
void applyFont(GUIFreeTypeText* text, int slot, s32 size)
{
    // With an empty path the text keeps the font it already has but still gets the slot's outline
    // thickness.
    const JournalScreen::FontSlot& font = JournalScreen::journalFonts[slot];
    text->setOutlineThickness(font.outline);
    if (!font.filePath.empty())
        text->setFont(font.filePath.c_str(), size);
}

// Depth-first search that tests a child before that child's descendants, so with repeated names
// the first one met in that order wins. The starting element itself is not tested; null means
// nothing below it has the name.
irr::gui::IGUIElement* findNamedBelow(irr::gui::IGUIElement* element, const char* name)
{
    for (irr::gui::IGUIElement* child : element->getChildren()) {
        if (std::strcmp(child->getName(), name) == 0)
            return child;
        if (irr::gui::IGUIElement* found = findNamedBelow(child, name))
            return found;
    }
    return nullptr;
}


// The pixel midway between two colours, per channel (alpha too).
SColor midpoint(SColor a, SColor b) { return a.getInterpolated(b, 0.5f); }

} // namespace

// ---- free functions ----

void setListButtonStateColour(GUIButton* button, SColor colour)
{
    if (!button)
        return;
    // Selected gives the full colour, hovered the halfway colour, and other states the neutral
    // one. For 0xffb05858, hovering gives 0xffb78883: red (176 + 190) / 2 = 183, green (88 + 184)
    // / 2 = 136, blue (88 + 174) / 2 = 131.
    const GUIButtonState state = button->getState();
    if (irr::gui::IGUIElement* outline = findNamedBelow(button, "Outline"))
        outline->setVisible(state == GUIButtonState::Selected);
    if (state == GUIButtonState::Selected)
        button->setColor(colour);
    else if (state == GUIButtonState::Hovered)
        button->setColor(midpoint(colour, SColor(kNeutralListColour)));
    else
        button->setColor(SColor(kNeutralListColour));
}

void playTitleBounce(GUIScreen* screen, GUIImage* element, float duration, float scale)
{
    (void)screen; // the tween runs on the element's own clock
    // Each step scales the tween's start rect, not the element's present one, so growth and
    // rounding do not build up over the loops. It also means the running tween overwrites a
    // position set on the element by other code.
    auto step = [](GUITween* tween) {
        if (irr::gui::IGUIElement* owner = tween->getOwner())
            owner->setRelativePosition(scaleRectAboutCenter(tween->getStartRect(), tween->getValue(0),
                                                            tweenEaseInOutQuad(tweenProgress(tween))));
    };
    GUITween* tween = GUITween::create("onAnimTitle", element, step, duration);
    if (!tween)
        return;
    // The step reads its scale from value 0. Looping with ping-pong runs the motion there and
    // back, so the element eases back to its start size instead of jumping to it.
    tween->setValue(0, scale);
    tween->setLoop(true);
    tween->setPingPong(true);
}

// ---- building ----

void JournalScreen::buildPages()
{
    bringListsToFront();
    setOptionWidth(scaled(768));
    setVisibleRowCount(5);
    setListY(scaled(90));
    setListX(getReferenceHeight() - scaled(150));

    // The strip comes before placeTabMarker, which reads the marker and the labels made there.
    buildTabStrip();
    buildPageHolders();
    placeTabMarker();

    // An interview journal stops after its one page: the tab pages and their lists are not built,
    // so code that uses those lists has to check for them.
    if (mode == JournalInterview) {
        // The interview's buttons answer only the pointer that reaches them through the book.
        setLayerMouseOnly(true);
        buildInterviewPage();
        return;
    }
    buildKeyItemRightPage();
    buildKeyItemList();
    buildBlorvinPage();
    buildBlorvinList();
    buildMunchkitPage();
    buildPediaPage();
    buildQuestPage();
    buildQuestList();
    buildInventoryRightPage();
    buildInventoryPage();
    buildToolRightPage();
    buildToolList();
    buildMapList();
    buildMapPage();
}

void JournalScreen::buildTabStrip()
{
    irr::gui::IGUIEnvironment* env = Environment;
    const s32 width = scaled(kOffscreenWidth);
    const s32 height = scaled(kOffscreenHeight);
    // The container is made in both modes, though an interview gets nothing in it here. It starts
    // hidden and spans from -height to 0, wholly above the top edge.
    tabContainer = makeImage(env, this, "TabContainer", recti(0, 0, width, height), nullptr);
    tabContainer->setPointerInteractive(false);
    tabContainer->setVisible(false);
    tabContainer->setNotClipped(true);
    // It drops in from above with the opening (the book lighting step slides it).
    tabContainer->setRelativePosition(recti(0, -height, width, height - height));

    // In an interview this method makes no marker, label, arrow or glyph, which is why the
    // per-frame methods test those pointers before using them.
    if (mode == JournalInterview)
        return;

    tabMarker = makeImage(env, tabContainer, "TabMarker",
                          recti(position2di(scaleToScreen(260), 0),
                                irr::core::dimension2di(scaleToScreen(kMarkerWidth), scaleToScreen(kMarkerHeight))),
                          kMarkerTexture);
    tabMarker->setColor(SColor(kDefaultMarkerColour));
    tabMarker->setNotClipped(true);

    // The row starts 526 layout pixels left of the screen's centre. On a screen 1920 wide at scale
    // 1 that is 960 - 526 = 434, so the first label starts at 434 + 66 = 500 and the last ends at
    // 434 + 866 + 125 = 1425.
    const s32 rowLeft = runState().screenWidth / 2 - scaleToScreen(526);
    const s32 labelWidth = scaleToScreen(kLabelWidth);
    const s32 labelHeight = scaleToScreen(kLabelHeight);
    const s32 iconSize = scaleToScreen(kIconSize);
    const s32 arrowSize = scaleToScreen(kArrowSize);
    for (int tab = 0; tab < JournalTab::kTabCount; ++tab) {
        const s32 left = rowLeft + scaleToScreen(kTabOffsets[tab]);
        const s32 top = scaleToScreen(kLabelTop);
        auto* label = new GUIFreeTypeText(L"", false, env, tabContainer, -1,
                                          recti(left, top, left + labelWidth, top + labelHeight));
        label->drop();
        label->setName(kTabNames[tab]);
        applyFont(label, kLabelFont, scaleToScreen(journalFonts[kLabelFont].size));
        label->setColor(SColor(kWhite));
        label->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_LOWERRIGHT);
        label->setShadowOffset(scaleToScreen(-4), scaleToScreen(-4));
        tabLabels[tab] = label;

        // The icon is a child of the label, so these offsets are relative to it. At scale 1 they
        // are (125 - 100) / 2 = 12 from the left and (140 - 100) / 2 = 20 from the top.
        const s32 iconX = (labelWidth - iconSize) / 2;
        const s32 iconY = (labelHeight - iconSize) / 2;
        GUIImage* icon = makeImage(env, label, "HeaderIcon", recti(iconX, iconY, iconX + iconSize, iconY + iconSize),
                                   kHeaderIconTextures[tab]);
        icon->setShadowColor(SColor(tabBandColours[tab]));
        icon->setShadowOffset(0, 0);
        icon->setPointerInteractive(false);
        headerIcons[tab] = icon;

        // The arrow hangs from the icon and its outline from the arrow, so updateHeaderArrows
        // shows or hides both by switching the arrow alone.
        GUIImage* arrow = makeImage(env, icon, "HeaderArrow", recti(0, 0, arrowSize, arrowSize), kArrowTexture);
        arrow->setColor(SColor(kArrowColour));
        arrow->setVisible(false);
        arrow->setPointerInteractive(false);
        GUIImage* outline =
            makeImage(env, arrow, "HeaderArrow", recti(0, 0, arrowSize, arrowSize), kArrowOutlineTexture);
        hudinternal::setScaleEdges(outline);
        outline->setPointerInteractive(false);
        icon->alignElement(arrow, 2, 1, 0, scaleToScreen(-20));
        // Comes after the alignment because the bounce places the arrow from its start rect at
        // every step; a later alignment would be overwritten.
        playTitleBounce(this, arrow, 0.3f, 1.2f);
        headerArrows[tab] = arrow;
    }

    InputActionMap* actions = hudinternal::firstActionMap();
    // A missing action map, an unknown action or an empty icon path all end in a null texture, and
    // the glyph is then still created, without a picture.
    auto glyphTexture = [&](const char* action) -> irr::video::ITexture* {
        const s32 index = actions ? actions->findAction(action) : -1;
        const char* path = index >= 0 ? actions->getActionButtonIcon(index) : nullptr;
        return path && *path ? hudinternal::findOrLoadTexture(env, path) : nullptr;
    };
    const s32 glyphSize = scaleToScreen(kGlyphSize);
    const s32 glyphTop = scaleToScreen(60);
    auto makeGlyph = [&](const char* name, s32 left, const char* action) {
        GUIImage* glyph =
            makeImage(env, tabContainer, name, recti(left, glyphTop, left + glyphSize, glyphTop + glyphSize), nullptr);
        glyph->setImage(glyphTexture(action));
        glyph->setNotClipped(true);
        return glyph;
    };
    // At scale 1 the left glyph spans -34 to 41 from rowLeft, clear of the first label at 66, and
    // the right one starts at 1008, past the last label's end at 991.
    leftGlyph = makeGlyph("LeftGlyph", rowLeft - scaleToScreen(34), "Journal Left");
    rightGlyph = makeGlyph("RightGlyph", rowLeft + scaleToScreen(1008), "Journal Right");

    placeTabMarker();
}

void JournalScreen::buildPageHolders()
{
    irr::gui::IGUIEnvironment* env = Environment;
    const bool interview = mode == JournalInterview;
    // The holders are made for every page in both modes and share one rectangle, so they lie on
    // top of each other.
    for (int page = 0; page < JournalTab::kPageCount; ++page) {
        // Pages are laid out in the offscreen layer's own pixels: nothing here is scaled.
        GUIImage* holder = makeImage(env, this, "PageHolder", recti(0, 0, kOffscreenWidth, kOffscreenHeight), nullptr);
        holder->setPointerInteractive(false);
        const bool interviewLook = interview || page == JournalTab::Interview;
        const SColor band(interviewLook ? interviewColour : tabBandColours[page]);
        const SColor text(interviewLook ? interviewColour : tabTextColours[page]);
        // The left band is 100 high because the header, from 15 to 80, sits on it. The right band
        // carries no header and is only 30 high.
        makeImage(env, holder, "PageBandLeft", recti(0, 0, 960, 100), kBandTexture)->setColor(band);
        makeImage(env, holder, "PageBandRight", recti(960, 0, 1920, 30), kBandTexture)->setColor(band);

        auto* header = new GUIFreeTypeText(L"", false, env, holder, -1, recti(30, 15, 400, 80));
        header->drop();
        header->setName("PageHeader");
        header->setShadowOffset(0, 0);
        header->setTextAlignment(irr::gui::EGUIA_UPPERLEFT, irr::gui::EGUIA_CENTER);
        applyFont(header, kHeaderFont, journalFonts[kHeaderFont].size);
        header->setColor(text);
        // The loop runs past the last tab, so the bound keeps the index inside kHeaderKeys.
        // Outside an interview, a page at or beyond kTabCount gets no header text here.
        if (interview)
            header->setText(kInterviewHeaderKey);
        else if (page < JournalTab::kTabCount)
            header->setText(kHeaderKeys[page]);
        pageHolders[page] = holder;
    }
}

void JournalScreen::buildMapList()
{
    auto* list = new GUIMenuList(this, Environment, this, -1, recti(0, 0, 1, 1));
    list->setName("ListButtonMap");
    list->setSubElement(true);
    list->setVisibleRowCount(4);
    addChild(list);
    // The creating reference is given up only after the screen has taken the list as a child, so
    // the list lives on through its parent.
    list->drop();
    mapList = list;
}

// ---- per frame ----

int JournalScreen::tabMarkerAnchor(bool shown, bool turning) const
{
    // The answer -1 means the marker stays where it is. A hidden journal anchors it to the current
    // tab, a shown one at rest gives -1, and a turning one gives the target tab, or the current
    // tab when the target has no label. Turning from tab 2 to tab 5 therefore gives 5 at once, not
    // at the end of the turn.
    auto hasLabel = [this](int tab) { return tab >= 0 && tab < JournalTab::kTabCount && tabLabels[tab]; };
    if (!shown)
        return hasLabel(currentTab) ? currentTab : -1;
    if (!turning)
        return -1;
    if (hasLabel(targetTab))
        return targetTab;
    return hasLabel(currentTab) ? currentTab : -1;
}

SColor JournalScreen::tabMarkerColourFor(int tab)
{
    if (tab == JournalTab::Interview)
        return SColor(kInterviewMarkerColour);
    // The range check keeps the array index valid; a number that is neither a tab nor Interview,
    // such as -1, gets the default colour.
    if (tab >= 0 && tab < JournalTab::kTabCount)
        return SColor(tabBandColours[tab]);
    return SColor(kDefaultMarkerColour);
}

void JournalScreen::placeTabMarker()
{
    if (tabMarker && mode != JournalInterview) {
        // Any animation other than "Opened" counts as turning. Without a book nothing turns, so a
        // shown journal then leaves its marker in place.
        CharacterObject* journalBook = getBook();
        const bool turning = journalBook && std::strcmp(journalBook->getCurrentAnimationName(), "Opened") != 0;
        const int anchor = tabMarkerAnchor(isShown(), turning);
        if (anchor >= 0) {
            // The marker was created 250 layout pixels wide and is narrowed to 180 here, before
            // the alignment, so that it is placed with its final size.
            tabMarker->setWidth(scaleToScreen(kMarkerTurnWidth), 0);
            // Label and marker are both children of tabContainer, so the label's relative
            // rectangle can be used for the marker directly. With the first label at 500 to 625
            // across and 25 to 165 down, the centre is (562, 95).
            const recti label = tabLabels[anchor]->getRelativePosition();
            alignElementAtPoint(tabMarker, label.getCenter(), 2, 2, 0, 0);
        }
        // The colour follows targetTab even when the anchor is -1, so it can change while the
        // marker stays put.
        tabMarker->setColor(tabMarkerColourFor(targetTab));
        if (leftGlyph)
            leftGlyph->setColor(SColor(kWhite));
        if (rightGlyph)
            rightGlyph->setColor(SColor(kWhite));
    }

    // Overlapping area buttons: only the first under the cursor takes the pointer.
    ScreenManager* screens = ScreenManager::getInstance();
    // Without a screen manager the cursor counts as (-1, -1), outside the layer's own pixels.
    const position2di cursor = screens ? screens->getOffscreenCursor() : position2di(-1, -1);
    bool taken = false;
    for (GUIButton* button : mapAreaButtons) {
        if (!button)
            continue;
        // An undiscovered area is hidden and must not take the pointer from a shown one it
        // overlaps.
        const bool under =
            !taken && button->isVisible() && button->getAbsolutePosition().isPointInside(cursor);
        // Written for each button on every call, so a button gives up the pointer as soon as the
        // cursor leaves it or an earlier button in the array takes it.
        button->setPointerInteractive(under);
        taken = taken || under;
    }
}

void JournalScreen::focusTabList(int tab)
{
    // Tabs that only need their current item focused pick a list here and share the call at the
    // end. Quests and Map do their own work and return early.
    GUIScrollList* list = nullptr;
    switch (tab) {
    case JournalTab::KeyItems: list = keyItemList; break;
    case JournalTab::Blorvin: list = blorvinList; break;
    case JournalTab::Pedia: list = munchkitList; break;
    case JournalTab::Inventory: list = inventoryList; break;
    case JournalTab::Tools: list = toolList; break;
    case JournalTab::Quests: {
        if (!questList)
            return;
        // The current item is focused first as the fallback; it keeps the focus when no quest is
        // pinned or the pinned one has no row that can take it.
        questList->focusCurrentItem();
        SaveManager* saves = hudinternal::hudSaves();
        const irr::core::stringc pinned = saves ? saves->getPinnedQuest() : irr::core::stringc();
        if (pinned.empty())
            return;
        for (s32 i = 0; i < questList->getItemCount(); ++i) {
            irr::gui::IGUIElement* item = questList->getItem(i);
            // The quest's group header row carries its name too, but cannot take the focus.
            if (item && pinned == item->getName() && item->isEnabled()) {
                questList->setFocusedItem(i);
                return;
            }
        }
        return;
    }
    case JournalTab::Map:
        if (mapList)
            mapList->scrollToCurrent();
        return;
    default: return;
    }
    // The list is null when its page was not built.
    if (list)
        list->focusCurrentItem();
}

void JournalScreen::updateHeaderArrows()
{
    ScreenManager* screens = ScreenManager::getInstance();
    // An arrow marks a tab not yet visited, and only while no screen is active. Without a screen
    // manager none counts as active, so the arrows may show.
    const bool screenActive = screens && screens->getActiveScreen();
    for (int tab = 0; tab < JournalTab::kTabCount; ++tab)
        if (headerArrows[tab])
            headerArrows[tab]->setVisible(!screenActive && !tabVisited[tab]);
}

irr::video::SColor JournalScreen::getTabMarkerColour() const
{
    // Opaque black stands in when there is no marker, as in an interview.
    return tabMarker ? tabMarker->getColor() : SColor(0xff000000);
}

// ---- resources ----

void JournalScreen::loadFonts()
{
    LanguageManager* language = LanguageManager::getInstance();
    // Overwrites the path in every slot, so a second call picks up the paths the language manager
    // gives then. Texts already built keep the font they were given. Without a manager the paths
    // become empty.
    for (FontSlot& slot : journalFonts)
        slot.filePath = language ? language->getFontPath(slot.fontName).c_str() : "";
}

void JournalScreen::loadStaticTextures()
{
    // Has to come first: the loop below skips slots whose path is still empty.
    loadFonts();
    for (const FontSlot& slot : journalFonts) {
        if (slot.filePath.empty())
            continue;
        // Each font is requested without an outline and with the slot's own, so slot 2 asks for
        // size 60 with outlines 0 and 3.
        CGUITTFont::getFont(slot.filePath.c_str(), static_cast<u32>(slot.size), 0);
        CGUITTFont::getFont(slot.filePath.c_str(), static_cast<u32>(slot.size), static_cast<u32>(slot.outline));
    }

    // A missing picture is skipped without a line: the page that shows it reports it.
    irr::gui::IGUIEnvironment* env = hudinternal::guiEnvironment();
    // Without an environment, driver or file system the pictures are skipped, but the definitions
    // below are still loaded.
    irr::video::IVideoDriver* driver = env ? env->getVideoDriver() : nullptr;
    irr::io::IFileSystem* files = env ? env->getFileSystem() : nullptr;
    if (driver && files)
        for (const char* path : kStaticTextures)
            if (!driver->findTexture(path) && files->existFile(path))
                driver->getTexture(path);

    // The map page's own pictures: marker, forecast icons and every area's three pictures.
    loadMapTextures();

    LevelManager* levels = hudinternal::hudLevels();
    DefinitionCache* definitions = levels ? levels->getDefinitionCache() : nullptr;
    if (!definitions)
        return;
    for (const char* listPath : kPreloadedDefinitionLists) {
        // A list is itself a definition, and the values of its attributes are the paths of the
        // definitions to load. A list that cannot be had is passed over and the next one is tried.
        Definition* list = definitions->get(listPath);
        AttributeSet* entries = list ? list->attributes : nullptr;
        if (!entries)
            continue;
        for (u32 i = 0; i < entries->getAttributeCount(); ++i) {
            // The attribute named "Path" is not treated as an entry of the list.
            const char* name = entries->getAttributeName(static_cast<s32>(i));
            if (name && std::strcmp(name, "Path") == 0)
                continue;
            const irr::core::stringc path = entries->getAttributeAsString(static_cast<s32>(i));
            // An empty or refused path skips only that entry; the rest of the list still loads.
            if (path.empty() || !isAllowedContentPath(path.c_str(), listPath, name))
                continue;
            // The result is unused: the call is made so that the cache already holds the
            // definition when a page asks for it.
            definitions->get(path);
        }
    }
}
