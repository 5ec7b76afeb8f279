#pragma once

// One way a character chooses its targets: the expression naming the candidates, an
// optional tag filter, exclusions, a range with its shape, a priority, an offset of the aimed
// point, line-of-sight rules and whether the player is meant. A value type: copies are
// independent. A copy starts its sight grace timer afresh; assignment keeps the one the
// destination had (a list entry keeps its running grace when a behaviour re-applies it).

#include "scene/SceneObjectHandle.h"
#include "triggers/BoundExpression.h"
#include "triggers/Expression.h"

#include <irrString.h>
#include <irrTypes.h>
#include <vector3d.h>

class CharacterObject;
class SceneObject;

enum TargetPlayerMode : irr::s32
{
    TPM_WALKING = 0,
    TPM_RUNNING = 1,
    TPM_CROUCHING = 2,
    TPM_NOT_PLAYER = 3,
};

enum TargetDistanceShape : irr::s32
{
    TDS_SPHERE = 0,
    TDS_DISC = 1,
    TDS_CONE = 2,
};

extern const irr::c8* const targetDistanceShapeLiterals[];

class TargetSelector
{
public:
    TargetSelector();
    TargetSelector(const TargetSelector& other);
    TargetSelector& operator=(const TargetSelector& other);
    ~TargetSelector();

    // The defaults, with empty target and candidate texts.
    void reset();
    // Takes a target text. While the game runs it is split into the candidate expression and
    // the tag filter: #Food&&#Ripe collects the objects tagged Food and keeps those also
    // tagged Ripe. While baking only the kept text changes.
    void setTargetText(const irr::c8* text);
    const irr::c8* getTargetText() const { return targetExpression.getText(); }
    // Compiles the tag filter for the owner that read the text; a candidate or filter text
    // that does not parse is logged once with the owner and the attribute it came from.
    void compileFor(SceneObject* owner, const irr::c8* attribute);
    // Whether the candidate text was found not to parse (the selector then names nothing).
    bool isCandidateTextMalformed() const { return m_candidateMalformed; }

    // Whether the candidate may be a target of the character (see CharacterTargets.cpp):
    // the cheap tests (exclusions, activity, range and shape, tag filter) run first, then
    // line of sight and, with checkNavigation, reachability on the navigation mesh.
    bool isTargetValid(CharacterObject* character, SceneObject* candidate,
                       const std::vector<SceneObject*>* excluded, bool checkNavigation, bool wasTarget,
                       bool liftCandidateObstacle);

    bool operator==(const TargetSelector& other) const;

    // The target text as configured ("Target" + N, LookTargetID or Targets); kept for saving.
    Expression targetExpression;
    // Evaluated to collect the candidates; its matches are the candidate list.
    Expression candidateExpression;
    // ExcludedVarObjID: names variable objects whose held objects are never targets.
    Expression excludedExpression;
    // Tests each candidate; the tag part of the target text, or the player tag expression.
    BoundExpression tagFilter;
    // 0 or less: unlimited; below 0 the selector is off.
    irr::f32 Distance = 0.0f;
    irr::f32 Priority = 0.0f;
    // The range factor for an object that already was a target.
    irr::f32 TargetLostScalar = 1.1f;
    // Below 0: the character's own stopping distance.
    irr::f32 StoppingDistance = -1.0f;
    irr::core::vector3df TargetOffset;
    irr::s32 playerMode = TPM_NOT_PLAYER;
    // Always a candidate (a behaviour locked onto it); a handle, so a removed object drops out.
    SceneObjectHandle explicitObject;
    bool UseBoundingRadius = false;
    irr::s32 TargetDistanceShape = TDS_SPHERE;
    bool RequireLineOfSight = false;
    // Seconds a former target has been out of sight.
    irr::f32 sightGraceTimer = 0.0f;

private:
    void copySettings(const TargetSelector& other);
    bool m_candidateMalformed = false;
};
