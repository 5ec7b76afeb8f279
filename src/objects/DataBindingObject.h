#pragma once

// An invisible level object that copies one attribute of a source object into an attribute
// of a destination object every tick while the game runs, through a chain of
// DataBindingTransforms: a variable's float becomes a clock text on a sign, a vector's Y a
// light's radius. The value moves through the two objects' attribute descriptors when both
// have one and the kinds agree after the chain; otherwise through engine attribute sets,
// where only a few destinations are known. Hiding the binding stops it.

#include "objects/DataBindingTransforms.h"
#include "scene/AttributeValue.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectHandle.h"

#include <memory>
#include <vector>

namespace irr::io {
class IAttributes;
}

class DataBindingObject : public SceneObject
{
public:
    DataBindingObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1);
    ~DataBindingObject() override;

    // ---- engine node operations
    // Finds its objects on the first tick (and whenever they change), then moves the value
    // while the game runs and the binding is visible.
    void OnAnimate(irr::u32 timeMs) override;
    void render() override {}
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override;
    irr::scene::ESCENE_NODE_TYPE getType() const override
    {
        return static_cast<irr::scene::ESCENE_NODE_TYPE>(SOT_DATA_BINDING);
    }
    // The copy keeps the references, the names and the transform chain.
    irr::scene::ISceneNode* clone(irr::scene::ISceneNode* newParent = 0,
                                  irr::scene::ISceneManager* newManager = 0) override;
    // The attributes, then the chain: "TransformType<i>" and each step's settings.
    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = 0) const override;
    // The chain is read anew and always ends with a "None".
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options = 0) override;
    OWN_PROPERTY_TABLE;

    // ---- the binding
    // Resolves both objects and finds the two attributes' kinds (when set-up is due).
    void setup();
    // Moves the value once.
    void update();
    // The attribute-set path, for attributes without descriptors or kinds that do not agree.
    void applyFallback();

    const irr::c8* getSourceName() const { return m_sourceName.c_str(); }
    void setSourceName(const irr::c8* name);
    const irr::c8* getDestinationName() const { return m_destinationName.c_str(); }
    void setDestinationName(const irr::c8* name);
    ObjectReference& getSourceId() { return m_sourceId; }
    void setSourceId(const ObjectReference& reference);
    ObjectReference& getDestinationId() { return m_destinationId; }
    void setDestinationId(const ObjectReference& reference);

    SceneObject* getSourceObject() const { return m_sourceObject.get(); }
    SceneObject* getDestinationObject() const { return m_destinationObject.get(); }
    irr::s32 getSourceType() const { return m_sourceType; }
    irr::s32 getDestinationType() const { return m_destinationType; }

    // ---- the chain (its last step is always a "None")
    irr::u32 getTransformCount() const { return static_cast<irr::u32>(m_transforms.size()); }
    DataBindingTransform* getTransform(irr::u32 index) const
    {
        return index < m_transforms.size() ? m_transforms[index].get() : nullptr;
    }
    // Puts a new step of the type before the closing "None" and answers it.
    DataBindingTransform* insertTransform(irr::s32 type);
    // The text the last string destination received on the attribute-set path.
    const irr::core::stringw& getFallbackText() const { return m_fallbackText; }

private:
    // The object a reference names seen from here, if it is a scene object of the game.
    SceneObject* resolve(ObjectReference& reference, bool report);
    SceneObject* resolveSource(bool report);
    // One warning per binding for a value that is no finite number (the old value stays).
    void warnNonFinite();
    void resetChain();
    void applyFallbackValue(irr::s32 destinationType);
    // The source attribute copied into the scratch set as "Source", by its own kind.
    void copyToScratch(irr::io::IAttributes* from, irr::s32 index);

    std::vector<std::unique_ptr<DataBindingTransform>> m_transforms;
    irr::core::stringc m_sourceName;
    irr::core::stringc m_destinationName;
    SceneObjectHandle m_sourceObject;
    SceneObjectHandle m_destinationObject;
    ObjectReference m_sourceId;
    ObjectReference m_destinationId;
    SceneObjectHandle m_lastSource;
    SceneObjectHandle m_lastDestination;
    irr::io::IAttributes* m_scratch = nullptr;          // owned: the fallback's "Source"
    irr::io::IAttributes* m_sourceAttributes = nullptr; // owned: the source's attributes, refilled
    irr::s32 m_sourceIndex = -1;
    irr::s32 m_destinationIndex = -1;
    irr::s32 m_sourceType = -1;
    irr::s32 m_destinationType = -1;
    AttributeValue m_value;
    irr::core::stringw m_fallbackText;
    bool m_needsSetup = true;
    bool m_warnedNonFinite = false;
};
