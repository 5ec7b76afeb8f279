/*
 * Builds a tree of GUI elements from an XML layout. The two loaders differ only in where the XML
 * comes from; both hand an open reader to readLayout, which walks the nodes once and keeps a stack
 * of open elements so that each new one gets the right parent. A type name has to pass
 * isGUILayoutType before the environment is asked to make it, and an attribute block goes through
 * settleAttributes before its element reads it. What cannot be used is skipped whole, and reading
 * goes on.
 */
#include "gui/GUILayout.h"

#include "core/attributes/AttributeSet.h"
#include "core/attributes/AttributeXml.h"
#include "core/attributes/XmlReader.h"
#include "core/log/Log.h"

#include <EGUIAlignment.h>
#include <IGUIElement.h>
#include <IGUIElementFactory.h>
#include <IGUIEnvironment.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// The engine's elements read these enumerations unconditionally and cast what they get to
// their alignment type: a missing or unknown literal would give them -1. Such a value
// becomes the first literal; a missing visible or enabled flag counts as set.
void settleAttributes(AttributeSet& attributes)
{
    static const char* const kAlignments[] = {"LeftAlign",   "RightAlign", "TopAlign",
                                              "BottomAlign", "HTextAlign", "VTextAlign"};
    for (const char* name : kAlignments) {
        // The lookup gives the literal's index, so zero or more means a known literal; -1 covers
        // both a missing attribute and an unknown value, which the next test tells apart.
        if (attributes.getAttributeAsEnumeration(name, irr::gui::GUIAlignmentNames) >= 0)
            continue;
        if (attributes.existsAttribute(name))
            attributes.setAttribute(name, irr::gui::GUIAlignmentNames[0], irr::gui::GUIAlignmentNames);
        else
            attributes.addEnum(name, irr::gui::GUIAlignmentNames[0], irr::gui::GUIAlignmentNames);
    }
    for (const char* name : {"Visible", "Enabled"})
        if (!attributes.existsAttribute(name))
            attributes.addBool(name, true);

    // The engine's elements add and subtract coordinates, sizes and counts in plain ints and
    // cast floats to them: every number is held to a range where that cannot overflow.
    auto clampInt = [](irr::s32 v) { return std::clamp(v, -kMaxGUILayoutValue, kMaxGUILayoutValue); };
    // Counted after the additions above, so the loop covers them too; from here on values are only
    // replaced in place and the indices stay valid.
    const irr::s32 count = static_cast<irr::s32>(attributes.getAttributeCount());
    for (irr::s32 i = 0; i < count; ++i) {
        // The engine's lists, tables and menus make one entry per count, reading each entry's
        // attributes by name, and read every count as an int whatever kind the layout gave it
        // (a string or a float counts too): a count is held to what a layout really lists.
        const std::string_view name = attributes.getAttributeName(i);
        if (name.size() >= 5 && name.substr(name.size() - 5) == "Count") {
            irr::s32 v = 0;
            if (attributes.getAttributeType(i) == irr::io::EAT_FLOAT) {
                const float f = attributes.getAttributeAsFloat(i);
                // Clamped while still a float, because converting a float outside the int range is
                // undefined: 1e12 becomes 256, -3.5 becomes 0. NaN and infinity become 0.
                v = std::isfinite(f) ? static_cast<irr::s32>(std::clamp(f, 0.0f, float(kMaxGUILayoutCount))) : 0;
            } else {
                v = attributes.getAttributeAsInt(i);
            }
            attributes.setAttribute(i, std::clamp(v, 0, kMaxGUILayoutCount));
            continue;
        }
        switch (attributes.getAttributeType(i)) {
        case irr::io::EAT_INT: attributes.setAttribute(i, clampInt(attributes.getAttributeAsInt(i))); break;
        case irr::io::EAT_FLOAT: {
            const float v = attributes.getAttributeAsFloat(i);
            const float limit = static_cast<float>(kMaxGUILayoutValue);
            // Clamping alone would let NaN through, since every comparison with it is false.
            attributes.setAttribute(i, std::isfinite(v) ? std::clamp(v, -limit, limit) : 0.0f);
            break;
        }
        case irr::io::EAT_RECT: {
            irr::core::recti r = attributes.getAttributeAsRect(i);
            // Corners are clamped one by one, so a width or height is at most 2 * 2^20 = 2097152,
            // well inside an int. Their order is left alone: an inverted rectangle stays inverted.
            r = irr::core::recti(clampInt(r.UpperLeftCorner.X), clampInt(r.UpperLeftCorner.Y),
                                 clampInt(r.LowerRightCorner.X), clampInt(r.LowerRightCorner.Y));
            attributes.setAttribute(i, r);
            break;
        }
        case irr::io::EAT_POSITION2D: {
            const irr::core::position2di p = attributes.getAttributeAsPosition2d(i);
            attributes.setAttribute(i, irr::core::position2di(clampInt(p.X), clampInt(p.Y)));
            break;
        }
        default: break;
        }
    }
}

// Returns true once the root is right, even if elements were skipped on the way; those only leave
// warnings in the log. The caller passes a usable parent, as no null check is made here.
bool readLayout(irr::gui::IGUIEnvironment* env, XmlReader& reader, irr::gui::IGUIElement* parent)
{
    if (!reader.readToRoot() || std::strcmp(reader.getNodeName(), "irr_gui") != 0) {
        logFormat("ERROR: \"%s\" is not a GUI layout (no <irr_gui> root).", reader.name().c_str());
        return false;
    }
    if (reader.isEmptyElement())
        return true;
    // The last entry is the element whose tag is open, the first is the caller's parent. The size
    // is therefore one more than the current nesting depth.
    std::vector<irr::gui::IGUIElement*> parents{parent};
    int made = 0;
    bool warnedLimit = false;
    while (reader.read()) {
        const irr::io::EXML_NODE node = reader.getNodeType();
        if (node == irr::io::EXN_ELEMENT_END) {
            // The size test keeps the caller's parent on the stack. Skipped elements were never
            // pushed, so skipElement has to consume their end tags as well, or a pop here would
            // remove the wrong parent.
            if (std::strcmp(reader.getNodeName(), "element") == 0 && parents.size() > 1)
                parents.pop_back();
            else if (std::strcmp(reader.getNodeName(), "irr_gui") == 0)
                break;
            continue;
        }
        if (node != irr::io::EXN_ELEMENT)
            continue;
        const char* name = reader.getNodeName();
        if (std::strcmp(name, "attributes") == 0) {
            // The root's own attribute block holds the editor's skin settings, not ours to apply.
            if (parents.size() < 2) {
                reader.skipElement();
                continue;
            }
            // The set is reference counted and created for this one block; the drop after
            // deserializing gives up the reference held here.
            AttributeSet* attributes = createAttributeSet(env->getVideoDriver());
            readAttributesXml(reader, *attributes);
            settleAttributes(*attributes);
            parents.back()->deserializeAttributes(attributes);
            attributes->drop();
            continue;
        }
        if (std::strcmp(name, "element") != 0) {
            reader.skipElement();
            continue;
        }
        // With 32 elements open the stack holds 33 entries and a further child is refused, so
        // level 32 is the deepest one made. The flag limits the warning to one per layout, however
        // many elements are skipped.
        if (static_cast<int>(parents.size()) > kMaxGUILayoutDepth || made >= kMaxGUILayoutElements) {
            if (!warnedLimit)
                logFormat("Warning: \"%s\": GUI layout deeper than %d or larger than %d elements; the rest skipped.",
                          reader.name().c_str(), kMaxGUILayoutDepth, kMaxGUILayoutElements);
            warnedLimit = true;
            reader.skipElement();
            continue;
        }
        const char* type = reader.getAttributeValue("type");
        // Tested before creation, since the refused types do their harm while being constructed. A
        // missing type attribute passes by here and ends in the unknown type warning below, with
        // an empty name.
        if (type && !isGUILayoutType(env, type)) {
            logFormat("Warning: \"%s\": GUI element type \"%s\" cannot come from a layout; skipped.",
                      reader.name().c_str(), type);
            reader.skipElement();
            continue;
        }
        // The parent holds the new element, so the pointer is only borrowed and must not be
        // dropped.
        irr::gui::IGUIElement* element = type ? env->addGUIElement(type, parents.back()) : nullptr;
        if (!element) {
            logFormat("Warning: \"%s\": unknown GUI element type \"%s\" skipped.", reader.name().c_str(),
                      type ? type : "");
            reader.skipElement();
            continue;
        }
        ++made;
        // A self-closed element gets no end tag, so pushing it would leave it as the parent of its
        // following siblings.
        if (!reader.isEmptyElement())
            parents.push_back(element);
    }
    return true;
}

} // namespace

// Only names known to the engine's default factory are checked against the list; any other name
// gives true, including misspelt ones, which then fail at creation. So "button" is allowed,
// "messageBox" is an engine type outside the list and refused. Names are compared with case, and
// neither argument may be null.
bool isGUILayoutType(irr::gui::IGUIEnvironment* env, const char* type)
{
    // An engine type has to be listed here before a layout can use it.
    static const char* const kEngineTypes[] = {
        "button",    "checkBox", "comboBox",   "contextMenu", "editBox",    "element", "image",   "listBox",  "menu",
        "scrollBar", "spinBox",  "staticText", "tab",         "tabControl", "table",   "toolBar", "treeview", "window",
    };
    irr::gui::IGUIElementFactory* engine = env->getDefaultGUIElementFactory();
    bool engineType = false;
    for (irr::s32 i = 0; engine && i < engine->getCreatableGUIElementTypeCount(); ++i) {
        const char* name = engine->getCreateableGUIElementTypeName(i);
        if (name && std::strcmp(name, type) == 0)
            engineType = true;
    }
    if (!engineType)
        return true;
    for (const char* allowed : kEngineTypes)
        if (std::strcmp(allowed, type) == 0)
            return true;
    return false;
}

bool loadGUILayout(irr::gui::IGUIEnvironment* env, const std::string& path, irr::gui::IGUIElement* parent)
{
    if (!env)
        return false;
    std::unique_ptr<XmlReader> reader = XmlReader::open(path);
    if (!reader)
        return false;
    return readLayout(env, *reader, parent ? parent : env->getRootGUIElement());
}

// The name stands in for a path: it is what the log lines of readLayout show for this layout.
bool loadGUILayoutFromBytes(irr::gui::IGUIEnvironment* env, std::string_view bytes, const std::string& name,
                            irr::gui::IGUIElement* parent)
{
    if (!env)
        return false;
    std::unique_ptr<XmlReader> reader = XmlReader::fromBytes(bytes, name);
    if (!reader)
        return false;
    return readLayout(env, *reader, parent ? parent : env->getRootGUIElement());
}
