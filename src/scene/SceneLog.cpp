#include "scene/SceneLog.h"

#include "scene/SceneServices.h"

#include <cstdarg>
#include <cstdio>

void sceneLog(const char* text)
{
    sceneLogWithObject(text, nullptr);
}

void sceneLogWithObject(const char* text, irr::scene::ISceneNode* object)
{
    if (sceneServices().logLine) {
        sceneServices().logLine(text ? text : "", object);
        return;
    }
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
