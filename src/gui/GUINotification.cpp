/*
 * Reads the hint texts from an XML file, picks the entry that fits a name and player 0's current
 * device, and slides it on and off the screen. buildText looks the entry up and fills the text
 * child; OnPostRender then lets updateProgress turn elapsed time into an eased progress and places
 * the element between its start and end alignment by it. Elapsed and duration carry the whole
 * state, so dismiss and setVisible work by rewriting them. The definitions are one shared list,
 * loaded at the first lookup, whose entry 0 is the empty fallback.
 */
#include "gui/GUINotification.h"

#include "core/RunState.h"
#include "core/attributes/TextCodec.h"
#include "core/attributes/XmlReader.h"
#include "core/language/LanguageManager.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "core/util/ScreenUtils.h"
#include "core/util/TextUtils.h"
#include "gui/GUIButton.h"
#include "gui/GUIElementTypes.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/ScreenManager.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"

#include <IGUIEnvironment.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using irr::s32;
using irr::core::recti;
using irr::video::SColor;

namespace {

// A definitions file lists a few hundred hints at most.
constexpr std::size_t kMaxDefinitions = 4096;

// Starts with the fallback entry, so front() is valid before any load and a size of 1 tells that
// nothing has been read yet.
std::vector<NotificationDefinition>& definitions()
{
    static std::vector<NotificationDefinition> list(1);
    return list;
}

// A missing or non-numeric attribute gives 0, so callers can't tell it from a written 0. The clamp
// to 1048576 either way keeps sums such as x + w inside 32 bits.
s32 attributeInt(XmlReader& reader, const char* name)
{
    const char* value = reader.getAttributeValue(name);
    if (!value)
        return 0;
    const long v = std::strtol(value, nullptr, 10);
    return static_cast<s32>(std::clamp<long>(v, -(1L << 20), 1L << 20));
}

// Missing and empty come out alike, which the reader below takes as "inherit".
irr::core::stringw attributeWide(XmlReader& reader, const char* name)
{
    const char* value = reader.getAttributeValue(name);
    return value ? text::toStringW(value) : irr::core::stringw();
}

// Null until the input manager is initialised; the lookup then assumes the mouse and scheme 0.
InputActionMap* playerMap()
{
    InputManager* input = InputManager::getInstance();
    return input && input->isInitialised() ? input->getActionMap(0, 0) : nullptr;
}

} // namespace

// Loads nothing itself: before the first lookup or explicit load it holds just the fallback.
const std::vector<NotificationDefinition>& notificationDefinitions() { return definitions(); }

// Appends to what out already holds, and those entries count towards the limit too. The running
// copy carries each entry's values on to the next.
void readNotificationDefinitions(XmlReader& reader, std::vector<NotificationDefinition>& out)
{
    NotificationDefinition running;
    while (reader.read() && out.size() < kMaxDefinitions) {
        if (reader.getNodeType() != irr::io::EXN_ELEMENT || std::strcmp(reader.getNodeName(), "Notification") != 0)
            continue;
        // Starts from the previous entry: after one with name "Jump" and device "Mouse", an
        // element giving just device "Gamepad" and a text is still named "Jump". An empty
        // attribute counts as left out, so it can't clear an inherited value.
        NotificationDefinition d = running;
        if (const char* v = reader.getAttributeValue("name"); v && *v)
            d.name = v;
        if (const char* v = reader.getAttributeValue("device"); v && *v)
            d.device = v;
        if (const irr::core::stringw t = attributeWide(reader, "title"); !t.empty())
            d.title = t;
        if (const irr::core::stringw t = attributeWide(reader, "text"); !t.empty())
            d.text = t;
        // The font is not inherited: an element without one goes back to the language's
        // MenuMedium, whatever the entry before used.
        const char* font = reader.getAttributeValue("textFont");
        if (font && *font) {
            d.textFont = font;
        } else {
            LanguageManager* language = LanguageManager::getInstance();
            d.textFont = language ? language->getFontPath("MenuMedium") : std::string("MenuMedium");
        }
        if (const s32 size = attributeInt(reader, "textFontSize"); size >= 1)
            d.textFontSize = size;
        if (const irr::core::stringw t = attributeWide(reader, "textureAnimPath"); !t.empty())
            d.textureAnimPath = t;
        if (const s32 fps = attributeInt(reader, "textureFPS"); fps >= 1)
            d.textureFps = fps;
        d.scheme = std::max(0, attributeInt(reader, "scheme"));
        const s32 w = attributeInt(reader, "width");
        const s32 h = attributeInt(reader, "height");
        // The rectangle is replaced as a whole and needs both sizes; x and y without them are
        // ignored. With x 10 and width 200 the right edge is 210.
        if (w != 0 && h != 0) {
            const s32 x = attributeInt(reader, "x");
            const s32 y = attributeInt(reader, "y");
            d.rect = recti(x, y, x + w, y + h);
        }
        // Copied before the move below, which leaves d's strings in an unspecified state.
        running = d;
        running.scheme = 0;
        out.push_back(std::move(d));
    }
}

void loadNotificationDefinitions()
{
    std::vector<NotificationDefinition>& list = definitions();
    // Cut back to the fallback first, so a reload doesn't append a second set and a file that
    // can't be opened leaves a valid list. References handed out by earlier lookups end here.
    list.assign(1, NotificationDefinition());
    std::string path = GUINotification::kDefinitionsPath;
    if (LanguageManager* language = LanguageManager::getInstance())
        path = language->localizePath(path.c_str()).c_str();
    std::unique_ptr<XmlReader> reader = XmlReader::open(path);
    if (!reader)
        return;
    readNotificationDefinitions(*reader, list);
}

// The reference points into the shared list and holds until the next load. A file that yielded no
// entries is tried again at each lookup.
const NotificationDefinition& findNotificationDefinition(const std::string& name)
{
    std::vector<NotificationDefinition>& list = definitions();
    if (list.size() <= 1)
        loadNotificationDefinitions();
    const char* device = "Mouse";
    s32 scheme = 0;
    if (InputActionMap* map = playerMap()) {
        // Later tests override earlier ones: a pointer device wins over a joystick, and that over
        // a gamepad.
        if (map->isUsingGamepad())
            device = "Gamepad";
        if (map->isUsingJoystick())
            device = "Joystick";
        if (map->isUsingPointerDevice())
            device = "Multitouch";
        // Negative schemes become 0, as they do in the reader, so the two can match.
        scheme = std::max(0, map->getDeviceScheme(map->getCurrentDevice()));
    }
    auto sameName = [&](const NotificationDefinition& d) {
        return equalsIgnoringAsciiCase(d.name.c_str(), name.c_str());
    };
    auto sameDevice = [&](const NotificationDefinition& d) {
        return equalsIgnoringAsciiCase(d.device.c_str(), device);
    };
    // Three passes from strict to loose, each taking the first match in file order and skipping
    // the fallback at 0. On a gamepad with scheme 2, a name that has just a Mouse entry and a
    // Gamepad entry of scheme 0 gets the Gamepad one from the second pass.
    for (std::size_t i = 1; i < list.size(); ++i)
        if (sameName(list[i]) && sameDevice(list[i]) && list[i].scheme == scheme)
            return list[i];
    for (std::size_t i = 1; i < list.size(); ++i)
        if (sameName(list[i]) && sameDevice(list[i]))
            return list[i];
    for (std::size_t i = 1; i < list.size(); ++i)
        if (sameName(list[i]))
            return list[i];
    return list.front();
}

// ---- the element ----

GUINotification::GUINotification(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent, s32 id,
                                 const recti& rectangle)
    : GUISubElement(environment, parent, id, rectangle)
{
    Type = guiElementType(GUI_TYPE_NOTIFICATION);
    if (LanguageManager* language = LanguageManager::getInstance())
        language->languageReloaded.addHandler(Callback<>(this, &GUINotification::onLanguageOrDeviceChanged),
                                              m_handlerLinks.get());
    if (InputManager* input = InputManager::getInstance())
        input->deviceChanged.addHandler(Callback<>(this, &GUINotification::onLanguageOrDeviceChanged),
                                        m_handlerLinks.get());
}

// The handlers go with m_handlerLinks; an Event whose manager went first took its links along.
GUINotification::~GUINotification() = default;

// The modes are read by place() in OnPostRender: horizontally 0 is left, 1 centred and 2 right;
// vertically 0 is the top, and 1 the middle, which works as an end with horizontal 1.
void GUINotification::setAlignment(s32 startH, s32 startV, s32 endH, s32 endV)
{
    m_startAlignH = startH;
    m_startAlignV = startV;
    m_endAlignH = endH;
    m_endAlignV = endV;
}

// Keeps the time already elapsed, so a change while showing moves the end instead of starting
// again. 1.5 becomes 3, 2 is kept, and 0 and negative values pass through with their own meaning.
void GUINotification::setDuration(float seconds)
{
    if (m_elapsed < 0.0f)
        m_elapsed = 0.0f;
    if (seconds > 0.0f && seconds < 2.0f) {
        logMessage("ERROR: Notification duration less than minimum, setting to 3.");
        m_duration = 3.0f;
        return;
    }
    m_duration = seconds;
}

// Doesn't hide anything itself: it moves elapsed and duration so that the next updateProgress
// finds the hint at or near its end. One whose time has already run out just gets the flag.
void GUINotification::dismiss(bool immediately)
{
    if (m_dismissed)
        return;
    if (m_elapsed != 0.0f) {
        // A duration of 0 rests until now: it has not reached an end either.
        const bool running = m_duration == 0.0f || (m_elapsed < m_duration && m_duration > 0.0f);
        if (running) {
            if (immediately) {
                // Elapsed equals duration, so the next step gives progress 0 without a slide.
                m_elapsed = 1.0f;
                m_duration = 1.0f;
            } else if (m_elapsed < 2.0f) {
                // Shown for less than 2 seconds: it stays until 2.0, where the 0.6 second slide
                // out of a 2.6 second duration begins.
                m_duration = 2.6f;
            } else {
                // Puts the timer exactly at the start of the slide out: 10.6 - 0.6 is 10.0, and at
                // 10.3 half of the way is left.
                m_elapsed = 10.0f;
                m_duration = 10.6f;
            }
        }
    } else {
        // Not started yet: the timer goes past the end, so it never slides in.
        m_duration = 100.0f;
        m_elapsed = 101.0f;
    }
    m_dismissed = true;
}

void GUINotification::setVisible(bool visible)
{
    IsVisible = visible;
    if (!visible) {
        // OnPostRender sets IsVisible from the duration, so without the negative value the element
        // would be back at the next frame. Showing it again therefore also needs setDuration; the
        // zeroed timer and flag let it start over with its sound.
        m_duration = -1.0f;
        m_elapsed = 0.0f;
        m_announced = false;
    }
}

// Measures the text, so it must run after the font and text are set. Each side gets a sixth more:
// a width of 600 becomes 700.
void GUINotification::fitText()
{
    if (!m_textElement)
        return;
    const s32 w = m_textElement->getScaledTextWidth();
    const s32 h = m_textElement->getScaledTextHeight();
    m_textElement->setWidth(w + w / 6, 2);
    m_textElement->setHeight(h + h / 6, 0);
}

void GUINotification::buildText(const std::string& name)
{
    const NotificationDefinition& def = findNotificationDefinition(name);
    auto s = [](s32 v) { return scaleToScreen(v); };
    // Waits wholly above the screen, from -1000 to -400 before scaling, until OnPostRender places
    // it. That later move keeps the size set here.
    setRelativePosition(recti(0, s(-1000), 2 * s(600), s(600) + s(-1000)));
    if (!m_textElement) {
        // Made once; later calls restyle the same child. The parent's reference keeps it alive
        // after the drop.
        m_textElement =
            new GUIFreeTypeText(L"", false, Environment, this, kTextId, recti(0, s(170), 2 * s(600), s(170) + s(300)));
        m_textElement->drop();
    }
    GUIFreeTypeText* t = m_textElement;
    t->setNotClipped(true);
    t->setWordWrap(true);
    t->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_UPPERLEFT);
    t->setOutlineThickness(s(2));
    t->setLineHeight(s(def.textFontSize) + s(4));
    std::string font = def.textFont;
    // A font with a dot is taken as a file path and must pass the content path check, or it is
    // emptied; a plain font name goes through as it is.
    if (font.find('.') != std::string::npos && !isAllowedContentPath(font.c_str(), kDefinitionsPath, "textFont"))
        font.clear();
    t->setFont(font, s(def.textFontSize));
    t->setFitBackground(true, true);
    t->setDrawBackground(true);
    // Irrlicht's null driver renders nothing, so no background texture is asked for.
    if (irr::video::IVideoDriver* driver = Environment->getVideoDriver();
        driver && driver->getDriverType() != irr::video::EDT_NULL)
        t->setBackgroundPieces(driver->getTexture(kBackgroundPath), nullptr, nullptr);
    t->setColor(SColor(255, 255, 255, 255));
    t->setBackgroundColor(SColor(255, 41, 134, 188));
    t->setOutlineColour(SColor(255, 98, 167, 207));
    t->setTextShadowColour(SColor(255, 13, 76, 133));
    t->setShadowOffset(0, s(4));
    t->setText(def.text.c_str());
    fitText();
}

// Swaps just the text and font, so a hint that is on screen keeps its place and timer; a full
// refresh would put it back above the screen.
void GUINotification::onLanguageOrDeviceChanged()
{
    if (m_name.empty() || !m_textElement) {
        refresh();
        return;
    }
    const NotificationDefinition& def = findNotificationDefinition(m_name);
    // Emptied first, so the old text is never paired with the new font.
    m_textElement->setText(L"");
    m_textElement->setFont(def.textFont, scaleToScreen(def.textFontSize));
    m_textElement->setText(def.text.c_str());
    fitText();
}

// updateProgress asks this just before a hint has started, draw at every frame: a hint already
// running is not drawn while held, but its time goes on.
bool GUINotification::isHeldBack()
{
    ScreenManager* manager = ScreenManager::getInstance();
    // A hint waits while the feeding screen or the scope is up: the player is busy there.
    return manager
           && (manager->isCutscenePlaying() || manager->isDialogueBusy() || manager->isFeedingScreenVisible()
               || manager->isScopeScreenVisible());
}

void GUINotification::updateProgress()
{
    if (m_elapsed == 0.0f && isHeldBack())
        return;
    ScreenManager* manager = ScreenManager::getInstance();
    const bool uiVisible = !manager || manager->isUIVisible();
    // Once per showing: a first step without time (the one showNotification runs) keeps
    // elapsed at 0, and the next must not announce it again.
    if (m_elapsed == 0.0f && !m_announced) {
        m_announced = true;
        if (uiVisible)
            GUIButton::playUISound(kShowSound);
    }
    const float before = m_elapsed;
    m_elapsed += runState().getDeltaTime();
    // True just in the step that crosses the start of the slide out, 4.4 for a duration of 5, so
    // the sound plays once. With duration 0 the threshold is negative and is never crossed.
    if (before < m_duration - 0.6f && m_elapsed > m_duration - 0.6f && uiVisible)
        GUIButton::playUISound(kHideSound);
    // For a duration of 5, p rises from 0 to 1 in the first 0.6 seconds, stays 1 until 4.4 and is
    // back at 0 at 5; at 4.7 it is 0.5. Duration 0 has the rise alone.
    float p = 1.0f;
    if (m_duration != 0.0f) {
        if (m_elapsed < 0.6f)
            p = m_elapsed / 0.6f;
        else if (m_elapsed > m_duration - 0.6f && m_elapsed < m_duration)
            p = (m_duration - m_elapsed) / 0.6f;
        else if (m_elapsed >= m_duration)
            p = 0.0f;
    } else if (m_elapsed < 0.6f) {
        p = m_elapsed / 0.6f;
    }
    p = std::clamp(p, 0.0f, 1.0f);
    // Smoothstep: slow at both ends, so p 0.25 gives about 0.16 and 0.5 stays 0.5.
    m_progress = 3.0f * p * p - 2.0f * p * p * p;
}

void GUINotification::OnPostRender(irr::u32 timeMs)
{
    ScreenManager* manager = ScreenManager::getInstance();
    bool running = false;
    // While the runtime is inactive or notifications are held, visibility and timer stay frozen,
    // but the active hint is still placed below, so it follows a changed screen size.
    if (runState().runtimeActive && (!manager || !manager->isNotificationHeld())) {
        IsVisible = m_duration >= 0.0f;
        running = true;
    }
    // Queued notifications stop here, so their time doesn't start before their turn.
    if (manager && manager->getActiveNotification() != this)
        return;
    if (running)
        updateProgress();

    const s32 w = AbsoluteRect.getWidth();
    const s32 h = AbsoluteRect.getHeight();
    const s32 sw = runState().screenWidth;
    const s32 sh = runState().screenHeight;
    const irr::core::position2di o = manager ? manager->getOverscanOffset() : irr::core::position2di(0, 0);
    // Gives the top left corner, off the screen for a start and at rest for an end. Mode 2, 0 with
    // a 1920 wide screen and a 400 wide element starts at x 1920 and ends at 1520. Pairs not
    // listed give the screen's corner.
    auto place = [&](s32 hMode, s32 vMode, bool start) -> irr::core::position2di {
        if (hMode == 0 && vMode == 0)
            return start ? irr::core::position2di(-w, o.Y) : irr::core::position2di(o.X, o.Y);
        if (hMode == 2 && vMode == 0)
            return start ? irr::core::position2di(sw, o.Y) : irr::core::position2di(sw - w, o.Y);
        if (hMode == 1 && vMode == 0)
            return start ? irr::core::position2di(sw / 2 - w / 2, -h) : irr::core::position2di(sw / 2 - w / 2, o.Y);
        if (!start && hMode == 1 && vMode == 1)
            return {sw / 2 - w / 2, sh / 2 - h / 2};
        return {0, 0};
    };
    const irr::core::position2di from = place(m_startAlignH, m_startAlignV, true);
    const irr::core::position2di to = place(m_endAlignH, m_endAlignV, false);
    // From 1920 to 1520, progress 0.5 gives 1720.
    const auto x = static_cast<s32>(static_cast<float>(from.X) + static_cast<float>(to.X - from.X) * m_progress);
    const auto y = static_cast<s32>(static_cast<float>(from.Y) + static_cast<float>(to.Y - from.Y) * m_progress);
    const irr::core::dimension2di size = RelativeRect.getSize();
    setRelativePosition(recti(x, y, x + size.Width, y + size.Height));
    // The base version isn't called, so the children get their update here.
    if (running && isVisible())
        for (irr::gui::IGUIElement* child : Children)
            child->OnPostRender(timeMs);
}

void GUINotification::draw()
{
    if (isHeldBack() || !IsVisible)
        return;
    for (irr::gui::IGUIElement* child : Children)
        child->draw();
}
