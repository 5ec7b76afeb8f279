#pragma once

// A tag test bound to one owner: the owner builds the tree itself when it reads the text,
// always with the expression's own context (every operand that is not an id path is a tag
// name). Evaluating never builds: a text that was never compiled accepts every object, and
// a text that does not parse is logged once (owner and attribute) and accepts none.

#include "scene/SceneObjectHandle.h"
#include "triggers/Expression.h"

class BoundExpression : public Expression
{
public:
    BoundExpression();

    // Builds for the owner with the own context, whatever context is passed.
    void compileFor(SceneObject* owner, ExpressionContext* context) override;
    // compileFor, and a text that does not parse logs once, naming the owner and attribute.
    void compileFor(SceneObject* owner, const irr::c8* attribute);
    bool evaluate(SceneObject* owner) override;
    bool evaluateObject(SceneObject* object) override;
    bool evaluateValue(irr::s32 tagId, SceneObject* owner) override;

    // Whether the text now held was compiled and found not to parse.
    bool isMalformed() const;
    // Whether the text now held was compiled for an owner, and that owner (while it lives).
    bool isCompiled() const { return m_compiled && m_compiledText == m_text; }
    SceneObject* getCompiledOwner() const { return m_owner.get(); }
    // Takes the other's text and, when it was compiled, compiles for the same owner.
    void copyFrom(const BoundExpression& other);

private:
    SceneObjectHandle m_owner;
    irr::core::stringc m_compiledText;
    bool m_compiled = false;
    // The text that was found not to parse when compiled, and the one last logged.
    irr::core::stringc m_malformedText, m_loggedText;
};

// Why an expression text cannot be read (a dangling operator, an empty operand, unbalanced
// parentheses), or null when it can. Blank texts read as empty.
const irr::c8* findExpressionFault(const irr::c8* text);
// Logs "<what is wrong>" with the object and attribute; false when the text is malformed.
bool checkExpressionText(SceneObject* owner, const irr::c8* attribute, const irr::c8* text);
