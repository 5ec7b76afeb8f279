#pragma once

// The block of character settings a behaviour applies to its character when it is entered,
// and that the "Change Character State" action applies when it names no behaviour. Every
// field has a value meaning "no change", so a block changes only what the level set.

#include "characters/TargetSelector.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObjectHandle.h"

#include <irrString.h>
#include <irrTypes.h>
#include <vector2d.h>
#include <vector3d.h>

#include <vector>

namespace irr::io {
class IAttributes;
struct SAttributeReadWriteOptions;
} // namespace irr::io
class CharacterBehaviorObject;
class CharacterObject;
class SceneObject;
struct TriggerEventInfo;

// MeshControlled of a settings block.
enum BehaviorMeshControlled : irr::s32
{
    BMC_FALSE = 0,
    BMC_TRUE = 1,
    BMC_NO_CHANGE = 2,
};

extern const irr::c8* const meshControlledLiterals[];

// The animation names a block carries, in the order of their attribute keys.
enum BehaviorAnimationSlot : irr::s32
{
    BAS_WALKING = 0,
    BAS_STOPPED,
    BAS_REACTING,
    BAS_FLYING,
    BAS_STRAFE_LEFT,
    BAS_STRAFE_RIGHT,
    BAS_COUNT
};

class BehaviorSettings
{
public:
    // The "no change" values of the enumerations.
    static constexpr irr::s32 StateNoChange = 14;
    static constexpr irr::s32 PathNoChange = 12;
    static constexpr irr::s32 MovementNoChange = 3;
    static constexpr irr::s32 FacingNoChange = 4;

    // owner: the character a behaviour belongs to, or the object owning the action; behavior:
    // the behaviour holding the block (null for the action).
    BehaviorSettings(SceneObject* owner, CharacterBehaviorObject* behavior);
    ~BehaviorSettings();
    BehaviorSettings(const BehaviorSettings&) = delete;
    BehaviorSettings& operator=(const BehaviorSettings&) = delete;

    // Applies the block to the owner when it is a character, else to the character given,
    // else to the event's triggering character; nothing without one.
    void apply(const TriggerEventInfo& event, SceneObject* context, CharacterObject* character);
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options);
    // The reference is the action's character reference, which the block does not use.
    void serializeAttributes(irr::io::IAttributes* out, irr::io::SAttributeReadWriteOptions* options,
                             const ObjectReference& reference) const;

    SceneObject* getOwner() const { return m_owner.get(); }
    void setOwner(SceneObject* owner) { m_owner.set(owner); }
    CharacterBehaviorObject* getBehavior() const { return m_behavior; }
    // The object unknown literals and refused numbers are reported with.
    SceneObject* reportObject() const;

    // Setters that refuse what a level may not hold (non-finite numbers, unknown literals).
    void setRotationFacing(irr::s32 facing);
    void setLookDistanceText(const irr::c8* text);
    // The character the block applies to: see apply.
    CharacterObject* chooseTarget(const TriggerEventInfo& event, CharacterObject* character) const;

    irr::s32 CharacterState = StateNoChange;
    irr::f32 CharacterSpeed = 0.0f;
    irr::f32 CharacterAcceleration = 0.0f;
    irr::f32 CharacterRotateSpeed = 0.0f;
    std::vector<TargetSelector> targets;
    ObjectReference TargetWaypointID;
    ObjectReference NavMeshID;
    ObjectReference EyeLookatID;
    bool StartAtClosestWaypoint = false;
    irr::s32 PathBehavior = PathNoChange;
    irr::s32 MovementMode = MovementNoChange;
    irr::core::stringc animationNames[BAS_COUNT];
    irr::core::stringc EmojiPath;
    irr::f32 emojiTime = 3.0f;
    bool StopForPlayer = true;
    bool ChangePlayerControlled = false;
    bool PlayerControlled = false;
    irr::f32 StoppingDistance = -1.0f;
    irr::core::vector3df Jump{-1.0f, -1.0f, -1.0f};
    irr::f32 CharacterHeight = 0.0f;
    irr::core::vector2df TimeRange{-1.0f, -1.0f};
    irr::core::vector3df MaxAngleChange{-1.0f, -1.0f, -1.0f};
    irr::core::stringc LookDistance;
    irr::s32 RotationFacing = FacingNoChange;
    bool ForceAnimationStart = false;
    bool RandomizeStartFrame = false;
    irr::f32 ClimbLimitAngle = -1.0f;
    ObjectReference SpeedVariableID;
    ObjectReference DefaultBehaviorID;
    irr::s32 MeshControlled = BMC_NO_CHANGE;
    irr::core::stringc AddTags;
    irr::core::stringc RemoveTags;
    irr::core::stringc SoundParameterName;
    irr::core::stringc SoundParameterVariableID;
    bool FootstepPoof = false;

private:
    void readTargets(irr::io::IAttributes* in);
    void writeTargets(irr::io::IAttributes* out, bool writeAll) const;
    // An enumeration key's index; an unknown literal logs and gives noChange.
    irr::s32 readEnumeration(irr::io::IAttributes* in, const irr::c8* key, const irr::c8* const* literals,
                             irr::s32 noChange) const;
    bool readFloat(irr::io::IAttributes* in, const irr::c8* key, irr::f32& out) const;
    bool readVector(irr::io::IAttributes* in, const irr::c8* key, irr::core::vector3df& out) const;

    SceneObjectHandle m_owner;
    CharacterBehaviorObject* m_behavior; // the block's holder, which outlives it
};
