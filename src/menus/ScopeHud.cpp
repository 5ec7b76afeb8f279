// The scope's HUD and its per-frame step: zoom, the zoom bar and the sound listener, frame
// guides, prompts, controls and layout, and drawing.

#include "menus/ScopeScreen.h"

#include "camera/CameraObject.h"
#include "core/RunState.h"
#include "core/language/LanguageShortcuts.h"
#include "core/util/ScreenUtils.h"
#include "gameplay/PlayerObject.h"
#include "gui/DialogueScreenInterface.h"
#include "gui/ScreenManager.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"
#include "objects/NodePickObject.h"
#include "physics/PhysicsObject.h"
#include "scene/ClassObject.h"
#include "scene/VariableObject.h"

#include <ICameraSceneNode.h>
#include <IGUIEnvironment.h>
#include <ISceneCollisionManager.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <cmath>
#include <string>

using irr::core::recti;
using irr::video::SColor;

namespace {

// Lays the scope's HUD out in a layer of 1920 by 1080 units and moves its parts every frame.
// buildContents creates the elements and keeps them in handles. tick then runs the steps in a
// fixed order: updateControls decides whether a card is up and stores that in m_cardShown and
// m_cardSlide, and the zoom and frame guide steps after it read the result. updateControls also
// puts the picture of layer 1 on the lens object, so the HUD drawn for that layer is seen through
// the lens, while the focus frame goes straight to the window.
constexpr const char* kTrackTexture = "Content/Screens/Inventory/ScrollBarFieldWhite.dds";
constexpr const char* kPipTexture = "Content/Screens/Inventory/ScrollBarPip.dds";
constexpr const char* kGuideTextures[2] = {"Content/Screens/Zorbsscope/FrameGuideLeft.dds",
                                           "Content/Screens/Zorbsscope/FrameGuideRight.dds"};
constexpr const char* kInfoBoxSolid = "Content/Screens/Zorbsscope/InfoBoxSolid.dds";
constexpr const char* kInfoBoxOutline = "Content/Screens/Zorbsscope/InfoBoxOutline.dds";
constexpr const char* kDotTexture = "Content/Screens/HUD/Circle.dds";
constexpr const char* kFrameTexture = "Content/Models/Editor/White.dds";

constexpr irr::s32 kLayerW = 1920;
constexpr irr::s32 kLayerH = 1080;
constexpr irr::s32 kCentreX = kLayerW / 2;
constexpr irr::s32 kCentreY = kLayerH / 2;
constexpr irr::s32 kInfoBoxW = 700;
constexpr irr::s32 kInfoBoxH = 180;
// The info box rises from below the layer to 300 above its bottom.
constexpr float kInfoBoxLow = kLayerH + 100.0f;
// The box's top therefore travels from 1180 to 780, and the box, 180 high, comes to rest with its
// lower edge 120 above the layer's bottom.
constexpr float kInfoBoxHigh = kLayerH - 300.0f;
// Has to equal the constant of the same name in ScanCard.cpp, or the box changes its opacity when
// the first card tints it.
constexpr irr::u32 kInfoBoxAlpha = 0xEB;

recti centredAt(irr::s32 cx, irr::s32 cy, irr::s32 w, irr::s32 h)
{
    // The far edges are worked out from the near ones so that an odd size keeps its full length:
    // 45 wide around 100 gives 78 to 123, where 100 + 45 / 2 would stop at 122.
    return recti(cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h);
}

recti sized(irr::s32 x, irr::s32 y, irr::s32 w, irr::s32 h) { return recti(x, y, x + w, y + h); }

InputActionMap* playerActions()
{
    InputManager* input = InputManager::getInstance();
    // The count is checked before the map is fetched; null means no input yet, and the two helpers
    // below accept it.
    return input && input->getActionMapCountOrZero(0) > 0 ? input->getActionMap(0, 0) : nullptr;
}

bool actionPressed(InputActionMap* map, const char* name)
{
    const irr::s32 action = map ? map->findAction(name) : -1;
    // -1 covers both a missing map and an unknown name, so the map is not touched when it is null.
    return action >= 0 && map->wasActionPressed(action);
}

// True on each frame while the action is held, which makes the zoom continuous; actionPressed
// serves the one-time commands.
bool actionDown(InputActionMap* map, const char* name)
{
    const irr::s32 action = map ? map->findAction(name) : -1;
    return action >= 0 && map->isActionDown(action);
}

float clampUnit(float v) { return std::clamp(v, 0.0f, 1.0f); }

void setShown(irr::gui::IGUIElement* element, bool shown)
{
    if (element && element->isVisible() != shown)
        element->setVisible(shown);
}

void setRelative(irr::gui::IGUIElement* element, const recti& rect)
{
    // Setting a rect makes Irrlicht recompute the absolute positions of the element and its
    // children, so an unchanged rect is left alone; most callers run every frame.
    if (element && element->getRelativePosition() != rect)
        element->setRelativePosition(rect);
}

void removeElement(irr::gui::IGUIElement* element)
{
    // Removing detaches the element from its parent, which gives up its reference. A handle that
    // is already empty is simply passed over.
    if (element)
        element->remove();
}


// The lens quad fills the view at the opening FOV of a 16:9 window; other FOVs and aspects
// scale it so that it always shows the whole layer picture.
irr::core::vector3df lensScaleFor(float fovDegrees, float aspect)
{
    // 22.5 degrees is half of a 45 degree FOV, so 45 degrees at 16:9 gives scale (1, 1, 1). At 90
    // degrees both sides grow to about 2.41, and a 4:3 window takes 0.75 of that width.
    const float reference = std::tan(22.5f * irr::core::DEGTORAD);
    // The limits keep the half angle below 90 degrees, where the tangent has no finite value, and
    // above 0, where the quad would vanish.
    const float half = std::clamp(fovDegrees, 1.0f, 179.0f) * 0.5f * irr::core::DEGTORAD;
    const float sy = std::tan(half) / reference;
    const float wide = aspect > 0.0f ? aspect / (16.0f / 9.0f) : 1.0f;
    return {sy * wide, sy, 1.0f};
}
} // namespace

// ---- building -----------------------------------------------------------------------------------

GUIFreeTypeText* ScopeScreen::makeHudText(irr::gui::IGUIElement* parent, const recti& rect, const wchar_t* text,
                                          irr::gui::IGUIFont* font)
{
    auto* label = new GUIFreeTypeText(L"", false, Environment, parent, -1, rect);
    label->drop(); // the parent holds it
    label->setSubElement(true);
    label->setPointerInteractive(false);
    // Without a font the element keeps its default one, as the two zoom glyphs do.
    if (font)
        label->setOverrideFont(font);
    label->setColor(SColor(kWhite));
    label->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
    label->setText(text);
    return label;
}

GUIImage* ScopeScreen::makeHudImage(irr::gui::IGUIElement* parent, const recti& rect, const char* texture,
                                    irr::u32 colour)
{
    auto* image = new GUIImage(Environment, parent, -1, rect);
    image->drop(); // the parent holds it
    image->setSubElement(true);
    image->setPointerInteractive(false);
    // Null leaves the image without a picture: the fill container never needs one, and the sticker
    // gets its own with each card.
    if (texture)
        image->setTexturePath(texture);
    image->setScaleImage(true);
    image->setColor(SColor(colour));
    return image;
}

// Creates every part in its resting state and leaves showing and moving to the frame steps. The
// three fonts must be loaded before this runs, since a null font is silently replaced by the
// default.
void ScopeScreen::buildContents()
{
    // A second build (the menu frame is built again after a language change) replaces the HUD.
    removeElement(m_focusNameLabel.get());
    removeElement(m_firePrompt.get());
    removeElement(m_journalPrompt.get());
    removeElement(m_zoomInGlyph.get());
    removeElement(m_zoomOutGlyph.get());
    removeElement(m_zoomTrack.get());
    removeElement(m_zoomFill.get());
    removeElement(m_zoomMarker.get());
    for (auto& guide : m_frameGuides)
        removeElement(guide.get());
    removeElement(m_infoBox.get()); // with the card's elements inside it
    removeElement(m_focusFrameImage.get());

    // The blue-outlined prompt style shared by the name label and the prompts.
    auto promptStyle = [](GUIFreeTypeText* text, irr::s32 outline) {
        text->setOutlineThickness(outline);
        text->setOutlineColour(SColor(kLightBlue));
        text->setTextShadowColour(SColor(kDarkBlue));
        text->setShadowOffset(0, 6);
        text->setWordWrap(true);
    };

    GUIFreeTypeText* name = makeHudText(this, centredAt(kCentreX, kCentreY - 340, 500, 100), L"", m_promptFont);
    promptStyle(name, 3);
    m_focusNameLabel.reset(name);

    std::wstring text = L"$InputFireScope ";
    text += getStringLiteral(402);
    GUIFreeTypeText* fire =
        makeHudText(this, centredAt(kCentreX, kCentreY + 340, 500, 100), text.c_str(), m_promptFont);
    promptStyle(fire, 3);
    // updatePrompts shows it once something is in focus and no card is up.
    fire->setVisible(false);
    m_firePrompt.reset(fire);

    text = L"$InputScopeSecondary ";
    text += getStringLiteral(501);
    GUIFreeTypeText* journal =
        makeHudText(this, centredAt(kCentreX + 650, kCentreY + 470, 300, 100), text.c_str(), m_textFont);
    journal->setOutlineThickness(3);
    journal->setOutlineColour(SColor(kLightBlue));
    journal->setVisible(false);
    m_journalPrompt.reset(journal);

    // The zoom bar: a dark track, a white fill clipped by a container whose height follows the
    // zoom, and a marker on the fill's lower end.
    const recti track = centredAt(90 + 15, kCentreY, 30, 550);
    // The track covers x 90 to 120 and y 265 to 815; the glyphs, the fill and the marker are all
    // placed from this rect.
    m_zoomTrack.reset(makeHudImage(this, track, kTrackTexture, kDarkBlue));
    // Alpha 0 makes the container itself invisible. Its child is the full-length bar picture,
    // which the container's lower edge cuts off; resizing the picture itself would squash it.
    GUIImage* fill = makeHudImage(this, track, nullptr, 0x00FFFFFFu);
    makeHudImage(fill, recti(0, 0, track.getWidth(), track.getHeight()), kTrackTexture, kWhite);
    m_zoomFill.reset(fill);
    // The marker starts at the track's lower end, y 815, and updateZoomBar moves it from the first
    // zoom step on.
    m_zoomMarker.reset(
        makeHudImage(this, centredAt(track.getCenter().X, track.LowerRightCorner.Y, 44, 44), kPipTexture, kLightBlue));

    // The text is centred in a 500 wide rect around the bar, so the rect may begin at x -145, left
    // of the layer, while the glyph still sits above the track.
    GUIFreeTypeText* zoomIn = makeHudText(
        this, sized(track.getCenter().X - 250, track.UpperLeftCorner.Y - 100, 500, 100), L"$InputScopeZoomIn", nullptr);
    m_zoomInGlyph.reset(zoomIn);
    GUIFreeTypeText* zoomOut = makeHudText(this, sized(track.getCenter().X - 250, track.LowerRightCorner.Y, 500, 100),
                                           L"$InputScopeZoomOut", nullptr);
    m_zoomOutGlyph.reset(zoomOut);

    // Frame guides: outer edges 250 (idle) or 330 (focused) in from the sides.
    m_guideIdle[0] = centredAt(250 + 55, kCentreY, 110, 840);
    m_guideIdle[1] = centredAt(kLayerW - 250 - 55, kCentreY, 110, 840);
    // Focusing moves the guides inwards and also shrinks them: the left one goes from x 250 to 360
    // and y 120 to 960, to x 330 to 423 and y 170 to 910.
    m_guideFocused[0] = sized(330, kCentreY - 370, 93, 740);
    m_guideFocused[1] = sized(kLayerW - 330 - 93, kCentreY - 370, 93, 740);
    for (int side = 0; side < 2; ++side) {
        GUIImage* guide = makeHudImage(this, m_guideIdle[side], kGuideTextures[side], kWhite);
        // The same alpha that updateFrameGuides uses without a focus, so nothing jumps on the
        // first frame.
        guide->setAlpha(100);
        m_frameGuides[side].reset(guide);
    }

    // The card: the info box starts below the layer; its children ride with it.
    GUIImage* box =
        makeHudImage(this, sized(kCentreX - kInfoBoxW / 2, static_cast<irr::s32>(kInfoBoxLow), kInfoBoxW, kInfoBoxH),
                     kInfoBoxSolid, (kInfoBoxAlpha << 24) | (kDarkBlue & 0x00FFFFFFu));
    box->setNineSlice(irr::core::vector2df(0.0f, 0.0f), 50);
    GUIImage* outline = makeHudImage(box, recti(0, 0, kInfoBoxW, kInfoBoxH), kInfoBoxOutline, kWhite);
    outline->setNineSlice(irr::core::vector2df(0.0f, 0.0f), 50);
    m_infoBox.reset(box);

    m_stickerRect = sized(600, 75, 150, 150);
    GUIImage* sticker = makeHudImage(box, m_stickerRect, nullptr, kWhite);
    // The rect reaches x 750 and y 225, past the 700 by 180 box, so with clipping its right and
    // lower parts would be cut off.
    sticker->setNotClipped(true);
    m_sticker.reset(sticker);

    // The label's centre lies 40 above the top edge of the box, which is why it must not be
    // clipped to the box either.
    GUIFreeTypeText* fresh = makeHudText(box, centredAt(kInfoBoxW / 2, kInfoBoxH / 2 - 130, kInfoBoxW, 100),
                                         getStringLiteral(1100), m_nameFont);
    fresh->setNotClipped(true);
    fresh->setTextScale(0.7f);
    fresh->setColor(SColor(0xFFFF0000));
    fresh->setOutlineThickness(4);
    fresh->setOutlineColour(SColor(kWhite));
    fresh->setVisible(false);
    m_newScanLabel.reset(fresh);

    GUIFreeTypeText* cardName = makeHudText(box, sized(60, -70, 600, 100), L"", m_nameFont);
    cardName->setNotClipped(true);
    cardName->setTextAlignment(irr::gui::EGUIA_UPPERLEFT, irr::gui::EGUIA_CENTER);
    cardName->setTextScale(0.7f);
    cardName->setColor(SColor(kLightBlue));
    cardName->setOutlineThickness(4);
    cardName->setOutlineColour(SColor(kWhite));
    cardName->setTextShadowColour(SColor(kDarkBlue));
    cardName->setShadowOffset(0, 6);
    m_cardName.reset(cardName);

    // Kept in a member because showScanCard and updateFlavourToggle put the text back into this
    // rect whenever they change it. It covers x 85 to 615 and y 25 to 160.
    m_cardTextRect = sized((kInfoBoxW - 530) / 2, 25, 530, 135);
    GUIFreeTypeText* cardText = makeHudText(box, m_cardTextRect, L"", m_textFont);
    cardText->setOutlineThickness(2);
    cardText->setOutlineColour(SColor(kDarkBlue));
    cardText->setWordWrap(true);
    m_cardText.reset(cardText);

    text = L"$InputScopeToggle ";
    text += getStringLiteral(406);
    // It hangs 40 below the box. With the box at its highest, 780, the prompt covers y 1000 to
    // 1050 and still fits in the layer.
    GUIFreeTypeText* toggle =
        makeHudText(box, sized((kInfoBoxW - 300) / 2, kInfoBoxH + 40, 300, 50), text.c_str(), m_textFont);
    toggle->setNotClipped(true);
    toggle->setOutlineThickness(3);
    toggle->setOutlineColour(SColor(kLightBlue));
    m_togglePrompt.reset(toggle);

    for (int i = 0; i < kPageDots; ++i) {
        // The dots stand 30 apart, at x 50, 80, 110 and so on, just under the box, and stay hidden
        // until updateFlavourToggle counts more than one line.
        GUIImage* dot = makeHudImage(box, sized(50 + 30 * i, kInfoBoxH + 20, 18, 18), kDotTexture, kWhite);
        dot->setNotClipped(true);
        dot->setVisible(false);
        m_pageDots[static_cast<size_t>(i)].reset(dot);
    }

    // Never drawn as an element: it holds the focus frame's texture for drawFocusFrame.
    GUIImage* frame = makeHudImage(this, recti(0, 0, 0, 0), kFrameTexture, kWhite);
    frame->setVisible(false);
    m_focusFrameImage.reset(frame);

    // The flag keeps a second build from adding the handler twice. It is set only once an input
    // manager exists, so a build without one leaves the next build to try again.
    if (!m_deviceHandlerAdded) {
        // After the GUIScreen's own handler (added by its constructor), which refreshes the
        // glyphs this compares.
        if (InputManager* input = InputManager::getInstance()) {
            input->deviceChanged.addHandler(Callback<>(this, &ScopeScreen::onInputDeviceChanged), m_handlerLinks.get());
            m_deviceHandlerAdded = true;
        }
    }
    onInputDeviceChanged();
}

// Called on a device change, at the end of each build and when the interface returns after being
// hidden, because each of these can leave the second glyph wrongly shown or hidden.
void ScopeScreen::onInputDeviceChanged()
{
    GUIFreeTypeText* zoomIn = m_zoomInGlyph.get();
    GUIFreeTypeText* zoomOut = m_zoomOutGlyph.get();
    if (!zoomIn || !zoomOut)
        return;
    // One control for both directions (a stick axis) shows one glyph.
    const bool same =
        std::wstring_view(zoomOut->getText()) == std::wstring_view(zoomIn->getText()) && zoomOut->hasSameImages(zoomIn);
    setShown(zoomOut, !same);
}

// ---- drawing and the frame ---------------------------------------------------------------------

void ScopeScreen::draw()
{
    if (!IsVisible)
        return;
    // Without a screen manager there is no layer to ask about, and the HUD is drawn like an
    // ordinary screen.
    ScreenManager* screens = ScreenManager::getInstance();
    // The HUD belongs to the lens's layer; over the window only the focus frame is drawn.
    if (!screens || screens->getCurrentLayer() == 1)
        GUIMenuScreen::draw();
    else
        drawFocusFrame();
}

// Does nothing for the scope itself: aiming, zoom and layout happen in tick, which has to be
// called separately.
void ScopeScreen::update() { GUIMenuScreen::update(); }

// The order matters. The journal and toggle steps come before updateControls, so a press that
// opens a card is not also taken as input for that card. Zoom and frame guides come after it and
// use this frame's m_cardShown.
void ScopeScreen::tick()
{
    if (!m_scopeActive)
        return;
    updateAim();
    updateTargeting();
    updateLock();
    updateJournalLink();
    updateFlavourToggle();
    updateControls();
    updateZoom();
    updateFrameGuides();

    ScreenManager* screens = ScreenManager::getInstance();
    const bool uiVisible = !screens || screens->isUIVisible();
    if (!uiVisible) {
        // Hidden again on each frame, since the steps above may just have shown some of these.
        setShown(m_infoBox.get(), false);
        setShown(m_journalPrompt.get(), false);
        setShown(m_zoomInGlyph.get(), false);
        setShown(m_zoomOutGlyph.get(), false);
        setShown(m_firePrompt.get(), false);
        setShown(m_focusNameLabel.get(), false);
        setShown(m_likesPanel.get(), false);
    } else if (m_hudHiddenByUi) {
        // Nothing else shows these again: they come back with the interface. The prompts are
        // chosen afresh every frame; the journal prompt returns with the next card.
        setShown(m_infoBox.get(), true);
        setShown(m_zoomInGlyph.get(), true);
        setShown(m_likesPanel.get(), true);
        onInputDeviceChanged();
    }
    // Remembers the state for the next frame, so the elements are shown again once, on the first
    // frame with the interface back, and not on each frame after it.
    m_hudHiddenByUi = !uiVisible;
}

// ---- zoom -----------------------------------------------------------------------------------------

float ScopeScreen::zoomTargetFor(float fov, float step, float low, float high)
{
    // An empty range (narrow windows) holds at the widest.
    low = std::min(low, high);
    // The step is a share of the present FOV, so zooming gets finer as the view narrows: 45 with
    // step 0.3 gives 45 - 9 * 0.3 = 42.3, and -0.3 gives 47.7 before the limits. std::clamp needs
    // low not above high, which the line before ensures.
    return std::clamp(fov - (fov / 5.0f) * step, low, high);
}

// Null when the handle is empty or holds another kind of object, so callers must test the result.
CameraObject* ScopeScreen::hudCamera() const { return dynamic_cast<CameraObject*>(m_camera.get()); }

// Turns the input into a target FOV, eases the current FOV towards it, and derives everything else
// from the result: the loop sounds, the look sensitivity, the bar and the sound listener.
void ScopeScreen::updateZoom()
{
    CameraObject* camera = hudCamera();
    // While an FOV animator runs, it sets the camera's FOV; writing it here as well would make the
    // two fight.
    if (m_closing || !camera || hasAnimatorId(camera, kFovAnimatorId))
        return;
    // 0 means that no zoom has been taken over yet. Starting from the camera's own FOV avoids a
    // jump and a sound on the first frame.
    if (m_zoomCurrent == 0.0f)
        m_zoomCurrent = m_zoomTarget = camera->getFov();

    InputActionMap* map = playerActions();
    float step = 0.0f;
    // Later sources win: zoom out overrides zoom in when both are held, and a turned wheel
    // overrides both.
    if (actionDown(map, "Scope Zoom In"))
        step = 0.3f;
    if (actionDown(map, "Scope Zoom Out"))
        step = -0.3f;
    InputManager* input = InputManager::getInstance();
    if (MouseDevice* mouse = input ? input->getMouse() : nullptr) {
        if (mouse->getWheel() != 0.0f)
            step = mouse->getWheel();
    }

    const float widest = CameraObject::getManagerDefaultFov();
    const float narrowest = m_zoom.narrowest;
    // The target is measured from the camera's FOV and not from the old target, so holding the
    // button keeps it only 6 percent ahead and the zoom stops soon after release.
    if (step != 0.0f)
        m_zoomTarget = zoomTargetFor(camera->getFov(), step, narrowest, widest);

    // The move of this frame, the snap included, so that a snap reaches the camera too.
    const float before = m_zoomCurrent;
    // Easing by a share of the distance would take very long to arrive, and the sound would go on
    // as long as something moved. Within 0.1 the rest is covered at once.
    if (m_zoomTarget != m_zoomCurrent && std::fabs(m_zoomTarget - m_zoomCurrent) <= 0.1f)
        m_zoomCurrent = m_zoomTarget;
    const float dt = runState().getDeltaTime();
    // At 60 frames a second this covers a sixth of the distance, 45 towards 42.3 giving 44.55. The
    // limit of 1 stops a frame longer than 0.1 seconds from overshooting.
    m_zoomCurrent += clampUnit(dt * 10.0f) * (m_zoomTarget - m_zoomCurrent);
    const float moved = m_zoomCurrent - before;

    const float span = widest - narrowest;
    // 1 at the widest view and 0 at the narrowest: 30 in a range of 15 to 45 gives 0.5. An empty
    // range counts as widest and avoids a division by zero.
    const float u = span <= 0.0f ? 1.0f : clampUnit((m_zoomCurrent - narrowest) / span);
    m_zoomAmount = 1.0f - u;

    SoundManager* sound = SoundManager::getInstance();
    if (moved != 0.0f) {
        // Widening plays the zoom-out loop, narrowing the zoom-in loop.
        snd::EventInstance& running = moved > 0.0f ? m_zoomOutSound : m_zoomInSound;
        snd::EventInstance& other = moved > 0.0f ? m_zoomInSound : m_zoomOutSound;
        if (sound) {
            // Stopping the other loop first means that a change of direction never leaves both
            // playing.
            sound->stopAndClearEvent(other);
            if (!running.isValid()) {
                running = sound->getSoundInstance(moved > 0.0f ? kSoundZoomOut : kSoundZoomIn);
                if (running.isValid()) {
                    // Set before the start so that the loop begins at the right zoom value; the
                    // call further down keeps it up to date while the zoom moves.
                    sound->setEventParameter(running, "Zoom", m_zoomAmount, false);
                    sound->startEvent(running);
                }
            }
            if (running.isValid())
                sound->setEventParameter(running, "Zoom", m_zoomAmount, false);
        }
        camera->setFov(m_zoomCurrent);
        // From 0.3 at the narrowest view to 0.6 at the widest, so the aim turns more slowly when
        // zoomed in.
        camera->setLookSensitivity(0.3f + 0.3f * u);
    } else if (sound) {
        sound->stopAndClearEvent(m_zoomInSound);
        sound->stopAndClearEvent(m_zoomOutSound);
    }
    // Keeps the marker 7 percent away from both ends of the track, at 0.07 to 0.93. It runs
    // without a zoom move too, because the listener offset also depends on what is aimed at.
    updateZoomBar(0.07f + 0.86f * u);
}

// x is the filled share of the track. The fill's top stays put and its lower edge moves: 0.5 of
// 550 gives 275, so the edge lies at y 540. A wider view means a longer fill and a lower marker.
void ScopeScreen::updateZoomBar(float x)
{
    GUIImage* fill = m_zoomFill.get();
    GUIImage* track = m_zoomTrack.get();
    if (fill && track) {
        recti rect = fill->getRelativePosition();
        rect.LowerRightCorner.Y =
            rect.UpperLeftCorner.Y + static_cast<irr::s32>(track->getRelativePosition().getHeight() * x);
        setRelative(fill, rect);
        if (GUIImage* marker = m_zoomMarker.get()) {
            const recti m = marker->getRelativePosition();
            setRelative(marker, centredAt(rect.getCenter().X, rect.LowerRightCorner.Y, m.getWidth(), m.getHeight()));
        }
    }

    NodePickObject* pick = NodePickObject::current();
    if (!pick)
        return;
    // Far or missing hits count as 100, which bounds the offset while no card is up.
    float d = std::min(pick->getPickDistance(), 100.0f);
    SceneObject* target = m_cardTarget.get();
    irr::scene::ICameraSceneNode* active =
        target && target->getSceneManager() ? target->getSceneManager()->getActiveCamera() : nullptr;
    // With a card up, the distance to its creature replaces the capped one, less 15 and never
    // below 0: 50 gives 35 and 10 gives 0. Otherwise the offset is a share of the pick distance
    // that grows as the view narrows, from about 0.52 to 0.73.
    if (m_cardShown != 0.0f && target && active)
        d = std::max(0.0f,
                     static_cast<float>(active->getAbsolutePosition().getDistanceFrom(target->getAbsolutePosition()))
                         - 15.0f);
    else
        d *= 0.75f - 0.25f * clampUnit(x);
    if (SoundManager* sound = SoundManager::getInstance())
        sound->setListenerPushOffset(d);
}

// ---- frame guides, prompts, controls -----------------------------------------------------------

void ScopeScreen::updateFrameGuides()
{
    // A card leaves the alpha at 0 and hides the guides. The target position is not changed then,
    // so they do not spring back to idle behind the card.
    irr::u32 alpha = 0;
    if (m_cardShown == 0.0f) {
        const bool focused = m_scanFocus.get() != nullptr;
        m_frameGuideTarget = focused ? 1.0f : 0.0f;
        alpha = focused ? 200 : 100;
    }
    const float dt = runState().getDeltaTime();
    m_frameGuideCurrent = clampUnit(approachClamped(m_frameGuideCurrent, m_frameGuideTarget, dt * 10.0f));
    for (int side = 0; side < 2; ++side) {
        GUIImage* guide = m_frameGuides[static_cast<size_t>(side)].get();
        if (!guide)
            continue;
        if (guide->getColor().getAlpha() != alpha)
            guide->setAlpha(alpha);
        setRelative(guide, lerpRect(m_guideIdle[static_cast<size_t>(side)], m_guideFocused[static_cast<size_t>(side)],
                                    m_frameGuideCurrent));
    }
}

void ScopeScreen::updatePrompts()
{
    // The slide must be back at 0 as well, so the prompts wait until a closing box has gone
    // completely.
    const bool show = m_cardShown == 0.0f && m_scanFocus.get() && m_cardSlide == 0.0f;
    setShown(m_firePrompt.get(), show);
    GUIFreeTypeText* name = m_focusNameLabel.get();
    setShown(name, show);
    ScreenManager* screens = ScreenManager::getInstance();
    DialogueScreenInterface* dialogue = screens ? screens->getDialogue() : nullptr;
    // A speaker's panel takes the place of the name above the crosshair.
    if (name && dialogue && dialogue->isSpeakerPanelVisible() && !name->getSourceText().empty())
        name->setText(L"");
}

// Works in a fixed sequence: close on input, find the scope's objects, settle whether a card is
// up, dress the lens, place the box and panel, and open on input last.
void ScopeScreen::updateControls()
{
    InputActionMap* map = playerActions();
    if (actionPressed(map, "Menu Back") || actionPressed(map, "Scope UI")) {
        if (m_cardShown != 0.0f) {
            // The first press closes only the card; the scope itself closes on a later one. Aim,
            // target and lock are then worked out again, so the rest of this frame does not run
            // with the focus just cleared.
            showScanCard(nullptr);
            setScanFocus(nullptr);
            updateAim();
            updateTargeting();
            updateLock();
        } else if (isVisible()) {
            if (PlayerObject* player = runState().getPlayer(0)) {
                player->requestScopeClose();
                return;
            }
        }
    }

    // The scope class is looked up by its path; the last one found is kept while it lives.
    ClassObject* scopeClass = dynamic_cast<ClassObject*>(m_scopeClass.get());
    // The name is compared again on each frame, so a handle whose object no longer has the scope's
    // path leads to a new search.
    if (!scopeClass || !(scopeClass->getFileName() == kClassPath)) {
        scopeClass = nullptr;
        for (ClassObject* cls : ClassObject::getLiveClasses())
            if (cls && cls->getFileName() == kClassPath) {
                scopeClass = cls;
                break;
            }
        m_scopeClass.set(scopeClass);
        // These handles belong to the previous class object. Left in place they would still pass
        // the checks below, and the wrong lens would be dressed.
        m_lens.reset();
        m_lockVariable.reset();
        m_focusVariable.reset();
    }
    PhysicsObject* lens = nullptr;
    if (scopeClass) {
        lens = dynamic_cast<PhysicsObject*>(m_lens.get());
        if (!lens) {
            // Found once by id and then kept; if the class has no such child, the search is
            // repeated on the next frame.
            lens = dynamic_cast<PhysicsObject*>(scopeClass->findChildById(kLensId, 0));
            m_lens.set(lens);
        }
        if (!m_lockVariable.get())
            m_lockVariable.set(dynamic_cast<VariableObject*>(scopeClass->findChildById(kLockVariableId, 0)));
        auto* focusVariable = dynamic_cast<VariableObject*>(m_focusVariable.get());
        if (!focusVariable) {
            focusVariable = dynamic_cast<VariableObject*>(scopeClass->findChildById(kFocusVariableId, 0));
            m_focusVariable.set(focusVariable);
        }
        // Written only on a change: an object value is a text the variable builds.
        SceneObject* focus = m_scanFocus.get();
        if (focusVariable && focusVariable->getValueReference().getCachedObject() != focus)
            focusVariable->setObjectValue(focus);
        m_focusPointSet = m_focusPoint.get() != nullptr;
        // A card is filled from definition attributes, so an object without them loses the focus
        // before m_cardShown is worked out.
        if (!focus || !focus->getDefinitionAttributes())
            setScanFocus(nullptr);
    }

    // A card whose creature went out of sight closes, so that the lock and the target choice
    // agree with the HUD about whether a card is up.
    if (SceneObject* hidden = m_cardTarget.get(); hidden && !hidden->isTrulyVisible())
        showScanCard(nullptr);
    // Read afresh, because the steps above may have closed the card or cleared the focus.
    SceneObject* cardTarget = m_cardTarget.get();
    SceneObject* focus = m_scanFocus.get();
    // Exactly 0 or 1, which is why other methods can compare it with 0 directly. Both a visible
    // card target and a focus with a definition are needed.
    m_cardShown = cardTarget && cardTarget->isTrulyVisible() && focus && focus->getDefinitionAttributes() ? 1.0f : 0.0f;
    const float dt = runState().getDeltaTime();
    m_cardSlide = clampUnit(approachClamped(m_cardSlide, m_cardShown, 4.0f * dt));

    if (lens) {
        ScreenManager* screens = ScreenManager::getInstance();
        if (irr::video::ITexture* target = screens ? screens->getOffscreenRenderTarget(1) : nullptr) {
            // Repeated every frame so that a replaced render target still reaches all materials.
            // Lighting is off, or the lights of the scene would shade the HUD's picture.
            for (irr::u32 i = 0; i < lens->getMaterialCount(); ++i) {
                irr::video::SMaterial& material = lens->getMaterial(i);
                material.setTexture(0, target);
                material.Lighting = false;
            }
        }
        const CameraObject* camera = dynamic_cast<CameraObject*>(m_camera.get());
        irr::video::IVideoDriver* driver = lens->getSceneManager() ? lens->getSceneManager()->getVideoDriver() : nullptr;
        // A window without height, as when minimised, would make the aspect a division by zero.
        if (camera && driver && driver->getScreenSize().Height > 0) {
            const irr::core::dimension2du size = driver->getScreenSize();
            const irr::core::vector3df scale =
                lensScaleFor(camera->getFov(), static_cast<float>(size.Width) / static_cast<float>(size.Height));
            if (!lens->getScale().equals(scale))
                lens->setScale(scale);
        }
    }

    if (scopeClass) {
        const float s = m_cardSlide;
        if (GUIImage* box = m_infoBox.get()) {
            recti rect = box->getRelativePosition();
            // The box is shifted by the difference to its present top, which keeps its size and
            // its x position.
            const irr::s32 top = infoBoxTopFor(s);
            rect += irr::core::position2di(0, top - rect.UpperLeftCorner.Y);
            setRelative(box, rect);
        }
        if (GUIImage* likes = m_likesPanel.get()) {
            const float eased = (3.0f - 2.0f * s) * s * s;
            recti rect = likes->getRelativePosition();
            const irr::s32 left = static_cast<irr::s32>(std::lround(300.0f * (1.0f - eased)));
            rect += irr::core::position2di(left - rect.UpperLeftCorner.X, 0);
            setRelative(likes, rect);
        }
    }

    // m_cardShown was settled above, so the box starts to rise on the next tick. Requiring 0 keeps
    // a press from rebuilding a card that is already up.
    if (m_cardShown == 0.0f && m_scanFocus.get() && actionPressed(map, "Fire Scope"))
        showScanCard(m_scanFocus.get());
    updatePrompts();
}

// Fast at first and slow at the end: 0 gives 1180, 0.5 gives a rise of 0.866 and thus 834, and 1
// gives 780. Values outside 0 to 1 are held at the ends.
irr::s32 ScopeScreen::infoBoxTopFor(float slide)
{
    const float s = clampUnit(slide);
    // An ease-out rise: a quarter circle from below the layer.
    const float rise = std::sqrt(std::max(0.0f, 1.0f - (s - 1.0f) * (s - 1.0f)));
    return static_cast<irr::s32>(std::lround(kInfoBoxLow + (kInfoBoxHigh - kInfoBoxLow) * rise));
}

void ScopeScreen::drawFocusFrame()
{
    // Draws nothing for an object inside a class object or a physics object with a mesh node; the
    // frame is for the others in view.
    SceneObject* focus = m_scanFocus.get();
    if (!focus || !isInView(focus) || focus->getEnclosingClassObject())
        return;
    if (auto* physics = dynamic_cast<PhysicsObject*>(focus); physics && physics->getMeshNode())
        return;
    GUIImage* holder = m_focusFrameImage.get();
    irr::video::ITexture* white = holder ? holder->getImage() : nullptr;
    irr::scene::ISceneManager* smgr = focus->getSceneManager();
    irr::scene::ICameraSceneNode* camera = smgr ? smgr->getActiveCamera() : nullptr;
    irr::scene::ISceneCollisionManager* collision = smgr ? smgr->getSceneCollisionManager() : nullptr;
    irr::video::IVideoDriver* driver = Environment ? Environment->getVideoDriver() : nullptr;
    if (!white || !camera || !collision || !driver)
        return;

    irr::core::vector3df corners[8];
    focus->getTransformedBoundingBox().getEdges(corners);
    recti box;
    for (int i = 0; i < 8; ++i) {
        const irr::core::position2di p = collision->getScreenCoordinatesFrom3DPosition(corners[i], camera);
        // The first corner starts the rect. A default rect would already contain (0, 0) and
        // stretch the box to the screen's corner.
        if (i == 0)
            box = recti(p, p);
        else
            box.addInternalPoint(p);
    }
    const recti square = focusFrameRect(box);
    // Drops a frame that would start above the screen. Irrlicht reports far negative coordinates
    // for a point behind the camera, so a box reaching behind it ends here too.
    if (square.UpperLeftCorner.Y < 0)
        return;
    const irr::s32 t = 2;
    // Top, bottom, left and right, each lying inside the square: for y 100 to 200 the top bar
    // covers 100 to 102 and the bottom one 198 to 200.
    const recti bars[4] = {
        recti(square.UpperLeftCorner.X, square.UpperLeftCorner.Y, square.LowerRightCorner.X,
              square.UpperLeftCorner.Y + t),
        recti(square.UpperLeftCorner.X, square.LowerRightCorner.Y - t, square.LowerRightCorner.X,
              square.LowerRightCorner.Y),
        recti(square.UpperLeftCorner.X, square.UpperLeftCorner.Y, square.UpperLeftCorner.X + t,
              square.LowerRightCorner.Y),
        recti(square.LowerRightCorner.X - t, square.UpperLeftCorner.Y, square.LowerRightCorner.X,
              square.LowerRightCorner.Y),
    };
    const irr::core::dimension2du size = white->getOriginalSize();
    const recti source(0, 0, static_cast<irr::s32>(size.Width), static_cast<irr::s32>(size.Height));
    // draw2DImage reads one colour for each corner of the picture, so the array must have four
    // entries.
    const SColor colours[4] = {SColor(kWhite), SColor(kWhite), SColor(kWhite), SColor(kWhite)};
    for (const recti& bar : bars)
        driver->draw2DImage(white, bar, source, nullptr, colours, true);
}

// Adds 20 on each side and then widens the shorter side to match the longer, around the same
// centre. (100, 100) to (200, 140) is padded to 140 by 80 and becomes (80, 50) to (220, 190). A
// single point still gets a 40 by 40 frame.
irr::core::recti ScopeScreen::focusFrameRect(const irr::core::recti& projected)
{
    recti padded = projected;
    padded.UpperLeftCorner -= irr::core::position2di(20, 20);
    padded.LowerRightCorner += irr::core::position2di(20, 20);
    const irr::core::position2di centre = padded.getCenter();
    const irr::s32 half = std::max(padded.getWidth(), padded.getHeight()) / 2;
    return recti(centre.X - half, centre.Y - half, centre.X + half, centre.Y + half);
}
