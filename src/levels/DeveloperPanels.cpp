// The test-command panel and the level browser: a one-line command entry (F4) and a list of the
// level files (F8), both on plain screens that let the game run while player 0's gameplay
// actions are blocked.
#include "levels/DeveloperTools.h"

#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/attributes/TextCodec.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "core/util/ScreenUtils.h"
#include "gui/GUIScreen.h"
#include "gui/ScreenManager.h"
#include "input/InputManager.h"
#include "levels/LevelBrowser.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "scene/ObjectReference.h"
#include "scene/PropertyDescriptor.h"
#include "scene/SceneObject.h"

#include <IEventReceiver.h>
#include <IFileSystem.h>
#include <IGUIEditBox.h>
#include <IGUIEnvironment.h>
#include <IGUIListBox.h>
#include <IGUISkin.h>
#include <IGUIStaticText.h>
#include <IGUIWindow.h>
#include <IrrlichtDevice.h>
#include <Keycodes.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

// Both panels create their screen with this one id, so the id alone does not tell them apart;
// m_commandPanel and m_levelBrowser do.
constexpr irr::s32 kPanelScreenId = 12;
constexpr const char* kLevelFolder = "Content/Levels/";
// Must spell the same folder as kLevelFolder: buildLevelPath uses the wide form, levelPathFor the
// narrow one.
constexpr const wchar_t* kLevelFolderWide = L"Content/Levels/";
constexpr int kBrowserSize = 600;

// The help lines: an example command and what it does.
constexpr const wchar_t* kExamples[][2] = {
    {L"Forest_Inner", L"-loads level immediately."},
    {L"play Marnetta 306", L"-plays dialogue 306 from English/Subtitles/Marnetta.xml"},
    {L"time 360", L"-sets time to 6:00am"},
    {L"trigger @999.1000", L"-runs trigger"},
    {L"att @999.999 Visible true", L"-changes attribute Visible to true"},
    {L"tag @999.999 Wet", L"-tags object 'Wet' "},
    {L"untag @999.999 Wet", L"-removes tag 'Wet' from object"},
    {L"inventory Strawberry 99", L"-changes inventory to 99"},
};

irr::gui::IGUIEnvironment* guiEnvironment()
{
    irr::IrrlichtDevice* device = getGameDevice();
    return device ? device->getGUIEnvironment() : nullptr;
}

// True for the tick of the press only, whereas held stays true as long as the key is down; toggles
// need this one, or a panel would open and close again on alternate ticks.
bool pressed(InputManager& input, irr::EKEY_CODE key) { return input.wasKeyPressed(static_cast<irr::u32>(key)); }
bool held(InputManager& input, irr::EKEY_CODE key) { return input.isKeyDown(static_cast<irr::u32>(key)); }

void setFocusedEditColour()
{
    // The colour is set on the skin, which the whole GUI environment shares, so it is not limited
    // to the panels' own elements.
    if (irr::gui::IGUIEnvironment* env = guiEnvironment())
        if (irr::gui::IGUISkin* skin = env->getSkin())
            skin->setColor(irr::gui::EGDC_FOCUSED_EDITABLE, irr::video::SColor(128, 255, 255, 255));
}

// The screen both panels stand on: full size under the GUI root, letting the game run.
GUIScreen* makePanelScreen(irr::gui::IGUIEnvironment* env)
{
    auto* screen =
        new GUIScreen(env, env->getRootGUIElement(), nullptr, kPanelScreenId, irr::core::recti(0, 0, 100, 100));
    screen->drop(); // the GUI root holds it
    screen->setLetsGameRun(true);
    screen->setInGame(true);
    return screen;
}

// Takes a panel's screen off the stack and out of the GUI tree. The keyboard focus leaves its
// elements first, so that no event reaches them once they are gone.
void removePanelScreen(GUIScreen* screen)
{
    if (!screen)
        return;
    if (ScreenManager* screens = ScreenManager::getInstance())
        screens->popScreen(screen, false);
    if (irr::gui::IGUIEnvironment* env = guiEnvironment()) {
        irr::gui::IGUIElement* focus = env->getFocus();
        if (focus && (focus == screen || screen->isMyChild(focus)))
            env->removeFocus(focus);
    }
    // makePanelScreen dropped its own reference, so the screen pointer and those to its child
    // elements must not be used after this; both callers set their members to null right
    // afterwards.
    screen->remove();
}

// A text shorter than the prefix is safe to pass: substr then yields the whole text, which
// compares unequal.
bool startsWith(std::wstring_view text, std::wstring_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The search goes on from the point of the cut, so a match formed with characters to the left of
// it stays: taking "ab" out of "aabb" leaves "ab". The piece must not be empty, or the loop would
// never end.
template <typename String>
void removeEvery(String& text, const String& piece)
{
    for (size_t at = text.find(piece); at != String::npos; at = text.find(piece, at))
        text.erase(at, piece.size());
}

// Only A to Z change; accented and other letters pass through as they are, whatever the locale.
std::wstring lowerAscii(std::wstring text)
{
    for (wchar_t& c : text)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return text;
}

// Runs of blanks count as one separator and leave no empty pieces: "tag  @999.999 Wet" gives three
// pieces. Only the space character separates; a tab stays inside its piece.
template <typename String>
std::vector<String> splitAtBlanks(const String& text)
{
    std::vector<String> pieces;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ')
            ++at;
        size_t end = at;
        while (end < text.size() && text[end] != ' ')
            ++end;
        if (end > at)
            pieces.push_back(text.substr(at, end - at));
        at = end;
    }
    return pieces;
}

std::string trimBlanks(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    // Text of blanks only, or none at all, ends here; past this point a non-blank exists, so
    // find_last_not_of below cannot fail.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A whole decimal integer with an optional sign; values past the int range saturate.
bool parseDecimal(const std::string& text, int& out)
{
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    // Rejects empty text and a lone sign.
    if (at == text.size())
        return false;
    long long value = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9')
            return false;
        // The cap at 2^40 keeps the next multiplication by ten far from overflowing long long,
        // however many digits follow, and is still well above the int range, so the clamp below
        // sees that the number was too big.
        value = std::min<long long>(value * 10 + (text[at] - '0'), 1LL << 40);
    }
    if (negative)
        value = -value;
    // Written only on success: a caller's preset value survives a failed parse, which the
    // inventory command relies on. "99999999999" comes out as INT_MAX, 2147483647.
    out = static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
    return true;
}

// The reference is resolved with no starting object. Callers must expect null and then leave
// everything unchanged.
SceneObject* resolveAnyObject(const std::string& reference)
{
    ObjectReference named(reference.c_str());
    return resolveObjectReferenceQuiet(nullptr, named, 0);
}

} // namespace

// ---- the panels ---------------------------------------------------------------------------------

void DeveloperTools::updateCommandPanel()
{
    // Runs from tick, after the hotkeys, and only while the overlay is on. Requests left by the
    // last GUI events come first, then F4, then Enter for the command line, and the browser's keys
    // last, so each step sees the panels as the earlier ones left them.
    InputManager* input = InputManager::getInstance();
    if (!input)
        return;

    // What the browser's engine events asked for, done here rather than inside the GUI's own
    // event dispatch, which must not see its elements removed under it.
    if (m_browserCancelPending) {
        // The flag is cleared before acting, so one request is served once.
        m_browserCancelPending = false;
        cancelBrowser();
    }
    // If a close was pending as well, the browser is already gone here and chooseBrowserLevel
    // returns without loading anything.
    if (m_browserChoicePending) {
        m_browserChoicePending = false;
        chooseBrowserLevel();
    }

    const bool alt = held(*input, irr::KEY_LMENU) || held(*input, irr::KEY_RMENU) || held(*input, irr::KEY_MENU);
    // Tested ahead of the plain F4 press, so Alt+F4 asks to quit and does not toggle the command
    // panel too. As it looks at held keys, the request repeats each tick until one is released.
    if (alt && held(*input, irr::KEY_F4)) {
        if (developerServices().requestQuit)
            developerServices().requestQuit();
    } else if (pressed(*input, irr::KEY_F4)) {
        if (m_commandPanel)
            closeCommandPanel();
        else
            openCommandPanel();
    }

    const bool enter = pressed(*input, irr::KEY_RETURN);
    // Enter belongs to the panel whose element has the keyboard focus; the browser takes it
    // while the command line does not.
    irr::gui::IGUIEnvironment* env = guiEnvironment();
    // Asked after the F4 handling: a panel closed in this tick has a null edit box and cannot
    // claim Enter.
    const bool commandFocused = env && m_commandEditBox && env->hasFocus(m_commandEditBox);
    if (m_commandPanel && m_commandEditBox) {
        // Up brings back the latest command only; pressing it again does not step further back.
        if (pressed(*input, irr::KEY_UP) && !m_commandHistory.empty())
            m_commandEditBox->setText(m_commandHistory.back().c_str());
        // With the command panel alone, Enter runs the line wherever the focus is; with both
        // panels open, the edit box must have it.
        if (enter && (commandFocused || !m_levelBrowser)) {
            const std::wstring text = m_commandEditBox->getText();
            runCommand(text);
            // The command has closed the panel and may have queued a level, so the same Enter must
            // not go on to choose an entry in the browser.
            return;
        }
    }

    // A request from elsewhere acts just like F8: it toggles, so it closes a browser that is
    // already open.
    if (pressed(*input, irr::KEY_F8) || m_browserRequested) {
        m_browserRequested = false;
        if (m_levelBrowser)
            closeBrowser();
        else
            openBrowser();
    } else if (m_levelBrowser) {
        // Escape wins over Enter when both arrive in one tick.
        if (pressed(*input, irr::KEY_ESCAPE))
            cancelBrowser();
        else if (enter)
            chooseBrowserLevel();
    }
}

void DeveloperTools::openCommandPanel()
{
    // A second call while the panel is open does nothing, so a half-typed line is kept.
    irr::gui::IGUIEnvironment* env = guiEnvironment();
    if (!env || m_commandPanel)
        return;
    m_commandPanel = makePanelScreen(env);
    const int width = runState().screenWidth;
    m_commandEditBox = env->addEditBox(L"", irr::core::recti(0, 0, width, scaleToScreen(30)), true, m_commandPanel);
    // The same limit runCommand cuts its text to.
    m_commandEditBox->setMax(static_cast<irr::u32>(kMaxCommandLength));

    // The examples and their explanations are two separate text blocks. Both get one line per
    // entry, so that the nth explanation stands beside the nth example.
    std::wstring examples;
    std::wstring explanations;
    for (const auto& line : kExamples) {
        std::wstring example = line[0];
        // Pads short examples to 32 characters, so "time 360" gains 24 blanks; the max keeps a
        // longer one from being cut.
        example.resize(std::max<size_t>(example.size(), 32), L' ');
        examples += example + L"\n";
        explanations += std::wstring(line[1]) + L"\n";
    }
    env->addStaticText(examples.c_str(),
                       irr::core::recti(20, scaleToScreen(50), scaleToScreen(1000), scaleToScreen(2000)), false, true,
                       m_commandPanel);
    env->addStaticText(
        explanations.c_str(),
        irr::core::recti(scaleToScreen(700), scaleToScreen(50), scaleToScreen(1200), scaleToScreen(1000)), false, true,
        m_commandPanel);

    m_commandPanel->setFocusedElement(m_commandEditBox);
    if (ScreenManager* screens = ScreenManager::getInstance())
        screens->pushScreen(m_commandPanel, nullptr);
    m_commandEditBox->setVisible(true);
    m_commandEditBox->setEnabled(true);
    // The screen's focused element and the environment's keyboard focus are set separately;
    // updateCommandPanel asks the environment, so this call decides who gets Enter.
    env->setFocus(m_commandEditBox);
    setFocusedEditColour();
    setGameplayInputEnabled(false);
}

void DeveloperTools::closeCommandPanel()
{
    if (m_commandEditBox) {
        m_commandEditBox->setVisible(false);
        m_commandEditBox->setEnabled(false);
    }
    // Accepts null, so closing works without an open panel too.
    removePanelScreen(m_commandPanel);
    m_commandPanel = nullptr;
    m_commandEditBox = nullptr;
    // The tools hold one block for both panels: it goes with the last of them.
    if (!m_levelBrowser)
        setGameplayInputEnabled(true);
}

void DeveloperTools::openBrowser()
{
    irr::gui::IGUIEnvironment* env = guiEnvironment();
    if (!env || m_levelBrowser)
        return;
    m_levelBrowser = makePanelScreen(env);
    const int side = scaleToScreen(kBrowserSize);
    const irr::core::recti whole = m_levelBrowser->getAbsolutePosition();
    const irr::core::position2di centre = whole.getCenter();
    // The far edges are counted from the near ones, not from the centre, so an odd side keeps its
    // size: with side 601 and centre 500 the square runs from 200 to 801, where 500 + 300 would
    // lose a pixel.
    const irr::core::recti square(centre.X - side / 2, centre.Y - side / 2, centre.X - side / 2 + side,
                                  centre.Y - side / 2 + side);
    m_levelFileDialog = env->addWindow(square, false, L"Load Level", m_levelBrowser, -1);
    const irr::core::recti client = m_levelFileDialog->getClientRect();
    m_browserList = env->addListBox(client, m_levelFileDialog, -1, true);

    irr::core::stringc root;
    if (irr::IrrlichtDevice* device = getGameDevice())
        root = device->getFileSystem()->getWorkingDirectory();
    const std::vector<std::string> levels = listLevelFiles(root.c_str());
    // The list opens on the folder the last chosen level came from.
    const std::string folder = text::wideToUtf8(m_levelFolder);
    // Names in the list are relative to the level folder, so its 15 characters are cut off:
    // "Content/Levels/Forest/" becomes "Forest/". If nothing is left, every name matches and the
    // first entry is selected.
    const std::string start = folder.size() > std::strlen(kLevelFolder) ? folder.substr(std::strlen(kLevelFolder)) : "";
    // Stays -1, meaning no selection, if the list is empty or no name starts with the folder;
    // Enter then does nothing until an entry is picked.
    irr::s32 first = -1;
    for (const std::string& name : levels) {
        const irr::s32 index = static_cast<irr::s32>(m_browserList->addItem(text::utf8ToWide(name).c_str()));
        if (first < 0 && name.compare(0, start.size(), start) == 0)
            first = index;
    }
    m_browserList->setSelected(first);

    if (ScreenManager* screens = ScreenManager::getInstance())
        screens->pushScreen(m_levelBrowser, nullptr);
    m_levelBrowser->setFocusedElement(m_browserList);
    m_levelFileDialog->getParent()->bringToFront(m_levelFileDialog);
    env->setFocus(m_browserList);
    setFocusedEditColour();
    setGameplayInputEnabled(false);
}

void DeveloperTools::closeBrowser()
{
    removePanelScreen(m_levelBrowser);
    // Only the browser's own elements are forgotten: an open command panel keeps its line.
    m_levelBrowser = nullptr;
    // The window and the list are children of the screen and left with it.
    m_levelFileDialog = nullptr;
    m_browserList = nullptr;
    if (!m_commandPanel)
        setGameplayInputEnabled(true);
}

// Without a selection the browser stays open. With one, it closes even if the path is then refused
// or the file does not exist.
void DeveloperTools::chooseBrowserLevel()
{
    if (!m_levelBrowser || !m_browserList || m_browserList->getSelected() < 0)
        return;
    // Copied before closeBrowser, which takes away the list that owns the text.
    const std::wstring name = m_browserList->getListItem(static_cast<irr::u32>(m_browserList->getSelected()));
    closeBrowser();
    // A listed name goes through the same checks as a typed one.
    const std::string path = levelPathFor(name);
    if (path.empty() || !fileExistsIfDevice(path.c_str()))
        return;
    // Always found, since the path begins with the level folder. "Content/Levels/Forest/Inner.irr"
    // leaves "Content/Levels/Forest/", slash included, which openBrowser uses to pick its first
    // entry.
    const size_t slash = path.find_last_of('/');
    m_levelFolder = text::utf8ToWide(path.substr(0, slash + 1));
    queueLevel(path);
}

void DeveloperTools::cancelBrowser()
{
    if (m_levelBrowser)
        closeBrowser();
}

// ---- engine events ------------------------------------------------------------------------------

void DeveloperTools::onGuiEvent(const irr::SEvent& event)
{
    // Nothing is opened, closed or loaded in this handler; it only leaves flags for
    // updateCommandPanel. The level chosen is the entry selected when that next runs.
    if (event.EventType == irr::EET_MOUSE_INPUT_EVENT && event.MouseInput.Event == irr::EMIE_LMOUSE_DOUBLE_CLICK) {
        if (m_browserList
            && m_browserList->getAbsoluteClippingRect().isPointInside({event.MouseInput.X, event.MouseInput.Y}))
            m_browserChoicePending = true;
    } else if (event.EventType == irr::EET_GUI_EVENT && event.GUIEvent.EventType == irr::gui::EGET_ELEMENT_CLOSED
               && m_levelFileDialog && event.GUIEvent.Caller == m_levelFileDialog) {
        // The window removes itself once this returns: its elements are gone now, the screen
        // goes at the next tick.
        m_levelFileDialog = nullptr;
        m_browserList = nullptr;
        // Until that tick m_levelBrowser is still set, so isPanelOpen keeps answering true
        // although the window is gone.
        m_browserCancelPending = true;
    }
}

// ---- commands -----------------------------------------------------------------------------------

std::wstring DeveloperTools::buildLevelPath() const
{
    std::wstring name;
    // An open browser decides alone: with nothing selected the result is empty, even if the
    // command line holds a name.
    if (m_levelBrowser) {
        if (!m_browserList || m_browserList->getSelected() < 0)
            return {};
        name = m_browserList->getListItem(static_cast<irr::u32>(m_browserList->getSelected()));
    } else if (m_commandEditBox) {
        name = m_commandEditBox->getText();
    } else {
        return {};
    }
    return std::wstring(kLevelFolderWide) + name + L".irr";
}

// Turns "Forest_Inner" into "Content/Levels/Forest_Inner.irr"; an empty result means refused.
// Whether the file exists is left to the callers, which both test it before queueLevel.
std::string DeveloperTools::levelPathFor(const std::wstring& name) const
{
    // Must come first: front and back below need at least one character.
    if (name.empty())
        return {};
    const std::string narrow = text::wideToUtf8(name);
    // Every piece of the name must be a plain file or folder name: the path stays under the
    // level folder whatever is typed.
    bool plain = narrow.front() != '/' && narrow.back() != '/';
    // Walks the pieces between slashes and stops at the first bad one. For "a/b" it tests "a",
    // then "b", and ends with at = 4, past the size of 3.
    for (size_t at = 0; plain && at <= narrow.size();) {
        size_t end = narrow.find('/', at);
        if (end == std::string::npos)
            end = narrow.size();
        plain = isPlainPathName(narrow.substr(at, end - at).c_str());
        at = end + 1;
    }
    const std::string path = kLevelFolder + narrow + ".irr";
    if (!plain) {
        logFormat("Warning: level name \"%s\" refused: not a plain name under %s; nothing loaded.", narrow.c_str(),
                  kLevelFolder);
        return {};
    }
    if (!isAllowedContentPath(path.c_str(), "command", "level"))
        return {};
    return path;
}

// Expects a path that levelPathFor accepted and that exists. The unload is queued ahead of the
// load.
void DeveloperTools::queueLevel(const std::string& path)
{
    m_levels.setLaunchMode(1);
    m_levels.queueUnloadLevel(true);
    m_levels.queueClearCheckpoint();
    m_levels.queueClearMenus();
    m_levels.queueLoadLevel(path.c_str(), false, true);
}

void DeveloperTools::runCommand(const std::wstring& typed)
{
    // The edit box has this limit too, but text can arrive here by other ways than typing.
    const std::wstring text = typed.substr(0, kMaxCommandLength);
    if (m_commandPanel) {
        if (m_commandEditBox)
            m_commandEditBox->setText(L"");
        closeCommandPanel();
    }
    // Every line is remembered, including ones refused below, so a mistyped command can be brought
    // back with Up and corrected.
    m_commandHistory.push_back(text);
    DeveloperServices& services = developerServices();

    // The branches are tried in order, case matters, and each one returns, so only a line that
    // matches none is read as a level name. Trigger comes before the search for "time" because
    // that word may stand anywhere in the line, as in a trigger's argument.
    if (startsWith(text, L"trigger")) {
        std::wstring rest = lowerAscii(text);
        // The form with the blank goes first; the bare word is then removed where no blank
        // followed. The argument was lowered too, so "trigger @Door" passes on "@door".
        removeEvery(rest, std::wstring(L"trigger "));
        removeEvery(rest, std::wstring(L"trigger"));
        if (services.runTrigger)
            services.runTrigger(trimBlanks(text::wideToUtf8(rest)));
        if (irr::gui::IGUIEnvironment* env = guiEnvironment())
            env->setFocus(nullptr);
        return;
    }
    if (text.find(L"time") != std::wstring::npos) {
        std::wstring rest = lowerAscii(text);
        removeEvery(rest, std::wstring(L"time "));
        removeEvery(rest, std::wstring(L"time"));
        const std::string number = trimBlanks(text::wideToUtf8(rest));
        int minutes = 0;
        if (!parseDecimal(number, minutes)) {
            logFormat("Warning: time command \"%s\" needs a whole number of minutes; the clock is unchanged.",
                      text::wideToUtf8(text).c_str());
            return;
        }
        // Wraps into one day, 0 to 1439, for negative input as well: 1500 becomes 60, and -30
        // becomes 1410. The extra 1440 is needed because % keeps the sign in C++.
        if (auto* info = dynamic_cast<LevelInfo*>(m_levels.getLevelInfo()))
            info->setGameTimeMinutes(((minutes % 1440) + 1440) % 1440);
        return;
    }
    if (startsWith(text, L"tag") || startsWith(text, L"untag")) {
        const std::vector<std::string> pieces = splitAtBlanks(text::wideToUtf8(text));
        // Exactly one object and one tag; any other number of pieces is ignored without a message.
        if (pieces.size() != 3)
            return;
        if (SceneObject* object = resolveAnyObject(pieces[1])) {
            // Enough to tell the two commands apart, as "untag" does not begin with "tag".
            if (startsWith(text, L"tag"))
                object->addTags(pieces[2].c_str());
            else
                object->removeTags(pieces[2].c_str());
        }
        return;
    }
    if (startsWith(text, L"play")) {
        const std::vector<std::string> pieces = splitAtBlanks(text::wideToUtf8(text));
        int line = 0;
        // "play Marnetta 306" gives the name in piece 1 and the line number in piece 2; a
        // malformed line is dropped silently.
        if (pieces.size() != 3 || !parseDecimal(pieces[2], line))
            return;
        m_levels.loadProgressConfig();
        if (services.playDialogueLine)
            services.playDialogueLine(pieces[1], line);
        return;
    }
    if (startsWith(text, L"att")) {
        const std::vector<std::string> pieces = splitAtBlanks(text::wideToUtf8(text));
        // Only lower-case true and false are accepted, and below only an existing attribute of
        // boolean kind is written.
        if (pieces.size() != 4 || (pieces[3] != "true" && pieces[3] != "false"))
            return;
        if (SceneObject* object = resolveAnyObject(pieces[1]))
            if (PropertyRef attribute = object->getAttribute(pieces[2].c_str());
                attribute && attribute.valueKind() == PVK_BOOL)
                attribute.set(pieces[3] == "true");
        return;
    }
    if (text.find(L"inventory") != std::wstring::npos) {
        // Unlike trigger and time, the case is kept, since the rest holds a definition name to
        // look up.
        std::string rest = text::wideToUtf8(text);
        removeEvery(rest, std::string("inventory "));
        removeEvery(rest, std::string("inventory"));
        std::replace(rest.begin(), rest.end(), '\\', '/');
        const std::vector<std::string> pieces = splitAtBlanks(rest);
        SaveManager* saves = m_levels.getSaveManager();
        if (pieces.empty() || !saves)
            return;
        std::string key = pieces[0];
        // Without this service the key is used just as typed.
        if (services.findDefinitionPath) {
            // Only a definition's name or path is an inventory key: anything else would be stored
            // (and saved) as an item that does not exist.
            std::string path = services.findDefinitionPath(key);
            if (path.empty()) {
                logFormat("Warning: inventory: no definition named \"%s\"; nothing added.", key.c_str());
                return;
            }
            key = std::move(path);
        }
        // Zero stands for nothing to add. A name alone adds one, and a count that fails to parse
        // leaves the zero in place.
        int delta = 0;
        if (pieces.size() == 1)
            delta = 1;
        else if (pieces.size() == 2 && !parseDecimal(pieces[1], delta))
            logFormat("Warning: inventory count \"%s\" is not a whole number; nothing added.", pieces[1].c_str());
        if (pieces.size() <= 2 && delta != 0) {
            // The count stays within the int range whatever is added.
            const long long current = saves->getInventoryCount(key.c_str());
            // The number is a change, not a new total: 99 with 3 held makes 102. Near the limit
            // only what fits is added: holding 2147483640, a delta of 100 shrinks to 7. The sum is
            // taken in long long so that it cannot overflow first.
            delta = static_cast<int>(std::clamp<long long>(current + delta, INT_MIN, INT_MAX) - current);
            saves->addInventoryCount(key.c_str(), delta);
        }
        saves->save();
        return;
    }

    // A refused name has been logged by levelPathFor; a well-formed name without a file ends here
    // silently.
    const std::string path = levelPathFor(text);
    if (!path.empty() && fileExistsIfDevice(path.c_str()))
        queueLevel(path);
}
