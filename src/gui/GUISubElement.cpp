/*
 * Fills an element with the contents of a layout file and sizes it to them. setGUIPath checks the
 * path, replaces the children, loads the file and then measures the result. The list behind
 * files() is shared by all instances and works as a stack of the loads in progress, which is how a
 * nested load can recognise a file that is already open further out.
 */
#include "gui/GUISubElement.h"

#include "core/RunState.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "core/util/TextUtils.h"
#include "gui/GUIElementTypes.h"
#include "gui/GUILayout.h"

#include <IAttributes.h>

#include <algorithm>

namespace {

std::vector<std::string>& files()
{
    static std::vector<std::string> loading;
    return loading;
}

// The largest absolute size among the element's descendants, marking each as a sub-element;
// a screen among them counts as the whole screen.
void measure(irr::gui::IGUIElement* element, irr::s32& w, irr::s32& h, int depth)
{
    // Bounds the recursion; anything deeper is neither marked nor measured.
    if (depth > kMaxGUILayoutDepth * 4)
        return;
    for (irr::gui::IGUIElement* child : element->getChildren()) {
        child->setSubElement(true);
        // Sizes count, not positions: a child 50 wide at x 100 adds 50, not 150.
        w = std::max(w, child->getAbsolutePosition().getWidth());
        h = std::max(h, child->getAbsolutePosition().getHeight());
        if (hasGUIType(child, GUI_TYPE_SCREEN)) {
            w = runState().screenWidth;
            h = runState().screenHeight;
        }
        measure(child, w, h, depth + 1);
    }
}

} // namespace

GUISubElement::GUISubElement(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent, irr::s32 id,
                             const irr::core::recti& rectangle)
    : GUIElementBase(guiElementType(GUI_TYPE_SUB_ELEMENT), environment, parent, id, rectangle)
{}

const std::vector<std::string>& GUISubElement::loadingFiles() { return files(); }

// A refused path leaves the current children and m_guiPath untouched, since every check comes
// before the first change.
void GUISubElement::setGUIPath(const std::string& path)
{
    if (path.size() < 2)
        return;
    if (!isAllowedContentPath(path.c_str(), getName(), "GUIPath"))
        return;
    for (const std::string& loading : files())
        if (equalsIgnoringAsciiCase(loading.c_str(), path.c_str())) {
            logFormat("ERROR: Recursive GUI layout loading: \"%s\" includes itself.", path.c_str());
            return;
        }
    m_guiPath = path;
    // remove takes the child out of Children, which is what ends the loop.
    while (!Children.empty())
        (*Children.getLast())->remove();
    // The path must be on the list while the file loads and off it afterwards, or a later load of
    // the same file would be refused as recursive.
    files().push_back(path);
    loadGUILayout(Environment, path, this);
    files().pop_back();

    irr::s32 w = 0;
    irr::s32 h = 0;
    measure(this, w, h, 0);
    // The element grows but does not shrink here: 200 by 100 with a largest child of 300 by 50
    // becomes 300 by 100.
    w = std::max(w, AbsoluteRect.getWidth());
    h = std::max(h, AbsoluteRect.getHeight());
    if (hasGUIType(this, GUI_TYPE_SCREEN)) {
        w = runState().screenWidth;
        h = runState().screenHeight;
    }
    // The upper left corner stays in place; only the right and bottom edges move.
    const irr::core::position2di corner = RelativeRect.UpperLeftCorner;
    setRelativePosition(irr::core::recti(corner.X, corner.Y, corner.X + w, corner.Y + h));
    updateAbsolutePosition();
    setVisible(true);
}

void GUISubElement::serializeAttributes(irr::io::IAttributes* out, irr::io::SAttributeReadWriteOptions* options) const
{
    IGUIElement::serializeAttributes(out, options);
    out->addString("GUIPath", m_guiPath.c_str());
}

void GUISubElement::deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options)
{
    readEngineAttributes(in, options);
    if (!in->existsAttribute("GUIPath"))
        return;
    const std::string path = in->getAttributeAsString("GUIPath").c_str();
    // An unchanged path is not loaded again, which keeps the existing children.
    if (path != m_guiPath)
        setGUIPath(path);
}
