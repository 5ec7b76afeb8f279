#pragma once

// A point, spot or directional light placed in a level. It never makes an engine light: it
// keeps an engine light record that the render pipeline's light manager and the object shader
// read. A light that lights the whole scene registers for the frame's light pass; one with an
// IncludeExpression lights only the physics objects the expression names (and the physics
// objects below them), and an ExcludeExpression keeps it off the objects it names. Each tick
// it fades out and in over one second by distance to the camera, by the time of day and by a
// start expression.

#include "animators/FloatTween.h"
#include "render/LightSource.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectType.h"
#include "scene/SceneSearch.h"
#include "triggers/Expression.h"

#include <SLight.h>

// The type name is the level files' own ("light").
class light : public SceneObject, public LightSource
{
public:
    static constexpr irr::f32 DefaultRadius = 30.0f;
    // The share of the radius the influence and range boxes reach on each side.
    static constexpr irr::f32 BoxReach = 1.5f;

    light(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1);
    ~light() override;

    // ---- engine node operations
    // Registers the light for the frame's light pass when it lights the scene, and adds it to
    // the light lists of the physics objects its expressions name (also while it is hidden).
    void OnRegisterSceneNode() override;
    // The fades, then the base.
    void OnAnimate(irr::u32 timeMs) override;
    // Debug drawing only (range box and marker box); never a driver light.
    void render() override;
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return m_markerBox; }
    // Stores the flag and tells the children; a light made visible waits for the next tick.
    void setVisible(bool visible) override;
    SCENE_OBJECT_CLASS(SOT_LIGHT);
    irr::s32 getEditorState() const override { return IsVisible ? 0 : 1; }

    // ---- the light
    // Copies colours, attenuation, cones (and their cosines), falloff, position, direction,
    // effective radius, type and shadow flag from the record.
    void setLightData(const irr::video::SLight& data);
    irr::video::SLight& getLightData() { return m_data; }
    const irr::video::SLight& getLightData() const { return m_data; }
    // Off when the diffuse colour is black, or the effective radius is 0 for a light that is
    // not directional; else the visible flag.
    bool isLightOn() const;
    // The Radius attribute; the effective radius is it times the fade, and attenuation Y
    // becomes 1 / r (0 for r = 0). Non-finite or negative values keep the old one, logged.
    void setRadius(irr::f32 r);
    irr::f32 getRadius() const { return m_radius; }
    irr::f32 getEffectiveRadius() const { return m_data.Radius; }
    void setLightType(irr::s32 type);
    irr::s32 getLightType() const { return static_cast<irr::s32>(m_data.Type); }
    void enableCastShadow(bool on) { m_data.CastShadows = on; }
    bool getCastShadow() const { return m_data.CastShadows; }
    // No include or exclude expression, not NightOnly and no cull distance.
    bool isUnrestricted() const;
    // Direction, range box, culling, position and influence box from the transformation.
    void updateLight();

    // ---- attribute accessors
    const irr::video::SColorf& getAmbientColor() const { return m_data.AmbientColor; }
    void setAmbientColor(const irr::video::SColorf& colour);
    const irr::video::SColorf& getDiffuseColor() const { return m_data.DiffuseColor; }
    void setDiffuseColor(const irr::video::SColorf& colour);
    const irr::video::SColorf& getSpecularColor() const { return m_data.SpecularColor; }
    void setSpecularColor(const irr::video::SColorf& colour);
    const irr::core::vector3df& getAttenuation() const { return m_data.Attenuation; }
    void setAttenuation(const irr::core::vector3df& attenuation);
    irr::f32 getOuterCone() const { return m_data.OuterCone; }
    void setOuterCone(irr::f32 degrees);
    irr::f32 getInnerCone() const { return m_data.InnerCone; }
    void setInnerCone(irr::f32 degrees);
    irr::f32 getFalloff() const { return m_data.Falloff; }
    void setFalloff(irr::f32 falloff);
    irr::f32 getCosOuterCone() const { return m_cosOuterCone; }
    irr::f32 getCosInnerCone() const { return m_cosInnerCone; }
    const irr::c8* getStartExpression() const { return m_startExpression.getText(); }
    void setStartExpression(const irr::c8* text) { m_startExpression.setText(text); }
    const irr::c8* getIncludeExpression() const { return m_includeExpression.getText(); }
    void setIncludeExpression(const irr::c8* text) { m_includeExpression.setText(text); }
    const irr::c8* getExcludeExpression() const { return m_excludeExpression.getText(); }
    void setExcludeExpression(const irr::c8* text) { m_excludeExpression.setText(text); }
    irr::f32 getCullDistance() const { return m_cullDistance; }
    // Non-finite or negative values keep the old one, logged.
    void setCullDistance(irr::f32 distance);
    bool getHighPriority() const { return m_highPriority; }
    bool getNightOnly() const { return m_nightOnly; }
    bool getAllowBackLighting() const { return m_allowBackLighting; }
    bool getAllowInMultipass() const { return m_allowInMultipass; }
    bool getVisibleInSublevelOnly() const { return m_visibleInSublevelOnly; }

    // ---- state
    const irr::core::aabbox3df& getRangeBox() const { return m_rangeBox; }
    // Whether the last tick's rules asked the light to fade out.
    bool isFaded() const { return m_faded; }
    irr::f32 getFadeValue() const { return m_fade.value; }
    // Whether the last frame registered it for the light pass.
    bool isRegisteredAsSceneLight() const { return m_registered; }

    // ---- as the render pipeline reads it
    const irr::video::SLight& lightRecord() const override { return m_data; }
    const irr::core::aabbox3df& influenceBox() const override { return m_influenceBox; }
    bool isHighPriority() const override { return m_highPriority; }
    // The exclude expression's single target, else whether its tree refers to the object.
    bool excludesObject(irr::scene::ISceneNode* object) override;

private:
    // Adds the light to the lists of the physics objects the expression names and of the
    // physics objects below them, and registers each with the light manager.
    void addToObjectLists(Expression& expression, bool including);
    void copyLightFrom(const light& source);
    // With the editor geometry shown in the running game, a lit light shows the level's debug
    // shapes for the next frame: its reach as a see-through sphere in its colour (point and
    // spot lights) and its direction as an arrow (spot and directional lights). Once per
    // drawn frame.
    void queueDebugShapes();

    irr::video::SLight m_data;
    irr::f32 m_cosOuterCone = 0.0f;
    irr::f32 m_cosInnerCone = 1.0f;
    irr::core::aabbox3df m_rangeBox{-1, -1, -1, 1, 1, 1};
    irr::core::aabbox3df m_markerBox{-1, -1, -1, 1, 1, 1};
    irr::core::aabbox3df m_influenceBox{-1, -1, -1, 1, 1, 1};
    Expression m_startExpression;
    Expression m_includeExpression;
    Expression m_excludeExpression;
    SceneNodeArray m_scratchNodes; // reused by every registration
    irr::f32 m_radius = DefaultRadius;
    irr::f32 m_cullDistance = 0.0f;
    FloatTween m_fade;
    bool m_visibleInSublevelOnly = false;
    bool m_registered = false;
    bool m_faded = false;
    bool m_debugShapesQueued = false;
    irr::u32 m_debugShapesDrawCount = 0; // the LevelInfo's count when they were queued
    bool m_allowInMultipass = true;
    bool m_allowBackLighting = true;
    bool m_highPriority = false;
    bool m_nightOnly = false;
};

irr::scene::ISceneNode* createLightObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager);
