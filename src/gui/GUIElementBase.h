#pragma once

// What every GUI element of the game adds to the engine's element: a pointer-interactive
// flag and a visibility test that looks at the parents. Elements the engine makes itself (the
// root, stock texts and buttons) lack them: reach them with guiExtension(), and use the free
// isTrulyVisible() that answers for both kinds.

#include <IAttributes.h>
#include <IGUIElement.h>

#include <cstdint>
#include <utility>

class PictureSignature;

class GUIElementExtension
{
public:
    // While clear, the element takes no hover and no click from the mouse pointer; menu
    // navigation by keys and gamepad is not affected.
    bool isPointerInteractive() const { return m_pointerInteractive; }
    void setPointerInteractive(bool interactive) { m_pointerInteractive = interactive; }

    // Whether the element and all its parents are visible.
    virtual bool isTrulyVisible() const = 0;

    // A number no other element of this run had: with the address it names this element
    // even after another takes its memory.
    std::uint64_t getSerial() const { return m_serial; }
    // Whether the element at that address with that serial still exists.
    static bool isAlive(const GUIElementExtension* element, std::uint64_t serial);

    // What the element's own drawing reads beyond its place, clip and text (addPictureTree adds
    // those): colours, pictures, states. Every value a draw of the element depends on goes in.
    virtual void addPictureState(PictureSignature& signature) const { (void)signature; }
    // Whether a draw now would show the element, its engine flag being visible (an element shown
    // only while it draws answers for its draw).
    virtual bool isPictureVisible(bool visible) const { return visible; }

protected:
    GUIElementExtension();
    ~GUIElementExtension();

private:
    std::uint64_t m_serial;
    bool m_pointerInteractive = true;
};

// A reference to one of our elements that other elements keep across frames (a neighbour, a
// container, a drag target): it reads null once the element is destroyed.
template <class T>
class GUIElementHandle
{
public:
    GUIElementHandle() = default;
    GUIElementHandle(T* element) { reset(element); } // NOLINT: stands in for a pointer
    void reset(T* element)
    {
        m_element = element;
        m_serial = element ? static_cast<const GUIElementExtension*>(element)->getSerial() : 0;
    }
    T* get() const { return m_element && GUIElementExtension::isAlive(m_element, m_serial) ? m_element : nullptr; }

private:
    T* m_element = nullptr;
    std::uint64_t m_serial = 0;
};

// The element's extension, or null for an element the engine made.
GUIElementExtension* guiExtension(irr::gui::IGUIElement* element);
const GUIElementExtension* guiExtension(const irr::gui::IGUIElement* element);

// Own visible flag, then the parents' (through their own test when they have one).
bool isTrulyVisible(const irr::gui::IGUIElement* element);
// True for engine elements, which have no flag.
bool isPointerInteractive(const irr::gui::IGUIElement* element);

// Adds the four alignments under the engine's names ("LeftAlign", ...) to a set that lacks
// them, so that the engine's element reading keeps these values for missing keys instead of
// storing an alignment that does not exist.
void addMissingAlignments(irr::io::IAttributes* in, irr::gui::EGUI_ALIGNMENT left, irr::gui::EGUI_ALIGNMENT right,
                          irr::gui::EGUI_ALIGNMENT top, irr::gui::EGUI_ALIGNMENT bottom);

// The base between an engine element interface (IGUIElement, IGUIImage, ...) and every
// element class of the game. Constructed exactly as the interface is.
template <class Interface>
class GUIElementBase : public Interface, public GUIElementExtension
{
public:
    template <class... Args>
    explicit GUIElementBase(Args&&... args) : Interface(std::forward<Args>(args)...)
    {}

    // An element that is not pointer-interactive lets hover and clicks through to what lies
    // beneath; its children are still found.
    bool isPointInside(const irr::core::position2di& point) const override
    {
        return isPointerInteractive() && Interface::isPointInside(point);
    }

    bool isTrulyVisible() const override
    {
        if (!this->IsVisible)
            return false;
        return this->Parent ? ::isTrulyVisible(this->Parent) : true;
    }

protected:
    // The engine element's own attributes; a layout that leaves out an alignment keeps the
    // element's current one.
    void readEngineAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options)
    {
        addMissingAlignments(in, this->AlignLeft, this->AlignRight, this->AlignTop, this->AlignBottom);
        Interface::deserializeAttributes(in, options);
    }
};
