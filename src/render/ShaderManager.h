#pragma once

// Compiles the game's shaders for the current driver and hands out their material types: the
// object shader's permutations (one per shader flag word, in two variants), the sixty-one named
// shaders and the screen transitions. Main thread only.

#include "render/ShaderCatalogue.h"
#include "render/ShaderGpu.h"

#include <EMaterialTypes.h>
#include <irrTypes.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace irr {
class IrrlichtDevice;
namespace scene {
class ISceneNode;
}
} // namespace irr
namespace irr::video {
class IShaderConstantSetCallBack;
class SMaterial;
} // namespace irr::video
class EffectHandler;
class PostShaderCallback;

class ShaderManager
{
public:
    // The engine-backed form on the Game's device.
    ShaderManager();
    // Tests hand in their own GPU; null behaves as a driver that compiles nothing.
    explicit ShaderManager(std::unique_ptr<ShaderGpu> gpu);
    virtual ~ShaderManager();
    ShaderManager(const ShaderManager&) = delete;
    ShaderManager& operator=(const ShaderManager&) = delete;

    // Read for the render size, the lights-per-object limit and switched off features.
    void setEffectHandler(EffectHandler* handler);
    // Drawn between permutation compiles so that the window stays alive.
    std::function<void()> drawLoadingFrame;
    // Asked when the default permutation fails on a driver that can fall back to OpenGL.
    std::function<void()> requestOpenGlRestart;

    virtual void init();

    // The material type for a shader flag word, never negative; see the fall-back rules.
    virtual irr::video::E_MATERIAL_TYPE getMaterialType(irr::u32 flags, int variant, bool useFallback) const;
    int getShaderMaterial(int index) const;
    int getDepthMaterialForFlags(irr::u32 flags) const;
    irr::u32 getFlagsForMaterial(int materialType) const;
    int getTransitionMaterial(int type) const;
    PostShaderCallback* getPostShaderCallback(int index) const;
    int getShaderLevel() const { return m_shaderLevel; }
    int getShaderModel() const { return m_shaderModel; }
    // Drivers below model 2 draw with fixed-function materials only.
    void setShaderModel(int model) { m_shaderModel = model; }
    void setShaderLevel(int level);
    int getMaterialUniformToggle() const { return m_materialUniformToggle; }
    void setMaterialUniformToggle(bool on) { m_materialUniformToggle = on; }
    bool isPrecompiled() const { return m_precompiled; }
    int getDriverType() const { return m_driverType; }
    const std::string& getMainShaderName() const { return m_mainShaderName; }
    const std::vector<ShaderEntry>& getNamedShaders() const { return m_namedShaders; }

    // Gives the engine-material nodes below root (and root) our object shader: solid, alpha,
    // alpha-test and light-map materials take the matching permutation. Nodes of other
    // material types keep theirs. Every material of these nodes and of the meshes they share
    // gets its texture matrices, so that drawing them allocates nothing (MaterialMatrices.h).
    void applyObjectShader(irr::scene::ISceneNode* root) const;
    // The reverse for a material the object shader draws: the engine's own type it stands for
    // (and, for the additive blend, the engine's parameter), as a level file gives it. Other
    // materials stay as they are.
    void restoreEngineMaterial(irr::video::SMaterial& material) const;

    // The material type a draw of type uses: a permutation's build without the point and spot
    // light loop when the node being drawn has none of those lights (same picture, less work
    // per pixel), else type itself. Allocates nothing.
    irr::video::E_MATERIAL_TYPE drawnMaterialType(irr::video::E_MATERIAL_TYPE type) const;
    // The build without the light loop of a permutation's material type; type itself when it
    // has none.
    irr::video::E_MATERIAL_TYPE noLightsMaterialType(irr::video::E_MATERIAL_TYPE type) const;
    // Makes this manager the one the scene driver asks for drawnMaterialType, until it is
    // destroyed. Null while none is.
    void chooseSceneDrawMaterials();
    static const ShaderManager* sceneDrawShaders();

    // The texts the last permutation build handed to the GPU, for inspection.
    const std::string& lastVertexText() const { return m_lastVertexText; }
    const std::string& lastPixelText() const { return m_lastPixelText; }

    // Part of start-up, public for the build tests.
    void buildShaderLists();
    void loadNamedShaders();
    void loadTransitionShaders();
    void loadMainShaderSources();
    int compilePermutation(irr::u32 flags);
    // Every permutation of both variants now.
    void compileAllPermutations();
    // The plain, skinning and instancing permutations now, the rest when first asked for.
    void preparePermutations();
    // Builds the permutation of a listed word the first time it is asked for.
    void ensurePermutation(irr::u32 flags, int variant) const;

protected:
    int m_materialUniformToggle = 0;

private:
    struct SourceLayout
    {
        std::string folder;
        std::string vertexSuffix;
        std::string pixelSuffix;
    };
    SourceLayout sourceLayout(bool precompiled) const;
    std::string readText(const std::string& path) const;
    void checkDefaultPermutation();
    void switchEffectFeatures(bool skinning, bool instancing);
    void detectArrayUniformNaming();
    irr::video::IShaderConstantSetCallBack* callbackFor(ShaderEntry& entry);

    std::unique_ptr<ShaderGpu> m_gpu;
    EffectHandler* m_effectHandler = nullptr;
    // The engine's material renderers keep their own references to the callbacks, so ours
    // are released, never deleted.
    struct Release
    {
        void operator()(irr::video::IShaderConstantSetCallBack* callback) const;
    };
    using CallbackRef = std::unique_ptr<irr::video::IShaderConstantSetCallBack, Release>;
    std::vector<CallbackRef> m_callbacks; // one per ShaderCallbackKind
    std::vector<CallbackRef> m_permutationCallbacks;
    std::map<int, CallbackRef> m_postCallbacks; // each a PostShaderCallback
    int m_transitionMaterials[TransitionTypeCount] = {};
    std::string m_shaderFolder = "Content/Shaders/";
    std::string m_mainShaderName = "ShaderPhong";
    int m_shaderLevel = 3;
    int m_shaderModel = 3;
    std::map<irr::s32, irr::s32> m_permutationMaterials[2];
    int m_currentVariant = 0;
    bool m_permutationsOnDemand = false;
    bool m_compilingOnDemand = false;
    std::map<irr::s32, irr::s32> m_permutationFlags[2];
    // By a permutation's material type, its build without the light loop (0: none).
    std::vector<irr::s32> m_noLightsMaterials;
    std::vector<ShaderEntry> m_namedShaders;
    std::map<int, int> m_namedMaterials;
    int m_driverType = 0;
    std::string m_mainVertexSource;
    std::string m_mainPixelSource;
    bool m_precompiled = true;
    std::string m_lastVertexText;
    std::string m_lastPixelText;
};
