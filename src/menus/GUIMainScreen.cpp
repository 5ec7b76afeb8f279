/*
 * Builds the front end's text elements in the constructor and drives them, together with the
 * level's billboard, from the per-frame callbacks. update() handles the start prompt and opens the
 * main menu on a confirm press, while OnPostRender() stretches the screen to the window, works out
 * the billboard's opacity and writes it to the scene. A finished level load merely sets a flag,
 * which a later OnPostRender() turns into one billboard look-up. draw() shows nothing until
 * onFirstPostRender() has run, which also queues the background level. Fonts must be set before
 * texts are placed, because the build notes are positioned by their measured height.
 */
#include "menus/GUIMainScreen.h"

#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/attributes/TextCodec.h"
#include "core/language/LanguageShortcuts.h"
#include "core/platform/Platform.h"
#include "core/util/FileUtils.h"
#include "core/util/TextUtils.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/ScreenManager.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"
#include "input/devices/TouchDevice.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "menus/MainMenuScreen.h"
#include "menus/MenuScreens.h"
#include "objects/BillboardObject.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObjectTypes.h"

#include <IGUIEnvironment.h>
#include <IGUIFont.h>
#include <IGUIStaticText.h>
#include <ISceneManager.h>
#include <IrrlichtDevice.h>

#include <algorithm>

using namespace irr;

namespace {

// SColor takes alpha first, so the 230 used below is about 90 percent opacity and the version
// line's 60 about 24 percent.
const video::SColor kWhite(255, 255, 255, 255);
const video::SColor kLightBlue(255, 98, 167, 207);
const video::SColor kDarkBlue(255, 13, 76, 133);
const video::SColor kShadowBlack(230, 0, 0, 0);
const video::SColor kNotesWhite(230, 255, 255, 255);
const video::SColor kVersionGrey(60, 255, 255, 255);

// The top of the version line's box, in reference pixels above the screen's bottom edge; the
// build notes end there, so that the two never share a line.
constexpr s32 kVersionLineTop = 60;

// Where a player whose driver lacks shader model 3 finds help updating it.
constexpr const wchar_t* kDriverHelpAddress = L"https://www.khronos.org/opengl/wiki/Getting_Started";

// Accepts the menu confirm code, a left click or a finger on the screen. The touch test counts
// active touches rather than new ones, so it stays true for as long as a finger rests there.
bool confirmPressed()
{
    InputManager* input = InputManager::getInstance();
    if (!input)
        return false;
    if (input->isMenuNavigationPressed(GUIMainScreen::kConfirmCode))
        return true;
    if (input->getMouse() && input->getMouse()->wasLeftButtonPressed())
        return true;
    return input->getTouch() && input->getTouch()->getActiveTouchCount() > 0;
}

// The screen manager's clock is preferred, and the run state's delta time stands in when there is
// no manager or it has no such service.
float frameDelta(ScreenManager* screens)
{
    if (screens && screens->getServices().frameDelta)
        return screens->getServices().frameDelta();
    return runState().getDeltaTime();
}

} // namespace

GUIMainScreen::GUIMainScreen(GUIScreen* parentScreen, gui::IGUIEnvironment* environment, gui::IGUIElement* parent,
                             s32 id, const core::recti& rectangle)
    : GUIScreen(environment, parent, parentScreen, id, rectangle)
{
    setBackEnabled(false);
    setLetsGameRun(true);
    // The handler just marks the look-up as pending. That flag also starts out true, so a level
    // that was loaded before this screen existed is searched as well.
    if (LevelManager* levels = menuServices().levels)
        levels->afterLoad.addHandler(Callback<>(this, &GUIMainScreen::onLevelLoaded), m_handlerLinks.get());

    // The start prompt: the language's text unless the platform brings its own.
    core::stringw promptText = getStringLiteral(getPromptTextId());
    if (Platform* platform = Platform::getInstance(); platform && platform->showsPlatformText()) {
        const core::stringw own = platform->getPlatformText();
        // An empty platform text keeps the language's prompt, so the prompt is not blanked by a
        // platform that has nothing to say.
        if (!own.empty())
            promptText = own;
    }
    auto* prompt = new GUIFreeTypeText(promptText.c_str(), false, Environment, this, kPromptElementId,
                                       core::recti(0, 0, scaled(600), scaled(200)));
    prompt->drop(); // the screen holds it
    prompt->setSubElement(true);
    prompt->setTextAlignment(gui::EGUIA_CENTER, gui::EGUIA_UPPERLEFT);
    // Hidden at first: update() shows it once no main menu exists and the level fade is gone.
    prompt->setVisible(false);
    prompt->setColor(kWhite);
    prompt->setOutlineThickness(scaled(3));
    prompt->setOutlineColour(kLightBlue);
    prompt->setTextShadowColour(kDarkBlue);
    prompt->setShadowOffset(0, scaled(4));
    if (gui::IGUIFont* font = getNamedFont("MenuMedium"))
        prompt->setOverrideFont(font);
    alignElement(prompt, 2, 1, 0, 0);
    m_promptText = prompt;

    // The shadow first, so that it draws under the text.
    m_buildNotesShadow = makeNotesText(scaled(18), -scaled(303), kShadowBlack);
    // Both boxes start above the screen's top edge: at scale 1 this one runs from y -300 to -15.
    // placeBuildNotes() brings them into view.
    m_buildNotesText = makeNotesText(scaled(15), -scaled(300), kNotesWhite);
    // In demo mode, or when the language has no notes, both elements stay empty but still exist,
    // so later font and placement passes need no special case.
    if (!demoModeEnabled) {
        const wchar_t* notes = getLocalizedText(L"$BuildNotes");
        if (notes && *notes) {
            for (GUIFreeTypeText* text : {m_buildNotesShadow.get(), m_buildNotesText.get()}) {
                text->setWordWrap(true);
                text->setText(notes);
            }
            // Must follow setText(), since the position is derived from the height of the text.
            placeBuildNotes();
        }
    }

    const MenuServices& services = menuServices();
    // Without a shaderModel service nothing is known about the card, and no warning is shown.
    if (services.shaderModel && services.shaderModel() < 3)
        addInstallWarning();

    // A missing version service gives an empty line rather than no element.
    const std::wstring version = text::utf8ToWide(services.buildVersion ? services.buildVersion() : std::string());
    auto* versionText = new GUIFreeTypeText(version.c_str(), false, Environment, this, -1, versionLineRect());
    versionText->drop(); // the screen holds it
    versionText->setTextAlignment(gui::EGUIA_UPPERLEFT, gui::EGUIA_LOWERRIGHT);
    versionText->setColor(kVersionGrey);
    versionText->setShadowOffset(0, 0);
    versionText->setLineSpacing(0.82f);
    if (gui::IGUIFont* font = getNamedFont("MenuSmall"))
        versionText->setOverrideFont(font);
    m_versionText = versionText;

    updateAbsolutePosition();
}

GUIMainScreen::~GUIMainScreen()
{
    // Balances the grab() in addInstallWarning(). The other texts are kept through handles and
    // need no release here.
    if (m_installWarning)
        m_installWarning->drop();
}

GUIMainScreen* GUIMainScreen::open(gui::IGUIEnvironment* environment)
{
    ScreenManager* screens = ScreenManager::getInstance();
    if (!environment || !screens)
        return nullptr;
    // The 100 by 100 rectangle is provisional; OnPostRender() replaces it with the full reference
    // size.
    auto* screen = new GUIMainScreen(nullptr, environment, environment->getRootGUIElement(), 0, {0, 0, 100, 100});
    screens->pushScreen(screen, nullptr);
    // Gives up the creator's reference after the push, so the pointer returned is borrowed and the
    // caller must not drop it.
    screen->drop();
    return screen;
}

GUIFreeTypeText* GUIMainScreen::getPromptText() const { return m_promptText.get(); }
GUIFreeTypeText* GUIMainScreen::getVersionText() const { return m_versionText.get(); }
GUIFreeTypeText* GUIMainScreen::getBuildNotesText() const { return m_buildNotesText.get(); }
GUIFreeTypeText* GUIMainScreen::getBuildNotesShadow() const { return m_buildNotesShadow.get(); }

GUIFreeTypeText* GUIMainScreen::makeNotesText(s32 x, s32 y, video::SColor colour)
{
    auto* text =
        new GUIFreeTypeText(L"", false, Environment, this, 0, core::recti(x, y, x + scaled(885), y + scaled(285)));
    text->drop(); // the screen holds it
    text->setColor(colour);
    text->setWordWrap(true);
    text->setSubElement(true);
    // The arguments are left, right, top and bottom: the left and top edges follow the parent's
    // upper left corner, the right and bottom edges its lower right, so the box stretches when the
    // screen is resized.
    text->setAlignment(gui::EGUIA_UPPERLEFT, gui::EGUIA_LOWERRIGHT, gui::EGUIA_UPPERLEFT, gui::EGUIA_LOWERRIGHT);
    text->setTextAlignment(gui::EGUIA_UPPERLEFT, gui::EGUIA_UPPERLEFT);
    text->setEnabled(false);
    text->setDrawBackground(false);
    if (gui::IGUIFont* font = getNamedFont("MenuSmall"))
        text->setOverrideFont(font);
    return text;
}

// With a reference height of 1080 and a scale of 1 the box spans x 45 to 630 and y 1020 to 1050.
// It is computed afresh on each call, so a caller gets the rectangle for the current window size.
core::recti GUIMainScreen::versionLineRect() const
{
    const s32 top = getReferenceHeight() - scaled(kVersionLineTop);
    return core::recti(scaled(15) + scaled(30), top, scaled(30) + scaled(600), top + scaled(30));
}

// Repeats the constructor's placement with current sizes. Elements that have been removed read as
// null from their handles and are skipped.
void GUIMainScreen::placeTexts()
{
    if (GUIFreeTypeText* prompt = m_promptText.get()) {
        // The box, outline and shadow all depend on the scale, so they are renewed before the
        // prompt is aligned by its new size.
        prompt->setRelativePosition(core::recti(0, 0, scaled(600), scaled(200)));
        prompt->setOutlineThickness(scaled(3));
        prompt->setShadowOffset(0, scaled(4));
        alignElement(prompt, 2, 1, 0, 0);
    }
    // The size has to be restored first: the wrap width decides how tall the notes are, and
    // placeBuildNotes() then moves the boxes without resizing them.
    for (GUIFreeTypeText* notes : {m_buildNotesShadow.get(), m_buildNotesText.get()})
        if (notes)
            notes->setRelativePosition(core::recti(0, 0, scaled(885), scaled(285)));
    placeBuildNotes();
    if (GUIFreeTypeText* version = m_versionText.get())
        version->setRelativePosition(versionLineRect());
}

// Anchors the notes by their bottom edge, so longer notes start higher up. With height 1080, scale
// 1, a text 200 high and an overscan of 20, the text goes to (15, 800) and its shadow to (16,
// 799), one unit right and one up.
void GUIMainScreen::placeBuildNotes()
{
    GUIFreeTypeText* text = m_buildNotesText.get();
    GUIFreeTypeText* shadow = m_buildNotesShadow.get();
    if (!text || !shadow)
        return;
    const s32 h = getReferenceHeight();
    // The text's height is used for both elements, which keeps the shadow's offset constant.
    const s32 textHeight = text->getTextHeight();
    // The vertical overscan is a margin inside the screen's bottom edge, so it lifts the notes.
    ScreenManager* screens = ScreenManager::getInstance();
    const s32 oy = screens ? screens->getOverscanOffset().Y : 0;
    text->setRelativePosition(core::position2di(scaled(15), h - textHeight - oy - scaled(kVersionLineTop)));
    shadow->setRelativePosition(core::position2di(scaled(16), h - textHeight - oy - scaled(kVersionLineTop + 1)));
}

std::wstring GUIMainScreen::installWarningText(bool pixelShader3Reported)
{
    std::wstring text = L"\nWarning: We've detected install issues. A Shader Model 3 video card is needed to run the "
                        L"game properly.\n\n";
    // The flag changes the wording alone. Whether a warning appears at all was decided earlier by
    // the shader model number.
    if (pixelShader3Reported) {
        text += L"We detect that your video card SHOULD support this. ";
        text += L"\n\nYou likely do not have the latest graphics driver installed.\nPlease update at ";
    } else {
        text += L"We cannot detect that your video card supports this. ";
        text += L"\n\nAlternatively, you may not have the latest graphics driver installed.\nPlease try updating at ";
    }
    text += kDriverHelpAddress;
    text += L" ";
    return text;
}

void GUIMainScreen::addInstallWarning()
{
    const MenuServices& services = menuServices();
    // A missing service counts as "not reported", which selects the more cautious wording.
    const bool reported = services.pixelShader3Reported && services.pixelShader3Reported();
    const std::wstring text = installWarningText(reported);
    const s32 w = getReferenceWidth();
    const s32 h = getReferenceHeight();
    // These numbers are not scaled: at 1920 by 1080 the box covers x 560 to 1360 and y 880 to
    // 1080. The flags ask for a border, word wrap and a filled background.
    gui::IGUIStaticText* box = Environment->addStaticText(
        text.c_str(), core::recti(w / 2 - 400, h - 200, w / 2 + 400, h), true, true, this, -1, true);
    if (!box)
        return;
    // Asked for only when present: a missing font file would log an error on the way to the
    // built-in font.
    gui::IGUIFont* font = fileExists(kWarningFontPath) ? Environment->getFont(kWarningFontPath) : nullptr;
    box->setOverrideFont(font ? font : Environment->getBuiltInFont());
    box->setBackgroundColor(kWhite);
    box->grab(); // an engine element: kept by reference rather than by handle
    m_installWarning = box;
}

// Covers the three texts that use the small font. If the font cannot be had, they keep the one
// they have.
void GUIMainScreen::applySmallFont()
{
    gui::IGUIFont* font = getNamedFont("MenuSmall");
    if (!font)
        return;
    for (GUIFreeTypeText* text : {m_buildNotesText.get(), m_buildNotesShadow.get(), m_versionText.get()})
        if (text)
            text->setOverrideFont(font);
}

void GUIMainScreen::draw()
{
    // Until the first post-render the screen may still have its provisional size, so nothing is
    // drawn before then.
    if (!IsVisible || !m_contentShown)
        return;
    if (const MenuServices& services = menuServices(); services.setVignetteStrength)
        services.setVignetteStrength(kVignetteStrength);
    GUIScreen::draw();
}

void GUIMainScreen::OnPostRender(u32 timeMs)
{
    ScreenManager* screens = ScreenManager::getInstance();
    // Leaves before the base's pass too, so no fade, look-up or resize happens while the game is
    // still initialising.
    if (screens && screens->getServices().isInitializing && screens->getServices().isInitializing())
        return;
    const core::recti full(0, 0, getReferenceWidth(), getReferenceHeight());
    // Compared first, so the rectangle is set on the first pass and after a change of the
    // reference size, not on each frame.
    if (RelativeRect != full)
        setRelativePosition(full);

    GUIScreen* active = screens ? screens->getActiveScreen() : nullptr;
    // The target is 1 while the main menu is the active screen and not closing, or while this
    // screen is active without a menu and m_menuSeen is still true. In other cases, such as a page
    // opened over the menu, it stays 0.
    m_fadeTarget = 0.0f;
    if (MainMenuScreen* menu = MainMenuScreen::getInstance()) {
        if (active == menu && !menu->isClosing()) {
            m_menuSeen = true;
            m_fadeTarget = 1.0f;
        } else if (menu->isClosing()) {
            // Remembering the closing keeps the target at 0 after the menu object has gone;
            // otherwise the branch below would fade the billboard back in.
            m_menuSeen = false;
        }
    } else if (active == this && m_menuSeen) {
        m_fadeTarget = 1.0f;
    }
    // Once the menu has gone, the billboard fades out as fast as the next screen fades in.
    if (!m_menuSeen && active)
        m_fade = std::min(std::max(m_fade, 0.0f), 1.0f - active->getIntroProgress());
    // This step comes on top of the cap above: if the next screen's intro is at 0.7, the fade is
    // first cut to 0.3 and then lowered further. At 5 per second, a 0.016 second frame moves it by
    // 0.08, so a full fade takes about 0.2 seconds.
    const float step = kFadeRate * frameDelta(screens);
    // Comparing with 1.0f exactly is sound here, because the target is assigned nothing but the
    // literals 0 and 1.
    m_fade = std::clamp(m_fadeTarget == 1.0f ? m_fade + step : m_fade - step, 0.0f, 1.0f);

    if (m_billboardLookupPending) {
        // Cleared before the search, so a level without the billboard is searched once and not
        // again until another level has loaded.
        m_billboardLookupPending = false;
        IrrlichtDevice* device = getGameDevice();
        scene::ISceneManager* scene = device ? sceneManagerOf(device) : nullptr;
        SceneObject* found =
            scene ? findObjectByIdFromQuiet(scene->getRootSceneNode(), kBillboardId, SOT_BILLBOARD) : nullptr;
        // An object of another type becomes null here, which is what allows the plain static_cast
        // below.
        m_billboard.set(dynamic_cast<BillboardObject*>(found));
    }
    if (auto* billboard = static_cast<BillboardObject*>(m_billboard.get())) {
        // The fade goes into alpha and the colour stays white; 0.5 gives 127, as the fraction is
        // cut off.
        const video::SColor colour(static_cast<u32>(m_fade * 255.0f), 255, 255, 255);
        billboard->setColors(colour, colour);
        billboard->getMaterial(0).DiffuseColor = colour;
    }
    GUIScreen::OnPostRender(timeMs);
}

void GUIMainScreen::onFirstPostRender()
{
    // Set before the early returns, so the screen is drawn even when no background level can be
    // queued.
    m_contentShown = true;
    LevelManager* levels = menuServices().levels;
    // A load already in progress is left alone, and the switch needs a loading screen to run it.
    if (!levels || levels->isLoading() || !levels->getLoadingScreen())
        return;
    // Returning to the front end with the background already loaded must not load it again.
    if (equalsIgnoringAsciiCase(levels->getLevelPath().c_str(), kBackgroundLevelPath))
        return;
    if (fileExists(kBackgroundLevelPath))
        levels->getLoadingScreen()->queueLevelSwitch(kBackgroundLevelPath, true);
}

void GUIMainScreen::update()
{
    if (GUIFreeTypeText* prompt = m_promptText.get()) {
        if (MainMenuScreen::getInstance()) {
            prompt->setVisible(false);
        } else {
            // The fade delays the prompt's first appearance but does not hide it again once it is
            // visible.
            if (!isLevelFadeVisible())
                prompt->setVisible(true);
            // Testing visibility means that a confirm press made during the level fade has no
            // effect.
            if (isShown() && prompt->isVisible() && confirmPressed()) {
                prompt->setVisible(false);
                if (ScreenManager* screens = ScreenManager::getInstance())
                    screens->openMainMenuScreen(0);
                playUISoundById(kConfirmSoundId);
            }
        }
    }
    GUIScreen::update();
}

void GUIMainScreen::onLanguageChanged()
{
    // The new font changes the height of the notes, so it has to be in place before they are
    // measured.
    applySmallFont();
    // After a resize of the window as well: the texts follow its size and the fonts'.
    placeTexts();
}
