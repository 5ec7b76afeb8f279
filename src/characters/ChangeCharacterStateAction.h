#pragma once

#include "characters/BehaviorSettings.h"
#include "scene/ObjectReference.h"
#include "triggers/Action.h"

#include <irrTypes.h>

class CharacterObject;

// "Change Character State": puts a character into one of its behaviours (by name, "[Default]"
// and "[Previous]" included, or by reference), or, without a behaviour, applies a settings
// block of its own (tags to add and remove, facing, movement, speed, path, animations). The
// character is "CharacterID", else the character that set the trigger off; a trigger placed
// under a character names that character by default.
class ChangeCharacterStateAction : public Action
{
public:
    ACTION_TYPE(ChangeCharacterStateAction);
    ~ChangeCharacterStateAction() override;

    void execute(TriggerEventInfo& event) override;
    bool logsItself() const override { return true; }
    OWN_PROPERTY_TABLE;
    void chooseAttributesToWrite(AttributeFilter& filter, irr::io::SAttributeReadWriteOptions* options) const override;

    const ObjectReference& getCharacterReference() const { return m_characterRef; }
    const ObjectReference& getBehaviorReference() const { return m_behaviorRef; }
    bool getForceBehaviorStart() const { return m_forceBehaviorStart; }
    bool getIgnoreStartExpression() const { return m_ignoreStartExpression; }
    BehaviorSettings& getBehaviorBlock() { return m_behaviorBlock; }

    // The bound attributes of the block.
    const irr::c8* getAddTags() const { return m_behaviorBlock.AddTags.c_str(); }
    void setAddTags(const irr::c8* text) { m_behaviorBlock.AddTags = text ? text : ""; }
    const irr::c8* getRemoveTags() const { return m_behaviorBlock.RemoveTags.c_str(); }
    void setRemoveTags(const irr::c8* text) { m_behaviorBlock.RemoveTags = text ? text : ""; }
    irr::s32 getRotationFacing() const { return m_behaviorBlock.RotationFacing; }
    void setRotationFacing(irr::s32 facing) { m_behaviorBlock.setRotationFacing(facing); }

private:
    // The owner's parent when it is a character, else null.
    CharacterObject* parentCharacter() const;
    // "CharacterID" names the owner's parent character (when it has an id).
    void applyDefaultCharacter();
    CharacterObject* chooseCharacter(const TriggerEventInfo& event, SceneObject* context);

    BehaviorSettings m_behaviorBlock;
    ObjectReference m_characterRef;
    ObjectReference m_behaviorRef;
    bool m_forceBehaviorStart = false;
    bool m_ignoreStartExpression = true;
};

// Enters the character actions ("Change Character State", "Change Animation") in the action
// factory.
void registerCharacterActions();
