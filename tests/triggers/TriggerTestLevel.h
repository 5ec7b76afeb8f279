#pragma once

#include "core/attributes/AttributeSet.h"
#include "scene/ObjectReference.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneServices.h"
#include "scene/VariableObject.h"
#include "triggers/Action.h"
#include "triggers/TriggerServices.h"

#include "scene/ObjectRegistryTestLevel.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace test {

struct DropAttributeSet
{
    void operator()(AttributeSet* set) const { set->drop(); }
};
using AttributeSetPtr = std::unique_ptr<AttributeSet, DropAttributeSet>;

// The "@" reference text of the object.
inline std::string referenceText(SceneObject* object)
{
    ObjectReference reference;
    reference.setObject(object);
    return reference.getText();
}

using TextAttributes = std::initializer_list<std::pair<const char*, std::string>>;

// An action of the type on the owner, read from text attributes as a level file gives them.
template <typename Pairs>
std::unique_ptr<Action> actionFromText(irr::s32 type, SceneObject* owner, const Pairs& attributes)
{
    AttributeSetPtr in(createAttributeSet());
    for (const auto& [name, value] : attributes)
        in->addString(name, std::string(value).c_str());
    std::unique_ptr<Action> action(createAction(type, owner));
    action->deserializeAttributes(in.get(), nullptr);
    return action;
}
inline std::unique_ptr<Action> actionFromText(irr::s32 type, SceneObject* owner, TextAttributes attributes)
{
    return actionFromText<TextAttributes>(type, owner, attributes);
}

// A level whose registries also keep the tag lists, as the level manager does, and whose
// scripting services answer from the test (quests by name and state).
class TriggerTestLevel : public TestLevel
{
protected:
    void SetUp() override
    {
        TestLevel::SetUp();
        SceneServices& s = sceneServices();
        s.addToTagList = [this](SceneObject* object, irr::s32 tag, SceneObject* owner) {
            m_level.addToTagList(object, tag);
            if (auto* c = dynamic_cast<TestClassObject*>(owner))
                c->registry.addToTagList(object, tag);
        };
        s.removeFromTagList = [this](SceneObject* object, irr::s32 tag, SceneObject* owner) {
            m_level.removeFromTagList(object, tag);
            if (auto* c = dynamic_cast<TestClassObject*>(owner))
                c->registry.removeFromTagList(object, tag);
        };
        // A destroyed object leaves every level-wide tag list, as the level manager sees to.
        s.removeFromLevelTagLists = [this](SceneObject* object) { m_level.removeFromTagLists(object); };
        triggerServices() = TriggerServices();
    }
    void TearDown() override
    {
        triggerServices() = TriggerServices();
        TestLevel::TearDown();
    }

    SceneObject* addTagged(irr::scene::ISceneNode* parent, irr::s32 id, const char* tags, bool visible = true)
    {
        SceneObject* o = addObject(parent, id);
        o->setTags(tags);
        o->setVisible(visible);
        return o;
    }
    VariableObject* addVariable(irr::scene::ISceneNode* parent, irr::s32 id, const char* name, float value)
    {
        auto* v = new VariableObject(parent ? parent : root(), smgr(), id);
        v->drop();
        v->setName(name);
        v->setValue(value);
        return v;
    }
};

} // namespace test
