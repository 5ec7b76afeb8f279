#include "scene/SceneObjectHandle.h"

#include "scene/ObjectRegistryTestLevel.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using SceneObjectHandleTest = test::TestLevel;

// Handles join and leave each object's own list: whichever handles were re-pointed, copied or
// destroyed in between, every handle still on an object clears when it goes, and none other.
TEST_F(SceneObjectHandleTest, EveryHandleStillOnAnObjectClearsWhenItGoes)
{
    SceneObject* a = addObject(nullptr, 1);
    SceneObject* b = addObject(nullptr, 2);
    std::vector<std::unique_ptr<SceneObjectHandle>> onA;
    for (int i = 0; i < 5; ++i)
        onA.push_back(std::make_unique<SceneObjectHandle>(a));
    SceneObjectHandle movedToB(a);
    SceneObjectHandle onB(b);
    onA[0].reset(); // the end of a's list (the newest handle comes first)
    onA[4].reset(); // the head of a's list
    onA[2]->set(b); // one from the middle moves to the other object
    movedToB = onB; // a copy joins b
    SceneObjectHandle copy(*onA[1]);
    copy.set(a); // the same object again changes nothing
    onA[3]->reset();
    onA[3]->set(a); // and back

    a->remove();
    for (int i : {1, 3})
        EXPECT_EQ(onA[static_cast<size_t>(i)]->get(), nullptr) << i;
    EXPECT_EQ(copy.get(), nullptr);
    EXPECT_EQ(onA[2]->get(), b);
    EXPECT_EQ(movedToB.get(), b);
    EXPECT_EQ(onB.get(), b);

    // A handle cleared by its object can be pointed again, and goes with its next object.
    onA[1]->set(b);
    onB.reset();
    b->remove();
    EXPECT_EQ(onA[1]->get(), nullptr);
    EXPECT_EQ(onA[2]->get(), nullptr);
    EXPECT_EQ(movedToB.get(), nullptr);
}

} // namespace
