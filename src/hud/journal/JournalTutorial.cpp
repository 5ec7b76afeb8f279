// The first reading's tutorial: a chain of notes per tab laid over the journal. Each note is a
// plain window screen that dims everything but the areas it points at and shows a panel with a
// sticker, its text and the skip prompt; closing one pushes the next.
#include "hud/journal/JournalScreen.h"
#include "hud/journal/JournalTutorialNote.h"

#include "core/log/Log.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/GUIScrollList.h"
#include "gui/ScreenManager.h"
#include "hud/HudInternal.h"
#include "hud/journal/JournalPagesInternal.h"
#include "input/InputActionMap.h"
#include "levels/SaveManager.h"
#include "scene/SceneServices.h"

#include <IGUIEnvironment.h>
#include <IVideoDriver.h>
#include <S3DVertex.h>
#include <SMaterial.h>

#include <algorithm>
#include <cstring>
#include <memory>

using irr::s32;
using irr::u32;
using irr::core::recti;
using irr::video::SColor;

namespace {

// Set to 1 in the save by completeTutorial, except in a player-made level.
constexpr const char* kTutorialFlag = "JournalTutorialComplete";
constexpr const char* kCircleTexture = "Content/Models/Editor/Circle.dds";
constexpr const char* kPanelTexture = "Content/Screens/HUD/Rectangle01.dds";
constexpr const char* kStickerTexture = "Content/Screens/Stickers/Blorvin/MarnettaHappySticker_128x128.dds";
// The alpha is 0x64, 100 of 255 or about 39 percent. It is stronger than the flat tint's 0x28,
// about 16 percent, since the highlighted areas are cut out of it.
constexpr u32 kMaskTint = 0x64200020;
constexpr u32 kFlatTint = 0x28200020;
constexpr u32 kPanelColour = 0xFF823282;
constexpr s32 kOpenSound = 5;
// One offscreen target serves the notes in turn. It is sized from in createTutorialNote, painted
// in drawTutorialHighlights and read in drawTutorialBackdrop, so the three must agree on the
// layer.
constexpr int kMaskLayer = 3;
constexpr irr::s32 kImageShader = 1;
constexpr float kMaskShaderMode = 4.0f;
constexpr float kHighlightGrowth = 1.4f;
// The final note's text: its key and the glyph the font draws after it.
constexpr const wchar_t* kFinalText = L"$JournalTutorialFinal \x03FC";

// Searches depth first: a child is compared, then its whole subtree, then the next sibling. With
// several elements of the same name the first in that order wins, and the parent's own name is not
// tested.
irr::gui::IGUIElement* findDescendant(irr::gui::IGUIElement* parent, const char* name)
{
    if (!parent)
        return nullptr;
    for (irr::gui::IGUIElement* child : parent->getChildren()) {
        if (std::strcmp(child->getName(), name) == 0)
            return child;
        if (irr::gui::IGUIElement* found = findDescendant(child, name))
            return found;
    }
    return nullptr;
}

// Copies the rectangle as it is now, so a later move or scroll of the element does not move the
// highlight. A missing element simply adds no highlight.
void addElementRect(JournalTutorialNote* note, irr::gui::IGUIElement* element)
{
    if (element)
        note->highlights.push_back(element->getAbsolutePosition());
}

void addCurrentItem(JournalTutorialNote* note, GUIScrollList* list)
{
    if (!list || list->getItemCount() <= 0)
        return;
    // The index may lie outside the list: -1 becomes 0, and 7 in a list of five becomes 4. The
    // empty list has to be turned away first, because std::clamp needs a lower bound no greater
    // than the upper one.
    const s32 index = std::clamp(list->getCurrentIndex(), 0, list->getItemCount() - 1);
    addElementRect(note, list->getItem(index));
}

// The note comes back with its creation reference, which the caller has to drop.
JournalTutorialNote* makeNote(const wchar_t* text, s32 x, s32 y)
{
    auto* note = new JournalTutorialNote();
    note->text = text;
    note->x = x;
    note->y = y;
    return note;
}

// The notes of one tab, each holding the creation reference, highlights taken as they stand.
std::vector<JournalTutorialNote*> tabNotes(JournalScreen& journal, int tab)
{
    std::vector<JournalTutorialNote*> notes;
    JournalTutorialNote* note = nullptr;
    // In each case the first note has no highlights and so gets the flat tint; the notes after it
    // point at parts of the page. The order of the pushes is the order in which the player reads
    // them.
    switch (tab) {
    case JournalTab::KeyItems:
        notes.push_back(makeNote(L"$JournalTutorialClues1", 560, 780));
        notes.push_back(note = makeNote(L"$JournalTutorialClues2", 500, 700));
        addCurrentItem(note, journal.keyItemList);
        break;
    case JournalTab::Blorvin:
        notes.push_back(makeNote(L"$JournalTutorialBlorvin1", 560, 780));
        notes.push_back(note = makeNote(L"$JournalTutorialBlorvin2", 200, 300));
        note->highlights.emplace_back(960, 700, 1920, 1080);
        break;
    case JournalTab::Pedia:
        notes.push_back(makeNote(L"$JournalTutorialMunchkits1", 560, 780));
        notes.push_back(note = makeNote(L"$JournalTutorialMunchkits2", 200, 700));
        addCurrentItem(note, journal.munchkitList);
        notes.push_back(note = makeNote(L"$JournalTutorialMunchkits3", 300, 400));
        note->highlights.emplace_back(1780, 204, 1910, 534);
        addElementRect(note, findDescendant(journal.pageHolders[JournalTab::Pedia], "Description"));
        notes.push_back(note = makeNote(L"$JournalTutorialMunchkits4", 560, 780));
        note->highlights.emplace_back(0, -400, 1920, 0); // the band above the page
        break;
    case JournalTab::Quests:
        notes.push_back(makeNote(L"$JournalTutorialQuest1", 560, 780));
        notes.push_back(note = makeNote(L"$JournalTutorialQuest2", 200, 700));
        addCurrentItem(note, journal.questList);
        note->highlights.emplace_back(960, 200, 1920, 1080);
        notes.push_back(note = makeNote(L"$JournalTutorialQuest3", 300, 700));
        addElementRect(note, findDescendant(journal.questList, "Pin"));
        addElementRect(note, findDescendant(journal.questList, "PinInstruct"));
        break;
    case JournalTab::Inventory: notes.push_back(makeNote(L"$JournalTutorialInventory1", 560, 780)); break;
    case JournalTab::Map: notes.push_back(makeNote(L"$JournalTutorialMap1", 560, 780)); break;
    case JournalTab::Tools: notes.push_back(makeNote(L"$JournalTutorialTools1", 560, 780)); break;
    default: break;
    }
    return notes;
}

// One textured quad over dest (absolute pixels of the current target) through a fixed-function
// blend of the texture times the vertex colour with the target's colour.
void drawBlendedQuad(irr::video::IVideoDriver* driver, irr::video::ITexture* texture, const recti& dest, SColor colour,
                     irr::video::E_BLEND_FACTOR source, irr::video::E_BLEND_FACTOR destination)
{
    // An empty target would mean a division by zero in the two lambdas below.
    const irr::core::dimension2du target = driver->getCurrentRenderTargetSize();
    if (!texture || target.Width == 0 || target.Height == 0)
        return;
    irr::video::SMaterial material;
    material.MaterialType = irr::video::EMT_ONETEXTURE_BLEND;
    material.MaterialTypeParam = irr::video::pack_textureBlendFunc(source, destination, irr::video::EMFN_MODULATE_1X,
                                                                   irr::video::EAS_VERTEX_COLOR);
    material.Lighting = false;
    material.ZWriteEnable = false;
    material.ZBuffer = irr::video::ECFN_NEVER;
    material.BackfaceCulling = false;
    material.TextureLayer[0].Texture = texture;
    material.TextureLayer[0].TextureWrapU = irr::video::ETC_CLAMP_TO_EDGE;
    material.TextureLayer[0].TextureWrapV = irr::video::ETC_CLAMP_TO_EDGE;
    const float w = static_cast<float>(target.Width);
    const float h = static_cast<float>(target.Height);
    // Maps pixels to device coordinates from -1 to 1, with y turned round because pixels count
    // downwards. On a 1920 x 1080 target the pixel (960, 0) becomes (0, 1) and (1920, 1080)
    // becomes (1, -1).
    auto x = [w](s32 px) { return static_cast<float>(px) * 2.0f / w - 1.0f; };
    auto y = [h](s32 py) { return 1.0f - static_cast<float>(py) * 2.0f / h; };
    const recti& r = dest;
    irr::video::S3DVertex vertices[4] = {
        {x(r.UpperLeftCorner.X), y(r.UpperLeftCorner.Y), 0.5f, 0, 0, -1, colour, 0.0f, 0.0f},
        {x(r.LowerRightCorner.X), y(r.UpperLeftCorner.Y), 0.5f, 0, 0, -1, colour, 1.0f, 0.0f},
        {x(r.LowerRightCorner.X), y(r.LowerRightCorner.Y), 0.5f, 0, 0, -1, colour, 1.0f, 1.0f},
        {x(r.UpperLeftCorner.X), y(r.LowerRightCorner.Y), 0.5f, 0, 0, -1, colour, 0.0f, 1.0f},
    };
    drawDeviceQuad(driver, material, vertices);
}

// Finds a note's data again from its screen, where createTutorialNote stored it as the background
// target. A screen with another target, or none, gives null.
JournalTutorialNote* noteOf(const GUIScreen* screen)
{
    return screen ? dynamic_cast<JournalTutorialNote*>(screen->getBackgroundTarget()) : nullptr;
}

irr::video::IVideoDriver* videoDriver()
{
    irr::gui::IGUIEnvironment* environment = hudinternal::guiEnvironment();
    return environment ? environment->getVideoDriver() : nullptr;
}

bool skipPressed()
{
    InputActionMap* map = hudinternal::firstActionMap();
    if (!map)
        return false;
    // The skip action is optional: if the map does not have it, the menu's back press below still
    // closes the note.
    const s32 skip = map->findAction("Menu Skip");
    if (skip >= 0 && map->wasActionPressed(skip))
        return true;
    // A press that counts as pause as well as back does not skip the note.
    return map->wasMenuBackPressed() && !map->wasPausePressed();
}

} // namespace

// ---- the tutorial's steps -----------------------------------------------------------------------

void JournalScreen::updateTutorial()
{
    // Catches the case where the last unvisited tab had no notes: showTabTutorial then returns
    // before it can complete the tutorial, and the next update does it here.
    if (!tutorialComplete && std::all_of(std::begin(tabVisited), std::end(tabVisited), [](bool v) { return v; }))
        completeTutorial();
    if (!tutorialComplete && currentTab >= 0 && currentTab < JournalTab::kTabCount && !tabVisited[currentTab]
        && !tabTutorialShown[currentTab]) {
        // Must run before the tab is marked visited, because showTabTutorial counts the unvisited
        // tabs and expects this one to be among them.
        showTabTutorial(currentTab);
        tabVisited[currentTab] = true;
        tabTutorialShown[currentTab] = true;
    }
    updateHeaderArrows();
}

void JournalScreen::completeTutorial()
{
    // Set ahead of the check for a player-made level, so there too the tutorial stops for this
    // journal, though nothing is stored.
    tutorialComplete = true;
    // A level the player made writes nothing to the save.
    if (journalpages::isUserLevel())
        return;
    if (SaveManager* saves = hudinternal::hudSaves()) {
        SaveAttributeName key(kTutorialFlag);
        saves->setIntAttribute(SC_Save, key, 1);
    }
    saveOnClose = true;
}

// Builds the whole chain of notes for a tab at once, hidden, and pushes just the first. Each
// screen names the next as its return screen, which is how closing one note leads to the following
// one.
void JournalScreen::showTabTutorial(int tab)
{
    if (tab < 0 || tab >= JournalTab::kTabCount)
        return;
    // The notes copy absolute rectangles of list items and texts, so positions have to be up to
    // date before tabNotes reads them.
    updateAbsolutePosition();
    const auto remaining = std::count(std::begin(tabVisited), std::end(tabVisited), false);
    std::vector<JournalTutorialNote*> notes = tabNotes(*this, tab);
    if (notes.empty())
        return;
    // The tab being shown still counts as unvisited, so 1 means it is the last one. The closing
    // note then joins the end of its chain, and the tutorial is completed at once rather than when
    // that note is closed.
    if (remaining == 1) {
        notes.push_back(makeNote(kFinalText, 560, 440));
        completeTutorial();
    }
    GUIScreen* first = nullptr;
    GUIScreen* previous = nullptr;
    for (JournalTutorialNote* note : notes) {
        GUIScreen* screen = createTutorialNote(note);
        // Gives up the creation reference. From here the note lives through the screen that took
        // it as background target; if no screen was made, it goes away here.
        note->drop();
        if (!screen)
            continue;
        screen->setVisible(false);
        // This reference belongs to tutorialNotes and is given back in forgetTutorialNote or
        // dropTutorialNotes, whichever comes first.
        screen->grab();
        tutorialNotes.push_back(screen);
        // Linking from the last screen that was really made keeps the chain whole: if the second
        // of three notes fails, the first leads straight to the third.
        if (previous)
            previous->setReturnScreen(screen);
        else
            first = screen;
        previous = screen;
    }
    ScreenManager* screens = ScreenManager::getInstance();
    if (first && screens)
        screens->pushScreen(first, nullptr);
}

// ---- one note -----------------------------------------------------------------------------------

GUIScreen* JournalScreen::createTutorialNote(JournalTutorialNote* note)
{
    ScreenManager* screens = ScreenManager::getInstance();
    irr::gui::IGUIEnvironment* environment = Environment;
    if (!note || !screens || !environment)
        return nullptr;
    // A window screen over the book: the mask and the panel are laid out on the window.
    GUIScreen* screen = screens->createOffscreenScreen(nullptr);
    if (!screen)
        return nullptr;
    screen->setName("JournalTutorialNote");
    screen->setSubElement(true);
    screen->setLetsGameRun(true);
    screen->setMenuInputFlag(true);
    // The screen kind 1007 is the plain screen's element type (GUI_TYPE_SCREEN).
    screen->setBackgroundTarget(note);

    // The flag is shared, so copies of the callback see the same value and the sound plays on the
    // first activation alone, not again when the note becomes active once more.
    auto openSoundPending = std::make_shared<bool>(true);
    screen->onActivatedCallback = [openSoundPending](GUIScreen*) {
        if (*openSoundPending) {
            *openSoundPending = false;
            hudinternal::playUISound(kOpenSound);
        }
    };
    // This callback holds a pointer to the journal, so it must not run after the journal is gone;
    // dropTutorialNotes clears it for that reason.
    screen->onClosedCallback = [this](GUIScreen* closed) {
        closed->setVisible(false);
        forgetTutorialNote(closed);
    };
    screen->onUpdateCallback = [](GUIScreen* self) {
        // The notes of a chain exist together, so the skip press must count just for the one that
        // is shown and active; otherwise a single press could close several.
        if (self->isShown() && self->isActiveScreen() && skipPressed())
            self->startOutro(0.0f);
    };
    screen->onBackCallback = [](GUIScreen* self) {
        if (self->isShown())
            self->startOutro(0.0f);
    };
    // The order matters: the first call paints the mask for this note and the second draws the
    // window through it. Swapped, the backdrop would use whatever the shared target held before.
    screen->onPreDrawCallback = [](GUIScreen* self) {
        drawTutorialHighlights(self);
        drawTutorialBackdrop(self);
    };

    // The backdrop: with highlights, the mask of offscreen target 3 over a dimmed window, each
    // area mapped from the page onto the window and grown for its circle; else a flat tint.
    note->maskRects.clear();
    irr::video::ITexture* mask = screens->getOffscreenRenderTarget(kMaskLayer);
    // Without the offscreen target the highlights are dropped and maskRects stays empty, which is
    // what the draw functions test to choose the plain tint.
    if (!note->highlights.empty() && mask) {
        const irr::core::dimension2du size = mask->getSize();
        const irr::core::dimension2di maskSize(static_cast<s32>(size.Width), static_cast<s32>(size.Height));
        // The mask may have a different size from the window, so the mapping needs both; the
        // results are in mask pixels, ready to be drawn into the target.
        const irr::core::dimension2di windowSize(screen->getReferenceWidth(), screen->getReferenceHeight());
        for (const recti& area : note->highlights) {
            recti mapped;
            mapPageRect(area, mapped, maskSize, windowSize, kHighlightGrowth);
            note->maskRects.push_back(mapped);
        }
        screen->setColor(SColor(kMaskTint));
        // The mask is drawn through the image shader, which cuts the tint out where it is white.
        screen->setCustomMaterial(GUIImage::builtInShaderMaterial(kImageShader), kMaskShaderMode);
    } else {
        screen->setColor(SColor(kFlatTint));
    }

    GUIImage* panel = journalpages::addImage(environment, screen, "Panel", screen->makeRect(0, 0, 800, 200),
                                             kPanelTexture, SColor(kPanelColour));
    // Moves the panel from the corner to the note's place. Position and size both go through the
    // screen's scaling, so the note's x and y are given in unscaled units.
    panel->setRelativePosition(panel->getRelativePosition()
                               + irr::core::position2di(screen->scaled(note->x), screen->scaled(note->y)));
    journalpages::addImage(environment, panel, "Sticker", screen->makeRect(20, 10, 200, 190), kStickerTexture);

    irr::gui::IGUIFont* font = screen->getNamedFont("MenuMedium");
    const s32 shadow = screen->scaled(5);
    const recti panelRect(irr::core::position2di(0, 0), panel->getRelativePosition().getSize());
    // Leaves room on the left for the sticker. At a scale of 1 the panel is 800 x 200 and the text
    // gets 200 to 785 across and 15 to 185 down, while the sticker ends at 200.
    const recti textRect(
        panelRect.UpperLeftCorner.X + screen->scaled(200), panelRect.UpperLeftCorner.Y + screen->scaled(15),
        panelRect.LowerRightCorner.X - screen->scaled(15), panelRect.LowerRightCorner.Y - screen->scaled(15));
    GUIFreeTypeText* text = hudinternal::makeHudText(environment, panel, "Description", textRect);
    text->setTextShadowColour(SColor(0xFF000000));
    text->setShadowOffset(shadow, shadow);
    text->setWordWrap(true);
    text->setTextAlignment(irr::gui::EGUIA_UPPERLEFT, irr::gui::EGUIA_CENTER);
    if (font)
        text->setOverrideFont(font);
    text->setFitHeight(1.0f, 0, 0.0f);
    text->setText(note->text.c_str());

    GUIFreeTypeText* skip = hudinternal::makeHudText(environment, panel, "Description", screen->makeRect(0, 0, 40, 40));
    // The prompt is placed by the panel's corner and may reach beyond it, so it must not be
    // clipped to the panel.
    skip->setNotClipped(true);
    skip->setTextShadowColour(SColor(0xFF000000));
    skip->setShadowOffset(shadow, shadow);
    skip->setWordWrap(true);
    skip->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
    if (font)
        skip->setOverrideFont(font);
    skip->setText(L"$InputMenuSkip");
    panel->alignElement(skip, 1, 1, screen->scaled(50), screen->scaled(-10));
    screen->updateAbsolutePosition();
    return screen;
}

// Paints the mask for the current note: a black target with a white-tinted circle texture over
// each highlighted area. It is done on every draw, because the target is shared and another note
// may have used it.
void JournalScreen::drawTutorialHighlights(GUIScreen* screen)
{
    JournalTutorialNote* note = noteOf(screen);
    ScreenManager* screens = ScreenManager::getInstance();
    irr::video::IVideoDriver* driver = videoDriver();
    if (!note || note->maskRects.empty() || !screens || !driver)
        return;
    irr::video::ITexture* mask = screens->getOffscreenRenderTarget(kMaskLayer);
    if (!mask)
        return;
    // Loaded on first use and kept on the note with a reference of its own. If loading fails the
    // pointer stays null and the next draw tries again, while the static flag below limits the
    // warning to one.
    if (!note->circle) {
        note->circle = hudinternal::findOrLoadTexture(hudinternal::guiEnvironment(), kCircleTexture);
        if (note->circle)
            note->circle->grab();
    }
    irr::video::ITexture* circle = note->circle;
    static bool circleMissingLogged = false;
    if (!circle && !circleMissingLogged) {
        circleMissingLogged = true;
        logFormat("Warning: tutorial highlight texture \"%s\" is missing; the notes dim without circles.",
                  kCircleTexture);
    }
    // The window's screens draw into the frame; an offscreen layer's into its own target.
    const int layer = screens->getCurrentLayer();
    // Remembers where drawing was going before the switch to the mask. For layer 0 this is null,
    // which in Irrlicht selects the frame itself.
    irr::video::ITexture* previous = layer > 0 ? screens->getOffscreenRenderTarget(layer) : nullptr;
    // Clearing to black wipes the circles of the previous draw; black is the part of the mask
    // where the tint remains.
    if (!driver->setRenderTarget(mask, true, true, SColor(0xFF000000)))
        return;
    for (const recti& area : note->maskRects)
        screen->drawTexture(circle, area, SColor(0xFFFFFFFF));
    // Switches back without clearing, since the target may already hold what was drawn beneath the
    // note.
    driver->setRenderTarget(previous, false, false);
}

// Dims the window in one of three ways: a plain tint when there is nothing to cut out, the mask
// through the image shader, or a two-step blend when that shader is not available.
void JournalScreen::drawTutorialBackdrop(GUIScreen* screen)
{
    JournalTutorialNote* note = noteOf(screen);
    ScreenManager* screens = ScreenManager::getInstance();
    irr::video::IVideoDriver* driver = videoDriver();
    if (!note || !driver)
        return;
    const recti whole = screen->getAbsolutePosition();
    // The drawn tint comes from the screen's effective colour, not from the constants, and the
    // fallback below takes its alpha from this same value so that both steps match.
    const SColor tint = screen->effectiveColor(screen->getColor());
    irr::video::ITexture* mask = screens ? screens->getOffscreenRenderTarget(kMaskLayer) : nullptr;
    if (note->maskRects.empty() || !mask) {
        driver->draw2DRectangle(tint, whole);
        return;
    }
    // Both are needed: the shader has to exist now, and the screen must have been given the
    // material when it was created with highlights.
    if (GUIImage::builtInShaderMaterial(kImageShader) >= 0 && screen->hasCustomMaterial()) {
        const SColor colours[4] = {tint, tint, tint, tint};
        screen->GUIImage::drawTexture(mask, whole, recti(), nullptr, colours, true);
        return;
    }
    // Without the image shader: the tint dims everything by its alpha a, and where the mask is
    // white the window's own colour comes back: the target is multiplied by 1 + mask x a / (1 - a).
    driver->draw2DRectangle(tint, whole);
    // With an alpha of 100, a is 0.392 and a / (1 - a) is 0.645, so gain is 165. White parts are
    // then multiplied by about 1.647, which undoes the dimming to 0.608. The floor of 0.01 avoids
    // a division by zero at full alpha, and the cap at 1 means that above half alpha the colour
    // comes back only in part.
    const float a = static_cast<float>(tint.getAlpha()) / 255.0f;
    const u32 gain = static_cast<u32>(std::clamp(a / std::max(1.0f - a, 0.01f), 0.0f, 1.0f) * 255.0f + 0.5f);
    // Source times target colour plus the target itself gives the factor 1 + mask x gain; where
    // the mask is black nothing is added and the tint stays.
    drawBlendedQuad(driver, mask, whole, SColor(255, gain, gain, gain), irr::video::EBF_DST_COLOR, irr::video::EBF_ONE);
}

// ---- notes that outlive their journal -----------------------------------------------------------

void JournalScreen::forgetTutorialNote(GUIScreen* screen)
{
    auto it = std::find(tutorialNotes.begin(), tutorialNotes.end(), screen);
    if (it == tutorialNotes.end())
        return;
    // Taken off the list before the drop, because that may be the last reference and the list must
    // not keep a dead pointer.
    tutorialNotes.erase(it);
    screen->drop();
}

// Takes down the notes still left, whether on the stack or waiting. The work is in two passes:
// first all callbacks and links are cleared, then the screens are removed, so that removing one
// cannot call into the journal or bring up another.
void JournalScreen::dropTutorialNotes()
{
    // A note pushed or waiting in the chain would hold the input over a journal that is gone:
    // the chain goes with it, unlinked first so that no closing note pushes the next.
    std::vector<GUIScreen*> notes;
    // The member is emptied at the start, so a forgetTutorialNote during the removal would find
    // nothing and the references are dropped once, in the loop below.
    notes.swap(tutorialNotes);
    ScreenManager* screens = ScreenManager::getInstance();
    for (GUIScreen* note : notes) {
        note->onClosedCallback = nullptr;
        note->onActivatedCallback = nullptr;
        note->onUpdateCallback = nullptr;
        note->onBackCallback = nullptr;
        note->onPreDrawCallback = nullptr;
        note->setReturnScreen(nullptr);
    }
    for (GUIScreen* note : notes) {
        note->setVisible(false);
        const std::vector<GUIScreen*>& stack = screens ? screens->getStack(note->getUILayer()) : notes;
        // A waiting note was never pushed, so it is not on the stack and has to be removed
        // directly instead of popped.
        const bool stacked = screens && std::find(stack.begin(), stack.end(), note) != stack.end();
        if (stacked)
            screens->popScreen(note, true);
        else if (!screens || !screens->isDeferredDelete(note))
            note->remove();
        // Gives back the reference taken in showTabTutorial. It comes last, since the calls above
        // still use the screen.
        note->drop();
    }
}
