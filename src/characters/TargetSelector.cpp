#include "characters/TargetSelector.h"

#include "core/RunState.h"
#include "scene/SceneObject.h"

using namespace irr;

const c8* const targetDistanceShapeLiterals[] = {"Sphere", "Disc", "Cone", nullptr};

TargetSelector::TargetSelector() { targetExpression.setText(""); }

TargetSelector::TargetSelector(const TargetSelector& other)
{
    copySettings(other);
    // A copy is a new look at its targets: it has not been waiting for anything yet.
    sightGraceTimer = 0.0f;
}

TargetSelector& TargetSelector::operator=(const TargetSelector& other)
{
    if (this != &other)
        copySettings(other);
    return *this;
}

TargetSelector::~TargetSelector() = default;

void TargetSelector::copySettings(const TargetSelector& other)
{
    targetExpression.setText(other.targetExpression.getText());
    candidateExpression.setText(other.candidateExpression.getText());
    excludedExpression.setText(other.excludedExpression.getText());
    // A list that grows copies its entries: their filters stay compiled for their owner.
    tagFilter.copyFrom(other.tagFilter);
    m_candidateMalformed = other.m_candidateMalformed;
    Distance = other.Distance;
    Priority = other.Priority;
    TargetLostScalar = other.TargetLostScalar;
    StoppingDistance = other.StoppingDistance;
    TargetOffset = other.TargetOffset;
    playerMode = other.playerMode;
    explicitObject = other.explicitObject;
    UseBoundingRadius = other.UseBoundingRadius;
    TargetDistanceShape = other.TargetDistanceShape;
    RequireLineOfSight = other.RequireLineOfSight;
}

void TargetSelector::reset()
{
    TargetLostScalar = 1.1f;
    explicitObject = SceneObjectHandle();
    Distance = 0.0f;
    Priority = 0.0f;
    UseBoundingRadius = false;
    TargetDistanceShape = TDS_SPHERE;
    RequireLineOfSight = false;
    playerMode = TPM_NOT_PLAYER;
    StoppingDistance = -1.0f;
    targetExpression.setText("");
    candidateExpression.setText("");
    m_candidateMalformed = false;
}

void TargetSelector::setTargetText(const c8* text)
{
    targetExpression.setText(text);
    if (!runState().runtimeActive)
        return;
    const core::stringc whole(text ? text : "");
    candidateExpression.setText(whole.c_str());
    tagFilter.setText("");
    m_candidateMalformed = false;
    if (whole.findFirst('#') < 0)
        return;
    // Parts end at each "&" that is not the second of a pair; parts after the first begin
    // with "&".
    std::vector<core::stringc> parts;
    s32 start = 0;
    bool afterAmpersand = false;
    const s32 length = static_cast<s32>(whole.size());
    for (s32 i = 0; i < length; ++i) {
        if (whole[i] == '&') {
            if (i != start && !afterAmpersand)
                parts.push_back(whole.subString(start, i - start));
            start = i;
            afterAmpersand = true;
        } else {
            afterAmpersand = false;
        }
    }
    if (start < length - 1)
        parts.push_back(whole.subString(start, length - start));
    if (parts.size() < 2)
        return;
    const core::stringc& first = parts.front();
    candidateExpression.setText(first.c_str());
    // The filter is the whole text without "<first>&&": what is left tests each candidate.
    const core::stringc joined = first + "&&";
    core::stringc filter;
    for (s32 i = 0; i < length;) {
        if (whole.subString(i, joined.size()) == joined) {
            i += joined.size();
            continue;
        }
        filter.append(whole[i]);
        ++i;
    }
    tagFilter.setText(filter.c_str());
}

void TargetSelector::compileFor(SceneObject* owner, const c8* attribute)
{
    m_candidateMalformed = candidateExpression.hasText()
                           && !checkExpressionText(owner, attribute, candidateExpression.getText());
    // The filter comes from the same text: one line about it is enough.
    if (m_candidateMalformed)
        tagFilter.compileFor(owner, static_cast<ExpressionContext*>(nullptr));
    else
        tagFilter.compileFor(owner, attribute);
}

bool TargetSelector::operator==(const TargetSelector& other) const
{
    return core::stringc(targetExpression.getText()) == other.targetExpression.getText()
           && Distance == other.Distance && Priority == other.Priority
           && StoppingDistance == other.StoppingDistance && playerMode == other.playerMode;
}
