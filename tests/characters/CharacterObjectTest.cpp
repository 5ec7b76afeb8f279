#include "CharacterTestSupport.h"

#include "characters/CharacterMotor.h"
#include "core/RunState.h"

using namespace irr;

namespace {

using CharacterObjectTest = chartest::CharacterFixture;

TEST_F(CharacterObjectTest, AStaticCharacterIsMadeKinematicWithAnEmptyCapsule)
{
    auto* character = new CharacterObject(smgr()->getRootSceneNode(), smgr(), 7);
    EXPECT_EQ(character->getPhysicsState(), PS_KINEMATIC);
    EXPECT_EQ(character->getPhysicsUserData()->requestedState, PS_KINEMATIC);
    EXPECT_EQ(character->getBoundType(), BT_CAPSULE);
    EXPECT_EQ(character->PhysicsObject::getRadius(), 0.0f);
    EXPECT_EQ(character->getHeight(), 0.0f);
    EXPECT_EQ(character->getPhysicsUserData()->owner, character);
    EXPECT_EQ(character->getTypeId(), SOT_CHARACTER);
    EXPECT_TRUE(character->isCharacter());
    // A sideways hit is not recorded until one happens.
    EXPECT_EQ(character->getSideHitRecord().Y, CharacterObject::NoSideHit);
    character->remove();
    character->drop();
}

} // namespace
