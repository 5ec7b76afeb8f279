/*
 * Builds log lines about scene nodes, hands them to the log manager and echoes them. Refused
 * attribute values are reported through one shared warning that takes the same path as ordinary
 * lines. The stricter checks build on the finite-float check and stop at its first refusal, so a
 * bad value yields a single warning.
 */
#include "scene/SceneLog.h"

#include "core/log/Log.h"
#include "core/log/LogManager.h"
#include "scene/NodeLabels.h"

#include <ISceneNode.h>

#include <cmath>

void logWithObject(const char* text, irr::scene::ISceneNode* object, bool withObject, irr::ELOG_LEVEL level)
{
    // Reused across calls so repeated trigger lines do not allocate.
    static irr::core::stringc line;
    line = text ? text : "";
    if (object && withObject) {
        line += "  -->";
        appendSceneNodeName(line, object);
        if (object->getID() > 0) {
            line += "_";
            appendObjectReferenceText(object, line);
        }
    }
    if (LogManager* manager = LogManager::getInstance())
        manager->submitLine(line.c_str(), level, object);
    // The manager already has the line here; only the echo is held back. Refusal warnings start
    // with "Warning: " and so pass whatever the switch says.
    if (!triggerLoggingEnabled && line.size() > 0 && line[0] == '[')
        return;
    echoLogLine(line.c_str());
}

void logRefusedAttribute(irr::scene::ISceneNode* object, const char* attribute, const char* why)
{
    irr::core::stringc text("Warning: ");
    text += getSceneNodeLabel(object, true);
    text += ": attribute \"";
    text += attribute;
    text += "\" ";
    text += why;
    text += "; the old value stands.";
    logWithObject(text.c_str(), object, false, irr::ELL_WARNING);
}

bool acceptFiniteAttribute(irr::scene::ISceneNode* object, const char* attribute, float value)
{
    if (std::isfinite(value))
        return true;
    logRefusedAttribute(object, attribute, "is not a finite number");
    return false;
}

bool acceptNonNegativeAttribute(irr::scene::ISceneNode* object, const char* attribute, float value)
{
    if (!acceptFiniteAttribute(object, attribute, value))
        return false;
    if (value >= 0.0f)
        return true;
    logRefusedAttribute(object, attribute, "is negative");
    return false;
}

bool acceptFiniteAttribute(irr::scene::ISceneNode* object, const char* attribute, const irr::core::vector3df& value)
{
    // One verdict for three components: NAN stands in for a bad one and makes the float overload
    // warn once, while 0.0f passes silently.
    const bool finite = std::isfinite(value.X) && std::isfinite(value.Y) && std::isfinite(value.Z);
    return acceptFiniteAttribute(object, attribute, finite ? 0.0f : NAN);
}
