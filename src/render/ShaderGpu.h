#pragma once

// What the shader manager asks of the video driver: files, compilation and material renderers.
// The engine-backed form talks to the device; tests put a fake in its place.

#include <irrTypes.h>

#include <memory>
#include <string>

namespace irr {
class IrrlichtDevice;
namespace video {
class IShaderConstantSetCallBack;
}
} // namespace irr

// Shader-target values of the engine's creation call.
namespace ShaderTarget {
constexpr int Vertex20 = 1;
constexpr int Vertex30 = 3;
constexpr int Pixel20 = 4;
constexpr int Pixel30 = 7;
} // namespace ShaderTarget

struct ShaderProgram
{
    // Program texts, or (fromFiles) the paths of the two files.
    std::string vertex;
    std::string pixel;
    bool fromFiles = false;
    int vertexTarget = ShaderTarget::Vertex30;
    int pixelTarget = ShaderTarget::Pixel30;
    irr::video::IShaderConstantSetCallBack* callback = nullptr;
    int baseMaterial = 0;
    irr::s32 userData = 0;
};

class ShaderGpu
{
public:
    virtual ~ShaderGpu() = default;
    virtual int driverType() const = 0;
    virtual std::string vendor() const = 0;
    // The whole file appended to text; false (text untouched) when it cannot be opened.
    virtual bool appendFile(const std::string& path, std::string& text) = 0;
    virtual bool fileExists(const std::string& path) = 0;
    // A material type of 0 or more, -1 on failure.
    virtual int createMaterial(const ShaderProgram& program) = 0;
    virtual void nameMaterialRenderer(int materialType, const std::string& name) = 0;
    virtual bool isMaterialTransparent(int materialType) = 0;
    virtual void setAllowZWriteOnTransparent(bool allow) = 0;
};

// The engine-backed form; null when the device has no video driver.
std::unique_ptr<ShaderGpu> createEngineShaderGpu(irr::IrrlichtDevice* device);
