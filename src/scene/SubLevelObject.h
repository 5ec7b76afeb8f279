#pragma once

#include "scene/ObjectReference.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectHandle.h"
#include "scene/SceneObjectType.h"

#include <aabbox3d.h>
#include <irrString.h>

#include <vector>

// Places the contents of another level file into the scene as its children, positioned
// relative to itself. A hidden sub-level keeps its lights and its outliers animated and drawn
// and turns off the contacts of its other physics objects. A load condition that is false at
// run time makes the contents arrive as inert placeholders. Class instances derive from it.
class SubLevelObject : public SceneObject
{
public:
    SubLevelObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1,
                   irr::s32 typeId = SOT_SUB_LEVEL);
    ~SubLevelObject() override;

    void OnRegisterSceneNode() override;
    void OnAnimate(irr::u32 timeMs) override;
    void render() override;
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return m_bounds; }
    void setVisible(bool visible) override;
    SCENE_OBJECT_CLASS(SOT_SUB_LEVEL);
    void resetToLoadedState() override;
    irr::s32 getEditorState() const override;

    virtual bool isEnabled() const { return m_isEnabled; }
    virtual void setIsEnabled(bool enabled) { m_isEnabled = enabled; }
    virtual void loadIfNeeded();
    // False when the file was refused (recursion, content-path rule) or could not be read.
    virtual bool loadSubLevel();
    virtual void beforeLoad() {}
    virtual void afterLoad();
    virtual void onRevert() {}

    // False: the current children are debug objects from now on and the checkpoint does not
    // keep them (tools and lures load their file afresh).
    void setEnabled(bool contentSavedInline);
    // Keeps a physics object that the player disturbed animated, drawn and in contact.
    void addLoadedObject(SceneObject* object);
    // The loader's word that the scene load started for this sub-level has finished.
    void onLoadFinished();
    // The object and everything below it, class instances excepted, back to their loaded state.
    static void resetSubtreeToLoadedState(irr::scene::ISceneNode* root);

    const irr::core::stringc& getFileName() const { return m_subLevelFileName; }
    // Sets the name without loading (code that loads the class itself).
    void setFileName(const irr::c8* name) { m_subLevelFileName = name ? name : ""; }
    void setLoadOnFileChange(bool load) { m_loadOnFileChange = load; }
    bool isLoaded() const { return m_loaded; }
    bool isExcludedByExpression() const { return m_excludedByExpression; }
    bool getAllowOutliers() const { return m_allowOutliers; }
    void setAllowOutliers(bool allow) { m_allowOutliers = allow; }
    void setBounds(const irr::core::aabbox3df& box) { m_bounds = box; }
    void setSettleFrames(irr::s32 frames) { m_settleFrames = frames; }
    // The outliers and lights that are still alive.
    std::vector<SceneObject*> getOutliers() const;
    std::vector<SceneObject*> getLights() const;
    const irr::c8* getLoadExpression() const { return m_loadExpression.c_str(); }
    void setLoadExpression(const irr::c8* text) { m_loadExpression = text ? text : ""; }

    // The files whose loading is under way, outermost first: the guard against a file that
    // includes itself through other files.
    static const std::vector<irr::core::stringc>& loadingFiles();
    // Marks a file as being loaded while it lives (the loader holds one for every file it
    // reads, so that the outermost level counts too).
    struct LoadingFile
    {
        explicit LoadingFile(const irr::c8* path);
        ~LoadingFile();
        LoadingFile(const LoadingFile&) = delete;
        LoadingFile& operator=(const LoadingFile&) = delete;
    };

protected:
    bool isLoadConditionTrue();
    void rebuildLights();
    void collectPhysicsObjects();
    void computeBounds();
    void copySubLevelMembers(const SubLevelObject& source);

    // Held by handle: any of them can be deleted while the sub-level lives.
    std::vector<SceneObjectHandle> m_outliers;
    std::vector<SceneObjectHandle> m_physicsObjects;
    irr::core::aabbox3df m_bounds{-1.f, -1.f, -1.f, 1.f, 1.f, 1.f};
    irr::core::stringc m_subLevelFileName;
    std::vector<SceneObjectHandle> m_lights;
    irr::core::stringc m_loadExpression;
    irr::s32 m_settleFrames = 4;
    ObjectReference m_boundsReference;
    bool m_lightsDirty = true;
    bool m_allowOutliers = true;
    bool m_isEnabled = true;
    bool m_loadOnFileChange = true;
    bool m_loaded = false;
    bool m_contentSavedInline = true;
    bool m_loadCounted = false;
    bool m_excludedByExpression = false;
    bool m_savedVisible = true;
};

// Around writing a level: the direct children of every listed sub-level or class instance
// whose contents come from its own file (but the excepted one) count as debug objects, so
// that the writer leaves them out.
void setSubLevelChildrenDebug(const irr::core::array<irr::scene::ISceneNode*>& subLevels, bool debug,
                              irr::scene::ISceneNode* except);

irr::scene::ISceneNode* createSubLevelObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager);
