// How a character chooses, judges and aims at its targets.
#include "characters/CharacterObject.h"

using namespace irr;
using core::vector3df;

bool TargetSelector::isTargetValid(CharacterObject* character, SceneObject* candidate,
                                   const std::vector<SceneObject*>* /*excluded*/, bool /*checkNavigation*/,
                                   bool /*wasTarget*/, bool /*liftCandidateObstacle*/)
{
    return character && candidate;
}

void CharacterObject::gatherTargets(TargetSelector& /*selector*/, const std::vector<SceneObject*>* /*excluded*/) {}

SceneObject* CharacterObject::selectClosestTarget(TargetSelector* /*selectorOut*/) { return nullptr; }

vector3df CharacterObject::getTargetPosition() { return vector3df(0, 0, 0); }

vector3df CharacterObject::getLookDirection() const { return m_explicitLookDirection; }

bool CharacterObject::hasCurrentTargets() const { return !m_currentTargets.empty(); }

float CharacterObject::getStoppingDistance() { return m_stoppingDistance; }

void CharacterObject::copyTargetSelectors(std::vector<TargetSelector>& out) const
{
    out.clear();
    for (const TargetSelector& selector : m_targetSelectors)
        out.push_back(selector);
}

void CharacterObject::beginTargetRefresh() {}

bool CharacterObject::isAhead(SceneObject* /*object*/) { return false; }

bool CharacterObject::checkPlayerAhead() { return m_playerAhead = false; }

bool CharacterObject::isNavConstrained() const { return false; }

bool CharacterObject::isOverNavMesh() { return false; }

bool CharacterObject::isSeekingNavPath() { return false; }

vector3df CharacterObject::getEyePosition() const { return getAbsolutePosition(); }

float CharacterObject::WanderState::nextDirection(vector3df& /*direction*/, const vector3df& /*forward*/,
                                                  const vector3df& /*up*/, vector3df /*limits*/)
{
    return 0.0f;
}
