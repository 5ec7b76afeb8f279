#pragma once

#include <irrTypes.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace irr::io {
class IFileSystem;
}
namespace irr::video {
class IImage;
class ITexture;
class IVideoDriver;
} // namespace irr::video

struct DecodedImage;

// The textures that load on a job thread. A request made on the main thread for a DDS file the
// driver does not hold yet makes, under the file's name, a texture of the file's size showing
// the placeholder, and marks it due; the WorkerPool decodes the file on queue 1 and hands the
// pixels back here on the main thread, which writes them into that same texture object, so
// every material that took it shows the real image from then on.
class TextureRegistry
{
public:
    static constexpr const char* kPlaceholder = "Content/Models/Editor/ThreadedPlaceholder.dds";

    TextureRegistry(irr::video::IVideoDriver* driver, irr::io::IFileSystem* fileSystem);
    ~TextureRegistry();
    TextureRegistry(const TextureRegistry&) = delete;
    TextureRegistry& operator=(const TextureRegistry&) = delete;

    // Main thread. Textures the driver holds already, and files other than DDS (whose size is
    // not known without decoding them), load at once as the driver loads them. A DDS file whose
    // header the decoder refuses, or that is too short for the image it declares, gives null.
    irr::video::ITexture* request(const std::string& name);
    // Main thread: the due textures in request order, each with its file's absolute path.
    void takeDue(std::vector<std::pair<irr::video::ITexture*, std::string>>& out);
    // Main thread: writes the decoded pixels into the texture and marks it ready.
    void finish(irr::video::ITexture* texture, const DecodedImage& image);
    // Main thread: the file could not be decoded after all; the texture keeps the placeholder's
    // pixels and is ready, so nothing waits on it for ever.
    void abandon(irr::video::ITexture* texture);
    // Any thread. Textures this registry did not make are always ready.
    bool isReady(irr::video::ITexture* texture);

private:
    // Stops tracking a texture, finished or abandoned, and lets go of the registry's hold.
    void forget(irr::video::ITexture* texture);

    struct Entry
    {
        irr::u32 order = 0; // request order while due, 0 once taken
        std::string filePath;
    };

    irr::video::IVideoDriver* m_driver;
    irr::io::IFileSystem* m_fileSystem;
    irr::video::IImage* m_placeholder = nullptr; // the stand-in's pixels; dropped with the registry
    irr::u32 m_nextOrder = 1;
    std::mutex m_mutex; // guards m_entries, whose ready flags job threads poll
    // Each texture is grabbed while listed here, so a key never dangles.
    std::map<irr::video::ITexture*, Entry> m_entries;
};
