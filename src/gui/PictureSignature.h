#pragma once

// A 64-bit summary of what a tree of GUI elements would draw: the tree's visible elements
// add their places and every value their drawing reads. Two equal summaries mean the same
// picture, so a surface drawn from the tree (an offscreen page) is drawn again only when its
// summary changes. An element whose picture follows something outside itself (the clock, a
// texture drawn into every frame) calls changeAlways(). Never allocates.

#include <IGUIElement.h>
#include <irrString.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

class PictureSignature
{
public:
    // Plain values only (numbers, colours, rectangles, pointers) whose bytes are all value:
    // no padding, nothing they point to.
    template <class T>
    void add(const T& value)
    {
        static_assert(std::is_standard_layout_v<T>, "add plain values only");
        addBytes(&value, sizeof(T));
    }
    void addBytes(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i)
            m_hash = (m_hash ^ bytes[i]) * 0x100000001b3ull;
    }
    void addText(const irr::core::stringw& text) { addBytes(text.c_str(), text.size() * sizeof(wchar_t)); }
    void addText(const std::wstring& text) { addBytes(text.data(), text.size() * sizeof(wchar_t)); }
    void addText(const std::string& text) { addBytes(text.data(), text.size()); }
    // The picture cannot be told from the values: it is new every time.
    void changeAlways() { m_always = true; }
    bool changesAlways() const { return m_always; }
    std::uint64_t value() const { return m_hash; }

private:
    std::uint64_t m_hash = 0xcbf29ce484222325ull;
    bool m_always = false;
};

// Adds the element and its subtree as drawn now: each element that shows its place, clip and
// text and, for the game's own elements, what they add (GUIElementExtension::addPictureState);
// a hidden element adds only that it is hidden.
void addPictureTree(const irr::gui::IGUIElement* element, PictureSignature& signature);
