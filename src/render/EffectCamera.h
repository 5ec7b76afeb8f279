#pragma once

// An orthographic camera for the effect views (sun shadows, weather, water ripples). Its
// field-of-view value holds the orthographic width, and nothing turns its projection into a
// perspective one.

#include <ICameraSceneNode.h>
#include <SViewFrustum.h>

class EffectCamera : public irr::scene::ICameraSceneNode
{
public:
    EffectCamera(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* smgr, const char* name);

    // x and y scale 2 / width, z from near to far.
    static irr::core::matrix4 orthographic(float width, float height, float nearValue, float farValue);
    // The same over the box [left, right] x [bottom, top] of view space.
    static irr::core::matrix4 orthographicBox(float left, float right, float bottom, float top, float nearValue,
                                              float farValue);

    void setProjectionMatrix(const irr::core::matrix4& projection, bool isOrthogonal = false) override;
    const irr::core::matrix4& getProjectionMatrix() const override { return m_projection; }
    const irr::core::matrix4& getViewMatrix() const override { return m_view; }
    void setViewMatrixAffector(const irr::core::matrix4& affector) override { m_affector = affector; }
    const irr::core::matrix4& getViewMatrixAffector() const override { return m_affector; }
    bool OnEvent(const irr::SEvent&) override { return false; }
    void setTarget(const irr::core::vector3df& pos) override { m_target = pos; }
    void setRotation(const irr::core::vector3df& rotation) override { ISceneNode::setRotation(rotation); }
    const irr::core::vector3df& getTarget() const override { return m_target; }
    void setUpVector(const irr::core::vector3df& up) override { m_up = up; }
    const irr::core::vector3df& getUpVector() const override { return m_up; }
    irr::f32 getNearValue() const override { return m_near; }
    irr::f32 getFarValue() const override { return m_far; }
    irr::f32 getAspectRatio() const override { return m_aspect; }
    irr::f32 getFOV() const override { return m_width; }
    void setNearValue(irr::f32 zn) override;
    void setFarValue(irr::f32 zf) override;
    void setAspectRatio(irr::f32 aspect) override;
    // The orthographic width.
    void setFOV(irr::f32 width) override;
    const irr::scene::SViewFrustum* getViewFrustum() const override { return &m_frustum; }
    void setInputReceiverEnabled(bool) override {}
    bool isInputReceiverEnabled() const override { return false; }
    void bindTargetAndRotation(bool) override {}
    bool getTargetAndRotationBinding() const override { return false; }
    irr::scene::ESCENE_NODE_TYPE getType() const override { return irr::scene::ESNT_CAMERA; }
    void OnRegisterSceneNode() override {}
    void render() override;
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return m_box; }

    // Recomputes the view, the projection and the frustum from the placement.
    void updateMatrices();

private:
    void rebuildProjection();

    irr::core::vector3df m_target;
    irr::core::vector3df m_up{0, 1, 0};
    irr::f32 m_near = 1.0f;
    irr::f32 m_far = 700.0f;
    irr::f32 m_aspect = 1.0f;
    irr::f32 m_width = 100.0f;
    irr::core::matrix4 m_projection;
    irr::core::matrix4 m_view;
    irr::core::matrix4 m_affector;
    irr::scene::SViewFrustum m_frustum;
    irr::core::aabbox3d<irr::f32> m_box;
};
