#pragma once

#include "scene/ObjectReference.h"
#include "scene/SceneObjectHandle.h"
#include "triggers/Action.h"
#include "triggers/Expression.h"

#include <irrArray.h>
#include <irrString.h>

#include <vector>

class AnimatorRoot;

enum ChangeAnimationType : irr::s32
{
    CAT_ANIMATOR = 0,
    CAT_FRAME_CHANGE,
    CAT_TEXTURE_ANIMATOR,
    CAT_CLONE_ANIMATOR,
};

extern const irr::c8* const changeAnimationTypeLiterals[];
// "LoopFrames" and "ReverseAnimation": 0 "Unchanged", 1 "True", 2 "False".
extern const irr::c8* const unchangedTrueFalseLiterals[];

// "Change Animation": switches, restarts and reverses the targets' animators by id, changes
// the frame loop, blend, looping and speed of a target's animated mesh (or takes its animation
// from another mesh or a character's profile), sets the frame range of texture animators, or
// copies animators from a source object. Targets are "AnimatedObjectIDs", else the object
// that set the trigger off.
class ChangeAnimationAction : public Action
{
public:
    ACTION_TYPE(ChangeAnimationAction);
    ~ChangeAnimationAction() override;

    void execute(TriggerEventInfo& event) override;
    bool logsItself() const override { return true; }

    irr::s32 getAnimationType() const { return m_animationType; }
    const irr::core::array<irr::s32>& getAnimatorIdList() const { return m_animatorIdList; }
    const irr::core::stringc& getUseAnimationFrom() const { return m_useAnimationFrom; }
    irr::f32 getBlendTime() const { return m_blendTime; }
    bool isMissingLogged() const { return m_missingLogged; }

    // The game runs with its low-detail assets: a character's "UseAnimationFrom" mesh is then
    // replaced by its low-detail variant where one exists. Off by default.
    static void setLowDetailAssets(bool lowDetail);
    static bool isLowDetailAssets();

private:
    // One firing's targets and matched animators. The targets are handles because animating
    // one may remove another; an animator's step may fire this action again, and that nested
    // firing works on lists of its own.
    struct Scratch
    {
        std::vector<SceneObjectHandle> targets;
        std::vector<AnimatorRoot*> matched;
    };

    void runTarget(SceneObject* target, const TriggerEventInfo& event, Scratch& scratch);
    // Animator and Texture Animator; true when an animator matched.
    bool switchAnimators(SceneObject* target, Scratch& scratch);
    // Clone Animator; true when the source had a matching animator.
    bool cloneAnimator(SceneObject* target);
    void changeFrames(SceneObject* target);
    bool listsId(irr::s32 id) const;
    // The last animator of the node whose id is listed, or null.
    AnimatorRoot* lastListedAnimator(irr::scene::ISceneNode* node) const;

    irr::core::stringc m_useAnimationFrom;
    irr::core::stringc m_charAnimationName;
    irr::s32 m_reverseAnimation = 0;
    irr::s32 m_loopFrames = 0;
    irr::s32 m_animationType = CAT_ANIMATOR;
    irr::f32 m_newFps = 30.0f;
    irr::core::stringc m_animatorIds;
    irr::core::array<irr::s32> m_animatorIdList;
    irr::f32 m_blendTime = 1.0f;
    bool m_animatorEnabled = false;
    bool m_changeFps = false;
    bool m_applyToAllAnimators = false;
    irr::s32 m_startFrame = 0;
    irr::s32 m_endFrame = 0;
    Expression m_targetExpression;
    bool m_missingLogged = false;
    ObjectReference m_animatorSource;
    bool m_enableOnClone = true;
    // The outermost firing's lists, kept between firings so that a firing allocates nothing.
    Scratch m_scratch;
    bool m_executing = false;
};
