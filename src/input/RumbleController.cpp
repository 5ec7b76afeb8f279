/*
 * Sums vibration per pad and sends the totals to the motors. Queued requests add their share on
 * each update while they run, and direct levels go straight into the sums. An update moves the
 * sums to the outputs, clears them and drives all four pads, so a tick's levels must be added
 * before it. Pads not in use get 0, which stops their motors.
 */
#include "input/RumbleController.h"

#include "core/platform/Platform.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/GamepadDevice.h"

namespace {
bool validPad(irr::s32 pad) { return pad >= 0 && pad < RumbleController::kPadCount; }
} // namespace

RumbleController::RumbleController(InputManager* manager) : m_manager(manager) { reset(); }

void RumbleController::addRequest(irr::f32 left, irr::f32 right, irr::f32 duration, irr::f32 delay, irr::s32 pad)
{
    RumbleRequest request;
    request.pad = pad;
    request.startLeft = request.endLeft = left;
    request.startRight = request.endRight = right;
    request.duration = duration;
    request.delay = delay;
    queueRequest(request);
}

void RumbleController::addLevels(irr::f32 left, irr::f32 right, irr::s32 pad)
{
    if (!validPad(pad))
        return;
    m_sumLeft[pad] += left;
    m_sumRight[pad] += right;
}

void RumbleController::queueRequest(const RumbleRequest& request)
{
    if (!validPad(request.pad))
        return;
    RumbleRequest& stored = m_requests.emplace_back(request);
    // A caller may queue a request it has used before; the stored copy starts from zero whatever
    // elapsed it carries.
    stored.elapsed = 0.0f;
}

void RumbleController::update(irr::f32 frameDelta)
{
    for (auto it = m_requests.begin(); it != m_requests.end();) {
        RumbleRequest& request = *it;
        // A request without a duration never yields a level; it only waits for its removal.
        const irr::f32 t = request.duration > 0.0f ? (request.elapsed - request.delay) / request.duration : -1.0f;
        if (t >= 0.0f) {
            const irr::f32 e = request.easing ? request.easing(t, request.easingParam) : t;
            m_sumLeft[request.pad] += request.startLeft + (request.endLeft - request.startLeft) * e;
            m_sumRight[request.pad] += request.startRight + (request.endRight - request.startRight) * e;
            if (request.hold)
                m_forceOutput = true;
        }
        // Time is added after the level is taken, so a request without delay plays its start level
        // first. With duration 1 and steps of 0.25 it plays at t = 0, 0.25, 0.5, 0.75 and 1, then
        // goes at elapsed 1.25.
        request.elapsed += frameDelta;
        if (request.elapsed > request.delay + request.duration)
            it = m_requests.erase(it);
        else
            ++it;
    }

    for (irr::s32 pad = 0; pad < kPadCount; ++pad) {
        m_outLeft[pad] = m_sumLeft[pad];
        m_outRight[pad] = m_sumRight[pad];
        m_sumLeft[pad] = m_sumRight[pad] = 0.0f;
    }

    for (irr::s32 pad = 0; pad < kPadCount; ++pad) {
        bool inUse = isPadInUse(pad);
        // Pad 0 comes first and clears the flag, so a hold request forces only pad 0, whichever
        // pad it names.
        if (m_forceOutput) {
            m_forceOutput = false;
            inUse = true;
        }
        if (!inUse)
            drive(pad, 0.0f, 0.0f);
        else
            drive(pad, m_strength * m_outLeft[pad], m_strength * m_outRight[pad]);
    }
}

bool RumbleController::isPadInUse(irr::s32 pad) const
{
    if (!m_enabled || !m_manager)
        return false;
    const irr::u32 maps = m_manager->getActionMapCountOrZero(0);
    for (irr::u32 i = 0; i < maps; ++i) {
        InputActionMap* map = m_manager->getActionMap(static_cast<irr::s32>(i), 0);
        InputDevice* device = map ? map->getCurrentDevice() : nullptr;
        if (!device || !device->supportsRumble())
            continue;
        const irr::s32 rumblePad = map->getGamepadIndex() != -1 ? map->getGamepadIndex() : map->getJoystickIndex();
        if (rumblePad == pad)
            return true;
    }
    return false;
}

void RumbleController::drive(irr::s32 pad, irr::f32 left, irr::f32 right)
{
    if (Platform* platform = Platform::getInstance())
        platform->setVibration(left, right, pad);
    if (GamepadDevice* gamepad = m_manager ? m_manager->getGamepad() : nullptr)
        gamepad->setVibration(left * kGamepadShare, right * kGamepadShare, pad);
}

// Drops levels added since the last update and drives the pads at once; queued requests stay and
// mix in without aging.
void RumbleController::reset()
{
    for (irr::s32 pad = 0; pad < kPadCount; ++pad)
        m_sumLeft[pad] = m_sumRight[pad] = m_outLeft[pad] = m_outRight[pad] = 0.0f;
    update(0.0f);
}

// Goes straight to the motors and leaves queue and sums alone, so the next update can start them
// again.
void RumbleController::stopAll()
{
    for (irr::s32 pad = 0; pad < kPadCount; ++pad) {
        if (GamepadDevice* gamepad = m_manager ? m_manager->getGamepad() : nullptr)
            gamepad->setVibration(0.0f, 0.0f, pad);
        if (Platform* platform = Platform::getInstance())
            platform->setVibration(0.0f, 0.0f, pad);
    }
}

// The level before m_strength is applied, so it can differ from what the motors got.
irr::f32 RumbleController::getOutputLeft(irr::s32 pad) const { return validPad(pad) ? m_outLeft[pad] : 0.0f; }
irr::f32 RumbleController::getOutputRight(irr::s32 pad) const { return validPad(pad) ? m_outRight[pad] : 0.0f; }
