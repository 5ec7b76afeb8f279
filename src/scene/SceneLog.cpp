#include "scene/SceneLog.h"

#include <cstdarg>
#include <cstdio>

void sceneLog(const char* text)
{
    std::fprintf(stderr, "%s\n", text ? text : "");
}

void sceneLogFormat(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    sceneLog(buffer);
}
