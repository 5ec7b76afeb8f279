#include "scene/SceneLog.h"

#include "core/log/Log.h"
#include "core/log/LogManager.h"
#include "scene/NodeLabels.h"

#include <ISceneNode.h>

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
    if (!triggerLoggingEnabled && line.size() > 0 && line[0] == '[')
        return;
    echoLogLine(line.c_str());
}
