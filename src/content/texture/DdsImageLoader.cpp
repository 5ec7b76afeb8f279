#include "content/texture/DdsImageLoader.h"

#include "content/texture/DdsDecoder.h"
#include "core/DeviceAccess.h"
#include "core/util/FileUtils.h"

#include <IFileArchive.h>
#include <IFileList.h>
#include <IFileSystem.h>
#include <IImage.h>
#include <IReadFile.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <cstring>
#include <string>

namespace {
// A 16384 x 16384 image of four bytes per pixel and its header: no real DDS file is larger.
constexpr std::size_t kMaxDdsFileBytes = std::size_t(1) << 30;

bool hasDdsExtension(const irr::io::path& filename)
{
    const irr::s32 dot = filename.findLast('.');
    if (dot < 0)
        return false;
    irr::io::path extension = filename.subString(static_cast<irr::u32>(dot), filename.size());
    extension.make_lower();
    return extension == ".dds";
}

// A ".dds" file as the engine opens it, passed through unchanged until our loader refuses it;
// from then on it reads as zeros, which none of the engine's other readers takes for an image
// when the driver goes on to guess the file's format from its first bytes.
class GuardedDdsFile final : public irr::io::IReadFile
{
public:
    explicit GuardedDdsFile(irr::io::IReadFile* file) : m_file(file) {}
    ~GuardedDdsFile() override { m_file->drop(); }

    irr::s32 read(void* buffer, irr::u32 sizeToRead) override
    {
        if (!m_refused)
            return m_file->read(buffer, sizeToRead);
        std::memset(buffer, 0, sizeToRead);
        return static_cast<irr::s32>(sizeToRead);
    }
    bool seek(long finalPos, bool relativeMovement) override { return m_file->seek(finalPos, relativeMovement); }
    long getSize() const override { return m_file->getSize(); }
    long getPos() const override { return m_file->getPos(); }
    const irr::io::path& getFileName() const override { return m_file->getFileName(); }

    void refuse() { m_refused = true; }

private:
    irr::io::IReadFile* m_file;
    bool m_refused = false;
};

// Put in front of every other archive: opens each ".dds" file through the rest of the file
// system (archives, then the disk) and hands it out guarded. Everything else it leaves to them.
class DdsGuardArchive final : public irr::io::IFileArchive
{
public:
    explicit DdsGuardArchive(irr::io::IFileSystem* fileSystem)
        : m_fileSystem(fileSystem), m_files(fileSystem->createEmptyFileList("", true, true))
    {}
    ~DdsGuardArchive() override
    {
        if (m_files)
            m_files->drop();
    }

    irr::io::IReadFile* createAndOpenFile(const irr::io::path& filename) override
    {
        // The file system asks this archive first again from inside the call below.
        thread_local bool opening = false;
        if (opening || !hasDdsExtension(filename))
            return nullptr;
        opening = true;
        irr::io::IReadFile* file = m_fileSystem->createAndOpenFile(filename);
        opening = false;
        return file ? new GuardedDdsFile(file) : nullptr;
    }
    irr::io::IReadFile* createAndOpenFile(irr::u32) override { return nullptr; }
    const irr::io::IFileList* getFileList() const override { return m_files; }

private:
    irr::io::IFileSystem* m_fileSystem;
    irr::io::IFileList* m_files;
};

} // namespace

bool DdsImageLoader::isALoadableFileExtension(const irr::io::path& filename) const { return hasDdsExtension(filename); }

bool DdsImageLoader::isALoadableFileFormat(irr::io::IReadFile* file) const
{
    if (!file)
        return false;
    char magic[4] = {};
    const long start = file->getPos();
    const bool ok = file->read(magic, 4) == 4 && std::memcmp(magic, "DDS ", 4) == 0;
    file->seek(start);
    return ok;
}

irr::video::IImage* DdsImageLoader::loadImage(irr::io::IReadFile* file) const
{
    if (!file)
        return nullptr;
    std::string bytes;
    DecodedImage decoded;
    const std::string name = file->getFileName().c_str();
    if (readWholeFile(file, bytes, kMaxDdsFileBytes, "DDS image")
        && decodeDds(bytes.data(), bytes.size(), name.c_str(), decoded))
        return createImage(m_driver, decoded);
    // Refused: a file named as DDS is ours to read or no one's.
    if (auto* guarded = dynamic_cast<GuardedDdsFile*>(file))
        guarded->refuse();
    return nullptr;
}

irr::video::IImage* DdsImageLoader::createImage(irr::video::IVideoDriver* driver, const DecodedImage& decoded)
{
    if (!driver || decoded.width == 0 || decoded.height == 0)
        return nullptr;
    irr::video::IImage* image = driver->createImage(decoded.format, {decoded.width, decoded.height});
    if (!image)
        return nullptr;
    const irr::u32 rowBytes = decoded.width * (decoded.format == irr::video::ECF_A8R8G8B8 ? 4u : 3u);
    auto* target = static_cast<irr::u8*>(image->lock());
    for (irr::u32 y = 0; y < decoded.height; ++y)
        std::memcpy(target + static_cast<std::size_t>(y) * image->getPitch(),
                    decoded.pixels.data() + static_cast<std::size_t>(y) * rowBytes, rowBytes);
    image->unlock();
    return image;
}

void registerDdsImageLoader(irr::video::IVideoDriver* driver)
{
    if (!driver)
        return;
    auto* loader = new DdsImageLoader(driver);
    driver->addExternalImageLoader(loader);
    loader->drop(); // the driver keeps the only reference
    // The guard goes on the current device's file system when that device owns this driver.
    if (irr::IrrlichtDevice* device = getGameDevice(); device && device->getVideoDriver() == driver)
        guardDdsFiles(device->getFileSystem());
}

void guardDdsFiles(irr::io::IFileSystem* fileSystem)
{
    if (!fileSystem)
        return;
    for (irr::u32 i = 0; i < fileSystem->getFileArchiveCount(); ++i)
        if (dynamic_cast<DdsGuardArchive*>(fileSystem->getFileArchive(i)))
            return;
    auto* guard = new DdsGuardArchive(fileSystem);
    // The file system takes over the reference it is given (it drops each archive when it goes)
    // without grabbing its own.
    if (!fileSystem->addFileArchive(guard)) {
        guard->drop();
        return;
    }
    const irr::u32 last = fileSystem->getFileArchiveCount() - 1;
    fileSystem->moveFileArchive(last, -static_cast<irr::s32>(last));
}
