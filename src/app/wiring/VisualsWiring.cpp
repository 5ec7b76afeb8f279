/*
 * Gives the visual effects their view of the running game by filling three service tables with
 * callbacks: general effects, water ripples and weather. Setup only stores the callbacks;
 * managers, level and player are looked up at each call, so they may appear or change later. Where
 * one is missing, the callback answers with a fallback such as -1, null, false or a zero value,
 * which its caller has to expect. The lambdas that capture the game hold a reference, so it must
 * outlive their last call. A small adapter class lets particle emitters choose objects through the
 * trigger layer's expressions.
 */
#include "app/Game.h"
#include "app/wiring/Wiring.h"
#include "characters/CharacterObject.h"
#include "camera/CameraObject.h"
#include "characters/WaterRipples.h"
#include "core/RunState.h"
#include "gameplay/PlayerObject.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/LevelObjectRegistry.h"
#include "render/ShaderManager.h"
#include "triggers/ExpressionObjectSelector.h"
#include "visuals/DecalManager.h"
#include "visuals/GrassObject.h"
#include "visuals/ParticleObject.h"
#include "visuals/ParticleSystemNode.h"
#include "visuals/PrecipitationNode.h"
#include "visuals/VisualsServices.h"

#include <memory>

namespace {

// The emitters' selector interface over the trigger layer's expression selector.
class TriggerExpressionSelector : public ParticleObjectSelector
{
public:
    void setText(const char* text) override { m_selector.setText(text); }
    // Hands on the wrapped selector's own pointer, so do not keep it beyond this object or a later
    // setText.
    const char* getText() const override { return m_selector.getText(); }
    void collectMatches(SceneObject* owner, std::vector<SceneObject*>& out) override
    {
        m_selector.collectMatches(owner, out);
    }
    bool isTagExpression(SceneObject* owner) override { return m_selector.isTagExpression(owner); }
    bool accepts(SceneObject* owner, SceneObject* object) override { return m_selector.accepts(owner, object); }

private:
    // Held by value, so each adapter has its own selector and setting the text of one leaves the
    // others alone.
    ExpressionObjectSelector m_selector;
};

} // namespace

void connectVisualsWiring(Game& game)
{
    // The beams and other world effects draw with named shaders; -1 while they are not made.
    visualsServices().shaderMaterial = [&game](int index) {
        ShaderManager* shaders = game.getShaderManager();
        return shaders ? shaders->getShaderMaterial(index) : -1;
    };

    // Node emitters pick their objects with trigger expressions.
    visualsServices().makeObjectSelector = []() -> std::unique_ptr<ParticleObjectSelector> {
        // Each call makes a new selector that the caller owns.
        return std::make_unique<TriggerExpressionSelector>();
    };
    // Velocity inheritance waits for the level's first ticks (counted up to 100).
    visualsServices().runningFrameCount = [&game]() -> unsigned {
        LevelManager* levels = game.getLevelManager();
        const int ticks = levels ? levels->getTicksSinceLoad() : 0;
        // The sign is tested before the cast because -1 as unsigned would be 4294967295 and pass
        // for a level that has run for ages. 37 ticks give 37; no level manager gives 0.
        return ticks > 0 ? static_cast<unsigned>(ticks) : 0u;
    };
    visualsServices().characterVelocity = [](SceneObject* object, irr::core::vector3df& velocity) {
        // The cast also yields null for a null object, so that case returns false too, with
        // velocity unwritten.
        auto* character = dynamic_cast<CharacterObject*>(object);
        if (!character)
            return false;
        velocity = character->getCharacterVelocity();
        return true;
    };
    // The ground under a ray among the decal receivers (safe on a worker: the decal lock).
    visualsServices().surfaceNormal = [](const irr::core::line3df& ray, irr::core::vector3df& hit) {
        // Starts as (0, 0, 0), which is what the caller gets without a decal manager; hit is then
        // left as it was passed in.
        irr::core::vector3df normal;
        if (DecalManager* decals = decalManager())
            decals->getSurfaceNormal(normal, ray, hit);
        return normal;
    };

    // Grass builds after its level has loaded and bends around the level's characters.
    visualsServices().levelAfterLoad = [&game]() -> Event<>* {
        LevelManager* levels = game.getLevelManager();
        // Points at the level manager's own event, so it must not be used after that manager is
        // gone.
        return levels ? &levels->afterLoad : nullptr;
    };
    visualsServices().grassCharacters = [&game](std::vector<GrassCharacter>& out) {
        LevelManager* levels = game.getLevelManager();
        LevelObjectRegistry* registry = levels ? levels->getObjectRegistry() : nullptr;
        // Entries are appended and out is not cleared, here or below, so a caller that reuses its
        // vector must empty it first.
        if (!registry)
            return;
        for (SceneObject* object : registry->getKindList(LevelObjectRegistry::Characters)) {
            auto* character = dynamic_cast<CharacterObject*>(object);
            // The null test has to come first, as the other tests call through the pointer. Hidden
            // characters and those without a mesh node do not bend the grass.
            if (!character || !character->getGrassReacts() || !character->isTrulyVisible()
                || !character->getMeshNode())
                continue;
            GrassCharacter entry;
            entry.object = character;
            entry.position = character->getFootPosition();
            const float r = character->getRadius();
            // A cube centred on the feet, so half of it lies below them. With r = 0.5 and feet at
            // (10, 0, 4) it runs from (9.5, -0.5, 3.5) to (10.5, 0.5, 4.5).
            entry.box = irr::core::aabbox3df(entry.position - irr::core::vector3df(r, r, r),
                                             entry.position + irr::core::vector3df(r, r, r));
            out.push_back(entry);
        }
    };
    visualsServices().grassPlayer = [](irr::core::vector3df& foot) -> SceneObject* {
        PlayerObject* player = runState().getPlayer(0);
        if (!player)
            return nullptr;
        // Written only when there is a player; after a null result foot holds nothing new.
        foot = player->getFootPosition();
        return player;
    };

    // A wading character's ripples are drawn only into the water's ripple map.
    waterRippleServices().prepareEmitter = [](SceneObject* object) -> irr::scene::ISceneNode* {
        auto* particles = dynamic_cast<ParticleObject*>(object);
        ParticleSystemNode* node = particles ? particles->getParticleSystemNode() : nullptr;
        if (!node)
            return nullptr;
        // This changes the node itself, and the mark stays on after the call.
        node->setDrawnByParent(true);
        return node;
    };

    // The weather node follows the current level settings every frame.
    PrecipitationServices& weather = precipitationServices();
    weather.currentWeather = [] {
        LevelInfo* info = LevelInfo::getCurrent();
        // -1 means that there is no current level, so it must stay distinct from the weather
        // values cast to int here.
        return info ? static_cast<int>(info->getWeather()) : -1;
    };
    weather.isMountainLevel = [&game] {
        LevelManager* levels = game.getLevelManager();
        // The text may stand anywhere in the path, and a match at index 0 counts as well.
        return levels && levels->getLevelPath().find("Mountain_Outer") >= 0;
    };
    weather.isCameraUnderwater = [] {
        // The answer comes from player 0's state, and is false while there is no player.
        PlayerObject* player = runState().getPlayer(0);
        return player && player->isUnderwater();
    };
    weather.isOffscreenRenderActive = [] { return CameraObject::isOffscreenRenderInProgress(); };
}
