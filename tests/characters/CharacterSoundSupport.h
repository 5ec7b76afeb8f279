/*
 * Gives the sound tests characters with a known profile, a skinned mesh without a model file and
 * footsteps that can be inspected. makeCharacter() loads a character and hands it a profile parsed
 * from text, and dress() hangs a mesh with named joints under it. Steps the character takes then
 * pass through the overridden playFootstepSound(), which stores them or, with recordSteps off,
 * plays them as usual.
 */
#pragma once
// Characters with a profile read from text and a skinned mesh built in code, whose footsteps
// are recorded instead of played.
#include "CharacterTestSupport.h"

#include "characters/CharacterProfile.h"

#include <IAnimatedMeshSceneNode.h>
#include <IBoneSceneNode.h>
#include <ISkinnedMesh.h>

#include <memory>
#include <string>
#include <vector>

namespace chartest {

// The members are filled by position from a braced list in playFootstepSound(), so their order
// must match that list.
struct RecordedStep
{
    irr::s32 foot = -1;
    irr::core::vector3df position, normal;
    bool force = false;
};

class SoundCharacter : public CharacterObject
{
public:
    using CharacterObject::CharacterObject;
    using CharacterObject::m_currentAnimationFrame;
    using CharacterObject::m_currentAnimationName;
    using CharacterObject::m_footPosition;
    using CharacterObject::m_groundMaterial;
    using CharacterObject::m_lastGroundNormal;
    using CharacterObject::m_profile;
    using CharacterObject::m_soundsDuringCutscene;
    using CharacterObject::m_walkCycleFrame;

    // Recording replaces the base call, so a recorded step makes no sound.
    void playFootstepSound(irr::s32 foot, const irr::core::vector3df& position, const irr::core::vector3df& normal,
                           bool force) override
    {
        if (recordSteps)
            steps.push_back({foot, position, normal, force});
        else
            CharacterObject::playFootstepSound(foot, position, normal, force);
    }

    // On by default. A test that wants to hear real steps turns it off before the first one.
    bool recordSteps = true;
    std::vector<RecordedStep> steps;
};

class SoundCharacterFixture : public CharacterFixture
{
protected:
    // A character under the root (read from the filled set) with the profile of the text.
    SoundCharacter* makeCharacter(const std::string& profileText,
                                  const std::function<void(irr::io::IAttributes*)>& fill = {})
    {
        SoundCharacter* character = loadCharacter<SoundCharacter>(fill);
        auto profile = std::make_shared<CharacterProfile>();
        profile->loadFromBytes("<?xml version=\"1.0\"?>\n<Profile>\n" + profileText + "\n</Profile>\n", "Test.xml");
        character->m_profile = profile;
        // A fixed foot position and a ground normal straight up give each test the same start.
        character->m_footPosition.set(0.0f, 0.0f, 0.0f);
        character->m_lastGroundNormal.set(0.0f, 1.0f, 0.0f);
        return character;
    }

    // A mesh of root joints of those names at the given places, and a keyed ROOT so that the
    // mesh has frames 0 to 60.
    struct JointPlace
    {
        const irr::c8* name;
        irr::core::vector3df position;
        irr::core::vector3df rotation; // degrees
    };
    irr::scene::IAnimatedMeshSceneNode* dress(CharacterObject* character, const std::vector<JointPlace>& joints)
    {
        irr::scene::ISkinnedMesh* mesh = smgr()->createSkinnedMesh();
        irr::scene::ISkinnedMesh::SJoint* root = mesh->addJoint();
        root->Name = "ROOT";
        // The two keys carry no movement. They are there to give the mesh its length of 60 frames.
        for (float frame : {0.0f, 60.0f}) {
            irr::scene::ISkinnedMesh::SPositionKey* key = mesh->addPositionKey(root);
            key->frame = frame;
        }
        for (const JointPlace& place : joints) {
            irr::scene::ISkinnedMesh::SJoint* joint = mesh->addJoint();
            joint->Name = place.name;
        }
        mesh->finalize();
        irr::scene::IAnimatedMeshSceneNode* node = smgr()->addAnimatedMeshSceneNode(mesh, character);
        node->setName("MeshNode");
        // The node holds its own reference, so the one from creating the mesh is given back.
        mesh->drop();
        // At speed 0 the frame moves when a test sets it and not with time.
        node->setAnimationSpeed(0.0f);
        // The node goes first, because the bones below work out their absolute places from it.
        node->updateAbsolutePosition();
        for (const JointPlace& place : joints) {
            irr::scene::IBoneSceneNode* bone = node->getJointNode(place.name);
            bone->setPosition(place.position);
            bone->setRotation(place.rotation);
            bone->updateAbsolutePosition();
        }
        return node;
    }
};

} // namespace chartest
