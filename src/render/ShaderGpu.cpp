/*
 * Carries out the shader manager's requests on the real Irrlicht device: reading source files,
 * creating materials from program texts or files, and asking about or naming material renderers.
 * Failures come back as false or -1, not as exceptions, and the material methods accept such a
 * negative type again without passing it to the driver.
 */
#include "render/ShaderGpu.h"

#include "core/DeviceAccess.h"
#include "core/util/FileUtils.h"

#include <IFileSystem.h>
#include <IGPUProgrammingServices.h>
#include <IMaterialRenderer.h>
#include <IReadFile.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

using namespace irr;

namespace {

// Shader sources are small texts; anything larger is not one of ours.
constexpr std::size_t kMaxShaderFile = 1u << 20;

// Both pointers are borrowed: nothing here grabs or drops them, so the device has to outlive this
// object.
class EngineShaderGpu final : public ShaderGpu
{
public:
    explicit EngineShaderGpu(IrrlichtDevice* device) : m_device(device), m_driver(device->getVideoDriver()) {}

    int driverType() const override { return m_driver->getDriverType(); }
    std::string vendor() const override { return m_driver->getVendorInfo().c_str(); }

    bool appendFile(const std::string& path, std::string& text) override
    {
        // The opened reader belongs to this method and is dropped once, whether or not the read
        // succeeds.
        io::IReadFile* file = m_device->getFileSystem()->createAndOpenFile(path.c_str());
        if (!file)
            return false;
        // The bytes go into a string of their own first, so a failed or oversized read adds
        // nothing to the caller's text.
        std::string bytes;
        const bool ok = readWholeFile(file, bytes, kMaxShaderFile, "shader");
        file->drop();
        if (ok)
            text += bytes;
        return ok;
    }

    bool fileExists(const std::string& path) override { return m_device->getFileSystem()->existFile(path.c_str()); }

    int createMaterial(const ShaderProgram& p) override
    {
        video::IGPUProgrammingServices* gpu = m_driver->getGPUProgrammingServices();
        // A driver without GPU programming services gives the same -1 as a failed compile, so
        // callers need a single test.
        if (!gpu)
            return -1;
        const auto vt = static_cast<video::E_VERTEX_SHADER_TYPE>(p.vertexTarget);
        const auto pt = static_cast<video::E_PIXEL_SHADER_TYPE>(p.pixelTarget);
        const auto base = static_cast<video::E_MATERIAL_TYPE>(p.baseMaterial);
        // Here the two strings are paths that the driver opens itself; below they are the program
        // texts. The entry points are vertexMain and pixelMain either way.
        if (p.fromFiles)
            return gpu->addHighLevelShaderMaterialFromFiles(
                p.vertex.c_str(), "vertexMain", vt, p.pixel.c_str(), "pixelMain", pt, "", "main", video::EGST_GS_4_0,
                scene::EPT_TRIANGLES, scene::EPT_TRIANGLE_STRIP, 0, p.callback, base, p.userData);
        // An empty pixel text is passed as null, which asks for a material without a pixel
        // program.
        return gpu->addHighLevelShaderMaterial(p.vertex.c_str(), "vertexMain", vt,
                                               p.pixel.empty() ? nullptr : p.pixel.c_str(), "pixelMain", pt, nullptr,
                                               "main", video::EGST_GS_4_0, scene::EPT_TRIANGLES,
                                               scene::EPT_TRIANGLE_STRIP, 0, p.callback, base, p.userData);
    }

    void nameMaterialRenderer(int materialType, const std::string& name) override
    {
        if (materialType >= 0)
            m_driver->setMaterialRendererName(materialType, name.c_str());
    }

    bool isMaterialTransparent(int materialType) override
    {
        // The sign is tested before the cast, because -1 as u32 would be a huge index. A type
        // without a renderer counts as opaque.
        video::IMaterialRenderer* renderer =
            materialType >= 0 ? m_driver->getMaterialRenderer(static_cast<u32>(materialType)) : nullptr;
        return renderer && renderer->isTransparent();
    }

    void setAllowZWriteOnTransparent(bool allow) override
    {
        sceneManagerOf(m_device)->getParameters()->setAttribute(scene::ALLOW_ZWRITE_ON_TRANSPARENT, allow);
    }

private:
    IrrlichtDevice* m_device;
    video::IVideoDriver* m_driver;
};

} // namespace

std::unique_ptr<ShaderGpu> createEngineShaderGpu(IrrlichtDevice* device)
{
    // Checked before construction, since the constructor and the methods use device and driver
    // without testing them.
    if (!device || !device->getVideoDriver())
        return nullptr;
    return std::make_unique<EngineShaderGpu>(device);
}
