#pragma once
// The whole game run by a script: the platform hands the test each end of an input frame,
// the moment between two ticks at which the window system's events arrive in a real run.
#include "app/Game.h"
#include "app/ManagerFactory.h"
#include "core/platform/Platform.h"

#include <IEventReceiver.h>
#include <IrrlichtDevice.h>

#include <functional>
#include <memory>

namespace test {

class ScriptPlatform : public Platform
{
public:
    std::function<void(int frame)> onFrameEnd;
    int frames = 0;
    void endInputFrame() override
    {
        ++frames;
        if (onFrameEnd)
            onFrameEnd(frames);
    }
};

class ScriptFactory : public ManagerFactory
{
public:
    explicit ScriptFactory(ScriptPlatform** out) : out(out) {}
    std::unique_ptr<Platform> createPlatform() override
    {
        auto platform = std::make_unique<ScriptPlatform>();
        *out = platform.get();
        return platform;
    }
    ScriptPlatform** out;
};

inline void postKey(irr::EKEY_CODE code, bool down)
{
    irr::SEvent event{};
    event.EventType = irr::EET_KEY_INPUT_EVENT;
    event.KeyInput.Key = code;
    event.KeyInput.PressedDown = down;
    game.getDevice()->postEventFromUser(event);
}

} // namespace test
