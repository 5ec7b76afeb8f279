#include "render/GlTextureUnit.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>

namespace {

using GetProc = void* (*)(const unsigned char*);
using ActiveTexture = void (*)(GLenum);
using AttachmentParameter = void (*)(GLenum, GLenum, GLenum, GLint*);
using BindTexture = void (*)(GLenum, GLuint);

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
