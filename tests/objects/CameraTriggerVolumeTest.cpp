/*
 * Checks how a camera volume is set up, read from attributes, written back and cloned. The tests
 * build volumes under the level's root, feed them attribute sets, and then ask for the speed and
 * crossfade that apply when the view arrives from a given previous volume. The numbered attributes
 * become a list of entries keyed by the previous volume's id, and lookups go through that list.
 * Trigger types are registered before a test body builds a volume.
 */
#include "objects/CameraTriggerVolume.h"
#include "core/attributes/AttributeSet.h"
#include "scene/AttributeWriteFlags.h"
#include "triggers/Action.h"
#include "triggers/Condition.h"
#include "triggers/PresenceConditions.h"
#include "triggers/TriggerSystem.h"

#include "triggers/TriggerTestLevel.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace irr;

namespace {

class CameraTriggerVolumeTest : public test::TriggerTestLevel
{
protected:
    void SetUp() override
    {
        // The base level comes first, and the types are registered before a test makes its first
        // volume, because a new volume is expected to hold a condition and an action already.
        TriggerTestLevel::SetUp();
        registerTriggerTypes();
    }
    CameraTriggerVolume* volume(s32 id)
    {
        auto* v = new CameraTriggerVolume(root(), smgr(), id);
        // The parent node holds its own reference, so dropping the creation reference leaves the
        // root as owner. The returned pointer is borrowed and lasts only as long as the node stays
        // in the scene.
        v->drop();
        return v;
    }
};

TEST_F(CameraTriggerVolumeTest, ANewVolumeIsATenUnitBoxSwitchingTheCameraForThePlayer)
{
    CameraTriggerVolume* v = volume(3);
    EXPECT_EQ(v->getScale(), core::vector3df(10.f, 10.f, 10.f));
    EXPECT_EQ(v->getType(), SOT_CAMERA_TRIGGER_VOLUME);
    ASSERT_TRUE(v->getCondition());
    EXPECT_EQ(v->getCondition()->getTypeIndex(), CT_OBJECT_INSIDE);
    ASSERT_TRUE(v->getAction());
    EXPECT_EQ(v->getAction()->getTypeIndex(), AT_SET_CAMERA);

    test::AttributeSetPtr condition(createAttributeSet());
    // The condition is asked directly, because the volume's own output leaves its condition's
    // attributes out.
    v->getCondition()->serializeAttributes(condition.get(), nullptr);
    EXPECT_STREQ(condition->getAttributeAsString("PhysicsObjectIDs").c_str(), "999");

    test::AttributeSetPtr out(createAttributeSet());
    v->serializeAttributes(out.get());
    EXPECT_FALSE(out->existsAttribute("PhysicsObjectIDs")) << "the condition's block is not written";
    EXPECT_TRUE(out->existsAttribute("BoundType"));
    EXPECT_TRUE(v->getAction()->getUndoOnRevert()) << "leaving the volume switches back";
    EXPECT_FALSE(out->existsAttribute("TriggerCondition"));
    EXPECT_FALSE(out->getAttributeAsBool("AllowManualCamera"));
    EXPECT_FALSE(out->existsAttribute("PrevCamVolume1"));
}

// The view comes back on leaving: a new volume and one read from a file that leaves
// "UndoOnTriggerRevert" out (written by hand) revert, as every volume the game writes does.
TEST_F(CameraTriggerVolumeTest, LeavingTheVolumeGivesTheViewBack)
{
    EXPECT_TRUE(volume(3)->getAction()->getUndoOnRevert()) << "new";
    CameraTriggerVolume* v = volume(4);
    // Only the camera is named here, so the revert switch is absent and the value checked below
    // has to come from the volume itself.
    test::AttributeSetPtr in(createAttributeSet());
    in->addString("CameraID", "10");
    v->deserializeAttributes(in.get());
    EXPECT_TRUE(v->getAction()->getUndoOnRevert()) << "read without the switch";
}

// Entries stop at the first missing number; an entry naming id 0 is dropped; a speed that is no
// number is refused and the entry keeps 0.
TEST_F(CameraTriggerVolumeTest, VolumeEntriesWithAGapAndIdZero)
{
    CameraTriggerVolume* v = volume(3);
    CameraTriggerVolume* fromA = volume(5);
    CameraTriggerVolume* fromB = volume(7);
    CameraTriggerVolume* fromC = volume(9);
    CameraTriggerVolume* stranger = volume(11);
    test::AttributeSetPtr in(createAttributeSet());
    in->addBool("AllowManualCamera", true);
    in->addInt("PrevCamVolume1", 5);
    in->addFloat("TransitionSpeed1", 2.f);
    in->addBool("UseCrossfade1", true);
    // An id of 0 costs only its own entry, and reading goes on. Numbers 1, 2 and 3 are read, 2 is
    // dropped, 4 is missing and ends the reading, which leaves the entries for ids 5 and 7.
    in->addInt("PrevCamVolume2", 0);
    in->addFloat("TransitionSpeed2", 8.f);
    in->addInt("PrevCamVolume3", 7);
    in->addFloat("TransitionSpeed3", std::numeric_limits<float>::quiet_NaN());
    in->addInt("PrevCamVolume5", 9); // after the gap: never read
    v->deserializeAttributes(in.get());

    ASSERT_EQ(v->getEntries().size(), 2u);
    EXPECT_TRUE(v->allowsManualCamera());
    EXPECT_EQ(v->getTransitionSpeed(fromA), 2.f);
    EXPECT_TRUE(v->getUseCrossfade(fromA));
    // NaN compares unequal to everything, so this equality would fail if the bad speed had been
    // stored.
    EXPECT_EQ(v->getTransitionSpeed(fromB), 0.f) << "a non-finite speed is refused";
    EXPECT_FALSE(v->getUseCrossfade(fromB));
    // Not among the entries, and no previous volume at all: the action has no speed of its own.
    for (CameraTrigger* previous : {static_cast<CameraTrigger*>(fromC), static_cast<CameraTrigger*>(stranger),
                                    static_cast<CameraTrigger*>(nullptr)}) {
        // The result -1 means that no entry matched, which keeps it apart from the 0 of an entry
        // that exists without a usable speed, as for id 7 above.
        EXPECT_EQ(v->getTransitionSpeed(previous), -1.f);
        EXPECT_FALSE(v->getUseCrossfade(previous));
    }

    // Reading again starts the lists afresh.
    test::AttributeSetPtr again(createAttributeSet());
    // The entries for 5 and 7 must be gone afterwards. Appending would give three entries instead
    // of one.
    again->addInt("PrevCamVolume1", 9);
    v->deserializeAttributes(again.get());
    ASSERT_EQ(v->getEntries().size(), 1u);
    EXPECT_EQ(v->getEntries()[0].previousVolume, 9);
    EXPECT_TRUE(v->allowsManualCamera()) << "a missing flag keeps its value";
}

TEST_F(CameraTriggerVolumeTest, TheEditorSeesOneEmptyEntryMoreAndACopyKeepsTheEntries)
{
    CameraTriggerVolume* v = volume(3);
    test::AttributeSetPtr in(createAttributeSet());
    in->addInt("PrevCamVolume1", 5);
    in->addFloat("TransitionSpeed1", 2.f);
    in->addInt("PrevCamVolume2", 7);
    in->addBool("UseCrossfade2", true);
    v->deserializeAttributes(in.get());

    test::AttributeSetPtr plain(createAttributeSet());
    v->serializeAttributes(plain.get());
    EXPECT_EQ(plain->getAttributeAsInt("PrevCamVolume2"), 7);
    EXPECT_FALSE(plain->existsAttribute("PrevCamVolume3"));

    io::SAttributeReadWriteOptions editor;
    // With two entries stored, the editor flag adds a blank number 3 to fill in. Its id is 0, and
    // reading drops such entries, so a blank left untouched adds nothing when the set is read
    // back.
    editor.Flags = io::EARWF_FOR_EDITOR;
    test::AttributeSetPtr forEditor(createAttributeSet());
    v->serializeAttributes(forEditor.get(), &editor);
    ASSERT_TRUE(forEditor->existsAttribute("PrevCamVolume3"));
    EXPECT_EQ(forEditor->getAttributeAsInt("PrevCamVolume3"), 0);
    EXPECT_EQ(forEditor->getAttributeAsFloat("TransitionSpeed3"), 0.f);
    EXPECT_FALSE(forEditor->getAttributeAsBool("UseCrossfade3"));
    EXPECT_FALSE(forEditor->existsAttribute("PrevCamVolume4"));

    auto* copy = dynamic_cast<CameraTriggerVolume*>(v->clone());
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->getEntries().size(), 2u);
    // The list counts from 0, so index 1 is the entry read from UseCrossfade2.
    EXPECT_TRUE(copy->getEntries()[1].useCrossfade);
    ASSERT_TRUE(copy->getAction());
    // Comparing types alone would also pass if both volumes shared one action, so the pointers are
    // compared as well.
    EXPECT_NE(copy->getAction(), v->getAction()) << "the copy owns its own action";
    EXPECT_EQ(copy->getAction()->getTypeIndex(), AT_SET_CAMERA);
    EXPECT_EQ(copy->getCondition()->getTypeIndex(), CT_OBJECT_INSIDE);
}

} // namespace
