// The physics debug shader's constants, and where the shader manager hands the callback out: to
// the "Debug_PhysX" program of a driver that has one, to nothing under OpenGL.
#include "render/DebugPhysXShaderCallback.h"
#include "core/DeviceAccess.h"
#include "core/Settings.h"
#include "render/EffectHandler.h"
#include "render/ShaderManager.h"

#include "FakeShaderGpu.h"
#include "RecordingServices.h"
#include "common/NullDeviceTest.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>

#include <gtest/gtest.h>

#include <memory>

using namespace irr;

namespace {

// Sets up a null device, default settings and an effect handler, but no shader manager: a test
// must call build() before debugCallback(), which reads the manager unchecked.
class DebugPhysXShaderCallbackTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        m_settings.load(false);
        Settings::setInstance(&m_settings);
        setGameDevice(device());
        effects = std::make_unique<EffectHandler>(device(), core::dimension2du(1280, 720));
    }
    void TearDown() override
    {
        // The manager was given a plain pointer to the effect handler, so it goes first; the game
        // device and settings are withdrawn only after both are gone.
        manager.reset();
        effects.reset();
        setGameDevice(nullptr);
        Settings::setInstance(nullptr);
        NullDeviceTest::TearDown();
    }
    // Replaces the manager of an earlier call, so callbacks taken from that one must not be used
    // afterwards. The program list is emptied to count this build alone, while gpu.files is kept.
    ShaderManager& build(int driver)
    {
        gpu.driver = driver;
        gpu.programs.clear();
        manager = std::make_unique<ShaderManager>(std::make_unique<FakeGpu>(gpu));
        manager->setEffectHandler(effects.get());
        manager->init();
        return *manager;
    }
    // Null both when no entry has the name and when the entry's callback is of another type.
    DebugPhysXShaderCallback* debugCallback() const
    {
        for (const ShaderEntry& entry : manager->getNamedShaders())
            if (entry.name == "Debug_PhysX")
                return dynamic_cast<DebugPhysXShaderCallback*>(entry.callback);
        return nullptr;
    }
    int programsUsing(const video::IShaderConstantSetCallBack* callback) const
    {
        int count = 0;
        for (const ShaderProgram& program : gpu.programs)
            count += program.callback == callback;
        return count;
    }

    Settings m_settings;
    FakeGpu::State gpu;
    std::unique_ptr<EffectHandler> effects;
    std::unique_ptr<ShaderManager> manager;
};

TEST_F(DebugPhysXShaderCallbackTest, MadeOnEveryDriverAndAttachedOnlyWhereTheProgramExists)
{
    const struct Case
    {
        int driver;
        const char* programFile; // the program source the driver finds, or none
        int attached;
    } cases[] = {
        {5, nullptr, 0},                                 // OpenGL: no GLSL program
        {4, "Content/Shaders/hlsl/Debug_PhysX.hlsl", 1}, // the driver with the physics debugger
    };
    // Files stay in gpu between cases, so the OpenGL case has to run before the one that adds the
    // program source.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        if (c.programFile)
            gpu.files[c.programFile] = "VS:Debug_PhysX\n";
        build(c.driver);
        DebugPhysXShaderCallback* callback = debugCallback();
        ASSERT_NE(callback, nullptr) << "the manager makes it at start";
        EXPECT_EQ(callback->getDriverType(), driver()->getDriverType()) << "the game device's driver";
        EXPECT_EQ(programsUsing(callback), c.attached);
    }
}

TEST_F(DebugPhysXShaderCallbackTest, SendsTheCameraAndTheMatricesOnlyWithAnActiveCamera)
{
    // Made by the test itself, not by a manager, so the reference from new is given back with
    // drop() at the end.
    auto* callback = new DebugPhysXShaderCallback(driver(), smgr());
    RecordingServices services(driver());
    callback->OnSetConstants(&services, 0);
    EXPECT_TRUE(services.values.empty()) << "no camera, no constants";

    // The engine makes a newly added camera the active one, which is what lets the second call
    // send constants. Its position gives the three values expected for mCameraPosition.
    scene::ICameraSceneNode* camera = smgr()->addCameraSceneNode(nullptr, core::vector3df(1.f, 2.f, 3.f));
    camera->updateAbsolutePosition();
    callback->OnSetConstants(&services, 0);

    EXPECT_EQ(services["mCameraPosition"], (std::vector<float>{1.f, 2.f, 3.f}));
    EXPECT_EQ(services["mRadius"], (std::vector<float>{50.f}));
    // The null driver keeps no transformations: only the shape of the matrices is seen here.
    EXPECT_EQ(services["mWorld"].size(), 16u);
    EXPECT_EQ(services["mWorldViewProj"].size(), 16u);
    callback->drop();
}

} // namespace
