#pragma once
// Characters in run mode over the real physics layer and a null-driver scene: loaded from
// attribute sets as a level file gives them, beside plain physics objects to stand on.
#include "PhysicsObjectFixture.h"

#include "characters/CharacterObject.h"

namespace chartest {

class CharacterFixture : public phystest::PhysicsObjectFixture
{
protected:
    void SetUp() override
    {
        PhysicsObjectFixture::SetUp();
        registerCharacterTypes();
    }

    // A character (of the class given) under the root, read from the filled set (nothing
    // filled: the defaults).
    template <class Character = CharacterObject>
    Character* loadCharacter(const std::function<void(irr::io::IAttributes*)>& fill = {})
    {
        auto* character = new Character(smgr()->getRootSceneNode(), smgr(), -1);
        character->drop();
        irr::io::IAttributes* a = device()->getFileSystem()->createEmptyAttributes(driver());
        m_attributes.push_back(a);
        if (fill)
            fill(a);
        character->deserializeAttributes(a);
        return character;
    }
};

} // namespace chartest
