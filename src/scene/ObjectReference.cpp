/*
 * Turns the dotted reference text of level data into an id path and follows that path through
 * nested class instances to a scene object. parse splits the text, buildIdPath replaces names by
 * ids as seen from a context, resolveObjectReference searches the id registries, and resolve puts
 * a cache in front. Variables lead back into the same functions, so a per-thread counter bounds
 * the recursion. Temporary references and part strings come from two pools under one mutex, which
 * must not be held while a reference gives its parts back.
 */
#include "scene/ObjectReference.h"


#include "scene/ObjectRegistry.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneServices.h"
#include "scene/VariableObject.h"

#include <ISceneNode.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

using namespace irr;

// ---- pools -------------------------------------------------------------------------------------

namespace {

struct ReferencePools
{
    std::mutex mutex;
    std::vector<ObjectReference*> references;
    std::vector<core::stringc*> strings;
    bool pooling = true;
};

ReferencePools& pools()
{
    static ReferencePools* p = new ReferencePools; // references may be released at process exit
    return *p;
}

template <typename T>
void growByStep(std::vector<T>& pool)
{
    if (pool.size() == pool.capacity())
        pool.reserve(pool.size() + 101);
}

// Name resolution can run into itself through variables whose values name each other.
constexpr int kMaxVariableDepth = 16;
thread_local int variableDepth = 0;

struct VariableDepthGuard
{
    VariableDepthGuard() { ++variableDepth; }
    ~VariableDepthGuard() { --variableDepth; }
    // With the limit of 16, the seventeenth nested guard on a thread is the first to report true.
    // Its destructor still takes the count back when the caller gives up.
    bool tooDeep() const { return variableDepth > kMaxVariableDepth; }
};

// Longest id path walked through nested class instances.
constexpr u32 kMaxIdPath = 32;

struct PooledReference
{
    PooledReference() : ref(acquireObjectReference()) {}
    ~PooledReference() { releaseObjectReference(ref); }
    PooledReference(const PooledReference&) = delete;
    PooledReference& operator=(const PooledReference&) = delete;
    ObjectReference* ref;
};

} // namespace

ObjectReference* acquireObjectReference()
{
    ReferencePools& p = pools();
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        if (!p.references.empty()) {
            ObjectReference* r = p.references.back();
            p.references.pop_back();
            return r;
        }
    }
    return new ObjectReference();
}

void releaseObjectReference(ObjectReference* reference)
{
    if (!reference)
        return;
    ReferencePools& p = pools();
    std::unique_lock<std::mutex> lock(p.mutex);
    if (!p.pooling) {
        // The destructor returns the part strings through releasePooledString, which locks the
        // same non-recursive mutex, so the lock has to be gone before the delete.
        lock.unlock();
        delete reference;
        return;
    }
    // A reference pooled twice would later be handed to two users at once, so one that is already
    // here is left alone.
    for (ObjectReference* pooled : p.references)
        if (pooled == reference)
            return;
    lock.unlock();
    reference->reset(); // returns its part strings, which takes the lock itself
    lock.lock();
    growByStep(p.references);
    p.references.push_back(reference);
}

core::stringc* acquirePooledString()
{
    ReferencePools& p = pools();
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        if (!p.strings.empty()) {
            core::stringc* s = p.strings.back();
            p.strings.pop_back();
            return s;
        }
    }
    return new core::stringc();
}

void releasePooledString(core::stringc* text)
{
    if (!text)
        return;
    ReferencePools& p = pools();
    std::unique_lock<std::mutex> lock(p.mutex);
    if (!p.pooling) {
        lock.unlock();
        delete text;
        return;
    }
    // Strings get no duplicate check, so a caller must forget its pointer after the release, as
    // releaseParts does by clearing its list.
    growByStep(p.strings);
    p.strings.push_back(text);
}

// Switching pooling off affects releases alone: what is already pooled is still handed out until
// it runs out or clearReferencePools deletes it.
void setReferencePooling(bool enabled)
{
    std::lock_guard<std::mutex> lock(pools().mutex);
    pools().pooling = enabled;
}

void clearReferencePools()
{
    ReferencePools& p = pools();
    std::vector<ObjectReference*> references;
    references.swap(p.references);
    // A pooled reference holds no parts (reset returned them), so deleting it adds nothing.
    for (ObjectReference* r : references)
        delete r;
    for (core::stringc* s : p.strings)
        delete s;
    std::vector<core::stringc*>().swap(p.strings);
}

u32 getPooledReferenceCount()
{
    std::lock_guard<std::mutex> lock(pools().mutex);
    return static_cast<u32>(pools().references.size());
}

u32 getPooledStringCount()
{
    std::lock_guard<std::mutex> lock(pools().mutex);
    return static_cast<u32>(pools().strings.size());
}

// ---- the reference -------------------------------------------------------------------------

ObjectReference& ObjectReference::operator=(const ObjectReference& other)
{
    if (this != &other)
        parse(other.getText());
    return *this;
}

ObjectReference::~ObjectReference() { releaseParts(); }

void ObjectReference::releaseParts()
{
    for (core::stringc* part : m_parts)
        releasePooledString(part);
    m_parts.clear();
}

void ObjectReference::resetFlagsAndCaches()
{
    m_cacheable = true;
    m_hasNamePart = m_rooted = m_singleName = m_isNone = m_isSet = false;
    m_classParts = 0;
    m_cachedObject.reset();
    m_cachedContext = nullptr;
    m_cachedContextHandle.reset();
    m_cachedContextIsObject = false;
    m_cachedType = -1;
}

void ObjectReference::parse(const c8* text)
{
    const c8* t = text ? text : "";
    if (m_text == t)
        return;
    resetFlagsAndCaches();
    m_text = t;
    releaseParts();
    const c8* start = t;
    for (const c8* p = t;; ++p) {
        if (*p == '.' || *p == 0) {
            if (p > start) {
                core::stringc* part = acquirePooledString();
                *part = core::stringc(start, static_cast<u32>(p - start));
                m_parts.push_back(part);
            }
            if (*p == 0)
                break;
            start = p + 1;
        }
    }

    m_ids.set_used(0);
    if (!m_parts.empty() && m_parts[0]->size() > 0 && (*m_parts[0])[0] == '@') {
        // The '@' leaves the part but stays in m_text, where resolveObjectReference looks for it
        // again: "@3.12" yields the parts "3" and "12".
        m_rooted = true;
        m_parts[0]->remove('@');
    }
    for (u32 i = 0; i < m_parts.size(); ++i) {
        const core::stringc& part = *m_parts[i];
        bool numeric = true;
        for (u32 c = 0; c < part.size() && numeric; ++c)
            numeric = (part[c] >= '0' && part[c] <= '9') || part[c] == '!';
        // A name part keeps the value 0, which holds its place so that m_parsedIds[i] still
        // belongs to m_parts[i]; buildIdPath relies on that match.
        u32 value = 0;
        if (numeric) {
            // Unsigned arithmetic: a long part wraps instead of overflowing.
            for (u32 c = 0; c < part.size(); ++c)
                value = value * 10u + static_cast<u32>(static_cast<s32>(part[c]) - 48);
        } else {
            m_hasNamePart = true;
            if (part == "class") {
                if (i < 8)
                    m_classParts |= static_cast<u8>(1u << i);
            } else {
                m_cacheable = false;
            }
        }
        m_ids.push_back(static_cast<s32>(value));
    }
    m_isNone = m_text == "0";
    m_singleName = m_hasNamePart && m_parts.size() == 1;
    m_parsedIds = m_ids;
    m_isSet = m_hasNamePart || (m_ids.size() > 0 && m_ids[0] > 0);
}

// Writes 3, 12 as "3.12" and an empty path as "0", which names nothing. Clearing m_hasNamePart
// makes buildIdPath leave these ids as they are, even though the old parts are still stored.
void ObjectReference::setIdPath(const core::array<s32>& ids)
{
    core::stringc text;
    for (u32 i = 0; i < ids.size(); ++i) {
        if (i > 0)
            text += ".";
        text += core::stringc(ids[i]);
    }
    if (ids.size() == 0)
        text = "0";
    m_text = text;
    m_ids = ids;
    resetFlagsAndCaches();
    m_isNone = m_text == "0";
    m_isSet = ids.size() > 0 && ids[0] > 0;
}

void ObjectReference::setSingleId(s32 id)
{
    core::array<s32> ids;
    ids.push_back(id);
    setIdPath(ids);
}

void ObjectReference::setIds(s32 first, s32 second)
{
    if (second == 0 && m_ids.size() == 1 && m_ids[0] == first)
        return;
    clear();
    if (first == 0) {
        m_text = "0";
        m_isNone = true;
    } else {
        m_text = core::stringc(first);
    }
    // The ids run in text order, outermost instance first, as parsed references keep them, so
    // the reference names the same object as a copy made from its text.
    m_ids.push_back(first);
    if (second != 0) {
        m_text += ".";
        m_text += core::stringc(second);
        m_ids.push_back(second);
    }
    m_parsedIds = m_ids;
    m_isSet = m_ids[0] > 0;
}

void ObjectReference::clear()
{
    releaseParts();
    m_text = "";
    m_ids.clear();
    m_parsedIds.clear();
    resetFlagsAndCaches();
}

void ObjectReference::reset()
{
    releaseParts();
    m_text = "";
    m_ids.set_used(0);
    m_parsedIds.set_used(0);
    resetFlagsAndCaches();
}

bool ObjectReference::cachedContextIs(scene::ISceneNode* context) const
{
    // For an object context the handle decides. The null test on context keeps a handle that has
    // lost its object from matching a call made without a context.
    if (m_cachedContextIsObject)
        return context && m_cachedContextHandle.get() == context;
    return m_cachedContext == context;
}

void ObjectReference::setCachedContext(scene::ISceneNode* context)
{
    m_cachedContext = context;
    SceneObject* object = isSceneObjectType(context);
    m_cachedContextIsObject = object != nullptr;
    m_cachedContextHandle.set(object);
}

// For object 12 in class 3 inside class 7 the climb collects 12, 3, 7, and the second loop writes
// them backwards as "@7.3.12". An id of 0 or -1 cannot be written as a path, so the text then
// stays as it was.
void ObjectReference::setObject(SceneObject* object)
{
    if (!object) {
        if (m_cachedObject.get())
            clear();
        return;
    }
    const s32 id = object->getID();
    if (object != m_cachedObject.get() && id != 0 && id != -1) {
        core::array<s32> ids;
        ids.push_back(id);
        for (SceneObject* cls = object->getEnclosingClass(); cls && cls->getID() > 0; cls = cls->getEnclosingClass())
            ids.push_back(cls->getID());
        core::stringc text = "@";
        for (s32 i = static_cast<s32>(ids.size()) - 1; i >= 0; --i) {
            text += core::stringc(ids[static_cast<u32>(i)]);
            if (i > 0)
                text += ".";
        }
        parse(text.c_str());
        // parse returns early, resetting nothing, when the new object has the same path as the old
        // one. The -1 matches no real filter, so the next resolve looks the object up again.
        m_cachedType = -1;
    }
    m_cachedObject.set(object);
    m_isSet = m_hasNamePart || (m_ids.size() > 0 && m_ids[0] > 0);
}

// Walks the parts from left to right and collects ids in m_ids; current moves along to the class
// in which the next name is searched, while given stays the original context. Take "6.door.12"
// with a variable door: if it holds "4", the result is 6, 4, 12; if it holds "@3.4", the 6 is
// dropped and the result is 3, 4, 12, marked rooted. A failed part leaves the path empty.
void ObjectReference::buildIdPath(scene::ISceneNode* context)
{
    if (!m_hasNamePart || m_parts.empty())
        return;
    VariableDepthGuard depth;
    SceneObject* given = isSceneObjectType(context);
    SceneObject* current = given;
    m_ids.set_used(0);
    bool failed = depth.tooDeep();
    bool rootedResult = false;
    const u32 count = static_cast<u32>(m_parts.size());
    for (u32 i = 0; i < count && !failed; ++i) {
        const core::stringc& part = *m_parts[i];
        if (i < 8 && ((m_classParts >> i) & 1u)) {
            SceneObject* o = nullptr;
            if (m_ids.size() > 0) {
                PooledReference path;
                path.ref->setIdPath(m_ids);
                o = resolveObjectReference(given, *path.ref, 0, nullptr);
            }
            if (!o)
                o = current;
            if (!o)
                continue;
            SceneObject* cls;
            // For "5.class" this is the class around object 5. A lone "class" is the context
            // itself if that is a class, otherwise the class around it. A leading "class" with
            // more parts adds no id, because the search from the context starts there anyway.
            if (m_ids.size() > 0)
                cls = o->getEnclosingClass();
            else if (count == 1)
                cls = sceneObjectCast(o, SOT_CLASS) ? o : o->getEnclosingClass();
            else
                continue;
            current = cls;
            // The full path of the class from the level replaces the ids so far, such as 7, 3 for
            // class 3 inside class 7.
            PooledReference own;
            own.ref->setObject(cls);
            own.ref->getIdPath(nullptr, m_ids);
            // A top-level class has a path of one id, which would otherwise be searched inside the
            // context's own class first; the rooted flag sends it to the level.
            if (i + 1 == count && cls && !cls->getEnclosingClass())
                rootedResult = true;
            continue;
        }
        if (part.size() == 0 || (part[0] >= '0' && part[0] <= '9')) {
            if (m_parsedIds[i] != 0)
                m_ids.push_back(m_parsedIds[i]);
        } else {
            VariableObject* variable = nullptr;
            ObjectReference* value = findVariableReferenceByName(part.c_str(), current, &variable);
            if (!value) {
                failed = true;
                continue;
            }
            if (value->getText()[0] == '@' || value->isRooted()) {
                value->setRooted(true);
                m_ids.set_used(0);
            }
            value->buildIdPath(context);
            const core::array<s32>& more = value->getIds();
            // A variable that yields no ids fails the whole path. Cycles end here too: the call
            // past the depth limit leaves no ids, and its callers fail in turn.
            if (more.size() == 0)
                failed = true;
            for (u32 k = 0; k < more.size(); ++k)
                m_ids.push_back(more[k]);
            if (value->isRooted())
                rootedResult = true;
        }
        // If the newest id names a class instance, the next name is searched inside it. This is
        // only a probe, as the id may belong to an ordinary object, so misses stay quiet.
        if (m_ids.size() > 0) {
            PooledReference last;
            last.ref->setSingleId(m_ids.getLast());
            SceneObject* o;
            {
                QuietLookup quiet;
                o = resolveObjectReference(current, *last.ref, 0, nullptr);
            }
            if (sceneObjectCast(o, SOT_CLASS))
                current = o;
        }
    }
    if (failed)
        m_ids.set_used(0);
    if (rootedResult)
        m_rooted = true;
}

void ObjectReference::getIdPath(scene::ISceneNode* context, core::array<s32>& out)
{
    buildIdPath(context);
    out = m_ids;
}

// Returns the full path length even when it exceeds count; the buffer then holds just the first
// count ids, so the caller must compare the two.
u32 ObjectReference::getIdPathInto(scene::ISceneNode* context, s32* buffer, u32 count)
{
    buildIdPath(context);
    const u32 n = m_ids.size();
    for (u32 i = 0; i < n && i < count; ++i)
        buffer[i] = m_ids[i];
    return n;
}

SceneObject* ObjectReference::resolve(scene::ISceneNode* context, s32 typeFilter)
{
    if (!m_isSet)
        return nullptr;
    if (!cachedContextIs(context)) {
        setCachedContext(context);
        m_cachedObject.reset();
    }
    // A reference of one name caches the variable, not its target, and asks the variable's own
    // reference on each call, with the variable as context. The guard lives on during the nested
    // call, so two variables that name each other end in null instead of endless recursion.
    if (m_singleName) {
        VariableDepthGuard depth;
        if (depth.tooDeep())
            return nullptr;
        auto* variable = static_cast<VariableObject*>(m_cachedObject.get());
        if (!variable) {
            variable = findVariableByName(m_parts[0]->c_str(), context);
            if (!variable)
                return nullptr;
            m_cachedObject.set(variable);
        }
        return variable->getValueReference().resolve(variable, typeFilter);
    }
    // A miss leaves the cached object null and so is searched again next time, which lets an
    // object that appears later be found.
    if (!m_cachedObject.get() || !m_cacheable || typeFilter != m_cachedType) {
        SceneObject* found = resolveObjectReference(context, *this, typeFilter, context);
        m_cachedObject.set(found);
        m_cachedType = typeFilter;
        return found;
    }
    return m_cachedObject.get();
}

// ---- resolution --------------------------------------------------------------------------------

namespace {

// Needs at least two ids. For 3, 4, 12 it finds class 3 in the level, class 4 in 3, then object 12
// in 4; the type filter applies to the last id alone.
SceneObject* levelWidePath(const s32* ids, u32 n, s32 typeFilter, scene::ISceneNode* fallback)
{
    SceneObject* cls = sceneObjectCast(findObjectById(ids[0], 0, fallback), SOT_CLASS);
    for (u32 i = 1; cls && i + 1 < n; ++i)
        cls = findChildById(cls, ids[i], SOT_CLASS);
    return cls ? findChildById(cls, ids[n - 1], typeFilter) : nullptr;
}

} // namespace

// Longer paths are tried from the context's class first and then from the level. Asked from an
// object in class 3, "4.12" means 4 inside 3 and 12 inside that 4; if either is missing, 4 is
// looked up in the level.
SceneObject* resolveObjectReference(scene::ISceneNode* context, ObjectReference& reference, s32 typeFilter,
                                    scene::ISceneNode* fallback)
{
    if (reference.isNone())
        return nullptr;
    if (!fallback)
        fallback = context;
    // buildIdPath sets the rooted flag but does not clear it, so a result from an earlier context
    // has to go before the path is built again.
    reference.setRooted(false);
    const bool textRooted = reference.getText()[0] == '@';
    if (textRooted)
        reference.setRooted(true);
    s32 ids[kMaxIdPath];
    const u32 n = reference.getIdPathInto(textRooted ? nullptr : context, ids, kMaxIdPath);
    // The path was cut off at the buffer's end, and following the rest would lead to the wrong
    // object.
    if (n > kMaxIdPath)
        return nullptr;
    scene::ISceneNode* working = reference.isRooted() ? nullptr : context;

    if (SceneObject* ctx = isSceneObjectType(working)) {
        SceneObject* start = ctx->getType() == static_cast<scene::ESCENE_NODE_TYPE>(SOT_CLASS) ? ctx : nullptr;
        if (n >= 2) {
            SceneObject* cls = start ? start : ctx->getEnclosingClass();
            bool walked = true;
            for (u32 i = 0; i + 1 < n; ++i) {
                // cls can be null only at the first id, when the context is a top-level object;
                // that id is then looked up in the level.
                cls = cls ? findChildById(cls, ids[i], SOT_CLASS) : findObjectByIdForContext(ctx, ids[i], SOT_CLASS);
                if (!cls) {
                    walked = false;
                    break;
                }
            }
            if (walked)
                if (SceneObject* hit = findChildById(cls, ids[n - 1], typeFilter))
                    return hit;
            return levelWidePath(ids, n, typeFilter, fallback);
        }
        // A class instance as context searches its own members and stops there, while any other
        // object climbs through its enclosing classes up to the level.
        if (n == 1)
            return start ? findChildById(start, ids[0], typeFilter) : ctx->findObjectById(ids[0], typeFilter);
        return nullptr;
    }

    if (n == 1) {
        if (working) {
            SceneObject* owning = findSceneObjectAncestor(working, SOT_CLASS);
            if (owning)
                if (SceneObject* hit = findChildById(owning, ids[0], typeFilter))
                    return hit;
        }
        return findObjectById(ids[0], typeFilter, fallback);
    }
    if (n >= 2)
        return levelWidePath(ids, n, typeFilter, fallback);
    return nullptr;
}

SceneObject* resolveObjectReferenceQuiet(scene::ISceneNode* context, ObjectReference& reference, s32 typeFilter,
                                         scene::ISceneNode* fallback)
{
    QuietLookup quiet;
    return resolveObjectReference(context, reference, typeFilter, fallback);
}

SceneObject* findObjectByIdFrom(scene::ISceneNode* context, s32 id, s32 typeFilter)
{
    PooledReference single;
    single.ref->setSingleId(id);
    return resolveObjectReference(context, *single.ref, typeFilter);
}

SceneObject* findObjectByIdFromQuiet(scene::ISceneNode* context, s32 id, s32 typeFilter)
{
    QuietLookup quiet;
    return findObjectByIdFrom(context, id, typeFilter);
}

SceneObject* findObjectById(s32 id, s32 typeFilter, scene::ISceneNode* context)
{
    ObjectRegistry* registry = getLevelRegistry();
    return registry ? registry->findObjectById(id, typeFilter, context) : nullptr;
}

SceneObject* findObjectByIdForContext(scene::ISceneNode* context, s32 id, s32 typeFilter)
{
    return findObjectById(id, typeFilter, context);
}

// ---- SceneObject's look-ups --------------------------------------------------------------------

SceneObject* SceneObject::findObjectById(s32 id, s32 typeFilter)
{
    // The nearest class that knows the id wins. The climb starts at the enclosing class, so
    // calling this on a class instance does not search that instance's own members.
    for (SceneObject* cls = m_enclosingClass; cls; cls = cls->getEnclosingClass())
        if (SceneObject* hit = findChildById(cls, id, typeFilter))
            return hit;
    return ::findObjectById(id, typeFilter, this);
}

SceneObject* SceneObject::resolveReference(ObjectReference& reference, s32 typeFilter)
{
    return resolveObjectReference(this, reference, typeFilter, nullptr);
}

// strtod leaves end at the start when it can read no number, so "door" passes; "12abc" has a name
// part too, but it begins with a number and is refused.
bool ObjectReference::isPlainName() const
{
    if (getPartCount() != 1 || !hasNamePart())
        return false;
    const irr::c8* text = getText();
    char* end = nullptr;
    std::strtod(text, &end);
    return end == text;
}
