/*
 * Hands lists of hits built in the test straight to occlusionLevelOf and compares the level that
 * comes back. No ray is cast and no physics runs; the owners are plain scene objects that differ
 * only in their tag.
 */
#include "sound/AudioOcclusion.h"
#include "common/NullDeviceTest.h"
#include "scene/SceneObject.h"

#include <ISceneManager.h>

using namespace irr;

class AudioOcclusionTest : public test::NullDeviceTest
{
protected:
    SceneObject* add(const c8* tags)
    {
        // new gives the object one reference and the parent takes another, so after the drop the
        // root node alone keeps it alive.
        auto* object = new SceneObject(smgr()->getRootSceneNode(), smgr(), -1);
        object->drop();
        object->setTags(tags);
        return object;
    }
};

TEST_F(AudioOcclusionTest, TheStrongestStaticOccluderOnTheRayWins)
{
    SceneObject* wall = add("AudioOccluder");
    SceneObject* rock = add("SuperOccluder");
    SceneObject* tree = add("Plant");
    struct Case
    {
        std::vector<OcclusionHit> hits;
        int level;
        const char* what;
    };
    const Case cases[] = {
        {{}, 0, "no hit"},
        {{{wall}}, 1, "a wall"},
        {{{wall}, {rock}}, 2, "wall then rock"},
        {{{rock}, {wall}}, 2, "rock then wall"},
        {{{tree}}, 0, "no occluder tag"},
        {{{rock, true}}, 0, "a dynamic rock"},
        {{{rock, false, true}}, 0, "a character controller"},
        {{{nullptr}, {wall}}, 1, "a shape without owner is skipped"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(occlusionLevelOf(c.hits), c.level) << c.what;
}
