#pragma once

#include "scene/ObjectReference.h"
#include "scene/SceneObjectHandle.h"

#include <irrString.h>

#include <functional>
#include <memory>
#include <vector>

class SceneObject;

// What one evaluation of an expression is asked, set by the expression's owner.
struct ExpressionContext
{
    // Every operand that is not a number path is a tag name.
    bool tagNames = false;
    // A tag-in-class operand answers for every one of its objects, not only up to the first pass.
    bool testAll = false;
    // Level-wide tag-in-class operands also list hidden objects.
    bool includeHidden = false;
    // The candidate while evaluateObject runs.
    SceneObject* object = nullptr;
    // The tag id while evaluateValue runs.
    irr::s32 value = 0;
    // The object "@" number paths are resolved from while a tree is built.
    SceneObject* resolveFrom = nullptr;
    // When set, operands that stand for objects answer through it for each of their objects,
    // and OR nodes evaluate both sides. Owned by the expression's owner.
    const std::function<bool(SceneObject*)>* objectTest = nullptr;
    // When set, a tag-in-class operand hands its whole list (and testAll) to it.
    const std::function<bool(const std::vector<SceneObject*>&, bool)>* listTest = nullptr;
};

// A node of an expression tree: an AND or OR node with two children, or an operand (no
// children) that answers for what its token names.
class ExpressionNode
{
public:
    virtual ~ExpressionNode() = default;

    bool evaluate(ExpressionContext* context);
    void collectMatches(std::vector<SceneObject*>& out, ExpressionContext* context);
    // Whether any operand refers to the object / is bound to an object of that scene id.
    bool refersTo(SceneObject* object) const;
    bool containsObjectId(irr::s32 id) const;
    bool isOperand() const { return !left; }

    // The operand's own answer (negation applied), objects and identity.
    virtual bool test(ExpressionContext* /*context*/) { return false; }
    virtual void collect(std::vector<SceneObject*>& /*out*/, ExpressionContext* /*context*/) {}
    virtual irr::s32 getId() const { return 0; }
    virtual bool refersToObject(SceneObject* /*object*/) const { return false; }
    virtual SceneObject* getBoundObject() const { return nullptr; }

    std::unique_ptr<ExpressionNode> left;
    std::unique_ptr<ExpressionNode> right;
    // The bound trigger's met flag, read directly while that trigger exists.
    const bool* cachedValue = nullptr;
    bool negate = false;
    bool isAnd = false;
};

// An operand bound to one object (number paths), and the base of the other operands.
class ObjectOperand : public ExpressionNode
{
public:
    enum Kind : irr::u8
    {
        Unknown,
        Trigger,
        Physical,
        Variable,
        Sound,
        Plain
    };

    bool test(ExpressionContext* context) override;
    void collect(std::vector<SceneObject*>& out, ExpressionContext* context) override;
    irr::s32 getId() const override { return id; }
    bool refersToObject(SceneObject* candidate) const override;
    SceneObject* getBoundObject() const override { return m_object.get(); }

    void bind(SceneObject* object);
    // Made by the builder from a number path: a bound trigger is then read through cachedValue.
    bool fromNumberPath = false;
    irr::s32 id = 0;
    irr::s32 key = 0;

protected:
    // The answer for one object by its kind, without negation.
    bool answerFor(SceneObject* object, ExpressionContext* context);
    void classify(ExpressionContext* context);

    SceneObjectHandle m_object; // cleared when the object goes
    bool m_classified = false;
    Kind m_kind = Unknown;
};

// A name or path: re-resolved at every test, so it follows a reference that comes to name
// another object.
class ReferenceOperand : public ObjectOperand
{
public:
    ReferenceOperand(const irr::c8* text, SceneObject* contextClass);
    bool test(ExpressionContext* context) override;
    void collect(std::vector<SceneObject*>& out, ExpressionContext* context) override;
    const irr::c8* getText() const { return m_reference.getText(); }

private:
    // asVariable: a single name binds the variable itself (tests answer with its value);
    // otherwise what the reference names (collections list the variable's object).
    void rebind(bool asVariable);

    ObjectReference m_reference;
    SceneObjectHandle m_contextClass;
    bool m_hasContextClass = false;
};

// A tag tested on the candidate object or against the evaluated tag id.
class TagOperand : public ObjectOperand
{
public:
    explicit TagOperand(const irr::c8* text);
    bool test(ExpressionContext* context) override;
    void collect(std::vector<SceneObject*>& /*out*/, ExpressionContext* /*context*/) override {}
    bool refersToObject(SceneObject* /*object*/) const override { return false; }
};

// "$Quest", "$Quest.State" or "$Quest.Part.State".
class QuestOperand : public ObjectOperand
{
public:
    explicit QuestOperand(const irr::c8* text);
    bool test(ExpressionContext* context) override;
    void collect(std::vector<SceneObject*>& /*out*/, ExpressionContext* /*context*/) override {}
    bool refersToObject(SceneObject* /*object*/) const override { return false; }

    const irr::core::stringc& getQuestName() const { return m_questName; }
    irr::s32 getWantedState() const { return m_state; }
    irr::s32 getPart() const { return m_part; }

private:
    irr::core::stringc m_questName;
    irr::s32 m_questIndex = -1;
    irr::s32 m_state = 4;
    irr::s32 m_part = -1;
};

// "#Tag" (the owner's class instance), "#@Tag" / "@#Tag" (the whole level) or "12.#Tag" (the
// class instance that 12 names): the objects carrying the tag there.
class ClassTagOperand : public ObjectOperand
{
public:
    ClassTagOperand(const irr::c8* text, SceneObject* contextClass, bool includeHidden);
    bool test(ExpressionContext* context) override;
    void collect(std::vector<SceneObject*>& out, ExpressionContext* context) override;
    irr::s32 getId() const override { return 0; }
    bool refersToObject(SceneObject* object) const override;

    const irr::core::stringc& getTagName() const { return m_tagName; }
    bool isLevelWide() const { return m_levelWide; }

private:
    void refresh();

    std::vector<SceneObject*> m_objects; // as of the last refresh; compared, used at once
    ObjectReference m_classReference;
    irr::core::stringc m_tagName;
    SceneObjectHandle m_contextClass;
    bool m_hasContextClass = false;
    bool m_levelWide = false;
    bool m_includeHidden = false;
    bool m_elements = false; // "Elements": the level's shared list of them, visible ones only
};
