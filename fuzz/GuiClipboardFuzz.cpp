// Any bytes on the system clipboard pasted into the GUI editor on a null-driver device, as a
// developer's Control+V does: pasting never crashes, hangs or leaks; whatever was pasted copies
// back out as text that pastes again; and clearing the GUI frees everything.
#include "FuzzSupport.h"
#include "gui/GUIEditor.h"
#include "gui/GUIElementFactory.h"
#include "gui/ScreenManager.h"

#include <IGUIElement.h>
#include <IGUIEnvironment.h>
#include <IOSOperator.h>
#include <IrrlichtDevice.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class Clipboard : public irr::IOSOperator
{
public:
    const irr::core::stringc& getOperatingSystemVersion() const override { return m_version; }
    void copyToClipboard(const irr::c8* text) const override { m_text = text ? text : ""; }
    const irr::c8* getTextFromClipboard() const override { return m_text.c_str(); }
    bool getProcessorSpeedMHz(irr::u32*) const override { return false; }
    bool getSystemMemory(irr::u32*, irr::u32*) const override { return false; }

    mutable std::string m_text;

private:
    irr::core::stringc m_version;
};

irr::gui::IGUIEnvironment* environment()
{
    static irr::gui::IGUIEnvironment* env = [] {
        irr::gui::IGUIEnvironment* made = fuzz::nullDevice()->getGUIEnvironment();
        (new GUIElementFactory(made, true))->drop();
        // The editor works in developer mode only, which the screens' services answer.
        static ScreenManager* screens = new ScreenManager(made); // lives as long as the process
        screens->getServices().developerMode = [] { return true; };
        return made;
    }();
    return env;
}

Clipboard& clipboard()
{
    static Clipboard* board = new Clipboard; // lives as long as the process
    return *board;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    environment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > GUIEditor::kMaxClipboardBytes + 16)
        return 0;
    irr::gui::IGUIEnvironment* env = environment();
    auto* workspace = new irr::gui::IGUIElement(irr::gui::EGUIET_ELEMENT, env, env->getRootGUIElement(), -1,
                                                irr::core::recti(0, 0, 640, 480));
    workspace->drop();
    auto* editor = dynamic_cast<GUIEditor*>(env->addGUIElement(GUIEditor::kTypeName, workspace));
    if (!editor)
        std::abort();
    editor->setOSOperator(&clipboard());
    // The clipboard hands over a C string: it ends at the first NUL.
    clipboard().m_text.assign(reinterpret_cast<const char*>(data), size);
    clipboard().m_text.resize(std::char_traits<char>::length(clipboard().m_text.c_str()));

    if (editor->pasteXMLToSelectedElement()) {
        // The first pasted tree, copied out, is a layout the editor takes back.
        for (irr::gui::IGUIElement* child : workspace->getChildren())
            if (child != editor && !child->isSubElement()) {
                editor->setSelectedElement(child);
                if (editor->getSelectedElement() == child && editor->copySelectedElementXML()
                    && !editor->pasteXMLToSelectedElement())
                    std::abort();
                break;
            }
    }
    env->clear();
    if (!env->getRootGUIElement()->getChildren().empty())
        std::abort();
    return 0;
}
