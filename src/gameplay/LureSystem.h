#pragma once
// Lures and sauces lying in the level: the system of a class whose definition's Category is
// "Lure" or "Sauce". It tracks where the lure's parts are and whether the player's aim picker
// points at one, asks the HUD for the pick-up crosshair within reach, and hands the lure to
// the player on "Lure Interact". The prefab's trigger 4 is its collect step (its pick-up
// sound plays then) and trigger 45 the end of a pick-up.

#include "core/Event.h"
#include "scene/ClassObject.h"
#include "scene/SceneObjectHandle.h"

#include <vector3d.h>

#include <vector>

class InputActionMap;
class PlayerObject;

class LureSystem : public ClassSystem
{
public:
    explicit LureSystem(ClassObject* classObject);
    ~LureSystem() override;

    // The interaction step.
    void update(irr::u32 timeMs) override;
    void updateInteraction();
    // Once per player tick: where every lure is and which one the aim picker points at.
    static void updateAll();

    // One of the parts carries the tag "Destroyed".
    bool hasDestroyedObject() const;
    // The class's trigger 4.
    void runPickupTrigger();
    // The end of the player's grab: the lure's slot is selected, then trigger 45 runs.
    void onCollected();
    // The path of the lure's slot: the definition path of the class's data object; without
    // one, the class file's path as an old save names it, upgraded to its definition path.
    irr::core::stringc getLurePath() const;

    bool isTargeted() const { return m_targeted; }
    irr::s32 getPartCount() const { return static_cast<irr::s32>(m_parts.size()); }
    const irr::core::vector3df& getCenter() const { return m_center; }
    const irr::core::vector3df& getGrabPoint() const { return m_grabPoint; }

private:
    void onPickupTrigger();

    SceneObjectHandle m_player;
    InputActionMap* m_actions = nullptr;
    std::vector<SceneObjectHandle> m_parts;
    irr::core::vector3df m_center{0.f, -10000.f, 0.f};
    irr::core::vector3df m_grabPoint;
    bool m_targeted = false;
    irr::s32 m_interactAction = -1;
    // The pick-up sound's handler on trigger 4: it goes with this system.
    OwnerLinkList m_links;
};

// The lure system of the class object, or null.
LureSystem* findLureSystem(SceneObject* classObject);
// Every lure system, in creation order.
const std::vector<LureSystem*>& getAllLureSystems();
