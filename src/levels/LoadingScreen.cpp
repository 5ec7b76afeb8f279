/*
 * Runs the full-screen fades around level loads and over play, with one main transition and a list
 * of overlay transitions beside it. A record's progress is its strength from 0 to 1: fadingIn
 * drives it up, then holding counts holdLeft down and drives it back, and with both flags clear it
 * rests. Time passes in update, while updateFades draws and sweeps out finished overlays. The
 * level-change methods draw nothing and only queue steps at the level manager. Each service is
 * optional and tested before its call.
 */
#include "levels/LoadingScreen.h"

#include "core/DeviceAccess.h"
#include "core/Random.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/log/Log.h"
#include "core/util/MaterialMatrices.h"
#include "core/util/ScreenUtils.h"
#include "levels/LevelInfo.h"
#include "levels/LevelLoadProgress.h"
#include "levels/LevelManager.h"
#include "scene/SceneObjectTypes.h"
#include "scene/VariableObject.h"

#include <ICursorControl.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace irr;

namespace {

constexpr float kWide = 16.0f / 9.0f;
constexpr float kNear = 1e-6f;

// Negative, infinite and NaN values become 0, so the later tests against exactly 0 catch every
// unusable time.
float finiteOrZero(float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; }

} // namespace

// ---- the transition record ------------------------------------------------------------------

void LoadingTransition::setTextureName(int index, const char* name)
{
    if (index < 0 || index >= kTextureCount)
        return;
    textureNames[index] = name ? name : "";
    // The old picture belongs to the old name. An empty slot is filled again by resolveTextures
    // or, for type 1, at the next draw.
    textures[index] = nullptr;
}

// The tolerance accepts a progress that arithmetic left just beside 1.
bool LoadingTransition::isFull() const { return std::fabs(progress - 1.0f) <= kNear; }

void LoadingTransition::sanitizeTimes()
{
    fadeInTime = finiteOrZero(fadeInTime);
    fadeOutTime = finiteOrZero(fadeOutTime);
    holdTime = finiteOrZero(holdTime);
    // A holdLeft or progress below 0 is let through here: advanceFadeOut and the drawing treat it
    // as 0.
    if (!std::isfinite(holdLeft))
        holdLeft = 0.0f;
    if (!std::isfinite(progress))
        progress = 0.0f;
}

// Returns true in the one step that passes full strength, since fadingIn is cleared there. A zero
// time is replaced by a tiny one to avoid dividing by 0, so the fade completes in the first step
// in which time passes.
bool LoadingTransition::advanceFadeIn(float dt)
{
    const float time = fadeInTime == 0.0f ? 1e-6f : fadeInTime;
    progress += dt / time;
    if (progress <= 1.0f)
        return false;
    progress = 1.0f;
    fadingIn = false;
    // Without a fade-out time the hold is dropped as well. An overlay is then removed by update,
    // while the main transition stays at full strength until another call changes it.
    if (holding && fadeOutTime == 0.0f)
        holding = false;
    return true;
}

void LoadingTransition::advanceFadeOut(float dt)
{
    // A long frame, such as one spent loading, may take at most 0.1 s off the hold or the fade, so
    // the fade-out stays visible. With a fade-out of 0.5 s, a frame of 2 s lowers progress from 1
    // to 0.8, not to 0.
    const float step = std::min(dt, 0.1f);
    if (holdLeft > 0.0f)
        holdLeft -= step;
    if (holdLeft > 0.0f)
        return;
    // The step that ends the hold also starts the fade, with its full length: whatever the hold
    // did not use is not subtracted.
    holdLeft = 0.0f;
    const float time = fadeOutTime == 0.0f ? 1e-6f : fadeOutTime;
    progress -= step / time;
    if (progress <= 0.0f) {
        holding = false;
        progress = 0.0f;
    }
}

// ---- the loading screen ---------------------------------------------------------------------

LoadingScreen::LoadingScreen(LevelManager* levelManager) : m_levelManager(levelManager)
{
    // The game starts behind the splash.
    m_transition.textureNames[0] = kSplashPath;
    m_transition.progress = 1.0f;
    // Without a driver this leaves the pictures null; a type 1 transition tries again when it is
    // drawn.
    resolveTextures(m_transition);
}

LoadingScreen::~LoadingScreen() = default;

video::IVideoDriver* LoadingScreen::driver() const
{
    IrrlichtDevice* device = getGameDevice();
    return device ? device->getVideoDriver() : nullptr;
}

video::ITexture* LoadingScreen::fetch(const char* path) const
{
    video::IVideoDriver* d = driver();
    if (!d || !path || !*path)
        return nullptr;
    // The start-up's pictures are only ever drawn at their size or larger, where no smaller
    // copy is sampled: they are made without, which on a software renderer also spares the
    // start-up the compile of the copies' drawing.
    if (std::strcmp(path, kSplashPath) != 0 && std::strcmp(path, kAttributionsPath) != 0)
        return d->getTexture(path);
    // The flag belongs to the driver and applies to every texture made later, so its old value is
    // put back right after the load.
    const bool mipMaps = d->getTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS);
    d->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, false);
    video::ITexture* texture = d->getTexture(path);
    d->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, mipMaps);
    return texture;
}

float LoadingScreen::frameTime() const
{
    // Without a clock nothing can fade: every fade ends at once.
    if (!m_services.frameTime)
        return 1000.0f;
    // A bad reading from the clock stands still for one frame instead of running the fades
    // backwards or spoiling progress.
    return finiteOrZero(m_services.frameTime());
}

// A name with a dot is a file; any other name asks for a render target by the word it contains.
// Depth is tested before screen, so "ScreenDepth" gets the depth target. A name with neither word,
// or a target that is not there, gives the transparent picture.
video::ITexture* LoadingScreen::resolveTexture(const core::stringc& name)
{
    if (name.empty())
        return nullptr;
    if (name.findFirst('.') >= 0)
        return fetch(name.c_str());
    video::ITexture* target = nullptr;
    if (m_services.renderTarget) {
        if (name.find("depth") >= 0 || name.find("Depth") >= 0)
            target = m_services.renderTarget(true);
        else if (name.find("screen") >= 0 || name.find("Screen") >= 0)
            target = m_services.renderTarget(false);
    }
    return target ? target : fetch(kTransparentPath);
}

void LoadingScreen::resolveTextures(LoadingTransition& transition)
{
    // A shader samples every layer it names: a picture that fails to load is the transparent
    // one there, never an empty unit showing whatever was bound last.
    const bool shader = transition.type >= 3;
    for (int i = 0; i < LoadingTransition::kTextureCount; ++i) {
        transition.textures[i] = resolveTexture(transition.textureNames[i]);
        if (shader && !transition.textures[i] && !transition.textureNames[i].empty())
            transition.textures[i] = fetch(kTransparentPath);
    }
}

// All transitions move by the same dt, read once. A transition does one thing per call: the hold
// starts counting in the call after the one that completed the fade-in, and fadeFinishedEvent has
// fired by then.
void LoadingScreen::update()
{
    const float dt = frameTime();
    const bool clock = static_cast<bool>(m_services.frameTime);
    auto advance = [this, dt, clock](LoadingTransition& t) {
        if (t.fadingIn) {
            if (t.advanceFadeIn(dt))
                fadeFinishedEvent.fire();
        } else if (t.holding) {
            // The 1000 s that frameTime reports without a clock would be cut to 0.1 s by
            // advanceFadeOut, and the hold would drag on over many calls; so the end state is set
            // directly.
            if (!clock) {
                t.holdLeft = 0.0f;
                t.progress = 0.0f;
                t.holding = false;
            } else {
                t.advanceFadeOut(dt);
            }
        }
    };
    advance(m_transition);
    for (std::size_t i = 0; i < m_overlays.size();) {
        advance(m_overlays[i]);
        // After an erase the next overlay has moved to index i, so i only advances when nothing
        // was removed.
        if (!m_overlays[i].fadingIn && !m_overlays[i].holding)
            m_overlays.erase(m_overlays.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    noteSceneImage();
}

// The effect handler keeps the scene image for one frame at a time: every frame that shows a
// transition over the scene asks for it again.
void LoadingScreen::noteSceneImage()
{
    if (!m_services.sceneImageVisible)
        return;
    auto needsScene = [](const LoadingTransition& t) { return t.progress > 0.0f && t.type >= 9 && t.type <= 14; };
    // The scene-image transitions draw the whole frame, opaque once at full strength.
    auto covers = [&needsScene](const LoadingTransition& t) { return needsScene(t) && shaderValue(t) >= 1.0f; };
    bool scene = needsScene(m_transition);
    bool covered = covers(m_transition);
    for (const LoadingTransition& t : m_overlays) {
        scene = scene || needsScene(t);
        covered = covered || covers(t);
    }
    // With no transition that needs the scene image nothing is reported at all, not even false.
    if (scene)
        m_services.sceneImageVisible(covered);
}

// Drawing moves no progress, so it may happen more than once for an update. The sweep also catches
// overlays whose flags were cleared other than in update's own loop.
void LoadingScreen::updateFades()
{
    draw();
    noteSceneImage();
    // Erased in place: the list keeps its storage, so a steady frame allocates nothing.
    m_overlays.erase(std::remove_if(m_overlays.begin(), m_overlays.end(),
                                    [](const LoadingTransition& o) { return !o.fadingIn && !o.holding; }),
                     m_overlays.end());
}

// Hides everything without firing fadeFinishedEvent. The main record keeps its type, times and
// pictures, which queueLevelChange and queueCheckpointRestart copy when they need a transition.
void LoadingScreen::reset()
{
    m_transition.progress = 0.0f;
    m_transition.holdLeft = 0.0f;
    m_transition.fadingIn = false;
    m_transition.holding = false;
    m_overlays.clear();
}

// Replaces the whole record, progress and flags included. The pictures are looked up again by
// name, so the pointers in the argument do not count.
void LoadingScreen::setTransition(const LoadingTransition& transition)
{
    m_transition = transition;
    m_transition.sanitizeTimes();
    resolveTextures(m_transition);
}

// Without a clock a fade would never move: it ends the moment it starts, so the level-event
// queue never waits on it.
void LoadingScreen::startIntro()
{
    m_transition.progress = 0.0f;
    m_transition.fadingIn = true;
    if (!m_services.frameTime)
        update();
}

// Jumps to full strength whatever progress was. fadingIn is left alone and update serves it first,
// so an intro still running is completed, with its event, before the hold begins to count.
void LoadingScreen::startOutro()
{
    m_transition.progress = 1.0f;
    m_transition.holding = true;
    m_transition.holdLeft = m_transition.holdTime;
    if (!m_services.frameTime)
        update();
}

// An overlay request goes to the list, any other to the main transition. In both places a
// transition of the same type that is full or still fading in is kept and only has its hold
// renewed, so repeated requests do not restart the fade.
void LoadingScreen::runTransition(const LoadingTransition& request)
{
    LoadingTransition r = request;
    r.sanitizeTimes();
    if (r.overlay == 1) {
        for (LoadingTransition& o : m_overlays) {
            if (o.type != r.type)
                continue;
            if (o.isFull() || o.fadingIn) {
                // The new fade-out time is taken unless the hold has already run out, when the
                // overlay is about to fade at its old speed.
                if (!(o.holdLeft <= 0.0f && o.holding))
                    o.fadeOutTime = r.fadeOutTime;
                o.holdLeft = r.holdTime;
                return;
            }
            // This overlay is already fading out, and a request without fade-in and hold has
            // nothing to add. Any other request goes on and may put a second overlay of the same
            // type beside it.
            if (r.fadeInTime == 0.0f && r.holdTime == 0.0f)
                return;
        }
        // A request without a fade-in time can renew an overlay that is showing, but it creates
        // none.
        if (r.fadeInTime == 0.0f)
            return;
        r.progress = 0.0f;
        r.fadingIn = r.intro;
        r.holding = true;
        r.holdLeft = r.holdTime;
        resolveTextures(r);
        m_overlays.push_back(r);
        // Overlays are drawn in list order, so a higher type lies on top; the stable sort keeps
        // equal types in the order they were added.
        std::stable_sort(m_overlays.begin(), m_overlays.end(),
                         [](const LoadingTransition& a, const LoadingTransition& b) { return a.type < b.type; });
        return;
    }
    // Times and pictures of the running transition stay as they were; only the remaining hold is
    // taken from the request.
    if (m_transition.type == r.type && (m_transition.isFull() || m_transition.fadingIn)) {
        m_transition.holdLeft = r.holdTime;
        return;
    }
    m_transition.overlay = r.overlay;
    m_transition.type = r.type;
    m_transition.fadeInTime = r.fadeInTime;
    m_transition.fadeOutTime = r.fadeOutTime;
    m_transition.holdTime = r.holdTime;
    m_transition.splitProgress = r.splitProgress;
    for (int i = 0; i < LoadingTransition::kTextureCount; ++i)
        m_transition.textureNames[i] = r.textureNames[i];
    resolveTextures(m_transition);
    m_transition.progress = 0.0f;
    m_transition.fadingIn = r.intro;
    m_transition.holding = true;
    m_transition.holdLeft = r.holdTime;
}

// Tells whether the main transition is still moving or holding, not whether it is visible: one
// resting at full strength answers false, and overlays are not looked at.
bool LoadingScreen::isTransitionActive() const { return m_transition.fadingIn || m_transition.holding; }

bool LoadingScreen::isFullyFaded() const { return m_transition.isFull() && !isOverlayTransition(); }

bool LoadingScreen::isFadeVisible() const { return std::fabs(m_transition.progress) > kNear && !isOverlayTransition(); }

// False as soon as the overlay has begun to fade out, where isOverlayTransitionActive stays true
// until the fade has ended.
bool LoadingScreen::isOverlayTransitionShowing(int type) const
{
    return std::any_of(m_overlays.begin(), m_overlays.end(),
                       [type](const LoadingTransition& o) { return o.type == type && (o.isFull() || o.fadingIn); });
}

bool LoadingScreen::isOverlayTransitionActive(int type) const
{
    return std::any_of(m_overlays.begin(), m_overlays.end(),
                       [type](const LoadingTransition& o) { return o.type == type && (o.fadingIn || o.holding); });
}

// The records keep plain texture pointers, so this has to run whenever the pictures or render
// targets behind the names have been replaced.
void LoadingScreen::reloadTransitionTextures()
{
    resolveTextures(m_transition);
    for (LoadingTransition& o : m_overlays)
        resolveTextures(o);
}

// ---- level changes --------------------------------------------------------------------------

namespace {

// The cast gives null both without a level info and for an object of another class; the path is
// then simply not noted.
void noteTargetLevel(LevelManager* levels, const char* path)
{
    if (auto* info = dynamic_cast<LevelInfo*>(levels->getLevelInfo()))
        info->setTargetLevelPath(path);
}

} // namespace

// Queues a whole level change: fade in, unload, the optional clearing steps, load, fade out. The
// order matters, as the unload must happen behind the picture and the load before it goes away.
// Returns 0 once queued and -1 when refused. Without a transition of the caller's the main one is
// copied.
int LoadingScreen::queueLevelChange(const LoadingTransition* transition, const char* path, bool clearMenus,
                                    bool discardCheckpoint)
{
    if (!m_levelManager || !path)
        return -1;
    // Checked before anything is altered, so a refused call leaves the target path and the load
    // progress of the pending change untouched.
    if (m_levelManager->isLevelChangePending()) {
        logConcat("ERROR: Attempting to queue a 2nd load level event", path);
        return -1;
    }
    m_targetLevelPath = path;
    noteTargetLevel(m_levelManager, path);
    LoadingTransition t = transition ? *transition : m_transition;
    t.sanitizeTimes();
    // drawStickers reads this progress, and the counts of the previous load would show a full wall
    // at once.
    m_levelManager->resetLoadProgress();
    t.intro = true;
    m_levelManager->queueTransition(t);
    m_levelManager->queueUnloadLevel(true);
    if (discardCheckpoint)
        m_levelManager->queueClearCheckpoint();
    if (clearMenus)
        m_levelManager->queueClearMenus();
    m_levelManager->queueLoadLevel(path, false, discardCheckpoint);
    // The same record serves both ends, so the closing request has the type of the opening one.
    t.intro = false;
    // drawStickers spends a hold on clearing the sticker wall; this gives it half a second.
    if (t.type == 2)
        t.holdTime = 0.5f;
    m_levelManager->queueTransition(t);
    return 0;
}

// Queues no fade in before the unload, only a closing one made from the default transition with
// the gradient picture. Unlike queueLevelChange it does not ask whether a change is already
// pending and leaves the load progress alone.
int LoadingScreen::queueLevelSwitch(const char* path, bool full)
{
    if (!m_levelManager || !path)
        return -1;
    m_targetLevelPath = path;
    noteTargetLevel(m_levelManager, path);
    m_levelManager->queueUnloadLevel(full);
    m_levelManager->queueLoadLevel(path, false, false);
    LoadingTransition t = m_defaultTransition;
    t.intro = false;
    t.setTextureName(0, kGradientPath);
    m_levelManager->queueTransition(t);
    return 0;
}

// Puts the restart between two copies of the main transition, one fading in and one closing.
// Overlay is set to 0 so that both are handled as main transitions.
int LoadingScreen::queueCheckpointRestart()
{
    if (!m_levelManager)
        return -1;
    LoadingTransition t = m_transition;
    t.intro = true;
    t.overlay = 0;
    m_levelManager->queueTransition(t);
    m_levelManager->queueRestartFromCheckpoint();
    t.intro = false;
    m_levelManager->queueTransition(t);
    return 0;
}

// Queues one closing transition with the same time for both directions and no hold. The other
// picture slots are emptied so that no default picture is drawn along, and an unusable duration
// becomes 0.
void LoadingScreen::startFade(int type, float duration, const char* textureName)
{
    if (!m_levelManager)
        return;
    LoadingTransition t;
    t.intro = false;
    t.type = type;
    t.fadeInTime = t.fadeOutTime = duration;
    t.holdTime = 0.0f;
    t.overlay = 0;
    for (int i = 0; i < LoadingTransition::kTextureCount; ++i)
        t.textureNames[i] = "";
    t.textureNames[0] = textureName ? textureName : "";
    t.sanitizeTimes();
    m_levelManager->queueTransition(t);
}

// ---- drawing --------------------------------------------------------------------------------

void LoadingScreen::setSplashOpacity(float opacity)
{
    // std::clamp would hand a NaN straight through, so that is sorted out first; an infinite
    // opacity also becomes 0.
    m_splashOpacity = std::isfinite(opacity) ? std::clamp(opacity, 0.0f, 1.0f) : 0.0f;
}

// Gives the smallest 16:9 rectangle, centred on the window, that covers all of it; the corners may
// lie outside the window.
core::rectf LoadingScreen::coverRect(core::dimension2du window)
{
    const float w = static_cast<float>(window.Width), h = static_cast<float>(window.Height);
    core::rectf r(0.0f, 0.0f, w, h);
    if (w <= 0.0f || h <= 0.0f)
        return r;
    const float aspect = w / h;
    if (aspect < kWide) {
        // For 1024 x 768 the picture has to be 1365.3 wide, so each side gets (1.3333 - 1) / 2 *
        // 1024 = 170.7 and X runs from -170.7 to 1194.7.
        const float side = (kWide / aspect - 1.0f) / 2.0f * w;
        r.UpperLeftCorner.X -= side;
        r.LowerRightCorner.X += side;
    } else if (aspect > kWide) {
        // For 2000 x 900 the overhang is (1.25 - 1) / 2 * 900 = 112.5 above and below.
        const float side = (aspect / kWide - 1.0f) / 2.0f * h;
        r.UpperLeftCorner.Y -= side;
        r.LowerRightCorner.Y += side;
    }
    return r;
}

// The reverse view of coverRect: which part of the picture the window shows. For 1024 x 768 that
// is U from 170.7 / 1365.3 = 0.125 to 0.875 and V from 0 to 1. An empty window gets the whole
// picture.
core::rectf LoadingScreen::coverTextureCoords(core::dimension2du window)
{
    const core::rectf cover = coverRect(window);
    const float cw = cover.getWidth(), ch = cover.getHeight();
    if (cw <= 0.0f || ch <= 0.0f)
        return {0.0f, 0.0f, 1.0f, 1.0f};
    return {-cover.UpperLeftCorner.X / cw, -cover.UpperLeftCorner.Y / ch,
            (static_cast<float>(window.Width) - cover.UpperLeftCorner.X) / cw,
            (static_cast<float>(window.Height) - cover.UpperLeftCorner.Y) / ch};
}

// The first 5 % reveal nothing. During a load the curve starts fast and slows down, during a hold
// it is straight: a fraction of 0.525 gives t = 0.5, hence 0.75 or 0.5.
float LoadingScreen::stickerReveal(float fraction, bool holdingWithHold)
{
    const float t = std::clamp((fraction - 0.05f) / 0.95f, 0.0f, 1.0f);
    return holdingWithHold ? t : t * (2.0f - t);
}

// Turns a rising value into two pulses, one from 0 to 0.4 and one from 0.4 to 1, each going from 0
// up to 1 and back: 0.1 and 0.3 both give 0.5. Exactly 1 lies in neither half-open range and comes
// back unchanged.
float LoadingScreen::applyProgressCurve(float value, bool holdingNotFadingIn)
{
    static const float keys[] = {0.0f, 0.4f, 1.0f};
    for (int s = 0; s < 2; ++s) {
        const float from = keys[s], to = keys[s + 1];
        if (!(value >= from && value < to))
            continue;
        value = 2.0f * std::clamp((value - from) / (to - from), 0.0f, 1.0f);
        // While holding, the second pulse stays up once it has peaked: 0.85 gives 1.5, cut to 1,
        // where it would otherwise fall to 0.5.
        if (holdingNotFadingIn && s == 1)
            value = std::min(value, 1.0f);
        if (value > 1.0f)
            value = 2.0f - value;
        return value;
    }
    return value;
}

void LoadingScreen::draw()
{
    if (getGameDevice()) {
        const u32 now = runState().getRealTimeMs();
        // The unsigned difference stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms. A gap above one second counts as no time at all.
        const u32 gap = now - m_lastRealTime;
        m_realFrameTime = gap > 1000u ? 0.0f : static_cast<float>(gap) * 0.001f;
        m_lastRealTime = now;
    }
    drawTransition(m_transition);
    for (LoadingTransition& o : m_overlays)
        if (o.progress > 0.0f)
            drawTransition(o);
}

void LoadingScreen::drawTransition(LoadingTransition& t)
{
    if (t.progress <= 0.0f)
        return;
    switch (t.type) {
    case 0:
        // A black switch shows and hides at once.
        t.fadeInTime = t.fadeOutTime = 0.0f;
        drawFullscreenImage(t, fetch(kBlackPath), 0xffffffff, true);
        break;
    case 1:
        // Covers a picture that could not be loaded earlier or whose name was changed since.
        if (!t.textures[0] && !t.textureNames[0].empty())
            t.textures[0] = resolveTexture(t.textureNames[0]);
        drawFullscreenImage(t, t.textures[0], 0xffffffff, true);
        break;
    case 2: drawLoadingBackground(t); break;
    default: drawShaderTransition(t); break;
    }
}

// Progress becomes the alpha, cut to a whole number, so 0.5 draws with 127; the tint supplies only
// the colour.
void LoadingScreen::drawFullscreenImage(const LoadingTransition& t, video::ITexture* texture, u32 tint, bool filtered)
{
    video::IVideoDriver* d = driver();
    if (!d || !texture)
        return;
    video::SColor colour(tint);
    colour.setAlpha(static_cast<u32>(std::clamp(t.progress, 0.0f, 1.0f) * 255.0f));
    const video::SColor corners[4] = {colour, colour, colour, colour};
    const core::rectf cover = coverRect(d->getScreenSize());
    // Rounded outwards, so no uncovered strip is left at a window edge.
    const core::recti dest(
        static_cast<s32>(std::floor(cover.UpperLeftCorner.X)), static_cast<s32>(std::floor(cover.UpperLeftCorner.Y)),
        static_cast<s32>(std::ceil(cover.LowerRightCorner.X)), static_cast<s32>(std::ceil(cover.LowerRightCorner.Y)));
    const core::dimension2du size = texture->getOriginalSize();
    const core::recti source(0, 0, static_cast<s32>(size.Width), static_cast<s32>(size.Height));
    Material2DChange change(d);
    if (filtered) {
        // Clamping keeps the filter from blending in texels of the opposite edge along the border.
        for (video::SMaterialLayer& layer : change.material().TextureLayer) {
            layer.BilinearFilter = true;
            layer.TrilinearFilter = false;
            layer.TextureWrapU = video::ETC_CLAMP_TO_EDGE;
            layer.TextureWrapV = video::ETC_CLAMP_TO_EDGE;
        }
    }
    d->draw2DImage(texture, dest, source, nullptr, corners, true);
}

void LoadingScreen::drawLoadingBackground(LoadingTransition& t)
{
    drawFullscreenImage(t, fetch(kGradientPath), 0xffefefef, true);
    drawStickers(t);
}

void LoadingScreen::loadStickerTextures()
{
    m_stickerTextures.clear();
    if (!m_services.caughtStickerPaths)
        return;
    // Pictures that fail to load are left out, so the list holds no null and drawStickers can
    // index it freely.
    for (const std::string& path : m_services.caughtStickerPaths())
        if (video::ITexture* texture = fetch(path.c_str()))
            m_stickerTextures.push_back(texture);
}

// Draws a wall of stickers that fills as the level loads and empties as the hold runs down.
// Textures, tiles and the order of appearance are made once per showing and kept until the wall is
// no longer shown.
void LoadingScreen::drawStickers(LoadingTransition& t)
{
    m_shownStickers = 0;
    const bool holdRanOut = t.holdLeft <= 0.0f && t.holding;
    // During the fade-in the wall is thrown away, which makes the next showing load the caught
    // stickers and shuffle again.
    if (!(t.isFull() || holdRanOut)) {
        m_tiles.clear();
        m_order.clear();
        return;
    }
    float fraction = 0.0f;
    if (const LevelLoadProgress* progress = m_levelManager ? m_levelManager->getLevelLoadProgress() : nullptr) {
        const float expected = static_cast<float>(progress->expectedCount);
        if (expected > 0.0f)
            fraction = std::min(static_cast<float>(progress->loadedCount) / expected, 1.0f);
    }
    // A hold replaces the load's share with the share of hold time left: 0.125 s of 0.5 s gives
    // 0.25. Without a hold time this is skipped, which also avoids dividing by 0.
    const bool holdingWithHold = t.holding && t.holdTime != 0.0f;
    if (holdingWithHold)
        fraction = t.holdLeft / t.holdTime;

    video::IVideoDriver* d = driver();
    if (!d)
        return;
    const core::dimension2du screen = d->getScreenSize();
    const core::dimension2di tile = scaleSizeToScreen(170, 170);
    const core::dimension2di step = scaleSizeToScreen(165, 155);
    if (m_tiles.empty()) {
        loadStickerTextures();
        if (!m_stickerTextures.empty() && step.Width > 0 && step.Height > 0) {
            // Odd rows start half a step to the left and need the extra column. With a step of 165
            // and a tile of 170 on a width of 1920 there are 11 + 2 = 13 columns; with 12, an odd
            // row would end at 1903.
            const int columns = static_cast<int>(screen.Width) / step.Width + 2;
            const int rows = static_cast<int>(screen.Height) / step.Height + 1;
            for (int c = 0; c < columns; ++c)
                for (int r = 0; r < rows; ++r) {
                    const int x = c * step.Width - (r % 2 ? step.Width / 2 : 0), y = r * step.Height;
                    m_tiles.emplace_back(x, y, x + tile.Width, y + tile.Height);
                }
            m_order.resize(m_tiles.size());
            for (std::size_t i = 0; i < m_order.size(); ++i)
                m_order[i] = static_cast<int>(i);
            // The Game's generator: each showing reveals the wall in a new order.
            for (std::size_t i = m_order.size(); i > 1; --i)
                std::swap(m_order[i - 1],
                          m_order[static_cast<std::size_t>(randomIntBetween(0, static_cast<int>(i) - 1))]);
        }
    }
    const u32 alpha = static_cast<u32>(std::clamp(t.progress, 0.0f, 1.0f) * 255.0f);
    if (m_tiles.empty() || m_stickerTextures.empty() || alpha == 0 || fraction < 0.05f)
        return;
    const float reveal = stickerReveal(fraction, holdingWithHold);
    const float sw = static_cast<float>(screen.Width), sh = static_cast<float>(screen.Height);
    const core::rectf inside(-0.05f * sw, -0.05f * sh, 1.05f * sw, 1.05f * sh);
    const video::SColor colour(alpha, 255, 255, 255);
    const video::SColor corners[4] = {colour, colour, colour, colour};
    // At least 1, as a single tile would otherwise divide 0 by 0.
    const float last = static_cast<float>(std::max<std::size_t>(m_order.size() - 1, 1));
    for (std::size_t k = 0; k < m_order.size(); ++k) {
        // The factor lets the last tile appear at a reveal of 0.9, before the end. With 101 tiles,
        // a reveal of 0.5 shows k = 0 to 55.
        if (static_cast<float>(k) / last * 0.9f > reveal)
            continue;
        const int index = m_order[k];
        const core::recti& r = m_tiles[static_cast<std::size_t>(index)];
        const bool onScreen = inside.isPointInside(core::vector2df(static_cast<float>(r.UpperLeftCorner.X),
                                                                   static_cast<float>(r.UpperLeftCorner.Y)))
                              || inside.isPointInside(core::vector2df(static_cast<float>(r.LowerRightCorner.X),
                                                                      static_cast<float>(r.LowerRightCorner.Y)));
        if (!onScreen)
            continue;
        // Chosen by the tile's place, not by k, so neighbouring tiles follow the list's order
        // however the wall was shuffled.
        video::ITexture* sticker = m_stickerTextures[static_cast<std::size_t>(index) % m_stickerTextures.size()];
        const core::dimension2du size = sticker->getOriginalSize();
        d->draw2DImage(sticker, r, core::recti(0, 0, static_cast<s32>(size.Width), static_cast<s32>(size.Height)),
                       nullptr, corners, true);
        ++m_shownStickers;
    }
}

// Computes the strength a shader gets. With splitProgress the value runs one way through both
// halves: a progress of 0.6 gives 0.3 while fading in and 0.7 while holding or fading out. The
// curve, if chosen, is applied after that.
float LoadingScreen::shaderValue(const LoadingTransition& t)
{
    float value = std::clamp(t.progress, 0.0f, 1.0f);
    if (t.splitProgress) {
        if (t.fadingIn)
            value = std::min(value * 0.5f, 0.5f);
        else if (t.holding)
            value = std::clamp(0.5f + (1.0f - value) * 0.5f, 0.5f, 1.0f);
        else
            value = 0.0f;
    }
    if (t.curve == 1)
        value = applyProgressCurve(value, t.holding && !t.fadingIn);
    return value;
}

void LoadingScreen::drawShaderTransition(LoadingTransition& t)
{
    if (!m_services.drawShaderTransition)
        return;
    LoadingScreenServices::ShaderDraw draw;
    draw.type = t.type;
    draw.textures = t.textures;
    draw.value = shaderValue(t);
    draw.direction = t.fadingIn ? 0 : 1;
    draw.parameter = static_cast<float>(t.shaderParameter);
    // Looked up at every draw, so the shader follows the variable as it changes. If the context or
    // the variable is gone, the record's own parameter stays in place.
    if (t.variable.isSet()) {
        SceneObject* context = t.variableContext.get();
        if (auto* variable = dynamic_cast<VariableObject*>(
                context ? resolveObjectReferenceQuiet(context, t.variable, SOT_VARIABLE) : nullptr))
            draw.parameter = variable->getValue();
    }
    // The same range of types as in noteSceneImage; the two must change together, or the scene
    // image is drawn without having been asked for.
    draw.sceneImage = t.type >= 9 && t.type <= 14;
    video::IVideoDriver* d = driver();
    // Types below 9 show pictures, which are cropped to the window as in coverRect; for the others
    // uv keeps its default.
    if (d && t.type < 9)
        draw.uv = coverTextureCoords(d->getScreenSize());
    m_services.drawShaderTransition(draw);
}

void LoadingScreen::refreshWindowCaption()
{
    if (Settings* settings = Settings::getInstance())
        settings->updateWindowCaption(getGameDevice());
}

// Shows a complete frame with its own beginScene and endScene, so it must not be called while
// another scene is being drawn. The cursor is hidden and stays so afterwards.
void LoadingScreen::renderSplashFrame()
{
    IrrlichtDevice* device = getGameDevice();
    video::IVideoDriver* d = driver();
    if (!device || !d)
        return;
    // Without this service drawing counts as allowed.
    if (m_services.canDrawSplash && !m_services.canDrawSplash())
        return;
    if (gui::ICursorControl* cursor = device->getCursorControl())
        cursor->setVisible(false);
    runState().showFrameBeforeDrawing();
    d->beginScene(true, true, video::SColor(0xff000000));
    drawSplash();
    d->endScene();
}

void LoadingScreen::drawSplash()
{
    video::ITexture* splash = fetch(kSplashPath);
    LoadingTransition t;
    t.progress = m_splashOpacity;
    drawFullscreenImage(t, splash, 0xffffffff, false);
    video::IVideoDriver* d = driver();
    // The credits are drawn without vertex colours and so cannot fade along; they wait until the
    // splash is fully opaque.
    if (!d || !splash || std::fabs(m_splashOpacity - 1.0f) > kNear)
        return;
    // Asks the loaded texture for its name, so the credits only accompany a splash picture whose
    // path contains this word.
    if (core::stringc(splash->getName().getPath().c_str()).find("LoadingSplash") < 0)
        return;
    video::ITexture* credits = fetch(kAttributionsPath);
    if (!credits)
        return;
    const core::dimension2du screen = d->getScreenSize();
    const core::dimension2di box = scaleSizeToScreen(400, 200);
    const core::dimension2di margin = scaleSizeToScreen(50, 50);
    // The box is anchored at the lower right corner. On 1920 x 1080 with unscaled sizes it reaches
    // from (1470, 830) to (1870, 1030).
    const s32 right = static_cast<s32>(screen.Width) - margin.Width;
    const s32 bottom = static_cast<s32>(screen.Height) - margin.Height;
    const core::dimension2du size = credits->getOriginalSize();
    d->draw2DImage(credits, core::recti(right - box.Width, bottom - box.Height, right, bottom),
                   core::recti(0, 0, static_cast<s32>(size.Width), static_cast<s32>(size.Height)), nullptr, nullptr,
                   true);
}
