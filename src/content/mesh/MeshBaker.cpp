/*
 * Bakes the source meshes under "Content" in two passes over one file list. The first pass loads
 * each resident's body with its parts, matches their normals and holds a reference to each, so
 * that the second pass gets the same corrected objects back from the engine's mesh cache. The
 * second pass loads each source that needs a cache, resolves its textures, encodes it, writes the
 * result and evicts the mesh if nothing else holds it. Both passes load through loadBakeMesh, and
 * both must run while the binary cache is switched off.
 */
#include "content/mesh/MeshBaker.h"

#include "content/mesh/BinaryMeshLoader.h"
#include "content/mesh/BinaryMeshWriter.h"
#include "content/mesh/SourceMeshCheck.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "core/util/TransformUtils.h"

#include <IAnimatedMesh.h>
#include <IMeshCache.h>
#include <ISceneManager.h>
#include <ITexture.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

using namespace irr;

namespace {

// Searched for with ".x" appended, so "Tavro.x" starts a seam pass and "TavroHat.x" does not. Only
// whether some name matches counts, so the order is free.
constexpr std::array<const char*, 15> kResidents = {"Tavro",   "Quendle",  "Marnetta", "Hodrick", "Pimsey",
                                                    "Lorabel", "Bastock",  "Durvan",   "Kelpin",  "Virna",
                                                    "Oswy",    "Perrinet", "Tolleth",  "Grindle", "Player"};
// One of these words anywhere in the path, folder names included, keeps a file from being treated
// as a body.
constexpr std::array<const char*, 16> kBodyPartWords = {
    "Nose",         "TeethRight",    "TeethLeft",    "UpperArmRight", "UpperArmLeft", "LowerArmRight",
    "LowerArmLeft", "UpperLegRight", "UpperLegLeft", "LowerLegRight", "LowerLegLeft", "Head",
    "HornRight",    "HornLeft",      "Body",         "Invalid"};
// Suffixes put between the resident's name and ".x": "Tavro.x" leads to "TavroNose.x". Their order
// is also the order in which the parts are paired in matchSeamNormals.
constexpr std::array<const char*, 15> kLimbs = {"Nose",      "RTopIncisor", "RUpperCanine", "RLowerCanine", "RUpperArm",
                                                "LUpperArm", "RLowerArm",   "LLowerArm",    "RUpperLeg",    "LUpperLeg",
                                                "RLowerLeg", "LLowerLeg",   "Hat",          "RHorn",        "Horn"};
// Used twice: as words that rule a path out as a body, and as suffixes that lead from a body to
// its patch files.
constexpr std::array<const char*, 12> kPatches = {"RArmPatch",        "LArmPatch",        "RUpperElbowPatch",
                                                  "LUpperElbowPatch", "RLowerElbowPatch", "LLowerElbowPatch",
                                                  "RUpperKneePatch",  "LUpperKneePatch",  "RLowerKneePatch",
                                                  "LLowerKneePatch",  "RHipPatch",        "LHipPatch"};

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

std::string lowerCase(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // plain char can give for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Spaces are dropped, empty pieces are skipped and null counts as an empty list: "x, OBJ,,dae"
// gives "x", "obj" and "dae".
std::vector<std::string> splitExtensions(const char* extensions)
{
    std::vector<std::string> parts;
    std::string current;
    for (const char* c = extensions ? extensions : "";; ++c) {
        // The terminator is treated like a comma, so the last piece is stored before the loop
        // ends.
        if (*c == ',' || *c == '\0') {
            if (!current.empty())
                parts.push_back(lowerCase(current));
            current.clear();
            if (*c == '\0')
                break;
        } else if (*c != ' ') {
            current += *c;
        }
    }
    return parts;
}

// Names are built from prefix and not from onDisk, so the results keep the caller's spelling of
// the folder and use forward slashes on every platform.
void walk(const std::filesystem::path& onDisk, const std::string& prefix, const std::vector<std::string>& extensions,
          std::vector<std::string>& out)
{
    std::error_code error;
    std::vector<std::filesystem::directory_entry> entries;
    // The error_code forms do not throw: a folder that cannot be opened yields no entries, and one
    // that fails midway yields those read so far.
    for (std::filesystem::directory_iterator it(onDisk, error), end; !error && it != end; it.increment(error))
        entries.push_back(*it);
    // Directory iteration has no specified order; sorting by name makes the list, and with it the
    // bake and its log, repeatable.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        // The status is that of the link itself, so a link to a folder is not a directory here. It
        // reaches is_regular_file below, which follows links: a link to a file is accepted there
        // and a link to a folder is refused.
        const std::filesystem::file_status status = entry.symlink_status(error);
        if (error)
            continue;
        if (std::filesystem::is_directory(status)) {
            if (name.find('.') == std::string::npos)
                walk(entry.path(), prefix + "/" + name, extensions, out);
            continue;
        }
        // Only the text after the last dot counts, so "a.b.X" has the extension "x".
        const size_t dot = name.rfind('.');
        if (dot == std::string::npos || !entry.is_regular_file(error))
            continue;
        const std::string extension = lowerCase(name.substr(dot + 1));
        if (std::find(extensions.begin(), extensions.end(), extension) != extensions.end())
            out.push_back(prefix + "/" + name);
    }
}

// The search resumes behind the inserted text. Otherwise replacing ".x" by "Nose.x" would find the
// new ".x" again and never end. For the same reason from must not be empty.
std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Body parts of a resident are separate files; where they meet the body, their vertices take
// the body's normals so that no lighting seam shows. The meshes keep an extra reference, so
// the write pass finds them, corrected, in the engine's mesh cache.
void matchSeamNormals(scene::ISceneManager* sceneManager, const std::string& path, std::vector<scene::IMesh*>& held)
{
    if (!contains(path, "Models/Blorvin/") || !contains(path, ".x") || contains(path, "Animation"))
        return;
    const char* resident = nullptr;
    for (const char* name : kResidents)
        if (contains(path, (std::string(name) + ".x").c_str())) {
            resident = name;
            break;
        }
    if (!resident)
        return;
    for (const char* word : kBodyPartWords)
        if (contains(path, word))
            return;
    for (const char* word : kPatches)
        if (contains(path, word))
            return;

    // The body comes first when it loads; if it does not, the parts are still matched among
    // themselves.
    std::vector<scene::IMesh*> meshes;
    if (scene::IAnimatedMesh* body = loadBakeMesh(sceneManager, path)) {
        body->grab();
        held.push_back(body);
        meshes.push_back(body);
    }
    auto addPart = [&](const char* part) {
        const std::string partPath = replaceAll(path, ".x", std::string(part) + ".x");
        // Few residents need have every part, so a missing file is passed over here, before
        // loadBakeMesh would log it as an error.
        if (!fileExists(partPath.c_str()))
            return;
        if (scene::IAnimatedMesh* mesh = loadBakeMesh(sceneManager, partPath)) {
            mesh->grab();
            held.push_back(mesh);
            meshes.push_back(mesh);
            pinMeshTextures(mesh);
        }
    };
    for (const char* limb : kLimbs)
        addPart(limb);
    for (const char* patch : kPatches)
        addPart(patch);
    // Visits each pair once with the earlier mesh as first argument. With a body and two parts the
    // pairs are (0,1), (0,2), (1,2), so the body meets every part before the parts meet each
    // other.
    for (size_t i = 0; i < meshes.size(); ++i)
        for (size_t j = i + 1; j < meshes.size(); ++j)
            if (meshes[i] != meshes[j])
                copyMatchingNormals(meshes[i], meshes[j]);
}

// The cache stores texture names: they must name the textures that sit beside the mesh, not
// wherever the source's loader happened to find a file of that name.
void resolveTexturesBesideMesh(scene::IMesh* mesh, const std::string& path, const MeshTextureResolver& resolve)
{
    if (!resolve)
        return;
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
        // A reference, so what the resolver changes is what encodeMesh later reads from the
        // buffer.
        video::SMaterial& material = mesh->getMeshBuffer(b)->getMaterial();
        video::ITexture* previous = material.getTexture(0);
        if (!previous)
            continue;
        // Reduced to the bare file name, with either kind of slash: "Content/Textures/A.dds"
        // becomes "A.dds".
        std::string name = previous->getName().getPath().c_str();
        const size_t slash = name.find_last_of("/\\");
        if (slash != std::string::npos)
            name.erase(0, slash + 1);
        resolve(material, path, name);
        if (!material.getTexture(0))
            material.setTexture(0, previous);
    }
}

} // namespace

// Appends to out without clearing it. The folder is used as the prefix as it stands, so it should
// come without a closing slash: "Content" gives "Content/a.x".
void collectFilesByExtension(const char* extensions, const std::string& folder, std::vector<std::string>& out)
{
    const std::vector<std::string> wanted = splitExtensions(extensions);
    if (wanted.empty() || folder.empty())
        return;
    walk(std::filesystem::path(folder), folder, wanted, out);
}

// The pointer is borrowed from the engine's mesh cache: a caller that needs the mesh beyond its
// removal from there must grab it.
scene::IAnimatedMesh* loadBakeMesh(scene::ISceneManager* sceneManager, const std::string& path)
{
    if (!sceneManager)
        return nullptr;
    // The engine tries its loaders from the last registered on, keeps the first mesh built in
    // its mesh cache and logs either "Loaded mesh" or why it could not.
    if (!checkSourceMesh(sceneManager->getFileSystem(), path))
        return nullptr;
    scene::IAnimatedMesh* mesh = sceneManager->getMesh(path.c_str());
    if (!mesh)
        logFormat("ERROR: Could not bake the mesh %s: no loader could read it", path.c_str());
    return mesh;
}

// The grabs have no matching drop, which is what keeps the textures alive. Each further call on
// the same mesh adds two more references per occupied layer.
void pinMeshTextures(scene::IMesh* mesh)
{
    if (!mesh)
        return;
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
        const video::SMaterial& material = mesh->getMeshBuffer(b)->getMaterial();
        for (u32 layer = 0; layer < video::MATERIAL_MAX_TEXTURES; ++layer)
            if (video::ITexture* texture = material.getTexture(layer)) {
                texture->grab();
                texture->grab();
            }
    }
}

// Each source found adds to exactly one of skipped, failed and written, so the three add up to the
// number of sources. A null scene manager returns the counts untouched.
ToolCounts bakeMeshCaches(scene::ISceneManager* sceneManager, bool all, const MeshTextureResolver& resolveTextures)
{
    ToolCounts counts;
    if (!sceneManager)
        return counts;
    std::vector<std::string> sources;
    collectFilesByExtension("x,obj,dae,fbx", "Content", sources);

    setBinaryMeshCacheEnabled(false);
    // The seam pass holds what it corrected until the bake is over.
    std::vector<scene::IMesh*> held;
    // Runs over the whole list whatever caches exist: if only "TavroHat.x" lacks its cache, the
    // body must still be loaded to give it the right normals.
    for (const std::string& source : sources)
        matchSeamNormals(sceneManager, source, held);

    BinaryMeshWriter writer(sceneManager);
    std::error_code error;
    for (const std::string& source : sources) {
        // "Content/A.x" gets "Content/A.xcache", whose extension is not in the list above, so a
        // cache is not picked up as a source.
        const std::string cache = source + "cache";
        // Only existence is tested: a cache older than its source is skipped too, unless all is
        // set.
        if (!all && std::filesystem::exists(cache, error)) {
            ++counts.skipped;
            continue;
        }
        scene::IAnimatedMesh* mesh = loadBakeMesh(sceneManager, source);
        if (!mesh) {
            ++counts.failed;
            continue;
        }
        resolveTexturesBesideMesh(mesh, source, resolveTextures);
        std::string bytes;
        // A failed encode or write leaves the old cache as it was and is not announced.
        if (!writer.encodeMesh(mesh, cache, bytes)) {
            logFormat("ERROR: Could not encode the mesh %s for its cache", source.c_str());
            ++counts.failed;
        } else if (writeFileAtomically(cache, bytes, "mesh cache")) {
            logFormat("....Writing Binary Mesh: %s", cache.c_str());
            ++counts.written;
        } else {
            ++counts.failed;
        }
        // Meshes of the seam pass hold an extra reference and stay cached with their normals.
        if (mesh->getReferenceCount() == 1)
            sceneManager->getMeshCache()->removeMesh(mesh);
    }
    // Switched on whatever the setting was before the call.
    setBinaryMeshCacheEnabled(true);
    // Gives back one reference per entry. A mesh grabbed twice is listed twice, so grabs and drops
    // balance.
    for (scene::IMesh* mesh : held)
        mesh->drop();
    return counts;
}
