/*
 * Puts a thin layer between a scene manager and the device's video driver, so that materials can
 * be adjusted on their way through. The scene manager sees an ordinary IVideoDriver; transforms,
 * materials and geometry arrive here in turn and end up in the wrapped driver, which does the
 * drawing. Textures, transforms, render targets, lights and material renderers live in that driver
 * alone, so a change made through either object is seen through both. This layer's own state is
 * the reference to the driver and one kept material, reused from call to call.
 */
#pragma once

#include <IVideoDriver.h>
#include <SMaterial.h>

namespace irr {
// Declaring the two engine classes is enough, since this header only passes pointers to them; code
// that calls into them needs their own headers.
class IrrlichtDevice;
namespace scene {
class ISceneManager;
} // namespace scene
} // namespace irr

// The driver the game's scene manager draws through: every call goes on to the device's own
// driver, except a material whose layers lack texture matrices. The engine's OpenGL driver
// copies each material it is handed into its own and then asks that copy for its layers'
// matrices through the writable getter, so a material without them frees the copy's matrices
// and makes them again: four allocations every time. The scene manager hands it such a
// material at the start of every scene it draws. Here such a material is copied into one kept
// material whose layers already have their matrices, and that one is handed on instead.
// The object shader's materials go on as the build the drawn node needs (ShaderManager::
// drawnMaterialType), by the same kept material.
class SceneDriver : public irr::video::IVideoDriver
{
public:
    // Holds a reference to driver while it lives.
    explicit SceneDriver(irr::video::IVideoDriver* driver);
    // Runs when the last reference is dropped, as the base is reference counted, and gives back
    // the reference held on the wrapped driver. Owners call drop() and not delete.
    ~SceneDriver() override;
    // A copy would hold the same driver pointer without a counted reference of its own, and its
    // end would drop one reference too many, so copying is ruled out.
    SceneDriver(const SceneDriver&) = delete;
    SceneDriver& operator=(const SceneDriver&) = delete;

    // The engine's driver interface: all of it goes on to the device's driver as it is, but
    // setMaterial.
    bool beginScene(bool backBuffer, bool zBuffer, irr::video::SColor color,
                    const irr::video::SExposedVideoData& videoData, irr::core::rect<irr::s32>* sourceRect) override;
    // Closes what beginScene opened. Both go to the one wrapped driver, so a frame opened through
    // the device's driver can be drawn into through this one, but it is to be closed once, through
    // either.
    bool endScene() override;
    bool queryFeature(irr::video::E_VIDEO_DRIVER_FEATURE feature) const override;
    void disableFeature(irr::video::E_VIDEO_DRIVER_FEATURE feature, bool flag) override;
    const irr::io::IAttributes& getDriverAttributes() const override;
    bool checkDriverReset() override;
    void setTransform(irr::video::E_TRANSFORMATION_STATE state, const irr::core::matrix4& mat) override;
    // Hands back a reference into the wrapped driver's state, not a snapshot. To put a transform
    // back later, copy the matrix by value before the next setTransform for that state.
    const irr::core::matrix4& getTransform(irr::video::E_TRANSFORMATION_STATE state) const override;
    irr::u32 getImageLoaderCount() const override;
    irr::video::IImageLoader* getImageLoader(irr::u32 n) override;
    irr::u32 getImageWriterCount() const override;
    irr::video::IImageWriter* getImageWriter(irr::u32 n) override;
    // The parameter is const and may be a node's own material, so a changed material type or added
    // matrices go into the kept copy and the node's material stays as it was. A material that
    // needs neither change is passed on directly, without the cost of a copy here.
    void setMaterial(const irr::video::SMaterial& material) override;
    // The texture belongs to the wrapped driver's cache, which both objects share: the caller does
    // not drop it, and a name loaded through one is found again through the other.
    irr::video::ITexture* getTexture(const irr::io::path& filename) override;
    irr::video::ITexture* getTexture(irr::io::IReadFile* file) override;
    // Indices run from 0 to getTextureCount() - 1 and are no lasting handles: adding, renaming or
    // removing a texture can shift them.
    irr::video::ITexture* getTextureByIndex(irr::u32 index) override;
    irr::u32 getTextureCount() const override;
    void renameTexture(irr::video::ITexture* texture, const irr::io::path& newName) override;
    irr::video::ITexture* addTexture(const irr::core::dimension2d<irr::u32>& size, const irr::io::path& name,
                                     irr::video::ECOLOR_FORMAT format) override;
    // Default arguments follow the static type of the pointer. The interface gives mipmapData a
    // default and this override does not, so a call through SceneDriver* has to spell it out while
    // one through IVideoDriver* need not.
    irr::video::ITexture* addTexture(const irr::io::path& name, irr::video::IImage* image, void* mipmapData) override;
    irr::video::ITexture* addRenderTargetTexture(const irr::core::dimension2d<irr::u32>& size,
                                                 const irr::io::path& name,
                                                 const irr::video::ECOLOR_FORMAT format) override;
    // Materials hold plain texture pointers without a reference, the kept one included. After a
    // removal it must not be handed on again until a new material has been copied into it.
    void removeTexture(irr::video::ITexture* texture) override;
    void removeAllTextures() override;
    void removeHardwareBuffer(const irr::scene::IMeshBuffer* mb) override;
    void removeAllHardwareBuffers() override;
    void addOcclusionQuery(irr::scene::ISceneNode* node, const irr::scene::IMesh* mesh) override;
    void removeOcclusionQuery(irr::scene::ISceneNode* node) override;
    void removeAllOcclusionQueries() override;
    // The order matters: a query is added, run, updated and then read. Update fetches the outcome
    // and getOcclusionQueryResult returns the value last fetched; with block false the outcome may
    // not be ready, and the older value stands.
    void runOcclusionQuery(irr::scene::ISceneNode* node, bool visible) override;
    void runAllOcclusionQueries(bool visible) override;
    void updateOcclusionQuery(irr::scene::ISceneNode* node, bool block) override;
    void updateAllOcclusionQueries(bool block) override;
    irr::u32 getOcclusionQueryResult(irr::scene::ISceneNode* node) const override;
    // Const covers the driver only: the texture's own pixels are rewritten, so materials that
    // share the texture show the change too.
    void makeColorKeyTexture(irr::video::ITexture* texture, irr::video::SColor color, bool zeroTexels) const override;
    void makeColorKeyTexture(irr::video::ITexture* texture, irr::core::position2d<irr::s32> colorKeyPixelPos,
                             bool zeroTexels) const override;
    void makeNormalMapTexture(irr::video::ITexture* texture, irr::f32 amplitude) const override;
    // The target stays in force on the wrapped driver until another is set, also for draws made
    // through the device's driver, so code that borrows it has to set the old one again.
    bool setRenderTarget(irr::video::ITexture* texture, bool clearBackBuffer, bool clearZBuffer,
                         irr::video::SColor color) override;
    bool setRenderTarget(irr::video::E_RENDER_TARGET target, bool clearTarget, bool clearZBuffer,
                         irr::video::SColor color) override;
    bool setRenderTarget(const irr::core::array<irr::video::IRenderTarget>& texture, bool clearBackBuffer,
                         bool clearZBuffer, irr::video::SColor color) override;
    void setViewPort(const irr::core::rect<irr::s32>& area) override;
    const irr::core::rect<irr::s32>& getViewPort() const override;
    // primCount counts primitives, not indices: two triangles as a triangle list take six indices
    // and a primCount of 2. iType has to match the real width of the index data, since the untyped
    // pointer tells the driver nothing.
    void drawVertexPrimitiveList(const void* vertices, irr::u32 vertexCount, const void* indexList, irr::u32 primCount,
                                 irr::video::E_VERTEX_TYPE vType, irr::scene::E_PRIMITIVE_TYPE pType,
                                 irr::video::E_INDEX_TYPE iType) override;
    void draw2DVertexPrimitiveList(const void* vertices, irr::u32 vertexCount, const void* indexList,
                                   irr::u32 primCount, irr::video::E_VERTEX_TYPE vType,
                                   irr::scene::E_PRIMITIVE_TYPE pType, irr::video::E_INDEX_TYPE iType) override;
    void draw3DLine(const irr::core::vector3df& start, const irr::core::vector3df& end,
                    irr::video::SColor color) override;
    void draw3DTriangle(const irr::core::triangle3df& triangle, irr::video::SColor color) override;
    // Whatever the wrapped driver does inside such a call stays inside it: a material or transform
    // it sets on itself does not come back through this class.
    void draw3DBox(const irr::core::aabbox3d<irr::f32>& box, irr::video::SColor color) override;
    void draw2DImage(const irr::video::ITexture* texture, const irr::core::position2d<irr::s32>& destPos) override;
    void draw2DImage(const irr::video::ITexture* texture, const irr::core::position2d<irr::s32>& destPos,
                     const irr::core::rect<irr::s32>& sourceRect, const irr::core::rect<irr::s32>* clipRect,
                     irr::video::SColor color, bool useAlphaChannelOfTexture) override;
    // indices picks entries of sourceRects, drawn one after the other from pos on, so each index
    // has to be below sourceRects.size().
    void draw2DImageBatch(const irr::video::ITexture* texture, const irr::core::position2d<irr::s32>& pos,
                          const irr::core::array<irr::core::rect<irr::s32>>& sourceRects,
                          const irr::core::array<irr::s32>& indices, irr::s32 kerningWidth,
                          const irr::core::rect<irr::s32>* clipRect, irr::video::SColor color,
                          bool useAlphaChannelOfTexture) override;
    // Pairs the two arrays by position: entry 2 of positions goes with entry 2 of sourceRects.
    void draw2DImageBatch(const irr::video::ITexture* texture,
                          const irr::core::array<irr::core::position2d<irr::s32>>& positions,
                          const irr::core::array<irr::core::rect<irr::s32>>& sourceRects,
                          const irr::core::rect<irr::s32>* clipRect, irr::video::SColor color,
                          bool useAlphaChannelOfTexture) override;
    // colors points to four values, one for each corner. The pointer carries no length, so a
    // shorter array would be read past its end.
    void draw2DImage(const irr::video::ITexture* texture, const irr::core::rect<irr::s32>& destRect,
                     const irr::core::rect<irr::s32>& sourceRect, const irr::core::rect<irr::s32>* clipRect,
                     const irr::video::SColor* const colors, bool useAlphaChannelOfTexture) override;
    void draw2DRectangle(irr::video::SColor color, const irr::core::rect<irr::s32>& pos,
                         const irr::core::rect<irr::s32>* clip) override;
    void draw2DRectangle(const irr::core::rect<irr::s32>& pos, irr::video::SColor colorLeftUp,
                         irr::video::SColor colorRightUp, irr::video::SColor colorLeftDown,
                         irr::video::SColor colorRightDown, const irr::core::rect<irr::s32>* clip) override;
    void draw2DRectangleOutline(const irr::core::recti& pos, irr::video::SColor color) override;
    void draw2DLine(const irr::core::position2d<irr::s32>& start, const irr::core::position2d<irr::s32>& end,
                    irr::video::SColor color) override;
    void drawPixel(irr::u32 x, irr::u32 y, const irr::video::SColor& color) override;
    void draw2DPolygon(irr::core::position2d<irr::s32> center, irr::f32 radius, irr::video::SColor color,
                       irr::s32 vertexCount) override;
    // A volume only marks the stencil buffer; drawStencilShadow then darkens the marked pixels, so
    // it has to come after the volumes.
    void drawStencilShadowVolume(const irr::core::array<irr::core::vector3df>& triangles, bool zfail,
                                 irr::u32 debugDataVisible) override;
    void drawStencilShadow(bool clearStencilBuffer, irr::video::SColor leftUpEdge, irr::video::SColor rightUpEdge,
                           irr::video::SColor leftDownEdge, irr::video::SColor rightDownEdge) override;
    // Draws with the material last set and does not apply the buffer's own, so setMaterial has to
    // come first. That is why adjusting materials in setMaterial is enough to reach mesh draws.
    void drawMeshBuffer(const irr::scene::IMeshBuffer* mb) override;
    void drawMeshBufferNormals(const irr::scene::IMeshBuffer* mb, irr::f32 length, irr::video::SColor color) override;
    void setFog(irr::video::SColor color, irr::video::E_FOG_TYPE fogType, irr::f32 start, irr::f32 end,
                irr::f32 density, bool pixelFog, bool rangeFog) override;
    void getFog(irr::video::SColor& color, irr::video::E_FOG_TYPE& fogType, irr::f32& start, irr::f32& end,
                irr::f32& density, bool& pixelFog, bool& rangeFog) override;
    irr::video::ECOLOR_FORMAT getColorFormat() const override;
    const irr::core::dimension2d<irr::u32>& getScreenSize() const override;
    const irr::core::dimension2d<irr::u32>& getCurrentRenderTargetSize() const override;
    irr::s32 getFPS() const override;
    irr::u32 getPrimitiveCountDrawn(irr::u32 mode) const override;
    void deleteAllDynamicLights() override;
    // The returned index is what turnLightOn and getDynamicLight take. It means nothing after
    // deleteAllDynamicLights, so it is not to be kept across that call.
    irr::s32 addDynamicLight(const irr::video::SLight& light) override;
    irr::u32 getMaximalDynamicLightAmount() const override;
    irr::u32 getDynamicLightCount() const override;
    const irr::video::SLight& getDynamicLight(irr::u32 idx) const override;
    void turnLightOn(irr::s32 lightIndex, bool turnOn) override;
    const wchar_t* getName() const override;
    void addExternalImageLoader(irr::video::IImageLoader* loader) override;
    void addExternalImageWriter(irr::video::IImageWriter* writer) override;
    irr::u32 getMaximalPrimitiveCount() const override;
    void setTextureCreationFlag(irr::video::E_TEXTURE_CREATION_FLAG flag, bool enabled) override;
    bool getTextureCreationFlag(irr::video::E_TEXTURE_CREATION_FLAG flag) const override;
    // Images, unlike cached textures, are the caller's: what the create functions return is to be
    // dropped after use, and it is null when the file cannot be loaded.
    irr::video::IImage* createImageFromFile(const irr::io::path& filename) override;
    irr::video::IImage* createImageFromFile(irr::io::IReadFile* file) override;
    bool writeImageToFile(irr::video::IImage* image, const irr::io::path& filename, irr::u32 param) override;
    bool writeImageToFile(irr::video::IImage* image, irr::io::IWriteFile* file, irr::u32 param) override;
    // With ownForeignMemory the image works on data itself instead of a copy, so the memory has to
    // live as long as the image; deleteMemory then decides whether the image frees it.
    irr::video::IImage* createImageFromData(irr::video::ECOLOR_FORMAT format,
                                            const irr::core::dimension2d<irr::u32>& size, void* data,
                                            bool ownForeignMemory, bool deleteMemory) override;
    irr::video::IImage* createImage(irr::video::ECOLOR_FORMAT format,
                                    const irr::core::dimension2d<irr::u32>& size) override;
    irr::video::IImage* createImage(irr::video::ECOLOR_FORMAT format, irr::video::IImage* imageToCopy) override;
    irr::video::IImage* createImage(irr::video::IImage* imageToCopy, const irr::core::position2d<irr::s32>& pos,
                                    const irr::core::dimension2d<irr::u32>& size) override;
    irr::video::IImage* createImage(irr::video::ITexture* texture, const irr::core::position2d<irr::s32>& pos,
                                    const irr::core::dimension2d<irr::u32>& size) override;
    // The size is kept in the wrapped driver, so after a resize made there getScreenSize gives the
    // new size here as well.
    void OnResize(const irr::core::dimension2d<irr::u32>& size) override;
    // The returned index doubles as the material type number. As renderers are registered with the
    // wrapped driver alone, that number means the same in materials drawn through either object.
    irr::s32 addMaterialRenderer(irr::video::IMaterialRenderer* renderer, const irr::c8* name) override;
    irr::video::IMaterialRenderer* getMaterialRenderer(irr::u32 idx) override;
    irr::u32 getMaterialRendererCount() const override;
    const irr::c8* getMaterialRendererName(irr::u32 idx) const override;
    void setMaterialRendererName(irr::s32 idx, const irr::c8* name) override;
    irr::io::IAttributes* createAttributesFromMaterial(const irr::video::SMaterial& material,
                                                       irr::io::SAttributeReadWriteOptions* options) override;
    void fillMaterialStructureFromAttributes(irr::video::SMaterial& outMaterial,
                                             irr::io::IAttributes* attributes) override;
    const irr::video::SExposedVideoData& getExposedVideoData() override;
    // Names the wrapped driver's kind, though this object is not of that driver's class, so the
    // answer must not be used to cast this pointer to a concrete driver.
    irr::video::E_DRIVER_TYPE getDriverType() const override;
    // Shaders made through these services belong to the wrapped driver, and a callback's
    // getVideoDriver() gives that driver, not this one. ShaderCallback::OnSetConstants still reads
    // the right matrices there, because setTransform passes them on.
    irr::video::IGPUProgrammingServices* getGPUProgrammingServices() override;
    irr::scene::IMeshManipulator* getMeshManipulator() override;
    void clearZBuffer() override;
    irr::video::IImage* createScreenShot(irr::video::ECOLOR_FORMAT format, irr::video::E_RENDER_TARGET target) override;
    irr::video::ITexture* findTexture(const irr::io::path& filename) override;
    bool setClipPlane(irr::u32 index, const irr::core::plane3df& plane, bool enable) override;
    void enableClipPlane(irr::u32 index, bool enable) override;
    void setMinHardwareBufferVertexCount(irr::u32 count) override;
    // Has to be the wrapped driver's own object and not a copy: the scene manager writes to it
    // through this reference while drawing, and the wrapped driver reads it when it applies
    // materials.
    irr::video::SOverrideMaterial& getOverrideMaterial() override;
    // Also a live reference. Changes made through it bypass setMaterial, and they take effect for
    // 2D drawing only while enableMaterial2D is on.
    irr::video::SMaterial& getMaterial2D() override;
    void enableMaterial2D(bool enable) override;
    irr::core::stringc getVendorInfo() override;
    void setAmbientLight(const irr::video::SColorf& color) override;
    void setAllowZWriteOnTransparent(bool flag) override;
    irr::core::dimension2du getMaxTextureSize() const override;
    void convertColor(const void* sP, irr::video::ECOLOR_FORMAT sF, irr::s32 sN, void* dP,
                      irr::video::ECOLOR_FORMAT dF) const override;

private:
    // Counted reference, held from construction to destruction. The methods go through it, so it
    // must not be null.
    irr::video::IVideoDriver* m_driver;
    // The kept material. Its layers must keep their texture matrices: assigning a layer without a
    // matrix over one that has it frees the matrix, which would bring back the allocations this
    // class is there to avoid. Its contents last only until the next material that needs it.
    irr::video::SMaterial m_material;
};

// A scene manager like the device's own (its file system, cursor control and GUI environment,
// the engine's loaders, a mesh cache of its own), drawing through a SceneDriver over the
// device's driver. Null without a device or driver; the caller drops it.
irr::scene::ISceneManager* createSceneManagerOnSceneDriver(irr::IrrlichtDevice* device);
