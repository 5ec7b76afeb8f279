// A hidden sub-level keeps the objects that follow a mesh bone in view, through the hook the
// animator types fill.
#include "AnimatorTestLevel.h"

#include "animators/AnimatorTypes.h"
#include "animators/AttachToMeshBoneAnimator.h"
#include "animators/MotionAnimators.h"
#include "scene/SubLevelObject.h"

#include <gtest/gtest.h>

#include <vector>

using namespace irr;

namespace {

class BoneOutlierTest : public test::AnimatorTestLevel
{};

TEST_F(BoneOutlierTest, OnlyObjectsWithAnEnabledBoneAnimatorStayInViewOfAHiddenSubLevel)
{
    registerStandardAnimatorTypes();
    auto* subLevel = new SubLevelObject(root(), smgr(), 80);
    subLevel->drop();
    subLevel->setSettleFrames(0);
    SceneObject* holder = addObject(subLevel, 81);
    SceneObject* hat = addObject(holder, 82); // nested: found below the sub-level's children
    SceneObject* loose = addObject(subLevel, 83);
    SceneObject* spinning = addObject(subLevel, 84);
    attach(hat, new AttachToMeshBoneAnimator());
    attach(loose, new AttachToMeshBoneAnimator())->setEnabled(false);
    attach(spinning, createRotationAnimator(spinning, smgr()));

    subLevel->setVisible(false);
    EXPECT_EQ(subLevel->getOutliers(), std::vector<SceneObject*>{hat});

    // Showing and hiding again finds it once.
    subLevel->setVisible(true);
    subLevel->setVisible(false);
    EXPECT_EQ(subLevel->getOutliers(), std::vector<SceneObject*>{hat});
}

} // namespace
