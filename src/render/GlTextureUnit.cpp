#include "render/GlTextureUnit.h"

#include "core/util/MaterialMatrices.h"

#include <IVideoDriver.h>
#include <S3DVertex.h>
#include <SMaterial.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>

namespace {

using GetProc = void* (*)(const unsigned char*);
using ActiveTexture = void (*)(GLenum);
using AttachmentParameter = void (*)(GLenum, GLenum, GLenum, GLint*);
using BindTexture = void (*)(GLenum, GLuint);
using GetInteger = void (*)(GLenum, GLint*);
using ReadBuffer = void (*)(GLenum);
using CopyTexSubImage = void (*)(GLenum, GLint, GLint, GLint, GLint, GLint, GLsizei, GLsizei);
using Finish = void (*)();
using BindBuffer = void (*)(GLenum, GLuint);

// Looked up through the process's GL library, which the engine loaded with its context.
void* glProc(const char* name)
{
    static GetProc getProc = reinterpret_cast<GetProc>(dlsym(RTLD_DEFAULT, "glXGetProcAddressARB"));
    return getProc ? getProc(reinterpret_cast<const unsigned char*>(name)) : nullptr;
}

} // namespace

unsigned GlTextureUnit::currentTargetTexture()
{
    static auto query = reinterpret_cast<AttachmentParameter>(glProc("glGetFramebufferAttachmentParameterivEXT"));
    if (!query)
        return 0;
    GLint type = 0, name = 0;
    query(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT, &type);
    if (type != GL_TEXTURE)
        return 0;
    query(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &name);
    return static_cast<unsigned>(name);
}

void GlTextureUnit::bind(int unit, unsigned texture)
{
    static auto active = reinterpret_cast<ActiveTexture>(glProc("glActiveTexture"));
    static auto bindTexture = reinterpret_cast<BindTexture>(glProc("glBindTexture"));
    if (!active || !bindTexture || unit < 0)
        return;
    active(GL_TEXTURE0 + static_cast<GLenum>(unit));
    bindTexture(GL_TEXTURE_2D, texture);
    active(GL_TEXTURE0);
}

unsigned GlTextureUnit::boundTexture(int unit)
{
    static auto active = reinterpret_cast<ActiveTexture>(glProc("glActiveTexture"));
    static auto getInteger = reinterpret_cast<GetInteger>(glProc("glGetIntegerv"));
    if (!active || !getInteger || unit < 0)
        return 0;
    GLint name = 0;
    active(GL_TEXTURE0 + static_cast<GLenum>(unit));
    getInteger(GL_TEXTURE_BINDING_2D, &name);
    active(GL_TEXTURE0);
    return static_cast<unsigned>(name);
}

bool GlTextureUnit::copyBackBuffer(unsigned texture, unsigned width, unsigned height)
{
    static auto getInteger = reinterpret_cast<GetInteger>(glProc("glGetIntegerv"));
    static auto readBuffer = reinterpret_cast<ReadBuffer>(glProc("glReadBuffer"));
    static auto copy = reinterpret_cast<CopyTexSubImage>(glProc("glCopyTexSubImage2D"));
    if (!getInteger || !readBuffer || !copy || texture == 0)
        return false;
    GLint framebuffer = 0;
    getInteger(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    if (framebuffer != 0)
        return false;
    // The engine's own screenshots leave the front buffer selected; the frame being drawn is
    // in the back buffer.
    GLint previousRead = GL_BACK;
    getInteger(GL_READ_BUFFER, &previousRead);
    const unsigned previous = boundTexture(0);
    readBuffer(GL_BACK);
    bind(0, texture);
    copy(GL_TEXTURE_2D, 0, 0, 0, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    bind(0, previous);
    readBuffer(static_cast<GLenum>(previousRead));
    return true;
}

void GlTextureUnit::textureNames(irr::video::IVideoDriver* driver, irr::video::ITexture* const textures[4],
                                 unsigned names[4])
{
    using namespace irr;
    for (int i = 0; i < 4; ++i)
        names[i] = 0;
    if (!driver || driver->getDriverType() != video::EDT_OPENGL)
        return;
    // Kept, with a matrix in every layer: a bare material handed over would cost the driver's
    // copy its matrices, and the next material drawn would put them back on the heap.
    static video::SMaterial material = defaultMaterialWithMatrices();
    resetMaterialKeepingMatrices(material);
    material.Lighting = false;
    material.ZWriteEnable = false;
    bool any = false;
    for (u32 i = 0; i < 4 && i < video::MATERIAL_MAX_TEXTURES; ++i) {
        material.TextureLayer[i].Texture = textures[i];
        any = any || textures[i];
    }
    if (!any)
        return;
    // A triangle of one point covers no pixel, but the engine binds the material's layers.
    const video::S3DVertex point(0, 0, 0, 0, 0, 1, video::SColor(0, 0, 0, 0), 0, 0);
    const video::S3DVertex vertices[3] = {point, point, point};
    const u16 indices[3] = {0, 1, 2};
    driver->setMaterial(material);
    driver->drawIndexedTriangleList(vertices, 3, indices, 1);
    for (int i = 0; i < 4; ++i)
        if (textures[i])
            names[i] = boundTexture(i);
    // The kept material holds no texture past the call.
    for (u32 i = 0; i < 4 && i < video::MATERIAL_MAX_TEXTURES; ++i)
        material.TextureLayer[i].Texture = nullptr;
}

GlTextureUnit::Bindings GlTextureUnit::keepBindings()
{
    static auto getInteger = reinterpret_cast<GetInteger>(glProc("glGetIntegerv"));
    Bindings kept;
    if (!getInteger)
        return kept;
    getInteger(GL_FRAMEBUFFER_BINDING_EXT, &kept.frameBuffer);
    getInteger(GL_RENDERBUFFER_BINDING_EXT, &kept.renderBuffer);
    getInteger(GL_ACTIVE_TEXTURE, &kept.activeUnit);
    getInteger(GL_TEXTURE_BINDING_2D, &kept.texture);
    return kept;
}

void GlTextureUnit::restoreBindings(const Bindings& kept)
{
    static auto bindFrameBuffer = reinterpret_cast<BindBuffer>(glProc("glBindFramebufferEXT"));
    static auto bindRenderBuffer = reinterpret_cast<BindBuffer>(glProc("glBindRenderbufferEXT"));
    static auto active = reinterpret_cast<ActiveTexture>(glProc("glActiveTexture"));
    static auto bindTexture = reinterpret_cast<BindTexture>(glProc("glBindTexture"));
    if (!bindFrameBuffer || !bindRenderBuffer || !active || !bindTexture)
        return;
    bindFrameBuffer(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(kept.frameBuffer));
    bindRenderBuffer(GL_RENDERBUFFER_EXT, static_cast<GLuint>(kept.renderBuffer));
    active(kept.activeUnit != 0 ? static_cast<GLenum>(kept.activeUnit) : GL_TEXTURE0);
    bindTexture(GL_TEXTURE_2D, static_cast<GLuint>(kept.texture));
}

void GlTextureUnit::finish()
{
    static auto finishAll = reinterpret_cast<Finish>(glProc("glFinish"));
    if (finishAll)
        finishAll();
}
