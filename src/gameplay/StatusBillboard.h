#pragma once

// A small picture that hangs in the world and turns to the viewer: the status markers over
// creatures and residents (a thought bubble, an emoji, exclamation points). It is a plain
// scene object, so tweens move, scale and turn it like any other node, and it carries one
// engine billboard, drawn at the object's size times its absolute scale. Code makes it for
// its owner, as a debug object: it is never saved and never copied with its owner.
//
// What the engine's billboard cannot do is kept as a value only: it always faces the camera
// fully (no turning about the vertical axis alone, no roll), and its shading has no corner
// order of its own, so the flipped orientation swaps its top and bottom shades.

#include "scene/SceneObject.h"

#include <SColor.h>
#include <dimension2d.h>

namespace irr::scene {
class IBillboardSceneNode;
}
namespace irr::video {
class ITexture;
class SMaterial;
} // namespace irr::video

class StatusBillboard : public SceneObject
{
public:
    static constexpr irr::s32 kOrientationNormal = 1000;
    static constexpr irr::s32 kOrientationFlipped = 1001;

    // Made hidden, unlit, alpha-blended, without a texture.
    StatusBillboard(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager,
                    const irr::core::dimension2df& size);
    ~StatusBillboard() override;
    StatusBillboard(const StatusBillboard&) = delete;
    StatusBillboard& operator=(const StatusBillboard&) = delete;

    void updateAbsolutePosition() override;
    // The engine billboard's material, so that texture animators and material tweens reach it.
    irr::u32 getMaterialCount() const override { return 1; }
    irr::video::SMaterial& getMaterial(irr::u32 index) override;
    // Copies of the owner make their own.
    irr::scene::ISceneNode* clone(irr::scene::ISceneNode* newParent = 0,
                                  irr::scene::ISceneManager* newManager = 0) override;

    // A zero width or height becomes 1.
    void setSize(float width, float height);
    const irr::core::dimension2df& getSize() const { return m_size; }
    // The size drawn now: the size times the absolute scale's X and Y.
    irr::core::dimension2df getDrawnSize() const;
    void setTexture(irr::video::ITexture* texture);
    irr::video::ITexture* getTexture() const;
    void setShown(bool shown) { setVisible(shown); }
    bool isShown() const { return getVisibleFlag(); }
    // kOrientationNormal or kOrientationFlipped; other values count as normal.
    void setOrientation(irr::s32 orientation);
    irr::s32 getOrientation() const { return m_orientation; }
    // The top and bottom shades in the normal orientation.
    void setShades(irr::video::SColor top, irr::video::SColor bottom);
    irr::scene::IBillboardSceneNode* getEngineBillboard() const { return m_billboard; }

private:
    void applyShades();
    void applyDrawnSize();

    irr::scene::IBillboardSceneNode* m_billboard = nullptr; // a child; one reference of our own
    irr::core::dimension2df m_size;
    irr::core::dimension2df m_drawnSize;
    irr::video::SColor m_top{255, 255, 255, 255};
    irr::video::SColor m_bottom{255, 255, 255, 255};
    irr::s32 m_orientation = kOrientationNormal;
};
