/*
 * Reads the credits file into blocks, lays them out once as children of a single content image,
 * and then scrolls by moving only that image. parseCredits knows nothing of the screen;
 * buildColumn translates its blocks and places them. m_totalHeight is the cursor during layout:
 * makeText and layoutImage place elements at it, and it grows as each block is finished.
 * Afterwards it is the column's height, from which update() takes the scroll speed and the moment
 * to close, so the column has to be complete before the first update().
 */
#include "menus/CreditsScreen.h"

#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/attributes/TextCodec.h"
#include "core/attributes/XmlReader.h"
#include "core/language/LanguageManager.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "gui/GUIButton.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/ScreenManager.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"
#include "input/devices/TouchDevice.h"
#include "levels/LevelManager.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"

#include <IGUIEnvironment.h>
#include <IrrlichtDevice.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace irr;

namespace {

constexpr u32 kConfirmCode = 1004;
constexpr u32 kBackCode = 1005;

// Pieces between commas; empty pieces are dropped, nothing is trimmed.
template <typename Char>
std::vector<std::basic_string<Char>> splitAtCommas(const std::basic_string<Char>& text)
{
    // "a, b,,c" gives "a", " b" and "c": the space stays and the empty piece goes.
    std::vector<std::basic_string<Char>> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(Char(','), start);
        if (end == std::basic_string<Char>::npos)
            end = text.size();
        // Dropping an empty piece moves the later ones down. Paths and hide flags are paired by
        // position, so only non-empty pieces count in that pairing.
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        // After the last piece end equals the size, so start passes it and the loop stops. A
        // trailing comma leaves start equal to the size, which gives one more round that adds
        // nothing.
        start = end + 1;
    }
    return pieces;
}

std::string attribute(const XmlReader& reader, const char* name)
{
    // A std::string must not be built from a null pointer, so a missing attribute reads as empty
    // text.
    const char* value = reader.getAttributeValue(name);
    return value ? value : "";
}

int sizeAttribute(const XmlReader& reader, const char* name)
{
    const char* value = reader.getAttributeValue(name);
    if (!value)
        return 0;
    // "120px" gives 120, "5000" gives 4096, and "-3" or text without a number gives 0. The clamp
    // works on the long, before the cast, so a huge number cannot wrap around in the int.
    const long parsed = std::strtol(value, nullptr, 10);
    return static_cast<int>(std::clamp<long>(parsed, 0, CreditsScreen::kMaxPictureSize));
}

// A heading written as a key ("$CreditsMadeBy") in the current language; everything else, and a
// key no language knows, as written: names are shown exactly as they stand in the file.
void localize(std::wstring& text)
{
    if (text.size() < 2 || text[0] != L'$')
        return;
    LanguageManager* language = LanguageManager::getInstance();
    if (!language)
        return;
    // The key is looked up with its dollar sign. An empty answer leaves the text unchanged, so an
    // unknown key shows up on the screen as written.
    const irr::core::stringw& found = language->getLocalizedText(text.c_str());
    if (!found.empty())
        text = found.c_str();
}

InputActionMap* playerMap()
{
    InputManager* input = InputManager::getInstance();
    // Null until the input manager is initialised; update() then treats the menu codes as not
    // pressed.
    return input && input->isInitialised() ? input->getActionMap(0, 0) : nullptr;
}

} // namespace

std::vector<CreditBlock> parseCredits(std::string_view text, const std::string& sourceName)
{
    std::vector<CreditBlock> blocks;
    std::unique_ptr<XmlReader> reader = XmlReader::fromBytes(text, sourceName);
    // Text that yields no reader gives an empty list, which the caller cannot tell from a file
    // without credits.
    if (!reader)
        return blocks;
    while (reader->read()) {
        // Nesting is not tracked: a known element counts at whatever depth it stands, and closing
        // tags and text are passed over.
        if (reader->getNodeType() != io::EXN_ELEMENT)
            continue;
        const std::string_view name = reader->getNodeName() ? reader->getNodeName() : "";
        CreditBlock block;
        if (name == "Credit") {
            block.kind = CreditBlock::Kind::Credit;
            block.title = text::utf8ToWide(attribute(*reader, "title"));
            block.names = text::utf8ToWide(attribute(*reader, "names"));
            block.nameList = splitAtCommas(block.names);
        } else if (name == "Voice") {
            block.kind = CreditBlock::Kind::Voice;
            block.title = text::utf8ToWide(attribute(*reader, "character"));
            // A voice's performers are not split, so commas among them appear in the line as
            // written.
            block.names = text::utf8ToWide(attribute(*reader, "names"));
        } else if (name == "Image") {
            block.kind = CreditBlock::Kind::Image;
            block.paths = splitAtCommas(attribute(*reader, "path"));
            for (std::string& path : block.paths)
                if (!isAllowedContentPath(path.c_str(), sourceName.c_str(), "path"))
                    path.clear(); // keeps its place (and its hide flag), shows nothing
            block.hideIf = splitAtCommas(attribute(*reader, "hideIf"));
            block.width = sizeAttribute(*reader, "width");
            block.height = sizeAttribute(*reader, "height");
            block.cropHeight = sizeAttribute(*reader, "cropHeight");
            const char* hide = reader->getAttributeValue("hideInMenu");
            // The value has to be a number other than 0. A word such as "true" parses as 0 and
            // hides nothing.
            block.hideInMenu = hide && std::strtol(hide, nullptr, 10) != 0;
        } else {
            continue;
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

CreditsScreen::CreditsScreen(GUIScreen* parent, gui::IGUIEnvironment* environment, bool inGame, LevelManager* levels,
                             const std::string& path)
    : GUIMenuScreen(parent, environment, true, true, 600), m_inGame(inGame), m_levels(levels)
{
    setMenuInputFlag(true);
    setLetsGameRun(true);
    if (m_inGame) {
        setInGame(true);
        if (m_levels && m_levels->hooks().restartMusic)
            m_levels->hooks().restartMusic();
    }
    setLayoutMode(1);
    setBackEnabled(false);
    startIntro(m_introDuration);
    // open() runs the layout before buildColumn measures the screen's rectangle. Called from a
    // constructor, it is this class's version that runs, even for a derived class.
    open();
    buildColumn(path);
}

CreditsScreen::~CreditsScreen() = default;

CreditsScreen* CreditsScreen::openCredits(gui::IGUIEnvironment* environment, bool inGame, LevelManager* levels)
{
    ScreenManager* screens = ScreenManager::getInstance();
    if (!environment || !screens)
        return nullptr;
    auto* screen = new CreditsScreen(screens->getActiveScreen(), environment, inGame, levels);
    screens->pushScreen(screen, screens->getActiveScreen());
    screen->drop(); // the GUI root holds it
    // The reference from new has been given back, so the caller gets a borrowed pointer and must
    // not drop it.
    return screen;
}

void CreditsScreen::open()
{
    setOptionSpacing(scaled(9));
    createLayout(0);
    selectInitialFocus(nullptr);
    updateAbsolutePosition();
}

void CreditsScreen::bringListsToFront() { GUIMenuScreen::bringListsToFront(); }

// Starts the outro instead of removing the screen at once. The element argument is not used, which
// lets update() pass null.
void CreditsScreen::back(gui::IGUIElement*)
{
    setInteractive(false);
    startOutro(m_outroDuration);
    GUIButton::playUISound(kBackSoundId);
}

// Places the text at m_totalHeight but does not advance it; the caller adds the measured height.
// That is how the two halves of a voice line, or three columns of names, can share one top edge.
// The height of 1000 is only a starting size.
GUIFreeTypeText* CreditsScreen::makeText(const char* elementName, const char* fontName, s32 width,
                                         gui::EGUI_ALIGNMENT alignment, const wchar_t* text)
{
    GUIImage* content = m_content.get();
    auto* element = new GUIFreeTypeText(L"", false, Environment, content, -1, core::recti(0, 0, width, scaled(1000)));
    element->drop(); // the column holds it
    element->setName(elementName);
    element->setSubElement(true);
    // The column grows far beyond its parent's rectangle, and a clipped child would not be drawn
    // outside it.
    element->setNotClipped(true);
    element->setWordWrap(true);
    element->setColor(video::SColor(255, 255, 255, 255));
    element->setTextShadowColour(video::SColor(255, 13, 76, 133));
    element->setMarkupEnabled(false); // names are shown exactly as written
    if (gui::IGUIFont* font = getNamedFont(fontName))
        element->setOverrideFont(font);
    LanguageManager* language = LanguageManager::getInstance();
    element->setLineHeight((language ? language->getScaledFontSize(fontName) : 0) + scaled(5));
    element->setTextAlignment(alignment, gui::EGUIA_UPPERLEFT);
    element->setText(text);
    element->setPositionY(m_totalHeight);
    return element;
}

bool CreditsScreen::isSaveFlagSet(const std::string& name) const
{
    // A missing level manager, save manager, category or attribute all answer false, so the
    // picture is shown.
    SaveManager* saves = m_levels ? m_levels->getSaveManager() : nullptr;
    AttributeSet* save = saves ? saves->getCategory(SC_Save) : nullptr;
    if (!save)
        return false;
    // Read only: asking must not add the attribute to the player's save.
    const s32 index = save->findAttribute(name.c_str());
    return index >= 0 && save->getAttributeAsInt(index) != 0;
}

// Lays the block's pictures side by side in one row and advances the cursor once for all of them.
// A block whose pictures are all hidden takes no room and returns false.
bool CreditsScreen::layoutImage(const CreditBlock& block, s32 gap)
{
    const bool fromMenu = !m_inGame;
    if (block.hideInMenu && fromMenu)
        return false;
    const std::size_t hideCount = block.hideIf.size();
    // Two or more hideIf names give a flag each; one or none gives a single flag. With no name
    // that flag is false here, because the hideInMenu case has already returned.
    const std::size_t flagCount = hideCount >= 2 ? hideCount : 1;
    std::vector<bool> flags(flagCount, false);
    for (std::size_t i = 0; i < flagCount; ++i)
        flags[i] = i < hideCount ? isSaveFlagSet(block.hideIf[i]) : (block.hideInMenu && fromMenu);
    // With as many flags as pictures, each picture follows its own: two paths and two names can
    // hide just one of them. When the counts differ, as with two paths and one name, any set flag
    // hides the whole block.
    const bool ownFlags = flagCount == block.paths.size();
    const bool anyFlag = std::find(flags.begin(), flags.end(), true) != flags.end();
    const std::size_t visible = ownFlags ? static_cast<std::size_t>(std::count(flags.begin(), flags.end(), false)) : 1;

    GUIImage* content = m_content.get();
    // The room is taken from the sizes in the file, so the layout does not need the textures to be
    // loaded.
    const s32 w = scaled(block.width), h = scaled(block.height);
    const s32 screenW = RelativeRect.getWidth();
    bool shown = false;
    for (std::size_t i = 0; i < block.paths.size() && content; ++i) {
        if (ownFlags ? flags[i] : anyFlag)
            continue;
        shown = true; // a refused or missing picture still takes its room
        if (block.paths[i].empty())
            continue;
        auto* picture = new GUIImage(Environment, content, -1, core::recti(0, 0, w, h));
        picture->drop(); // the column holds it
        picture->setName("CreditsImage");
        picture->setNotClipped(true);
        picture->setScaleImage(true);
        picture->setTexturePathThreaded(block.paths[i]);
        // Centred at first. When more than one picture is visible, the first moves left and a
        // later one right: at scale 1, with a 1920 wide screen and pictures 400 wide, x is 760,
        // moved by 250 to 510 and 1010, which leaves 100 between them.
        s32 x = (screenW - w) / 2;
        if (visible > 1)
            x += (i == 0 ? -1 : 1) * (scaled(50) + w / 2);
        picture->setRelativePosition(core::position2di(x, m_totalHeight));
    }
    // A cropHeight other than 0 replaces the height as the room taken, so the next block can start
    // higher than the picture's lower edge.
    if (shown)
        m_totalHeight += scaled(block.cropHeight != 0 ? block.cropHeight : block.height) + gap;
    return shown;
}

void CreditsScreen::buildColumn(const std::string& path)
{
    const core::recti rect = RelativeRect;
    auto* content = new GUIImage(Environment, this, -1, core::recti(0, 0, rect.getWidth(), rect.getHeight()));
    content->drop(); // the screen holds it
    content->setName("CreditsContent");
    content->setNotClipped(true);
    m_content = content;
    // The scroll starts at the screen's lower edge, so the column enters from below. The position
    // set on the next line lasts until the first update() replaces it with m_scrollY.
    m_scrollY = static_cast<float>(rect.LowerRightCorner.Y);
    content->setPositionY(rect.UpperLeftCorner.Y);
    m_totalHeight = 0;
    // Kept across blocks: pictures after a titled credit use that title's gap, and pictures before
    // the first credit get none.
    s32 gap = 0;
    s32 trailingGap = 0; // what the last block added below itself

    std::string bytes;
    std::vector<CreditBlock> blocks;
    // A missing file leaves an empty column that still rolls by and closes.
    if (readWholeFile(path, bytes, 1u << 20, "credits file"))
        blocks = parseCredits(bytes, path);
    // Translated before layout, so heights are measured on the text that is shown. The names were
    // split earlier, so a comma inside a translation does not make two names.
    for (CreditBlock& block : blocks) {
        localize(block.title);
        localize(block.names);
        for (std::wstring& name : block.nameList)
            localize(name);
    }

    const s32 w = rect.getWidth();
    for (const CreditBlock& block : blocks) {
        switch (block.kind) {
        case CreditBlock::Kind::Credit: {
            GUIFreeTypeText* title = nullptr;
            gap = 0;
            trailingGap = 0;
            if (!block.title.empty()) {
                title = makeText("TitleText", "MenuMedium", w, gui::EGUIA_CENTER, block.title.c_str());
                title->setOutlineThickness(scaled(2));
                title->setOutlineColour(video::SColor(255, 98, 167, 207));
                title->setShadowOffset(0, scaled(6));
                m_totalHeight += title->getTextHeight();
            }
            if (!block.nameList.empty()) {
                // Up to 10 names stand in one centred column; from 11 on they are dealt into
                // three.
                if (block.nameList.size() < 11) {
                    std::wstring lines;
                    for (std::size_t i = 0; i < block.nameList.size(); ++i)
                        lines += (i ? L"\n" : L"") + block.nameList[i];
                    m_totalHeight +=
                        makeText("NamesText", "Objective", w, gui::EGUIA_CENTER, lines.c_str())->getTextHeight();
                } else {
                    std::wstring columns[3];
                    // Dealt in turn, so the names read across the rows: 11 names make columns of
                    // 4, 4 and 3. The first column never has fewer names than the others, which is
                    // why its height stands for all three below.
                    for (std::size_t i = 0; i < block.nameList.size(); ++i)
                        columns[i % 3] += block.nameList[i] + L"\n";
                    GUIFreeTypeText* first = nullptr;
                    for (int c = 0; c < 3; ++c) {
                        GUIFreeTypeText* text =
                            makeText("NamesText", "Objective", w, gui::EGUIA_CENTER, columns[c].c_str());
                        // Shifts the columns by -450, 0 and 450 scaled pixels around the centre.
                        text->moveX((c - 1) * scaled(450));
                        if (c == 0)
                            first = text;
                    }
                    m_totalHeight += first->getTextHeight();
                }
            }
            // Only a titled credit adds a gap below itself. It is also recorded in trailingGap, so
            // that it can be taken off again if nothing follows.
            if (title) {
                LanguageManager* language = LanguageManager::getInstance();
                gap = (language ? language->getScaledFontSize("MenuMedium") : 0) + scaled(5);
                m_totalHeight += gap;
                trailingGap = gap;
            }
            break;
        }
        case CreditBlock::Kind::Voice: {
            GUIFreeTypeText* character =
                makeText("NamesText", "Objective", w / 2, gui::EGUIA_LOWERRIGHT, block.title.c_str());
            // The left half is aligned right and moved 30 left, and the right half starts 30 past
            // the middle. At scale 1 and a width of 1920 the character ends at 930 and the
            // performer starts at 990.
            character->moveX(-scaled(30));
            GUIFreeTypeText* actor =
                makeText("ActorText", "Objective", w / 2, gui::EGUIA_UPPERLEFT, block.names.c_str());
            actor->setPositionX(w / 2 + scaled(30));
            // Either side may wrap onto more lines, so the taller one sets the height of the row.
            m_totalHeight += std::max(character->getTextHeight(), actor->getTextHeight());
            trailingGap = 0;
            break;
        }
        case CreditBlock::Kind::Image:
            // layoutImage has already added the gap. A hidden block changes nothing, so the
            // trailing gap of the block before it still counts.
            if (layoutImage(block, gap))
                trailingGap = gap;
            break;
        }
    }
    // Only a gap that was added below the last block is taken off: an untitled block or a
    // voice line ends the column without one.
    m_totalHeight -= trailingGap;
}

float CreditsScreen::getScrollSpeed() const
{
    // A longer column scrolls faster instead of taking longer: a height of 1080 and a column of
    // 19920 make 21000 pixels, or 100 per second.
    return static_cast<float>(getReferenceHeight() + m_totalHeight) / kPassSeconds;
}

void CreditsScreen::update()
{
    InputActionMap* map = playerMap();
    InputManager* input = InputManager::getInstance();
    TouchDevice* touch = input ? input->getTouch() : nullptr;
    GUIImage* content = m_content.get();
    if (isShown() && !m_inGame) {
        const bool backPressed = map && map->wasMenuCodePressed(kBackCode);
        const bool touchBack = map && touch && map->isUsingTouch() && touch->isTwoFingerTap();
        // True once the column's lower end has passed the top of the screen. It reads the position
        // set by the previous update(), as this one's move comes further down.
        const bool scrolledOut = content && content->getRelativePosition().UpperLeftCorner.Y < -m_totalHeight;
        if (backPressed || touchBack || scrolledOut)
            back(nullptr);
    }
    float factor = 1.0f;
    if (!m_inGame) {
        const bool confirm = map && map->isMenuCodeDown(kConfirmCode);
        const bool mouse = input && input->getMouse() && input->getMouse()->isLeftButtonDown();
        const bool touching = touch && touch->getActiveTouchCount() > 0;
        if (confirm || mouse || touching)
            factor = kFastFactor;
    }
    // Scaled by the frame time, so the pace does not depend on the frame rate. The float keeps
    // fractions that the whole-pixel position would lose: at 100 pixels per second a 4 ms frame
    // moves only 0.4. The column moves even while isShown() is false.
    m_scrollY -= runState().getDeltaTime() * factor * getScrollSpeed();
    if (content)
        content->setPositionY(static_cast<s32>(m_scrollY));
    GUIMenuScreen::update();
}
