/*
 * Gives sound tests a SoundManager that runs without an audio device and moves only when the test
 * steps it. SetUp points the global sound services at lambdas that read the fixture's members, so
 * a test steers camera and occlusion by assigning those members. makeSound must come before run,
 * which mixes, updates the manager and calls the per-tick hook in that order. TearDown undoes the
 * global state, since the lambdas hold this fixture's address.
 */
#pragma once

#include "common/FrameClock.h"
#include "common/NullDeviceTest.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "sound/SoundManager.h"
#include "sound/SoundServices.h"

#include <IEventReceiver.h>
#include <ILogger.h>
#include <IrrlichtDevice.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace test {

// A sound manager over the device-free mixer with the repository's configuration and the demo
// bank, a camera the test places, a hand-stepped clock and the log lines caught.
class SoundFixture : public NullDeviceTest, public irr::IEventReceiver
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        device()->getLogger()->setLogLevel(irr::ELL_INFORMATION);
        device()->setEventReceiver(this);
        setGameDevice(device());
        soundServices().camera = [this](irr::core::vector3df& position, irr::core::vector3df& forward) {
            if (!m_haveCamera)
                return false;
            position = m_cameraPosition;
            forward = m_cameraForward;
            return true;
        };
        soundServices().occlusionRay = [this](const irr::core::vector3df& from, const irr::core::vector3df& to) {
            // The ray is counted even when no m_rayLevel is set; the level is then 0, a clear
            // line.
            ++m_rays;
            return m_rayLevel ? m_rayLevel(from, to) : 0;
        };
        m_clock.setFrameDelta(0.f);
    }
    void TearDown() override
    {
        // The manager is destroyed while the services and the device are still in place.
        m_sound.reset();
        soundServices() = SoundServices();
        runState().runtimeActive = false;
        setGameDevice(nullptr);
        device()->setEventReceiver(nullptr);
        NullDeviceTest::TearDown();
    }
    bool OnEvent(const irr::SEvent& event) override
    {
        if (event.EventType == irr::EET_LOG_TEXT_EVENT)
            m_log.push_back(event.LogEvent.Text);
        return event.EventType == irr::EET_LOG_TEXT_EVENT;
    }

    // A manager constructed (configuration read); started with its banks when asked.
    SoundManager& makeSound(bool start = true)
    {
        // The new manager is built before the assignment destroys an earlier one, so a second call
        // has both alive for a moment.
        m_sound = std::make_unique<SoundManager>(0);
        m_sound->setOutputType(snd::OutputType::NoSoundManual);
        m_sound->setLoadBanksAtOnce(true);
        if (start)
            m_sound->initAudio();
        return *m_sound;
    }

    // Mixes that many seconds in steps of one tick, running the manager's update per tick.
    void run(float seconds, float tick = 0.05f)
    {
        std::vector<float> buffer;
        // The slack of 1e-4 keeps float error in the sum from adding a tick: 0.1 seconds at 0.05
        // gives exactly two.
        for (float t = 0.f; t < seconds - 1e-4f; t += tick) {
            m_clock.setFrameDelta(tick);
            // At 48000 frames a second a tick of 0.05 is 2400 frames, so the stereo buffer holds
            // 4800 floats.
            const int frames = static_cast<int>(tick * 48000.f);
            buffer.assign(static_cast<size_t>(frames) * 2, 0.f);
            m_sound->getCoreSystem().renderOutput(buffer.data(), frames);
            m_sound->update();
            if (m_perTick)
                m_perTick();
        }
    }

    int countLog(const std::string& part) const
    {
        return static_cast<int>(std::count_if(
            m_log.begin(), m_log.end(), [&part](const std::string& l) { return l.find(part) != std::string::npos; }));
    }

    std::unique_ptr<SoundManager> m_sound;
    FrameClock m_clock;
    std::vector<std::string> m_log;
    bool m_haveCamera = true;
    irr::core::vector3df m_cameraPosition;
    irr::core::vector3df m_cameraForward{0.f, 0.f, 1.f};
    std::function<int(const irr::core::vector3df&, const irr::core::vector3df&)> m_rayLevel;
    std::function<void()> m_perTick;
    int m_rays = 0;
};

} // namespace test
