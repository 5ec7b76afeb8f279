/*
 * Stands between a scene manager and the device's video driver so that materials can be exchanged
 * on their way to being drawn. setMaterial is the one driver call with work of its own: it may
 * give the material another type, on the shader manager's answer, and then hands on a private
 * copy. The wrapped driver holds the state, so both objects show the same textures, transforms and
 * targets. Calls the wrapped driver makes on itself do not come back through this class and miss
 * the exchange. createSceneManagerOnSceneDriver builds the pair and settles ownership.
 */
#include "render/SceneDriver.h"

#include "core/util/MaterialMatrices.h"
#include "render/ShaderManager.h"

#include <ISceneManager.h>
#include <IrrlichtDevice.h>

namespace irr::scene {
// The engine's own factory of scene managers, exported by the library though no header
// declares it; the device makes its scene manager with it.
ISceneManager* createSceneManager(video::IVideoDriver* driver, io::IFileSystem* fs, gui::ICursorControl* cc,
                                  gui::IGUIEnvironment* gui);
} // namespace irr::scene

using namespace irr;
using namespace irr::video;

// The driver must not be null: it is grabbed at once, without a check. The reference taken here
// keeps it alive for as long as this object forwards to it.
SceneDriver::SceneDriver(IVideoDriver* driver) : m_driver(driver)
{
    m_driver->grab(); // dropped in the destructor
    // Done once here, so that the reused copy has its texture matrices before the first
    // setMaterial.
    giveTextureMatrices(m_material);
}

SceneDriver::~SceneDriver() { m_driver->drop(); }

// Two conditions let the caller's material through untouched: its type is already the drawn one
// and it has texture matrices. Otherwise it is copied into m_material, which is reused from call
// to call, and the copy is set. The caller's material is const and keeps its own type, so the
// question is asked afresh the next time it is set.
void SceneDriver::setMaterial(const SMaterial& material)
{
    // With no shader manager answering for scene draws, the type stays as given and only the
    // matrices decide whether a copy is needed.
    const ShaderManager* shaders = ShaderManager::sceneDrawShaders();
    const E_MATERIAL_TYPE type = shaders ? shaders->drawnMaterialType(material.MaterialType) : material.MaterialType;
    if (type == material.MaterialType && hasTextureMatrices(material)) {
        m_driver->setMaterial(material);
        return;
    }
    copyMaterialKeepingMatrices(m_material, material);
    // Must follow the copy, which brings the caller's type along. If type 30 is drawn as 34, say,
    // the driver sees 34 here and the caller's material still says 30.
    m_material.MaterialType = type;
    m_driver->setMaterial(m_material);
}

// The rest goes on to the device's driver as it is.
bool SceneDriver::beginScene(bool backBuffer, bool zBuffer, SColor color, const SExposedVideoData& videoData,
                             core::rect<s32>* sourceRect)
{
    return m_driver->beginScene(backBuffer, zBuffer, color, videoData, sourceRect);
}
bool SceneDriver::endScene() { return m_driver->endScene(); }
bool SceneDriver::queryFeature(E_VIDEO_DRIVER_FEATURE feature) const { return m_driver->queryFeature(feature); }
void SceneDriver::disableFeature(E_VIDEO_DRIVER_FEATURE feature, bool flag) { m_driver->disableFeature(feature, flag); }
const io::IAttributes& SceneDriver::getDriverAttributes() const { return m_driver->getDriverAttributes(); }
bool SceneDriver::checkDriverReset() { return m_driver->checkDriverReset(); }
void SceneDriver::setTransform(E_TRANSFORMATION_STATE state, const core::matrix4& mat)
{
    m_driver->setTransform(state, mat);
}
// A reference into the wrapped driver's state and not a snapshot: copy the matrix before changing
// the transform if the old one is to be put back.
const core::matrix4& SceneDriver::getTransform(E_TRANSFORMATION_STATE state) const
{
    return m_driver->getTransform(state);
}
u32 SceneDriver::getImageLoaderCount() const { return m_driver->getImageLoaderCount(); }
IImageLoader* SceneDriver::getImageLoader(u32 n) { return m_driver->getImageLoader(n); }
u32 SceneDriver::getImageWriterCount() const { return m_driver->getImageWriterCount(); }
IImageWriter* SceneDriver::getImageWriter(u32 n) { return m_driver->getImageWriter(n); }
// Textures are looked up and kept by the wrapped driver, so a file loaded through either object
// gives the same texture.
ITexture* SceneDriver::getTexture(const io::path& filename) { return m_driver->getTexture(filename); }
ITexture* SceneDriver::getTexture(io::IReadFile* file) { return m_driver->getTexture(file); }
// The index counts in the wrapped driver's list and holds only until textures are added, renamed
// or removed there.
ITexture* SceneDriver::getTextureByIndex(u32 index) { return m_driver->getTextureByIndex(index); }
u32 SceneDriver::getTextureCount() const { return m_driver->getTextureCount(); }
void SceneDriver::renameTexture(ITexture* texture, const io::path& newName)
{
    m_driver->renameTexture(texture, newName);
}
ITexture* SceneDriver::addTexture(const core::dimension2d<u32>& size, const io::path& name, ECOLOR_FORMAT format)
{
    return m_driver->addTexture(size, name, format);
}
ITexture* SceneDriver::addTexture(const io::path& name, IImage* image, void* mipmapData)
{
    return m_driver->addTexture(name, image, mipmapData);
}
ITexture* SceneDriver::addRenderTargetTexture(const core::dimension2d<u32>& size, const io::path& name,
                                              const ECOLOR_FORMAT format)
{
    return m_driver->addRenderTargetTexture(size, name, format);
}
void SceneDriver::removeTexture(ITexture* texture) { m_driver->removeTexture(texture); }
// Clears the shared store: textures that were loaded through the device's driver itself go too,
// not only those asked for here.
void SceneDriver::removeAllTextures() { m_driver->removeAllTextures(); }
void SceneDriver::removeHardwareBuffer(const scene::IMeshBuffer* mb) { m_driver->removeHardwareBuffer(mb); }
void SceneDriver::removeAllHardwareBuffers() { m_driver->removeAllHardwareBuffers(); }
void SceneDriver::addOcclusionQuery(scene::ISceneNode* node, const scene::IMesh* mesh)
{
    m_driver->addOcclusionQuery(node, mesh);
}
void SceneDriver::removeOcclusionQuery(scene::ISceneNode* node) { m_driver->removeOcclusionQuery(node); }
void SceneDriver::removeAllOcclusionQueries() { m_driver->removeAllOcclusionQueries(); }
// The query's own drawing happens inside the wrapped driver, so the material it sets for that does
// not pass through setMaterial above.
void SceneDriver::runOcclusionQuery(scene::ISceneNode* node, bool visible)
{
    m_driver->runOcclusionQuery(node, visible);
}
void SceneDriver::runAllOcclusionQueries(bool visible) { m_driver->runAllOcclusionQueries(visible); }
void SceneDriver::updateOcclusionQuery(scene::ISceneNode* node, bool block)
{
    m_driver->updateOcclusionQuery(node, block);
}
void SceneDriver::updateAllOcclusionQueries(bool block) { m_driver->updateAllOcclusionQueries(block); }
u32 SceneDriver::getOcclusionQueryResult(scene::ISceneNode* node) const
{
    return m_driver->getOcclusionQueryResult(node);
}
void SceneDriver::makeColorKeyTexture(video::ITexture* texture, video::SColor color, bool zeroTexels) const
{
    m_driver->makeColorKeyTexture(texture, color, zeroTexels);
}
void SceneDriver::makeColorKeyTexture(video::ITexture* texture, core::position2d<s32> colorKeyPixelPos,
                                      bool zeroTexels) const
{
    m_driver->makeColorKeyTexture(texture, colorKeyPixelPos, zeroTexels);
}
void SceneDriver::makeNormalMapTexture(video::ITexture* texture, f32 amplitude) const
{
    m_driver->makeNormalMapTexture(texture, amplitude);
}
// The three overloads differ in the first argument alone. The two switches after it have the same
// type, so a swap of target and depth clearing would compile unnoticed.
bool SceneDriver::setRenderTarget(video::ITexture* texture, bool clearBackBuffer, bool clearZBuffer, SColor color)
{
    return m_driver->setRenderTarget(texture, clearBackBuffer, clearZBuffer, color);
}
bool SceneDriver::setRenderTarget(E_RENDER_TARGET target, bool clearTarget, bool clearZBuffer, SColor color)
{
    return m_driver->setRenderTarget(target, clearTarget, clearZBuffer, color);
}
bool SceneDriver::setRenderTarget(const core::array<video::IRenderTarget>& texture, bool clearBackBuffer,
                                  bool clearZBuffer, SColor color)
{
    return m_driver->setRenderTarget(texture, clearBackBuffer, clearZBuffer, color);
}
void SceneDriver::setViewPort(const core::rect<s32>& area) { m_driver->setViewPort(area); }
const core::rect<s32>& SceneDriver::getViewPort() const { return m_driver->getViewPort(); }
// primCount counts primitives and not indices: a quad as a triangle list has 6 indices and a count
// of 2. The untyped pointers are read by vType and iType, so these must match the data.
void SceneDriver::drawVertexPrimitiveList(const void* vertices, u32 vertexCount, const void* indexList, u32 primCount,
                                          E_VERTEX_TYPE vType, scene::E_PRIMITIVE_TYPE pType, E_INDEX_TYPE iType)
{
    m_driver->drawVertexPrimitiveList(vertices, vertexCount, indexList, primCount, vType, pType, iType);
}
void SceneDriver::draw2DVertexPrimitiveList(const void* vertices, u32 vertexCount, const void* indexList, u32 primCount,
                                            E_VERTEX_TYPE vType, scene::E_PRIMITIVE_TYPE pType, E_INDEX_TYPE iType)
{
    m_driver->draw2DVertexPrimitiveList(vertices, vertexCount, indexList, primCount, vType, pType, iType);
}
void SceneDriver::draw3DLine(const core::vector3df& start, const core::vector3df& end, SColor color)
{
    m_driver->draw3DLine(start, end, color);
}
void SceneDriver::draw3DTriangle(const core::triangle3df& triangle, SColor color)
{
    m_driver->draw3DTriangle(triangle, color);
}
void SceneDriver::draw3DBox(const core::aabbox3d<f32>& box, SColor color) { m_driver->draw3DBox(box, color); }
// 2D drawing uses materials the wrapped driver sets up itself, so the type exchange in setMaterial
// has no part in it.
void SceneDriver::draw2DImage(const video::ITexture* texture, const core::position2d<s32>& destPos)
{
    m_driver->draw2DImage(texture, destPos);
}
void SceneDriver::draw2DImage(const video::ITexture* texture, const core::position2d<s32>& destPos,
                              const core::rect<s32>& sourceRect, const core::rect<s32>* clipRect, SColor color,
                              bool useAlphaChannelOfTexture)
{
    m_driver->draw2DImage(texture, destPos, sourceRect, clipRect, color, useAlphaChannelOfTexture);
}
// indices selects entries of sourceRects, so 2, 0, 2 draws the third rectangle twice. The other
// batch overload pairs positions and rectangles one to one instead.
void SceneDriver::draw2DImageBatch(const video::ITexture* texture, const core::position2d<s32>& pos,
                                   const core::array<core::rect<s32>>& sourceRects, const core::array<s32>& indices,
                                   s32 kerningWidth, const core::rect<s32>* clipRect, SColor color,
                                   bool useAlphaChannelOfTexture)
{
    m_driver->draw2DImageBatch(texture, pos, sourceRects, indices, kerningWidth, clipRect, color,
                               useAlphaChannelOfTexture);
}
void SceneDriver::draw2DImageBatch(const video::ITexture* texture, const core::array<core::position2d<s32>>& positions,
                                   const core::array<core::rect<s32>>& sourceRects, const core::rect<s32>* clipRect,
                                   SColor color, bool useAlphaChannelOfTexture)
{
    m_driver->draw2DImageBatch(texture, positions, sourceRects, clipRect, color, useAlphaChannelOfTexture);
}
void SceneDriver::draw2DImage(const video::ITexture* texture, const core::rect<s32>& destRect,
                              const core::rect<s32>& sourceRect, const core::rect<s32>* clipRect,
                              const video::SColor* const colors, bool useAlphaChannelOfTexture)
{
    m_driver->draw2DImage(texture, destRect, sourceRect, clipRect, colors, useAlphaChannelOfTexture);
}
void SceneDriver::draw2DRectangle(SColor color, const core::rect<s32>& pos, const core::rect<s32>* clip)
{
    m_driver->draw2DRectangle(color, pos, clip);
}
// Four colours of one type: left up, right up, left down, right down. This order must be kept,
// since an exchange would compile and only show as a wrong gradient.
void SceneDriver::draw2DRectangle(const core::rect<s32>& pos, SColor colorLeftUp, SColor colorRightUp,
                                  SColor colorLeftDown, SColor colorRightDown, const core::rect<s32>* clip)
{
    m_driver->draw2DRectangle(pos, colorLeftUp, colorRightUp, colorLeftDown, colorRightDown, clip);
}
void SceneDriver::draw2DRectangleOutline(const core::recti& pos, SColor color)
{
    m_driver->draw2DRectangleOutline(pos, color);
}
void SceneDriver::draw2DLine(const core::position2d<s32>& start, const core::position2d<s32>& end, SColor color)
{
    m_driver->draw2DLine(start, end, color);
}
void SceneDriver::drawPixel(u32 x, u32 y, const SColor& color) { m_driver->drawPixel(x, y, color); }
void SceneDriver::draw2DPolygon(core::position2d<s32> center, f32 radius, video::SColor color, s32 vertexCount)
{
    m_driver->draw2DPolygon(center, radius, color, vertexCount);
}
void SceneDriver::drawStencilShadowVolume(const core::array<core::vector3df>& triangles, bool zfail,
                                          u32 debugDataVisible)
{
    m_driver->drawStencilShadowVolume(triangles, zfail, debugDataVisible);
}
void SceneDriver::drawStencilShadow(bool clearStencilBuffer, video::SColor leftUpEdge, video::SColor rightUpEdge,
                                    video::SColor leftDownEdge, video::SColor rightDownEdge)
{
    m_driver->drawStencilShadow(clearStencilBuffer, leftUpEdge, rightUpEdge, leftDownEdge, rightDownEdge);
}
// Draws with the material and transform in force in the wrapped driver. A material set straight on
// the device's driver is drawn with its own type, because only setMaterial of this class exchanges
// it.
void SceneDriver::drawMeshBuffer(const scene::IMeshBuffer* mb) { m_driver->drawMeshBuffer(mb); }
void SceneDriver::drawMeshBufferNormals(const scene::IMeshBuffer* mb, f32 length, SColor color)
{
    m_driver->drawMeshBufferNormals(mb, length, color);
}
void SceneDriver::setFog(SColor color, E_FOG_TYPE fogType, f32 start, f32 end, f32 density, bool pixelFog,
                         bool rangeFog)
{
    m_driver->setFog(color, fogType, start, end, density, pixelFog, rangeFog);
}
// All seven arguments are outputs: references filled by the wrapped driver, whose previous
// contents are lost.
void SceneDriver::getFog(SColor& color, E_FOG_TYPE& fogType, f32& start, f32& end, f32& density, bool& pixelFog,
                         bool& rangeFog)
{
    m_driver->getFog(color, fogType, start, end, density, pixelFog, rangeFog);
}
ECOLOR_FORMAT SceneDriver::getColorFormat() const { return m_driver->getColorFormat(); }
const core::dimension2d<u32>& SceneDriver::getScreenSize() const { return m_driver->getScreenSize(); }
const core::dimension2d<u32>& SceneDriver::getCurrentRenderTargetSize() const
{
    return m_driver->getCurrentRenderTargetSize();
}
s32 SceneDriver::getFPS() const { return m_driver->getFPS(); }
u32 SceneDriver::getPrimitiveCountDrawn(u32 mode) const { return m_driver->getPrimitiveCountDrawn(mode); }
// Lights are held by the wrapped driver, so this also removes those added on it directly. Indices
// from addDynamicLight mean nothing afterwards.
void SceneDriver::deleteAllDynamicLights() { m_driver->deleteAllDynamicLights(); }
s32 SceneDriver::addDynamicLight(const SLight& light) { return m_driver->addDynamicLight(light); }
u32 SceneDriver::getMaximalDynamicLightAmount() const { return m_driver->getMaximalDynamicLightAmount(); }
u32 SceneDriver::getDynamicLightCount() const { return m_driver->getDynamicLightCount(); }
const SLight& SceneDriver::getDynamicLight(u32 idx) const { return m_driver->getDynamicLight(idx); }
void SceneDriver::turnLightOn(s32 lightIndex, bool turnOn) { m_driver->turnLightOn(lightIndex, turnOn); }
const wchar_t* SceneDriver::getName() const { return m_driver->getName(); }
void SceneDriver::addExternalImageLoader(IImageLoader* loader) { m_driver->addExternalImageLoader(loader); }
void SceneDriver::addExternalImageWriter(IImageWriter* writer) { m_driver->addExternalImageWriter(writer); }
u32 SceneDriver::getMaximalPrimitiveCount() const { return m_driver->getMaximalPrimitiveCount(); }
// The flag stays set in the shared driver and applies to textures created later through either
// object. Code that wants it for one load reads it with getTextureCreationFlag first and puts it
// back.
void SceneDriver::setTextureCreationFlag(E_TEXTURE_CREATION_FLAG flag, bool enabled)
{
    m_driver->setTextureCreationFlag(flag, enabled);
}
bool SceneDriver::getTextureCreationFlag(E_TEXTURE_CREATION_FLAG flag) const
{
    return m_driver->getTextureCreationFlag(flag);
}
// Images from the create methods come with a reference that belongs to the caller, who drops it;
// nothing is kept here.
IImage* SceneDriver::createImageFromFile(const io::path& filename) { return m_driver->createImageFromFile(filename); }
IImage* SceneDriver::createImageFromFile(io::IReadFile* file) { return m_driver->createImageFromFile(file); }
bool SceneDriver::writeImageToFile(IImage* image, const io::path& filename, u32 param)
{
    return m_driver->writeImageToFile(image, filename, param);
}
bool SceneDriver::writeImageToFile(IImage* image, io::IWriteFile* file, u32 param)
{
    return m_driver->writeImageToFile(image, file, param);
}
// ownForeignMemory lets the image use data in place, and deleteMemory says whether the image frees
// it at the end. Both are bool, so they must keep this order, or the memory could be freed twice
// or not at all.
IImage* SceneDriver::createImageFromData(ECOLOR_FORMAT format, const core::dimension2d<u32>& size, void* data,
                                         bool ownForeignMemory, bool deleteMemory)
{
    return m_driver->createImageFromData(format, size, data, ownForeignMemory, deleteMemory);
}
IImage* SceneDriver::createImage(ECOLOR_FORMAT format, const core::dimension2d<u32>& size)
{
    return m_driver->createImage(format, size);
}
// The engine still declares its two old image copies; they are passed on like the rest.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
IImage* SceneDriver::createImage(ECOLOR_FORMAT format, IImage* imageToCopy)
{
    return m_driver->createImage(format, imageToCopy);
}
IImage* SceneDriver::createImage(IImage* imageToCopy, const core::position2d<s32>& pos,
                                 const core::dimension2d<u32>& size)
{
    return m_driver->createImage(imageToCopy, pos, size);
}
#pragma GCC diagnostic pop
IImage* SceneDriver::createImage(ITexture* texture, const core::position2d<s32>& pos,
                                 const core::dimension2d<u32>& size)
{
    return m_driver->createImage(texture, pos, size);
}
void SceneDriver::OnResize(const core::dimension2d<u32>& size) { m_driver->OnResize(size); }
// The returned number is the material type to put in an SMaterial. It is counted in the wrapped
// driver, so materials may use it with either object, though setMaterial may still exchange it for
// another when drawing here.
s32 SceneDriver::addMaterialRenderer(IMaterialRenderer* renderer, const c8* name)
{
    return m_driver->addMaterialRenderer(renderer, name);
}
// idx is looked up as given, without the exchange setMaterial makes: asking with a material's type
// finds the renderer of that type and not of the one it would be drawn with.
IMaterialRenderer* SceneDriver::getMaterialRenderer(u32 idx) { return m_driver->getMaterialRenderer(idx); }
u32 SceneDriver::getMaterialRendererCount() const { return m_driver->getMaterialRendererCount(); }
const c8* SceneDriver::getMaterialRendererName(u32 idx) const { return m_driver->getMaterialRendererName(idx); }
void SceneDriver::setMaterialRendererName(s32 idx, const c8* name) { m_driver->setMaterialRendererName(idx, name); }
io::IAttributes* SceneDriver::createAttributesFromMaterial(const video::SMaterial& material,
                                                           io::SAttributeReadWriteOptions* options)
{
    return m_driver->createAttributesFromMaterial(material, options);
}
void SceneDriver::fillMaterialStructureFromAttributes(video::SMaterial& outMaterial, io::IAttributes* attributes)
{
    m_driver->fillMaterialStructureFromAttributes(outMaterial, attributes);
}
const SExposedVideoData& SceneDriver::getExposedVideoData() { return m_driver->getExposedVideoData(); }
// Answers for the wrapped driver, so checks such as the one for EDT_OPENGL work here too. It does
// not tell the class of this object: a cast to the engine's own OpenGL driver class would be
// invalid on it.
E_DRIVER_TYPE SceneDriver::getDriverType() const { return m_driver->getDriverType(); }
IGPUProgrammingServices* SceneDriver::getGPUProgrammingServices() { return m_driver->getGPUProgrammingServices(); }
scene::IMeshManipulator* SceneDriver::getMeshManipulator() { return m_driver->getMeshManipulator(); }
void SceneDriver::clearZBuffer() { m_driver->clearZBuffer(); }
IImage* SceneDriver::createScreenShot(video::ECOLOR_FORMAT format, video::E_RENDER_TARGET target)
{
    return m_driver->createScreenShot(format, target);
}
video::ITexture* SceneDriver::findTexture(const io::path& filename) { return m_driver->findTexture(filename); }
bool SceneDriver::setClipPlane(u32 index, const core::plane3df& plane, bool enable)
{
    return m_driver->setClipPlane(index, plane, enable);
}
void SceneDriver::enableClipPlane(u32 index, bool enable) { m_driver->enableClipPlane(index, enable); }
void SceneDriver::setMinHardwareBufferVertexCount(u32 count) { m_driver->setMinHardwareBufferVertexCount(count); }
// A reference into the wrapped driver: what is written there takes effect within it, so a material
// type forced this way is not passed through the exchange in setMaterial.
SOverrideMaterial& SceneDriver::getOverrideMaterial() { return m_driver->getOverrideMaterial(); }
SMaterial& SceneDriver::getMaterial2D() { return m_driver->getMaterial2D(); }
void SceneDriver::enableMaterial2D(bool enable) { m_driver->enableMaterial2D(enable); }
core::stringc SceneDriver::getVendorInfo() { return m_driver->getVendorInfo(); }
void SceneDriver::setAmbientLight(const SColorf& color) { m_driver->setAmbientLight(color); }
void SceneDriver::setAllowZWriteOnTransparent(bool flag) { m_driver->setAllowZWriteOnTransparent(flag); }
core::dimension2du SceneDriver::getMaxTextureSize() const { return m_driver->getMaxTextureSize(); }
void SceneDriver::convertColor(const void* sP, ECOLOR_FORMAT sF, s32 sN, void* dP, ECOLOR_FORMAT dF) const
{
    m_driver->convertColor(sP, sF, sN, dP, dF);
}

// Returns a new scene manager that draws through its own SceneDriver, or null without a device or
// a video driver. The caller holds the manager's reference and drops it. When the manager goes, it
// releases the wrapper, which in turn releases its hold on the device's driver.
scene::ISceneManager* createSceneManagerOnSceneDriver(IrrlichtDevice* device)
{
    if (!device || !device->getVideoDriver())
        return nullptr;
    // The count starts at 1 and the manager's grab makes it 2; the drop below takes it back to 1.
    // Dropping before the manager is made would bring it to 0 and delete the wrapper.
    auto* driver = new SceneDriver(device->getVideoDriver());
    scene::ISceneManager* manager = scene::createSceneManager(driver, device->getFileSystem(),
                                                              device->getCursorControl(), device->getGUIEnvironment());
    driver->drop(); // the scene manager keeps the only reference
    return manager;
}
