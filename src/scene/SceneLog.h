#pragma once

#include <ILogger.h>
#include <vector3d.h>

namespace irr::scene {
class ISceneNode;
}

// Main thread only: hands the line straight to the LogManager and echoes it, with the object's
// name and reference appended when asked ("  -->name_@ids"). Lines that begin with "[" are
// trigger activity: echoed only while trigger logging is on.
void logWithObject(const char* text, irr::scene::ISceneNode* object, bool withObject = true,
                   irr::ELOG_LEVEL level = irr::ELL_INFORMATION);

// One warning naming the object and the attribute whose value was refused ("why" says what is
// wrong with it); the caller keeps the value it had.
void logRefusedAttribute(irr::scene::ISceneNode* object, const char* attribute, const char* why);
// An attribute's number as read: true when finite; otherwise one warning naming the object and
// the attribute, and the caller keeps the value it had.
bool acceptFiniteAttribute(irr::scene::ISceneNode* object, const char* attribute, float value);
bool acceptFiniteAttribute(irr::scene::ISceneNode* object, const char* attribute, const irr::core::vector3df& value);
// The same for a number that must also not be negative (factors, heights, break limits).
bool acceptNonNegativeAttribute(irr::scene::ISceneNode* object, const char* attribute, float value);
