#pragma once

// The status marker over a creature: a small tree of debug nodes (never saved) that shows an
// emoji in a thought bubble or exclamation points, follows the creature and glides onto its
// shelter when it hides. The tree exists only when the creature was made in run mode; every
// use tests for it.

class CharacterObject;

class CreatureMarker
{
public:
    // Builds the node tree under the creature (run mode only).
    void build(CharacterObject& creature);
    // Forgets the node pointers (the scene graph owns the nodes).
    void forgetNodes();
    bool exists() const { return m_built; }

private:
    bool m_built = false;
};
