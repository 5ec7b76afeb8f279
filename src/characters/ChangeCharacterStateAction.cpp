/*
 * Puts a character into a behaviour, or applies a block of settings to it, when a trigger fires. A
 * firing first settles which character is meant and then takes one of two exclusive paths: with a
 * behaviour reference the character is switched to that behaviour, without one the block is
 * applied. Reading and writing follow the same split, so the behaviour reference has to be read
 * before the attributes that depend on it. The registration function also makes the animation
 * action known under its type.
 */
#include "characters/ChangeCharacterStateAction.h"

#include "characters/ChangeAnimationAction.h"
#include "characters/CharacterBehaviorObject.h"
#include "characters/CharacterObject.h"
#include "core/attributes/AttributeSet.h"
#include "scene/AttributeFilter.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneObjectTypes.h"
#include "triggers/AttributeReading.h"
#include "triggers/TriggerEventInfo.h"

#include <IAttributes.h>

using namespace irr;

namespace {

} // namespace

void registerCharacterActions()
{
    registerActionType(AT_CHANGE_CHARACTER_STATE,
                       [](SceneObject* owner) -> Action* { return new ChangeCharacterStateAction(owner); });
    registerActionType(AT_CHANGE_ANIMATION,
                       [](SceneObject* owner) -> Action* { return new ChangeAnimationAction(owner); });
}

ChangeCharacterStateAction::ChangeCharacterStateAction(SceneObject* owner)
    : Action(owner), m_behaviorBlock(owner, nullptr)
{
    m_typeIndex = AT_CHANGE_CHARACTER_STATE;
    applyDefaultCharacter();
}

ChangeCharacterStateAction::~ChangeCharacterStateAction() = default;

// Built on the first call and shared by all instances. The references and flags are not in it; the
// attribute methods below handle them by hand.
const PropertyTable& ChangeCharacterStateAction::properties()
{
    using C = ChangeCharacterStateAction;
    static const PropertyCategory category("6- Trigger Event (Character Ex)");
    static const PropertyTable table = makePropertyTable<C>(nullptr, [](auto& t) {
        t.add("AddTags", &C::getAddTags, &C::setAddTags);
        t.add("RemoveTags", &C::getRemoveTags, &C::setRemoveTags);
        t.add("RotationFacing", &C::getRotationFacing, &C::setRotationFacing).enumeration(rotationFacingLiterals);
    });
    (void)category;
    return table;
}

CharacterObject* ChangeCharacterStateAction::parentCharacter() const
{
    SceneObject* owner = m_owner.get();
    return owner ? dynamic_cast<CharacterObject*>(owner->getParent()) : nullptr;
}

void ChangeCharacterStateAction::applyDefaultCharacter()
{
    CharacterObject* parent = parentCharacter();
    if (!parent)
        return;
    const s32 id = parent->getID();
    const core::array<s32>& ids = m_characterRef.getIds();
    // A reference that already holds just the parent's id is left alone: with parent 12, the list
    // [12] returns here, while [12, 15] is replaced by 12.
    if (ids.size() == 1 && ids[0] == id)
        return;
    m_characterRef.setSingleId(id);
}

// A set reference is final: if it resolves to no character the result is null, and neither the
// triggering object nor the parent is tried. Without one, the triggering object is used if it is a
// character, and the owner's parent comes last.
CharacterObject* ChangeCharacterStateAction::chooseCharacter(const TriggerEventInfo& event, SceneObject* context)
{
    auto resolved = [&]() -> CharacterObject* {
        if (!m_characterRef.isSet())
            return nullptr;
        return dynamic_cast<CharacterObject*>(resolveObjectReference(context, m_characterRef, SOT_CHARACTER));
    };
    CharacterObject* character = nullptr;
    if (m_characterRef.isSet() || !event.triggeringObject) {
        character = resolved();
    } else {
        character = dynamic_cast<CharacterObject*>(event.triggeringObject);
        if (!character)
            character = resolved();
    }
    // A trigger under a character without an id has no reference to it, yet still means it.
    if (!character && !m_characterRef.isSet())
        character = parentCharacter();
    return character;
}

void ChangeCharacterStateAction::execute(TriggerEventInfo& event)
{
    logExecution(nullptr, nullptr);
    SceneObject* context = getContextObject(event);
    CharacterObject* character = chooseCharacter(event, context);
    // The block is applied even when no character was found, so apply may receive null. Switching
    // to a behaviour, in contrast, needs a character.
    if (!m_behaviorRef.isSet()) {
        m_behaviorBlock.apply(event, context, character);
        return;
    }
    if (!character)
        return;
    CharacterBehaviorObject* behavior = nullptr;
    // A plain name ("[Previous]" and "[Default]" included) is the character's registry's.
    if (m_behaviorRef.isPlainName())
        behavior = dynamic_cast<CharacterBehaviorObject*>(character->findBehavior(m_behaviorRef.getText()));
    else
        behavior = dynamic_cast<CharacterBehaviorObject*>(
            resolveObjectReference(context, m_behaviorRef, SOT_CHARACTER_BEHAVIOR));
    // Forcing skips canStart altogether. A reference that finds nothing, or an object that is not
    // a behaviour, leaves the character as it is.
    if (behavior && (m_forceBehaviorStart || behavior->canStart(m_ignoreStartExpression)))
        character->setBehavior(behavior);
}

void ChangeCharacterStateAction::chooseAttributesToWrite(AttributeFilter& filter,
                                                         io::SAttributeReadWriteOptions* options) const
{
    const bool editor = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    if (m_behaviorBlock.AddTags.empty() && !editor)
        filter.skip("AddTags");
    if (m_behaviorBlock.RemoveTags.empty() && !editor)
        filter.skip("RemoveTags");
}

void ChangeCharacterStateAction::serializeAttributes(io::IAttributes* out,
                                                     io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Action::serializeAttributes(out, options);
    addIdsText(out, "CharacterID", m_characterRef.getText());
    addIdsText(out, "BehaviorID", m_behaviorRef.getText());
    // The flags and the block are never written together, and the ignore flag is left out when the
    // start is forced, since execute does not read it then.
    if (m_behaviorRef.isSet()) {
        out->addBool("ForceBehaviorStart", m_forceBehaviorStart);
        if (!m_forceBehaviorStart)
            out->addBool("IgnoreBehaviorStartExpression", m_ignoreStartExpression);
    } else {
        m_behaviorBlock.serializeAttributes(out, options, m_characterRef);
    }
}

void ChangeCharacterStateAction::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Action::deserializeAttributes(in, options);
    // Reset before reading, so that an object read a second time does not keep an earlier false
    // when the attribute is absent.
    m_ignoreStartExpression = true;
    // Without the attribute the present reference stays. An attribute that is there but empty
    // falls back to the parent character.
    if (in->existsAttribute("CharacterID")) {
        m_characterRef.parse(in->getAttributeAsString("CharacterID").c_str());
        if (!m_characterRef.isSet())
            applyDefaultCharacter();
    }
    readReference(in, "BehaviorID", m_behaviorRef);
    readReference(in, "DefaultBehaviorID", m_behaviorBlock.DefaultBehaviorID);
    if (m_behaviorRef.isSet()) {
        m_forceBehaviorStart =
            in->existsAttribute("ForceBehaviorStart") && in->getAttributeAsBool("ForceBehaviorStart");
        if (!m_forceBehaviorStart && in->existsAttribute("IgnoreBehaviorStartExpression"))
            m_ignoreStartExpression = in->getAttributeAsBool("IgnoreBehaviorStartExpression");
    } else {
        m_behaviorBlock.deserializeAttributes(in, options);
    }
}
