/*
 * Checks the path and spline points that cameras travel along: how their time survives reading,
 * writing and cloning, and when their editor aids exist. Both kinds are created directly under the
 * root and handed over to it by dropping the creating reference. The editor test depends on the
 * shared run state, which it switches off before making the second pair of points and on again
 * before the last animation step.
 */
#include "CameraFixture.h"

#include "camera/CameraPoints.h"
#include "core/attributes/AttributeSet.h"

#include <IMeshSceneNode.h>
#include <gtest/gtest.h>

namespace {

using namespace irr;
using camtest::CameraTest;

TEST_F(CameraTest, PointsReadTimeAndKeepItOnlyAsSplinePoints)
{
    auto* path = new CameraPathObject(smgr()->getRootSceneNode(), smgr());
    auto* spline = new CameraSplineObject(smgr()->getRootSceneNode(), smgr());
    path->drop();
    spline->drop();

    // A file without "Time" gives 0; with it, the value.
    AttributeSet* none = createAttributeSet();
    // A value other than 0 is set first, so the 0 below proves that reading resets the time and
    // does not merely leave it alone.
    path->setTime(0.7f);
    path->deserializeAttributes(none);
    EXPECT_EQ(path->getTime(), 0.0f);
    none->drop();
    AttributeSet* set = createAttributeSet();
    set->addFloat("Time", 0.4f);
    path->deserializeAttributes(set);
    spline->deserializeAttributes(set);
    set->drop();
    // Exact comparison works because the float is stored and returned without arithmetic.
    EXPECT_EQ(path->getTime(), 0.4f);
    EXPECT_EQ(spline->getTime(), 0.4f);

    AttributeSet* written = createAttributeSet();
    spline->serializeAttributes(written);
    EXPECT_EQ(written->getAttributeAsFloat("Time"), 0.4f);
    written->drop();

    // A cloned spline point keeps its time; a cloned path point waits for the next retiming.
    auto* splineCopy = static_cast<CameraSplineObject*>(spline->clone());
    auto* pathCopy = static_cast<CameraPathObject*>(path->clone());
    EXPECT_EQ(splineCopy->getTime(), 0.4f);
    EXPECT_EQ(pathCopy->getTime(), 0.0f);
}

TEST_F(CameraTest, EditorMarkersExistOnlyOutsideRunMode)
{
    // In run mode: no marker mesh, no preview camera.
    auto* runPath = new CameraPathObject(smgr()->getRootSceneNode(), smgr());
    auto* runSpline = new CameraSplineObject(smgr()->getRootSceneNode(), smgr());
    runPath->drop();
    runSpline->drop();
    runPath->OnAnimate(1);
    EXPECT_EQ(runPath->getEditorModel(), nullptr);
    EXPECT_EQ(runSpline->getPreviewCamera(), nullptr);

    runState().runtimeActive = false;
    auto* editPath = new CameraPathObject(smgr()->getRootSceneNode(), smgr());
    auto* editSpline = new CameraSplineObject(smgr()->getRootSceneNode(), smgr());
    editPath->drop();
    editSpline->drop();
    // A turn of 90 degrees about Y carries the forward axis from +Z to +X. The preview camera's
    // look-at point 5 units ahead therefore lies at (5, 0, 0) from it.
    editSpline->setRotation({0, 90, 0});
    editSpline->updateAbsolutePosition();
    editPath->OnAnimate(1);
    editSpline->OnAnimate(1);
    ASSERT_NE(editPath->getEditorModel(), nullptr);
    EXPECT_TRUE(editPath->getEditorModel()->isDebugObject());
    EXPECT_TRUE(editPath->getEditorModel()->isVisible());
    EXPECT_NE(editPath->getTriangleSelector(), nullptr);
    ASSERT_NE(editSpline->getPreviewCamera(), nullptr);
    const core::vector3df look =
        editSpline->getPreviewCamera()->getTarget() - editSpline->getPreviewCamera()->getAbsolutePosition();
    EXPECT_TRUE(look.equals({5, 0, 0}, 1e-3f));

    // The marker hides once the level runs.
    runState().runtimeActive = true;
    // The change of run state takes effect at the next animation step. The marker is hidden and
    // not deleted, so the pointer can still be asked.
    editPath->OnAnimate(2);
    EXPECT_FALSE(editPath->getEditorModel()->isVisible());
}

} // namespace
