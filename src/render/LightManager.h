#pragma once

// Hung on the scene manager, it snapshots the frame's lights, chooses for each lit node the
// lights that reach it (nearest first) and passes render-pass notifications on as events.

#include "core/Event.h"

// The engine header leans on the scene manager being declared first.
#include <ISceneManager.h>

#include <ILightManager.h>

#include <SColor.h>
#include <aabbox3d.h>
#include <irrArray.h>

#include <functional>
#include <unordered_set>
#include <vector>

namespace irr::scene {
class ISceneManager;
class ISceneNode;
} // namespace irr::scene

// What the light manager learns of lights and objects from the layers above it.
struct LightQueries
{
    // The object a drawn node belongs to (its lights and box count), null for none.
    std::function<irr::scene::ISceneNode*(irr::scene::ISceneNode* node)> ownerOf;
    // The lights that this frame include or exclude an object.
    std::function<void(irr::scene::ISceneNode* owner, irr::core::array<irr::scene::ISceneNode*>& included,
                       irr::core::array<irr::scene::ISceneNode*>& excluded)>
        objectLights;
    // Empties an object's include and exclude lists at the end of a frame.
    std::function<void(irr::scene::ISceneNode* owner)> clearObjectLights;
    std::function<bool(irr::scene::ISceneNode* light)> isHighPriority;
    // Whether the light's exclusion names the object.
    std::function<bool(irr::scene::ISceneNode* light, irr::scene::ISceneNode* object)> excludes;
};

class LightManager : public irr::scene::ILightManager
{
public:
    static constexpr irr::u32 DirectionalLight = 2;
    // Node type of grass objects; their lights honour exclusions by name.
    static constexpr int GrassObjectType = 2039;

    struct Selected
    {
        irr::scene::ISceneNode* light;
        float distanceSq;
    };

    // Installs itself as the scene manager's light manager.
    explicit LightManager(irr::scene::ISceneManager* smgr);
    ~LightManager() override;
    // The light manager installed on that scene manager, or null (screens that copy the lights
    // the pipeline would choose for a node ask it).
    static LightManager* installedOn(const irr::scene::ISceneManager* smgr);
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

    void OnPreRender(irr::core::array<irr::scene::ISceneNode*>& lightList) override;
    void OnPostRender() override;
    void OnRenderPassPreRender(irr::scene::E_SCENE_NODE_RENDER_PASS pass) override;
    void OnRenderPassPostRender(irr::scene::E_SCENE_NODE_RENDER_PASS pass) override;
    void OnNodePreRender(irr::scene::ISceneNode* node) override;
    void OnNodePostRender(irr::scene::ISceneNode* node) override;

    // The index-th chosen light of the node being drawn; null past the end.
    irr::scene::ISceneNode* getLight(irr::u32 index) const;
    irr::u32 getSelectedCount() const { return static_cast<irr::u32>(m_selected.size()); }
    const std::vector<Selected>& getSelection() const { return m_selected; }
    irr::scene::ISceneNode* getSunLight() const { return m_sunLight; }
    irr::u32 getMaxLightsPerNode() const { return m_maxLights; }
    irr::u32 getFrameLightCount() const { return static_cast<irr::u32>(m_frameLights.size()); }
    // The index-th light of the frame's light list; null past the end.
    irr::scene::ISceneNode* getFrameLight(irr::u32 index) const
    {
        return index < m_frameLights.size() ? m_frameLights[index] : nullptr;
    }
    int getCurrentRenderPass() const { return m_renderPass; }
    irr::video::SColorf getAmbient() const;
    // Per-level reset.
    void clearLights();
    // An object whose light lists are emptied after each frame; held by a reference.
    void registerObject(irr::scene::ISceneNode* object);
    LightQueries& queries() { return m_queries; }
    irr::scene::ISceneManager* getSceneManager() const { return m_smgr; }

    Event<int> renderPassBegin;
    Event<int> renderPassEnd;

protected:
    // The main pass runs: objects' light lists may be emptied at the end of the draw.
    virtual bool isMainPass() const { return true; }
    void dropFrameLights();

    irr::scene::ISceneManager* m_smgr;

private:
    void prepareNode(irr::scene::ISceneNode* node);
    void chooseLights(irr::scene::ISceneNode* node);
    bool accepts(irr::scene::ISceneNode* light, float& distanceSq) const;
    static bool hasLitMaterial(irr::scene::ISceneNode* node);

    LightQueries m_queries;
    std::vector<Selected> m_selected;
    int m_renderPass = 0;
    bool m_passEnded = true;
    irr::scene::ISceneNode* m_currentNode = nullptr;
    irr::scene::ISceneNode* m_sunLight = nullptr; // grabbed
    irr::u32 m_maxLights = 3;
    std::vector<irr::scene::ISceneNode*> m_frameLights; // each grabbed
    std::vector<irr::u32> m_frameLightTypes;
    std::vector<float> m_frameLightRadii;
    irr::core::array<irr::scene::ISceneNode*> m_included;
    irr::core::array<irr::scene::ISceneNode*> m_excluded;
    std::vector<irr::scene::ISceneNode*> m_objects; // each grabbed
    // The same objects for the per-frame "already there" test of every registration.
    std::unordered_set<irr::scene::ISceneNode*> m_objectSet;
    irr::core::aabbox3df m_nodeBox;
    irr::core::vector3df m_nodeCentre;
    irr::scene::ISceneNode* m_grassObject = nullptr;
    bool m_hasExclusions = false;
};
