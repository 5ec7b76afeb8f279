/*
 * Wraps one engine billboard in a scene object and keeps the two in step. Size flows one way:
 * setSize and updateAbsolutePosition both end in applyDrawnSize, which multiplies the stored size
 * by the absolute scale and hands it on when the result has changed. Shades go through applyShades
 * from either setShades or setOrientation, so the order of those two calls does not matter.
 */
#include "gameplay/StatusBillboard.h"

#include <IBillboardSceneNode.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <SMaterial.h>

#include <cmath>

using namespace irr;

StatusBillboard::StatusBillboard(scene::ISceneNode* parent, scene::ISceneManager* manager,
                                 const core::dimension2df& size)
    : SceneObject(parent, manager, -1, SOT_SCENE_OBJECT)
{
    setIsDebugObject(true);
    m_billboard = manager->addBillboardSceneNode(this, core::dimension2df(1.0f, 1.0f));
    // This extra reference keeps the pointer valid even if the node is taken off its parent; the
    // drop in the destructor balances it.
    m_billboard->grab();
    m_billboard->setIsDebugObject(true);
    video::SMaterial& material = m_billboard->getMaterial(0);
    material.Lighting = false;
    material.MaterialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL;
    material.ZWriteEnable = false;
    material.setTexture(0, nullptr);
    setSize(size.Width, size.Height);
    setVisible(false);
}

StatusBillboard::~StatusBillboard() { m_billboard->drop(); }

video::SMaterial& StatusBillboard::getMaterial(u32) { return m_billboard->getMaterial(0); }

scene::ISceneNode* StatusBillboard::clone(scene::ISceneNode*, scene::ISceneManager*) { return nullptr; }

void StatusBillboard::updateAbsolutePosition()
{
    // The base call must come first, since the drawn size is read from the absolute transformation
    // it refreshes.
    SceneObject::updateAbsolutePosition();
    applyDrawnSize();
}

void StatusBillboard::setSize(float width, float height)
{
    m_size.set(width == 0.0f ? 1.0f : width, height == 0.0f ? 1.0f : height);
    applyDrawnSize();
}

core::dimension2df StatusBillboard::getDrawnSize() const
{
    const core::vector3df scale = getAbsoluteTransformation().getScale();
    // A mirrored axis still gives a positive size: a width of 2 under an X scale of -3 draws 6
    // wide.
    return core::dimension2df(m_size.Width * std::fabs(scale.X), m_size.Height * std::fabs(scale.Y));
}

void StatusBillboard::applyDrawnSize()
{
    const core::dimension2df drawn = getDrawnSize();
    if (drawn == m_drawnSize)
        return;
    m_drawnSize = drawn;
    m_billboard->setSize(drawn);
}

void StatusBillboard::setTexture(video::ITexture* texture) { m_billboard->getMaterial(0).setTexture(0, texture); }

video::ITexture* StatusBillboard::getTexture() const { return m_billboard->getMaterial(0).getTexture(0); }

void StatusBillboard::setOrientation(s32 orientation)
{
    m_orientation = orientation == kOrientationFlipped ? kOrientationFlipped : kOrientationNormal;
    applyShades();
}

void StatusBillboard::setShades(video::SColor top, video::SColor bottom)
{
    m_top = top;
    m_bottom = bottom;
    applyShades();
}

void StatusBillboard::applyShades()
{
    if (m_orientation == kOrientationFlipped)
        m_billboard->setColor(m_bottom, m_top);
    else
        m_billboard->setColor(m_top, m_bottom);
}
