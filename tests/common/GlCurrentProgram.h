#pragma once

// The OpenGL program in use and its uniforms, read back through the window system's entry
// points (the engine keeps them to itself).

#include <GL/gl.h>
#include <dlfcn.h>

namespace test {

inline void* glEntry(const char* name)
{
    using GetProc = void* (*)(const unsigned char*);
    static auto getProc = reinterpret_cast<GetProc>(dlsym(RTLD_DEFAULT, "glXGetProcAddressARB"));
    return getProc ? getProc(reinterpret_cast<const unsigned char*>(name)) : nullptr;
}

// The program in use (0: none) and the place of a uniform of that name in it (-1: it has none;
// the compiler drops uniforms the program never reads).
inline GLint currentProgramUniform(const char* name, GLuint& program)
{
    static auto getInteger = reinterpret_cast<void (*)(GLenum, GLint*)>(glEntry("glGetIntegerv"));
    static auto location = reinterpret_cast<GLint (*)(GLuint, const char*)>(glEntry("glGetUniformLocation"));
    GLint current = 0;
    if (getInteger)
        getInteger(0x8B8D /* GL_CURRENT_PROGRAM */, &current);
    program = static_cast<GLuint>(current);
    return program && location ? location(program, name) : -1;
}

} // namespace test
