#include "gui/TimerSticker.h"

#include "core/Random.h"
#include "core/RunState.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "core/util/ScreenUtils.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIScreen.h"
#include "gui/HudScreenInterface.h"
#include "gui/ScreenManager.h"
#include "sound/SoundManager.h"

#include <IGUIEnvironment.h>
#include <ISceneNode.h>
#include <IVideoDriver.h>

#include <cmath>
#include <cstring>
#include <cwchar>
#include <set>

using namespace irr;

namespace {

// Paths refused once are not reported again (every frame would otherwise repeat the line).
std::set<std::string, std::less<>>& refusedPictures()
{
    static std::set<std::string, std::less<>> refused;
    return refused;
}
std::set<std::string, std::less<>>& refusedSounds()
{
    static std::set<std::string, std::less<>> refused;
    return refused;
}

bool isSet(const std::string& text) { return !text.empty(); }

f32 fractionOf(f32 value) { return value - std::floor(value); }

// A sound event of the banks: a bare name (the sound system puts "event:/" in front) or an
// "event:/" path; no other bank path, file or drive.
bool isEventName(const std::string& name)
{
    if (name.compare(0, 7, "event:/") == 0)
        return true;
    return name.find(':') == std::string::npos && name.find('\\') == std::string::npos && name[0] != '/';
}

ScreenManager* screens() { return ScreenManager::getInstance(); }

bool isGameBlocked(ScreenManager* manager)
{
    if (!manager)
        return false;
    ScreenServices& services = manager->getServices();
    return services.isGameBlocked ? services.isGameBlocked() : manager->isGameBlockedByScreen();
}

} // namespace

TimerStickerServices& timerStickerServices()
{
    static TimerStickerServices services;
    return services;
}

TimerSticker::TimerSticker()
{
    m_label.reserve(16);
    currentPath.reserve(greenPath.size() + 8);
}

TimerSticker::~TimerSticker()
{
    setTextElement(nullptr);
    stopSounds();
}

void TimerSticker::setTextElement(GUIFreeTypeText* text)
{
    if (text == m_text)
        return;
    if (text)
        text->grab();
    if (m_text)
        m_text->drop();
    m_text = text;
    m_labelValue = -2;
}

video::SColor TimerSticker::stageColor(s32 stage)
{
    switch (stage) {
    case STAGE_RED: return video::SColor(255, 230, 40, 30);
    case STAGE_YELLOW: return video::SColor(255, 245, 200, 30);
    default: return video::SColor(255, 60, 200, 60);
    }
}

void TimerSticker::update(bool drawNow, core::recti& area, f32 scale)
{
    // 1. The area about its centre at the given scale.
    area = scaleRectAboutCenter(area, scale, 1.f);

    // 2. A whole second passed since the owner's previous write: player 0's pad rumbles.
    if (rumble && fractionOf(remainingTime) > fractionOf(previousRemaining))
        if (const TimerStickerServices& services = timerStickerServices(); services.rumble)
            services.rumble(kRumbleStrength, kRumbleStrength, kRumbleSeconds);

    // 3. The stage. Without a total the share is no number: the seconds alone choose.
    const std::string* chosen = &greenPath;
    m_stage = STAGE_GREEN;
    m_textColor = video::SColor(0xFFFFFFFF);
    m_tickSpeed = 0.f;
    m_shakeAmplitude = 0;
    const bool haveShare = totalTime > 0.f;
    const f32 share = haveShare ? remainingTime / totalTime : 1.f;
    if ((haveShare && share < 0.3f) || remainingTime < 3.f) {
        m_stage = STAGE_RED;
        if (isSet(redPath)) {
            chosen = &redPath;
            m_shakeAmplitude = kShakeAmplitude;
        }
        m_tickSpeed = 2.f;
    } else if ((haveShare && share < 0.7f) || remainingTime < 7.f) {
        m_stage = STAGE_YELLOW;
        if (isSet(yellowPath))
            chosen = &yellowPath;
        m_tickSpeed = 1.f;
        if (yellowPath.find("Yellow") != std::string::npos)
            m_textColor = video::SColor(0xFF000000);
    }
    // 4. A held countdown shows the green picture with the stage's tempo and colours.
    if (frozen)
        chosen = &greenPath;
    if (currentPath != *chosen)
        currentPath = *chosen;

    // 5. The picture follows the stage file, loaded only when the file changes.
    choosePicture();

    // 6. New jitter offsets when the shake timer ran out.
    if (shakeTimer <= 0.f) {
        shakeX = scaleToScreen(randomIntBetween(-m_shakeAmplitude, m_shakeAmplitude));
        shakeY = scaleToScreen(randomIntBetween(-m_shakeAmplitude, m_shakeAmplitude));
        shakeTimer = kShakeInterval;
    }

    // 7 to 9. The sounds, made lazily, tempo by stage; the first at the node, the second at
    // the listener.
    SoundManager* sound = SoundManager::getInstance();
    ScreenManager* manager = screens();
    if (sound) {
        if (runState().runtimeActive && manager && manager->isUIVisible()) {
            if (!firstSound.isValid() && isSet(firstSoundPath))
                makeSound(firstSound, firstSoundPath);
            if (!secondSound.isValid() && isSet(secondSoundPath))
                makeSound(secondSound, secondSoundPath);
        }
        if (firstSound.isValid()) {
            sound->setEventParameter(firstSound, "Speed", m_tickSpeed, false);
            // A node taken out of the scene counts as not placed.
            if (soundNode && soundNode->getParent())
                sound->set3DAttributesFromNode(firstSound, soundNode);
        }
        if (secondSound.isValid()) {
            sound->setEventParameter(secondSound, "Speed", m_tickSpeed, false);
            core::vector3df position;
            core::vector3df forward;
            const TimerStickerServices& services = timerStickerServices();
            if (services.listener && services.listener(position, forward)) {
                const core::vector3df velocity(0.f, 0.f, 0.f);
                const core::vector3df up(0.f, 1.f, 0.f);
                sound->set3DAttributes(secondSound, &position, &velocity, &forward, &up);
            }
        }
    }

    // 10. Time runs unless the game is held.
    if (!isGameBlocked(manager)) {
        const f32 delta = runState().getDeltaTime();
        shakeTimer -= delta;
        area.UpperLeftCorner.X += shakeX;
        area.LowerRightCorner.X += shakeX;
        area.UpperLeftCorner.Y += shakeY;
        area.LowerRightCorner.Y += shakeY;
        TextureAnimation::update(delta);
    }

    // 11. The journal and the feeding screen hide the sticker and mute its sounds.
    m_seen = !(manager && (manager->isJournalScreenVisible() || manager->isFeedingScreenVisible()));
    if (sound && firstSound.isValid()) {
        const f32 volume = m_seen ? 1.f : 0.f;
        sound->setEventVolume(firstSound, volume);
        if (secondSound.isValid())
            sound->setEventVolume(secondSound, volume);
    }

    // 12. The picture and the label.
    m_drawn = m_seen && drawNow;
    if (m_drawn)
        draw(area, scale);
}

void TimerSticker::choosePicture()
{
    if (currentPath == m_loadedPath && m_pictureLoads > 0)
        return;
    m_loadedPath = currentPath;
    shakeTimer = 0.f;
    ++m_pictureLoads;
    // A path outside the content folders is refused (reported once): the sticker has no picture.
    bool allowed = true;
    if (isSet(currentPath)) {
        allowed = refusedPictures().find(currentPath) == refusedPictures().end();
        if (allowed && !isAllowedContentPath(currentPath.c_str(), "TimerSticker", "stage picture")) {
            refusedPictures().insert(currentPath);
            allowed = false;
        }
    }
    if (allowed)
        loadCached(currentPath);
    else
        static_cast<TextureAnimation&>(*this) = TextureAnimation();
}

void TimerSticker::makeSound(snd::EventInstance& instance, const std::string& path)
{
    if (!isEventName(path)) {
        if (refusedSounds().find(path) == refusedSounds().end() && refusedSounds().insert(path).second)
            logFormat("Warning: TimerSticker plays no sound \"%s\": it is not a sound event name.", path.c_str());
        return;
    }
    SoundManager* sound = SoundManager::getInstance();
    // An unknown event leaves the instance empty and is tried again at the next update; the
    // sound system reports each missing event once.
    instance = sound->createEventInstance(path.c_str());
    if (!instance.isValid())
        return;
    sound->startEvent(instance);
    if (m_soundsPaused)
        sound->setEventPaused(instance, true);
}

void TimerSticker::draw(const core::recti& area, f32 scale)
{
    ScreenManager* manager = screens();
    HudScreenInterface* hud = manager ? manager->getHud() : nullptr;
    if (auto* screen = hud ? dynamic_cast<GUIScreen*>(hud->getElement()) : nullptr) {
        screen->drawTextureAnimationFrame(this, area);
    } else if (video::ITexture* texture = getCurrentTexture()) {
        // Without a HUD (a tool's test, a loading frame) the frame is drawn the same way here.
        gui::IGUIEnvironment* environment = manager ? manager->getEnvironment() : nullptr;
        if (video::IVideoDriver* driver = environment ? environment->getVideoDriver() : nullptr) {
            const video::SColor white(0xFFFFFFFF);
            const video::SColor colors[4] = {white, white, white, white};
            driver->draw2DImage(texture, area, getCurrentFrameRect(), nullptr, colors, true);
        }
    }

    // The label: whole seconds rounded up (2.0 shows 2, 2.01 shows 3), "!" while held. The
    // text is rewritten only when what it shows changes.
    const f32 rounded = remainingTime + 0.99f;
    const s32 seconds = rounded >= 1e9f ? 999999999 : (rounded > -1e9f ? static_cast<s32>(rounded) : -999999999);
    const s32 value = frozen ? -1 : seconds;
    const bool changed = value != m_labelValue;
    if (changed) {
        m_labelValue = value;
        wchar_t digits[16];
        std::swprintf(digits, 16, L"%d", seconds);
        m_label = frozen ? L"!" : digits;
    }
    if (!m_text)
        return;
    m_text->setTextScale(scale);
    m_text->setColor(m_textColor);
    // The element lays its text out again on a new text or rectangle: only on a change.
    if (changed)
        m_text->setText(m_label.c_str());
    if (m_text->getRelativePosition() != area) {
        m_text->setRelativePosition(area);
        m_text->updateAbsolutePosition();
    }
    m_text->draw();
}

bool TimerSticker::isSoundPlaying() const
{
    const SoundManager* sound = SoundManager::getInstance();
    return sound && firstSound.isValid() && sound->isEventPlaying(firstSound);
}

void TimerSticker::setSoundsPaused(bool paused)
{
    m_soundsPaused = paused;
    SoundManager* sound = SoundManager::getInstance();
    if (!sound)
        return;
    if (firstSound.isValid())
        sound->setEventPaused(firstSound, paused);
    if (secondSound.isValid())
        sound->setEventPaused(secondSound, paused);
}

void TimerSticker::stopSounds()
{
    SoundManager* sound = SoundManager::getInstance();
    for (snd::EventInstance* instance : {&firstSound, &secondSound}) {
        if (!instance->isValid())
            continue;
        if (sound) {
            sound->stopEvent(*instance, false);
            sound->releaseEvent(*instance);
        }
        *instance = snd::EventInstance();
    }
}
