/*
 * Parses text expressions over objects, tags and names into a tree, then evaluates the tree or
 * collects the objects it matches. tokenizeExpression gives each token a parenthesis depth and
 * spells out number ranges; buildNode splits those tokens into nodes, with leaves from
 * makeOperand. Expression tokenises when its text changes but builds the tree on first use,
 * because operands are bound relative to an owner. collectExpressionMatches works on bare text
 * instead and keeps suitable trees between calls. Empty text evaluates to true and collects
 * nothing.
 */
#include "triggers/Expression.h"

#include "core/jobs/WorkerPool.h"
#include "core/log/Log.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/VariableObject.h"
#include "triggers/TextNumbers.h"

#include <ISceneNode.h>

#include <algorithm>
#include <cstring>

using namespace irr;

// ---- look-up mode ------------------------------------------------------------------------------

namespace {
// One switch per thread, so restricting look-ups on one thread leaves the others as they were.
thread_local bool levelWideLookups = true;
}

// Saving the previous value lets scopes nest: when an inner one ends, the outer restriction is
// still in force.
ClassLocalLookup::ClassLocalLookup() : m_previous(levelWideLookups) { levelWideLookups = false; }
ClassLocalLookup::~ClassLocalLookup() { levelWideLookups = m_previous; }
bool ClassLocalLookup::levelWideFallback() { return levelWideLookups; }

// ---- tokens ------------------------------------------------------------------------------------

namespace {

// The test of c comes first because strchr also finds the terminating zero, which would make the
// end of a text count as a separator.
bool isSeparator(c8 c) { return c && std::strchr("()&|,-~", c) != nullptr; }

bool isOperator(const core::stringc& text) { return text == "&" || text == "|"; }

void appendToken(ExpressionTokens& tokens, const c8* start, u32 length)
{
    // Blanks, line feeds and tabs never count, wherever they stand ("Fire Pit" is "FirePit").
    core::stringc text;
    for (u32 i = 0; i < length; ++i)
        if (start[i] != ' ' && start[i] != '\n' && start[i] != '\t' && start[i] != '\r')
            text.append(start[i]);
    // Pieces that are empty or all blanks are dropped, so "A & (B)" gets no empty token between
    // "&" and "(".
    if (!text.empty())
        tokens.push_back({0, text});
}

} // namespace

// Works in two passes: the first cuts the text at its separators, the second assigns depths, turns
// commas into "&" and fills in ranges. "A,(B|C)" ends as A and "&" at depth 0, then B, "|" and C
// at depth 1.
ExpressionTokens tokenizeExpression(const c8* text)
{
    ExpressionTokens raw;
    if (!text)
        return raw;
    const c8* pending = text;
    for (const c8* p = text; *p; ++p) {
        if (!isSeparator(*p))
            continue;
        appendToken(raw, pending, static_cast<u32>(p - pending));
        raw.push_back({0, core::stringc(p, 1)});
        // "&&" and "||" are one operator.
        if ((*p == '&' || *p == '|') && p[1] == *p)
            ++p;
        pending = p + 1;
    }
    appendToken(raw, pending, static_cast<u32>(std::strlen(pending)));

    ExpressionTokens tokens;
    tokens.reserve(raw.size());
    s32 depth = 0;
    bool cut = false;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (tokens.size() >= kMaxExpressionTokens) {
            cut = true;
            break;
        }
        ExpressionToken token = raw[i];
        if (token.text == "(") {
            token.depth = ++depth;
        } else if (token.text == ")") {
            token.depth = --depth;
        } else if (token.text == ",") {
            token.text = "&";
            token.depth = depth;
        } else if ((token.text == "-" || token.text == "~") && i > 0) {
            // A range with "-" joins its ids with "&", one with "~" joins them with "|".
            const bool isAnd = token.text == "-";
            const c8* connector = isAnd ? "&" : "|";
            if (i + 1 < raw.size()) {
                // Both ends are read from raw, where the neighbours still stand as written; tokens
                // may already hold ids added by an earlier range.
                const u32 from = parseDecimalText(raw[i - 1].text.c_str());
                const u32 to = parseDecimalText(raw[i + 1].text.c_str());
                const s32 insertDepth = tokens.empty() ? 0 : tokens.back().depth;
                // Testing to > from first matters: the values are unsigned, so for a descending
                // range the subtraction would wrap to a huge span. Such a range adds no ids and
                // keeps just its two ends.
                if (to > from && to - from - 1 > kMaxExpressionRangeSpan) {
                    logFormat("Warning: expression range %u%s%u spans more than %u ids; only its ends are used: %.200s",
                              from, token.text.c_str(), to, kMaxExpressionRangeSpan, text);
                } else if (to > from) {
                    // For "3~6" the 3 is already in tokens; the loop adds | 4 | 5, then the
                    // operator below and the next raw token complete 3|4|5|6. Each round adds two
                    // tokens, hence the + 2 in the limit.
                    for (u32 n = from + 1; n < to && tokens.size() + 2 <= kMaxExpressionTokens; ++n) {
                        tokens.push_back({insertDepth, connector});
                        tokens.push_back({insertDepth, core::stringc(n)});
                    }
                }
            }
            token.text = connector;
            token.depth = depth;
        } else {
            token.depth = depth;
        }
        // A range spelled out up to the cap leaves no room for its operator.
        if (tokens.size() >= kMaxExpressionTokens) {
            cut = true;
            break;
        }
        tokens.push_back(token);
    }
    if (cut)
        logFormat("Warning: expression has more than %u tokens; the rest is ignored: %.200s", kMaxExpressionTokens,
                  text);
    // Parentheses only ever gave depths.
    std::erase_if(tokens, [](const ExpressionToken& t) { return t.text == "(" || t.text == ")"; });
    return tokens;
}

// ---- building ----------------------------------------------------------------------------------

namespace {

// Everything one build needs, on the caller's stack.
struct BuildState
{
    SceneObject* owner = nullptr;
    SceneObject* contextClass = nullptr;
    ExpressionContext* context = nullptr;
};

// Gives the next class outwards, so calling it again on its own result climbs through nested
// classes until it returns null.
SceneObject* owningClassOf(scene::ISceneNode* node)
{
    if (SceneObject* object = isSceneObjectType(node))
        return object->getEnclosingClass();
    return node ? findSceneObjectAncestor(node, SOT_CLASS) : nullptr;
}

// Accepts digits and dots with an optional leading "@". An empty text passes too, as from a lone
// "!", and ends as an operand bound to nothing.
bool isNumberPath(const core::stringc& text)
{
    for (u32 i = 0; i < text.size(); ++i) {
        const c8 c = text[i];
        if (i == 0 && c == '@')
            continue;
        if ((c < '0' || c > '9') && c != '.')
            return false;
    }
    return true;
}

std::vector<s32> idPathOf(const core::stringc& text)
{
    std::vector<s32> ids;
    const c8* start = text.c_str();
    for (const c8* p = start;; ++p) {
        if (*p == '.' || *p == 0) {
            // Empty parts are skipped, so "12..7" gives 12 and 7.
            if (p > start) {
                core::stringc part(start, static_cast<u32>(p - start));
                // Clamped into the id range: a huge number names no object either way.
                const u32 value = parseDecimalText(part[0] == '@' ? part.c_str() + 1 : part.c_str());
                ids.push_back(static_cast<s32>(std::min<u32>(value, 0x7fffffff)));
            }
            if (*p == 0)
                break;
            start = p + 1;
        }
    }
    return ids;
}

// The order decides which of several objects with the same id is used: the context class first,
// then the enclosing classes from the nearest outwards, then the whole level. While a
// ClassLocalLookup is in force the search ends after the context class, and without such a class
// it finds nothing.
SceneObject* findByIdFromClasses(const BuildState& state, s32 id)
{
    if (!state.contextClass)
        return ClassLocalLookup::levelWideFallback() ? findObjectById(id, 0, state.owner) : nullptr;
    if (SceneObject* hit = findChildById(state.contextClass, id, 0))
        return hit;
    if (!ClassLocalLookup::levelWideFallback())
        return nullptr;
    for (SceneObject* cls = owningClassOf(state.contextClass); cls; cls = owningClassOf(cls))
        if (SceneObject* hit = findChildById(cls, id, 0))
            return hit;
    return findObjectById(id, 0, state.owner);
}

// Picks the operand type from the form of the text. Names and tags are handed over as text, while
// a number path is looked up here and bound to the object found at this moment.
std::unique_ptr<ExpressionNode> makeOperand(const ExpressionToken& token, const BuildState& state)
{
    const c8* text = token.text.c_str();
    bool negate = false;
    if (*text == '!') {
        negate = true;
        ++text;
    }
    const core::stringc body(text);
    std::unique_ptr<ExpressionNode> node;
    // This test precedes the tag switch, so a plain number becomes an ObjectOperand even in tag
    // mode.
    if (!isNumberPath(body)) {
        const bool tagNames = state.context && state.context->tagNames;
        // Checked before the "#" and "$" forms, which therefore have no special meaning in tag
        // mode.
        if (tagNames)
            node = std::make_unique<TagOperand>(text);
        else if (std::strchr(text, '#'))
            node = std::make_unique<ClassTagOperand>(text, state.contextClass,
                                                     state.context && state.context->includeHidden);
        else if (std::strchr(text, '$'))
            node = std::make_unique<QuestOperand>(text);
        else
            node = std::make_unique<ReferenceOperand>(text, state.contextClass);
        node->negate = negate;
        return node;
    }

    auto operand = std::make_unique<ObjectOperand>();
    operand->negate = negate;
    operand->fromNumberPath = true;
    const std::vector<s32> ids = idPathOf(body);
    // An "@" path is resolved from the context's resolveFrom object, not from the context class;
    // if nothing is found, the id is 0.
    if (!body.empty() && body[0] == '@') {
        ObjectReference reference(text);
        SceneObject* from = state.context ? state.context->resolveFrom : nullptr;
        QuietLookup quiet;
        SceneObject* found = resolveObjectReference(from, reference, 0);
        operand->bind(found);
        operand->id = operand->key = found ? found->getID() : 0;
    } else if (ids.size() == 1) {
        QuietLookup quiet;
        operand->bind(findByIdFromClasses(state, ids[0]));
        // The number is kept even when no object was found for it.
        operand->id = operand->key = ids[0];
    } else if (ids.size() >= 2) {
        QuietLookup quiet;
        SceneObject* found = nullptr;
        // For "12.7" the whole path is first tried from the context class. If that fails, 12 is
        // looked up in the level, has to be a class, and 7 is then searched inside it; this second
        // attempt uses just the first two ids.
        if (state.contextClass) {
            ObjectReference reference(text);
            found = resolveObjectReference(state.contextClass, reference, 0);
        }
        if (found) {
            operand->bind(found);
        } else if (SceneObject* outer = sceneObjectCast(findObjectById(ids[0], 0, state.owner), SOT_CLASS)) {
            operand->bind(findChildById(outer, ids[1], 0));
            operand->id = operand->key = ids[1];
        }
    }
    return operand;
}

// The node of tokens [begin, end). Trees lean right: the first operator at the lowest depth
// splits, its right side continues in this loop, so only parentheses add to the stack.
std::unique_ptr<ExpressionNode> buildNode(const ExpressionTokens& tokens, size_t begin, size_t end,
                                          const BuildState& state)
{
    std::unique_ptr<ExpressionNode> root;
    // Points at the empty link that takes the next node: the root at first, later the right side
    // of the node just placed.
    std::unique_ptr<ExpressionNode>* slot = &root;
    for (;;) {
        size_t split = end;
        // Neither operator binds tighter; depth and position decide. "A&B|C" splits at "&" and
        // means A & (B|C), while in "(A&B)|C" the "|" at depth 0 is found before the "&" at depth
        // 1.
        for (s32 depth = 0; depth < 10 && split == end; ++depth)
            for (size_t i = begin; i < end; ++i)
                if (tokens[i].depth == depth && isOperator(tokens[i].text)) {
                    split = i;
                    break;
                }
        // With no operator to split at, the first token becomes the leaf. An empty stretch, as
        // after the operator in "A&", gets an unbound operand, so the link is still filled.
        if (split == end) {
            *slot = begin < end ? makeOperand(tokens[begin], state) : std::make_unique<ObjectOperand>();
            return root;
        }
        auto inner = std::make_unique<ExpressionNode>();
        inner->isAnd = tokens[split].text == "&";
        inner->left = buildNode(tokens, begin, split, state);
        *slot = std::move(inner);
        slot = &(*slot)->right;
        begin = split + 1;
    }
}

} // namespace

std::unique_ptr<ExpressionNode> buildExpressionTree(const ExpressionTokens& tokens, SceneObject* owner,
                                                    ExpressionContext* context)
{
    BuildState state;
    state.owner = owner;
    // The class around the owner, not the owner itself, is where ids and names are looked up.
    state.contextClass = owningClassOf(owner);
    state.context = context;
    return buildNode(tokens, 0, tokens.size(), state);
}

std::unique_ptr<ExpressionNode> parseExpression(const c8* text, SceneObject* owner, ExpressionContext* context)
{
    return buildExpressionTree(tokenizeExpression(text), owner, context);
}

namespace {

// Whether a tree answers the same built now or earlier: every operand finds its objects again
// at each use (names and tags), none was bound to an object when it was built.
bool buildsTheSameLater(const ExpressionNode& node)
{
    // Each operand has to qualify: a single number path, as in "Door|12", rules out keeping the
    // whole tree.
    if (!node.isOperand())
        return buildsTheSameLater(*node.left) && (!node.right || buildsTheSameLater(*node.right));
    return dynamic_cast<const ReferenceOperand*>(&node) || dynamic_cast<const ClassTagOperand*>(&node);
}

// The trees of the texts that variables collect from each frame, kept on the main thread
// (whose objects their handles follow) so that a collection parses nothing once its tree is
// here. A tree depends only on its text, the class instance it was made in and the
// hidden-objects switch.
struct KeptTree
{
    core::stringc text;
    SceneObjectHandle contextClass;
    bool inClass = false;
    bool includeHidden = false;
    std::unique_ptr<ExpressionNode> tree;
};
constexpr size_t kKeptTrees = 64;
std::vector<KeptTree> s_keptTrees;

ExpressionNode* keptTree(const c8* text, SceneObject* contextClass, bool includeHidden)
{
    // inClass separates a tree made outside any class from one whose class instance has gone. Both
    // handles give null, but just the first may answer a call without a context class.
    for (KeptTree& kept : s_keptTrees)
        if (kept.includeHidden == includeHidden && kept.inClass == (contextClass != nullptr)
            && kept.contextClass.get() == contextClass && kept.text == text)
            return kept.tree.get();
    return nullptr;
}

} // namespace

// Adds to out without emptying it here first.
void collectExpressionMatches(SceneObject* owner, const c8* text, std::vector<SceneObject*>& out, bool includeHidden)
{
    if (!text || !*text)
        return;
    // Made anew for each call, so a kept tree works with this call's owner and not with the one it
    // was built for.
    ExpressionContext context;
    context.includeHidden = includeHidden;
    context.resolveFrom = owner;
    const bool keep = isMainThread();
    SceneObject* contextClass = owningClassOf(owner);
    if (ExpressionNode* tree = keep ? keptTree(text, contextClass, includeHidden) : nullptr) {
        tree->collectMatches(out, &context);
        return;
    }
    std::unique_ptr<ExpressionNode> tree = parseExpression(text, owner, &context);
    if (!tree)
        return;
    // Has to happen before the tree is moved into the kept list below.
    tree->collectMatches(out, &context);
    if (!keep || !buildsTheSameLater(*tree))
        return;
    // Trees of class instances that have gone make room first; a full list starts again.
    std::erase_if(s_keptTrees, [](const KeptTree& kept) { return kept.inClass && !kept.contextClass.get(); });
    if (s_keptTrees.size() >= kKeptTrees)
        s_keptTrees.clear();
    s_keptTrees.push_back(
        {text, SceneObjectHandle(contextClass), contextClass != nullptr, includeHidden, std::move(tree)});
}

// ---- the expression ----------------------------------------------------------------------------

Expression::Expression() = default;
Expression::~Expression() = default;

void Expression::setText(const c8* text)
{
    // Setting the same text again keeps the tokens and the tree, so operands already bound are not
    // looked up again. A null text is stored as an empty one.
    if (text && m_text == text)
        return;
    m_text = text ? text : "";
    compile();
}

// Drops everything that belonged to the old text but builds no tree, since no owner is known here;
// the first evaluation does that.
void Expression::compile()
{
    m_root.reset();
    m_matches.clear();
    m_tokens.clear();
    if (!m_text.empty())
        m_tokens = tokenizeExpression(m_text.c_str());
    // Text without these characters names a single reference, which collectMatches resolves
    // without a tree: "Fire Pit" is parsed as "FirePit", while "A|B" needs a tree.
    m_plainValue = m_text == "0" || m_text.findFirstChar("-~|&,#", 6) < 0;
    if (m_plainValue) {
        core::stringc plain;
        for (u32 i = 0; i < m_text.size(); ++i)
            if (m_text[i] != ' ')
                plain.append(m_text[i]);
        m_reference.parse(plain.c_str());
    }
}

void Expression::buildFor(SceneObject* owner, ExpressionContext* context)
{
    // For an empty text the root stays null, which the evaluating methods read as true.
    m_root.reset();
    if (!m_text.empty())
        m_root = buildExpressionTree(m_tokens, owner, context);
}

void Expression::compileFor(SceneObject* owner, ExpressionContext* context) { buildFor(owner, context); }

bool Expression::evaluate(SceneObject* owner)
{
    // Built once and then reused: a later call with another owner still uses the operands bound
    // for the first, until the text changes or the tree is rebuilt.
    if (!m_root && !m_text.empty()) {
        // The owner serves as the starting point for "@" paths only if the context has none, and
        // only during the build. It is taken out again because the context lives on with the
        // expression.
        const bool filled = !m_context.resolveFrom;
        if (filled)
            m_context.resolveFrom = owner;
        compileFor(owner, &m_context);
        if (filled)
            m_context.resolveFrom = nullptr;
    }
    if (!m_root)
        return true;
    return m_root->evaluate(&m_context);
}

bool Expression::evaluateValue(s32 tagId, SceneObject* owner)
{
    if (!m_root && !m_text.empty())
        buildFor(owner, &m_context);
    if (!m_root)
        return true;
    // The tag id reaches the operands through the context and is set back to 0, so it does not
    // leak into the next evaluation.
    m_context.value = tagId;
    const bool answer = m_root->evaluate(&m_context);
    m_context.value = 0;
    return answer;
}

bool Expression::evaluateObject(SceneObject* object)
{
    if (!m_root && !m_text.empty())
        buildFor(object, &m_context);
    if (!m_root)
        return true;
    // Putting back the former object instead of null keeps an outer evaluation of the same
    // expression intact when this one is nested in it.
    SceneObject* previous = m_context.object;
    m_context.object = object;
    const bool answer = m_root->evaluate(&m_context);
    m_context.object = previous;
    return answer;
}

// Null is refused up front because an empty expression would otherwise accept it.
bool Expression::acceptObject(SceneObject* object) { return object && evaluateObject(object); }

bool matchesTagExpression(const c8* text, SceneObject* object)
{
    Expression expression;
    // Must be set before the tree is built, since makeOperand chooses the operand types by it. An
    // empty text matches any object but null.
    expression.getContext().tagNames = true;
    expression.setText(text);
    return expression.acceptObject(object);
}

void Expression::collectMatches(SceneObject* object) { collectMatches(object, m_matches); }

void Expression::collectMatches(SceneObject* object, std::vector<SceneObject*>& out)
{
    if (!m_text.empty() && !m_plainValue && !m_root)
        compileFor(object, nullptr);
    out.clear();
    if (m_text.empty())
        return;
    if (m_plainValue) {
        // A variable that allows several objects yields its whole list without the empty entries.
        // One that allows a single object switches m_useVariableList off, so later calls go
        // straight to resolving the reference.
        if (m_useVariableList) {
            if (VariableObject* variable = m_reference.findVariable(object)) {
                if (variable->getAllowMultiple()) {
                    for (SceneObject* listed : variable->getObjectList())
                        if (listed)
                            out.push_back(listed);
                    return;
                }
                m_useVariableList = false;
            }
        }
        QuietLookup quiet;
        if (SceneObject* found = m_reference.resolve(object, 0))
            out.push_back(found);
        return;
    }
    if (m_root)
        m_root->collectMatches(out, &m_context);
}

void Expression::removeDuplicateMatches()
{
    // In place, first occurrences in order: a per-frame caller allocates nothing.
    auto kept = m_matches.begin();
    // Everything before kept is the result so far. For A, B, A, C the second A is found there and
    // skipped, C moves into its place, and the erase cuts off the last slot.
    for (auto it = m_matches.begin(); it != m_matches.end(); ++it)
        if (std::find(m_matches.begin(), kept, *it) == kept)
            *kept++ = *it;
    m_matches.erase(kept, m_matches.end());
}

// Ignores the context passed in and builds with the expression's own, so settings made there
// decide the operand types.
void PrecompiledExpression::compileFor(SceneObject* owner, ExpressionContext*) { buildFor(owner, &m_context); }

// Does not build on demand, unlike the base version: with no tree made beforehand the answer is
// true even for a text that is not empty.
bool PrecompiledExpression::evaluate(SceneObject*)
{
    if (!m_root)
        return true;
    return m_root->evaluate(&m_context);
}
