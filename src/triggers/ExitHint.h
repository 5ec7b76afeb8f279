#pragma once

// What an action that ends the level tells the player about its exit: the level it leads to,
// and the trigger whose state says when the player sees that exit. The player finds it on the
// actions registered with it by a checked cast; an action without it shows no exit name.

class SceneObject;

class ExitHint
{
public:
    virtual ~ExitHint() = default;
    // The level the exit leads to ("" for none).
    virtual const char* getTargetLevelPath() const = 0;
    // The trigger that titles the exit: the action's own trigger makes it a volume the player
    // looks at; another trigger counts once its condition is met. Null for none.
    virtual SceneObject* getTitleTrigger() const = 0;
};
