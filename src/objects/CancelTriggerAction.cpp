#include "objects/CancelTriggerAction.h"

#include "core/attributes/AttributeSet.h"
#include "objects/CutsceneObject.h"
#include "scene/SceneObject.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerEventObject.h"
#include "triggers/TriggerObject.h"

#include <IAttributes.h>

#include <utility>

using namespace irr;

CancelTriggerAction::CancelTriggerAction(SceneObject* owner) : Action(owner) { m_typeIndex = AT_CANCEL_TRIGGER; }

void CancelTriggerAction::execute(TriggerEventInfo& event)
{
    // Taken out of the member while the firing runs, so that a nested firing of this action
    // works on its own list; the owner (and with it this action) may go while a target stops.
    std::vector<SceneObjectHandle> targets;
    targets.swap(m_targets);
    targets.clear();
    const SceneObjectHandle owner(getOwner());
    m_targetExpression.collectMatches(getContextObject(event));
    for (SceneObject* match : m_targetExpression.getMatches())
        targets.emplace_back(match);

    for (const SceneObjectHandle& held : targets) {
        SceneObject* target = held.get();
        if (!target)
            continue;
        logExecution("Cancel Trigger", nullptr);
        if (auto* trigger = dynamic_cast<TriggerObject*>(target))
            trigger->stopAndResetChildren();
        else if (auto* eventObject = dynamic_cast<TriggerEventObject*>(target))
            eventObject->cancel();
        else if (auto* cutscene = dynamic_cast<CutsceneObject*>(target))
            cutscene->stop();
        if (!owner.get())
            return;
    }
    targets.clear();
    m_targets.swap(targets);
}

void CancelTriggerAction::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Action::serializeAttributes(out, options);
    if (auto* set = dynamic_cast<AttributeSet*>(out))
        set->addExpression("ObjectIDs", m_targetExpression.getText());
    else
        out->addString("ObjectIDs", m_targetExpression.getText());
}

void CancelTriggerAction::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Action::deserializeAttributes(in, options);
    // The older single "ObjectID", then "ObjectIDs": the second wins.
    for (const c8* name : {"ObjectID", "ObjectIDs"})
        if (in->existsAttribute(name)) {
            m_targetExpression.setText(in->getAttributeAsString(name).c_str());
            m_targetExpression.compile();
        }
}

void registerCancelTriggerAction()
{
    registerActionType(AT_CANCEL_TRIGGER, [](SceneObject* owner) -> Action* { return new CancelTriggerAction(owner); });
}
