/*
 * Evaluates boolean trees over scene objects and lists the objects their operands name. Inner
 * nodes combine two children, while operands answer through test and add to a list through
 * collect. Operands that stand for objects bind one, classify it by scene type and then ask
 * answerFor, which relies on that kind. The context passed down carries the question: a candidate,
 * a tag id, or callbacks that replace the normal answer. Evaluation is not read-only, since it can
 * swap children, rebind operands and refill their lists.
 */
#include "triggers/ExpressionNode.h"

#include "scene/ObjectRegistry.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/Tags.h"
#include "scene/VariableObject.h"
#include "sound/SoundObject.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerServices.h"

#include <algorithm>
#include <cstring>

using namespace irr;

// ---- inner nodes -------------------------------------------------------------------------------

bool ExpressionNode::evaluate(ExpressionContext* context)
{
    if (isOperand()) {
        // The flag lives inside the bound trigger, so the handle must still return that object
        // before the pointer is read. An objectTest has to be called itself, which rules the
        // shortcut out.
        const bool direct = cachedValue && (!context || !context->objectTest) && getBoundObject();
        if (direct)
            return *cachedValue != negate;
        return test(context);
    }
    if (isAnd) {
        if (!left->evaluate(context))
            return false;
        if (right->evaluate(context))
            return true;
        // The side that failed is tried first next time.
        std::swap(left, right);
        return false;
    }
    if (context && context->objectTest) {
        // Both sides see the test: owners count what each side's objects answer.
        const bool a = left->evaluate(context);
        const bool b = right->evaluate(context);
        return a || b;
    }
    if (left->evaluate(context))
        return true;
    if (!right->evaluate(context))
        return false;
    // Left failed and right passed, so the swap lets the next evaluation stop after one side if
    // the answers hold.
    std::swap(left, right);
    return true;
}

// Lists the union of what the operands name: AND, OR and negate make no difference, so two objects
// joined by AND are both listed. Duplicates stay, and the order follows the current child order,
// which evaluate may have swapped.
void ExpressionNode::collectMatches(std::vector<SceneObject*>& out, ExpressionContext* context)
{
    // Trees lean right: walk that spine in a loop.
    ExpressionNode* node = this;
    while (node && !node->isOperand()) {
        node->left->collectMatches(out, context);
        node = node->right.get();
    }
    if (node)
        node->collect(out, context);
}

// Nothing is resolved again here: a path or tag list is compared as its last rebind or refresh
// left it.
bool ExpressionNode::refersTo(SceneObject* object) const
{
    const ExpressionNode* node = this;
    while (node && !node->isOperand()) {
        if (node->left->refersTo(object))
            return true;
        node = node->right.get();
    }
    return node && node->refersToObject(object);
}

bool ExpressionNode::containsObjectId(s32 id) const
{
    const ExpressionNode* node = this;
    while (node && !node->isOperand()) {
        if (node->left->containsObjectId(id))
            return true;
        node = node->right.get();
    }
    if (!node)
        return false;
    // A tag-in-class operand unbinds after its walk, so the objects in its list are not found by
    // id.
    SceneObject* bound = node->getBoundObject();
    return bound && bound->getID() == id;
}

// ---- object operand ------------------------------------------------------------------------------

void ObjectOperand::bind(SceneObject* object)
{
    // Binding the same live object again keeps its kind and cached flag. A change must drop both,
    // or the new object would be judged by the old one's kind and evaluate would read the old
    // trigger's flag.
    if (object != m_object.get() || !object) {
        m_classified = false;
        cachedValue = nullptr;
    }
    m_object.set(object);
}

void ObjectOperand::classify(ExpressionContext* context)
{
    SceneObject* object = m_object.get();
    // Under an objectTest the kind is not needed, and leaving m_classified false lets a later
    // normal test work it out.
    if (m_classified || !object || (context && context->objectTest))
        return;
    m_kind = Unknown;
    cachedValue = nullptr;
    const s32 type = object->getType();
    switch (type) {
    case SOT_CHECKPOINT:
    case SOT_FORCE_VOLUME:
    case SOT_TRIGGER:
    case SOT_CONDITIONAL_TRIGGER:
    case SOT_CAMERA_TRIGGER_VOLUME: m_kind = Trigger; break;
    case SOT_PHYSICS:
    case SOT_ADVANCED_PHYSICS:
    case SOT_PLAYER:
    case SOT_BLORVIN:
    case SOT_MUNCHKITS:
    case SOT_CHARACTER: m_kind = Physical; break;
    case SOT_VARIABLE: m_kind = Variable; break;
    case SOT_SOUND: m_kind = Sound; break;
    default:
        // Both ends of the range count as Plain. A type matched nowhere stays Unknown, which
        // answerFor turns into false.
        if (type == SOT_SCENE_OBJECT || (type >= 2000 && type <= 2045))
            m_kind = Plain;
        break;
    }
    // Once the pointer is set, evaluate reads the flag and skips test until bind clears it. That
    // suits number paths, whose binding is not looked up again at each test.
    if (m_kind == Trigger && fromNumberPath)
        if (auto* trigger = dynamic_cast<TriggerObject*>(object))
            cachedValue = &trigger->getConditionMetFlag();
    m_classified = true;
}

bool ObjectOperand::answerFor(SceneObject* object, ExpressionContext* context)
{
    if (!object)
        return false;
    // The callback replaces the answer by kind, but callers still apply negate to its result.
    if (context && context->objectTest)
        return (*context->objectTest)(object);
    switch (m_kind) {
    case Trigger: {
        auto* trigger = dynamic_cast<TriggerObject*>(object);
        return trigger && trigger->isConditionMet();
    }
    // The cast is unchecked: it holds because classify saw SOT_VARIABLE on this same object, so
    // m_kind must never be left over from another one.
    case Variable: return static_cast<VariableObject*>(object)->isTrue();
    case Sound: {
        // Playing, or its subtitle line is on show.
        auto* sound = dynamic_cast<SoundObject*>(object);
        return sound && sound->isActive();
    }
    // With a candidate in the context a physical object counts as true even while hidden;
    // otherwise its visible flag decides.
    case Physical: return (context && context->object) || object->getVisibleFlag();
    case Plain: return object->getVisibleFlag();
    default: return false;
    }
}

bool ObjectOperand::test(ExpressionContext* context)
{
    classify(context);
    SceneObject* object = m_object.get();
    // A missing object counts as false, so a negated operand passes.
    if (!object)
        return negate;
    return answerFor(object, context) != negate;
}

void ObjectOperand::collect(std::vector<SceneObject*>& out, ExpressionContext*)
{
    if (SceneObject* object = m_object.get())
        out.push_back(object);
}

bool ObjectOperand::refersToObject(SceneObject* candidate) const { return candidate && m_object.get() == candidate; }

// ---- reference operand --------------------------------------------------------------------------

ReferenceOperand::ReferenceOperand(const c8* text, SceneObject* contextClass)
    : m_contextClass(contextClass), m_hasContextClass(contextClass != nullptr)
{
    m_reference.parse(text);
    rebind(true);
}

void ReferenceOperand::rebind(bool asVariable)
{
    SceneObject* from = m_contextClass.get();
    // The handle is null both when no class was given and when the class has gone; the flag tells
    // them apart, so a lost class does not turn into a look-up without a starting point.
    if (m_hasContextClass && !from) {
        bind(nullptr); // the class instance it was made in is gone
        return;
    }
    QuietLookup quiet;
    // A single name stands for the variable itself, which answers with its own value.
    VariableObject* variable = asVariable && m_reference.isSingleName() ? m_reference.findVariable(from) : nullptr;
    bind(variable ? variable : m_reference.resolve(from, 0));
    // bind keeps the classification when the object is unchanged, so it is dropped here to make
    // the next test classify afresh.
    m_classified = false;
}

bool ReferenceOperand::test(ExpressionContext* context)
{
    rebind(true);
    // evaluate answers from a set cachedValue without calling test, which would skip the rebind.
    cachedValue = nullptr;
    return ObjectOperand::test(context);
}

void ReferenceOperand::collect(std::vector<SceneObject*>& out, ExpressionContext* context)
{
    rebind(false);
    ObjectOperand::collect(out, context);
}

// ---- tag operand -----------------------------------------------------------------------------------

namespace {

// The text without every '#' and '@' at either end.
core::stringc trimTagMarks(const c8* text)
{
    // "#@Door#" becomes "Door". Marks inside the name stay, and a text of nothing but marks
    // becomes empty.
    const c8* start = text;
    const c8* end = text + std::strlen(text);
    while (start < end && (*start == '#' || *start == '@'))
        ++start;
    while (end > start && (end[-1] == '#' || end[-1] == '@'))
        --end;
    return core::stringc(start, static_cast<u32>(end - start));
}

// "#Door" and "@#Door" count as marked, "@Door" does not. Checking text[0] first keeps an empty
// text from being read past its end.
bool marksTag(const c8* text) { return text[0] == '#' || (text[0] && text[1] == '#'); }

} // namespace

TagOperand::TagOperand(const c8* text)
{
    const core::stringc name = marksTag(text) ? trimTagMarks(text) : core::stringc(text);
    id = key = getTagId(name.c_str());
}

bool TagOperand::test(ExpressionContext* context)
{
    bool answer = false;
    // The candidate takes precedence over the tag id. With neither, the answer stays false and a
    // negated operand passes.
    if (context && context->object)
        answer = context->object->hasTag(key);
    else if (context && context->value != 0)
        answer = context->value == key;
    return answer != negate;
}

// ---- quest operand ---------------------------------------------------------------------------------

namespace {

// The index is the state number, and parts are compared by it, so the order matters. Three
// characters are the fewest that tell "Con" (3) from "Com" (4).
const c8* const questStateNames[] = {"Inactive", "Available", "Active", "ConditionMet", "Completed"};

// The first three characters name the state (case matters); no match keeps the default.
void readQuestState(const c8* text, s32& state)
{
    if (std::strlen(text) < 3)
        return;
    for (s32 i = 0; i < 5; ++i)
        if (std::strncmp(text, questStateNames[i], 3) == 0) {
            state = i;
            return;
        }
}

} // namespace

QuestOperand::QuestOperand(const c8* text)
{
    const size_t length = std::strlen(text);
    // The leading mark is skipped. "$Rescue.2.Active" gives the name "Rescue", part 2 and state 2,
    // while "$Rescue" keeps the default state 4, Completed. With more than two dots the name stays
    // empty.
    const c8* name = length >= 1 ? text + 1 : text;
    const u32 dots = static_cast<u32>(std::count(text, text + length, '.'));
    if (dots == 0) {
        if (length >= 2)
            m_questName = name;
    } else if (dots == 1) {
        const c8* dot = std::strchr(text, '.');
        if (dot > name)
            m_questName = core::stringc(name, static_cast<u32>(dot - name));
        readQuestState(dot + 1, m_state);
    } else if (dots == 2) {
        const c8* first = std::strchr(text, '.');
        const c8* last = std::strrchr(text, '.');
        if (first > name)
            m_questName = core::stringc(name, static_cast<u32>(first - name));
        // A single digit is read, giving parts 0 to 9; without one m_part stays -1 and the whole
        // quest is tested.
        if (first[1] >= '0' && first[1] <= '9')
            m_part = first[1] - '0';
        readQuestState(last + 1, m_state);
    }
}

bool QuestOperand::test(ExpressionContext*)
{
    TriggerServices& services = triggerServices();
    // A found index is kept, while a failed look-up is tried again at the next test.
    if (m_questIndex < 0 && services.findQuestIndex)
        m_questIndex = services.findQuestIndex(m_questName.c_str());
    // An unknown quest or an absent service gives -1, which counts as false before negation.
    const s32 current = services.getQuestState && m_questIndex >= 0 ? services.getQuestState(m_questIndex) : -1;
    bool answer = false;
    if (current >= 0) {
        if (m_part < 0) {
            answer = current == m_state;
            // Completion is held back while the feeding screen shows. Negated operands are exempt,
            // since the false answer would flip to true for a completed quest.
            if (answer && m_state == 4 && !negate && services.isFeedingScreenVisible
                && services.isFeedingScreenVisible())
                answer = false;
        } else {
            const s32 partState = services.getQuestPartState ? services.getQuestPartState(m_questIndex, m_part) : 0;
            // A whole quest must match the state exactly, but a part passes at or beyond it: state
            // 3 satisfies a wanted 2.
            answer = partState >= m_state;
        }
    }
    return answer != negate;
}

// ---- tag-in-class operand ---------------------------------------------------------------------------

ClassTagOperand::ClassTagOperand(const c8* text, SceneObject* contextClass, bool includeHidden)
    : m_contextClass(contextClass), m_hasContextClass(contextClass != nullptr), m_includeHidden(includeHidden)
{
    m_levelWide = std::strstr(text, "#@") || std::strstr(text, "@#");
    if (std::strlen(text) >= 2) {
        if (marksTag(text)) {
            m_tagName = trimTagMarks(text);
        } else {
            const std::vector<core::stringc> parts = [&] {
                std::vector<core::stringc> found;
                const c8* start = text;
                for (const c8* p = text;; ++p) {
                    if (*p == '#' || *p == 0) {
                        if (p > start)
                            found.emplace_back(start, static_cast<u32>(p - start));
                        if (*p == 0)
                            break;
                        start = p + 1;
                    }
                }
                return found;
            }();
            // "12.#Door" splits into "12." and "Door"; the dot is dropped, leaving "12" as the
            // class reference. Other shapes leave the tag name empty and key at 0, which refresh
            // answers with an empty list.
            if (parts.size() == 2 && parts[0].size() > 0 && parts[0][parts[0].size() - 1] == '.') {
                m_classReference.parse(core::stringc(parts[0].c_str(), parts[0].size() - 1).c_str());
                m_tagName = parts[1];
            }
        }
    }
    m_elements = m_tagName == "Elements";
    if (!m_tagName.empty())
        id = key = getTagId(m_tagName.c_str());
}

void ClassTagOperand::refresh()
{
    m_objects.clear();
    SceneObject* contextClass = m_contextClass.get();
    // A class instance's list is taken whole, hidden objects included. Without a context class the
    // operand falls through to the level-wide list.
    if (!m_levelWide && m_hasContextClass) {
        if (!contextClass)
            return; // the class instance it was made in is gone
        SceneObject* cls = contextClass;
        if (!m_classReference.getTextString().empty()) {
            QuietLookup quiet;
            cls = m_classReference.isSet() ? m_classReference.resolve(contextClass, SOT_CLASS) : nullptr;
        }
        ObjectRegistry* registry = cls ? getClassRegistry(cls) : nullptr;
        if (registry && key > 0 && static_cast<u32>(key) < registry->getTagListCount())
            m_objects = registry->getTagList(key);
        return;
    }
    const std::vector<SceneObject*>* source = nullptr;
    if (m_elements && triggerServices().getElementObjects)
        source = triggerServices().getElementObjects();
    // The shared element list is filtered to visible objects whatever m_includeHidden says.
    const bool visibleOnly = source || !m_includeHidden;
    if (!source) {
        ObjectRegistry* level = getLevelRegistry();
        if (!level || key <= 0 || static_cast<u32>(key) >= level->getTagListCount())
            return;
        source = &level->getTagList(key);
    }
    for (SceneObject* object : *source) {
        if (visibleOnly && !(object->getVisibleFlag() && object->isParentVisible()))
            continue;
        m_objects.push_back(object);
    }
}

bool ClassTagOperand::test(ExpressionContext* context)
{
    // Each test overwrites the constructor's setting, and a null context means hidden objects are
    // left out; collect keeps the old setting in that case.
    m_includeHidden = context && context->includeHidden;
    if (context && context->object)
        return context->object->hasTag(key) != negate;
    refresh();
    // The callback's answer is returned as it is, without negate.
    if (context && context->listTest)
        return (*context->listTest)(m_objects, context->testAll);
    // One passing object is enough, and negate applies to each object: a negated operand passes
    // when some object fails. An empty list gives false either way.
    bool any = false;
    // The list is this operand's own copy of the registry's, so scripts that answering runs may
    // change the registry meanwhile; one that tests this operand again refills it, so the walk
    // goes by index. A test copies nothing: it runs every frame for the triggers that ask it.
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        SceneObject* object = m_objects[i];
        m_classified = false;
        bind(object);
        classify(context);
        // classify may have cached this one object's flag, and evaluate would then answer from it
        // instead of walking the list.
        cachedValue = nullptr;
        if (answerFor(object, context) != negate) {
            any = true;
            if (!context || !context->testAll)
                break;
        }
    }
    // Unbinding keeps the last object walked from passing as the operand's own in getBoundObject.
    bind(nullptr);
    return any;
}

void ClassTagOperand::collect(std::vector<SceneObject*>& out, ExpressionContext* context)
{
    if (context)
        m_includeHidden = context->includeHidden;
    refresh();
    out.insert(out.end(), m_objects.begin(), m_objects.end());
}

bool ClassTagOperand::refersToObject(SceneObject* object) const
{
    // The list is empty until the first test or collect that refreshes it, so nothing is referred
    // to before then.
    return object && std::find(m_objects.begin(), m_objects.end(), object) != m_objects.end();
}
