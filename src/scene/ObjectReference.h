#pragma once

#include "scene/SceneObjectHandle.h"

#include <irrArray.h>
#include <irrString.h>

#include <vector>

namespace irr::scene {
class ISceneNode;
}
class SceneObject;
class VariableObject;

// The text by which level data names another object ("ids" attributes), resolved to a scene
// object relative to a context. Parts are separated by '.': numbers are ids (class
// instances to walk through, then the object), "class" is the enclosing class instance, a
// leading '@' starts at the level, other names are variables whose own reference is
// followed. "0" names nothing. The last result is cached for the same context and filter.
class ObjectReference
{
public:
    ObjectReference() = default;
    explicit ObjectReference(const irr::c8* text) { parse(text); }
    explicit ObjectReference(const irr::core::stringc& text) { parse(text.c_str()); }
    // Copies carry the text; their caches start empty.
    ObjectReference(const ObjectReference& other) { parse(other.getText()); }
    ObjectReference& operator=(const ObjectReference& other);
    ~ObjectReference();

    void parse(const irr::c8* text);
    const irr::c8* getText() const { return m_text.c_str(); }
    const irr::core::stringc& getTextString() const { return m_text; }
    bool operator==(const ObjectReference& other) const { return m_text == other.m_text; }

    // The object named from the context, through the cache while context and filter stay.
    SceneObject* resolve(irr::scene::ISceneNode* context, irr::s32 typeFilter);
    // Makes the reference name the object by its rooted path ("@" class ids, then its id).
    void setObject(SceneObject* object);
    // The ids joined with '.'; parts and parsed ids stay as they were.
    void setIdPath(const irr::core::array<irr::s32>& ids);
    void setSingleId(irr::s32 id);
    // Names the object of that id, or (second not 0) the object second inside the class
    // instance first: the text "first" or "first.second". A reference that already names
    // exactly the one id is left as it is, cache included.
    void setIds(irr::s32 first, irr::s32 second = 0);
    void clear();
    // As clear, but keeps the part strings and array storage (pooled references).
    void reset();

    // Turns name parts into the concrete id path seen from the context.
    void buildIdPath(irr::scene::ISceneNode* context);
    void getIdPath(irr::scene::ISceneNode* context, irr::core::array<irr::s32>& out);
    irr::u32 getIdPathInto(irr::scene::ISceneNode* context, irr::s32* buffer, irr::u32 count);

    // The variable named by the whole text (innermost class, then level-wide, any type).
    VariableObject* findVariable(irr::scene::ISceneNode* context);

    bool isSet() const { return m_isSet; }
    bool isNone() const { return m_isNone; }
    bool isRooted() const { return m_rooted; }
    void setRooted(bool rooted) { m_rooted = rooted; }
    bool hasNamePart() const { return m_hasNamePart; }
    // One part that is a name, not a number.
    bool isPlainName() const;
    bool isCacheable() const { return m_cacheable; }
    bool isSingleName() const { return m_singleName; }
    irr::u8 getClassParts() const { return m_classParts; }
    const irr::core::array<irr::s32>& getIds() const { return m_ids; }
    const irr::core::array<irr::s32>& getParsedIds() const { return m_parsedIds; }
    irr::u32 getPartCount() const { return static_cast<irr::u32>(m_parts.size()); }
    const irr::core::stringc& getPart(irr::u32 index) const { return *m_parts[index]; }
    SceneObject* getCachedObject() const { return m_cachedObject.get(); }

private:
    void resetFlagsAndCaches();
    void releaseParts();
    bool cachedContextIs(irr::scene::ISceneNode* context) const;
    void setCachedContext(irr::scene::ISceneNode* context);

    SceneObjectHandle m_cachedObject;
    // The context is compared, never dereferenced; a scene-object context is also held by
    // handle so that a new object at a freed address does not inherit the cache.
    irr::scene::ISceneNode* m_cachedContext = nullptr;
    SceneObjectHandle m_cachedContextHandle;
    bool m_cachedContextIsObject = false;
    irr::s32 m_cachedType = -1;
    bool m_hasNamePart = false;
    bool m_cacheable = true;
    bool m_rooted = false;
    bool m_singleName = false;
    bool m_isNone = false;
    bool m_isSet = false;
    irr::u8 m_classParts = 0;
    irr::core::array<irr::s32> m_ids;
    irr::core::array<irr::s32> m_parsedIds;
    std::vector<irr::core::stringc*> m_parts; // from the string pool
    irr::core::stringc m_text;
};

// Resolution of a reference from a context (or none); the fallback context, which defaults
// to the context, names the asker when a level-wide miss is reported.
SceneObject* resolveObjectReference(irr::scene::ISceneNode* context, ObjectReference& reference, irr::s32 typeFilter,
                                    irr::scene::ISceneNode* fallback = nullptr);
// The same, never reporting a miss.
SceneObject* resolveObjectReferenceQuiet(irr::scene::ISceneNode* context, ObjectReference& reference,
                                         irr::s32 typeFilter, irr::scene::ISceneNode* fallback = nullptr);
SceneObject* findObjectByIdFrom(irr::scene::ISceneNode* context, irr::s32 id, irr::s32 typeFilter);
SceneObject* findObjectByIdFromQuiet(irr::scene::ISceneNode* context, irr::s32 id, irr::s32 typeFilter);
// Level-wide look-up by id (misses reported once per id), then the type filter (0 = none).
SceneObject* findObjectById(irr::s32 id, irr::s32 typeFilter, irr::scene::ISceneNode* context);
SceneObject* findObjectByIdForContext(irr::scene::ISceneNode* context, irr::s32 id, irr::s32 typeFilter);

// Temporary references and part strings, shared by every thread under one mutex.
ObjectReference* acquireObjectReference();
void releaseObjectReference(ObjectReference* reference);
irr::core::stringc* acquirePooledString();
void releasePooledString(irr::core::stringc* text);
void setReferencePooling(bool enabled);
// Only while no other thread uses the pools (level unload, shutdown).
void clearReferencePools();
irr::u32 getPooledReferenceCount();
irr::u32 getPooledStringCount();
