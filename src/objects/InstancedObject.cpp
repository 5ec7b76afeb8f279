/*
 * Shows a copy of another level object at this node's place and, in a running game, lets that copy
 * stand in for the node. Level load and each animation tick call buildInstance, which resolves the
 * reference, tears down the previous build and clones the source, but only while m_needsRebuild is
 * set. In a running game the clone then takes over the id, the level registration and the
 * children, so serializeAttributes takes id, pose and visibility from it. m_movedChildren
 * remembers the children: moveChildren brings them back before a checkpoint save or a copy and
 * returns them afterwards, so the two calls must come in pairs.
 */
#include "objects/InstancedObject.h"

#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/util/TransformUtils.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "objects/ObjectTypes.h"
#include "physics/PhysicsObject.h"
#include "render/EffectHandler.h"
#include "scene/AnchorSceneNode.h"
#include "scene/AttributeFilter.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/NodeLabels.h"
#include "scene/SceneLog.h"
#include "triggers/AttributeReading.h"

#include <IAnimatedMesh.h>
#include <IAnimatedMeshSceneNode.h>
#include <IAttributes.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>

#include <cmath>

using namespace irr;

namespace {

constexpr f32 Tolerance = 0.000001f;

scene::ISceneNode* createInstancedObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new InstancedObject(parent, manager, -1);
}

PhysicsObject* asPhysics(scene::ISceneNode* node)
{
    SceneObject* object = sceneObjectCast(node, SOT_PHYSICS);
    return object ? dynamic_cast<PhysicsObject*>(object) : nullptr;
}

bool nearZero(const core::vector2df& v) { return std::fabs(v.X) <= Tolerance && std::fabs(v.Y) <= Tolerance; }

bool nearOne(const core::vector3df& v)
{
    return std::fabs(v.X - 1.f) <= Tolerance && std::fabs(v.Y - 1.f) <= Tolerance && std::fabs(v.Z - 1.f) <= Tolerance;
}

// Both corners at the origin: rebuildBox takes such a box to mean that no mesh has been found yet.
bool isZeroBox(const core::aabbox3df& box)
{
    return box.MinEdge.equals(core::vector3df(), Tolerance) && box.MaxEdge.equals(core::vector3df(), Tolerance);
}

// The mesh a node shows, or null for nodes without one.
scene::IMesh* meshOf(scene::ISceneNode* node)
{
    // An animated mesh is represented by its frame 0, so a box taken from it does not follow the
    // animation.
    if (auto* animated = dynamic_cast<scene::IAnimatedMeshSceneNode*>(node))
        return animated->getMesh() ? animated->getMesh()->getMesh(0) : nullptr;
    if (auto* plain = dynamic_cast<scene::IMeshSceneNode*>(node))
        return plain->getMesh();
    return nullptr;
}

// Whether the node is the holder or lies below it.
bool holdsNode(scene::ISceneNode* holder, scene::ISceneNode* node)
{
    for (; node; node = node->getParent())
        if (node == holder)
            return true;
    return false;
}

// Whether an instanced object holding this one copies the same source, or too many hold it.
bool copiesItselfAgain(InstancedObject* object, SceneObject* source)
{
    // Counts the instanced objects above this one. With MaxNesting at 8, seven of them are
    // accepted and the eighth refuses the build, which ends chains whose sources all differ.
    u32 depth = 0;
    for (scene::ISceneNode* node = object->getParent(); node; node = node->getParent()) {
        auto* outer = dynamic_cast<InstancedObject*>(sceneObjectCast(node, SOT_INSTANCED));
        if (!outer)
            continue;
        if (outer->getSource() == source || ++depth >= InstancedObject::MaxNesting)
            return true;
    }
    return false;
}

// Overwrites an entry that is there and adds one that is not. Irrlicht's add calls append without
// looking for the name, so adding blindly would leave two entries; and a source may leave an entry
// out, as this class does with a Scale near one.
void setVector(io::IAttributes* set, const c8* name, const core::vector3df& value)
{
    if (set->existsAttribute(name))
        set->setAttribute(name, value);
    else
        set->addVector3d(name, value);
}

// Each instance child reads what its source child writes, pair by pair in order (debug nodes
// on either side left out); an instance child is used up only when it is paired.
void copyChildren(scene::ISceneNode* source, scene::ISceneNode* instance, io::IFileSystem* files,
                  video::IVideoDriver* driver)
{
    const auto& instanceChildren = instance->getChildren();
    auto next = instanceChildren.begin();
    // With source children A, debug, B and instance children debug, a, b the pairs are A with a
    // and B with b. Pairing goes by position alone, so it relies on the clone keeping its source's
    // child order.
    for (scene::ISceneNode* child : source->getChildren()) {
        if (child->isDebugObject())
            continue;
        // The clone's own debug nodes (a mesh node, a placeholder) have no counterpart.
        while (next != instanceChildren.end() && (*next)->isDebugObject())
            ++next;
        // The instance has run out of children; what is left on the source side is not copied.
        if (next == instanceChildren.end())
            return;
        scene::ISceneNode* copy = *next;
        ++next;
        AttributeSet* set = createAttributeSet(driver);
        child->serializeAttributes(set);
        copy->deserializeAttributes(set);
        set->drop();
        copyChildren(child, copy, files, driver);
    }
}

// Leaves value as it was and sets read to false when the entry is missing or refused, so a caller
// can put its default in value beforehand.
void readFiniteVector(io::IAttributes* in, const c8* name, SceneObject* owner, core::vector3df& value, bool& read)
{
    read = false;
    if (!in->existsAttribute(name))
        return;
    const core::vector3df v = in->getAttributeAsVector3d(name);
    if (acceptFiniteAttribute(owner, name, v)) {
        value = v;
        read = true;
    }
}

} // namespace

void registerInstancedType() { registerSceneObjectClass(SOT_INSTANCED, &createInstancedObject); }

// ---- life cycle ------------------------------------------------------------------------------

InstancedObject::InstancedObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id, s32 typeId)
    : SceneObject(parent, manager, id, typeId)
{
    // Building waits for the end of the load because the source may stand later in the level than
    // this object. Without a level manager no event arrives, and the build then comes from
    // OnAnimate.
    if (LevelManager* levels = levelInfoManager()) {
        levels->afterLoad.addHandler(Callback<>(this, &InstancedObject::buildInstance), &m_handlerLinks);
        levels->beforeCheckpoint.addHandler(Callback<>(this, &InstancedObject::onBeforeCheckpoint), &m_handlerLinks);
        levels->afterCheckpoint.addHandler(Callback<>(this, &InstancedObject::onAfterCheckpoint), &m_handlerLinks);
    }
}

// Gives back the references this object took itself: those on moved plain nodes and the one on the
// carrier.
InstancedObject::~InstancedObject()
{
    clearMovedChildren();
    if (m_carrierNode)
        m_carrierNode->drop();
}

void InstancedObject::releaseCarrier()
{
    if (m_carrierNode)
        m_carrierNode->drop();
    m_carrierNode = nullptr;
}

// Gives back the grab that buildInstance took on each plain node; scene objects are kept by handle
// and have nothing to drop. The nodes themselves stay wherever they hang in the scene.
void InstancedObject::clearMovedChildren()
{
    for (MovedChild& moved : m_movedChildren)
        if (moved.node)
            moved.node->drop();
    m_movedChildren.clear();
}

// Drops what is known of the last build but leaves m_needsRebuild alone. A caller that wants a new
// clone needs that flag set, which deserializeAttributes does for a changed ObjectID.
void InstancedObject::forgetBuild()
{
    releaseCarrier();
    m_source.reset();
    m_instance.reset();
}

void InstancedObject::removeDebugChildren()
{
    SceneObject::removeDebugChildren();
    forgetBuild();
}

// ---- building --------------------------------------------------------------------------------

PhysicsObject* InstancedObject::getPhysicsObject() const { return asPhysics(m_instance.get()); }

PhysicsObject* InstancedObject::sourcePhysics() const { return asPhysics(m_source.get()); }

// A physics clone answers with its own selector, so selection tests meet its shape; any other
// clone leaves the answer to the base class.
scene::ITriangleSelector* InstancedObject::getTriangleSelector() const
{
    if (PhysicsObject* physics = getPhysicsObject())
        return physics->getTriangleSelector();
    return SceneObject::getTriangleSelector();
}

// Runs in a fixed order: resolve the source, refuse a circular one, remove the old clone, make the
// carrier, clone, then either take over (game running) or settle below this object (editing).
// Every way out clears m_needsRebuild except a source not found while editing, so that case is
// tried again on the next tick.
void InstancedObject::buildInstance()
{
    if (!m_needsRebuild)
        return;
    const bool running = runState().runtimeActive;

    // The source is looked for before anything is torn down: a miss while the game runs makes
    // the reference "0" and waits for a new ObjectID, with no carrier made and thrown away.
    SceneObject* source = resolveObjectReference(this, m_workingId, 0);
    // A copy of this object or of one that holds it would hold a copy of itself again, one
    // more each build; so would a copy made inside a copy of the same source (instanced
    // objects that name each other): such a source is refused.
    const bool holdsThis = source && (holdsNode(source, this) || copiesItselfAgain(this, source));
    if (holdsThis) {
        core::stringc line = "Warning: InstancedObject's ObjectID \"";
        line += m_objectId.getText();
        line += "\" names the object itself, one that holds it or one that copies it; nothing is instanced.";
        logWithObject(line.c_str(), this);
        source = nullptr;
        // Unlike a plain miss, a circular source is given up while editing too, otherwise the
        // warning would be logged on every tick.
        m_workingId.parse("0");
        m_needsRebuild = false;
    }
    if (!source) {
        if (m_instance.get() || m_carrierNode) {
            // Removal is queued, so the old clone is hidden at once to keep it from showing until
            // then.
            if (SceneObject* old = m_instance.get())
                old->setVisible(false);
            removeDebugChildren();
        }
        if (running) {
            // A reference that is already "0" asks for nothing and gets no warning. An ObjectID of
            // "57" that finds no object is logged once, turns the working id into "0" and ends the
            // attempts; m_objectId keeps "57" for saving.
            const bool alreadyNone = m_workingId.getIds().size() == 1 && m_workingId.getIds()[0] == 0;
            if (!alreadyNone && !holdsThis) {
                core::stringc line = "Warning: InstancedObject's ObjectID \"";
                line += m_objectId.getText();
                line += "\" names no object; nothing is instanced.";
                logWithObject(line.c_str(), this);
                m_workingId.parse("0");
            }
            m_needsRebuild = false;
        }
        return;
    }

    if (SceneObject* old = m_instance.get())
        old->setVisible(false);
    // Has to come before the new carrier and source are stored, because forgetBuild would drop the
    // one and reset the other.
    removeDebugChildren();

    // The carrier keeps this object's transformation off the clone: a body that moves by
    // itself is placed in the world (its node takes the body's world pose as its own), so the
    // clone stands at this object's world pose below an untransformed parent.
    auto* carrier = new AnchorSceneNode(this, SceneManager, -1);
    carrier->setAnchored(true);
    // The debug flag keeps the carrier out of the children gathered below and lets
    // removeDebugChildren and clone find it.
    carrier->setIsDebugObject(true);
    carrier->setName(CarrierName);
    m_carrierNode = carrier; // the reference of new is ours until forgetBuild
    ++m_carriersMade;
    m_source.set(source);

    // The clone's body is made where its parents put it: their transforms must be current.
    updateAbsolutePosition();
    carrier->updateAbsolutePosition();
    clearMovedChildren();
    SceneObject* instance = nullptr;
    if (running) {
        // The children are only noted here; they change parent after the clone has read its
        // values. While editing the list stays empty, so the moveChildren calls around checkpoints
        // and copies then do nothing.
        for (scene::ISceneNode* child : Children) {
            if (child->isDebugObject())
                continue;
            MovedChild moved;
            if (SceneObject* object = isSceneObjectType(child)) {
                moved.object.set(object);
            } else {
                moved.node = child;
                // The grab keeps the pointer valid even if the level removes the node;
                // moveChildren then sees from the parent that it is gone.
                child->grab();
            }
            m_movedChildren.push_back(std::move(moved));
        }
        instance = isSceneObjectType(source->clone(carrier, SceneManager));
        if (instance)
            instance->updateAbsolutePosition();
    } else {
        // While editing the clone hangs straight below this object, not below the carrier, so it
        // follows when the object is moved. This object also takes over the clone's selector for
        // the case that the clone is not a physics object.
        instance = isSceneObjectType(source->clone(this, SceneManager));
        if (instance)
            setTriangleSelector(instance->getTriangleSelector());
    }
    if (!instance) {
        // A source that makes no copy of itself: nothing to show, and nothing to retry.
        clearMovedChildren();
        m_needsRebuild = false;
        return;
    }
    m_instance.set(instance);
    // Until the clone takes over this object's id it has none of its own; while editing it stays
    // at 0 and this object keeps its id.
    instance->setID(0);

    if (running) {
        AttributeSet* set = createAttributeSet(SceneManager->getVideoDriver());
        // The clone reads the source's values once more, with the pose replaced by this object's
        // world pose, since its parent, the carrier, adds no transformation.
        source->serializeAttributes(set);
        if (set->existsAttribute("IgnoreParentTransform"))
            set->setAttribute("IgnoreParentTransform", false);
        setVector(set, "Position", getAbsolutePosition());
        setVector(set, "Rotation", getAbsoluteRotation());
        // The two scales multiply per axis: a source at (2, 2, 2) under an object at (1, 3, 1)
        // gives a clone at (2, 6, 2).
        setVector(set, "Scale", source->getScale() * getAbsoluteTransformation().getScale());
        instance->deserializeAttributes(set);
        set->drop();
        // A body read back stays where it was made: it is moved to this object's pose.
        const core::vector3df position = getAbsolutePosition();
        const core::vector3df rotation = getAbsoluteRotation();
        // The body is moved before the node: a node whose body stayed behind would take the body's
        // old pose again.
        if (PhysicsObject* body = asPhysics(instance); body && body->getActor()) {
            body->teleport(position);
            body->teleportRotation(rotation);
        }
        instance->setWorldPosition(position);
        instance->setWorldRotation(rotation);
        instance->updateAbsolutePosition();
        // Level logic that names this object finds the clone from now on.
        const s32 id = ID;
        if (LevelManager* levels = levelInfoManager())
            levels->unregisterObjectId(this);
        instance->setID(id);
        setID(0);
        registerIds(instance);
        copyChildren(source, instance, SceneManager->getFileSystem(), SceneManager->getVideoDriver());
        // Moved after the copy, so that no child of this object takes a source child's values.
        moveChildren(this, instance);
    } else {
        // Position zero below this object puts the clone exactly on it; the rotation is set in
        // world terms to match this object's.
        instance->setPosition(core::vector3df());
        instance->setWorldRotation(getAbsoluteRotation());
    }

    PhysicsObject* fromPhysics = sourcePhysics();
    PhysicsObject* clonePhysics = getPhysicsObject();
    if (fromPhysics && clonePhysics) {
        EffectHandler* effects = objectEffectHandler();
        // With hardware instancing the source's physics object learns of the clone and its texture
        // pan, so that it can draw both together.
        if (running && effects && effects->isHardwareInstancingEnabled()) {
            fromPhysics->addInstanceUser();
            fromPhysics->addInstancedObject(this, clonePhysics, m_texturePan);
        }
        updateAbsolutePosition();
        // A respawn pose read from a checkpoint wins over the place where the object stands now,
        // so a clone rebuilt after loading still respawns where it did before the save.
        clonePhysics->setRespawnPosition(m_hasResetTransform ? m_resetPosition : getAbsolutePosition());
        clonePhysics->setRespawnRotation(m_hasResetTransform ? m_resetRotation
                                                             : getAbsoluteTransformation().getRotationDegrees());
    }

    // Flagged last, since from now on the clone counts as a debug child: removeDebugChildren takes
    // it away, and copies of this object leave it out.
    instance->setIsDebugObject(true);
    rebuildBox();
    instance->setVisible(IsVisible);
    m_needsRebuild = false;
}

void InstancedObject::registerIds(SceneObject* instance)
{
    LevelManager* levels = levelInfoManager();
    if (!levels)
        return;
    levels->registerObjectTree(instance, true);
    levels->registerObjectIdsRecursive(instance);
}

// Walks the remembered list and not the live child list, which addChild changes under way. A
// second call in the same direction moves nothing, because the parent no longer matches.
void InstancedObject::moveChildren(scene::ISceneNode* from, scene::ISceneNode* to)
{
    for (MovedChild& moved : m_movedChildren) {
        scene::ISceneNode* child = moved.object.get();
        if (!child)
            child = moved.node;
        // One the level deleted or put elsewhere meanwhile stays where it is.
        if (!child || child->getParent() != from)
            continue;
        to->addChild(child);
    }
}

void InstancedObject::rebuildBox()
{
    // Stays a zero box if neither this node nor anything below it has a mesh.
    m_box = core::aabbox3df(0, 0, 0, 0, 0, 0);
    // Every mesh box found below is taken at its node's scale.
    auto visit = [this](auto&& self, scene::ISceneNode* node) -> void {
        if (PhysicsObject* physics = asPhysics(node))
            physics->updateAbsolutePosition();
        if (scene::IMesh* mesh = meshOf(node)) {
            const core::vector3df scale = node->getScale();
            core::aabbox3df scaled(mesh->getBoundingBox().MinEdge * scale, mesh->getBoundingBox().MaxEdge * scale);
            // A negative scale swaps the corners: edges -1 and 1 at scale -2 become 2 and -2, and
            // repair puts them back in order.
            scaled.repair();
            // The first box replaces the zero box; joining the two would stretch the result to the
            // origin.
            if (isZeroBox(m_box))
                m_box = scaled;
            else
                m_box.addInternalBox(scaled);
        }
        for (scene::ISceneNode* child : node->getChildren())
            self(self, child);
    };
    visit(visit, this);
}

// ---- every tick ------------------------------------------------------------------------------

void InstancedObject::OnAnimate(u32 timeMs)
{
    // Returns at once unless a build is due, so the call costs little per tick. It is also what
    // retries a missing source while editing.
    buildInstance();
    SceneObject* source = m_source.get();
    SceneObject* instance = m_instance.get();
    // While editing, changes to the source's scale and texture offset are followed on every tick;
    // in a running game the clone keeps its own.
    if (!runState().runtimeActive && source && instance) {
        instance->setScale(source->getScale());
        PhysicsObject* fromPhysics = sourcePhysics();
        PhysicsObject* clonePhysics = getPhysicsObject();
        if (fromPhysics && clonePhysics && fromPhysics->getMaterialCount() > 0
            && clonePhysics->getMaterialCount() > 0) {
            // Elements 8 and 9 of an Irrlicht texture matrix hold its translation. The sum starts
            // from the source's matrix, not the clone's, so it does not grow: a source offset of
            // 0.25 and a pan of 0.5 give 0.75 on every tick.
            const core::matrix4& own = fromPhysics->getMaterial(0).getTextureMatrix(0);
            clonePhysics->getMaterial(0).getTextureMatrix(0).setTextureTranslate(own[8] + m_texturePan.X,
                                                                                 own[9] + m_texturePan.Y);
        }
    }
    SceneObject::OnAnimate(timeMs);
}

// ---- checkpoints -----------------------------------------------------------------------------

void InstancedObject::clonePose(core::vector3df& position, core::vector3df& rotation) const
{
    // Without a clone both arguments stay as they were, so callers fill them beforehand.
    SceneObject* instance = m_instance.get();
    if (!instance)
        return;
    instance->updateAbsolutePosition();
    auto* self = const_cast<InstancedObject*>(this);
    position = worldToLocalPosition(self, instance->getAbsolutePosition());
    rotation = worldToLocalRotation(self, instance->getAbsoluteRotation());
}

// Puts the children back under this object, so that the save finds them where the level placed
// them, and notes the clone's pose. afterCheckpointSave has to follow, or the children stay behind
// when the clone moves.
void InstancedObject::beforeCheckpointSave()
{
    if (SceneObject* instance = m_instance.get())
        moveChildren(instance, this);
    clonePose(m_savedPosition, m_savedRotation);
}

void InstancedObject::afterCheckpointSave()
{
    if (SceneObject* instance = m_instance.get())
        moveChildren(this, instance);
}

// ---- attributes ------------------------------------------------------------------------------

void InstancedObject::chooseAttributesToRead(AttributeFilter& filter) const
{
    // Read below, where numbers that are not finite are refused.
    filter.skip("Position");
    filter.skip("Rotation");
    filter.skip("Scale");
}

void InstancedObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    SceneObject::deserializeAttributes(in, options);
    bool read = false;
    // The current value goes in first, and the setter runs only for a value that was accepted, so
    // a missing or refused entry changes nothing.
    core::vector3df value = getPosition();
    readFiniteVector(in, "Position", this, value, read);
    if (read)
        setPosition(value);
    value = getRotation();
    readFiniteVector(in, "Rotation", this, value, read);
    if (read)
        setRotation(value);
    value = getScale();
    readFiniteVector(in, "Scale", this, value, read);
    if (read)
        setScale(value);

    if (in->existsAttribute("ObjectID")) {
        const core::stringc text = in->getAttributeAsString("ObjectID");
        // The same text again, in upper or lower case, keeps the clone: "12" after "12" builds
        // nothing, "15" after "12" does. Just the flag is set here; the build comes with the next
        // buildInstance call.
        if (!text.equals_ignore_case(m_objectId.getTextString()))
            m_needsRebuild = true;
        m_objectId.parse(text.c_str());
    }
    if (in->existsAttribute("TexturePan")) {
        const core::vector2df pan = in->getAttributeAsVector2d("TexturePan");
        // The pan goes through the three-part check with a zero as its third part; a refused pan
        // leaves the old one.
        if (acceptFiniteAttribute(this, "TexturePan", core::vector3df(pan.X, pan.Y, 0.f)))
            m_texturePan = pan;
    }
    readFiniteVector(in, "ResetPosition", this, m_resetPosition, read);
    // Either vector alone switches the stored respawn pose on, and a later read without them does
    // not switch it off.
    m_hasResetTransform = m_hasResetTransform || read;
    readFiniteVector(in, "ResetRotation", this, m_resetRotation, read);
    m_hasResetTransform = m_hasResetTransform || read;
    // Undoes a "0" that a failed build left in the working id. This alone starts no new attempt;
    // that still depends on m_needsRebuild.
    m_workingId = m_objectId;
    updateAbsolutePosition();
}

void InstancedObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    const bool forEditor = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    SceneObject* instance = m_instance.get();
    // After the takeover this object's own id is 0 and its pose no longer follows the game, so id,
    // pose and visibility are taken from the clone.
    const bool live = runState().runtimeActive && instance;
    if (!Name.empty() || forEditor)
        out->addString("Name", Name.c_str());
    out->addInt("Id", live ? instance->getID() : ID);
    core::vector3df position = RelativeTranslation;
    core::vector3df rotation = RelativeRotation;
    if (live)
        clonePose(position, rotation);
    out->addVector3d("Position", position);
    out->addVector3d("Rotation", rotation);
    // The scale written is this object's own. The clone's already contains the source's: with 3
    // here and 2 on the source the clone has 6, and reading 6 back would build a clone at 12.
    if (!nearOne(RelativeScale) || forEditor)
        out->addVector3d("Scale", RelativeScale);
    if (!m_tagText.empty() || forEditor)
        out->addString("Tags", m_tagText.c_str());
    out->addBool("Visible", live ? instance->getVisibleFlag() : IsVisible);
    if (AutomaticCullingState != 1 || forEditor)
        out->addEnum("AutomaticCulling", static_cast<s32>(AutomaticCullingState), automaticCullingLiterals);
    // Writes the level's reference and not the working id, so a source that was not found does not
    // turn the saved ObjectID into "0".
    addIdsText(out, "ObjectID", m_objectId.getText());
    if (sourcePhysics() && (!nearZero(m_texturePan) || forEditor))
        out->addVector2d("TexturePan", m_texturePan);
    if (runState().runtimeActive) {
        // These entries come back through deserializeAttributes as the reset pose that
        // buildInstance hands to the next clone.
        if (PhysicsObject* physics = getPhysicsObject()) {
            out->addVector3d("ResetPosition", physics->getRespawnCheckpointPosition());
            out->addVector3d("ResetRotation", physics->getRespawnCheckpointRotation());
        }
    }
}

// ---- copies ----------------------------------------------------------------------------------

scene::ISceneNode* InstancedObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    if (!newParent)
        newParent = Parent;
    if (!newManager)
        newManager = SceneManager;
    auto* copy = new InstancedObject(newParent, newManager, getID());
    const s32 id = registerObjectId(copy, -1);
    // The copy takes this object's children as placed, not the clone it carries.
    if (SceneObject* instance = m_instance.get())
        moveChildren(instance, this);
    // The children are copied along with the members, which is why they had to be back under this
    // object by now.
    copy->cloneMembers(this, newManager);
    if (SceneObject* instance = m_instance.get())
        moveChildren(this, instance);
    for (auto it = copy->Children.begin(); it != copy->Children.end();) {
        scene::ISceneNode* child = *it;
        // The iterator moves on before remove, which takes the child's entry out of the list.
        ++it;
        if (child->isDebugObject())
            child->remove();
    }
    copy->m_objectId.parse(m_objectId.getText());
    copy->m_workingId.parse(m_objectId.getText());
    // With the source known before the copy's first build, a physics source's texture pan is
    // already written if the copy is saved. The copy makes its own clone later, as m_needsRebuild
    // starts out true.
    copy->m_source.set(m_source.get());
    copy->m_texturePan = m_texturePan;
    copy->m_resetPosition = m_resetPosition;
    copy->m_resetRotation = m_resetRotation;
    copy->m_hasResetTransform = m_hasResetTransform;
    // Set after cloneMembers, because Irrlicht copies the id along with the other members.
    if (id != 0)
        copy->setID(id);
    if (newParent)
        copy->drop(); // the parent holds it; without one the caller gets the only reference
    return copy;
}
