/*
 * Loads another level file as the children of one node, then shows, hides, draws and animates
 * those children as a unit. deserializeAttributes takes in the file name and calls loadSubLevel,
 * which empties the node, hands it to the scene loader, measures the bounds and finishes in
 * afterLoad. Hiding goes through setVisible, which picks the outliers that stay in view;
 * OnRegisterSceneNode and OnAnimate then serve those and the lights directly. The object lists
 * hold handles that are filtered when read, so an object that has gone simply drops out. A shared
 * stack of files being loaded stops a file from including itself.
 */
#include "scene/SubLevelObject.h"

#include "core/RunState.h"
#include "core/Settings.h"
#include "core/attributes/AttributeSet.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "core/util/MaterialMatrices.h"
#include "scene/AttributeFilter.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/NodeLabels.h"
#include "scene/ObjectRegistry.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneObjectClone.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneSearch.h"
#include "scene/SceneServices.h"
#include "scene/UserLevelPaths.h"

#include <IAttributes.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>

using namespace irr;

namespace {

// Outermost first; a file is on it from the start of its load to the end.
std::vector<core::stringc> loadingStack;

// Sizes are compared first, so names of different length are settled without looking at
// characters. Two empty names count as equal.
bool equalsIgnoringAsciiCase(const core::stringc& a, const core::stringc& b)
{
    return a.size() == b.size() && a.equals_ignore_case(b);
}

// Takes the first registered factory that passes the cast. The result is null without a manager or
// a matching factory, so callers test it before use.
SceneObjectFactory* findSceneObjectFactory(scene::ISceneManager* manager)
{
    if (!manager)
        return nullptr;
    for (u32 i = 0; i < manager->getRegisteredSceneNodeFactoryCount(); ++i)
        if (auto* factory = dynamic_cast<SceneObjectFactory*>(manager->getSceneNodeFactory(i)))
            return factory;
    return nullptr;
}

// Walks depth first and appends to `out` without clearing it; `node` itself is not tested. With
// skipDebug a debug child is dropped together with everything below it, because the `continue`
// comes before the recursion.
void collectBelow(scene::ISceneNode* node, s32 type, std::vector<SceneObjectHandle>& out, bool skipDebug)
{
    for (scene::ISceneNode* child : node->getChildren()) {
        if (skipDebug && child->isDebugObject())
            continue;
        if (SceneObject* object = sceneObjectCast(child, type))
            out.emplace_back(object);
        collectBelow(child, type, out, skipDebug);
    }
}

// The same walk for objects of whatever type, debug ones included. Plain scene nodes are not
// collected, but their children are still visited.
void collectObjectsBelow(scene::ISceneNode* node, std::vector<SceneObjectHandle>& out)
{
    for (scene::ISceneNode* child : node->getChildren()) {
        if (SceneObject* object = isSceneObjectType(child))
            out.emplace_back(object);
        collectObjectsBelow(child, out);
    }
}

// Several players sharing the screen may stand anywhere: sub-levels are never hidden then.
bool subLevelsAlwaysShown() { return multiDadEnabled && runState().getPlayerCount() >= 2; }

// Builds a separate list in the same order, so a caller can loop over it while the handle list
// itself changes. The raw pointers are meant for immediate use: nothing here keeps the objects
// alive.
std::vector<SceneObject*> alive(const std::vector<SceneObjectHandle>& handles)
{
    std::vector<SceneObject*> out;
    for (const SceneObjectHandle& handle : handles)
        if (handle.get())
            out.push_back(handle.get());
    return out;
}

} // namespace

// The type id passed here matters later: the class also runs as SOT_CLASS, and steps such as
// afterLoad act on SOT_SUB_LEVEL alone.
scene::ISceneNode* createSubLevelObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new SubLevelObject(parent, manager, -1, SOT_SUB_LEVEL);
}

// Marks the direct children of each enabled sub-level except one. Entries that are null or of
// another class fail the cast and are passed over. The flag reaches further than the child itself,
// since computeBounds leaves out the whole subtree of a debug child.
void setSubLevelChildrenDebug(const core::array<scene::ISceneNode*>& subLevels, bool debug, scene::ISceneNode* except)
{
    for (u32 i = 0; i < subLevels.size(); ++i) {
        auto* subLevel = dynamic_cast<SubLevelObject*>(subLevels[i]);
        if (!subLevel || subLevel == except || !subLevel->isEnabled())
            continue;
        for (scene::ISceneNode* child : subLevel->getChildren())
            child->setIsDebugObject(debug);
    }
}

SubLevelObject::SubLevelObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id, s32 typeId)
    : SceneObject(parent, manager, id, typeId)
{}

SubLevelObject::~SubLevelObject() = default;

const PropertyTable& SubLevelObject::properties()
{
    using S = SubLevelObject;
    // Built on the first call and chained to the base table. AllowOutliers, SubLevelBoundsID and
    // IsEnabled are not in it; the serialize and deserialize methods handle them by hand.
    static const PropertyTable table = makePropertyTable<S>(&SceneObject::properties(), [](auto& t) {
        t.add("SubLevelFileName", &S::m_subLevelFileName).as(PVK_PATH);
        t.add("HasRenderables", &SceneObject::isRenderEnabled, &SceneObject::setRenderEnabled);
        t.add("LoadExpression", &S::getLoadExpression, &S::setLoadExpression).as(PVK_EXPRESSION);
    });
    return table;
}

// A reference to the live stack: its contents change as loads begin and end.
const std::vector<core::stringc>& SubLevelObject::loadingFiles() { return loadingStack; }

// Scope guard for one entry of the stack. The destructor removes whatever entry is last, so guards
// must end in the reverse order of their creation, as nested scopes do. A null path is stored as
// an empty name.
SubLevelObject::LoadingFile::LoadingFile(const c8* path) { loadingStack.emplace_back(path ? path : ""); }
SubLevelObject::LoadingFile::~LoadingFile() { loadingStack.pop_back(); }

std::vector<SceneObject*> SubLevelObject::getOutliers() const { return alive(m_outliers); }
std::vector<SceneObject*> SubLevelObject::getLights() const { return alive(m_lights); }

// ---- attributes -------------------------------------------------------------------------------

void SubLevelObject::chooseAttributesToWrite(AttributeFilter& filter, io::SAttributeReadWriteOptions* options) const
{
    SceneObject::chooseAttributesToWrite(filter, options);
    // An empty expression counts as true in isLoadConditionTrue, so leaving it out of a file loses
    // nothing. The editor still receives the attribute and can fill it in.
    if (m_loadExpression.empty() && !hasWriteFlag(options, io::EARWF_FOR_EDITOR))
        filter.skip("LoadExpression");
}

void SubLevelObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    SceneObject::serializeAttributes(out, options);
    const bool forEditor = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    if (m_typeId == SOT_SUB_LEVEL) {
        out->addBool("AllowOutliers", m_allowOutliers);
        out->addString("SubLevelBoundsID", m_boundsReference.getText());
    }
    const SceneServices& services = sceneServices();
    // A checkpoint that holds the contents inline records the node as disabled whatever its real
    // state, so that reading it back does not load the file over those contents. Otherwise a true
    // value is written for the editor alone, because a missing IsEnabled reads as true.
    if (services.isSavingCheckpoint && services.isSavingCheckpoint() && m_contentSavedInline)
        out->addBool("IsEnabled", false);
    else if (forEditor || !m_isEnabled)
        out->addBool("IsEnabled", m_isEnabled);
    // These two are commands rather than state: they are offered as false, and
    // deserializeAttributes acts when one comes back true.
    if (!runState().runtimeActive && forEditor && !m_isEnabled && !m_subLevelFileName.empty()) {
        out->addBool("ApplyToClass", false);
        out->addBool("Revert", false);
    }
}

void SubLevelObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    const bool applyToClass = in->existsAttribute("ApplyToClass") && in->getAttributeAsBool("ApplyToClass");
    const bool revert = in->existsAttribute("Revert") && in->getAttributeAsBool("Revert");
    if (revert) {
        // Clearing the name is what forces the reload. With "a.lvl" loaded, `kept` below becomes
        // empty, the incoming "a.lvl" differs from it, and the file is read again. IsEnabled is
        // forced to true in the input, since a disabled node would only reach afterLoad.
        onRevert();
        m_subLevelFileName = "";
        if (in->existsAttribute("IsEnabled"))
            in->setAttribute("IsEnabled", true);
        else
            in->addBool("IsEnabled", true);
    }
    if (applyToClass) {
        setIsEnabled(true);
        // Nothing writes the edited contents to the file here (that is the level editor's
        // save), so the line says so rather than claiming a save; the other instances reload
        // the file as it is and the enclosing sub-levels stop matching their own files.
        logFormat("Warning: %s %s: in-place edits were not written to \"%s\"; other instances reload it as "
                  "it is.",
                  getTypeId() == SOT_CLASS ? "ClassObject" : "SubLevelObject", getSceneNodeLabel(this, false).c_str(),
                  m_subLevelFileName.c_str());
        // Reloads the instances that have the same type and file name and are enabled. A disabled
        // instance keeps the contents it has.
        SceneNodeArray nodes;
        collectSceneNodesOfType(m_typeId, nodes, SceneManager ? SceneManager->getRootSceneNode() : nullptr);
        for (u32 i = 0; i < nodes.size(); ++i) {
            auto* other = dynamic_cast<SubLevelObject*>(nodes[i]);
            if (other && other != this && other->getTypeId() == m_typeId && other->isEnabled()
                && equalsIgnoringAsciiCase(other->m_subLevelFileName, m_subLevelFileName))
                other->loadSubLevel();
        }
        // The search includes the node it starts from: each step starts above the last.
        for (scene::ISceneNode* up = findEnclosingSubLevel(Parent); up;
             up = up->getParent() ? findEnclosingSubLevel(up->getParent()) : nullptr)
            if (auto* enclosing = dynamic_cast<SubLevelObject*>(up)) {
                enclosing->setIsEnabled(false);
                // The reload may have replaced lights further down, so the enclosing list is
                // gathered again on its next OnAnimate.
                enclosing->m_lightsDirty = true;
            }
        // Applying ends here: no other attribute in the input is read.
        return;
    }

    // Taken before the base call, because the property table binds SubLevelFileName and the base
    // may already overwrite the member.
    const core::stringc kept = m_subLevelFileName;
    SceneObject::deserializeAttributes(in, options);
    // A false condition hides the node but does not prevent the load further down. m_loadCounted
    // limits this to one placeholder however often attributes are read, and onLoadFinished takes
    // that one away again.
    if (runState().runtimeActive && !isLoadConditionTrue() && !m_loadCounted) {
        if (SceneObjectFactory* factory = findSceneObjectFactory(SceneManager))
            factory->addPlaceholder();
        setVisible(false);
        m_loadCounted = true;
        m_excludedByExpression = true;
    }
    if (in->existsAttribute("SubLevelFileName"))
        m_subLevelFileName = in->getAttributeAsString("SubLevelFileName");
    if (in->existsAttribute("AllowOutliers"))
        m_allowOutliers = in->getAttributeAsBool("AllowOutliers");
    if (in->existsAttribute("SubLevelBoundsID"))
        m_boundsReference.parse(in->getAttributeAsString("SubLevelBoundsID").c_str());
    // The default comes first because files leave IsEnabled out when it is true.
    setIsEnabled(true);
    if (in->existsAttribute("IsEnabled"))
        setIsEnabled(in->getAttributeAsBool("IsEnabled"));
    // Reading the same name again leaves the children alone. This comparison respects case, unlike
    // the recursion test, so going from "a.lvl" to "A.lvl" loads again.
    if (!m_subLevelFileName.empty() && m_subLevelFileName != kept && m_loadOnFileChange) {
        if (isEnabled())
            loadSubLevel();
        else
            afterLoad();
    }
    // Overrides a hidden state that was just read. The flag is set directly, so none of the
    // outlier or contact work in setVisible runs.
    if (subLevelsAlwaysShown())
        IsVisible = true;
}

// ---- loading ----------------------------------------------------------------------------------

bool SubLevelObject::isLoadConditionTrue()
{
    if (m_loadExpression.empty())
        return true;
    // Without trigger expressions (tools, bakes) every condition holds.
    const SceneServices& services = sceneServices();
    return !services.isExpressionTrue || services.isExpressionTrue(m_loadExpression.c_str(), this);
}

// Replaces the children with the contents of the file and returns the loader's result. A refused
// file returns false before anything is touched, so the old children and m_loaded stay as they
// were.
bool SubLevelObject::loadSubLevel()
{
    const SceneServices& services = sceneServices();
    // A file that is already being loaded would include itself for ever, directly or through
    // other files; the level being loaded counts as the outermost of them.
    bool recursive = false;
    // For example, level "A.lvl" includes "B.lvl", which includes "a.lvl". The stack then holds
    // just "B.lvl", and it is this test against the level's own name that catches the loop.
    if (services.getLevelFileName && equalsIgnoringAsciiCase(services.getLevelFileName(), m_subLevelFileName))
        recursive = true;
    for (const core::stringc& file : loadingStack)
        if (equalsIgnoringAsciiCase(file, m_subLevelFileName))
            recursive = true;
    if (recursive) {
        logFormat("ERROR: Recursive sublevel loading. \"%s\" is already being loaded.", m_subLevelFileName.c_str());
        return false;
    }
    const core::stringc label = getSceneNodeLabel(this, false);
    if (!isAllowedLevelPath(m_subLevelFileName.c_str(), label.c_str(), "SubLevelFileName"))
        return false;

    beforeLoad();
    const core::vector3df scale = getScale();
    const core::vector3df rotation = getRotation();
    const core::vector3df position = getPosition();
    // The contents are read and measured at scale 1; the saved scale returns once the bounds are
    // known. Position and rotation stay in place during the load.
    setScale(core::vector3df(1.f, 1.f, 1.f));
    updateAbsolutePosition();

    // Iterates over a copy, because remove() takes the child out of the very list being walked.
    const core::list<scene::ISceneNode*> children = getChildren();
    for (scene::ISceneNode* child : children) {
        if (SceneManager)
            SceneManager->addToDeletionQueue(child);
        else
            child->remove();
    }
    // The deletion queue keeps its own reference; the children leave the tree now.
    removeAll();

    bool loaded = false;
    if (services.loadSceneFile) {
        // The guard covers the loader call alone, so sub-levels nested in the file find this name
        // on the stack, and it is gone again before the bounds are computed.
        LoadingFile loading(m_subLevelFileName.c_str());
        loaded = services.loadSceneFile(m_subLevelFileName.c_str(), this);
    } else {
        logFormat("ERROR: No scene loader for sub-level file \"%s\".", m_subLevelFileName.c_str());
    }
    updateAbsolutePosition();
    computeBounds();
    // Read after the level view was prepared (a class's content as it spawns), its materials
    // get their matrices here, or every frame that draws them would allocate.
    giveTextureMatricesBelow(this);

    // These handles refer to the children just removed. The lights are gathered again by the next
    // OnAnimate, the physics objects when setVisible next needs them.
    m_outliers.clear();
    m_lights.clear();
    m_physicsObjects.clear();
    m_lightsDirty = true;

    // The contents may place their sub-level while they are read (a player started at a stored
    // camera places its prefab, before its own body is made there): that place is kept.
    const bool placedByContents = getPosition() != position || getRotation() != rotation;
    setScale(scale);
    if (!placedByContents) {
        setRotation(rotation);
        setPosition(position);
    }
    updateAbsolutePosition();
    afterLoad();
    // Set even when the loader failed, so loadIfNeeded does not try the same file again.
    m_loaded = true;
    return loaded;
}

// Joins the world boxes of the physics objects and subtracts the node's position. A box from
// (8,0,0) to (12,2,4) around a node at (10,0,0) is stored as (-2,0,0) to (2,2,4).
void SubLevelObject::computeBounds()
{
    core::aabbox3df box(0.f, 0.f, 0.f, 0.f, 0.f, 0.f);
    bool first = true;
    std::vector<SceneObjectHandle> physics;
    collectBelow(this, SOT_PHYSICS, physics, true);
    for (const SceneObjectHandle& handle : physics) {
        SceneObject* object = handle.get();
        // No frame has run since the load, so the absolute transformation that the world box
        // depends on is brought up to date here.
        object->updateAbsolutePosition();
        core::aabbox3df world = object->getTransformedBoundingBox();
        // The first box replaces the initial one; adding to it instead would stretch the bounds to
        // the world origin.
        if (first)
            box = world;
        else
            box.addInternalBox(world);
        first = false;
    }
    const core::vector3df at = getAbsolutePosition();
    m_bounds = core::aabbox3df(box.MinEdge - at, box.MaxEdge - at);
}

void SubLevelObject::loadIfNeeded()
{
    if (!m_loaded)
        loadSubLevel();
}

// Last step of a load, also run for a disabled node whose file name changed. In the running game
// the node becomes disabled, so a later save records that its file need not be read again. In the
// editor the enclosing class renews its ids, because its subtree has changed.
void SubLevelObject::afterLoad()
{
    if (m_typeId != SOT_SUB_LEVEL)
        return;
    if (runState().runtimeActive) {
        setIsEnabled(false);
        return;
    }
    if (SceneObject* cls = getEnclosingClass()) {
        if (ObjectRegistry* registry = getClassRegistry(cls))
            registry->rebuildIds(cls);
    }
}

void SubLevelObject::onLoadFinished()
{
    if (!runState().runtimeActive)
        return;
    isLoadConditionTrue();
    // Counterpart of the placeholder added in deserializeAttributes. Clearing the flag keeps a
    // second call from removing one too many.
    if (m_loadCounted) {
        if (SceneObjectFactory* factory = findSceneObjectFactory(SceneManager))
            factory->removePlaceholder();
        m_loadCounted = false;
    }
}

// Stores whether the contents are saved inline; only the step from true to false does more. Of the
// calls true, false, false, just the second marks the children.
void SubLevelObject::setEnabled(bool contentSavedInline)
{
    const bool was = m_contentSavedInline;
    m_contentSavedInline = contentSavedInline;
    if (contentSavedInline || !was)
        return;
    for (scene::ISceneNode* child : getChildren()) {
        child->setIsDebugObject(true);
        // The stored attributes get the same value as the live flag, so that restoring from them
        // does not undo the mark.
        if (SceneObject* object = isSceneObjectType(child))
            if (io::IAttributes* loaded = object->getLoadedAttributes()) {
                if (loaded->existsAttribute("IsDebugObject"))
                    loaded->setAttribute("IsDebugObject", true);
                else
                    loaded->addBool("IsDebugObject", true);
            }
    }
}

// Null and objects already listed are ignored, so an object found both by its position and by its
// bone is drawn and animated once.
void SubLevelObject::addLoadedObject(SceneObject* object)
{
    if (!object)
        return;
    for (const SceneObjectHandle& handle : m_outliers)
        if (handle.get() == object)
            return;
    m_outliers.emplace_back(object);
}

// ---- per frame --------------------------------------------------------------------------------

void SubLevelObject::rebuildLights()
{
    m_lights.clear();
    collectBelow(this, SOT_LIGHT, m_lights, false);
    m_lightsDirty = false;
}

void SubLevelObject::OnRegisterSceneNode()
{
    // The node registers itself outside the running game only, which is when render can draw its
    // bounds. This comes before the render flag is tested, so the box remains available with
    // rendering switched off.
    if (!runState().runtimeActive && SceneManager)
        SceneManager->registerNodeForRendering(this);
    if (!isRenderEnabled())
        return;
    if (IsVisible || m_settleFrames > 0) {
        // While settling the sub-level draws as if shown: its own flag is on for the calls, so
        // children that test their parents see it shown; their own flags stay theirs.
        const bool visible = IsVisible;
        IsVisible = true;
        for (scene::ISceneNode* child : getChildren())
            child->OnRegisterSceneNode();
        IsVisible = visible;
        return;
    }
    if (!m_allowOutliers)
        return;
    // A hidden node does not pass the call on to its children, so what must remain in view is
    // registered one by one.
    for (SceneObject* light : getLights())
        light->OnRegisterSceneNode();
    for (SceneObject* outlier : getOutliers())
        outlier->OnRegisterSceneNode();
}

void SubLevelObject::render()
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (!driver || !(DebugDataVisible & 32))
        return;
    driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
    driver->draw3DBox(m_bounds, video::SColor(255, 190, 128, 128));
}

void SubLevelObject::OnAnimate(u32 timeMs)
{
    // Comes first because the loop for a hidden sub-level reads this list.
    if (m_lightsDirty)
        rebuildLights();
    // A bounds object replaces the computed box on every frame, so the bounds follow it when it
    // moves.
    if (m_boundsReference.isSet() && !m_boundsReference.isNone())
        if (SceneObject* boundsObject = m_boundsReference.resolve(this, 0))
            m_bounds = boundsObject->getTransformedBoundingBox();
    if (m_settleFrames > 0)
        --m_settleFrames;
    // Irrlicht's own OnAnimate skips the children of a hidden node; without these calls the lights
    // and outliers would stand still. Unlike drawing, this does not depend on m_allowOutliers.
    if (!IsVisible) {
        for (SceneObject* light : getLights())
            light->OnAnimate(timeMs);
        for (SceneObject* outlier : getOutliers())
            outlier->OnAnimate(timeMs);
    }
    // The counter has already been lowered: starting from 2, this frame updates the position and
    // the next, reaching 0, does not.
    if (m_settleFrames != 0)
        updateAbsolutePosition();
    // A visibility change made to this node during the base call does not last.
    const bool visible = IsVisible;
    SceneObject::OnAnimate(timeMs);
    IsVisible = visible;
}

// Gathered once and kept until the next load clears it. Debug objects are included, unlike in
// computeBounds. An empty result is not remembered, so the walk is repeated on the next call.
void SubLevelObject::collectPhysicsObjects()
{
    if (m_physicsObjects.empty())
        collectBelow(this, SOT_PHYSICS, m_physicsObjects, false);
}

void SubLevelObject::setVisible(bool visible)
{
    // Shown through the normal path, so that contacts switched off earlier come back on.
    if (subLevelsAlwaysShown())
        visible = true;
    // While settling, only the flag changes; outliers, contacts and m_savedVisible are left as
    // they are.
    if (m_settleFrames > 0) {
        IsVisible = visible;
        return;
    }
    collectPhysicsObjects();
    const SceneServices& services = sceneServices();
    std::vector<SceneObject*> outliers;
    if (!visible && m_allowOutliers) {
        // The selection is made anew each time the sub-level is hidden, because objects may have
        // moved since. Entries added through addLoadedObject are dropped as well.
        m_outliers.clear();
        const core::aabbox3df world = getTransformedBoundingBox();
        for (SceneObject* object : alive(m_physicsObjects))
            if (services.isSubLevelOutlier && services.isSubLevelOutlier(object, world))
                m_outliers.emplace_back(object);
        // Objects that follow a bone (a hat on a character that walked off) stay in view.
        if (services.isAttachedToBone) {
            std::vector<SceneObjectHandle> below;
            collectObjectsBelow(this, below);
            for (SceneObject* object : alive(below))
                if (services.isAttachedToBone(object))
                    addLoadedObject(object);
        }
    }
    // Read after both searches, so that objects attached to a bone keep their contacts too.
    outliers = getOutliers();
    if (services.setPhysicsContacts)
        for (SceneObject* object : alive(m_physicsObjects)) {
            bool outlier = false;
            for (SceneObject* o : outliers)
                outlier = outlier || o == object;
            // Showing switches contacts on for the whole list. Hiding leaves them on for outliers
            // only: with A, B and C hidden and B an outlier, B alone can still be touched.
            services.setPhysicsContacts(object, visible || outlier);
        }
    if (visible != IsVisible)
        SceneObject::setVisible(visible);
    m_savedVisible = visible;
}

// ---- state ------------------------------------------------------------------------------------

s32 SubLevelObject::getEditorState() const
{
    // Codes by state, shown then hidden: excluded by its expression 4 and 5, enabled 0 and 2,
    // disabled 1 and 3. Exclusion is tested first and so outranks the enabled flag.
    if (m_excludedByExpression)
        return IsVisible ? 4 : 5;
    if (m_isEnabled)
        return IsVisible ? 0 : 2;
    return IsVisible ? 1 : 3;
}

void SubLevelObject::resetToLoadedState()
{
    // Must happen before the base call: the stored attributes then say disabled, so reading them
    // back does not load the file again. The change stays in the stored set.
    if (m_typeId == SOT_SUB_LEVEL)
        if (io::IAttributes* loaded = getLoadedAttributes()) {
            if (loaded->existsAttribute("IsEnabled"))
                loaded->setAttribute("IsEnabled", false);
            else
                loaded->addBool("IsEnabled", false);
        }
    SceneObject::resetToLoadedState();
}

void SubLevelObject::resetSubtreeToLoadedState(scene::ISceneNode* root)
{
    if (!root)
        return;
    // A class object is not reset itself, but the walk still goes on into its children.
    if (SceneObject* object = isSceneObjectType(root))
        if (!sceneObjectCast(object, SOT_CLASS))
            object->resetToLoadedState();
    // Copied because a reset may alter the child list during the walk.
    const core::list<scene::ISceneNode*> children = root->getChildren();
    for (scene::ISceneNode* child : children)
        resetSubtreeToLoadedState(child);
}

// Assigns the file name directly, so copying starts no load. The lists of lights, outliers and
// physics objects stay behind, as their handles refer to the source's own children.
void SubLevelObject::copySubLevelMembers(const SubLevelObject& source)
{
    m_subLevelFileName = source.m_subLevelFileName;
    m_allowOutliers = source.m_allowOutliers;
    m_boundsReference.parse(source.m_boundsReference.getText());
    m_bounds = source.m_bounds;
}

scene::ISceneNode* SubLevelObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    return cloneAs(*this, newParent, newManager, [this](SubLevelObject& copy) { copy.copySubLevelMembers(*this); });
}
