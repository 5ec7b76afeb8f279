#pragma once

// What the render pipeline reads of the object being drawn. Scene objects that take part in
// drawing (physics objects, grass, sky, billboards) implement it; the constant callbacks and
// the render lists find it on the node being drawn, or on the nearest ancestor for an
// animated mesh node. Every value has a default, so an object that answers nothing draws as
// a plain mesh.

#include <SColor.h>
#include <aabbox3d.h>
#include <matrix4.h>

#include <vector>

namespace irr::scene {
class ISceneNode;
}
namespace irr::video {
class SMaterial;
}
class EffectHandler;
struct MaterialSide;

class ShaderOwner
{
public:
    enum class Role
    {
        Object, // a physics object and its kin
        Grass,
        Sky,
        Billboard,
    };

    virtual ~ShaderOwner() = default;

    virtual Role shaderRole() const { return Role::Object; }
    virtual irr::core::aabbox3df shaderBox() const { return {0, 0, 0, 0, 0, 0}; }

    // Lighting and shadows.
    virtual bool receivesShadows() const { return true; }
    virtual bool hasOwnLighting() const { return false; }
    virtual const std::vector<irr::scene::ISceneNode*>* ownLights() const { return nullptr; }

    // Skinning matrices as three rows each (12 floats); null or a count of 0 for none.
    virtual const float* skinningMatrices(irr::u32& count) const
    {
        count = 0;
        return nullptr;
    }
    virtual bool hasInstances() const { return false; }
    // Appends the world matrices (three rows) of the visible instances drawn, at most max;
    // returns how many were written.
    virtual irr::u32 writeInstanceMatrices(float* out, irr::u32 max) const
    {
        (void)out;
        (void)max;
        return 0;
    }

    // Looks.
    virtual float effectiveAlpha() const { return 1.0f; }
    virtual float rimShading() const { return 0.0f; }
    virtual irr::video::SColor highlightColor() const { return irr::video::SColor(0); }
    virtual irr::video::SColorf sauceColor() const { return {0, 0, 0, 1}; }
    virtual irr::video::SColorf furMinimumColor() const { return {0, 0, 0, 1}; }
    virtual float splatBaseDistanceScale() const { return 0.0f; }
    virtual float splatBaseTextureScale() const { return 0.0f; }
    // Up to four points (x, y, z, radius) that flatten wind and grass; returns the count.
    virtual int flattenPoints(float out[4][4]) const
    {
        (void)out;
        return 0;
    }
    virtual const irr::core::matrix4* reflectionMatrix() const { return nullptr; }
    virtual const char* materialOverrideName() const { return ""; }
    virtual int overlayMode() const { return 0; }
    virtual float overlayPulse() const { return 0.0f; }

    // Grass, sky and billboard values.
    virtual float grassHeight() const { return 0.0f; }
    virtual irr::video::SColorf skyColour(int index) const
    {
        (void)index;
        return {0, 0, 0, 1};
    }
    virtual float cloudSpeed() const { return 0.25f; }
    virtual float billboardEffect() const { return 0.0f; }
    virtual bool isShaderVisible() const { return true; }

    // Shadow-caster culling.
    virtual float shaderValue() const { return 0.0f; }
    virtual bool isInstanceMember() const { return false; }
    virtual bool hasWindOverride() const { return false; }
    virtual int boundType() const { return 0; }
    virtual bool furtherFlag() const { return false; }
    virtual float renderSizeValue() const { return 100.0f; }
    virtual irr::u32 instanceCount() const { return 0; }
    virtual bool hasInstancedNode() const { return false; }

    // Drawing hooks: after the owner's node is drawn (overlays, extra passes), and the
    // offscreen step's own view of the owner (a planar reflection).
    virtual void onMeshPostRender(irr::scene::ISceneNode* node) { (void)node; }
    virtual void renderOffscreenView() {}
    // The screen-texture step, first part: drawing that tests against the views' own depth
    // (the owner's outline), made before the step's depth pass replaces it. True when that
    // was all the owner draws: it then takes no part in the second part.
    virtual bool drawScreenTexture() { return false; }
    // The GL name of the texture the reflection shader samples (0: none).
    virtual unsigned reflectionTextureName() const { return 0; }
    // Texture layers 4 to 15 that the owner keeps itself for the material it draws (GL names,
    // bound to the unit of the layer's number); false when it keeps none.
    virtual bool ownMaterialSide(const irr::video::SMaterial& material, MaterialSide& out) const
    {
        (void)material;
        (void)out;
        return false;
    }
    // The screen-texture step, second part: an object that reads the drawn frame adds its depth entries
    // (false: its node is drawn whole) and draws its batch (false: its node's own render).
    virtual bool addScreenTextureDepth(EffectHandler& effects)
    {
        (void)effects;
        return false;
    }
    virtual bool renderScreenTextureBatch() { return false; }
};

// The owner of a drawn node: the node itself when it is an owner, else for an animated mesh
// node the nearest ancestor that is an object owner. Null for plain nodes.
ShaderOwner* findShaderOwner(irr::scene::ISceneNode* node);
// The object owner (Role::Object) of a node, or null.
ShaderOwner* findObjectOwner(irr::scene::ISceneNode* node);

// The node the scene manager is drawing; set around every node's draw.
void setDrawnNode(irr::scene::ISceneNode* node);
irr::scene::ISceneNode* getDrawnNode();
