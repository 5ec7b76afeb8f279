#pragma once

#include "scene/ObjectReference.h"
#include "triggers/ExpressionNode.h"

#include <irrString.h>

#include <memory>
#include <vector>

class SceneObject;

// One token of an expression text: an operand, or "&" / "|" with the parenthesis depth it
// stands at.
struct ExpressionToken
{
    irr::s32 depth = 0;
    irr::core::stringc text;
};
using ExpressionTokens = std::vector<ExpressionToken>;

// Longest run of ids a range ("3-6", "40~42") spells out; a wider range keeps only its ends.
constexpr irr::u32 kMaxExpressionRangeSpan = 256;
// Most tokens one expression keeps; level texts beyond it are cut (the tree and its
// evaluation go as deep as the token list is long).
constexpr irr::u32 kMaxExpressionTokens = 2048;

// Splits a text into operand and operator tokens with their depths, spelling ranges out.
ExpressionTokens tokenizeExpression(const irr::c8* text);
// The tree of a token list, built for an owner (whose class instance names the ids) with the
// given context (may be null). Every piece of build state lives in this call, so a build may
// run while another is under way.
std::unique_ptr<ExpressionNode> buildExpressionTree(const ExpressionTokens& tokens, SceneObject* owner,
                                                    ExpressionContext* context);
// Tokenizes and builds in one step.
std::unique_ptr<ExpressionNode> parseExpression(const irr::c8* text, SceneObject* owner, ExpressionContext* context);

// Whether the object's tags answer the text read as a tag expression ("#" optional); an empty
// text accepts every object.
bool matchesTagExpression(const irr::c8* text, SceneObject* object);

// Appends every object the text names, seen from the owner (nothing for an empty text).
void collectExpressionMatches(SceneObject* owner, const irr::c8* text, std::vector<SceneObject*>& out,
                              bool includeHidden = false);

// While alive, id look-ups of expression builds stay inside the innermost class instance and
// report no missing ids. Scoped: the previous mode is restored when it ends, so nested uses
// (a trigger that runs another) leave the mode as they found it.
class ClassLocalLookup
{
public:
    ClassLocalLookup();
    ~ClassLocalLookup();
    ClassLocalLookup(const ClassLocalLookup&) = delete;
    ClassLocalLookup& operator=(const ClassLocalLookup&) = delete;

    // Whether look-ups may leave the innermost class instance (the normal mode).
    static bool levelWideFallback();

private:
    bool m_previous;
};

// A short text that selects scene objects and answers a yes/no question about them: id paths,
// names, "#" tags, "$" quests, joined by "&" and "|" with parentheses. Kept by value in its
// owner; the text is tokenized when it changes, the tree is built for an owner on first use.
class Expression
{
public:
    Expression();
    virtual ~Expression();
    Expression(const Expression&) = delete;
    Expression& operator=(const Expression&) = delete;

    // Replaces the text and recompiles when it changed; null always empties it.
    void setText(const irr::c8* text);
    const irr::c8* getText() const { return m_text.c_str(); }
    // Tokens and plain-value state from the text; the tree is built later for an owner.
    void compile();

    virtual void compileFor(SceneObject* owner, ExpressionContext* context);
    virtual bool evaluate(SceneObject* owner);
    virtual bool acceptObject(SceneObject* object);
    virtual bool evaluateValue(irr::s32 tagId, SceneObject* owner);
    virtual bool evaluateObject(SceneObject* object);
    virtual bool hasText() const { return !m_text.empty(); }

    // Fills the matches with the objects the expression names, seen from the object.
    void collectMatches(SceneObject* object);
    // The same into a list of the caller's (emptied first); the expression's own matches stay.
    void collectMatches(SceneObject* object, std::vector<SceneObject*>& out);
    void removeDuplicateMatches();
    SceneObject* firstMatch() const { return m_matches.empty() ? nullptr : m_matches.front(); }
    const std::vector<SceneObject*>& getMatches() const { return m_matches; }

    ExpressionContext& getContext() { return m_context; }
    ExpressionNode* getTree() const { return m_root.get(); }
    const ExpressionTokens& getTokens() const { return m_tokens; }
    bool isPlainValue() const { return m_plainValue; }
    void setUseVariableList(bool use) { m_useVariableList = use; }
    bool getUseVariableList() const { return m_useVariableList; }

protected:
    void buildFor(SceneObject* owner, ExpressionContext* context);

    std::unique_ptr<ExpressionNode> m_root;
    bool m_plainValue = false;
    bool m_useVariableList = false;
    ExpressionContext m_context;
    std::vector<SceneObject*> m_matches; // not owned; valid until the next collection
    ObjectReference m_reference;
    irr::core::stringc m_text;
    ExpressionTokens m_tokens;
};

// An expression whose owner builds the tree itself (once the level's objects exist), always
// with its own context; evaluating without a tree answers true and never builds.
class PrecompiledExpression : public Expression
{
public:
    void compileFor(SceneObject* owner, ExpressionContext* context) override;
    bool evaluate(SceneObject* owner) override;
};
