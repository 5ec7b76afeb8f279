#pragma once

#include "triggers/Expression.h"

#include <vector>

class SceneObject;

// Selects objects with a trigger expression for emitters of the layers above: the objects a
// text names ("12 | Lamp | #Fire"), and the same text read as a test of one object's tags
// ("#Fire & !#Wet"). Each tree is built once for the owner it is first asked about, again
// when the text or the owner changes.
class ExpressionObjectSelector
{
public:
    ExpressionObjectSelector();

    void setText(const char* text);
    const char* getText() const { return m_matches.expression.getText(); }
    // The objects the text names seen from the owner, in match order (out is emptied first).
    void collectMatches(SceneObject* owner, std::vector<SceneObject*>& out);
    // True when the text compiles to a tag test (neither empty nor one plain reference).
    bool isTagExpression(SceneObject* owner);
    // Whether the object passes the tag test; every object passes when the text is no tag test.
    bool accepts(SceneObject* owner, SceneObject* object);

private:
    struct Compiled
    {
        Expression expression;
        SceneObject* owner = nullptr; // not owned; only compared
        bool built = false;
    };
    static void buildFor(Compiled& compiled, SceneObject* owner);

    Compiled m_matches;
    Compiled m_tagTest;
};
