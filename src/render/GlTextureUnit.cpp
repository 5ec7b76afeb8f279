/*
 * Works on OpenGL texture units, frame buffer bindings and mipmap levels directly, beside the
 * engine's own driver. GL entry points are looked up by name through glProc on a function's first
 * call and kept in static locals; if one is missing, the function returns early with nothing done
 * and a zero, false or default result. The active texture unit is the state shared by most of this
 * code: a function selects a unit, works on it and then selects unit 0 again, while makeLevels
 * relies on its caller having selected the unit. textureNames and copyBackBuffer build on bind and
 * boundTexture, and keepBindings pairs with restoreBindings around code that disturbs the
 * bindings.
 */
#include "render/GlTextureUnit.h"

#include "core/util/MaterialMatrices.h"

#include <IVideoDriver.h>
#include <S3DVertex.h>
#include <SMaterial.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>

#include <algorithm>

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
using TexParameter = void (*)(GLenum, GLenum, GLint);

// Looked up through the process's GL library, which the engine loaded with its context.
void* glProc(const char* name)
{
    // RTLD_DEFAULT searches the libraries already loaded, so this code needs no GLX symbol at link
    // time. The result of the first call is kept for good, null included, so the first use has to
    // come after the GL library is loaded.
    static GetProc getProc = reinterpret_cast<GetProc>(dlsym(RTLD_DEFAULT, "glXGetProcAddressARB"));
    return getProc ? getProc(reinterpret_cast<const unsigned char*>(name)) : nullptr;
}

} // namespace

unsigned GlTextureUnit::currentTargetTexture()
{
    // The callers' static pointers are also set once: a lookup that gives null is not tried again.
    static auto query = reinterpret_cast<AttachmentParameter>(glProc("glGetFramebufferAttachmentParameterivEXT"));
    if (!query)
        return 0;
    GLint type = 0, name = 0;
    query(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT, &type);
    // Type keeps its 0 when the query fails, as it does with the window's frame buffer bound,
    // which has no such attachment. A renderbuffer attachment is turned away here too, because its
    // name is not a texture name.
    if (type != GL_TEXTURE)
        return 0;
    query(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &name);
    return static_cast<unsigned>(name);
}

void GlTextureUnit::bind(int unit, unsigned texture)
{
    static auto active = reinterpret_cast<ActiveTexture>(glProc("glActiveTexture"));
    static auto bindTexture = reinterpret_cast<BindTexture>(glProc("glBindTexture"));
    // A negative unit would wrap to a huge enum value in the cast below.
    if (!active || !bindTexture || unit < 0)
        return;
    // Unit enums are consecutive, so unit 5 becomes GL_TEXTURE0 + 5.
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
    // GL_TEXTURE_BINDING_2D reports the binding of the active unit, so the unit has to be selected
    // before the query.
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
    // The copy reads from the bound frame buffer, and GL_BACK names a buffer of the window alone.
    // Any name other than 0 means a render target is bound, so the copy is refused.
    GLint framebuffer = 0;
    getInteger(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    if (framebuffer != 0)
        return false;
    // The engine's own screenshots leave the front buffer selected; the frame being drawn is
    // in the back buffer.
    GLint previousRead = GL_BACK;
    getInteger(GL_READ_BUFFER, &previousRead);
    // Read before bind replaces it, or there would be nothing to put back on unit 0.
    const unsigned previous = boundTexture(0);
    readBuffer(GL_BACK);
    bind(0, texture);
    // This call fills existing storage and allocates none: level 0 of the texture must already be
    // at least width by height.
    copy(GL_TEXTURE_2D, 0, 0, 0, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    bind(0, previous);
    readBuffer(static_cast<GLenum>(previousRead));
    return true;
}

void GlTextureUnit::textureNames(irr::video::IVideoDriver* driver, irr::video::ITexture* const textures[4],
                                 unsigned names[4])
{
    using namespace irr;
    // Zeroed before any early return, so the caller can read all four names whatever happens.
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
    // With four null textures there is nothing to bind, so the draw is spared. The kept material
    // needs no clearing on this path, as its layers were just set to null.
    if (!any)
        return;
    // A triangle of one point covers no pixel, but the engine binds the material's layers.
    const video::S3DVertex point(0, 0, 0, 0, 0, 1, video::SColor(0, 0, 0, 0), 0, 0);
    const video::S3DVertex vertices[3] = {point, point, point};
    const u16 indices[3] = {0, 1, 2};
    driver->setMaterial(material);
    driver->drawIndexedTriangleList(vertices, 3, indices, 1);
    // A null texture keeps its 0 instead of reporting whatever its unit happens to hold: textures
    // {a, null, b, null} give {name of a, 0, name of b, 0}. The reading has to follow the draw,
    // which is what makes the bindings.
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
    // The defaults are all 0, and restoreBindings treats an active unit of 0 as not recorded.
    if (!getInteger)
        return kept;
    getInteger(GL_FRAMEBUFFER_BINDING_EXT, &kept.frameBuffer);
    getInteger(GL_RENDERBUFFER_BINDING_EXT, &kept.renderBuffer);
    getInteger(GL_ACTIVE_TEXTURE, &kept.activeUnit);
    // This is the binding of the active unit alone, so it belongs together with activeUnit; the
    // other units' textures are not kept.
    getInteger(GL_TEXTURE_BINDING_2D, &kept.texture);
    return kept;
}

void GlTextureUnit::restoreBindings(const Bindings& kept)
{
    static auto bindFrameBuffer = reinterpret_cast<BindBuffer>(glProc("glBindFramebufferEXT"));
    static auto bindRenderBuffer = reinterpret_cast<BindBuffer>(glProc("glBindRenderbufferEXT"));
    static auto active = reinterpret_cast<ActiveTexture>(glProc("glActiveTexture"));
    static auto bindTexture = reinterpret_cast<BindTexture>(glProc("glBindTexture"));
    // All or nothing: a partly restored state would mix the kept bindings with the engine's newer
    // ones.
    if (!bindFrameBuffer || !bindRenderBuffer || !active || !bindTexture)
        return;
    bindFrameBuffer(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(kept.frameBuffer));
    bindRenderBuffer(GL_RENDERBUFFER_EXT, static_cast<GLuint>(kept.renderBuffer));
    // GL reports the active unit as GL_TEXTURE0 + n, so 0 can come only from a default Bindings,
    // and unit 0 is then chosen. The unit must be selected before the texture is bound, or the
    // texture would land on whichever unit was active.
    active(kept.activeUnit != 0 ? static_cast<GLenum>(kept.activeUnit) : GL_TEXTURE0);
    bindTexture(GL_TEXTURE_2D, static_cast<GLuint>(kept.texture));
}

namespace {

// The levels a page keeps below its full picture: down to a sixteenth, smaller than any book
// on screen samples it.
constexpr GLint kTopLevel = 4;

// Makes levels 1 to kTopLevel of the 2D texture bound to the active unit from level 0, each a
// linear blit of the one above at half its size (on the renderer's threads, where the
// driver's own mipmap call may run on this one), giving them storage the first time. The
// frame buffers bound and the scissor test are as they were after.
bool makeLevels(GLuint texture)
{
    static auto getInteger = reinterpret_cast<GetInteger>(glProc("glGetIntegerv"));
    static auto levelParameter =
        reinterpret_cast<void (*)(GLenum, GLint, GLenum, GLint*)>(glProc("glGetTexLevelParameteriv"));
    static auto image =
        reinterpret_cast<void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)>(
            glProc("glTexImage2D"));
    static auto parameter = reinterpret_cast<TexParameter>(glProc("glTexParameteri"));
    static auto isEnabled = reinterpret_cast<GLboolean (*)(GLenum)>(glProc("glIsEnabled"));
    static auto enable = reinterpret_cast<void (*)(GLenum)>(glProc("glEnable"));
    static auto disable = reinterpret_cast<void (*)(GLenum)>(glProc("glDisable"));
    static auto genFramebuffers = reinterpret_cast<void (*)(GLsizei, GLuint*)>(glProc("glGenFramebuffers"));
    static auto deleteFramebuffers = reinterpret_cast<void (*)(GLsizei, const GLuint*)>(glProc("glDeleteFramebuffers"));
    static auto bindFramebuffer = reinterpret_cast<void (*)(GLenum, GLuint)>(glProc("glBindFramebuffer"));
    static auto attach =
        reinterpret_cast<void (*)(GLenum, GLenum, GLenum, GLuint, GLint)>(glProc("glFramebufferTexture2D"));
    static auto blit =
        reinterpret_cast<void (*)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum)>(
            glProc("glBlitFramebuffer"));
    if (!getInteger || !levelParameter || !image || !parameter || !isEnabled || !enable || !disable || !genFramebuffers
        || !deleteFramebuffers || !bindFramebuffer || !attach || !blit || texture == 0)
        return false;
    GLint width = 0, height = 0;
    levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    // A picture one pixel wide or high gets no levels.
    if (width < 2 || height < 2)
        return false;
    GLint made = 0, format = GL_RGBA8;
    // A width of 0 at the last level means that it has no storage yet. A width above 0 is taken to
    // mean that levels 1 to kTopLevel all exist.
    levelParameter(GL_TEXTURE_2D, kTopLevel, GL_TEXTURE_WIDTH, &made);
    levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    // For a 1024 x 600 picture the levels are 512 x 300, 256 x 150, 128 x 75 and 64 x 37; max
    // keeps a side from reaching 0. They take level 0's internal format, and the null pointer
    // reserves storage without uploading pixels.
    if (made == 0)
        for (GLint level = 1; level <= kTopLevel; ++level)
            image(GL_TEXTURE_2D, level, format, std::max(1, width >> level), std::max(1, height >> level), 0, GL_BGRA,
                  GL_UNSIGNED_BYTE, nullptr);
    // Without this limit GL expects a chain down to 1 x 1, and the texture would be incomplete
    // under a mipmap filter.
    parameter(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, kTopLevel);
    // The read and draw bindings can differ and both are replaced below, so each is kept by
    // itself.
    GLint reading = 0, drawing = 0;
    getInteger(GL_READ_FRAMEBUFFER_BINDING, &reading);
    getInteger(GL_DRAW_FRAMEBUFFER_BINDING, &drawing);
    // The scissor test also clips blits, so a rectangle left from earlier drawing would leave
    // parts of the levels unwritten.
    const bool scissor = isEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    if (scissor)
        disable(GL_SCISSOR_TEST);
    // Two frame buffers, because source and destination are attached at the same time.
    GLuint buffers[2] = {};
    genFramebuffers(2, buffers);
    bindFramebuffer(GL_READ_FRAMEBUFFER, buffers[0]);
    bindFramebuffer(GL_DRAW_FRAMEBUFFER, buffers[1]);
    // The order matters: each step reads the level that the step before has just written.
    for (GLint level = 1; level <= kTopLevel; ++level) {
        attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, level - 1);
        attach(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, level);
        // At exactly half size, linear filtering makes each pixel the mean of a 2 x 2 block. An
        // odd side is rounded down, as from 75 to 37 rows in the last step of the example.
        blit(0, 0, std::max(1, width >> (level - 1)), std::max(1, height >> (level - 1)), 0, 0,
             std::max(1, width >> level), std::max(1, height >> level), GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
    bindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(reading));
    bindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawing));
    deleteFramebuffers(2, buffers);
    if (scissor)
        enable(GL_SCISSOR_TEST);
    return true;
}

} // namespace

bool GlTextureUnit::sampleThroughLevels(int unit, bool remake)
{
    static auto active = reinterpret_cast<ActiveTexture>(glProc("glActiveTexture"));
    static auto getInteger = reinterpret_cast<GetInteger>(glProc("glGetIntegerv"));
    static auto levelParameter =
        reinterpret_cast<void (*)(GLenum, GLint, GLenum, GLint*)>(glProc("glGetTexLevelParameteriv"));
    static auto parameter = reinterpret_cast<TexParameter>(glProc("glTexParameteri"));
    if (!active || !getInteger || !levelParameter || !parameter || unit < 0)
        return false;
    active(GL_TEXTURE0 + static_cast<GLenum>(unit));
    GLint texture = 0;
    // makeLevels needs the name to attach the texture, and it queries and sets the texture through
    // the active unit, so the unit stays selected until the end.
    getInteger(GL_TEXTURE_BINDING_2D, &texture);
    bool levels = false;
    // Without remake, existing levels are used with the content they have, even if level 0 was
    // drawn into since.
    if (remake) {
        levels = makeLevels(static_cast<GLuint>(texture));
    } else {
        GLint made = 0;
        levelParameter(GL_TEXTURE_2D, kTopLevel, GL_TEXTURE_WIDTH, &made);
        levels = made > 0;
    }
    // A mipmap filter on a texture without its levels would make it incomplete, so the filter is
    // left alone when there are none.
    if (levels)
        parameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    active(GL_TEXTURE0);
    return levels;
}

void GlTextureUnit::finish()
{
    static auto finishAll = reinterpret_cast<Finish>(glProc("glFinish"));
    if (finishAll)
        finishAll();
}

void GlTextureUnit::flush()
{
    // glFlush has the same signature as glFinish, so the Finish pointer type serves both.
    static auto flushAll = reinterpret_cast<Finish>(glProc("glFlush"));
    if (flushAll)
        flushAll();
}
