/*
 * Compiles the shader programs through ShaderGpu and hands out the material types they become.
 * init() makes the constant callbacks, then the shader list that points at them, then the named
 * and transition materials, and last the few object shader permutations needed at once; others are
 * built when getMaterialType() first asks for them. Each variant keeps two maps, flags to material
 * and material back to flags, so node materials can be swapped to shaders and back. If the plain
 * permutation fails, the shader level falls to 1 and engine materials are given out instead.
 */
#include "render/ShaderManager.h"

#include "core/DeviceAccess.h"
#include "core/Settings.h"
#include "core/log/Log.h"
#include "core/util/MaterialMatrices.h"
#include "render/DebugPhysXShaderCallback.h"
#include "render/EffectHandler.h"
#include "render/ObjectShaderCallback.h"
#include "render/PostShaderCallback.h"
#include "render/RenderLists.h"
#include "render/ShaderCallbacks.h"
#include "render/SpecialShaderCallbacks.h"

#include <IAnimatedMeshSceneNode.h>
#include <IMeshSceneNode.h>
#include <ISceneNode.h>
#include <IrrlichtDevice.h>

#include <algorithm>

using namespace irr;

namespace {

constexpr int kDriverD3D9 = 4;
constexpr int kDriverOpenGL = 5;
constexpr int kDriverD3D11 = 6;

// This counts the kinds only while Post is the last enumerator; a kind added after it would get no
// callback in init().
constexpr int kCallbackKinds = static_cast<int>(ShaderCallbackKind::Post) + 1;

// The permutation a built-in material of a level's nodes stands for.
bool objectFlagsForBuiltin(int type, u32& flags)
{
    // The result is reported apart from the flags because 0 is a valid word: it is the one for
    // Solid.
    switch (type) {
    case BuiltinMaterial::Solid: flags = 0; return true;
    case BuiltinMaterial::LightMap: flags = ShaderFlag::Lightmap; return true;
    case BuiltinMaterial::TransparentAlpha: flags = ShaderFlag::Transparency; return true;
    case BuiltinMaterial::AlphaTest: flags = ShaderFlag::TransparencyRef; return true;
    default: return false;
    }
}

// The built-in material a permutation of the object shader stands for: the first whose flags it
// carries, in the order a permutation's base material is chosen.
int builtinForObjectFlags(u32 flags)
{
    // The order must match the choice of base in compilePermutation(). A word with both
    // TransparencyRef and Lightmap gives AlphaTest.
    if (flags & ShaderFlag::TransparencyRef)
        return BuiltinMaterial::AlphaTest;
    if (flags & ShaderFlag::Transparency)
        return BuiltinMaterial::TransparentAlpha;
    if (flags & ShaderFlag::Lightmap)
        return BuiltinMaterial::LightMap;
    return BuiltinMaterial::Solid;
}

// Material types below this are the engine's own.
constexpr int kFirstShaderMaterial = 24;

// Borrowed pointer to the manager that last called chooseSceneDrawMaterials(), or null.
const ShaderManager* g_sceneDrawShaders = nullptr;

} // namespace

ShaderManager::ShaderManager() : ShaderManager(createEngineShaderGpu(getGameDevice())) {}

ShaderManager::ShaderManager(std::unique_ptr<ShaderGpu> gpu) : m_gpu(std::move(gpu))
{
    if (m_gpu)
        m_driverType = m_gpu->driverType();
}

ShaderManager::~ShaderManager()
{
    // Only the manager's own registration is cleared, so destroying an old manager leaves a newer
    // one in place and no dangling pointer behind.
    if (g_sceneDrawShaders == this)
        g_sceneDrawShaders = nullptr;
}

void ShaderManager::chooseSceneDrawMaterials() { g_sceneDrawShaders = this; }

const ShaderManager* ShaderManager::sceneDrawShaders() { return g_sceneDrawShaders; }

// Callbacks are reference counted, so the manager gives back its own reference instead of
// deleting. A material renderer that still holds the callback keeps it alive.
void ShaderManager::Release::operator()(video::IShaderConstantSetCallBack* callback) const { callback->drop(); }

void ShaderManager::setEffectHandler(EffectHandler* handler)
{
    // The handler has to be set before init(), which passes this pointer into the callbacks it
    // creates and reads the render size and the light limit from it.
    m_effectHandler = handler;
    if (handler)
        handler->setShaderManager(this);
}

void ShaderManager::init()
{
    if (irr::IrrlichtDevice* device = getGameDevice())
        keepMaterial2DWithMatrices(device->getVideoDriver());
    m_precompiled = m_driverType == kDriverD3D9 || m_driverType == kDriverD3D11;
    m_shaderModel = 3;
    m_shaderLevel = 3;
    // The plain word counts as failed until compilePermutation() overwrites this entry with a real
    // material.
    m_permutationMaterials[0][0] = -1;
    m_permutationFlags[0][0] = 0;

    const LightManager* lights = m_effectHandler;
    m_callbacks.clear();
    // One callback is added per kind, in the order of the enum, because callbackFor() and
    // loadTransitionShaders() use the kind's value as the index into this list.
    for (int kind = 0; kind < kCallbackKinds; ++kind) {
        const auto k = static_cast<ShaderCallbackKind>(kind);
        video::IShaderConstantSetCallBack* callback = nullptr;
        switch (k) {
        case ShaderCallbackKind::Depth:
        case ShaderCallbackKind::Shadow: callback = new DepthShaderCallback(this, m_effectHandler); break;
        case ShaderCallbackKind::Highlight: callback = new HighlightShaderCallback(this, m_effectHandler); break;
        case ShaderCallbackKind::Sky: callback = new SkyShaderCallback(this, m_effectHandler); break;
        case ShaderCallbackKind::Transition: callback = new TransitionShaderCallback(m_effectHandler); break;
        case ShaderCallbackKind::Effect: callback = new EffectShaderCallback(this, m_effectHandler); break;
        case ShaderCallbackKind::Line: callback = new LineShaderCallback(this, m_effectHandler); break;
        case ShaderCallbackKind::Image: callback = new ImageShaderCallback(); break;
        case ShaderCallbackKind::Precipitation: callback = new PrecipitationShaderCallback(m_effectHandler); break;
        case ShaderCallbackKind::DebugLine: {
            // Made on every driver; only a driver with the physics debug program uses it.
            irr::IrrlichtDevice* device = getGameDevice();
            callback = new DebugPhysXShaderCallback(device ? device->getVideoDriver() : nullptr,
                                                    device ? sceneManagerOf(device) : nullptr);
            break;
        }
        default: callback = new ShaderCallback(k, lights); break;
        }
        m_callbacks.emplace_back(callback);
    }
    // This needs the finished callback list, as each shader entry stores a raw pointer into it.
    buildShaderLists();

    const Settings* settings = Settings::getInstance();
    m_shaderLevel = settings ? settings->getInt("Graphics_ShaderLevel") : 3;
    // Fixed-function drawing exists only on the driver that has it.
    if (m_shaderLevel == 1 && m_driverType != kDriverD3D9)
        m_shaderLevel = 3;
    // Only level 1, drawing without the object shader, lets transparent materials write depth.
    if (m_gpu)
        m_gpu->setAllowZWriteOnTransparent(m_shaderLevel == 1);
    detectArrayUniformNaming();

    // The named shaders go first because they may find that precompiled programs do not work and
    // clear m_precompiled, which the transition and permutation loads then read.
    loadNamedShaders();
    loadTransitionShaders();
    // The object shader's permutations are built as levels ask for them: the title needs a few
    // of the seventy-three.
    preparePermutations();

    // A word with no entry is not a failure. At level 1 nothing is compiled, and
    // preparePermutations() has already switched both features off.
    auto failed = [this](u32 word) {
        auto it = m_permutationMaterials[0].find(static_cast<s32>(word));
        return it != m_permutationMaterials[0].end() && it->second < 0;
    };
    if (m_effectHandler) {
        if (failed(ShaderFlag::Skinning))
            m_effectHandler->setGpuSkinningEnabled(false);
        if (failed(ShaderFlag::Instancing))
            m_effectHandler->setHardwareInstancingEnabled(false);
    }
}

void ShaderManager::buildShaderLists()
{
    // This size is used only when there is no effect handler to ask.
    u32 width = 1280, height = 720;
    if (m_effectHandler) {
        width = m_effectHandler->getRenderSize().Width;
        height = m_effectHandler->getRenderSize().Height;
    }
    m_namedShaders = buildNamedShaderList(width, height);
    for (ShaderEntry& entry : m_namedShaders)
        entry.callback = callbackFor(entry);
}

video::IShaderConstantSetCallBack* ShaderManager::callbackFor(ShaderEntry& entry)
{
    if (entry.callbackKind == ShaderCallbackKind::Post) {
        // Each post shader has its own callback, kept by index, so its values do not mix with
        // another's. It is made on the first request and reused when the list is built again.
        CallbackRef& post = m_postCallbacks[entry.index];
        if (!post)
            post.reset(new PostShaderCallback());
        return post.get();
    }
    const auto kind = static_cast<std::size_t>(entry.callbackKind);
    // A kind beyond the list gives null, which also covers a list that has not been filled yet.
    return kind < m_callbacks.size() ? m_callbacks[kind].get() : nullptr;
}

void ShaderManager::detectArrayUniformNaming()
{
    // The search is case-sensitive, so the lower-case letters inside a word such as "Corporation"
    // do not count as a match.
    m_materialUniformToggle =
        m_driverType == kDriverOpenGL && m_gpu && m_gpu->vendor().find("ATI") == std::string::npos;
}

ShaderManager::SourceLayout ShaderManager::sourceLayout(bool precompiled) const
{
    // The precompiled argument matters only for the two Direct3D drivers. For Direct3D 11 it
    // changes both the folder and the suffixes; the other cases return one layout for either
    // value.
    switch (m_driverType) {
    case kDriverOpenGL: return {"glsl/", ".vert", ".frag"};
    case kDriverD3D9:
        return precompiled ? SourceLayout{"hlsl/", ".cso", ".cso"} : SourceLayout{"hlsl/", ".hlsl", ".hlsl"};
    case kDriverD3D11:
        return precompiled ? SourceLayout{"hlsl_dx11/", ".xvu", ".xpu"} : SourceLayout{"hlsl/", ".hlsl", ".hlsl"};
    case 9: return {"pssl/", "_vv.sb", "_p.sb"};
    case 10: return {"pssl5/", "_vv.sb", "_p.sb"};
    default: return {"hlsl/", ".hlsl", ".hlsl"};
    }
}

std::string ShaderManager::readText(const std::string& path) const
{
    // A file that cannot be read and a file with no content look the same to callers: both give an
    // empty string.
    std::string text;
    if (!m_gpu || !m_gpu->appendFile(path, text))
        return {};
    return text;
}

void ShaderManager::loadNamedShaders()
{
    m_namedMaterials.clear();
    for (std::size_t k = 0; k < m_namedShaders.size(); ++k) {
        const ShaderEntry& entry = m_namedShaders[k];
        // The physics debug shader exists only for the driver that has the physics debugger.
        if (entry.index == 0 && m_driverType != kDriverD3D9)
            continue;
        const bool precompiledAtStart = m_precompiled;
        int result = -1;
        bool built = false;
        if (m_precompiled) {
            const SourceLayout compiled = sourceLayout(true);
            const std::string base = m_shaderFolder + compiled.folder + entry.name;
            // The pixel file alone decides whether the compiled pair is used. Without it, built
            // stays false and the entry is compiled from source.
            if (m_gpu && m_gpu->fileExists(base + compiled.pixelSuffix)) {
                ShaderProgram program;
                program.vertex = base + compiled.vertexSuffix;
                program.pixel = base + compiled.pixelSuffix;
                program.fromFiles = true;
                program.callback = entry.callback;
                program.baseMaterial = entry.baseMaterial;
                program.userData = entry.flags;
                result = m_gpu->createMaterial(program);
                // Set even when creation failed, so this entry is not tried again from source in
                // the same pass.
                built = true;
            }
        }
        if (!built) {
            const SourceLayout source = sourceLayout(false);
            std::string prelude = "#version 120\n";
            // GLSL wants #version ahead of everything else, so the defines are appended after it
            // and still come before the source that tests them.
            ShaderFlag::appendDefines(static_cast<u32>(entry.flags), prelude);
            if (!entry.defineName.empty())
                prelude += "#define " + entry.defineName + " \r\n";
            if (!entry.extraText.empty())
                prelude += entry.extraText + " \r\n";
            if (m_driverType == kDriverD3D11)
                prelude += "#define USE_DX11 \r\n";
            const std::string base = m_shaderFolder + source.folder + entry.sourceName;
            const std::string vertexFile = readText(base + source.vertexSuffix);
            const std::string pixelFile = readText(base + source.pixelSuffix);
            if (!vertexFile.empty() && m_gpu) {
                ShaderProgram program;
                program.vertex = prelude + vertexFile;
                // Without a pixel file the text stays empty rather than holding just the prelude,
                // so the material is created with a vertex program alone.
                program.pixel = pixelFile.empty() ? std::string() : prelude + pixelFile;
                program.callback = entry.callback;
                program.baseMaterial = entry.baseMaterial;
                program.userData = entry.flags;
                result = m_gpu->createMaterial(program);
            }
        }
        // A failed shader gets no map entry, and getShaderMaterial() then answers -1 for its
        // index.
        if (result < 0)
            logFormat("ERROR: Failed to load shader: %s", entry.name.c_str());
        else
            m_namedMaterials[entry.index] = result;
        // A failure at list position 0 in precompiled mode restarts the whole list from source.
        // This can happen only once, because m_precompiled is false on the second pass.
        if (k == 0 && precompiledAtStart && result < 0) {
            logMessage("Precompiled shaders are not functioning. Switching to compiled at runtime.", ELL_INFORMATION);
            m_precompiled = false;
            m_namedMaterials.clear();
            k = static_cast<std::size_t>(-1); // the loop's step brings it to the first entry
        }
    }
}

void ShaderManager::loadTransitionShaders()
{
    const SourceLayout layout = sourceLayout(m_precompiled);
    m_transitionMaterials[0] = 0;
    for (int type = 1; type < TransitionTypeCount; ++type) {
        // A type whose file is absent keeps 0, while a type whose creation fails stores the -1 it
        // got.
        m_transitionMaterials[type] = 0;
        const std::string base = m_shaderFolder + layout.folder + "Transition_" + transitionName(type);
        if (!m_gpu || !m_gpu->fileExists(base + layout.vertexSuffix))
            continue;
        ShaderProgram program;
        program.vertex = base + layout.vertexSuffix;
        program.pixel = base + layout.pixelSuffix;
        // The programs are always read from files, even with a source layout: on OpenGL the driver
        // is given the .vert and .frag paths and no defines are added.
        program.fromFiles = true;
        program.vertexTarget = ShaderTarget::Vertex20;
        program.pixelTarget = ShaderTarget::Pixel20;
        program.callback =
            m_callbacks.empty() ? nullptr : m_callbacks[static_cast<int>(ShaderCallbackKind::Transition)].get();
        program.baseMaterial = BuiltinMaterial::TransparentAlpha;
        // The types share one callback, and the driver hands this number back to it, so it can
        // tell which transition is being drawn.
        program.userData = type;
        m_transitionMaterials[type] = m_gpu->createMaterial(program);
    }
}

void ShaderManager::loadMainShaderSources()
{
    const SourceLayout layout = sourceLayout(false);
    // Back to 3 on each load, so that a rebuild undoes the drop to 1 made by
    // checkDefaultPermutation().
    m_shaderModel = 3;
    m_mainShaderName = "ShaderPhong";
    if (m_shaderLevel == 2) {
        m_mainShaderName = "ShaderPhongLow";
        // Once cleared here, precompiled loading stays off until init() runs again, even if the
        // level is raised later.
        if (m_driverType == kDriverD3D9)
            m_precompiled = false;
    }
    // The low shader is built for a single light. Otherwise the handler's limit is compiled in, or
    // 3 without a handler.
    const u32 lights = m_shaderLevel == 2 ? 1 : (m_effectHandler ? m_effectHandler->getMaxLightsPerNode() : 3);
    std::string prelude = "#define MAX_LIGHTS_PER_OBJECT " + std::to_string(lights) + "\n";
    if (m_driverType == kDriverD3D11)
        prelude += "#define USE_DX11 \n";
    const std::string base = m_shaderFolder + layout.folder + m_mainShaderName;
    const std::string vertex = readText(base + layout.vertexSuffix);
    const std::string pixel = readText(base + layout.pixelSuffix);
    // A missing file must leave the text empty, not prelude alone, because compilePermutation()
    // takes an empty text as a sign that there is nothing to compile.
    m_mainVertexSource = vertex.empty() ? std::string() : prelude + vertex;
    m_mainPixelSource = pixel.empty() ? std::string() : prelude + pixel;
}

// Builds one flag word for the variant in m_currentVariant, which the caller sets beforehand. It
// tries the precompiled files first, then the source text, and records the result in both maps, a
// failure included. The return value is the material type, or -1.
int ShaderManager::compilePermutation(u32 flags)
{
    // A compile asked for by a frame (a material met for the first time) draws no loading frame
    // in the middle of it.
    if (drawLoadingFrame && !m_compilingOnDemand)
        drawLoadingFrame();
    const int variant = m_currentVariant;
    std::string prelude;
    if (m_driverType == kDriverOpenGL)
        prelude = "#version 120\n#extension GL_EXT_gpu_shader5 : enable\n"
                  "#extension GL_ARB_uniform_buffer_object : enable\n";
    const bool low = m_shaderLevel == 2 && m_driverType != kDriverOpenGL;

    // TransparencyRef wins over Transparency, a silhouette on OpenGL overrides both, and variant 1
    // overrides everything with the blend material.
    int base = BuiltinMaterial::Solid;
    if (flags & ShaderFlag::TransparencyRef)
        base = BuiltinMaterial::AlphaTest;
    else if (flags & ShaderFlag::Transparency)
        base = BuiltinMaterial::TransparentAlpha;
    if (m_driverType == kDriverOpenGL && (flags & ShaderFlag::Silhouette))
        base = BuiltinMaterial::TransparentAlpha;
    if (variant == 1)
        base = BuiltinMaterial::OneTextureBlend;

    ShaderFlag::appendDefines(flags, prelude);
    // Only OpenGL has a separate pixel text. For Direct3D one source holds both entry points, so
    // the vertex text is passed again as the pixel program further down.
    m_lastVertexText = m_mainVertexSource.empty() ? std::string() : prelude + m_mainVertexSource;
    m_lastPixelText =
        m_driverType == kDriverOpenGL && !m_mainPixelSource.empty() ? prelude + m_mainPixelSource : std::string();

    // Each permutation has its own callback. Growing the list moves the references and not the
    // callbacks, so the raw pointer taken next stays valid.
    m_permutationCallbacks.emplace_back(new ObjectShaderCallback(this, m_effectHandler));
    video::IShaderConstantSetCallBack* callback = m_permutationCallbacks.back().get();

    int result = -1;
    // The name also finds the compiled files: flags 5 at level 3 gives ShaderPhong5, which on
    // Direct3D 11 is looked up as ShaderPhong5.xvu and ShaderPhong5.xpu.
    const std::string name = m_mainShaderName + std::to_string(flags);
    ShaderProgram program;
    program.vertexTarget = low ? ShaderTarget::Vertex20 : ShaderTarget::Vertex30;
    program.pixelTarget = low ? ShaderTarget::Pixel20 : ShaderTarget::Pixel30;
    program.callback = callback;
    program.baseMaterial = base;
    program.userData = static_cast<s32>(flags);
    if (m_precompiled && m_gpu) {
        const SourceLayout compiled = sourceLayout(true);
        const std::string path = m_shaderFolder + compiled.folder + name;
        const std::string vertexPath = path + (m_driverType == kDriverD3D11 ? ".xvu" : ".cso");
        if (m_gpu->fileExists(vertexPath)) {
            program.vertex = vertexPath;
            program.pixel = path + (m_driverType == kDriverD3D11 ? ".xpu" : ".cso");
            program.fromFiles = true;
            result = m_gpu->createMaterial(program);
        }
    }
    // A missing main source cannot compile: the empty text fails without troubling the driver.
    if (result < 0 && m_gpu && !m_lastVertexText.empty()) {
        // The program may still hold the paths of a failed precompiled attempt, so the file mark
        // and both strings are set anew.
        program.fromFiles = false;
        program.vertex = m_lastVertexText;
        program.pixel.clear();
        if (m_driverType == kDriverOpenGL)
            program.pixel = m_lastPixelText;
        else if (m_driverType == kDriverD3D9 || m_driverType == kDriverD3D11)
            program.pixel = m_lastVertexText;
        result = m_gpu->createMaterial(program);
    }
    // A failure is stored as well, which keeps ensurePermutation() from compiling the same broken
    // word at every request.
    m_permutationMaterials[variant][static_cast<s32>(flags)] = result;
    m_permutationFlags[variant][result] = static_cast<s32>(flags);
    if (result > 1 && m_gpu)
        m_gpu->nameMaterialRenderer(result, name);

    // The same program without the point and spot light loop, for objects without those lights
    // (the low shader's loop is of a fixed length and has no such build).
    if (result >= kFirstShaderMaterial && m_driverType == kDriverOpenGL && m_shaderLevel != 2
        && !m_lastPixelText.empty()) {
        auto* bareCallback = new ObjectShaderCallback(this, m_effectHandler);
        bareCallback->standFor(result);
        m_permutationCallbacks.emplace_back(bareCallback);
        // The precompiled branch is not taken on OpenGL, so the program still holds the vertex
        // text and the targets from above; only the callback and the pixel text differ for the
        // twin.
        program.callback = bareCallback;
        program.pixel = prelude + "#define NO_POINT_LIGHTS\n" + m_mainPixelSource;
        const int twin = m_gpu->createMaterial(program);
        if (twin >= kFirstShaderMaterial) {
            // The table is indexed by the full material's type and padded with 0 for "no twin": a
            // first result of 40 grows it to 41 entries.
            if (m_noLightsMaterials.size() <= static_cast<std::size_t>(result))
                m_noLightsMaterials.resize(static_cast<std::size_t>(result) + 1, 0);
            m_noLightsMaterials[static_cast<std::size_t>(result)] = twin;
            // The twin maps back to the same flags, so flag lookups and restoreEngineMaterial()
            // treat it like the full material. It is left out of the flags-to-material map, so
            // getMaterialType() does not hand it out.
            m_permutationFlags[variant][twin] = static_cast<s32>(flags);
            m_gpu->nameMaterialRenderer(twin, name + "NoLights");
        }
    }
    return result;
}

video::E_MATERIAL_TYPE ShaderManager::noLightsMaterialType(video::E_MATERIAL_TYPE type) const
{
    // A type without a twin comes back unchanged, and so does a negative one, which becomes an
    // index far beyond the table.
    const auto index = static_cast<std::size_t>(type);
    return index < m_noLightsMaterials.size() && m_noLightsMaterials[index] > 0
               ? static_cast<video::E_MATERIAL_TYPE>(m_noLightsMaterials[index])
               : type;
}

video::E_MATERIAL_TYPE ShaderManager::drawnMaterialType(video::E_MATERIAL_TYPE type) const
{
    const video::E_MATERIAL_TYPE twin = noLightsMaterialType(type);
    // The lights are counted only for materials that have a twin to switch to.
    if (twin == type)
        return type;
    return ObjectShaderCallback::drawnLightCount(this, m_effectHandler) == 0 ? twin : type;
}

// Builds both variants in full and turns on-demand building off, so a word without an entry
// afterwards goes straight to the fall-back in getMaterialType().
void ShaderManager::compileAllPermutations()
{
    loadMainShaderSources();
    m_permutationsOnDemand = false;
    if (m_shaderLevel != 1) {
        for (int variant = 0; variant < 2; ++variant) {
            m_currentVariant = variant;
            for (u32 flags : permutationFlagWords(variant))
                compilePermutation(flags);
        }
        checkDefaultPermutation();
    }
    m_currentVariant = 0;
    // Tested after the compile because checkDefaultPermutation() may just have lowered the level
    // to 1, and neither feature can work without the object shader.
    if (m_shaderModel < 2 || m_shaderLevel == 1)
        switchEffectFeatures(false, false);
}

void ShaderManager::preparePermutations()
{
    loadMainShaderSources();
    // From here on ensurePermutation() may compile a word at its first request.
    m_permutationsOnDemand = true;
    if (m_shaderLevel != 1) {
        // The plain word at once, for the fall-back to stand on; skinning and instancing too, so
        // that a driver that cannot build them has those features off before any level asks.
        m_currentVariant = 0;
        for (u32 flags : {0u, static_cast<u32>(ShaderFlag::Skinning), static_cast<u32>(ShaderFlag::Instancing)})
            compilePermutation(flags);
        checkDefaultPermutation();
    }
    m_currentVariant = 0;
    if (m_shaderModel < 2 || m_shaderLevel == 1)
        switchEffectFeatures(false, false);
}

void ShaderManager::ensurePermutation(u32 flags, int variant) const
{
    if (!m_permutationsOnDemand || variant < 0 || variant > 1)
        return;
    // An entry of -1 also ends the request here, so each word is tried once until the maps are
    // cleared.
    if (m_permutationMaterials[variant].count(static_cast<s32>(flags)))
        return;
    // Only words listed for the variant are built. An unlisted combination gets no entry, and
    // getMaterialType() falls back for it.
    const std::vector<u32>& words = permutationFlagWords(variant);
    if (std::find(words.begin(), words.end(), flags) == words.end())
        return;
    // Asking for a material type is const to the callers, but the first ask builds it.
    auto* self = const_cast<ShaderManager*>(this);
    // compilePermutation() reads the variant from the member, so the former value is kept and put
    // back afterwards. The on-demand mark is raised for the same span to hold back the loading
    // frame.
    const int previousVariant = self->m_currentVariant;
    self->m_currentVariant = variant;
    self->m_compilingOnDemand = true;
    self->compilePermutation(flags);
    self->m_compilingOnDemand = false;
    self->m_currentVariant = previousVariant;
}

void ShaderManager::checkDefaultPermutation()
{
    auto it = m_permutationMaterials[0].find(0);
    // Only a stored failure of word 0 counts; other permutations may fail without lowering the
    // level.
    if (it == m_permutationMaterials[0].end() || it->second >= 0)
        return;
    // Either value alone makes getMaterialType() return engine materials; the level also stops
    // further compiling in preparePermutations().
    m_shaderModel = 1;
    m_shaderLevel = 1;
    logMessage("Warning: the default object shader failed; drawing without shaders", ELL_WARNING);
    if (m_driverType == kDriverD3D9 && requestOpenGlRestart)
        requestOpenGlRestart();
}

void ShaderManager::switchEffectFeatures(bool skinning, bool instancing)
{
    if (!m_effectHandler)
        return;
    m_effectHandler->setGpuSkinningEnabled(skinning);
    m_effectHandler->setHardwareInstancingEnabled(instancing);
}

void ShaderManager::setShaderLevel(int level)
{
    m_shaderLevel = level == 1 && m_driverType != kDriverD3D9 ? 3 : level;
    if (m_gpu)
        m_gpu->setAllowZWriteOnTransparent(m_shaderLevel == 1);
    // This comes before the rebuild, because preparePermutations() turns both features off again
    // if the plain shader fails.
    switchEffectFeatures(m_shaderLevel != 1, m_shaderLevel != 1);
    if (level != 1) {
        // The old materials are forgotten so that each word is compiled anew for the new level.
        // The maps from material to flags stay, so a node still carrying an old type can be traced
        // back to its word.
        for (auto& materials : m_permutationMaterials)
            materials.clear();
        m_noLightsMaterials.clear();
        preparePermutations();
    }
}

video::E_MATERIAL_TYPE ShaderManager::getMaterialType(u32 flags, int variant, bool useFallback) const
{
    // Without the object shader the flags choose an engine material directly, and TransparencyRef
    // is tested before Lightmap.
    if (m_shaderModel < 2 || m_shaderLevel == 1) {
        if (flags & ShaderFlag::TransparencyRef)
            return video::EMT_TRANSPARENT_ALPHA_CHANNEL;
        return flags & ShaderFlag::Lightmap ? video::EMT_LIGHTMAP : video::EMT_SOLID;
    }
    // As an unsigned value -1 becomes huge, so one comparison rejects negative variants as well as
    // those above 1.
    if (static_cast<u32>(variant) > 1)
        return video::EMT_SOLID;
    ensurePermutation(flags, variant);
    const auto& materials = m_permutationMaterials[variant];
    auto it = materials.find(static_cast<s32>(flags));
    // Only types above 0 count as built: -1 is a failure and 0 is the engine's solid material.
    if (it != materials.end() && it->second > 0)
        return static_cast<video::E_MATERIAL_TYPE>(it->second);
    // A caller that passes false can tell that the exact word is missing, since it gets the solid
    // type and not the plain shader.
    if (!useFallback)
        return video::EMT_SOLID;
    // The fall-back is word 0 of the same variant, so a failed lightmap word draws with the plain
    // object shader if that one was built.
    it = materials.find(0);
    return it != materials.end() && it->second > 0 ? static_cast<video::E_MATERIAL_TYPE>(it->second) : video::EMT_SOLID;
}

int ShaderManager::getShaderMaterial(int index) const
{
    if (index < 0 || index >= NamedShaderCount)
        return -1;
    auto it = m_namedMaterials.find(index);
    return it == m_namedMaterials.end() ? -1 : it->second;
}

int ShaderManager::getDepthMaterialForFlags(u32 flags) const
{
    return getShaderMaterial(RenderLists::depthVariant(flags));
}

u32 ShaderManager::getFlagsForMaterial(int materialType) const
{
    // Shader materials are looked up in variant 0 only; a type not found there reports no flags.
    if (materialType >= kFirstShaderMaterial) {
        auto it = m_permutationFlags[0].find(materialType);
        return it == m_permutationFlags[0].end() ? 0u : static_cast<u32>(it->second);
    }
    if (materialType == BuiltinMaterial::Solid)
        return 0;
    if (materialType == BuiltinMaterial::TransparentAddColour || materialType == BuiltinMaterial::TransparentAlpha
        || materialType == BuiltinMaterial::OneTextureBlend)
        return 1;
    // For the remaining engine types the renderer itself is asked, and the answer is 1 for
    // transparent and 0 for opaque. Without a gpu it is 0.
    return m_gpu && m_gpu->isMaterialTransparent(materialType) ? 1u : 0u;
}

int ShaderManager::getTransitionMaterial(int type) const
{
    // A type out of range gives 0, the same value as a type with no file.
    return type >= 0 && type < TransitionTypeCount ? m_transitionMaterials[type] : 0;
}

PostShaderCallback* ShaderManager::getPostShaderCallback(int index) const
{
    auto it = m_postCallbacks.find(index);
    // The cast holds because callbackFor() alone fills this map, and it stores nothing but
    // PostShaderCallback objects.
    return it == m_postCallbacks.end() ? nullptr : static_cast<PostShaderCallback*>(it->second.get());
}

void ShaderManager::applyObjectShader(scene::ISceneNode* node) const
{
    if (!node)
        return;
    // With read-only materials the node draws with the mesh's own, which other nodes may share, so
    // they must not be changed on behalf of one node.
    const bool sharedMaterials =
        node->getType() == scene::ESNT_MESH && static_cast<scene::IMeshSceneNode*>(node)->isReadOnlyMaterials();
    // Nodes that draw with their mesh's materials hand those to the driver.
    giveDrawnTextureMatrices(node);
    // Running this twice changes nothing more: a material already swapped has a type of 24 or
    // above, which matches none of the built-in types tested here.
    if (!sharedMaterials) {
        for (u32 i = 0; i < node->getMaterialCount(); ++i) {
            video::SMaterial& material = node->getMaterial(i);
            u32 flags = 0;
            if (material.MaterialType == BuiltinMaterial::TransparentAddColour) {
                // The engine's additive material adds the texture's colour whatever its alpha, so a
                // glow texture (one colour, a radial alpha) shows as a square. Drawn by the object
                // shader's blend variant, the colour is added in the measure of its alpha.
                const video::E_MATERIAL_TYPE type = getMaterialType(0, 1, false);
                // A smaller type means that the blend variant was not built, and the engine's
                // additive material is then kept with its parameter untouched.
                if (type >= kFirstShaderMaterial) {
                    material.MaterialType = type;
                    material.MaterialTypeParam =
                        video::pack_textureBlendFunc(video::EBF_SRC_ALPHA, video::EBF_ONE, video::EMFN_MODULATE_1X,
                                                     video::EAS_TEXTURE | video::EAS_VERTEX_COLOR);
                }
            } else if (objectFlagsForBuiltin(material.MaterialType, flags)) {
                const video::E_MATERIAL_TYPE type = getMaterialType(flags, 0, true);
                // Nothing compiled: the engine's own material stays.
                if (type >= kFirstShaderMaterial)
                    material.MaterialType = type;
            }
        }
    }
    // Children are visited even when this node's own materials were skipped as shared.
    for (scene::ISceneNode* child : node->getChildren())
        applyObjectShader(child);
}

// Undoes the swap made by applyObjectShader() by looking the type up in the material-to-flags
// maps. Engine types, and shader types found in neither map such as the named shaders, are left as
// they are.
void ShaderManager::restoreEngineMaterial(video::SMaterial& material) const
{
    const s32 type = material.MaterialType;
    if (type < kFirstShaderMaterial)
        return;
    // The blend variant stands in for the engine's additive material only.
    if (m_permutationFlags[1].count(type)) {
        material.MaterialType = static_cast<video::E_MATERIAL_TYPE>(BuiltinMaterial::TransparentAddColour);
        // The parameter held the packed blend function that applyObjectShader() set, which has no
        // meaning for the additive material.
        material.MaterialTypeParam = 0.0f;
        return;
    }
    // Only the base is recovered: a word with Transparency and Skinning comes back as
    // TransparentAlpha. Twins without point lights are found here too.
    const auto it = m_permutationFlags[0].find(type);
    if (it != m_permutationFlags[0].end())
        material.MaterialType =
            static_cast<video::E_MATERIAL_TYPE>(builtinForObjectFlags(static_cast<u32>(it->second)));
}
