// Any bytes read as a GUI layout on a null-driver device with the game's element factory, as
// screens read their layouts: loading never crashes, hangs or leaks, and clearing the GUI
// afterwards frees everything the layout made.
#include "FuzzSupport.h"
#include "gui/GUIElementFactory.h"
#include "gui/GUILayout.h"

#include <IGUIElement.h>
#include <IGUIEnvironment.h>
#include <IrrlichtDevice.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

irr::gui::IGUIEnvironment* environment()
{
    static irr::gui::IGUIEnvironment* env = [] {
        irr::gui::IGUIEnvironment* made = fuzz::nullDevice()->getGUIEnvironment();
        (new GUIElementFactory(made, true))->drop();
        return made;
    }();
    return env;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    environment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    irr::gui::IGUIEnvironment* env = environment();
    loadGUILayoutFromBytes(env, std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.xml");
    env->clear();
    if (!env->getRootGUIElement()->getChildren().empty())
        std::abort();
    return 0;
}
