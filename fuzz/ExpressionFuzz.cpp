// Tag expressions as level files carry them: any text tokenizes, builds and evaluates over a
// small level (ids, tags, a class instance, a variable, a trigger) without a fault; tokens keep
// their caps, carry no blanks and no parentheses.
#include "FuzzSupport.h"

#include "core/RunState.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneObject.h"
#include "scene/SceneServices.h"
#include "scene/Tags.h"
#include "scene/VariableObject.h"
#include "triggers/BoundExpression.h"
#include "triggers/Expression.h"
#include "triggers/TriggerObject.h"

#include <ISceneManager.h>
#include <IrrlichtDevice.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A scene object of type SOT_CLASS that carries its own registry, so that a class instance and the
// level can each resolve ids and tags. The service hooks in level() recognise it by dynamic_cast.
class FuzzClass : public SceneObject
{
public:
    FuzzClass(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id)
        : SceneObject(parent, manager, id, SOT_CLASS)
    {
        // Arbitrary text mostly names ids that do not exist here, so a missing id is an ordinary
        // case.
        registry.setQuietMissingIds(true);
    }
    irr::scene::ESCENE_NODE_TYPE getType() const override
    {
        return static_cast<irr::scene::ESCENE_NODE_TYPE>(SOT_CLASS);
    }
    ObjectRegistry registry;
};

// The object pointers are borrowed: the scene graph holds the nodes, and they stay valid only
// while the nodes remain in it.
struct Level
{
    ObjectRegistry registry;
    SceneObject* levelObject = nullptr;
    SceneObject* classMember = nullptr;
    TriggerObject* trigger = nullptr;
};

Level& level()
{
    // Built on the first call and then kept for the whole run, because the service hooks capture
    // this pointer. Each input meets the same level, so a change left behind by one evaluation
    // would carry over to the next.
    static Level* made = [] {
        auto* l = new Level;
        l->registry.setQuietMissingIds(true);
        irr::scene::ISceneManager* smgr = fuzz::nullDevice()->getSceneManager();
        SceneServices& s = sceneServices();
        s.getLevelRegistry = [l] { return &l->registry; };
        s.getClassRegistry = [](SceneObject* c) -> ObjectRegistry* {
            auto* own = dynamic_cast<FuzzClass*>(c);
            return own ? &own->registry : nullptr;
        };
        // A tagged object is listed with the level in any case, and also with its owner when that
        // owner is a FuzzClass.
        s.addToTagList = [l](SceneObject* o, irr::s32 tag, SceneObject* owner) {
            l->registry.addToTagList(o, tag);
            if (auto* c = dynamic_cast<FuzzClass*>(owner))
                c->registry.addToTagList(o, tag);
        };
        irr::scene::ISceneNode* root = smgr->getRootSceneNode();
        // The drop gives up the creator's reference; the parent's own reference keeps the node
        // alive, so returning the pointer is fine.
        auto add = [&](irr::scene::ISceneNode* parent, irr::s32 id, const char* tags) {
            auto* o = new SceneObject(parent, smgr, id);
            o->drop();
            o->setTags(tags);
            return o;
        };
        l->levelObject = add(root, 12, "Fire, Water");
        // Shares the tag Fire with object 12 but is hidden, so one tag covers both a visible and
        // an invisible object.
        add(root, 13, "Fire")->setVisible(false);
        auto* cls = new FuzzClass(root, smgr, 3);
        cls->drop();
        cls->setTags("Red");
        l->classMember = add(cls, 5, "Fire");
        add(cls, 6, "Elements");
        auto* variable = new VariableObject(root, smgr, 30);
        variable->drop();
        variable->setName("Lamps");
        variable->setValue(1.f);
        variable->OnAnimate(0);
        l->trigger = new TriggerObject(root, smgr, 7);
        l->trigger->drop();
        // Indexing waits until the last object is in the tree: the level's ids are gathered from
        // the root, the class's from its instance.
        l->registry.rebuildIds(nullptr, root);
        cls->registry.rebuildIds(cls);
        return l;
    }();
    return *made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    Level& l = level();
    const std::string text(reinterpret_cast<const char*>(data), size);

    const ExpressionTokens tokens = tokenizeExpression(text.c_str());
    if (tokens.size() > kMaxExpressionTokens)
        std::abort();
    // The 5 is the number of characters searched for, and a negative result means none was found:
    // "Fire" passes, while "a b" would give 1 and abort.
    for (const ExpressionToken& token : tokens)
        if (token.text.empty() || token.text.findFirstChar("() \t\n", 5) >= 0)
            std::abort();

    Expression expression;
    expression.setText(text.c_str());
    expression.evaluate(l.levelObject);
    expression.evaluate(l.levelObject); // children swapped by the first evaluation
    expression.evaluateObject(l.classMember);
    expression.evaluateValue(getTagId("Fire"), l.levelObject);
    expression.collectMatches(l.classMember);
    expression.removeDuplicateMatches();
    for (SceneObject* match : expression.getMatches())
        if (!match)
            std::abort();

    // Runs the same text in tag-name mode, compiled against the class member, then evaluated for
    // an object outside that class and for no object.
    PrecompiledExpression tags;
    tags.getContext().tagNames = true;
    tags.getContext().testAll = true;
    tags.setText(text.c_str());
    tags.compileFor(l.classMember, nullptr);
    tags.evaluateObject(l.levelObject);
    tags.evaluate(nullptr);

    // The bound form: uncompiled it accepts everything; compiled, a text found unreadable
    // accepts nothing, and only such a text is found unreadable.
    BoundExpression bound;
    bound.setText(text.c_str());
    if (!bound.acceptObject(l.levelObject))
        std::abort();
    bound.compileFor(l.classMember, static_cast<ExpressionContext*>(nullptr));
    // A null fault means the text is readable. The comparison works both ways: compiling must flag
    // each text this function faults, and no other.
    const bool unreadable = findExpressionFault(text.c_str()) != nullptr;
    if (bound.isMalformed() != unreadable || (unreadable && bound.acceptObject(l.levelObject)))
        std::abort();
    bound.evaluateValue(getTagId("Fire"), nullptr);

    std::vector<SceneObject*> found;
    collectExpressionMatches(l.trigger, text.c_str(), found, true);
    // Text that yields no tree skips the block. The 12 is levelObject's id, so both queries ask
    // about the same object, once by pointer and once by number.
    if (std::unique_ptr<ExpressionNode> tree = parseExpression(text.c_str(), l.classMember, nullptr)) {
        tree->refersTo(l.levelObject);
        tree->containsObjectId(12);
    }
    return 0;
}
