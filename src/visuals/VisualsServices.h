#pragma once

#include <line3d.h>
#include <vector3d.h>

#include <functional>
#include <memory>
#include <vector>

class SceneObject;
template <typename... Args> class Event;
struct GrassCharacter;

// An object-selecting expression of the trigger layer ("EmitterObjectIDs", "RequiredTags"),
// made through the services; the text compiles when it changes.
class ParticleObjectSelector
{
public:
    virtual ~ParticleObjectSelector() = default;
    virtual void setText(const char* text) = 0;
    virtual const char* getText() const = 0;
    // The objects the text names seen from the owner, in match order (out is emptied first).
    virtual void collectMatches(SceneObject* owner, std::vector<SceneObject*>& out) = 0;
    // True when the text compiles to a tag test (neither empty nor one plain reference).
    virtual bool isTagExpression(SceneObject* owner) = 0;
    // Whether the object passes the tag test (true when the text is no tag test).
    virtual bool accepts(SceneObject* owner, SceneObject* object) = 0;
};

// What the world visuals ask of the layers above them; app fills it at start-up.
struct VisualsServices
{
    // The material type of a built-in named shader, or -1 while it is not made.
    std::function<int(int index)> shaderMaterial;

    // ---- particles
    // A selector over the trigger layer's expressions; without it node emitters select nothing.
    std::function<std::unique_ptr<ParticleObjectSelector>()> makeObjectSelector;
    // Frames the level has run since it was loaded (0 without a level).
    std::function<unsigned(void)> runningFrameCount;
    // A character's velocity in units per second; false when the object is no character.
    std::function<bool(SceneObject* object, irr::core::vector3df& velocity)> characterVelocity;
    // The ground under a ray among the decal-receiving geometry: the normal (all zero on a
    // miss) and the hit point. Unset until the decal manager exists: every ray misses.
    std::function<irr::core::vector3df(const irr::core::line3df& ray, irr::core::vector3df& hit)> surfaceNormal;

    // ---- grass
    // The level manager's after-load event (null without one).
    std::function<Event<>*()> levelAfterLoad;
    // Appends the current level's characters whose "GrassReacts" is set, that are truly
    // visible and have a mesh node: object, foot position and box (foot +- radius).
    std::function<void(std::vector<GrassCharacter>& out)> grassCharacters;
    // Player 0 when it is a player object, with its foot position; null otherwise.
    std::function<SceneObject*(irr::core::vector3df& foot)> grassPlayer;
};

VisualsServices& visualsServices();
