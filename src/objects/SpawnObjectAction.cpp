/*
 * When its trigger fires, places an object copy, a class copy, a sound or a decal at a node, at a
 * fixed transform or at the point of contact. Objects and classes come from a pool made
 * beforehand: reading the attributes settles its size and id range, createPool fills it once, and
 * spawnAt takes a copy, moves it and shows it. A copy's visibility is its state: hidden means
 * free, shown means out. Two file-wide values tie the actions together: the list of live actions,
 * through which matching spawners use one pool, and the counter that hands out automatic id
 * ranges.
 */
#include "objects/SpawnObjectAction.h"

#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "objects/InstancedObject.h"
#include "physics/PhysicsObject.h"
#include "scene/AnchorSceneNode.h"
#include "scene/ClassObject.h"
#include "scene/NodeLabels.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneLog.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneSearch.h"
#include "scene/SceneServices.h"
#include "scene/UserLevelPaths.h"
#include "scene/VariableObject.h"
#include "sound/SoundManager.h"
#include "triggers/AttributeReading.h"
#include "triggers/TriggerEventInfo.h"
#include "visuals/DecalManager.h"

#include <IAttributes.h>
#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <matrix4.h>
#include <quaternion.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

using namespace irr;

// Indexed by the spawn type, so the order has to follow the ST_ values. The null ends the list for
// the enum reading and writing; a new entry also needs the clamp in serializeAttributes and the
// range check in deserializeAttributes widened.
const c8* const spawnTypeLiterals[] = {"Object", "ClassObject", "Sound", "Decal", nullptr};
// Indexed by the spawn mode in the same way, with its own clamp to 0..2 and its own range check.
const c8* const spawnModeLiterals[] = {"Reference Node", "Manual", "Contact Point", nullptr};

namespace {

constexpr f32 DegToRad = 3.14159265358979f / 180.f;
constexpr f32 RadToDeg = 57.295776f;
// Bounds the loop that reads numbered override rows, so that even an attribute set with a very
// long run of them ends.
constexpr s32 kMaxOverrideRecords = 1000;
// Waiting place for instanced copies and the transition object, well below the origin.
const core::vector3df kParkedPosition(0.f, -200.f, 0.f);

// Raw pointers in order of construction; the destructor takes each one out again. getPool returns
// the first match in this order.
std::vector<SpawnObjectAction*> liveActions;
// First id of the next automatic range. deserializeAttributes moves it on by a whole pool size at
// a time.
s32 nextAutomaticBaseId = SpawnObjectAction::kFirstAutomaticBaseId;

// Serves as test and cast in one: null means the node is not a physics object, and callers branch
// on that.
PhysicsObject* asPhysics(scene::ISceneNode* node)
{
    SceneObject* object = sceneObjectCast(node, SOT_PHYSICS);
    return object ? dynamic_cast<PhysicsObject*>(object) : nullptr;
}

ClassObject* asClass(scene::ISceneNode* node)
{
    SceneObject* object = sceneObjectCast(node, SOT_CLASS);
    return object ? dynamic_cast<ClassObject*>(object) : nullptr;
}

// Goes parent first, because a node works out its absolute transform from its parent's. The other
// way round the children would be placed by the old one.
void updateSubtree(scene::ISceneNode* node)
{
    node->updateAbsolutePosition();
    for (scene::ISceneNode* child : node->getChildren())
        updateSubtree(child);
}

// Leaves the value as it was when the attribute is missing or acceptFiniteAttribute turns it down.
void readVector(io::IAttributes* in, const c8* name, SceneObject* owner, core::vector3df& value)
{
    if (!in->existsAttribute(name))
        return;
    const core::vector3df read = in->getAttributeAsVector3d(name);
    if (acceptFiniteAttribute(owner, name, read))
        value = read;
}

// The reference text as an "ids" attribute where the set knows the kind, else as a string.
void addIds(io::IAttributes* out, const c8* name, const c8* text)
{
    if (auto* set = dynamic_cast<AttributeSet*>(out))
        set->addIds(name, text);
    else
        out->addString(name, text);
}

// Two references name the same template when their texts match and they start at the level.
bool sameAbsoluteReference(const ObjectReference& a, const ObjectReference& b)
{
    if (!a.isSet() || !(a == b))
        return false;
    // The same relative text can lead two owners to two different objects, so equal text counts
    // only if it begins with '@' or the reference is rooted.
    return a.getText()[0] == '@' || a.isRooted();
}

} // namespace

// ---- life cycle ------------------------------------------------------------------------------

SpawnObjectAction::SpawnObjectAction(SceneObject* owner) : Action(owner)
{
    m_typeIndex = AT_SPAWN_OBJECT;
    // Outside a running game the action is neither listed nor told of the level's load, so it
    // shares no pool and createPool does nothing.
    if (!runState().runtimeActive)
        return;
    liveActions.push_back(this);
    if (LevelManager* levels = levelInfoManager())
        levels->afterLoad.addHandler(Callback<>(this, &SpawnObjectAction::onLevelLoaded), &m_handlerLinks);
}

SpawnObjectAction::~SpawnObjectAction()
{
    // Other actions walk this list and follow its pointers in getPool and createPool, so the entry
    // must go before the object does.
    liveActions.erase(std::remove(liveActions.begin(), liveActions.end(), this), liveActions.end());
}

const std::vector<SpawnObjectAction*>& SpawnObjectAction::registry() { return liveActions; }

// Only ranges handed out from now on are affected; an action that already has its base id keeps
// it.
void SpawnObjectAction::resetAutomaticBaseId(s32 next) { nextAutomaticBaseId = next; }

s32 SpawnObjectAction::peekAutomaticBaseId() { return nextAutomaticBaseId; }

// ---- pools -----------------------------------------------------------------------------------

bool SpawnObjectAction::sharesPoolWith(const SpawnObjectAction& other) const
{
    // The test for an empty path matters: object spawners have no class path, and without it two
    // of them would match on the empty text whatever their templates.
    if (!m_classPath.empty() && m_classPath == other.m_classPath)
        return true;
    return m_spawnType == ST_OBJECT && sameAbsoluteReference(m_objectReference, other.m_objectReference);
}

// An action's own pool wins as soon as it has entries. Otherwise, with the global flag, the first
// live action that matches and has copies lends its pool. The result is a reference to the
// lender's list, so reordering or erasing through it is seen by the other users. With no lender it
// is this action's own empty pool, which callers test for.
SpawnObjectAction::Pool& SpawnObjectAction::getPool()
{
    if (!m_pool.empty() || !m_useGlobalPool)
        return m_pool;
    for (SpawnObjectAction* other : liveActions)
        if (other != this && !other->m_pool.empty() && sharesPoolWith(*other))
            return other->m_pool;
    return m_pool;
}

scene::ISceneNode* SpawnObjectAction::createPoolNode()
{
    SceneObject* owner = getOwner();
    scene::ISceneManager* smgr = getSceneManager();
    if (!smgr)
        return nullptr;
    // By default the copies hang under the class object that contains the owner; the scene root is
    // used when that is switched off or there is no such object.
    scene::ISceneNode* parent = nullptr;
    if (!m_createAtRootLevel && owner)
        if (LevelManager* levels = levelInfoManager())
            parent = levels->findOwningClassObject(owner, false);
    if (!parent)
        parent = smgr->getRootSceneNode();
    // Built from the owner's label alone, so it comes out the same after a reload and the search
    // below can match it. Changing the format would cut saved pools off from their node.
    core::stringc name = "SpawnPool [";
    appendSceneNodeLabel(name, owner, false);
    name += "]";
    // A checkpoint keeps a pool's numbered copies together with their node: a reload that
    // looks for them takes that node again.
    if (m_findExistingNodes)
        for (scene::ISceneNode* child : parent->getChildren())
            if (name == child->getName())
                return child;
    auto* node = new AnchorSceneNode(parent, smgr, -1);
    // The parent holds its own reference from the constructor on, so the creator's can go and the
    // pointer stays valid.
    node->drop();
    node->setName(name.c_str());
    // The node of copies that carry scene ids is written with the level (a debug node's
    // children are not), so that a checkpoint keeps the copies.
    node->setIsDebugObject(m_baseId < 1);
    return node;
}

// Makes a copy from the class path alone, for a slot that has no template to clone. It passes
// through the usual attribute reading, starts hidden and therefore free, and counts as a debug
// object until createPool gives it an id.
SceneObject* SpawnObjectAction::createClassCopy(scene::ISceneNode* parent)
{
    scene::ISceneManager* smgr = getSceneManager();
    if (!smgr || !parent)
        return nullptr;
    auto* copy = new ClassObject(parent, smgr, -1);
    copy->drop();
    if (!m_definitionPath.empty())
        copy->setDefinitionOverridePath(m_definitionPath.c_str());
    AttributeSet* in = createAttributeSet(smgr->getVideoDriver());
    in->addString("SubLevelFileName", m_classPath.c_str());
    in->addBool("Visible", false);
    in->addBool("ShouldStoreAttributes", m_recycleSpawns);
    copy->deserializeAttributes(in);
    in->drop();
    copy->finishSetup();
    copy->setIsDebugObject(true);
    return copy;
}

// Makes the one extra body that playTransition puts where a copy is being taken back from. With
// instancing it is an instance of the pool's first copy, otherwise a clone of the template. A
// template that is not a physics object gives none, and playTransition then does nothing.
void SpawnObjectAction::createTransitionObject(SceneObject* templateObject, io::IAttributes* attributes,
                                               bool instancing)
{
    PhysicsObject* copy = nullptr;
    if (instancing) {
        // An instance of the pool's first copy plays it, drawn with the copies.
        const c8* source = m_objectReference.getText();
        // Declared outside the block below because the source pointer may point into its text,
        // which has to last until createInstancedCopy has read it.
        ObjectReference first;
        if (SceneObject* spawned = m_firstSpawn.get()) {
            first.setObject(spawned);
            source = first.getText();
        }
        scene::ISceneNode* parent = templateObject ? templateObject->getParent() : nullptr;
        InstancedObject* holder = createInstancedCopy(parent, 0, source);
        // Never written with the level: a checkpoint's reload makes its own.
        if (holder)
            holder->setIsDebugObject(true);
        copy = holder ? holder->getPhysicsObject() : nullptr;
    } else if (PhysicsObject* source = asPhysics(templateObject)) {
        copy = asPhysics(source->clone(source->getParent(), getSceneManager()));
        if (copy && attributes)
            copy->deserializeAttributes(attributes);
    }
    if (!copy)
        return;
    m_transitionObject.set(copy);
    copy->setIsDebugObject(true);
    // The mesh is hidden apart from the body; playTransition has to show both again.
    if (scene::ISceneNode* mesh = copy->getMeshNode())
        mesh->setVisible(false);
    park(copy);
    copy->setKinematic(true, true);
}

// Returns the holder, not the body that gets spawned: that is the holder's physics object once
// buildInstance has run. A holder can come back without a body, so callers check getPhysicsObject.
// The source text names the object whose mesh is shared.
InstancedObject* SpawnObjectAction::createInstancedCopy(scene::ISceneNode* parent, s32 id, const c8* source)
{
    scene::ISceneManager* smgr = getSceneManager();
    if (!smgr || !parent)
        return nullptr;
    auto* holder = new InstancedObject(parent, smgr, -1);
    holder->drop();
    AttributeSet* in = createAttributeSet(smgr->getVideoDriver());
    in->addInt("Id", id);
    in->addIds("ObjectID", source);
    in->addVector3d("Scale", core::vector3df(1.f, 1.f, 1.f));
    holder->deserializeAttributes(in);
    in->drop();
    holder->setVisible(false);
    holder->buildInstance();
    return holder;
}

// Moves a body out of the way and hides it. Full clones and class copies are not parked; they wait
// hidden where they are.
void SpawnObjectAction::park(PhysicsObject* copy)
{
    copy->teleport(kParkedPosition);
    copy->setWorldPosition(kParkedPosition);
    copy->updateAbsolutePosition();
    copy->setVisible(false);
}

// Fills the pool once per action. It settles the template and whether instancing is possible,
// takes the template's id away for the time of cloning, then finds or makes one copy per slot,
// gives it its id and registers it, and finally puts the template back.
void SpawnObjectAction::createPool()
{
    if (!runState().runtimeActive || !m_needsPrepare)
        return;
    // Cleared before anything can fail, so an attempt that ends early is not repeated at each
    // spawn.
    m_needsPrepare = false;
    m_pool.clear();
    if (m_spawnType != ST_OBJECT && m_spawnType != ST_CLASS_OBJECT)
        return;
    if (!getPool().empty())
        return; // a global pool another action filled
    // The first sharer to be prepared makes the pool for the others, so it takes the largest size
    // among them: with sizes 4 and 10, ten copies are made whichever comes first.
    if (m_useGlobalPool)
        for (SpawnObjectAction* other : liveActions)
            if (other != this && sharesPoolWith(*other))
                m_poolSize = std::max(m_poolSize, other->m_poolSize);

    SceneObject* owner = getOwner();
    scene::ISceneManager* smgr = getSceneManager();
    if (!smgr)
        return;
    LevelManager* levels = levelInfoManager();
    SceneObject* templateObject = nullptr;
    if (m_objectReference.isSet()) {
        QuietLookup quiet;
        templateObject = resolveObjectReferenceQuiet(owner, m_objectReference, 0);
    }
    // A reference that is unset or finds nothing becomes a plain 0, unless it is one already.
    // sharesPoolWith and serializeAttributes see the new text from here on.
    if (!templateObject && !(m_objectReference.getIds().size() == 1 && m_objectReference.getIds()[0] == 0))
        m_objectReference.parse("0");

    // Copies of a plain static mesh object share one instanced mesh: the first is a full clone,
    // the others instances of it.
    bool instancing = false;
    // A positive base id is required because instances name the first copy by its id. The type id
    // is compared as well as the cast, and skinned, multi-material or parent bodies get full
    // clones.
    if (PhysicsObject* body = asPhysics(templateObject))
        instancing = m_useInstancing && templateObject->getTypeId() == SOT_PHYSICS && m_baseId > 0
                     && body->getSkinningJointCount() == 0 && body->getMaterialCount() <= 1
                     && !body->hasNonDebugChildren();
    m_firstSpawn.reset();

    AttributeSet* attributes = nullptr;
    s32 templateId = 0;
    if (templateObject) {
        attributes = createAttributeSet(smgr->getVideoDriver());
        templateObject->serializeAttributes(attributes);
        // The clones read these attributes back, so the id in them is set to 0; otherwise each
        // clone would claim the template's own id.
        if (attributes->existsAttribute("Id"))
            attributes->setAttribute("Id", 0);
        else
            attributes->addInt("Id", 0);
        templateId = templateObject->getID();
        // While copies are made the template has no id and is not registered, so that a clone
        // cannot take the id over. The end of this method restores it: a return added in between
        // would leave the template without its id.
        templateObject->setID(0);
        if (auto* cls = asClass(templateObject)) {
            c8 line[512];
            std::snprintf(line, sizeof(line), "Creating spawn pool of count %d for ClassObject path: %s",
                          static_cast<int>(m_poolSize), cls->getFileName().c_str());
            logMessage(line, ELL_INFORMATION);
        }
        if (levels)
            levels->unregisterObjectId(templateObject);
    }

    scene::ISceneNode* parent = createPoolNode();
    for (s32 i = 0; parent && i < m_poolSize; ++i) {
        // Each slot has a fixed id: base 500 gives 500, 501, 502 and so on. This is how a reload
        // finds the copy of a given slot again.
        const s32 id = m_baseId + i;
        SceneObject* copy = nullptr;
        if (m_findExistingNodes && m_baseId >= 1) {
            QuietLookup quiet;
            copy = findObjectByIdFromQuiet(owner, id, 0);
            // The copy found for slot 0 becomes the source for later slots that were not found and
            // have to be made as instances.
            if (copy && instancing && i == 0)
                m_firstSpawn.set(copy);
            // A saved instance comes back as its holder: its clone is the copy.
            if (auto* holder = dynamic_cast<InstancedObject*>(sceneObjectCast(copy, SOT_INSTANCED))) {
                holder->buildInstance();
                // A holder that gives no body leaves the copy null, and the slot is made anew
                // below.
                copy = holder->getPhysicsObject();
            }
        }
        if (!copy) {
            if (instancing && i == 0) {
                QuietLookup quiet;
                // Instances find the first copy by id, so an id some other object already has
                // would lead them to the wrong source. The search covers the class object that
                // contains the owner, or the whole map without one; a taken id means full copies
                // instead.
                ClassObject* cls = owner && levels ? asClass(levels->findOwningClassObject(owner, false)) : nullptr;
                const bool taken =
                    cls ? cls->findChildById(id, 0) != nullptr : levels && levels->findObjectByIdInMap(id) != nullptr;
                if (taken)
                    instancing = false;
            }
            ObjectReference first;
            if (instancing && i > 0) {
                // The instances find the first copy by its id: where nothing registers it (no
                // level manager), the pool makes full copies instead.
                first.setObject(m_firstSpawn.get());
                QuietLookup quiet;
                // The lookup must return the very same object. A different one under that id
                // switches instancing off just as none does.
                if (!m_firstSpawn.get() || resolveObjectReferenceQuiet(owner, first, 0) != m_firstSpawn.get()) {
                    instancing = false;
                    m_firstSpawn.reset();
                }
            }
            if (instancing && i > 0) {
                InstancedObject* holder = createInstancedCopy(parent, id, first.getText());
                PhysicsObject* body = holder ? holder->getPhysicsObject() : nullptr;
                if (body) {
                    park(body);
                    copy = body;
                } else {
                    if (holder)
                        holder->remove();
                    // This slot falls through to a full clone, and so do the slots after it.
                    instancing = false;
                    m_firstSpawn.reset();
                }
            }
            if (!copy && templateObject) {
                copy = isSceneObjectType(templateObject->clone(parent, smgr));
                if (copy && attributes)
                    copy->deserializeAttributes(attributes);
            } else if (!copy) {
                copy = createClassCopy(parent);
            }
            // A failed slot only makes the pool shorter. The others keep their ids: if slot 1
            // fails, slot 2 still gets base + 2.
            if (!copy)
                continue;
            // Kept out of the saved level for now; the id step below lifts this for copies that
            // have a scene id.
            copy->setIsDebugObject(true);
            copy->setVisible(false);
            if (instancing && i == 0) {
                // The instances name it by its id.
                m_firstSpawn.set(copy);
                copy->setID(id);
                if (levels) {
                    levels->registerObjectTree(copy, true);
                    levels->registerObjectId(copy);
                }
            }
        }
        // Without a base id the copies have id 0 and stay debug objects, like their pool node, so
        // they are not saved. With one, they are written with the level and can be found after a
        // reload.
        if (m_baseId < 1) {
            copy->setID(0);
        } else {
            copy->setID(id);
            copy->setIsDebugObject(false);
        }
        // chooseCopy searches from the front, so after a reload hidden copies go there and those
        // still out go to the back. Hidden slots 0, 1, 2 therefore end up in the order 2, 1, 0.
        if (m_findExistingNodes && !copy->isVisible())
            m_pool.emplace_front(copy);
        else
            m_pool.emplace_back(copy);
        if (levels) {
            levels->registerObjectTree(copy, true);
            levels->registerObjectIdsRecursive(copy);
        }
        if (auto* cls = asClass(copy))
            cls->rebuildRegistry();
    }

    // Has to come before the attributes are dropped and while the template's id is still 0, since
    // it may clone the template once more.
    if (m_scaleTransition)
        createTransitionObject(templateObject, attributes, instancing && m_firstSpawn.get());
    if (attributes)
        attributes->drop();
    if (templateObject) {
        // Undoes the unregistering from before the loop, so that lookups by id reach the template
        // again.
        templateObject->setID(templateId);
        if (levels) {
            levels->registerObjectTree(templateObject, true);
            levels->registerObjectIdsRecursive(templateObject);
        }
    }
    // Comes last, because a slot in the loop can still switch instancing off.
    if (instancing)
        if (PhysicsObject* first = asPhysics(m_firstSpawn.get()))
            first->buildInstancedMeshNode();
}

// May be called again without harm: createPool returns at its flag after the first run.
void SpawnObjectAction::prepare() { createPool(); }

// Counts over the pool in use, so with a shared pool the copies other actions spawned are
// included. Handles whose object has gone are passed over.
u32 SpawnObjectAction::countVisibleCopies()
{
    u32 count = 0;
    for (const SceneObjectHandle& entry : getPool())
        if (SceneObject* copy = entry.get(); copy && copy->isVisible())
            ++count;
    return count;
}

// ---- spawning --------------------------------------------------------------------------------

SceneObject* SpawnObjectAction::chooseCopy(Pool& pool)
{
    // Only physics bodies can count as held; a class copy never does by this test.
    auto held = [](SceneObject* copy) {
        PhysicsObject* body = asPhysics(copy);
        return body && body->hasAttachment();
    };
    // A reservation holds only while the copy is shown. Once hidden, the copy is free like the
    // others.
    auto reserved = [](SceneObject* copy) {
        ClassObject* cls = asClass(copy);
        return cls && cls->isVisible() && cls->isSpawnReserved();
    };
    auto busy = [&](SceneObject* copy) { return held(copy) || reserved(copy); };
    // A copy something else deleted leaves the pool here.
    for (auto it = pool.begin(); it != pool.end();) {
        SceneObject* copy = it->get();
        if (!copy) {
            it = pool.erase(it);
            continue;
        }
        if (!copy->isVisible() && !busy(copy)) {
            // A chosen copy goes to the end, which keeps the longest unused ones in front: with A,
            // B, C all free, taking A leaves B, C, A. The list entry itself is moved and the
            // handle stays as it is.
            pool.splice(pool.end(), pool, it);
            return copy;
        }
        ++it;
    }
    // All out: the one farthest from the camera comes back, one that is not busy if there is
    // one. When every copy is kept shown, the farthest of those is taken all the same; a copy
    // in someone's hands never is.
    SceneObject* owner = getOwner();
    scene::ISceneManager* smgr = owner ? owner->getSceneManager() : nullptr;
    scene::ICameraSceneNode* camera = smgr ? smgr->getActiveCamera() : nullptr;
    // With no camera there is no distance to compare, so a pool with no free copy gives nothing
    // and the spawn does not happen.
    if (!camera)
        return nullptr;
    const core::vector3df eye = camera->getAbsolutePosition();
    auto farthestWhere = [&](auto&& skip) {
        auto farthest = pool.end();
        // Starts below zero so that a copy exactly at the camera, at distance 0, can still be
        // picked.
        f32 best = -1.f;
        for (auto it = pool.begin(); it != pool.end(); ++it) {
            // Cannot be null here: getting this far means the first loop ran to its end and erased
            // the empty handles.
            SceneObject* copy = it->get();
            if (skip(copy))
                continue;
            // A class copy is measured by a physics body inside it, if it has one, since that body
            // can move away from the class node.
            scene::ISceneNode* measured = copy;
            if (asClass(copy))
                if (scene::ISceneNode* body = findSceneNodeByType(copy, SOT_PHYSICS))
                    measured = body;
            const f32 distance = measured->getAbsolutePosition().getDistanceFromSQ(eye);
            if (distance > best) {
                best = distance;
                farthest = it;
            }
        }
        return farthest;
    };
    auto farthest = farthestWhere(busy);
    if (farthest == pool.end())
        farthest = farthestWhere(held);
    if (farthest == pool.end())
        return nullptr;
    SceneObject* copy = farthest->get();
    pool.splice(pool.end(), pool, farthest);
    return copy;
}

void SpawnObjectAction::playTransition(SceneObject* copy)
{
    PhysicsObject* transition = asPhysics(m_transitionObject.get());
    // A hidden copy comes fresh from the pool and leaves nothing behind, so the effect is only for
    // a copy taken back while still in view. There is one transition object per action: a second
    // take-back soon after moves it to the new place.
    if (!transition || !copy->isVisible())
        return;
    copy->updateAbsolutePosition();
    // This is the old place of the copy, as placeCopy calls here before it moves anything.
    const core::vector3df position = copy->getAbsolutePosition();
    const core::vector3df rotation = copy->getAbsoluteTransformation().getRotationDegrees();
    transition->setVisible(true);
    if (scene::ISceneNode* mesh = transition->getMeshNode())
        mesh->setVisible(true);
    transition->teleport(position);
    transition->teleportRotation(rotation);
    transition->setWorldPosition(position);
    transition->setWorldRotation(rotation);
    transition->updateAbsolutePosition();
    transition->beginRespawn();
    transition->clearResetTimer();
}

// Moves a chosen copy and leaves it hidden; spawnAt shows it. Bodies, class objects and other
// objects each take their own branch, and the class branch also loads content and hands over the
// overrides.
void SpawnObjectAction::placeCopy(SceneObject* copy, const core::vector3df& rotation, const core::vector3df& position)
{
    if (PhysicsObject* body = asPhysics(copy)) {
        // Must stay ahead of the hiding and the move below, because playTransition reads the old
        // transform and returns at once for a hidden copy.
        if (m_scaleTransition)
            playTransition(copy);
        // An instanced copy shows through its holder, hidden while it waited in the pool.
        if (scene::ISceneNode* carrier = copy->getParent())
            if (SceneObject* holder = sceneObjectCast(carrier->getParent(), SOT_INSTANCED))
                holder->setVisible(true);
        copy->setVisible(false);
        if (body->getActor()) {
            body->teleport(position);
            body->teleportRotation(rotation);
        }
        if (m_scaleTransition && !body->isCharacter())
            body->startGrowIn();
        body->setWorldPosition(position);
        body->setWorldRotation(rotation);
        updateSubtree(body);
        body->setRespawnPosition(position);
        return;
    }
    copy->setVisible(false);
    if (ClassObject* cls = asClass(copy)) {
        // Recycled copies load their content before the move, so updateSubtree reaches it too. The
        // others load once the class stands in its new place.
        if (m_recycleSpawns)
            cls->loadContent();
        cls->setWorldPosition(position);
        cls->setWorldRotation(rotation);
        updateSubtree(cls);
        if (!m_recycleSpawns)
            cls->loadContent();
        // A class object can also be the template of an object spawner; such copies get no
        // overrides, whose rows are read for class spawners only.
        if (m_spawnType == ST_CLASS_OBJECT) {
            if (!m_definitionPath.empty())
                cls->setDefinitionOverridePath(m_definitionPath.c_str());
            // The overrides have to be in place before loadClass runs.
            cls->setSpawnOverrides(m_variableOverrides, m_behaviorCharacter, m_behaviorOverride.c_str(),
                                   m_defaultBehaviorOverride.c_str());
            cls->OnAnimate(runState().getTimeMs());
            cls->loadClass();
            // chooseCopy then passes over this copy while it is shown and takes it back only when
            // nothing else is left.
            if (m_highPriority)
                cls->setSpawnReserved(true);
        }
        return;
    }
    copy->setWorldPosition(position);
    copy->setWorldRotation(rotation);
    updateSubtree(copy);
}

// Asks the reference's own variable lookup first, then searches the scene. Null covers an unset
// reference, a missing owner and a failed search alike, and callers then simply store nothing.
VariableObject* SpawnObjectAction::findNamedVariable(ObjectReference& reference)
{
    SceneObject* owner = getOwner();
    if (!reference.isSet() || !owner)
        return nullptr;
    if (VariableObject* variable = reference.findVariable(owner))
        return variable;
    return dynamic_cast<VariableObject*>(resolveObjectReferenceQuiet(owner, reference, SOT_VARIABLE));
}

void SpawnObjectAction::storeSpawned(SceneObject* copy)
{
    if (VariableObject* variable = findNamedVariable(m_storeIdVariable))
        variable->setObjectValue(copy);
}

// Returns the copy now in the scene, or null when the pool has none to give. The order is choose,
// place, tag, store, show, so whatever reacts to the copy becoming visible finds the rest done.
SceneObject* SpawnObjectAction::spawnAt(const core::vector3df& rotation, const core::vector3df& position)
{
    // A spawner that arrived after the level's load (inside a class loaded later) missed the
    // after-load event: its pool is made now.
    if (m_needsPrepare)
        if (LevelManager* levels = levelInfoManager(); levels && levels->isLevelReady())
            createPool();
    // The trip through a quaternion brings the angles to an equivalent short form: 370 degrees
    // about X come back as 10. The quaternion works in radians, hence the two factors.
    core::vector3df r;
    core::quaternion(rotation * DegToRad).toEuler(r);
    r *= RadToDeg;
    SceneObject* copy = chooseCopy(getPool());
    if (!copy)
        return nullptr;
    placeCopy(copy, r, position);
    if (!m_addTagOnSpawn.empty())
        copy->addTags(m_addTagOnSpawn.c_str());
    storeSpawned(copy);
    copy->setVisible(true);
    return copy;
}

void SpawnObjectAction::spawnSound(const TriggerEventInfo& event, const core::vector3df& position)
{
    SoundManager* sounds = SoundManager::getInstance();
    if (!sounds || m_soundEventName.empty())
        return;
    snd::EventInstance instance = sounds->createEventInstance(m_soundEventName.c_str());
    // Stored before the validity test, so after a failed creation this holds the invalid instance
    // and not an earlier sound.
    m_lastSound = instance;
    if (!instance.isValid())
        return;
    // An event without a contact has no normal: the sound stands upright.
    const core::vector3df up = event.normal.getLengthSQ() > 0.f ? event.normal : core::vector3df(0.f, 1.f, 0.f);
    const core::vector3df still;
    // Opposite to the way the listener looks.
    const core::vector3df forward = -sounds->getListenerForward();
    // Set before the start, so that the sound is not heard from some other place first.
    sounds->set3DAttributes(instance, &position, &still, &forward, &up);
    sounds->startEvent(instance);
    sounds->releaseEvent(instance);
    sounds->updateEventOcclusion(instance, position);
}

void SpawnObjectAction::spawnDecal(const TriggerEventInfo& event)
{
    // Where the event touched, whatever the spawn mode: white, lit, unturned, under the scene
    // root, on every receiver the box meets. A level without receivers takes no decal.
    DecalManager* decals = decalManager();
    if (!decals)
        return;
    decals->addDecal(m_decalTexturePath.c_str(), event.position, 0xFFFFFFFF, m_decalDimension, event.normal, 0.0f,
                     nullptr, m_decalLifetime, 0.0f, true, false);
}

void SpawnObjectAction::execute(TriggerEventInfo& event)
{
    // The values for Manual mode; the other two modes replace them. A contact without a normal
    // replaces the position only and keeps this rotation.
    core::vector3df position = m_targetPosition;
    core::vector3df rotation = m_targetRotation;
    if (m_spawnMode == SM_REFERENCE_NODE) {
        SceneObject* destination = nullptr;
        if (m_targetReference.isSet()) {
            QuietLookup quiet;
            // Searched from the context of the event, not from the owner, so one action can lead
            // to different targets for different events.
            destination = resolveObjectReferenceQuiet(getContextObject(event), m_targetReference, 0);
        }
        if (!destination) {
            SceneObject* eventObject = getEventObject();
            logWithObject("Warning: Spawning without destinationID.", eventObject ? eventObject : getOwner());
            destination = getOwner();
        }
        m_destination.set(destination);
        if (!destination)
            return;
        // The target may have moved since its absolute transform was last worked out.
        destination->updateAbsolutePosition();
        position = destination->getAbsolutePosition();
        rotation = m_destinationRotation = destination->getAbsoluteTransformation().getRotationDegrees();
    } else if (m_spawnMode == SM_CONTACT_POINT) {
        position = event.position;
        // Turns the copy's up axis onto the surface normal. The quarter turn about X, applied
        // first, brings Y onto Z, and the facing rotation then brings Z onto the normal. For a
        // floor, normal (0, 1, 0), the horizontal angle is 270 about X; with the 90 that makes a
        // full turn, so the copy stands unrotated.
        if (event.normal.getLengthSQ() > 0.f) {
            core::matrix4 facing;
            facing.setRotationDegrees(event.normal.getHorizontalAngle());
            core::matrix4 upright;
            upright.setRotationRadians(core::vector3df(1.5707964f, 0.f, 0.f));
            rotation = (facing * upright).getRotationDegrees();
        }
        // A contact really at the origin still counts if the event has a triggering object. This
        // return, like the one for a missing destination, also skips the log entry at the end.
        if (!event.triggeringObject && std::fabs(position.X) <= 0.000001f && std::fabs(position.Y) <= 0.000001f
            && std::fabs(position.Z) <= 0.000001f)
            return; // a firing without a contact has nowhere to put it
    }

    // The rotation matters for pooled copies only. A sound takes just the position, and a decal
    // neither of the two.
    switch (m_spawnType) {
    case ST_OBJECT:
    case ST_CLASS_OBJECT: spawnAt(rotation, position); break;
    case ST_SOUND: spawnSound(event, position); break;
    case ST_DECAL: spawnDecal(event); break;
    default: break;
    }
    logExecution("Spawn", nullptr);
}

// Publishes how many copies are out. deserializeAttributes asks for updates each frame only when
// the variable is set.
void SpawnObjectAction::update()
{
    if (!m_visibleCountVariable.isSet())
        return;
    if (VariableObject* variable = findNamedVariable(m_visibleCountVariable))
        variable->setValue(static_cast<f32>(countVisibleCopies()));
}

// ---- attributes ------------------------------------------------------------------------------

void SpawnObjectAction::readContentPath(io::IAttributes* in, const c8* name, core::stringc& path)
{
    if (!in->existsAttribute(name))
        return;
    path = in->getAttributeAsString(name);
    core::stringc label;
    appendSceneNodeLabel(label, getOwner(), true);
    // A refused path is emptied and the earlier one is not kept; a missing attribute, in contrast,
    // leaves the path alone.
    if (!isAllowedLevelPath(path.c_str(), label.c_str(), name))
        path = "";
}

// Writes the fields that belong to the current spawn type and mode, so settings of another type do
// not survive a save.
void SpawnObjectAction::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    Action::serializeAttributes(out, options);
    // Bit 2 is Irrlicht's flag for writing to an editor. Rows and fields that are empty are then
    // written too, so that they can be filled in.
    const bool forEditor = options && (options->Flags & 2);
    const bool object = m_spawnType == ST_OBJECT;
    const bool classObject = m_spawnType == ST_CLASS_OBJECT;
    out->addEnum("SpawnType", spawnTypeLiterals[std::clamp(m_spawnType, 0, 3)], spawnTypeLiterals);
    if (object)
        addIds(out, "ObjectID", m_objectReference.getText());
    if (object || classObject) {
        out->addInt("PoolSize", m_poolSize);
        out->addBool("CreateAtRootLevel", m_createAtRootLevel);
        out->addBool("UseGlobalPool", m_useGlobalPool);
    }
    if (object) {
        out->addInt("BaseID", m_baseId);
        // Outside the editor only the switched-off state is written; on reading, a missing
        // attribute leaves the field as it was.
        if (forEditor || !m_useInstancing)
            out->addBool("UseInstancing", m_useInstancing);
    }
    if (classObject) {
        out->addString("ClassPath", m_classPath.c_str());
        if (m_useGlobalPool)
            out->addBool("HighPriority", m_highPriority);
        out->addBool("RecycleSpawns", m_recycleSpawns);
        out->addInt("BaseID", m_baseId);
        out->addString("DefinitionPath", m_definitionPath.c_str());
        c8 name[48];
        for (size_t i = 0; i < m_variableOverrides.size(); ++i) {
            const VariableOverride& row = m_variableOverrides[i];
            if (row.reference.isSet() || forEditor) {
                // Names count from 1: the row at index 0 is VariableOverrideID1.
                std::snprintf(name, sizeof(name), "VariableOverrideID%d", static_cast<int>(i + 1));
                addIds(out, name, row.reference.getText());
            }
            if (!row.value.empty() || forEditor) {
                std::snprintf(name, sizeof(name), "VariableOverrideValue%d", static_cast<int>(i + 1));
                out->addString(name, row.value.c_str());
            }
        }
        if ((m_behaviorCharacter.isSet() && !m_behaviorOverride.empty()) || forEditor) {
            addIds(out, "BehaviorCharacterID", m_behaviorCharacter.getText());
            addIds(out, "BehaviorOverrideValue", m_behaviorOverride.c_str());
            addIds(out, "DefaultBehaviorOverrideValue", m_defaultBehaviorOverride.c_str());
        }
    }
    if (m_spawnType == ST_SOUND)
        out->addString("SoundEventName", m_soundEventName.c_str());
    if (m_spawnType == ST_DECAL) {
        out->addString("DecalTexturePath", m_decalTexturePath.c_str());
        out->addFloat("DecalLifetime", m_decalLifetime);
        out->addVector3d("DecalDimension", m_decalDimension);
    }
    out->addEnum("SpawnMode", spawnModeLiterals[std::clamp(m_spawnMode, 0, 2)], spawnModeLiterals);
    if (m_spawnMode == SM_REFERENCE_NODE)
        addIds(out, "TargetID", m_targetReference.getText());
    if (m_spawnMode == SM_MANUAL) {
        out->addVector3d("TargetPosition", m_targetPosition);
        out->addVector3d("TargetRotation", m_targetRotation);
    }
    if (!m_addTagOnSpawn.empty() || forEditor)
        out->addString("AddTagOnSpawn", m_addTagOnSpawn.c_str());
    // A checkpoint's reload takes the copies it saved rather than making new ones.
    if (runState().runtimeActive)
        out->addBool("FindExistingNodes", true);
    out->addBool("ScaleTransition", m_scaleTransition);
    addIds(out, "StoreIDVariableID", m_storeIdVariable.getText());
    addIds(out, "VisCountVariableID", m_visibleCountVariable.getText());
}

// The order of reading matters. The spawn type and mode decide which later attributes are looked
// at, and the pool size must be known before an id range is reserved or checked.
void SpawnObjectAction::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    Action::deserializeAttributes(in, options);
    SceneObject* owner = getOwner();
    if (in->existsAttribute("SpawnType")) {
        readEnumLiteral(in, "SpawnType", spawnTypeLiterals, m_spawnType);
        if (m_spawnType < ST_OBJECT || m_spawnType > ST_DECAL)
            m_spawnType = ST_OBJECT;
    }
    if (m_spawnType == ST_CLASS_OBJECT) {
        // Class spawners have at least three rows, filled or not.
        if (m_variableOverrides.size() < 3)
            m_variableOverrides.resize(3);
        readContentPath(in, "DefinitionPath", m_definitionPath);
        c8 idName[48], valueName[48];
        for (s32 n = 1; n <= kMaxOverrideRecords; ++n) {
            std::snprintf(idName, sizeof(idName), "VariableOverrideID%d", static_cast<int>(n));
            std::snprintf(valueName, sizeof(valueName), "VariableOverrideValue%d", static_cast<int>(n));
            if (static_cast<size_t>(n) > m_variableOverrides.size()) {
                // The rows already present are read in any case. Past them, the first number with
                // neither an id nor a value ends the list.
                if (!in->existsAttribute(idName) && !in->existsAttribute(valueName))
                    break;
                m_variableOverrides.resize(n);
            }
            VariableOverride& row = m_variableOverrides[n - 1];
            row.reference.parse(in->getAttributeAsString(idName).c_str());
            row.value = in->getAttributeAsStringW(valueName);
        }
        m_behaviorCharacter.parse(in->getAttributeAsString("BehaviorCharacterID").c_str());
        m_behaviorOverride = in->getAttributeAsString("BehaviorOverrideValue");
        // Without a default of its own, it takes the override read on the line before.
        m_defaultBehaviorOverride = in->existsAttribute("DefaultBehaviorOverrideValue")
                                        ? in->getAttributeAsString("DefaultBehaviorOverrideValue")
                                        : m_behaviorOverride;
    }
    if (in->existsAttribute("PoolSize")) {
        const s32 size = in->getAttributeAsInt("PoolSize");
        // A size of 0 or less becomes 1 without a word; only one above the limit is reported.
        m_poolSize = std::clamp(size, 1, kMaxPoolSize);
        if (size > kMaxPoolSize) {
            c8 line[160];
            std::snprintf(line, sizeof(line), "Warning: PoolSize %d is above %d; %d copies are made.",
                          static_cast<int>(size), static_cast<int>(kMaxPoolSize), static_cast<int>(kMaxPoolSize));
            logWithObject(line, owner);
        }
    }
    readBool(in, "CreateAtRootLevel", m_createAtRootLevel);
    readBool(in, "UseGlobalPool", m_useGlobalPool);
    // A shared pool serves owners in different places, so it must not hang under the class object
    // of one of them.
    if (m_useGlobalPool)
        m_createAtRootLevel = true;
    readBool(in, "RecycleSpawns", m_recycleSpawns);
    readBool(in, "HighPriority", m_highPriority);
    if (in->existsAttribute("ObjectID"))
        m_objectReference.parse(in->getAttributeAsString("ObjectID").c_str());
    if (in->existsAttribute("BaseID"))
        m_baseId = in->getAttributeAsInt("BaseID");
    if (in->existsAttribute("AddTagOnSpawn"))
        m_addTagOnSpawn = in->getAttributeAsString("AddTagOnSpawn");
    readBool(in, "UseInstancing", m_useInstancing);
    // 0 and -1 ask for an automatic range. With the counter at 7000 and a pool of 5, the copies
    // get 7000 to 7004 and the counter moves to 7005. The base id is then positive, so reading
    // again without a BaseID draws no second range.
    if ((m_baseId == 0 || m_baseId == -1) && runState().runtimeActive) {
        // Written as a subtraction, since adding the pool size to the counter first could
        // overflow.
        if (nextAutomaticBaseId > INT_MAX - m_poolSize) {
            logWithObject("Warning: no automatic spawn ids are left; the pool's copies have no ids (BaseID 0).", owner);
            m_baseId = 0;
        } else {
            m_baseId = nextAutomaticBaseId;
            nextAutomaticBaseId += m_poolSize;
        }
    }
    // The copies take the ids from BaseID on: a range that runs past the last id gives none.
    if (m_baseId > 0 && m_baseId > INT_MAX - (m_poolSize - 1)) {
        c8 line[160];
        std::snprintf(line, sizeof(line), "Warning: BaseID %d leaves no room for %d copies; the copies have no ids.",
                      static_cast<int>(m_baseId), static_cast<int>(m_poolSize));
        logWithObject(line, owner);
        // The last id is base + size - 1. A base of INT_MAX - 4 just fits five copies, while six
        // would run over and end up here.
        m_baseId = 0;
    }
    if (in->existsAttribute("SpawnMode")) {
        readEnumLiteral(in, "SpawnMode", spawnModeLiterals, m_spawnMode);
        if (m_spawnMode < SM_REFERENCE_NODE || m_spawnMode > SM_CONTACT_POINT)
            m_spawnMode = SM_REFERENCE_NODE;
    }
    if (m_spawnMode == SM_REFERENCE_NODE && in->existsAttribute("TargetID"))
        m_targetReference.parse(in->getAttributeAsString("TargetID").c_str());
    if (m_spawnMode == SM_MANUAL) {
        readVector(in, "TargetPosition", owner, m_targetPosition);
        readVector(in, "TargetRotation", owner, m_targetRotation);
    }
    if (m_spawnType == ST_SOUND && in->existsAttribute("SoundEventName"))
        m_soundEventName = in->getAttributeAsString("SoundEventName");
    if (m_spawnType == ST_CLASS_OBJECT)
        readContentPath(in, "ClassPath", m_classPath);
    if (m_spawnType == ST_DECAL) {
        readContentPath(in, "DecalTexturePath", m_decalTexturePath);
        readFiniteFloat(in, "DecalLifetime", owner, m_decalLifetime);
        readVector(in, "DecalDimension", owner, m_decalDimension);
    }
    // Read only in a running game, the same condition under which it is written.
    if (runState().runtimeActive)
        readBool(in, "FindExistingNodes", m_findExistingNodes);
    readBool(in, "ScaleTransition", m_scaleTransition);
    if (in->existsAttribute("StoreIDVariableID"))
        m_storeIdVariable.parse(in->getAttributeAsString("StoreIDVariableID").c_str());
    if (in->existsAttribute("VisCountVariableID"))
        m_visibleCountVariable.parse(in->getAttributeAsString("VisCountVariableID").c_str());
    // Counting the visible copies is the only work update has, so without a variable the action
    // needs no call per frame.
    m_updatesPerFrame = m_visibleCountVariable.isSet();
}

void registerSpawnObjectAction()
{
    registerActionType(AT_SPAWN_OBJECT, [](SceneObject* owner) -> Action* { return new SpawnObjectAction(owner); });
}
