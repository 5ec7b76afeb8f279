#include "scene/SceneObject.h"

#include "core/RunState.h"

#include "scene/AttributeWriteFlags.h"
#include "scene/ObjectReference.h"
#include "scene/SceneServices.h"
#include "scene/Tags.h"

#include <IAttributes.h>
#include <ISceneManager.h>
#include <ISceneNodeAnimator.h>

#include <algorithm>
#include <cstring>

using namespace irr;

SceneServices& sceneServices()
{
    static SceneServices services;
    return services;
}

SceneObject* findSceneObjectAncestor(scene::ISceneNode* node, s32 type)
{
    if (!node)
        return nullptr;
    scene::ISceneNode* root = node->getSceneManager() ? node->getSceneManager()->getRootSceneNode() : nullptr;
    for (scene::ISceneNode* p = node->getParent(); p && p != root; p = p->getParent())
        if (SceneObject* found = sceneObjectCast(p, type))
            return found;
    return nullptr;
}

namespace {

SceneObject* ancestorOrSelf(scene::ISceneNode* node, s32 type)
{
    if (SceneObject* self = sceneObjectCast(node, type))
        return self;
    return findSceneObjectAncestor(node, type);
}

s32 countHintIndex(s32 typeId)
{
    if (typeId == SOT_SCENE_OBJECT)
        return 0;
    const s32 index = typeId - 2000;
    return index > 0 && index < kAttributeCountHintSize ? index : -1;
}

bool onSkipList(const c8* name)
{
    for (const c8* skipped : attributeSkipList)
        if (skipped && std::strcmp(skipped, name) == 0)
            return true;
    return false;
}

bool onSpecialList(const c8* name)
{
    for (const core::stringc& special : specialAttributeNames)
        if (special == name)
            return true;
    return false;
}

} // namespace

// ---- life ------------------------------------------------------------------------------------

SceneObject::SceneObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id, s32 typeId)
    : SceneNodeBase(parent, manager, id), m_typeId(typeId)
{
    m_enclosingClass = findSceneObjectAncestor(this, SOT_CLASS);
    m_enclosingSubLevel = findSceneObjectAncestor(this, SOT_SUB_LEVEL);
    if (sceneServices().addToTypeLists)
        sceneServices().addToTypeLists(this, m_typeId);
    SceneObject::registerAttributes();
}

SceneObject::~SceneObject()
{
    SceneServices& services = sceneServices();
    if (services.removeFromTypeLists)
        services.removeFromTypeLists(this, m_typeId);
    if (services.removeFromLevelTagLists)
        services.removeFromLevelTagLists(this);
    SceneObjectHandle::objectDestroyed(this);
}

// ---- attribute declarations ----------------------------------------------------------------

PropertyDescriptor& SceneObject::addAttribute()
{
    const s32 hintIndex = countHintIndex(m_typeId);
    const u32 hint = hintIndex >= 0 ? attributeCountHint[hintIndex] : 0;
    if (m_attributes.capacity() < hint)
        m_attributes.reserve(hint);
    if (m_attributes.size() == m_attributes.capacity())
        m_attributes.reserve(m_attributes.size() + 1);
    m_attributes.emplace_back();
    if (hintIndex >= 0 && m_attributes.size() > attributeCountHint[hintIndex])
        attributeCountHint[hintIndex] = static_cast<u32>(m_attributes.size());
    return m_attributes.back();
}

PropertyDescriptor& SceneObject::declareAttribute(const c8* name, const PropertyDescriptor& templ, void* field, void* owner)
{
    PropertyDescriptor& d = addAttribute();
    d.name = name;
    d.copyBinding(templ);
    d.field = field;
    d.owner = owner;
    return d;
}

PropertyDescriptor& SceneObject::declareAttribute(const c8* name, PropertyValueKind kind, void* field, void* owner)
{
    PropertyDescriptor& d = addAttribute();
    d.name = name;
    d.valueKind = kind;
    d.writeKind = kind;
    d.field = field;
    d.owner = owner;
    return d;
}

void SceneObject::registerAttributes()
{
    using V3 = core::vector3df;
    void* self = static_cast<SceneObject*>(this);

    static PropertyTemplate nameTemplate;
    if (nameTemplate.isUnbound())
        nameTemplate.setStringAccessors(PropertyGetter<const c8*>(this, &scene::ISceneNode::getName),
                                        PropertySetter<const c8*>(this, static_cast<void (scene::ISceneNode::*)(const c8*)>(&scene::ISceneNode::setName)));
    declareAttribute("Name", nameTemplate, &Name, self);

    static PropertyTemplate idTemplate;
    if (idTemplate.isUnbound())
        idTemplate.setIntAccessors(PropertyGetter<s32>(this, &scene::ISceneNode::getID), PropertySetter<s32>(this, &scene::ISceneNode::setID));
    declareAttribute("Id", idTemplate, &ID, self);

    static PropertyTemplate positionTemplate;
    if (positionTemplate.isUnbound())
        positionTemplate.setVector3dAccessors(PropertyGetter<V3>(this, &scene::ISceneNode::getPosition),
                                              PropertySetter<V3>(this, &scene::ISceneNode::setPosition));
    declareAttribute("Position", positionTemplate, &RelativeTranslation, self);

    static PropertyTemplate rotationTemplate;
    if (rotationTemplate.isUnbound())
        rotationTemplate.setVector3dAccessors(PropertyGetter<V3>(this, &scene::ISceneNode::getRotation),
                                              PropertySetter<V3>(this, &scene::ISceneNode::setRotation));
    declareAttribute("Rotation", rotationTemplate, &RelativeRotation, self);

    static PropertyTemplate scaleTemplate;
    if (scaleTemplate.isUnbound())
        scaleTemplate.setVector3dAccessors(PropertyGetter<V3>(this, &scene::ISceneNode::getScale),
                                           PropertySetter<V3>(this, &scene::ISceneNode::setScale));
    declareAttribute("Scale", scaleTemplate, &RelativeScale, self);

    static PropertyTemplate absolutePositionTemplate;
    if (absolutePositionTemplate.isUnbound())
        absolutePositionTemplate.setVector3dAccessors(PropertyGetter<V3>(this, &scene::ISceneNode::getAbsolutePosition),
                                                      PropertySetter<V3>(this, &SceneObject::setWorldPosition));
    declareAttribute("AbsolutePosition", absolutePositionTemplate, nullptr, self);

    static PropertyTemplate absoluteRotationTemplate;
    if (absoluteRotationTemplate.isUnbound())
        absoluteRotationTemplate.setVector3dAccessors(PropertyGetter<V3>(this, &SceneObject::getAbsoluteRotation),
                                                      PropertySetter<V3>(this, &SceneObject::setWorldRotation));
    declareAttribute("AbsoluteRotation", absoluteRotationTemplate, nullptr, self);

    static PropertyTemplate tagsTemplate;
    if (tagsTemplate.isUnbound())
        tagsTemplate.setStringAccessors(PropertyGetter<const c8*>(this, &SceneObject::getTags),
                                        PropertySetter<const c8*>(this, &SceneObject::setTags));
    declareAttribute("Tags", tagsTemplate, nullptr, self);

    static PropertyTemplate visibleTemplate;
    if (visibleTemplate.isUnbound())
        visibleTemplate.setBoolAccessors(PropertyGetter<bool>(this, &SceneObject::getVisibleFlag),
                                         PropertySetter<bool>(this, &scene::ISceneNode::setVisible));
    declareAttribute("Visible", visibleTemplate, &IsVisible, self);

    if (m_typeId != SOT_SCENE_OBJECT) {
        static PropertyTemplate cullingTemplate;
        if (cullingTemplate.isUnbound())
            cullingTemplate.setEnumAccessors(PropertyGetter<s32>(this, &SceneObject::getCullingValue),
                                             PropertySetter<s32>(this, &SceneObject::setCullingValue));
        PropertyDescriptor& culling = declareAttribute("AutomaticCulling", cullingTemplate, &AutomaticCullingState, self);
        culling.valueKind = PVK_ENUM;
        culling.writeKind = PVK_ENUM;
        culling.enumLiterals = automaticCullingLiterals;
    }
}

s32 SceneObject::getAttributeIndex(const c8* name) const
{
    if (!name)
        return -1;
    for (size_t i = 0; i < m_attributes.size(); ++i)
        if (m_attributes[i].name && std::strcmp(m_attributes[i].name, name) == 0)
            return static_cast<s32>(i);
    return -1;
}

PropertyDescriptor* SceneObject::getAttribute(const c8* name)
{
    const s32 i = getAttributeIndex(name);
    return i < 0 ? nullptr : &m_attributes[static_cast<size_t>(i)];
}

void SceneObject::getAttributeNames(core::array<const c8*>& names) const
{
    names.clear();
    for (const PropertyDescriptor& d : m_attributes)
        names.push_back(d.name);
    names.push_back(nullptr);
}

void SceneObject::readAttributes(io::IAttributes* in)
{
    if (attributeSkipList.empty()) {
        for (PropertyDescriptor& d : m_attributes)
            d.read(in);
        return;
    }
    for (PropertyDescriptor& d : m_attributes)
        if (!d.name || !onSkipList(d.name))
            d.read(in);
    attributeSkipList.clear();
}

void SceneObject::writeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    for (const PropertyDescriptor& d : m_attributes) {
        if (!d.name)
            continue;
        if (onSpecialList(d.name))
            writeSpecialAttribute(d.name, out, options);
        else if (!onSkipList(d.name))
            d.write(out);
    }
    attributeSkipList.clear();
    specialAttributeNames.clear();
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
        const s32 index = findNameIndexNoCase(text, names);
        if (index >= 0) {
            std::vector<const c8*> literals;
            for (u32 i = 0; i < names.size(); ++i)
                literals.push_back(names[i].c_str());
            literals.push_back(nullptr);
            out->addEnum(attributeName, index, literals.data());
            return;
        }
    }
    out->addString(attributeName, text ? text : "");
}

void SceneObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    const bool forEditor = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    if (!forEditor) {
        if (Name.empty())
            attributeSkipList.push_back("Name");
        if (ID == 0 || ID == -1)
            attributeSkipList.push_back("Id");
    }
    attributeSkipList.push_back("AbsolutePosition");
    attributeSkipList.push_back("AbsoluteRotation");
    if (!forEditor) {
        if (AutomaticCullingState == 1)
            attributeSkipList.push_back("AutomaticCulling");
        attributeSkipList.push_back("DebugDataVisible");
        if (!IsDebugObject)
            attributeSkipList.push_back("IsDebugObject");
        if (m_tagText.empty())
            attributeSkipList.push_back("Tags");
    }
    writeAttributes(out, options);
}

void SceneObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    if (!in)
        return;
    m_readingAttributes = true;
    readAttributes(in);
    m_readingAttributes = false;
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
    m_resettingToLoadedState = true;
    SceneServices& services = sceneServices();
    if (services.removeScriptAttributeAnimators)
        services.removeScriptAttributeAnimators(this);
    if (io::IAttributes* loaded = getLoadedAttributes())
        deserializeAttributes(loaded);
    if (services.getPreloadedSceneEntry && services.getAnimatorLoadIndex) {
        for (scene::ISceneNodeAnimator* animator : Animators) {
            const s32 index = services.getAnimatorLoadIndex(animator);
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
    if (!IsVisible)
        return;
    runAnimators(timeMs);
    updateAbsolutePosition();
}

const core::aabbox3d<f32>& SceneObject::getBoundingBox() const
{
    thread_local core::aabbox3df box;
    box.reset(-1, -1, -1);
    box.addInternalPoint(1, 1, 1);
    return box;
}

bool SceneObject::isTrulyVisible() const
{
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
    if (m_transformUpdateEnabled)
        SceneNodeBase::updateAbsolutePosition();
}

void SceneObject::setParentAt(scene::ISceneNode* newParent, s32 index)
{
    SceneNodeBase::setParentAt(newParent, index);
    if (m_readingAttributes)
        return;
    SceneServices& services = sceneServices();
    if (services.findOwningClassObject) {
        if (SceneObject* oldClass = services.findOwningClassObject(this))
            if (services.removeFromClassRegistry)
                services.removeFromClassRegistry(oldClass, this);
    }
    m_enclosingClass = ancestorOrSelf(newParent, SOT_CLASS);
    m_enclosingSubLevel = findSceneObjectAncestor(this, SOT_SUB_LEVEL);
    if (services.setOwningClassObject)
        services.setOwningClassObject(this, m_enclosingClass);
    if (m_enclosingClass && services.addToClassRegistry)
        services.addToClassRegistry(m_enclosingClass, this);
}

scene::ISceneNode* SceneObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    scene::ISceneNode* parent = newParent ? newParent : Parent;
    scene::ISceneManager* manager = newManager ? newManager : SceneManager;
    auto* copy = new SceneObject(parent, manager, ID, SOT_SCENE_OBJECT);
    const s32 newId = sceneServices().registerObjectId ? sceneServices().registerObjectId(copy, -1) : 0;
    if (newId != 0)
        copy->setID(newId);
    copy->cloneMembers(this, newManager);
    if (parent)
        copy->drop(); // the parent holds it
    if (newId != 0)
        copy->setID(newId);
    return copy;
}

void SceneObject::cloneMembers(scene::ISceneNode* source, scene::ISceneManager* newManager)
{
    SceneNodeBase::cloneMembers(source, newManager);
    SceneObject* from = dynamic_cast<SceneObject*>(source);
    if (from)
        setTags(from->getTags());
    if (from && runState().runtimeActive) {
        // Every class instance has its own id space, so inside another one the id is free.
        SceneObject* ownClass = findSceneObjectAncestor(this, SOT_CLASS);
        if (ownClass && ownClass != findSceneObjectAncestor(from, SOT_CLASS))
            ID = from->getID();
    }
}

void SceneObject::removeDebugChildren()
{
    for (scene::ISceneNode* child : Children)
        if (child->isDebugObject() && SceneManager)
            SceneManager->addToDeletionQueue(child);
}

SceneObject* SceneObject::getDataObject()
{
    return m_enclosingClass ? m_enclosingClass->getDataObject() : nullptr;
}

core::stringc SceneObject::getDefinitionPath()
{
    SceneObject* data = getDataObject();
    if (!data)
        return "";
    PropertyDescriptor* path = data->getAttribute("DefinitionPath");
    return path ? path->getString() : core::stringc();
}

s32 SceneObject::getEditorState() const
{
    return (getType() == scene::ESNT_EMPTY && !IsVisible) ? 1 : 0;
}

s32 SceneObject::getCachedType()
{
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
    thread_local core::vector3df rotation;
    rotation = getAbsoluteTransformation().getRotationDegrees();
    return rotation;
}

void SceneObject::setWorldPosition(const core::vector3df& position)
{
    core::vector3df local = position;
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
    if (m_tagText == given)
        return;
    SceneObject* registryOwner = isTypeDerived(m_typeId, SOT_CLASS) ? this : m_enclosingClass;
    const std::vector<s32> oldIds = m_tagIds;

    // Normal form: no blanks, no empty parts between commas, each comma followed by one space.
    core::stringc normal;
    for (const c8* p = (*given == ',') ? given + 1 : given; *p; ++p) {
        if (*p == ' ')
            continue;
        if (*p == ',') {
            if (normal.size() >= 2 && normal[normal.size() - 2] == ',')
                continue; // a doubled comma
            normal.append(", ");
            continue;
        }
        normal.append(*p);
    }
    m_tagText = normal;

    m_tagIds = m_tagText.empty() ? std::vector<s32>() : parseTagList(core::stringc(m_tagText).c_str(), false);
    std::sort(m_tagIds.begin(), m_tagIds.end());
    rebuildTagMasks();

    SceneServices& services = sceneServices();
    for (s32 id : m_tagIds) {
        if (std::find(oldIds.begin(), oldIds.end(), id) != oldIds.end())
            continue;
        if (services.addToTagList)
            services.addToTagList(this, id, registryOwner);
        if (!m_readingAttributes)
            onTagAdded(id);
    }
    for (s32 id : oldIds) {
        if (std::find(m_tagIds.begin(), m_tagIds.end(), id) != m_tagIds.end())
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
    const std::vector<core::stringc> given = splitTagText(result.c_str());
    for (const core::stringc& tag : splitTagText(getBaseTags())) {
        // Whole names: a given tag that merely contains an old tag's name keeps the old tag.
        if (std::find(given.begin(), given.end(), tag) != given.end())
            continue;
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
    setTags(result.c_str());
}

bool SceneObject::hasTag(s32 tagId) const
{
    if (tagId >= 0 && tagId < 64)
        return (m_tagMaskLow >> tagId) & 1u;
    if (tagId >= 64 && tagId < 128)
        return (m_tagMaskHigh >> (tagId - 64)) & 1u;
    return std::binary_search(m_tagIds.begin(), m_tagIds.end(), tagId);
}

void SceneObject::appendTagId(s32 tagId)
{
    m_tagIds.push_back(tagId);
    rebuildTagMasks();
}

void SceneObject::copyTagIds(const SceneObject* other)
{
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

PropertyDescriptor* getAttributeByReference(scene::ISceneNode* object, const c8* attributeName, s32 category)
{
    SceneObject* sceneObject = isSceneObjectType(object);
    if (!sceneObject || category != 0)
        return nullptr;
    return sceneObject->getAttribute(attributeName);
}

// ---- iteration -------------------------------------------------------------------------------

SceneObjectIterator::SceneObjectIterator(scene::ISceneNode* root)
{
    if (!root)
        return;
    for (scene::ISceneNode* child : root->getChildren())
        collect(child);
}

void SceneObjectIterator::collect(scene::ISceneNode* node)
{
    if (!sceneObjectCast(node, SOT_CLASS))
        for (scene::ISceneNode* child : node->getChildren())
            collect(child);
    m_nodes.push_back(node);
}
