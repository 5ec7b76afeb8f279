// The ready-made trigger volumes in the started game on a level of real files: the factory makes
// them from their level type names; the camera volume around the player start sees the player,
// and a second camera volume, which names the player's class instance as such volumes do, is
// met while the player stands in it, switches to its view and back when the player walks out.
#include "ClassLevelGameTest.h"
#include "app/Game.h"
#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "camera/CameraTransition.h"
#include "core/RunState.h"
#include "gameplay/PlayerObject.h"
#include "scene/SceneObjectTypes.h"
#include "triggers/Action.h"
#include "triggers/Condition.h"
#include "triggers/TriggerObject.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class TriggerVolumesGameTest : public test::ClassLevelGameTest
{
protected:
    static TriggerObject* trigger(int id)
    {
        for (TriggerObject* t : TriggerObject::getTriggers())
            if (t->getID() == id)
                return t;
        return nullptr;
    }
};

TEST_F(TriggerVolumesGameTest, TheLevelsCameraAndForceVolumesAreMadeAndRun)
{
    const std::string level = write(
        "TriggerVolumes",
        instance("PlayerStart", 999, "Content/Classes/Player.irr", 0)
            + "<node type=\"CameraTriggerVolume\"><attributes><string name=\"Name\" value=\"Porch\" />"
              "<int name=\"Id\" value=\"700\" /><vector3d name=\"Scale\" value=\"10, 10, 10\" />"
              "<bool name=\"AllowManualCamera\" value=\"true\" />"
              "<int name=\"PrevCamVolume1\" value=\"701\" /><float name=\"TransitionSpeed1\" value=\"3\" />"
              "<bool name=\"UseCrossfade1\" value=\"true\" /></attributes></node>\n"
              "<node type=\"CameraTriggerVolume\"><attributes><string name=\"Name\" value=\"Yard\" />"
              "<int name=\"Id\" value=\"701\" /><vector3d name=\"Position\" value=\"0, 0, 40\" />"
              "<string name=\"CameraID\" value=\"710\" /><bool name=\"UndoOnTriggerRevert\" value=\"true\" />"
              "</attributes></node>\n"
              "<node type=\"CameraObject\"><attributes><string name=\"Name\" value=\"YardView\" />"
              "<int name=\"Id\" value=\"710\" /><vector3d name=\"Position\" value=\"0, 12, 24\" />"
              "<enum name=\"CameraMode\" value=\"FixedAngle\" /></attributes></node>\n"
              "<node type=\"ForceVolume\"><attributes><string name=\"Name\" value=\"Fan\" />"
              "<int name=\"Id\" value=\"702\" /><vector3d name=\"Position\" value=\"0, 0, -40\" />"
              "<enum name=\"TriggerCondition\" value=\"Immediately\" /></attributes></node>\n");
    enter(level.c_str());
    for (int frame = 0; frame < 20; ++frame)
        game.update();

    TriggerObject* porch = trigger(700);
    TriggerObject* yard = trigger(701);
    TriggerObject* fan = trigger(702);
    ASSERT_TRUE(porch && yard && fan);
    EXPECT_EQ(porch->getType(), SOT_CAMERA_TRIGGER_VOLUME);
    EXPECT_EQ(fan->getType(), SOT_FORCE_VOLUME);
    auto* camera = dynamic_cast<CameraTrigger*>(porch);
    ASSERT_TRUE(camera) << "the camera manager can ask the volume";
    EXPECT_TRUE(camera->allowsManualCamera());
    EXPECT_EQ(camera->getTransitionSpeed(dynamic_cast<CameraTrigger*>(yard)), 3.f);
    EXPECT_TRUE(camera->getUseCrossfade(dynamic_cast<CameraTrigger*>(yard)));
    EXPECT_EQ(fan->getCondition()->getTypeIndex(), CT_OBJECT_INSIDE);
    EXPECT_EQ(fan->getOnTriggerEvent(), AT_ADD_FORCE);
    // The volumes' shapes run in the level's physics: the player at the start is in the porch.
    EXPECT_TRUE(porch->hasPhysicsShape());
    EXPECT_EQ(porch->getContactList().size(), 1u);
    EXPECT_TRUE(yard->getContactList().empty());
    EXPECT_TRUE(porch->isConditionMet()) << "the player's body stands for the player's instance";

    // Into the yard: its view; out again: the view the player had.
    CameraManager* cameras = CameraManager::forPlayer(0);
    ASSERT_NE(cameras, nullptr);
    CameraObject* before = cameras->getCurrentCameraObject();
    ASSERT_NE(before, nullptr);
    PlayerObject* player = runState().getPlayer(0);
    ASSERT_NE(player, nullptr);
    player->teleport(irr::core::vector3df(0.f, 1.6f, 40.f));
    EXPECT_TRUE(test::runUntil(
        [&] {
            CameraObject* now = cameras->getCurrentCameraObject();
            return yard->isConditionMet() && now && std::string(now->getName()) == "YardView";
        },
        5.0))
        << yard->getContactList().size();
    player->teleport(irr::core::vector3df(0.f, 1.6f, 80.f));
    EXPECT_TRUE(test::runUntil(
        [&] { return !yard->isConditionMet() && cameras->getCurrentCameraObject() == before; }, 5.0));
}

} // namespace
