/*
 * Compiles a tag test once for its owner and afterwards only evaluates the tree that was built.
 * Compiling drops the old tree, records the text and owner, and asks findExpressionFault about the
 * syntax; only a text without a fault goes on to buildFor. Where there is no tree, the evaluate
 * methods answer from isMalformed alone. Each test runs through the one shared m_context, so the
 * object or value under test is placed there for the call and taken out again.
 */
#include "triggers/BoundExpression.h"

#include "scene/NodeLabels.h"
#include "scene/SceneLog.h"
#include "scene/SceneObject.h"

#include <cstring>

using namespace irr;

BoundExpression::BoundExpression() { m_context.tagNames = true; }

// The compiled mark is set before the early returns, so an empty or malformed text counts as
// compiled too and copyFrom does not compile it again.
void BoundExpression::compileFor(SceneObject* owner, ExpressionContext* /*context*/)
{
    m_root.reset();
    m_malformedText = "";
    m_owner = SceneObjectHandle(owner);
    m_compiledText = m_text;
    m_compiled = true;
    if (m_text.empty())
        return;
    if (findExpressionFault(m_text.c_str())) {
        m_malformedText = m_text;
        return;
    }
    buildFor(owner, &m_context);
}

void BoundExpression::compileFor(SceneObject* owner, const c8* attribute)
{
    // The cast picks the overload: a bare nullptr would fit the attribute name as well and be
    // ambiguous.
    compileFor(owner, static_cast<ExpressionContext*>(nullptr));
    if (isMalformed() && m_loggedText != m_text) {
        checkExpressionText(owner, attribute, m_text.c_str());
        m_loggedText = m_text;
    }
}

void BoundExpression::copyFrom(const BoundExpression& other)
{
    setText(other.getText());
    // Already built from this text for that owner: nothing to build again.
    if (other.isCompiled() && !(isCompiled() && m_owner.get() == other.getCompiledOwner()))
        compileFor(other.getCompiledOwner(), static_cast<ExpressionContext*>(nullptr));
    // The logged text travels along, so a copy does not log a fault that the source has already
    // logged.
    if (m_loggedText != other.m_loggedText)
        m_loggedText = other.m_loggedText;
}

bool BoundExpression::isMalformed() const { return !m_text.empty() && m_malformedText == m_text; }

bool BoundExpression::evaluate(SceneObject* /*owner*/)
{
    if (!m_root)
        return !isMalformed();
    return m_root->evaluate(&m_context);
}

bool BoundExpression::evaluateObject(SceneObject* object)
{
    if (!m_root)
        return !isMalformed();
    // The earlier object is put back afterwards, so a test made while another is under way leaves
    // the outer one its object.
    SceneObject* previous = m_context.object;
    m_context.object = object;
    const bool answer = m_root->evaluate(&m_context);
    m_context.object = previous;
    return answer;
}

bool BoundExpression::evaluateValue(s32 tagId, SceneObject* /*owner*/)
{
    if (!m_root)
        return !isMalformed();
    m_context.value = tagId;
    const bool answer = m_root->evaluate(&m_context);
    m_context.value = 0;
    return answer;
}

// One pass that alternates between expecting an operand and expecting an operator. For "a & (b", a
// ends the wait for an operand, & starts it again, the parenthesis raises depth to 1 and b fills
// the operand; the end finds depth 1 and reports the unclosed parenthesis.
const c8* findExpressionFault(const c8* text)
{
    if (!text)
        return nullptr;
    int depth = 0;
    bool expectOperand = true;
    bool any = false;
    for (const c8* p = text; *p; ++p) {
        const c8 c = *p;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        any = true;
        if (c == '(') {
            if (!expectOperand)
                return "a parenthesis follows an operand without an operator";
            ++depth;
        } else if (c == ')') {
            if (expectOperand)
                return "an operator or parenthesis is followed by nothing";
            if (--depth < 0)
                return "a closing parenthesis has no opening one";
        } else if (c == '&' || c == '|' || c == ',' || c == '-' || c == '~') {
            if (expectOperand)
                return "an operator has no operand before it";
            if ((c == '&' || c == '|') && p[1] == c)
                ++p;
            expectOperand = true;
        } else {
            // An operand runs to the next separator, spaces included, so "red car" is one operand
            // and this fault arises only after a closing parenthesis, as in "(a) b".
            if (!expectOperand)
                return "two operands follow each other without an operator";
            // One operand: up to the next separator; a lone "!" or "#" names nothing.
            bool named = false;
            while (*p && !std::strchr("()&|,-~", *p)) {
                if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && *p != '!' && *p != '#')
                    named = true;
                ++p;
            }
            if (!named)
                return "an operand names nothing";
            // Steps back because the loop's own increment then lands on the separator, or on the
            // terminator at the end.
            --p;
            expectOperand = false;
        }
    }
    if (!any)
        return nullptr;
    if (expectOperand)
        return "the text ends with an operator";
    if (depth != 0)
        return "an opening parenthesis is never closed";
    return nullptr;
}

bool checkExpressionText(SceneObject* owner, const c8* attribute, const c8* text)
{
    const c8* fault = findExpressionFault(text);
    if (!fault)
        return true;
    core::stringc line("Error: ");
    line += getSceneNodeLabel(owner, true);
    line += ": attribute \"";
    line += attribute ? attribute : "";
    line += "\" holds an expression that cannot be read (";
    line += fault;
    line += "), so it matches nothing: ";
    line += text;
    logWithObject(line.c_str(), owner, false, ELL_ERROR);
    return false;
}
