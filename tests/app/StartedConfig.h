#pragma once
// A settings file of this build, which start-up takes as it is (no first-run reset), holding
// the entries a test adds.
#include "app/Game.h"
#include "common/TempDir.h"

#include <string>

namespace test {

// A window rather than fullscreen, and updating without focus, as a run under a bare X server
// wants.
inline const std::string kWindowedEntries = "<int name=\"Graphics_FullscreenMode\" value=\"0\" />\n"
                                            "<bool name=\"Debug_UpdateGameOnFocusLost\" value=\"true\" />\n";

inline void writeStartedConfig(TempDir& folder, const std::string& entries)
{
    folder.write("Config.xml", "<?xml version=\"1.0\"?>\n<Game>\n"
                               "<bool name=\"System_Initialized\" value=\"true\" />\n"
                               "<string name=\"System_BuildDate\" value=\""
                                   + std::string(Game::getBuildDate().c_str()) + "\" />\n" + entries + "</Game>\n");
}

} // namespace test
