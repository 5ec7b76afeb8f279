// A changed setting reaches the scene's objects through the level manager, for as long as both
// the level manager and the settings live.
#include "LevelTestSupport.h"

#include "core/Settings.h"
#include "physics/PhysicsObject.h"
#include "scene/SceneObject.h"

#include <IMeshCache.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <SAnimatedMesh.h>
#include <SMesh.h>
#include <SMeshBuffer.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace irr;

class LevelSettingsTest : public test::LevelFixture
{
protected:
    void SetUp() override
    {
        LevelFixture::SetUp();
        m_settings = std::make_unique<Settings>();
        Settings::setInstance(m_settings.get());
        // Plain objects: no physics bodies behind them.
        runState().runtimeActive = false;
        auto* mesh = new scene::SMesh();
        auto* buffer = new scene::SMeshBuffer();
        for (f32 x : {0.0f, 1.0f, 0.0f})
            buffer->Vertices.push_back(video::S3DVertex(x, x > 0 ? 0.0f : 1.0f, 0, 0, 1, 0, 0xFFFFFFFF, 0, 0));
        buffer->Indices.push_back(0);
        buffer->Indices.push_back(1);
        buffer->Indices.push_back(2);
        buffer->recalculateBoundingBox();
        mesh->addMeshBuffer(buffer);
        buffer->drop();
        mesh->recalculateBoundingBox();
        auto* animated = new scene::SAnimatedMesh(mesh);
        mesh->drop();
        smgr()->getMeshCache()->addMesh("Content/Look/Tri.obj", animated);
        animated->drop();
        m_shadowMap = driver()->addTexture(core::dimension2du(1, 1), "OldShadowMap");
    }
    void TearDown() override
    {
        if (Settings::getInstance() == m_settings.get())
            Settings::setInstance(nullptr);
        m_levels.reset();
        m_settings.reset();
        LevelFixture::TearDown();
    }

    PhysicsObject* physicsObject(scene::ISceneNode* parent)
    {
        auto* object = new PhysicsObject(parent, smgr(), -1);
        object->drop();
        object->setMeshFileName("Content/Look/Tri.obj");
        object->setLayerTexture(0, 4, m_shadowMap);
        return object;
    }
    void change(const char* key) { m_settings->valueChanged.fire(key, SettingValue()); }

    std::unique_ptr<Settings> m_settings;
    video::ITexture* m_shadowMap = nullptr;
};

// A shadow setting reaches every physics object of the scene, nested ones too: without shadows
// to draw, each lets go of the shadow map in its shadow layer. Another setting leaves it.
TEST_F(LevelSettingsTest, AShadowSettingReachesEveryPhysicsObjectOfTheScene)
{
    makeLevels(false);
    auto* folder = new SceneObject(smgr()->getRootSceneNode(), smgr(), -1);
    folder->drop();
    PhysicsObject* top = physicsObject(smgr()->getRootSceneNode());
    PhysicsObject* nested = physicsObject(folder);
    ASSERT_EQ(top->getLayerTexture(0, 4), m_shadowMap);

    change("Audio_MasterVolume");
    EXPECT_EQ(top->getLayerTexture(0, 4), m_shadowMap) << "not a setting of the look";

    change("Graphics_Shadows");
    EXPECT_EQ(top->getLayerTexture(0, 4), nullptr);
    EXPECT_EQ(nested->getLayerTexture(0, 4), nullptr);
}

// One handler however often the level manager starts, none once it is gone; and settings that
// go first take the handler with them.
TEST_F(LevelSettingsTest, TheHandlerLivesAsLongAsTheLevelManagerAndTheSettings)
{
    LevelManager& levels = makeLevels(false);
    EXPECT_EQ(m_settings->valueChanged.getHandlerCount(), 1u);
    levels.init();
    EXPECT_EQ(m_settings->valueChanged.getHandlerCount(), 1u);
    PhysicsObject* object = physicsObject(smgr()->getRootSceneNode());
    m_levels.reset();
    EXPECT_EQ(m_settings->valueChanged.getHandlerCount(), 0u);
    change("Graphics_Shadows");
    EXPECT_EQ(object->getLayerTexture(0, 4), m_shadowMap) << "nobody passes it on any more";

    makeLevels(false);
    Settings::setInstance(nullptr);
    m_settings.reset();
    m_levels.reset(); // no handler left to remove on the settings that went
}

} // namespace
