#pragma once

#include <ILogger.h>

namespace irr::scene {
class ISceneNode;
}

// Main thread only: hands the line straight to the LogManager and echoes it, with the object's
// name and reference appended when asked ("  -->name_@ids"). Lines that begin with "[" are
// trigger activity: echoed only while trigger logging is on.
void logWithObject(const char* text, irr::scene::ISceneNode* object, bool withObject = true,
                   irr::ELOG_LEVEL level = irr::ELL_INFORMATION);
