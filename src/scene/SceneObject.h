#pragma once

#include "scene/NodeBase.h"
#include "scene/PropertyDescriptor.h"
#include "scene/PropertyTable.h"
#include "scene/SceneObjectTypes.h"

#include <irrArray.h>
#include <irrString.h>

#include <cstdint>
#include <string>
#include <vector>

namespace irr::io {
class IAttributes;
struct SAttributeReadWriteOptions;
} // namespace irr::io
class AttributeFilter;

// The base of every level object: a scene node with a type id, bound attributes that level
// files, saves, the editor and the attribute animator read and write by name, tags, its
// enclosing class instance and sub-level, three switches that turn drawing, animation and
// transform updates off, cloning, a reset to the state it was loaded with, and the hooks
// derived classes fill in. A plain SceneObject is an invisible group node.
class ObjectReference;
class ClassObject;
class SubLevelObject;
class SceneObjectHandle;

class SceneObject : public SceneNodeBase
{
public:
    // Every accessor of a scene-object class receives the object as a SceneObject.
    using PropertyOwner = SceneObject;

    SceneObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1,
                irr::s32 typeId = SOT_SCENE_OBJECT);
    ~SceneObject() override;

    // ---- engine node operations
    void OnRegisterSceneNode() override;
    void OnAnimate(irr::u32 timeMs) override;
    void render() override {}
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override;
    bool isTrulyVisible() const override;
    void setVisible(bool visible) override;
    bool isVisible() const override;
    void setParentAt(irr::scene::ISceneNode* newParent, irr::s32 index) override;
    void addChildAt(irr::scene::ISceneNode* child, irr::s32 index) override;
    void updateAbsolutePosition() override;
    irr::scene::ESCENE_NODE_TYPE getType() const override { return irr::scene::ESNT_EMPTY; }
    irr::scene::ISceneNode* clone(irr::scene::ISceneNode* newParent = 0,
                                  irr::scene::ISceneManager* newManager = 0) override;
    void cloneMembers(irr::scene::ISceneNode* source, irr::scene::ISceneManager* newManager) override;
    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = 0) const override;
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options = 0) override;

    // ---- the game's own operations
    // After the object's level has loaded.
    virtual void onLevelLoaded() {}
    // Before the scene is written as a checkpoint: the live physics state goes into what the
    // object writes. Objects without a body have nothing to copy.
    virtual void storePhysicsState() {}
    // Around the drawing of an animated mesh node this object owns.
    virtual void onChildMeshPreRender(irr::scene::ISceneNode* /*mesh*/) {}
    virtual void onChildMeshPostRender(irr::scene::ISceneNode* /*mesh*/) {}
    // The class's attribute table. Each class with attributes of its own overrides this with
    // its static properties(), whose table starts with its base class's.
    virtual const PropertyTable& getPropertyTable() const;
    virtual void extraHook() {}
    // Queues every child whose debug-object flag is set for deletion.
    virtual void removeDebugChildren();
    virtual irr::s32 getAttributeIndex(const irr::c8* name) const;
    // The object's attribute of that name (empty when it has none).
    virtual PropertyRef getAttribute(const irr::c8* name);
    // Empties the list, then appends every attribute name in table order and a null entry.
    virtual void getAttributeNames(irr::core::array<const irr::c8*>& names) const;
    virtual void resetToLoadedState();
    virtual const irr::c8* getTags() const { return m_tagText.c_str(); }
    virtual void setTags(const irr::c8* text);
    virtual const irr::c8* getBaseTags() const { return m_tagText.c_str(); }
    virtual void onTagAdded(irr::s32 tagId);
    virtual void onTagRemoved(irr::s32 tagId);
    // The enclosing class instance's data object, or null.
    virtual SceneObject* getDataObject();
    // The text of the data object's "DefinitionPath", or "".
    virtual irr::core::stringc getDefinitionPath();
    // The definition named by getDefinitionPath from the level's definition cache, or null.
    irr::io::IAttributes* getDefinition();
    // The copy of the definition that the data object holds, or null.
    virtual irr::io::IAttributes* getDefinitionAttributes();
    // Records in the save that the player has come across this definition.
    void markDefinitionSensed();
    // For the editor: 1 for a hidden plain object, else 0 (derived classes 0 to 5).
    virtual irr::s32 getEditorState() const;
    virtual void onSettingChanged(const irr::c8* /*key*/, const irr::c8* /*value*/) {}
    // Writes an attribute that the write's filter names for the object itself.
    virtual void writeSpecialAttribute(const irr::c8* /*name*/, irr::io::IAttributes* /*out*/,
                                       irr::io::SAttributeReadWriteOptions* /*options*/) const
    {}
    // What serializeAttributes leaves out this time and writes itself: the base skips the
    // attributes at their defaults; a derived class adds its own after calling its base's.
    virtual void chooseAttributesToWrite(AttributeFilter& filter, irr::io::SAttributeReadWriteOptions* options) const;
    // What deserializeAttributes leaves alone this time; the base reads everything.
    virtual void chooseAttributesToRead(AttributeFilter& /*filter*/) const {}

    // ---- attributes
    // The table of a plain scene object, and the one every other type starts from (the plain
    // one and "AutomaticCulling").
    static const PropertyTable& plainProperties();
    static const PropertyTable& properties();
    irr::u32 getAttributeCount() const { return getPropertyTable().size(); }
    const PropertyDescriptor& getAttributeAt(irr::u32 index) const { return getPropertyTable()[index]; }
    void readAttributes(irr::io::IAttributes* in, const AttributeFilter* filter = nullptr);
    void writeAttributes(irr::io::IAttributes* out, const AttributeFilter& filter,
                         irr::io::SAttributeReadWriteOptions* options) const;
    // Writes text as an enum over the other object's sorted attribute names when asked and it
    // names one of them (in any letter case); otherwise as a plain string.
    void writeAttributeNameChoice(irr::io::IAttributes* out, const irr::c8* attributeName, SceneObject* other,
                                  const irr::c8* text, bool asChoice) const;
    // The set this object was loaded with, or null when none is known.
    irr::io::IAttributes* getLoadedAttributes();

    // ---- identity, switches and family
    irr::s32 getTypeId() const { return m_typeId; }
    irr::s32 getCachedType();
    bool isTransformUpdateEnabled() const { return m_transformUpdateEnabled; }
    void setTransformUpdateEnabled(bool enabled) { m_transformUpdateEnabled = enabled; }
    bool isRenderEnabled() const { return m_renderEnabled; }
    void setRenderEnabled(bool enabled)
    {
        m_renderEnabled = enabled;
        m_renderClearedAsEmpty = false;
    }
    // Clears the render-children flag because nothing below draws (markRenderSubtrees). Unlike
    // a flag cleared on purpose, it is set again when a child that may draw is added below.
    void clearRenderForEmptySubtree()
    {
        m_renderEnabled = false;
        m_renderClearedAsEmpty = true;
    }
    bool isAnimateEnabled() const { return m_animateEnabled; }
    void setAnimateEnabled(bool enabled) { m_animateEnabled = enabled; }
    bool isReadingAttributes() const { return m_readingAttributes; }
    bool isResettingToLoadedState() const { return m_resettingToLoadedState; }
    irr::s32 getLoadIndex() const { return m_loadIndex; }
    void setLoadIndex(irr::s32 index) { m_loadIndex = index; }
    SceneObject* getEnclosingClass() const { return m_enclosingClass; }
    SceneObject* getEnclosingSubLevel() const { return m_enclosingSubLevel; }
    // The same as their own types (null when there is none).
    ClassObject* getEnclosingClassObject() const;
    SubLevelObject* getEnclosingSubLevelObject() const;
    // The object of an id seen from here: the enclosing class instances outward, then the
    // level (typeFilter 0 = any type).
    SceneObject* findObjectById(irr::s32 id, irr::s32 typeFilter);
    SceneObject* resolveReference(ObjectReference& reference, irr::s32 typeFilter);
    bool hasSceneObjectChildren() const;
    bool hasNonDebugChildren() const;
    // Animators, transform (and nothing below) for classes that animate their children themselves.
    void animateWithoutChildren(irr::u32 timeMs);

    // ---- transforms, also bound as attributes
    bool getVisibleFlag() const { return IsVisible; }
    // Degrees of the absolute transformation with its scale divided out (per-thread storage).
    const irr::core::vector3df& getAbsoluteRotation() const;
    void setWorldPosition(const irr::core::vector3df& position);
    void setWorldRotation(const irr::core::vector3df& rotation);
    irr::s32 getCullingValue() const { return static_cast<irr::s32>(AutomaticCullingState); }
    void setCullingValue(irr::s32 value) { AutomaticCullingState = static_cast<irr::u32>(value); }

    // ---- tags
    void addTags(const irr::c8* text);
    void removeTags(const irr::c8* text);
    bool hasTag(irr::s32 tagId) const;
    void appendTagId(irr::s32 tagId);
    // Takes back the last appended occurrence of an id (a tag lent for one test).
    void removeTagId(irr::s32 tagId);
    void copyTagIds(const SceneObject* other);
    void rebuildTagMasks();
    const std::vector<irr::s32>& getTagIds() const { return m_tagIds; }
    std::uint64_t getTagMaskLow() const { return m_tagMaskLow; }
    std::uint64_t getTagMaskHigh() const { return m_tagMaskHigh; }

protected:
    bool m_transformUpdateEnabled = true;
    bool m_renderEnabled = true;
    bool m_renderClearedAsEmpty = false;
    bool m_animateEnabled = true;
    bool m_readingAttributes = false;
    bool m_resettingToLoadedState = false;
    irr::s32 m_typeId;
    std::string m_tagText; // empty without an allocation, as most objects' are
    std::uint64_t m_tagMaskLow = 0;
    std::uint64_t m_tagMaskHigh = 0;
    std::vector<irr::s32> m_tagIds;
    irr::s32 m_cachedType = -1;
    irr::s32 m_loadIndex = -1;
    SceneObject* m_enclosingClass = nullptr;    // an ancestor; gone only after this object
    SceneObject* m_enclosingSubLevel = nullptr; // likewise

private:
    friend class SceneObjectHandle;
    // The first of the handles that hold this object, linked through the handles.
    SceneObjectHandle* m_handles = nullptr;
};

// The nearest ancestor (not the node itself; the scene root ends the search) that is a scene
// object of the type or derived from it.
SceneObject* findSceneObjectAncestor(irr::scene::ISceneNode* node, irr::s32 type);

// Copies an object's attributes as a file keeps them (write, then read), as clones do.
void copyAttributesThroughSet(const SceneObject& source, SceneObject& target);

// An attribute named by an attribute reference (its name and category): only scene-object
// attributes (category 0) of scene objects are found.
PropertyRef getAttributeByReference(irr::scene::ISceneNode* object, const irr::c8* attributeName, irr::s32 category);

// The descendants of a root, each after its children; class instances below the root are
// listed but not entered.
class SceneObjectIterator
{
public:
    explicit SceneObjectIterator(irr::scene::ISceneNode* root);
    bool isDone() const { return m_position >= m_nodes.size(); }
    irr::scene::ISceneNode* next() { return isDone() ? nullptr : m_nodes[m_position++]; }
    void reset() { m_position = 0; }

private:
    void collect(irr::scene::ISceneNode* node);

    std::vector<irr::scene::ISceneNode*> m_nodes;
    size_t m_position = 0;
};
