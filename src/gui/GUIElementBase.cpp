/*
 * Keeps a registry of living GUI extensions and answers questions about any element, ours or the
 * engine's. Construction enters an extension's address and serial in the registry, and destruction
 * removes them. The helpers that take an engine element look for its extension by a cast; where
 * there is one it decides, otherwise plain engine rules apply.
 */
#include "gui/GUIElementBase.h"

#include "gui/PictureSignature.h"

#include <cwchar>
#include <unordered_map>

namespace {

// Every living element of ours by address; main thread only, like the whole GUI.
std::unordered_map<const GUIElementExtension*, std::uint64_t>& liveElements()
{
    // Built on first use, so an element constructed during static initialisation already finds the
    // map.
    static std::unordered_map<const GUIElementExtension*, std::uint64_t> elements;
    return elements;
}

// Starts at 1, so serial 0 matches no element.
std::uint64_t g_nextSerial = 1;

} // namespace

GUIElementExtension::GUIElementExtension() : m_serial(g_nextSerial++) { liveElements()[this] = m_serial; }

GUIElementExtension::~GUIElementExtension() { liveElements().erase(this); }

bool GUIElementExtension::isAlive(const GUIElementExtension* element, std::uint64_t serial)
{
    // The pointer is only a key and is not dereferenced, so it may dangle. If serial 5 dies and
    // serial 9 reuses its address, asking for 5 gives false.
    const auto it = liveElements().find(element);
    return it != liveElements().end() && it->second == serial;
}

GUIElementExtension* guiExtension(irr::gui::IGUIElement* element)
{
    return dynamic_cast<GUIElementExtension*>(element);
}

const GUIElementExtension* guiExtension(const irr::gui::IGUIElement* element)
{
    return dynamic_cast<const GUIElementExtension*>(element);
}

bool isTrulyVisible(const irr::gui::IGUIElement* element)
{
    if (!element)
        return false;
    if (const GUIElementExtension* own = guiExtension(element))
        return own->isTrulyVisible();
    // The walk is bounded by the tree's depth; the engine forbids cycles on addChild.
    for (const irr::gui::IGUIElement* e = element; e; e = e->getParent()) {
        // The nearest ancestor with an extension answers for the rest of the chain.
        if (const GUIElementExtension* own = guiExtension(e); own && e != element)
            return own->isTrulyVisible();
        if (!e->isVisible())
            return false;
    }
    return true;
}

bool isPointerInteractive(const irr::gui::IGUIElement* element)
{
    const GUIElementExtension* own = guiExtension(element);
    // Elements without an extension count as interactive; null does not.
    return own ? own->isPointerInteractive() : element != nullptr;
}

void addMissingAlignments(irr::io::IAttributes* in, irr::gui::EGUI_ALIGNMENT left, irr::gui::EGUI_ALIGNMENT right,
                          irr::gui::EGUI_ALIGNMENT top, irr::gui::EGUI_ALIGNMENT bottom)
{
    if (!in)
        return;
    const std::pair<const char*, irr::gui::EGUI_ALIGNMENT> sides[] = {
        {"LeftAlign", left}, {"RightAlign", right}, {"TopAlign", top}, {"BottomAlign", bottom}};
    // Values already present win; only absent sides get the default.
    for (const auto& [name, value] : sides)
        if (!in->existsAttribute(name))
            in->addEnum(name, static_cast<irr::s32>(value), irr::gui::GUIAlignmentNames);
}

// The element must not be null.
void addPictureTree(const irr::gui::IGUIElement* element, PictureSignature& signature)
{
    const GUIElementExtension* extension = guiExtension(element);
    const bool visible = extension ? extension->isPictureVisible(element->isVisible()) : element->isVisible();
    signature.add(element);
    // Added before the early return, so hiding an element still feeds the signature while its
    // subtree is skipped.
    signature.add(visible);
    if (!visible)
        return;
    signature.add(element->getAbsolutePosition());
    signature.add(element->getAbsoluteClippingRect());
    signature.add(element->isEnabled());
    if (const wchar_t* text = element->getText())
        signature.addBytes(text, std::wcslen(text) * sizeof(wchar_t));
    if (extension)
        extension->addPictureState(signature);
    for (const irr::gui::IGUIElement* child : element->getChildren())
        addPictureTree(child, signature);
}
