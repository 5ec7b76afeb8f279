/*
 * Implements the base of the level objects: attributes read and written by name through property
 * tables, tags kept as text, ids and bit masks, and links to the enclosing class and sub-level.
 * Other systems are reached through the function hooks in sceneServices(), each tested before its
 * call, so an unset hook just drops that step. Reading attributes raises a flag that silences tag
 * notifications and class registry moves until the table has been read. A reset to the loaded
 * state goes through the same reading path, and clones take their tags through setTags.
 */
#include "scene/SceneObject.h"

#include "core/attributes/AttributeSet.h"
#include "scene/ClassObject.h"
#include "scene/DataObject.h"

#include "core/RunState.h"

#include "scene/AttributeFilter.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/ObjectReference.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneObjectClone.h"
#include "scene/SceneServices.h"
#include "scene/Tags.h"

#include <IAttributes.h>
#include <ISceneManager.h>
#include <ISceneNodeAnimator.h>

#include <algorithm>
#include <cstring>
#include <functional>

using namespace irr;

SceneServices& sceneServices()
{
    // Built at the first call, so an object created during another file's static initialization
    // still finds a constructed set of hooks. All callers share and may change this one instance.
    static SceneServices services;
    return services;
}

SceneObject* findSceneObjectAncestor(scene::ISceneNode* node, s32 type)
{
    if (!node)
        return nullptr;
    // The root ends the climb without being tested itself. Without a manager there is no root to
    // compare with, and the climb runs to the topmost node.
    scene::ISceneNode* root = node->getSceneManager() ? node->getSceneManager()->getRootSceneNode() : nullptr;
    for (scene::ISceneNode* p = node->getParent(); p && p != root; p = p->getParent())
        if (SceneObject* found = sceneObjectCast(p, type))
            return found;
    return nullptr;
}

namespace {

// For a node that may itself be the answer, such as a new parent that is the class object;
// findSceneObjectAncestor alone would start one level too high.
SceneObject* ancestorOrSelf(scene::ISceneNode* node, s32 type)
{
    if (SceneObject* self = sceneObjectCast(node, type))
        return self;
    return findSceneObjectAncestor(node, type);
}

} // namespace

// ---- life ------------------------------------------------------------------------------------

SceneObject::SceneObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id, s32 typeId)
    : SceneNodeBase(parent, manager, id), m_typeId(typeId)
{
    // The search begins at the parent, so a class object records the class around it and not
    // itself.
    m_enclosingClass = findSceneObjectAncestor(this, SOT_CLASS);
    m_enclosingSubLevel = findSceneObjectAncestor(this, SOT_SUB_LEVEL);
    if (sceneServices().addToTypeLists)
        sceneServices().addToTypeLists(this, m_typeId);
}

SceneObject::~SceneObject()
{
    // By now the derived parts are destroyed and virtual calls end in this class, so the hooks may
    // rely only on what SceneObject itself holds. The tag ids and the type id are still intact
    // here.
    SceneServices& services = sceneServices();
    if (services.removeFromTypeLists)
        services.removeFromTypeLists(this, m_typeId);
    if (services.removeFromLevelTagLists)
        services.removeFromLevelTagLists(this);
    SceneObjectHandle::objectDestroyed(this);
}

// ---- attributes ------------------------------------------------------------------------------

const PropertyTable& SceneObject::plainProperties()
{
    using scene::ISceneNode;
    static const PropertyTable table = makePropertyTable<SceneObject>(nullptr, [](auto& t) {
        t.add("Name", &ISceneNode::getName, overload<const c8*>(&ISceneNode::setName));
        t.add("Id", &ISceneNode::getID, &ISceneNode::setID);
        t.add("Position", &ISceneNode::getPosition, &ISceneNode::setPosition);
        t.add("Rotation", &ISceneNode::getRotation, &ISceneNode::setRotation);
        t.add("Scale", &ISceneNode::getScale, &ISceneNode::setScale);
        // The two world-space entries can be read and set by name, but chooseAttributesToWrite
        // keeps them out of what is serialized; their setters convert to the parent's space.
        t.add("AbsolutePosition", &ISceneNode::getAbsolutePosition, &SceneObject::setWorldPosition);
        t.add("AbsoluteRotation", &SceneObject::getAbsoluteRotation, &SceneObject::setWorldRotation);
        t.add("Tags", &SceneObject::getTags, &SceneObject::setTags);
        // Bound to the raw flag. isVisible() also answers false while the enclosing class is
        // hidden, and saving that would store the class's state as this object's own.
        t.add("Visible", &SceneObject::getVisibleFlag, &ISceneNode::setVisible);
    });
    return table;
}

const PropertyTable& SceneObject::properties()
{
    static const PropertyTable table = makePropertyTable<SceneObject>(&plainProperties(), [](auto& t) {
        t.add("AutomaticCulling", &SceneObject::getCullingValue, &SceneObject::setCullingValue)
            .enumeration(automaticCullingLiterals);
    });
    return table;
}

const PropertyTable& SceneObject::getPropertyTable() const
{
    // Only the plain group object leaves culling out; every other type starts from it.
    return m_typeId == SOT_SCENE_OBJECT ? plainProperties() : properties();
}

s32 SceneObject::getAttributeIndex(const c8* name) const { return getPropertyTable().indexOf(name); }

PropertyRef SceneObject::getAttribute(const c8* name) { return PropertyRef(getPropertyTable().find(name), this); }

void SceneObject::getAttributeNames(core::array<const c8*>& names) const { getPropertyTable().getNames(names); }

void SceneObject::readAttributes(io::IAttributes* in, const AttributeFilter* filter)
{
    getPropertyTable().read(this, in, filter);
}

void SceneObject::writeAttributes(io::IAttributes* out, const AttributeFilter& filter,
                                  io::SAttributeReadWriteOptions* options) const
{
    // The lambda below captures nothing, so what it needs travels through a void pointer to this
    // struct. The context lives on this stack frame and must not be kept beyond the write.
    struct Context
    {
        const SceneObject* object;
        io::SAttributeReadWriteOptions* options;
    } context{this, options};
    auto writeItself = [](const void* c, const c8* name, io::IAttributes* set) {
        const auto* self = static_cast<const Context*>(c);
        self->object->writeSpecialAttribute(name, set, self->options);
    };
    getPropertyTable().write(this, out, &filter, writeItself, &context);
}

void SceneObject::writeAttributeNameChoice(io::IAttributes* out, const c8* attributeName, SceneObject* other,
                                           const c8* text, bool asChoice) const
{
    if (!out)
        return;
    if (asChoice && other) {
        core::array<core::stringc> names;
        for (u32 i = 0; i < other->getAttributeCount(); ++i)
            if (other->getAttributeAt(i).name)
                names.push_back(other->getAttributeAt(i).name);
        names.sort();
        // The index counts in the sorted list, so the sort has to come first. A text that matches
        // no name falls through to the plain string and is kept as it is.
        const s32 index = findNameIndexNoCase(text, names);
        if (index >= 0) {
            std::vector<const c8*> literals;
            // The literals point into the strings of names, which must therefore stay unchanged
            // until addEnum has returned; the null entry ends the list.
            for (u32 i = 0; i < names.size(); ++i)
                literals.push_back(names[i].c_str());
            literals.push_back(nullptr);
            out->addEnum(attributeName, index, literals.data());
            return;
        }
    }
    out->addString(attributeName, text ? text : "");
}

void SceneObject::chooseAttributesToWrite(AttributeFilter& filter, io::SAttributeReadWriteOptions* options) const
{
    const bool forEditor = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    if (!forEditor) {
        if (Name.empty())
            filter.skip("Name");
        // Both 0 and -1 count as having no id of its own; the editor still gets the entry.
        if (ID == 0 || ID == -1)
            filter.skip("Id");
    }
    // World values follow from the local ones and the parent, so they are left out even for the
    // editor. Read back, they would go through the world setters and replace the local values
    // according to where the parent stands at that moment.
    filter.skip("AbsolutePosition");
    filter.skip("AbsoluteRotation");
    if (!forEditor) {
        if (AutomaticCullingState == 1)
            filter.skip("AutomaticCulling");
        filter.skip("DebugDataVisible");
        if (!IsDebugObject)
            filter.skip("IsDebugObject");
        if (m_tagText.empty())
            filter.skip("Tags");
    }
}

void SceneObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    AttributeFilter filter;
    chooseAttributesToWrite(filter, options);
    writeAttributes(out, filter, options);
}

void SceneObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    if (!in)
        return;
    AttributeFilter filter;
    chooseAttributesToRead(filter);
    // While the flag is up, setTags updates the tag lists but announces nothing, and setParentAt
    // leaves the class links and the registry alone.
    m_readingAttributes = true;
    readAttributes(in, &filter);
    m_readingAttributes = false;
    // The bound setters change the relative transform; the absolute one is brought up to date
    // once, after the whole set is in. With transform updates switched off this does nothing.
    updateAbsolutePosition();
}

io::IAttributes* SceneObject::getLoadedAttributes()
{
    if (!sceneServices().getPreloadedSceneItem)
        return nullptr;
    return sceneServices().getPreloadedSceneItem(m_enclosingSubLevel, m_loadIndex);
}

void SceneObject::resetToLoadedState()
{
    // Stays up until the animators are done too, so that setters and overrides can tell a reset
    // from an ordinary read through isResettingToLoadedState().
    m_resettingToLoadedState = true;
    SceneServices& services = sceneServices();
    // Runs ahead of the walk over Animators below, which must not have entries removed under it.
    if (services.removeScriptAttributeAnimators)
        services.removeScriptAttributeAnimators(this);
    if (io::IAttributes* loaded = getLoadedAttributes())
        deserializeAttributes(loaded);
    if (services.getPreloadedSceneEntry && services.getAnimatorLoadIndex) {
        for (scene::ISceneNodeAnimator* animator : Animators) {
            const s32 index = services.getAnimatorLoadIndex(animator);
            // A negative index means the animator has no entry in the loaded level; it keeps its
            // present state.
            if (index < 0)
                continue;
            if (io::IAttributes* set = services.getPreloadedSceneEntry(m_enclosingSubLevel, m_loadIndex, index))
                animator->deserializeAttributes(set);
        }
    }
    m_resettingToLoadedState = false;
}

// ---- node operations -------------------------------------------------------------------------

void SceneObject::OnRegisterSceneNode()
{
    // A group puts nothing of its own into a pass and only forwards to its children, so either
    // switch cuts off the whole subtree.
    if (!IsVisible || !m_renderEnabled)
        return;
    for (scene::ISceneNode* child : Children)
        child->OnRegisterSceneNode();
}

void SceneObject::OnAnimate(u32 timeMs)
{
    if (m_animateEnabled)
        SceneNodeBase::OnAnimate(timeMs);
}

void SceneObject::animateWithoutChildren(u32 timeMs)
{
    // Does not look at m_animateEnabled, which only OnAnimate tests. The animators run before the
    // transform update so that their moves show in this frame's absolute position.
    if (!IsVisible)
        return;
    runAnimators(timeMs);
    updateAbsolutePosition();
}

const core::aabbox3d<f32>& SceneObject::getBoundingBox() const
{
    // One box per thread, refilled at each call and shared by all objects. The reset shrinks it to
    // the point (-1, -1, -1), and the added point opens it to a cube of side 2 around the origin.
    thread_local core::aabbox3df box;
    box.reset(-1, -1, -1);
    box.addInternalPoint(1, 1, 1);
    return box;
}

bool SceneObject::isTrulyVisible() const
{
    // The class hook is asked first, then the own flag, then the parents one by one up to the top.
    // An object in a hidden group of a shown class therefore answers false here, while isVisible()
    // looks only at the class's flag and its own and answers true.
    if (m_enclosingClass && sceneServices().isClassShown && !sceneServices().isClassShown(m_enclosingClass))
        return false;
    if (!IsVisible)
        return false;
    return Parent ? Parent->isTrulyVisible() : true;
}

bool SceneObject::isVisible() const
{
    if (m_enclosingClass && !m_enclosingClass->getVisibleFlag())
        return false;
    return IsVisible;
}

void SceneObject::setVisible(bool visible)
{
    const bool wasVisible = IsVisible;
    if (visible != wasVisible) {
        // Set before the children are told, so that code they run sees the new state. They receive
        // the combined value: showing this node under a hidden parent still tells them false.
        IsVisible = visible;
        for (scene::ISceneNode* child : Children)
            if (NodeExtensions* ext = nodeExtensions(child))
                ext->setParentVisible(visible && m_parentVisible);
    }
    IsVisible = visible;
    // Animators and the transform catch up at once instead of on the next frame.
    if (visible && !wasVisible && runState().gameTimer)
        OnAnimate(runState().getTimeMs());
}

void SceneObject::updateAbsolutePosition()
{
    // With the switch off the last absolute transformation stays in force, and world positions
    // read from it do not follow later moves.
    if (m_transformUpdateEnabled)
        SceneNodeBase::updateAbsolutePosition();
}

void SceneObject::setParentAt(scene::ISceneNode* newParent, s32 index)
{
    SceneNodeBase::setParentAt(newParent, index);
    if (m_readingAttributes)
        return;
    SceneServices& services = sceneServices();
    // The old class is looked up through the hook and left before the new one is recorded;
    // entering first would let the lookup find the new class.
    if (services.findOwningClassObject) {
        if (SceneObject* oldClass = services.findOwningClassObject(this))
            if (services.removeFromClassRegistry)
                services.removeFromClassRegistry(oldClass, this);
    }
    m_enclosingClass = ancestorOrSelf(newParent, SOT_CLASS);
    // Starts from this object, whose parent is already the new one after the base call above.
    m_enclosingSubLevel = findSceneObjectAncestor(this, SOT_SUB_LEVEL);
    if (services.setOwningClassObject)
        services.setOwningClassObject(this, m_enclosingClass);
    if (m_enclosingClass && services.addToClassRegistry)
        services.addToClassRegistry(m_enclosingClass, this);
}

void SceneObject::addChildAt(scene::ISceneNode* child, s32 index)
{
    SceneNodeBase::addChildAt(child, index);
    // Something that may draw, added after the level's render pass, must not stay hidden in a
    // subtree that the pass found empty. A scene object still being built is no SceneObject
    // yet and counts as drawing; one whose own flag is clear has nothing to show.
    auto* object = dynamic_cast<SceneObject*>(child);
    if (!child || (object && !object->m_renderEnabled))
        return;
    // A node whose flag is still set does not end the climb, since an ancestor above it may be
    // marked as empty all the same. Flags cleared through setRenderEnabled(false) are left alone.
    for (scene::ISceneNode* node = this; node; node = node->getParent()) {
        auto* above = dynamic_cast<SceneObject*>(node);
        if (above && above->m_renderClearedAsEmpty)
            above->setRenderEnabled(true);
    }
}

scene::ISceneNode* SceneObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    return cloneAs(*this, newParent, newManager);
}

void SceneObject::cloneMembers(scene::ISceneNode* source, scene::ISceneManager* newManager)
{
    SceneNodeBase::cloneMembers(source, newManager);
    SceneObject* from = dynamic_cast<SceneObject*>(source);
    // Goes through setTags instead of copying the fields, so that the clone enters the tag lists
    // as well.
    if (from)
        setTags(from->getTags());
    if (from && runState().runtimeActive) {
        // Every class instance has its own id space, so inside another one the id is free.
        SceneObject* ownClass = findSceneObjectAncestor(this, SOT_CLASS);
        // Within the same class instance, or outside of any, the source's id is still taken, and
        // the clone's ID is left as it is.
        if (ownClass && ownClass != findSceneObjectAncestor(from, SOT_CLASS))
            ID = from->getID();
    }
}

void SceneObject::removeDebugChildren()
{
    // Children are queued and not removed here, because removal would change the list during the
    // walk. Without a manager nothing happens.
    for (scene::ISceneNode* child : Children)
        if (child->isDebugObject() && SceneManager)
            SceneManager->addToDeletionQueue(child);
}

SceneObject* SceneObject::getDataObject() { return m_enclosingClass ? m_enclosingClass->getDataObject() : nullptr; }

core::stringc SceneObject::getDefinitionPath()
{
    SceneObject* data = getDataObject();
    if (!data)
        return "";
    const PropertyRef path = data->getAttribute("DefinitionPath");
    return path ? path.getString() : core::stringc();
}

io::IAttributes* SceneObject::getDefinition()
{
    const SceneServices& services = sceneServices();
    const core::stringc path = getDefinitionPath();
    return !path.empty() && services.getDefinitionAttributes ? services.getDefinitionAttributes(path.c_str()) : nullptr;
}

io::IAttributes* SceneObject::getDefinitionAttributes()
{
    auto* data = dynamic_cast<DataObject*>(getDataObject());
    return data ? data->getDefinitionCopy() : nullptr;
}

void SceneObject::markDefinitionSensed()
{
    const SceneServices& services = sceneServices();
    // The lookup serves as a check: a path for which the cache has no definition is not recorded.
    if (getDefinition() && services.markSensed)
        services.markSensed(getDefinitionPath().c_str());
}

void copyAttributesThroughSet(const SceneObject& source, SceneObject& target)
{
    AttributeSet* set = createAttributeSet();
    io::SAttributeReadWriteOptions options;
    // With the file flag an empty name, an empty tag text and the like are left out of the set, so
    // it does not carry them to the target. The reference from createAttributeSet belongs to this
    // function and is dropped at the end.
    options.Flags = io::EARWF_FOR_FILE;
    source.serializeAttributes(set, &options);
    target.deserializeAttributes(set, &options);
    set->drop();
}

ClassObject* SceneObject::getEnclosingClassObject() const { return dynamic_cast<ClassObject*>(m_enclosingClass); }

SubLevelObject* SceneObject::getEnclosingSubLevelObject() const
{
    return dynamic_cast<SubLevelObject*>(m_enclosingSubLevel);
}

s32 SceneObject::getEditorState() const { return (getType() == scene::ESNT_EMPTY && !IsVisible) ? 1 : 0; }

s32 SceneObject::getCachedType()
{
    // -1 means not asked yet. getType is virtual, so a first call from a base constructor would
    // fix the base's type for good.
    if (m_cachedType == -1)
        m_cachedType = static_cast<s32>(getType());
    return m_cachedType;
}

bool SceneObject::hasSceneObjectChildren() const
{
    for (scene::ISceneNode* child : Children)
        if (isSceneObjectType(child))
            return true;
    return false;
}

bool SceneObject::hasNonDebugChildren() const
{
    for (scene::ISceneNode* child : Children)
        if (!child->isDebugObject())
            return true;
    return false;
}

const core::vector3df& SceneObject::getAbsoluteRotation() const
{
    // The next call on this thread, for whichever object, overwrites the value; copy it before
    // asking a second object.
    thread_local core::vector3df rotation;
    rotation = getAbsoluteTransformation().getRotationDegrees();
    return rotation;
}

void SceneObject::setWorldPosition(const core::vector3df& position)
{
    core::vector3df local = position;
    // Takes the point into the parent's space with the parent's current absolute transformation.
    // With an unrotated parent at (10, 0, 0) and scale 2, the world point (14, 0, 0) becomes the
    // local (2, 0, 0). If the matrix has no inverse, as with a zero scale, the given position is
    // used unchanged.
    if (Parent && isNodeTransformed(Parent)) {
        core::matrix4 inverse;
        if (Parent->getAbsoluteTransformation().getInverse(inverse))
            inverse.transformVect(local);
    }
    setPosition(local);
}

void SceneObject::setWorldRotation(const core::vector3df& rotation)
{
    if (!Parent || !isNodeTransformed(Parent)) {
        setRotation(rotation);
        return;
    }
    // Rebuilt from the angles alone, so the parent's scale and translation do not leak into the
    // result. World is parent times local, hence the inverse stands on the left: a parent turned
    // 90 degrees about Y and a wanted 120 give a local 30.
    core::matrix4 parentRotation;
    parentRotation.setRotationDegrees(Parent->getAbsoluteTransformation().getRotationDegrees());
    core::matrix4 inverse;
    parentRotation.getInverse(inverse);
    core::matrix4 world;
    world.setRotationDegrees(rotation);
    setRotation((inverse * world).getRotationDegrees());
}

// ---- tags --------------------------------------------------------------------------------------

void SceneObject::setTags(const c8* text)
{
    const c8* given = text ? text : "";
    // Compares with the normal form, so "a,b" against a stored "a, b" goes on to the rebuild; the
    // id comparison at the end then finds nothing to announce.
    if (m_tagText == given)
        return;
    // A class object files its tags under itself, other objects under the class around them, or
    // under null when there is none.
    SceneObject* registryOwner = isTypeDerived(m_typeId, SOT_CLASS) ? this : m_enclosingClass;
    std::string ownText;
    // std::less_equal orders unrelated pointers reliably, which the bare operator does not
    // promise. Callers may pass getTags() or a piece of it, and the resize below would overwrite
    // that text while it is being read.
    const std::less_equal<const c8*> notAfter;
    if (notAfter(m_tagText.data(), given) && notAfter(given, m_tagText.data() + m_tagText.size())) {
        ownText = given; // a part of the old text, which is rebuilt below
        given = ownText.c_str();
    }

    // Normal form: no blanks, no empty parts between commas, each comma followed by one space.
    // Built in place at its largest size (every comma may become two characters), once.
    const size_t givenLength = std::strlen(given);
    // For "red,, big" 18 places are made. The first comma gives "red, ", the second finds a comma
    // two places back and is dropped, the blank is skipped, and the text ends as "red, big" with
    // length 8.
    m_tagText.resize(givenLength * 2);
    size_t length = 0;
    for (const c8* p = (*given == ',') ? given + 1 : given; *p; ++p) {
        if (*p == ' ')
            continue;
        if (*p == ',') {
            if (length >= 2 && m_tagText[length - 2] == ',')
                continue; // a doubled comma
            m_tagText[length++] = ',';
            m_tagText[length++] = ' ';
            continue;
        }
        m_tagText[length++] = *p;
    }
    m_tagText.resize(length);

    std::vector<s32> oldIds;
    // The swap keeps the old ids for the comparison below and leaves the member empty for the new
    // ones.
    oldIds.swap(m_tagIds);
    if (!m_tagText.empty()) {
        m_tagIds.reserve(static_cast<size_t>(std::count(m_tagText.begin(), m_tagText.end(), ',')) + 1);
        appendTagIds(m_tagText.c_str(), false, m_tagIds);
    }
    // hasTag uses a binary search, which needs sorted ids. The masks are rebuilt before the first
    // notification so that a trigger asking hasTag gets the new answer.
    std::sort(m_tagIds.begin(), m_tagIds.end());
    rebuildTagMasks();

    SceneServices& services = sceneServices();
    // A notification may run triggers that set this object's tags again: the walk is over a copy.
    const std::vector<s32> newIds = m_tagIds;
    // Additions come before removals. With old ids 3 and 7 and new ids 7 and 9, tag 9 is added,
    // then 3 is removed, and 7 is not touched.
    for (s32 id : newIds) {
        if (std::find(oldIds.begin(), oldIds.end(), id) != oldIds.end())
            continue;
        if (services.addToTagList)
            services.addToTagList(this, id, registryOwner);
        if (!m_readingAttributes)
            onTagAdded(id);
    }
    for (s32 id : oldIds) {
        if (std::find(newIds.begin(), newIds.end(), id) != newIds.end())
            continue;
        if (services.removeFromTagList)
            services.removeFromTagList(this, id, registryOwner);
        if (!m_readingAttributes)
            onTagRemoved(id);
    }
}

void SceneObject::addTags(const c8* text)
{
    core::stringc result = text ? text : "";
    // The given tags come first and the old ones follow: adding "b, c" to "a, b" gives "b, c, a".
    const std::vector<core::stringc> given = splitTagText(result.c_str());
    for (const core::stringc& tag : splitTagText(getBaseTags())) {
        // Whole names: a given tag that merely contains an old tag's name keeps the old tag.
        if (std::find(given.begin(), given.end(), tag) != given.end())
            continue;
        // A given text that already ends in a comma needs no second one.
        if (!result.empty() && result[result.size() - 1] != ',')
            result += ", ";
        result += tag;
    }
    setTags(result.c_str());
}

void SceneObject::removeTags(const c8* text)
{
    core::stringc result = getBaseTags();
    for (const core::stringc& tag : splitTagText(text))
        result = removeTagFromText(result.c_str(), tag.c_str());
    // The edits are made on a copy and applied once, so the tag lists and triggers see one change
    // however many tags go.
    setTags(result.c_str());
}

bool SceneObject::hasTag(s32 tagId) const
{
    // Ids below 128 are answered from the masks without a search: id 70 is bit 6 of the high one.
    // The others are looked up in the id list.
    if (tagId >= 0 && tagId < 64)
        return (m_tagMaskLow >> tagId) & 1u;
    if (tagId >= 64 && tagId < 128)
        return (m_tagMaskHigh >> (tagId - 64)) & 1u;
    return std::binary_search(m_tagIds.begin(), m_tagIds.end(), tagId);
}

void SceneObject::appendTagId(s32 tagId)
{
    // Changes only the ids and the masks; the text, the tag lists and the triggers learn nothing
    // of it. removeTagId is the counterpart.
    m_tagIds.push_back(tagId);
    rebuildTagMasks();
}

void SceneObject::removeTagId(s32 tagId)
{
    // Searches from the back, so that with 3, 7, 3 the borrowed last 3 goes and the object's own
    // stays.
    const auto last = std::find(m_tagIds.rbegin(), m_tagIds.rend(), tagId);
    if (last == m_tagIds.rend())
        return;
    // The base of a reverse iterator lies one past the element it denotes, so stepping on once
    // first gives the element itself. The masks are rebuilt and not just cleared of one bit, as
    // the same id may still be in the list.
    m_tagIds.erase(std::next(last).base());
    rebuildTagMasks();
}

void SceneObject::copyTagIds(const SceneObject* other)
{
    // Copies the ids only; the tag text and the tag lists stay as they were. With null or the
    // object itself, just the masks are rebuilt.
    if (other && other != this)
        m_tagIds = other->m_tagIds;
    rebuildTagMasks();
}

void SceneObject::rebuildTagMasks()
{
    m_tagMaskLow = 0;
    m_tagMaskHigh = 0;
    for (s32 id : m_tagIds) {
        if (id >= 0 && id < 64)
            m_tagMaskLow |= std::uint64_t(1) << id;
        else if (id >= 64 && id < 128)
            m_tagMaskHigh |= std::uint64_t(1) << (id - 64);
    }
}

void SceneObject::onTagAdded(s32 tagId)
{
    if (sceneServices().notifyTagAdded)
        sceneServices().notifyTagAdded(this, tagId);
}

void SceneObject::onTagRemoved(s32 tagId)
{
    if (sceneServices().notifyTagRemoved)
        sceneServices().notifyTagRemoved(this, tagId);
}

PropertyRef getAttributeByReference(scene::ISceneNode* object, const c8* attributeName, s32 category)
{
    SceneObject* sceneObject = isSceneObjectType(object);
    if (!sceneObject || category != 0)
        return PropertyRef();
    return sceneObject->getAttribute(attributeName);
}

// ---- iteration -------------------------------------------------------------------------------

SceneObjectIterator::SceneObjectIterator(scene::ISceneNode* root)
{
    if (!root)
        return;
    // The list is a snapshot of bare pointers taken here: nodes added later do not appear, and a
    // listed node must stay alive while its pointer is used. The root's children are entered even
    // when the root is a class instance itself.
    for (scene::ISceneNode* child : root->getChildren())
        collect(child);
}

void SceneObjectIterator::collect(scene::ISceneNode* node)
{
    // The class test guards only the descent. A group with one child, followed by a class with one
    // child, yields the group's child, the group and the class: three nodes, without the class's
    // child.
    if (!sceneObjectCast(node, SOT_CLASS))
        for (scene::ISceneNode* child : node->getChildren())
            collect(child);
    m_nodes.push_back(node);
}
