/*
 * Builds the inventory picker and the clue card, two dialog boxes on top of NoticeDialogBox. For
 * the picker, collectInventoryOptions filters a set of item paths and counts into options, and
 * createInventoryDialogBox passes them to an InventoryDialogBox and pushes it on the screen
 * manager. The box lays out its grid in the constructor, and a pressed tile hands its option's
 * index to chooseIndex. markNewItems restyles finished tiles, relying on the element names that
 * makeTile gives. ClueDialogBox shows a text with an optional picture, and turns setPlayerUiSound
 * on when built and off when closed.
 */
#include "gui/InventoryDialogBox.h"

#include "content/scene/DefinitionCache.h"
#include "core/Settings.h"
#include "core/attributes/AttributeSet.h"
#include "core/language/LanguageManager.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "gui/GUIElementTypes.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIPalette.h"
#include "gui/GUIScrollList.h"
#include "gui/GUITweenCallbacks.h"
#include "gui/ScreenManager.h"

#include <IGUIEnvironment.h>

#include <algorithm>
#include <set>

using irr::s32;
using irr::core::position2di;
using irr::core::recti;
using irr::video::SColor;

namespace {

using namespace palette;

// Works for narrow and wide strings alike. Empty pieces are dropped and spaces are kept, so "a,,b"
// gives "a" and "b", and an empty text gives an empty list.
template <typename Text>
std::vector<Text> splitAtCommas(const Text& text)
{
    std::vector<Text> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        // find returns npos after the last comma; min turns that into the text's end, so the last
        // piece is cut the same way and the next start ends the loop.
        const size_t end = std::min(text.find(static_cast<typename Text::value_type>(','), start), text.size());
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

LanguageManager* languages() { return LanguageManager::getInstance(); }

// Gives an empty string while there is no language manager, so callers can append or show the
// result unchecked.
irr::core::stringw literal(s32 id) { return languages() ? languages()->getStringLiteral(id) : irr::core::stringw(); }

// Makes a label owned by its parent: drop() gives up the creator's reference, so the returned
// pointer lasts only as long as the parent keeps the element. Labels ignore the pointer unless the
// caller turns that on again, as the clue's skip prompt does.
GUIFreeTypeText* addText(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent, const recti& rect,
                         const wchar_t* text, irr::gui::IGUIFont* font, const char* name)
{
    auto* label = new GUIFreeTypeText(text, false, environment, parent, -1, rect);
    if (font)
        label->setOverrideFont(font);
    label->setName(name);
    // Several labels and images lie partly or wholly outside their parent's rectangle and would be
    // cut off without this.
    label->setNotClipped(true);
    label->setPointerInteractive(false);
    label->drop();
    return label;
}

// Ownership is as in addText, but the pointer setting is left as it is. A null texture makes a
// plain image that the caller colours or fills later.
GUIImage* addImage(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent, const recti& rect,
                   const char* texture, const char* name)
{
    auto* image = new GUIImage(environment, parent, -1, rect);
    if (texture)
        image->setTexturePath(texture);
    image->setScaleImage(true);
    image->setNotClipped(true);
    image->setName(name);
    image->drop();
    return image;
}

// Keeps the centre and truncates the half sizes: a rectangle of 380 by 90 at factor 0.7 gives
// halves of 133 and 31 (from 31.5), so the result runs from 57, 14 to 323, 76.
recti scaledAbout(const recti& r, float factor)
{
    const position2di c = r.getCenter();
    const s32 hw = static_cast<s32>(static_cast<float>(r.getWidth()) * factor * 0.5f);
    const s32 hh = static_cast<s32>(static_cast<float>(r.getHeight()) * factor * 0.5f);
    return recti(c.X - hw, c.Y - hh, c.X + hw, c.Y + hh);
}

} // namespace

// ---- inventory ----

InventoryDialogBox::InventoryDialogBox(GUIScreen* parent, irr::gui::IGUIEnvironment* environment, const wchar_t* title,
                                       const wchar_t* subText, const std::vector<DialogBoxOption>& options,
                                       DialogBoxMode mode, bool fillEmptySlots, s32 listMode)
    : NoticeDialogBox(parent, environment, title, L"", options, mode), m_listMode(listMode),
      m_fillEmptySlots(fillEmptySlots)
{
    // The subtitle and the back flag must be set before buildInventoryLayout, which reads both. A
    // null subtitle becomes an empty one.
    m_subText = subText ? subText : L"";
    m_backEnabled = true;
    setColor(SColor(0));
    setIntroDuration(0.0f);
    setOutroDuration(0.0f);
    startIntro(0.0f);
    setLetsGameRun(true);
    setAlwaysDraw(true);
    buildInventoryLayout();
    GUIButton::playUISound(kOpenSound);
}

// Works from m_options, m_title, m_subText, m_listMode and m_backEnabled, so the constructor calls
// it last but for the sound. Decoration hangs on m_boxHolder, while the tiles live in m_itemList,
// a direct child of the dialog.
void InventoryDialogBox::buildInventoryLayout()
{
    const s32 optionCount = static_cast<s32>(m_options.size());
    // Up to four options give 4 by 1, five give 5 by 1 and six or more give 4 by 2. The count
    // includes options that get no tile further down.
    s32 columns = optionCount == 5 ? 5 : 4;
    s32 rows = optionCount > columns ? 2 : 1;
    s32 tileW = scaled(160);
    s32 tileH = scaled(160);
    // List mode uses one column of wide rows. makeTile works out the same two tile sizes again, so
    // both places must change together.
    if (m_listMode == 1) {
        columns = 1;
        rows = 4;
        tileW = scaled(640);
        tileH = scaled(80);
    }
    const s32 gap = scaled(10);
    // The last column has no gap after it: four tiles of 160 with gaps of 10 make 170 * 4 - 10 =
    // 670 before scaling.
    const s32 w = (tileW + gap) * columns - gap;
    const s32 h = (tileH + gap) * rows - gap;

    m_boxHolder = addImage(Environment, this, recti(0, 0, w, h), nullptr, "BoxHolder");
    m_boxHolder->setColor(SColor(kGrey6));
    m_boxHolder->setNineSlice({0.0f, 0.0f}, scaled(20));
    alignElement(m_boxHolder, 2, 2, 0, scaled(50));

    GUIImage* background =
        addImage(Environment, m_boxHolder, recti(-scaled(125), -scaled(150), w + scaled(125), h + scaled(50)),
                 kBackgroundTexture, "BoxBG");
    background->setNineSlice({0.0f, 0.0f}, scaled(20));
    addImage(Environment, m_boxHolder, recti(0, 0, w, h), nullptr, "BoxOutline");

    const recti titleRect = recti(0, 0, w, scaled(100)) - position2di(0, scaled(180));
    // Added before the title so that it lies behind the text. Its size here is provisional and is
    // replaced once the title can be measured.
    GUIImage* titleBacking = addImage(Environment, m_boxHolder, titleRect, kListTileTexture, "TitleBG");
    titleBacking->setNineSlice({0.0f, 0.0f}, scaled(20));
    GUIFreeTypeText* title =
        addText(Environment, m_boxHolder, titleRect, m_title.c_str(), getNamedFont("CharacterMedium"), "Title");
    title->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
    title->setUpperCase(true);
    title->setText(m_title.c_str());
    title->setLineSpacing(0.85f);
    title->setFitWidth(1.0f, 0, 0.1f);
    title->setColor(SColor(kWhite));
    title->setOutlineThickness(scaled(3));
    title->setOutlineColour(SColor(kBlue));
    title->setTextShadowColour(SColor(kDarkBlue));
    title->setShadowOffset(0, scaled(10));
    // The swatch hugs the title's text.
    const position2di centre = titleRect.getCenter();
    // Measured only after the font, capitals, line spacing and width fitting are set, since these
    // change the text's size. At scale 1 a text of 300 by 60 gets a swatch of 440 by 160, placed
    // 10 below the title's centre.
    const s32 swatchW = title->getTextWidth() + scaled(140);
    const s32 swatchH = title->getTextHeight() + scaled(100);
    titleBacking->setRelativePosition(recti(centre.X - swatchW / 2, centre.Y - swatchH / 2 + scaled(10),
                                            centre.X + swatchW / 2, centre.Y + swatchH / 2 + scaled(10)));
    // Read back after the resize, so the doodles follow the swatch around a short or a long title.
    const recti swatch = titleBacking->getRelativePosition();
    const struct
    {
        const char* name;
        const char* texture;
        // The doodle's centre in m_boxHolder's coordinates; the loop below takes half the width
        // and height to each side.
        position2di at;
        s32 width, height;
    } doodles[] = {
        {"doodleLeft", "Content/Screens/Inventory/DoodlesLeft.dds",
         swatch.UpperLeftCorner + position2di(scaled(25), scaled(25)), scaled(28), scaled(40)},
        {"doodleRight", "Content/Screens/Inventory/DoodlesRight.dds",
         position2di(swatch.LowerRightCorner.X - scaled(25), swatch.UpperLeftCorner.Y + scaled(25)), scaled(28),
         scaled(40)},
        {"doodleHeader", "Content/Screens/Inventory/DoodlesHeader.dds",
         position2di(swatch.getCenter().X, swatch.UpperLeftCorner.Y), scaled(104), scaled(44)},
    };
    for (const auto& d : doodles)
        addImage(Environment, m_boxHolder,
                 recti(d.at.X - d.width / 2, d.at.Y - d.height / 2, d.at.X + d.width / 2, d.at.Y + d.height / 2),
                 d.texture, d.name);

    // This area overlaps the title's, but the text sits at its bottom edge, 50 above the grid
    // before scaling. It shares the name "Title" with the heading, so a search by name can't tell
    // the two apart.
    GUIFreeTypeText* sub = addText(Environment, m_boxHolder, recti(0, 0, w, scaled(100)) - position2di(0, scaled(150)),
                                   m_subText.c_str(), getNamedFont("CharacterMedium"), "Title");
    sub->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_LOWERRIGHT);
    sub->setLineSpacing(0.85f);
    sub->setFitWidth(0.7f, 0, 0.2f);
    sub->setShadowOffset(0, 0);
    sub->setColor(SColor(kDarkBlue));

    // The list is placed by its own alignElement call because it isn't a child of m_boxHolder;
    // moving the holder alone would leave the tiles behind.
    m_itemList = new GUIScrollList(this, Environment, this, -1, recti(0, 0, w, h));
    m_itemList->drop();
    alignElement(m_itemList, 2, 2, 0, scaled(70));
    m_itemList->setGrid(columns, rows);
    m_itemList->columnSpacing = gap;
    m_itemList->rowSpacing = gap;
    m_itemList->centreArrows = true;
    m_itemList->setArrowSize(0, 0);
    m_itemList->setScrollBarColors(SColor(kWhite), SColor(kBlue));

    // Starts empty and is filled through setBackInstructionText. It is separate from the clickable
    // m_backPrompt below, although both elements carry the same name.
    m_backInstruction = addText(Environment, m_boxHolder, recti(0, h - scaled(40), w, h), L"",
                                getNamedFont("Objective"), "BackInstruction");
    m_backInstruction->setColor(SColor(kDarkBlue));

    const irr::core::stringw backText = irr::core::stringw(L"$InputMenuBack ") + literal(105);
    // Centred under the grid: with a width of 670 the button runs from 235 to 435, and starts 50
    // below the bottom edge.
    m_backPrompt = new GUIButton(this, Environment, m_boxHolder, -1,
                                 recti((w - scaled(200)) / 2, h + scaled(50), (w + scaled(200)) / 2, h + scaled(100)));
    m_backPrompt->drop();
    m_backPrompt->setName("BackInstruction");
    m_backPrompt->setNotClipped(true);
    // Clicks still reach onBackInstruction, but focus stays among the tiles.
    m_backPrompt->setFocusable(false);
    m_backPrompt->clickedEvent.addHandler(this, &InventoryDialogBox::onBackInstruction);
    GUIFreeTypeText* prompt = addText(Environment, m_backPrompt, recti(0, 0, scaled(200), scaled(50)), backText.c_str(),
                                      getNamedFont("Objective"), "BackInstructionText");
    prompt->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
    prompt->setColor(SColor(kWhite));
    prompt->setOutlineThickness(scaled(2));
    prompt->setOutlineColour(SColor(kDarkBlue));
    m_backPrompt->setVisible(m_backEnabled);

    // Many copies of one item would crowd the grid: past the cap each key shows once.
    ScreenManager* manager = ScreenManager::getInstance();
    DefinitionCache* definitions = manager ? manager->getServices().definitions : nullptr;
    std::set<std::string> listed;
    for (const DialogBoxOption& option : m_options) {
        // Counts tiles made, not options read, so skipped options don't use up the cap.
        if (static_cast<s32>(m_tiles.size()) >= kMaxItems)
            break;
        // insert reports false for a key seen before. Up to the cap the first test fails, nothing
        // is recorded and each copy gets its own tile.
        if (optionCount > kMaxItems && !listed.insert(option.key).second)
            continue;
        Definition* definition = nullptr;
        // The key is checked as a content path before the cache is asked for it; a rejected key is
        // treated like one without a definition.
        if (definitions && !option.key.empty()
            && isAllowedContentPath(option.key.c_str(), "the inventory picker", "item"))
            definition = definitions->getByName(option.key.c_str());
        // A grid tile takes its picture and caption from the definition, so without one there is
        // nothing to show. A list row can still show the option's own text.
        if (!definition && m_listMode != 1)
            continue;
        makeTile(option, definition ? definition->attributes : nullptr,
                 definition ? definition->name.c_str() : option.key.c_str());
    }
    // Fills up the visible grid only: three tiles in a 4 by 1 grid get one empty slot, and a full
    // grid gets none. Empty slots stay out of m_tiles, so getOptionElement and markNewItems don't
    // see them.
    for (s32 i = static_cast<s32>(m_tiles.size()); m_fillEmptySlots && i < columns * rows; ++i) {
        GUIButton* empty = m_itemList->createItemButton(tileW, tileH, nullptr, SColor(0x80FFFFFF));
        empty->setTexturePath(kTileTexture);
        empty->setSpriteSheet(false);
        empty->setName("EmptySlot");
    }
    // Linking comes after all tiles and empty slots are in, so that the neighbours are complete.
    // The focus is then given both to the list's first item and to the dialog; an empty list
    // leaves the dialog's focus alone.
    m_itemList->linkItemNeighbours();
    m_itemList->setFocusedItem(0);
    if (irr::gui::IGUIElement* first = m_itemList->getItem(0))
        setFocusedElement(first);
}

// Builds one tile with its picture, caption and hidden "New" label, and adds it to both m_itemList
// and m_tiles. A null definition is allowed and leaves the picture empty. The tile's name is the
// key that markNewItems looks up in its counters.
GUIButton* InventoryDialogBox::makeTile(const DialogBoxOption& option, const AttributeSet* definition, const char* name)
{
    const bool list = m_listMode == 1;
    const s32 tileW = list ? scaled(640) : scaled(160);
    const s32 tileH = list ? scaled(80) : scaled(160);
    // The option's index travels as the element ID. A tile's place in m_tiles can't stand in for
    // it, because options without a tile make the two differ.
    auto* tile = new GUIButton(this, Environment, m_itemList, option.index, recti(0, 0, tileW, tileH));
    tile->drop();
    tile->setNotClipped(true);
    tile->updateAbsolutePosition();
    tile->moveOutsideTopLeft();
    tile->setName(name);
    tile->setSpriteSheet(false);
    tile->setTexturePath(list ? kListTileTexture : kTileTexture);
    tile->getStateStyle(static_cast<s32>(GUIButtonState::Selected)).color = SColor(kBlue);
    // markNewItems later changes only the colour of this style and relies on the flag set here.
    tile->getStateStyle(static_cast<s32>(GUIButtonState::Selected)).hasColor = true;
    tile->clickedEvent.addHandler(this, &InventoryDialogBox::onTilePressed);
    // The list keeps the tile alive after drop(); m_tiles holds plain pointers for lookups and
    // must not outlive the list's items.
    m_itemList->addItem(tile);
    m_tiles.push_back(tile);

    const s32 inset = scaled(20);
    const recti inner(inset, inset, tileW - inset, tileH - inset);
    GUIImage* sticker = addImage(Environment, tile, inner, nullptr, "StickerImage");
    sticker->setPointerInteractive(false);
    if (definition) {
        // The cast is there for the attribute getters, here and for the caption; the definition is
        // only read.
        auto* attributes = const_cast<AttributeSet*>(definition);
        irr::core::stringc path = attributes->getAttributeAsString("StickerPath");
        if (!path.empty() && isAllowedContentPath(path.c_str(), name, "StickerPath")) {
            // Picks the small version of the picture: "Key.dds" becomes "Key_128x128.dds". The
            // extension is compared without regard to case, and a path with another extension is
            // used unchanged.
            if (const s32 dot = path.findLast('.'); dot >= 0 && path.subString(dot, 4).equals_ignore_case(".dds"))
                path = path.subString(0, dot) + "_128x128.dds";
            sticker->setTexturePathThreaded(path.c_str());
        }
    }

    // On a grid tile of 160 the inner area is 20 to 140, so the shift puts the caption's bottom
    // edge at 155, just inside the tile. A list row without a definition has no picture to leave
    // room for and uses the full height.
    recti textRect = inner + position2di(0, scaled(15));
    if (list && !definition)
        textRect = recti(scaled(30), 0, tileW - scaled(30), tileH);
    const irr::core::stringw caption =
        list ? option.text
             : (definition ? const_cast<AttributeSet*>(definition)->getAttributeAsStringW("FirstName")
                           : irr::core::stringw());
    GUIFreeTypeText* title = addText(Environment, tile, textRect, caption.c_str(),
                                     getNamedFont(list ? "MenuSmall" : "CharacterTiny"), "Title");
    title->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_LOWERRIGHT);
    title->setUpperCase(true);
    title->setText(caption.c_str());
    title->setLineSpacing(0.9f);
    title->setFitWidth(1.0f, 0, 0.1f);
    title->setShadowOffset(0, 0);
    // Only a list row without a definition stays on one line; other captions may wrap.
    title->setWordWrap(!(list && !definition));
    if (list) {
        title->setColor(SColor(kWhite));
    } else {
        title->setColor(SColor(kBlue));
        title->setOutlineThickness(scaled(2));
        title->setOutlineColour(SColor(kWhite));
    }

    // Each tile gets this label up front, hidden. markNewItems finds it by the name "New" and the
    // caption by "Title", so renaming either here breaks the marking.
    GUIFreeTypeText* fresh =
        addText(Environment, tile, inner - position2di(0, scaled(15)), L"New", getNamedFont("CharacterTiny"), "New");
    fresh->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_UPPERLEFT);
    fresh->setUpperCase(true);
    fresh->setLineSpacing(0.9f);
    fresh->setFitWidth(1.0f, 0, 0.1f);
    fresh->setText(L"New");
    fresh->setShadowOffset(0, 0);
    fresh->setColor(SColor(kOrange));
    fresh->setOutlineThickness(scaled(2));
    fresh->setOutlineColour(SColor(kWhite));
    fresh->setVisible(false);
    return tile;
}

// Passes on the ID that makeTile took from the option's index, so the choice is right even when
// some options have no tile.
void InventoryDialogBox::onTilePressed(GUIButton* tile)
{
    if (tile)
        chooseIndex(tile->getID());
}

// The base class keeps the setting; the prompt has to be shown or hidden here because it belongs
// to this layout.
void InventoryDialogBox::setBackEnabled(bool enabled)
{
    NoticeDialogBox::setBackEnabled(enabled);
    if (m_backPrompt)
        m_backPrompt->setVisible(enabled);
}

// The index counts tiles in display order, not options, and anything out of range gives null.
irr::gui::IGUIElement* InventoryDialogBox::getOptionElement(s32 index) const
{
    return index >= 0 && index < static_cast<s32>(m_tiles.size()) ? m_tiles[static_cast<size_t>(index)] : nullptr;
}

s32 InventoryDialogBox::getOptionElementCount() const { return static_cast<s32>(m_tiles.size()); }

void InventoryDialogBox::setBackInstructionText(const wchar_t* text)
{
    if (m_backInstruction)
        m_backInstruction->setText(text);
}

// Marks the tiles that go beyond the counts in counters. Each tile whose item has a nonzero count
// uses one up; a tile that finds 0 is marked. With a count of 2 and three tiles of the item, the
// first two lower it to 1 and 0 and the third is marked. The set is changed on the way, so a
// caller that still needs the counts should pass a copy. Items without a counter are left as they
// are.
void InventoryDialogBox::markNewItems(AttributeSet* counters)
{
    if (!counters)
        return;
    const Settings* settings = Settings::getInstance();
    // The word is shown only when the game runs in English; other languages, or missing settings,
    // get an exclamation mark.
    const bool english = settings && settings->getString("Game_Language") == "English";
    for (GUIButton* tile : m_tiles) {
        const char* name = tile->getName();
        if (!counters->existsAttribute(name))
            continue;
        const s32 count = counters->getAttributeAsInt(name);
        if (count != 0) {
            counters->setAttribute(name, count - 1);
            continue;
        }
        tile->setTexturePath(kNewTileTexture);
        tile->getStateStyle(static_cast<s32>(GUIButtonState::Selected)).color = SColor(kGrey5);
        for (irr::gui::IGUIElement* child : tile->getChildren()) {
            // The sticker image is a child as well; the cast passes over whatever isn't a text.
            auto* text = dynamic_cast<GUIFreeTypeText*>(child);
            if (!text)
                continue;
            if (std::string(text->getName()) == "Title") {
                text->setColor(SColor(kOrange));
            } else if (std::string(text->getName()) == "New") {
                text->setText(english ? L"New" : L"!");
                text->setVisible(true);
            }
        }
    }
}

// ---- clue ----

ClueDialogBox::ClueDialogBox(GUIScreen* parent, irr::gui::IGUIEnvironment* environment, const wchar_t* title,
                             const wchar_t* body)
    : NoticeDialogBox(parent, environment, title, body, {}, DialogBoxMode::Clue)
{
    m_backCode = 1007;
    // Set before the layout is built, like the other dialog state; the card itself offers no
    // options, only a way back.
    m_backEnabled = true;
    setIntroDuration(1.5f);
    setColor(SColor(0));
    setAlwaysDraw(true);
    buildClueLayout();
    ScreenManager* manager = ScreenManager::getInstance();
    // Switched on for as long as the card is open; onClosed makes the matching call with false.
    if (manager && manager->getServices().setPlayerUiSound)
        manager->getServices().setPlayerUiSound(true);
}

// Builds the card, the hidden picture frame to its left, the body, the heading and the skip
// prompt, then starts the fade. The positions are relative to the card, so aligning or moving
// m_card carries everything along.
void ClueDialogBox::buildClueLayout()
{
    const s32 w = scaled(780);
    const s32 h = scaled(240);
    m_card = addImage(Environment, this, recti(0, 0, w, h), kCardTexture, "BoxBG");
    alignElement(m_card, 2, 1, 0, -scaled(200));
    m_card->setShadowOffset(0, scaled(12));
    m_card->setShadowColor(SColor(0xFF1E92C9));

    const s32 frame = scaled(300);
    // Runs from -285 to 15 across, so the frame hangs off the card's left side and overlaps it by
    // 15 before scaling.
    m_polaroid = addImage(Environment, m_card, recti(0, 0, frame, frame) - position2di(scaled(285), scaled(15)),
                          kPolaroidTexture, "BugCaptureBackground");
    m_polaroid->setRotation(-15.0f);
    m_polaroid->setPointerInteractive(false);
    // The backing, picture and clip are children of this frame, so hiding it hides them all until
    // setImage has a picture to show.
    m_polaroid->setVisible(false);
    GUIImage* inner =
        addImage(Environment, m_polaroid, recti(0, 0, frame, frame), kPolaroidTexture, "BugCaptureBackground");
    inner->setRotation(-10.0f);
    inner->setPointerInteractive(false);
    const s32 backingSize = scaled(256);
    GUIImage* backing = addImage(Environment, m_polaroid, recti(0, 0, backingSize, backingSize),
                                 "Content/Models/Editor/White.dds", "BugCaptureBackground");
    alignElement(backing, 2, 2, 0, 0);
    backing->setColor(SColor(0xFFC3EBFF));
    backing->setRotation(-10.0f);
    backing->setPointerInteractive(false);
    // Slightly smaller than its backing, 240 against 256, which leaves a pale border. The texture
    // is a placeholder that setImage replaces.
    m_picture =
        addImage(Environment, backing, recti(0, 0, scaled(240), scaled(240)), kPolaroidTexture, "BugCaptureBackground");
    alignElement(m_picture, 2, 2, 0, 0);
    m_picture->setPointerInteractive(false);
    GUIImage* clip = addImage(Environment, backing, recti(0, 0, scaled(100), scaled(100)) - position2di(scaled(35), 0),
                              kPaperClipTexture, "BugCaptureBackground");
    clip->setColor(SColor(0xFF4F91BA));
    clip->setPointerInteractive(false);

    // The body uses the middle four fifths of the card: at scale 1, 78 to 702 across and 24 to 216
    // down.
    GUIFreeTypeText* text = addText(Environment, m_card, scaledAbout(recti(0, 0, w, h), 0.8f), m_body.c_str(),
                                    getNamedFont("Objective"), "Title");
    text->setWordWrap(true);
    text->setBalancedWrap(true);
    text->setFitWidth(1.0f, 0);
    text->setFitHeight(1.0f, 0);
    text->setShadowOffset(0, 0);
    text->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
    text->setColor(SColor(kDarkBlue));

    // From 40 above the card's top edge to 50 below it, so the heading straddles the edge.
    GUIImage* swatch = addImage(Environment, m_card, recti(0, 0, scaled(380), scaled(90)) - position2di(0, scaled(40)),
                                kSwatchTexture, "BoxBG");
    swatch->setColor(SColor(0xFF4590B8));
    GUIFreeTypeText* heading = addText(
        Environment, swatch, scaledAbout(recti(0, 0, scaled(380), scaled(90)), 0.7f) - position2di(0, scaled(8)),
        m_title.c_str(), getNamedFont("CharacterMedium"), "Title");
    heading->setWordWrap(true);
    heading->setFitWidth(1.0f, 0);
    heading->setFitHeight(1.0f, 0);
    heading->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
    heading->setColor(SColor(kWhite));
    heading->setOutlineThickness(scaled(3));
    heading->setOutlineColour(SColor(kLightBlue));
    heading->setTextShadowColour(SColor(kDarkBlue));
    heading->setShadowOffset(0, scaled(6));

    const irr::core::stringw skip = irr::core::stringw(L"$InputMenuSkip ") + literal(106);
    m_backInstruction = addText(Environment, m_card, recti(0, 0, w, h) + position2di(-scaled(20), h + scaled(10)),
                                skip.c_str(), getNamedFont("Objective"), "BackInstruction");
    m_backInstruction->setColor(SColor(kWhite));
    m_backInstruction->setOutlineThickness(scaled(2));
    m_backInstruction->setOutlineColour(SColor(kLightBlue));
    m_backInstruction->setTextShadowColour(SColor(kDarkBlue));
    m_backInstruction->setShadowOffset(0, scaled(4));
    m_backInstruction->setClickCallback([this](GUIImage*) { back(nullptr); });
    // addText turned the pointer off for this label; without turning it on again the click
    // callback above couldn't fire.
    m_backInstruction->setPointerInteractive(true);
    // Stays hidden through the intro; onIntroFinished brings it in.
    m_backInstruction->setVisible(false);

    if (GUITween* fade = GUITween::create("onFadeIn", m_card, &fadeInTreeTween, 0.25f))
        fadeInTreeTween(fade);
}

void ClueDialogBox::onIntroFinished()
{
    NoticeDialogBox::onIntroFinished();
    if (!m_backInstruction)
        return;
    m_backInstruction->setVisible(true);
    // Made transparent together with being shown, so the prompt doesn't flash before its
    // half-second fade begins.
    m_backInstruction->setTextAlpha(0);
    GUITween::create("onFadeIn", m_backInstruction, &fadeInColorTween, 0.5f);
}

void ClueDialogBox::onClosed()
{
    ScreenManager* manager = ScreenManager::getInstance();
    if (manager && manager->getServices().setPlayerUiSound)
        manager->getServices().setPlayerUiSound(false);
    NoticeDialogBox::onClosed();
}

void ClueDialogBox::setImage(const std::string& texturePath)
{
    if (!m_picture)
        return;
    m_picture->setTexturePath(texturePath);
    // Only a texture that really loaded opens the frame. The card then moves right to make room
    // for it; otherwise the card keeps its place and the frame stays hidden. The move is relative
    // to where the card stands now.
    if (m_picture->getImage()) {
        m_card->moveX(scaled(150));
        m_polaroid->setVisible(true);
    }
}

// ---- the picker over the save's inventory ----

std::vector<DialogBoxOption> collectInventoryOptions(const AttributeSet* inventory, const std::string& categories,
                                                     const std::wstring& groups, const std::wstring& excludedGroups)
{
    std::vector<DialogBoxOption> options;
    ScreenManager* manager = ScreenManager::getInstance();
    DefinitionCache* definitions = manager ? manager->getServices().definitions : nullptr;
    if (!inventory || !definitions)
        return options;
    auto* items = const_cast<AttributeSet*>(inventory);
    const std::vector<std::string> wanted = splitAtCommas(categories);
    const std::vector<std::wstring> groupList = splitAtCommas(groups);
    const std::vector<std::wstring> excluded = splitAtCommas(excludedGroups);
    auto listed = [](const std::vector<std::wstring>& list, const std::wstring& piece) {
        return std::find(list.begin(), list.end(), piece) != list.end();
    };
    for (irr::u32 i = 0; i < items->getAttributeCount(); ++i) {
        // Tested once per item, before its copies are added, so the last item can take the result
        // past the cap. InventoryDialogBox then shows each key only once.
        if (options.size() >= static_cast<size_t>(InventoryDialogBox::kMaxItems))
            break;
        const char* path = items->getAttributeName(static_cast<s32>(i));
        // The names come from the save file: only content paths are looked up.
        if (!path || !*path || !isAllowedContentPath(path, "the save's inventory", "item"))
            continue;
        Definition* definition = definitions->get(path);
        if (!definition)
            continue;
        const std::string category = definition->attributes->getAttributeAsString("Category").c_str();
        if (std::find(wanted.begin(), wanted.end(), category) == wanted.end())
            continue;
        if (!groupList.empty()) {
            if (!definition->attributes->existsAttribute("Groups"))
                continue;
            const irr::core::stringw own = definition->attributes->getAttributeAsStringW("Groups");
            const std::vector<std::wstring> pieces = splitAtCommas(std::wstring(own.c_str()));
            // One piece of the item's own groups that is wanted and not excluded is enough. With
            // groups "A,B" and "B" excluded, an item in "A,B" passes through A, while an item only
            // in "B" doesn't.
            if (std::none_of(pieces.begin(), pieces.end(), [&](const std::wstring& piece) {
                    return listed(groupList, piece) && !listed(excluded, piece);
                }))
                continue;
        }
        s32 count = items->getAttributeAsInt(static_cast<s32>(i));
        // A large stack is shown as a single entry: 50 gives fifty options, 51 gives one. A count
        // of zero or less gives none.
        if (count > 50)
            count = 1;
        DialogBoxOption option;
        // Only the key is filled in; tiles in the grid get their caption from the definition.
        option.key = path;
        for (s32 copy = 0; copy < count; ++copy)
            options.push_back(option);
    }
    if (options.size() > 1)
        std::stable_sort(options.begin(), options.end(), [](const DialogBoxOption& a, const DialogBoxOption& b) {
            // The options made above carry no text, so here the key decides and copies of an item
            // end up side by side.
            if (!a.text.empty() && !b.text.empty())
                return a.text < b.text;
            return a.key < b.key;
        });
    return options;
}

InventoryDialogBox* createInventoryDialogBox(const std::string& categories, const std::wstring& groups,
                                             const std::wstring& excludedGroups, const wchar_t* title,
                                             const wchar_t* subText, bool fillEmptySlots)
{
    ScreenManager* manager = ScreenManager::getInstance();
    if (!manager || !manager->getEnvironment()) {
        logMessage("Warning: No inventory picker without a screen manager", irr::ELL_WARNING);
        return nullptr;
    }
    // A missing inventory leads to an empty option list; the picker still opens, with empty slots
    // if they were asked for.
    const AttributeSet* inventory = manager->getServices().inventory ? manager->getServices().inventory() : nullptr;
    const std::vector<DialogBoxOption> options = collectInventoryOptions(inventory, categories, groups, excludedGroups);
    auto* box = new InventoryDialogBox(nullptr, manager->getEnvironment(), title, subText, options,
                                       DialogBoxMode::Inventory, fillEmptySlots, 0);
    manager->pushScreen(box, nullptr);
    // The screen manager holds the box from here on, so the caller gets a borrowed pointer and
    // must not drop it.
    box->drop();
    return box;
}

namespace {

void logInventoryPick(const DialogBoxOption* option, DialogBox*)
{
    // A null option or a negative index means that the box was closed without choosing an item.
    if (option && option->index >= 0)
        logConcat("Inventory picker: chose ", option->key.c_str());
    else
        logMessage("Inventory picker: closed without a pick");
}

} // namespace

InventoryDialogBox* openTestInventoryPicker()
{
    ScreenManager* manager = ScreenManager::getInstance();
    if (!manager || !manager->getEnvironment())
        return nullptr;
    // Lives only for this call, which is enough because the options copy the paths. If both
    // definitions are found in category "Item", the counts 1 and 3 give four tiles, exactly one
    // row.
    AttributeSet inventory;
    inventory.addInt("Content/Definitions/Items/DemoCompass.xml", 1);
    inventory.addInt("Content/Definitions/Items/DemoKey.xml", 3);
    const std::vector<DialogBoxOption> options = collectInventoryOptions(&inventory, "Item", L"", L"");
    // The strings from literal() are temporaries that last until the constructor returns, so the
    // box has to keep its own copies of the title and subtitle.
    auto* box = new InventoryDialogBox(nullptr, manager->getEnvironment(), literal(kTestPickerTitle).c_str(),
                                       literal(kTestPickerTitle + 1).c_str(), options, DialogBoxMode::Inventory, true);
    // Connected before the box is pushed, so no choice can come in without a listener.
    box->optionChosenCallback = Callback<const DialogBoxOption*, DialogBox*>(&logInventoryPick);
    manager->pushScreen(box, nullptr);
    box->drop();
    return box;
}
