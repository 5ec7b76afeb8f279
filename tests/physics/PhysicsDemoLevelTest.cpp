// The physics demo level read through the game's scene loader in run mode: its crates and
// ball fall onto the floor and come to rest stacked, the rock comes to rest on the mesh
// floor, the curtain hangs from its rail, and the level writes back as it was read.
#include "PhysicsTestSupport.h"

#include "content/scene/LevelSerializer.h"
#include "content/scene/SceneLoading.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/util/FileUtils.h"
#include "physics/AdvancedPhysicsObject.h"
#include "physics/PhysicsObject.h"
#include "platform/physics/PxCloth.h"
#include "platform/physics/PxShape.h"
#include "scene/SceneObjectFactory.h"

#include <ISceneManager.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <utility>
#include <vector>

using namespace irr;

namespace {

class PhysicsDemoLevelTest : public phystest::PhysicsManagerTest
{
protected:
    void SetUp() override
    {
        PhysicsManagerTest::SetUp();
        start();
        (new SceneObjectFactory(smgr()))->drop();
        registerPhysicsTypes(m_physics.get());
        setGameDevice(device());
        runState().runtimeActive = true;
    }
    void TearDown() override
    {
        smgr()->clear();
        runState().runtimeActive = false;
        setGameDevice(nullptr);
        setObjectPhysicsManager(nullptr);
        PhysicsManagerTest::TearDown();
    }

    PhysicsObject* object(const char* name) { return dynamic_cast<PhysicsObject*>(smgr()->getSceneNodeFromName(name)); }

    // Two written levels hold the same text, numbers within a hair: a turned dynamic body's
    // rotation goes through the body's quaternion at each load.
    static void expectSameLevel(const std::string& a, const std::string& b)
    {
        const std::regex number(R"(-?[0-9]+\.[0-9]+)");
        EXPECT_EQ(std::regex_replace(a, number, "#"), std::regex_replace(b, number, "#"));
        std::vector<float> na, nb;
        for (auto [text, out] : {std::pair{&a, &na}, std::pair{&b, &nb}})
            for (std::sregex_iterator it(text->begin(), text->end(), number), end; it != end; ++it)
                out->push_back(std::stof(it->str()));
        ASSERT_EQ(na.size(), nb.size());
        for (std::size_t i = 0; i < na.size(); ++i)
            EXPECT_NEAR(na[i], nb[i], 0.1f) << "number " << i;
    }

    // As the game runs a level: the first frame is animated before the first step.
    void play(int ticks)
    {
        smgr()->getRootSceneNode()->OnAnimate(0);
        warmUp();
        for (int i = 0; i < ticks; ++i) {
            tick(1);
            smgr()->getRootSceneNode()->OnAnimate(static_cast<u32>(i * 17));
        }
    }

    // The level as the game writes it now (as text: the binary form is kept beside it).
    std::string written(const char* name, bool binary = false)
    {
        const std::string path = (tmp().path() / name).string();
        LevelSerializer serializer(smgr());
        EXPECT_GT(serializer.saveScene(path.c_str(), nullptr, binary), 0u);
        if (binary)
            return {};
        std::string bytes;
        EXPECT_TRUE(readWholeFile(path, bytes, 1 << 24, "level"));
        // The engine writes its XML as UTF-16; the level's text is ASCII.
        std::string text;
        for (std::size_t i = 2; i + 1 < bytes.size() && bytes.compare(0, 2, "\xFF\xFE") == 0; i += 2)
            text += bytes[i];
        return text.empty() ? bytes : text;
    }
};

TEST_F(PhysicsDemoLevelTest, CratesAndTheBallFallAndRestOnTheFloor)
{
    ASSERT_TRUE(loadScene("Content/Levels/PhysicsDemo.irr"));
    PhysicsObject* floor = object("Floor");
    ASSERT_NE(floor, nullptr);
    ASSERT_NE(floor->getActor(), nullptr);
    EXPECT_EQ(floor->getRigidDynamic(), nullptr);
    warmUp();
    for (int i = 0; i < 360; ++i) {
        tick(1);
        smgr()->getRootSceneNode()->OnAnimate(static_cast<u32>(i * 17));
    }
    // Stacked one on the other in the order they were dropped; the ball beside them.
    const struct
    {
        const char* name;
        float restingY;
    } expected[] = {{"CrateA", 0.5f}, {"CrateB", 1.5f}, {"CrateC", 2.5f}, {"Ball", 0.5f}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        PhysicsObject* body = object(e.name);
        ASSERT_NE(body, nullptr);
        ASSERT_NE(body->getRigidDynamic(), nullptr);
        const core::vector3df at = body->getAbsolutePosition();
        EXPECT_NEAR(at.Y, e.restingY, 0.1f) << at.X << " " << at.Z;
        EXPECT_LT(body->getRigidDynamic()->getLinearVelocity().magnitude(), 0.1f);
    }
}

TEST_F(PhysicsDemoLevelTest, TheRockTheTouchedCrateAndTheCurtainPlay)
{
    ASSERT_TRUE(loadScene("Content/Levels/PhysicsDemo.irr"));
    PhysicsObject* floor = object("MeshFloor");
    PhysicsObject* rock = object("Rock");
    PhysicsObject* crate = object("TouchCrate");
    PhysicsObject* curtain = object("Curtain");
    for (PhysicsObject* o : {floor, rock, crate, curtain})
        ASSERT_NE(o, nullptr);
    // A static triangle mesh with the four ground materials of its splat map.
    ASSERT_NE(floor->getActor(), nullptr);
    EXPECT_EQ(floor->getRigidDynamic(), nullptr);
    EXPECT_EQ(floor->getActor()->shapes()[0]->getGeometryType(), px::PxGeometryType::eTRIANGLEMESH);
    EXPECT_EQ(floor->getActor()->shapes()[0]->getNbMaterials(), 4u);
    ASSERT_NE(rock->getRigidDynamic(), nullptr);
    EXPECT_EQ(rock->getActor()->shapes()[0]->getGeometryType(), px::PxGeometryType::eCONVEXMESH);
    ASSERT_NE(crate->getRigidDynamic(), nullptr);
    EXPECT_TRUE(crate->getRigidDynamic()->isKinematic());
    ASSERT_NE(curtain->getCloth(), nullptr);

    play(360);
    // The rock lies in the terrace's dish (its middle at y 0.05), above the flat floor.
    const core::vector3df rockAt = rock->getAbsolutePosition();
    EXPECT_GT(rockAt.Y, 0.3f);
    EXPECT_LT(rockAt.Y, 1.2f);
    EXPECT_NEAR(rockAt.X, -8.0f, 2.0f);
    EXPECT_LT(rock->getRigidDynamic()->getLinearVelocity().magnitude(), 0.1f);
    // The pebble's touch turned the crate dynamic; it came down to the floor.
    EXPECT_EQ(crate->getPhysicsState(), PS_DYNAMIC);
    EXPECT_FALSE(crate->getRigidDynamic()->isKinematic());
    EXPECT_NEAR(crate->getAbsolutePosition().Y, 0.5f, 0.1f);
    // The curtain's top edge hangs on the rail; the rest hangs below it.
    EXPECT_EQ(curtain->getClothPinCount(), 11u);
    std::vector<core::vector3df> at;
    ASSERT_TRUE(PhysicsManager::getClothParticlePositions(curtain->getCloth(), at));
    float top = -100, bottom = 100;
    for (const core::vector3df& p : at) {
        top = std::max(top, p.Y);
        bottom = std::min(bottom, p.Y);
    }
    EXPECT_NEAR(top, 4.0f, 1e-3f);
    // 2.5 long: it hangs, stretched by a little.
    EXPECT_LT(bottom, 1.5f);
    EXPECT_GT(bottom, 1.0f);
}

TEST_F(PhysicsDemoLevelTest, TheLevelWritesBackAndReloadsEqual)
{
    ASSERT_TRUE(loadScene("Content/Levels/PhysicsDemo.irr"));
    const std::string first = written("First.irr");
    for (const char* name : {"Rock", "MeshFloor", "TouchCrate", "Curtain", "CurtainRail", "CrateA", "Ball"})
        EXPECT_NE(first.find(std::string("value=\"") + name + "\""), std::string::npos) << name;
    EXPECT_NE(first.find("Content/Meshes/Rock.obj"), std::string::npos);
    EXPECT_EQ(first.find("PlaceholderNode"), std::string::npos);

    smgr()->clear();
    ASSERT_TRUE(loadScene((tmp().path() / "First.irr").string().c_str()));
    expectSameLevel(written("Second.irr"), first);
    ASSERT_NE(object("Curtain"), nullptr);
    EXPECT_NE(object("Curtain")->getCloth(), nullptr);
    ASSERT_NE(object("Rock"), nullptr);
    EXPECT_NE(object("Rock")->getRigidDynamic(), nullptr);

    // The baked binary form carries the same settings.
    written("Baked.irrblvl", true);
    smgr()->clear();
    ASSERT_TRUE(loadScene((tmp().path() / "Baked.irrblvl").string().c_str()));
    expectSameLevel(written("Third.irr"), first);
}

// The door, with its mesh node after its attributes, hangs on its post and swings, but
// neither falls nor drifts away.
TEST_F(PhysicsDemoLevelTest, TheDoorHangsOnItsPostAndSwings)
{
    ASSERT_TRUE(loadScene("Content/Levels/PhysicsDemo.irr"));
    auto* door = dynamic_cast<AdvancedPhysicsObject*>(smgr()->getSceneNodeFromName("SwingDoor"));
    ASSERT_NE(door, nullptr);
    smgr()->getRootSceneNode()->OnAnimate(0);
    ASSERT_NE(door->getDoorJoint(), nullptr);
    ASSERT_NE(door->getStopBox(), nullptr);
    warmUp();
    // Pushed each way in turn: one way the stop holds it, the other it opens up to its limit.
    float widest = 0.0f;
    int tickCount = 0;
    for (float push : {2.0f, -2.0f}) {
        door->getRigidDynamic()->setAngularVelocity(px::PxVec3(0, push, 0));
        for (int i = 0; i < 60; ++i, ++tickCount) {
            tick(1);
            smgr()->getRootSceneNode()->OnAnimate(static_cast<u32>(tickCount * 17));
            const float yaw = std::fabs(door->getAbsoluteTransformation().getRotationDegrees().Y);
            widest = std::max(widest, yaw > 180.0f ? 360.0f - yaw : yaw);
        }
    }
    const core::vector3df at = door->getAbsolutePosition();
    EXPECT_NEAR(at.Y, 1.5f, 0.2f);
    EXPECT_LT(at.getDistanceFrom(core::vector3df(6.0f, 1.5f, 6.0f)), 2.5f);
    EXPECT_GT(widest, 5.0f);
    EXPECT_LT(widest, 100.0f);
}

} // namespace
