/*
 * Uses one text in two ways: to list the objects it names and, read as tag names, to accept or
 * refuse a candidate. Each reading has its own expression and tree, built on demand for an owner
 * and kept until the text or owner changes.
 */
#include "triggers/ExpressionObjectSelector.h"

ExpressionObjectSelector::ExpressionObjectSelector()
{
    // Operands of the test are tag names of the candidate ("#" optional).
    m_tagTest.expression.getContext().tagNames = true;
}

void ExpressionObjectSelector::setText(const char* text)
{
    const char* value = text ? text : "";
    // Both expressions hold the same text, so comparing one is enough; an unchanged text keeps the
    // built trees.
    if (m_matches.expression.getText() == irr::core::stringc(value))
        return;
    for (Compiled* compiled : {&m_matches, &m_tagTest}) {
        compiled->expression.setText(value);
        compiled->built = false;
    }
}

void ExpressionObjectSelector::buildFor(Compiled& compiled, SceneObject* owner)
{
    // A text that builds no tree is not tried again every frame.
    if (compiled.built && compiled.owner == owner)
        return;
    compiled.built = true;
    compiled.owner = owner;
    Expression& expression = compiled.expression;
    if (!expression.hasText() || expression.isPlainValue())
        return;
    ExpressionContext& context = expression.getContext();
    // "@" paths need the owner only during the build, so it is cleared again afterwards.
    context.resolveFrom = owner;
    expression.compileFor(owner, &context);
    context.resolveFrom = nullptr;
}

void ExpressionObjectSelector::collectMatches(SceneObject* owner, std::vector<SceneObject*>& out)
{
    // The list is emptied even when there is no owner or text, so old matches never remain.
    out.clear();
    Expression& matcher = m_matches.expression;
    if (!owner || !matcher.hasText())
        return;
    buildFor(m_matches, owner);
    matcher.collectMatches(owner);
    const std::vector<SceneObject*>& matches = matcher.getMatches();
    out.insert(out.end(), matches.begin(), matches.end());
}

bool ExpressionObjectSelector::isTagExpression(SceneObject* owner)
{
    Expression& test = m_tagTest.expression;
    if (!test.hasText() || test.isPlainValue())
        return false;
    buildFor(m_tagTest, owner);
    return test.getTree() != nullptr;
}

bool ExpressionObjectSelector::accepts(SceneObject* owner, SceneObject* object)
{
    // Without a tag tree there is nothing to refuse by, so every object is accepted.
    if (!isTagExpression(owner))
        return true;
    return m_tagTest.expression.acceptObject(object);
}
