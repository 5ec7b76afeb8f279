// Any bytes loaded as an XML level with the game's camera objects, then run: every camera of
// the level is pushed on player 0's camera manager and the view blends and animates for a few
// frames with a stand-in player, and the cameras are popped again. Nothing may crash, hang
// or leak, whatever modes, points, clip planes or references the level gives its cameras.
#include "LevelFuzzSupport.h"

#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "camera/CameraServices.h"
#include "content/scene/SceneFileLoader.h"
#include "content/scene/SceneFileWriter.h"
#include "core/RunState.h"
#include "core/Timer.h"
#include "scene/SceneObject.h"

#include <ISceneManager.h>
#include <IrrlichtDevice.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace {

// A frame clock that advances one 60 Hz frame per tick.
class FuzzClock final : public TimerClock
{
public:
    FuzzClock() { runState().gameTimer = &m_timer; }
    void tick()
    {
        m_now += 16667;
        m_timer.update();
    }
    std::int64_t counter() const override { return m_now; }
    std::int64_t frequency() const override { return 1000000; }

private:
    std::int64_t m_now = 1;
    Timer m_timer{0.0f, L"FuzzFrame", *this};
};

struct CameraWorld
{
    CameraWorld()
    {
        fuzz::levelDevice();
        registerCameraTypes();
        runState().runtimeActive = true;
        manager = std::make_unique<CameraManager>(0);
        manager->setRayCaster([](const core::vector3df& from, const core::vector3df& to, core::vector3df& hit) {
            hit = from + (to - from) * 0.5f;
            return true;
        });
        cameraServices().getPlayer = [this](int index) { return index == 0 ? player : nullptr; };
    }
    std::unique_ptr<CameraManager> manager;
    SceneObject* player = nullptr;
    FuzzClock clock;
};

CameraWorld& world()
{
    static CameraWorld w;
    return w;
}

void collectCameras(scene::ISceneNode* node, std::vector<CameraObject*>& out)
{
    for (scene::ISceneNode* child : node->getChildren()) {
        if (auto* camera = dynamic_cast<CameraObject*>(child))
            out.push_back(camera);
        collectCameras(child, out);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    world();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 18))
        return 0;
    CameraWorld& w = world();
    scene::ISceneManager* smgr = fuzz::levelDevice()->getSceneManager();
    w.manager->onLevelLoading();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    SceneFileLoader loader(smgr);
    if (loader.loadXmlScene(bytes, "fuzz.irr", nullptr, nullptr)) {
        auto* player = new SceneObject(smgr->getRootSceneNode(), smgr);
        player->setPosition(core::vector3df(static_cast<f32>(size % 7), 1, static_cast<f32>(size % 5)));
        player->drop();
        w.player = player;
        std::vector<CameraObject*> cameras;
        collectCameras(smgr->getRootSceneNode(), cameras);
        if (cameras.size() > 16)
            cameras.resize(16);
        u32 time = 1000;
        for (CameraObject* camera : cameras) {
            w.manager->pushCamera(camera, nullptr, 1.0f, false);
            for (int i = 0; i < 3; ++i) {
                w.clock.tick();
                time += 16;
                smgr->getRootSceneNode()->OnAnimate(time);
                w.manager->update(1.0f / 60.0f);
            }
        }
        for (CameraObject* camera : cameras)
            w.manager->popCamera(camera);
        w.manager->update(1.0f / 60.0f);
        (void)writeXmlScene(smgr, smgr->getRootSceneNode(), nullptr);
    }
    w.manager->onLevelUnloading();
    w.player = nullptr;
    fuzz::resetScene(smgr);
    return 0;
}
