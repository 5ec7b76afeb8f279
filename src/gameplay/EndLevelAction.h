#pragma once

#include "scene/ObjectReference.h"
#include "triggers/Action.h"
#include "triggers/ExitHint.h"

#include <irrString.h>

extern const irr::c8* const endLevelTransitionLiterals[];

// "End Level": finishes the level and moves on to the next level (an existing ".irr" file),
// else to the main menu; in demo mode to the demo's next level or the thanks screen. It is
// also the player's exit hint: the level it leads to, and the trigger that titles the exit.
class EndLevelAction : public Action, public ExitHint
{
public:
    static constexpr const char* kDefaultTransitionTexture = "Content/Models/Editor/Black.dds";
    static constexpr const char* kDemoControlsLevel = "Content/Levels/Church_DemoControls.irr";

    ACTION_TYPE(EndLevelAction);
    ~EndLevelAction() override;

    void execute(TriggerEventInfo& event) override;

    // ---- ExitHint
    const char* getTargetLevelPath() const override { return m_nextLevelNarrow.c_str(); }
    SceneObject* getTitleTrigger() const override;

    // The fade out and fade in of the transition, in seconds.
    irr::f32 getOutLength() const;
    irr::f32 getInLength() const;
    // Whether the next level is an ".irr" file that exists (and passed the path check).
    bool nextLevelExists() const;
    const irr::core::stringw& getNextLevel() const { return m_nextLevel; }
    irr::s32 getTransitionType() const { return m_transitionType; }
    irr::f32 getHoldLength() const { return m_holdLength; }
    const irr::core::stringc& getTransitionTexturePath() const { return m_transitionTexturePath; }

private:
    void checkPaths();
    // The label of the owner for log lines about the action's attributes.
    irr::core::stringc ownerLabel() const;

    irr::core::stringw m_nextLevel;
    irr::core::stringc m_nextLevelNarrow;
    irr::core::stringw m_saveLevelPath;
    bool m_setSaveLevelPath = false;
    irr::s32 m_transitionType = 3;
    irr::f32 m_transitionLength = 0.f;
    irr::f32 m_holdLength = 0.f;
    bool m_saveLevelLength = true;
    irr::core::stringc m_transitionTexturePath = kDefaultTransitionTexture;
    mutable ObjectReference m_titleTriggerOverride;
    // Paths that broke the content-path rule when read (logged then): a refused next level
    // leads to the main menu, a refused save path is not written, a refused texture is the
    // default one.
    bool m_nextLevelRefused = false;
    bool m_saveLevelPathRefused = false;
    // Registered with player 0's list of exits, which this action leaves when it goes.
    bool m_registeredWithPlayer = false;
};

// Enters "End Level" into the action factory.
void registerEndLevelAction();
