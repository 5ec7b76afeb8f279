/*
 * Answers whether a texture has transparency, from its DDS file where there is one and otherwise
 * from its colour format. Answers for DDS paths are kept in one unlocked map shared by both public
 * functions, until forgetTextureAlpha empties it.
 */
#include "content/texture/TextureAlpha.h"

#include "content/texture/DdsDecoder.h"
#include "core/util/ColorFormat.h"
#include "core/util/FileUtils.h"

#include <IFileSystem.h>
#include <IReadFile.h>
#include <ITexture.h>

#include <map>
#include <string>

using namespace irr;

namespace {

std::map<std::string, bool>& knownFiles()
{
    static std::map<std::string, bool> files;
    return files;
}

bool isDdsName(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".dds";
}

} // namespace

bool textureFileHasAlpha(io::IFileSystem* files, video::ITexture* texture)
{
    if (!texture)
        return false;
    const std::string path = texture->getName().getPath().c_str();
    if (!files || !isDdsName(path))
        return colorFormatHasAlpha(texture->getColorFormat());
    auto known = knownFiles().find(path);
    if (known != knownFiles().end())
        return known->second;
    // Stands as the answer if the file is missing, unreadable or refused by the decoder.
    bool alpha = colorFormatHasAlpha(texture->getColorFormat());
    if (io::IReadFile* file = files->existFile(path.c_str()) ? files->createAndOpenFile(path.c_str()) : nullptr) {
        // The same bound the loader keeps: no real DDS file is larger.
        constexpr std::size_t MaxDdsBytes = std::size_t(1) << 30;
        std::string bytes;
        DecodedImage image;
        // The whole file is decoded because a header cannot tell for DXT1, where transparency
        // shows only in the blocks.
        if (readWholeFile(file, bytes, MaxDdsBytes, "DDS image")
            && decodeDds(bytes.data(), bytes.size(), path.c_str(), image))
            alpha = image.format == video::ECF_A8R8G8B8;
        file->drop();
    }
    // The fallback is remembered too, so a failed file is not tried again on each call.
    knownFiles()[path] = alpha;
    return alpha;
}

void forgetTextureAlpha() { knownFiles().clear(); }
