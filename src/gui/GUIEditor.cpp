/*
 * Lets a developer pick, move, resize, reparent, copy and save GUI elements while the GUI runs.
 * toggleWorkspace() puts an editor inside a workspace element, and that parent is the root of what
 * is edited. Mouse events pass through OnEvent() to the press, move and release handlers, which
 * share m_editMode, m_editRect and the held selection; the element itself changes on release. Menu
 * choices go to runCommand(), and both files and the clipboard use the XML that layoutText()
 * builds. An element is grabbed while it is selected or hovered, so its pointer stays valid if the
 * GUI lets it go.
 */
#include "gui/GUIEditor.h"

#include "core/SettingsFolder.h"
#include "core/attributes/TextCodec.h"
#include "core/io/MemoryReadWriteFile.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "gui/GUIEditWindow.h"
#include "gui/GUIElementTypes.h"
#include "gui/GUILayout.h"
#include "gui/GUIScreen.h"
#include "gui/ScreenManager.h"
#include "input/InputManager.h"

#include <IAttributes.h>
#include <IGUIContextMenu.h>
#include <IGUIElementFactory.h>
#include <IGUIEnvironment.h>
#include <IGUIFileOpenDialog.h>
#include <IOSOperator.h>
#include <IVideoDriver.h>

#include <cstring>
#include <vector>

using irr::s32;
using irr::core::position2di;
using irr::core::recti;
using irr::gui::IGUIElement;
using irr::video::SColor;

namespace {

// Colours are written as alpha, red, green, blue. The low alpha values let the edited elements
// show through.
constexpr irr::u32 kGridColour = 0x2800005A;
constexpr irr::u32 kHoverColour = 0x640000FF;
constexpr irr::u32 kSelectionColour = 0x6400FF00;
constexpr irr::u32 kEditRectColour = 0x64FF0000;
constexpr irr::u32 kHandleColour = 0x64FFFFFF;
constexpr s32 kHandleSize = 4;
constexpr s32 kNewElementSize = 100;

// The engine writes a declaration of its own before every tree; the layout gets one.
std::string_view withoutDeclaration(std::string_view xml)
{
    // Leading white space goes first, because the test below looks at the very start of the text.
    while (!xml.empty() && (xml.front() == ' ' || xml.front() == '\r' || xml.front() == '\n' || xml.front() == '\t'))
        xml.remove_prefix(1);
    // The 2 covers the closing mark itself. A declaration that is not closed leaves the text as it
    // is.
    if (xml.starts_with("<?xml"))
        if (const size_t end = xml.find("?>"); end != std::string_view::npos)
            xml.remove_prefix(end + 2);
    return xml;
}

} // namespace

bool pasteGUILayoutText(irr::gui::IGUIEnvironment* environment, std::string_view text, IGUIElement* parent)
{
    if (!environment)
        return false;
    // The size is checked before the text is read, so an oversized clipboard costs no UTF-8 scan.
    // A text of exactly kMaxClipboardBytes still passes.
    if (text.size() > GUIEditor::kMaxClipboardBytes) {
        logFormat("Warning: clipboard text of %zu bytes is larger than a GUI layout may be (%zu); not pasted.",
                  text.size(), GUIEditor::kMaxClipboardBytes);
        return false;
    }
    if (!text::isValidUtf8(text)) {
        logMessage("Warning: clipboard text is not UTF-8; not pasted.");
        return false;
    }
    // The loader refuses, with its own line, text whose root is not <irr_gui>.
    return loadGUILayoutFromBytes(environment, text, GUIEditor::kClipboardName, parent);
}

GUIEditor::GUIEditor(irr::gui::IGUIEnvironment* environment, s32 id, IGUIElement* parent)
    : IGUIElement(irr::gui::EGUIET_ELEMENT, environment, parent ? parent : environment->getRootGUIElement(), id,
                  (parent ? parent : environment->getRootGUIElement())->getAbsolutePosition())
{
    setSubElement(true);
    setAlignment(irr::gui::EGUIA_UPPERLEFT, irr::gui::EGUIA_LOWERRIGHT, irr::gui::EGUIA_UPPERLEFT,
                 irr::gui::EGUIA_LOWERRIGHT);
    // The window comes from the registered factories by name, so the result may be null or of
    // another type. In that case it is removed and m_editWindow stays null, which is why later
    // uses test it.
    IGUIElement* window = Environment->addGUIElement(GUIEditWindow::kTypeName, this);
    m_editWindow = dynamic_cast<GUIEditWindow*>(window);
    if (!m_editWindow) {
        if (window)
            window->remove();
        return;
    }
    // The editor's own reference, dropped in the destructor, keeps the pointer valid if the window
    // leaves the GUI first.
    m_editWindow->grab();
    m_editWindow->setSubElement(true);
    m_editWindow->setVisible(false);
    const recti r = m_editWindow->getRelativePosition();
    m_editWindow->setRelativePosition(recti(position2di(-10000, -10000), r.getSize()));
    Environment->setFocus(m_editWindow);
}

GUIEditor::~GUIEditor()
{
    // Passing null gives back the reference the slot held.
    hold(m_hovered, nullptr);
    hold(m_selected, nullptr);
    if (m_editWindow)
        m_editWindow->drop();
    if (m_osOperator)
        m_osOperator->drop();
}

bool GUIEditor::isDeveloperMode()
{
    ScreenManager* manager = ScreenManager::getInstance();
    // Without a manager, or without the service set, the answer is no.
    return manager && manager->getServices().developerMode && manager->getServices().developerMode();
}

// Returns true when a workspace was opened, and false when one was closed or could not be made.
bool GUIEditor::toggleWorkspace(irr::gui::IGUIEnvironment* environment)
{
    if (!environment)
        return false;
    IGUIElement* root = environment->getRootGUIElement();
    for (IGUIElement* child : root->getChildren())
        if (std::strcmp(child->getName(), kWorkspaceName) == 0) {
            // The function leaves the loop right after this, since the removal changes the list
            // being walked.
            child->remove();
            logMessage("GUI editor closed.");
            return false;
        }
    const irr::core::dimension2du screen =
        environment->getVideoDriver() ? environment->getVideoDriver()->getScreenSize() : irr::core::dimension2du(0, 0);
    auto* workspace = new IGUIElement(irr::gui::EGUIET_ELEMENT, environment, root, -1,
                                      recti(0, 0, static_cast<s32>(screen.Width), static_cast<s32>(screen.Height)));
    workspace->setName(kWorkspaceName);
    workspace->setAlignment(irr::gui::EGUIA_UPPERLEFT, irr::gui::EGUIA_LOWERRIGHT, irr::gui::EGUIA_UPPERLEFT,
                            irr::gui::EGUIA_LOWERRIGHT);
    workspace->drop(); // the root holds it
    // The factory makes editors in developer mode only, and says so otherwise.
    if (!environment->addGUIElement(kTypeName, workspace)) {
        // Without an editor the empty workspace would stay over the GUI, and the next toggle would
        // close it instead of opening one.
        workspace->remove();
        return false;
    }
    root->bringToFront(workspace);
    logFormat("GUI editor opened; %s closes it.", "F11");
    return true;
}

// Changes one of the editor's counted pointers. The new element is grabbed before the old one is
// dropped: if the old one is its parent and goes with that drop, the new one still lives.
void GUIEditor::hold(IGUIElement*& slot, IGUIElement* element)
{
    if (slot == element)
        return;
    if (element)
        element->grab();
    if (slot)
        slot->drop();
    slot = element;
}

void GUIEditor::setHovered(IGUIElement* element) { hold(m_hovered, element); }

irr::IOSOperator* GUIEditor::osOperator() const
{
    // An operator set through setOSOperator() comes before the environment's own.
    return m_osOperator ? m_osOperator : (Environment ? Environment->getOSOperator() : nullptr);
}

void GUIEditor::setOSOperator(irr::IOSOperator* osOperator)
{
    // Grabbing first makes it harmless to pass the operator already in use.
    if (osOperator)
        osOperator->grab();
    if (m_osOperator)
        m_osOperator->drop();
    m_osOperator = osOperator;
}

IGUIElement* GUIEditor::contentRoot() const { return Parent; }

IGUIElement* GUIEditor::selectionOrRoot() const { return m_selected ? m_selected : contentRoot(); }

// The editor itself counts as inside; null does not.
bool GUIEditor::isInsideEditor(const IGUIElement* element) const
{
    for (const IGUIElement* e = element; e; e = e->getParent())
        if (e == this)
            return true;
    return false;
}

// True for the editor's parent and everything above it, but not for the editor. Moving, deleting
// or reparenting such an element would take the editor along, so those commands ask here first.
bool GUIEditor::holdsEditor(const IGUIElement* element) const
{
    for (const IGUIElement* e = Parent; e; e = e->getParent())
        if (e == element)
            return true;
    return false;
}

// The drawing loops step by these sizes and snapped() divides by them, so 0 would hang the one and
// break the other. A size of 1 would leave no pixel in a cell, as one goes to the gap.
void GUIEditor::setGridSize(const irr::core::dimension2di& size)
{
    m_gridSize.Width = size.Width < 2 ? 2 : size.Width;
    m_gridSize.Height = size.Height < 2 ? 2 : size.Height;
}

void GUIEditor::updateAbsolutePosition()
{
    // The workspace always covers its parent whole.
    if (Parent) {
        RelativeRect = recti(position2di(0, 0), Parent->getAbsolutePosition().getSize());
        DesiredRect = RelativeRect;
    }
    IGUIElement::updateAbsolutePosition();
}

void GUIEditor::removeChild(IGUIElement* child)
{
    // The tool window is a child too, so the editor goes once that and any other child, such as an
    // open file dialog, are gone.
    IGUIElement::removeChild(child);
    // The editor may be gone after this: nothing follows it.
    if (Children.empty() && Parent)
        Parent->removeChild(this);
}

// ---- selection ----

IGUIElement* GUIEditor::getEditableElementFromPoint(IGUIElement* start, const position2di& p, s32 index)
{
    // Finds the deepest editable element at p, trying later children first because they are drawn
    // on top. index skips that many accepted hits among the direct children; the recursion asks
    // for the first.
    if (!start)
        return nullptr;
    IGUIElement* candidate = nullptr;
    s32 accepted = 0;
    const auto& children = start->getChildren();
    // Stepping back from the first node of this list gives end(), which stops the loop.
    for (auto it = children.getLast(); it != children.end(); --it) {
        IGUIElement* child = *it;
        // What cannot be seen cannot be picked, nor anything inside it.
        if (!child->isVisible() || child == this)
            continue;
        // The child is searched before its own rectangle is tested, so something that sticks out
        // of its parent can still be picked.
        candidate = getEditableElementFromPoint(child, p, 0);
        if (!candidate)
            continue;
        // Screens belong to the ScreenManager; their widgets are what a layout edits.
        const bool refused = candidate->isSubElement() || isInsideEditor(candidate) || !candidate->isVisible()
                             || dynamic_cast<GUIScreen*>(candidate) || hasGUIType(candidate, GUI_TYPE_SCREEN);
        if (refused) {
            candidate = nullptr;
            continue;
        }
        if (accepted == index)
            return candidate;
        ++accepted;
    }
    // No child was chosen, so the start element itself is the answer if the point lies in it. This
    // is how a click on empty workspace selects the workspace.
    if (start->getAbsolutePosition().isPointInside(p))
        return start;
    return candidate;
}

void GUIEditor::setSelectedElement(IGUIElement* element)
{
    // Focus on the tool window or another part of the editor is kept; from elsewhere it comes to
    // the editor, so that key events arrive here.
    IGUIElement* focus = Environment->getFocus();
    if (!isInsideEditor(focus))
        focus = nullptr;
    // While the editor's parent is selected, a call clears the selection and ignores its argument.
    // Selecting something else then takes a second call.
    if (m_selected && m_selected == Parent) {
        hold(m_selected, nullptr);
    } else if (element != m_selected) {
        if (m_editWindow)
            m_editWindow->onSelectionChanged(element);
        hold(m_selected, element);
    }
    Environment->setFocus(focus ? focus : this);
}

void GUIEditor::selectNextSibling() { selectSibling(true); }

void GUIEditor::selectPreviousSibling() { selectSibling(false); }

void GUIEditor::selectSibling(bool next)
{
    IGUIElement* root = contentRoot();
    IGUIElement* current = m_selected;
    // Only the editor's own elements: the walk never leaves for the screens beside it.
    bool below = false;
    for (const IGUIElement* e = current ? current->getParent() : nullptr; e; e = e->getParent())
        below = below || e == root;
    // This also covers the root itself being selected: its parents do not include it, so the walk
    // goes over its children.
    if (!below)
        current = nullptr;
    IGUIElement* parent = current ? current->getParent() : root;
    if (!parent || parent->getChildren().empty())
        return;
    // Without a selection the walk starts at the first child going down, the last going up.
    const auto& children = parent->getChildren();
    auto it = next ? children.begin() : children.getLast();
    const auto step = [next](auto& i) { next ? ++i : --i; };
    // Runs to the current element in the walking direction. Both directions end at end(), so one
    // test serves both.
    if (current)
        while (it != children.end() && *it != current)
            step(it);
    if (it == children.end())
        return;
    // Steps before it looks, so the starting element is not chosen again. There is no wrap-around:
    // at the end of the list the selection stays.
    for (step(it); it != children.end(); step(it))
        if (!(*it)->isSubElement()) {
            setSelectedElement(*it);
            return;
        }
}

// ---- events ----

bool GUIEditor::OnEvent(const irr::SEvent& event)
{
    // A developer tool: in a normal run it is deaf, whatever made it.
    if (!isDeveloperMode())
        return false;
    InputManager* input = InputManager::getInstance();
    // Grid snapping follows the Tab key and is set afresh with each event handled here.
    m_useGrid = input && input->isKeyDown(irr::KEY_TAB);

    switch (event.EventType) {
    case irr::EET_GUI_EVENT: {
        IGUIElement* caller = event.GUIEvent.Caller;
        if (event.GUIEvent.EventType == irr::gui::EGET_FILE_SELECTED && caller
            && caller->getType() == irr::gui::EGUIET_FILE_OPEN_DIALOG) {
            // The dialog opened by CommandOpen reports back here, and the chosen layout loads into
            // the editor's parent.
            const wchar_t* name = static_cast<irr::gui::IGUIFileOpenDialog*>(caller)->getFileName();
            if (name && *name)
                loadGUILayout(Environment, text::wideToUtf8(name), contentRoot());
            return true;
        }
        if (event.GUIEvent.EventType == irr::gui::EGET_MENU_ITEM_SELECTED && caller
            && (caller->getType() == irr::gui::EGUIET_CONTEXT_MENU || caller->getType() == irr::gui::EGUIET_MENU)) {
            auto* menu = static_cast<irr::gui::IGUIContextMenu*>(caller);
            // The menu's ids are offset by m_menuCommandStart: with a start of 100, id 103 runs
            // command 3. An index below 0 means nothing is selected.
            const s32 item = menu->getSelectedItem();
            if (item >= 0)
                runCommand(menu->getItemCommandId(static_cast<irr::u32>(item)) - m_menuCommandStart);
            return true;
        }
        return false;
    }
    case irr::EET_MOUSE_INPUT_EVENT: {
        const position2di p(event.MouseInput.X, event.MouseInput.Y);
        switch (event.MouseInput.Event) {
        case irr::EMIE_LMOUSE_PRESSED_DOWN: onLeftPressed(p); return true;
        case irr::EMIE_LMOUSE_LEFT_UP: return onLeftReleased(p);
        case irr::EMIE_MOUSE_MOVED: onMouseMoved(p); return true;
        case irr::EMIE_MOUSE_WHEEL:
            if (event.MouseInput.Wheel > 0.0f)
                selectPreviousSibling();
            else
                selectNextSibling();
            return true;
        default: return false;
        }
    }
    case irr::EET_KEY_INPUT_EVENT:
        // Keys act on release, so holding one down does not repeat the command.
        if (event.KeyInput.PressedDown)
            return false;
        return onKeyReleased(event.KeyInput);
    default: return false;
    }
}

void GUIEditor::onLeftPressed(const position2di& p)
{
    IGUIElement* hit = Environment->getRootGUIElement()->getElementFromPoint(p);
    // A press on the editor's own parts, such as the tool window, gives them the focus and starts
    // no edit.
    if (hit && hit != this && isInsideEditor(hit)) {
        Environment->setFocus(hit);
        return;
    }
    // Out of the way during the drag; onLeftReleased() shows it again.
    if (m_editWindow)
        m_editWindow->setVisible(false);
    m_dragStart = p;
    if (m_editMode == ModeNone && m_selected) {
        // A press on a handle or on the selection itself starts an edit. Elsewhere the mode stays
        // ModeNone and the press selects below.
        m_editMode = hitTest(p);
        if (m_editMode == ModeMove)
            m_dragOrigin = m_selected->getAbsolutePosition().UpperLeftCorner;
        // The edit works on this copy in screen coordinates, and the element keeps its place until
        // the release.
        m_editRect = m_selected->getAbsolutePosition();
    }
    // Modes below ModeMove are idle and choosing a parent; the drags come after them.
    if (m_editMode < ModeMove) {
        setHovered(getEditableElementFromPoint(contentRoot(), p, 0));
        // While a new parent is chosen the selection is the element that moves: the press on
        // the new parent must not make that the selection, or it would become its own child.
        if (m_editMode == ModeNone)
            setSelectedElement(m_hovered);
    }
}

bool GUIEditor::onLeftReleased(const position2di& p)
{
    if (m_editWindow)
        m_editWindow->setVisible(true);
    // The mode ends here whatever follows, so a refused new parent also ends the choice.
    const s32 mode = m_editMode;
    m_editMode = ModeNone;
    if (mode == ModeNone)
        return false;
    IGUIElement* selected = m_selected;
    if (mode == ModeChooseParent && selected) {
        setHovered(getEditableElementFromPoint(contentRoot(), p, 0));
        IGUIElement* target = m_hovered;
        if (!target)
            return true;
        // An element cannot hold itself or its own ancestor, and the editor's own parents stay.
        bool inside = false;
        // The walk begins at the target itself, so choosing the selected element as its own parent
        // is refused too.
        for (const IGUIElement* e = target; e; e = e->getParent())
            inside = inside || e == selected;
        if (inside || holdsEditor(selected) || isInsideEditor(target)) {
            logFormat("Warning: GUI editor: element \"%s\" cannot become a child of \"%s\".", selected->getName(),
                      target->getName());
            return true;
        }
        // Keeps the element alive while it changes parents and while the selection lets go of it.
        selected->grab();
        target->addChild(selected);
        // Clearing first makes the second call count as a change; selecting the same element again
        // would not tell the tool window.
        setSelectedElement(nullptr);
        setSelectedElement(selected);
        selected->drop();
    } else if (mode >= ModeMove && selected) {
        selected->grab();
        setSelectedElement(nullptr);
        const IGUIElement* parent = selected->getParent();
        // m_editRect is in screen coordinates and the element wants them relative to its parent.
        // With the parent at (100, 50), a corner at (120, 80) becomes (20, 30).
        const position2di origin = parent ? parent->getAbsolutePosition().UpperLeftCorner : position2di(0, 0);
        selected->setRelativePosition(recti(m_editRect.UpperLeftCorner - origin, m_editRect.LowerRightCorner - origin));
        setSelectedElement(selected);
        selected->drop();
    }
    return true;
}

// On a 10 by 10 grid, 27 goes to 20 and -7 goes to 0. The grid counts from the screen's origin,
// not from the element's parent.
position2di GUIEditor::snapped(position2di p) const
{
    // Integer division truncates toward zero, as the grid does.
    p.X = p.X / m_gridSize.Width * m_gridSize.Width;
    p.Y = p.Y / m_gridSize.Height * m_gridSize.Height;
    return p;
}

void GUIEditor::onMouseMoved(const position2di& p)
{
    // Elements added later would otherwise lie over the editor, hiding its marks and taking the
    // mouse.
    if (Parent)
        Parent->bringToFront(this);
    switch (m_editMode) {
    case ModeNone:
    case ModeChooseParent:
        setHovered(getEditableElementFromPoint(contentRoot(), p, 0));
        if (m_editMode == ModeNone) {
            m_hoverMode = hitTest(p);
            // On a handle the hover goes to the selection, even if another element lies under the
            // cursor, because draw() shows handles when the two are the same.
            if (m_hoverMode > ModeMove)
                setHovered(m_selected);
        }
        break;
    case ModeMove: {
        // The corner moves by the cursor's travel. Pressed at (30, 30) with the corner at (10,
        // 20), a cursor at (45, 32) gives (25, 22). Snapping applies to that corner, not to the
        // cursor.
        position2di q = p + m_dragOrigin - m_dragStart;
        if (m_useGrid)
            q = snapped(q);
        m_editRect = recti(q, m_editRect.getSize());
        break;
    }
    default: {
        // When resizing, the dragged side takes the cursor's position, snapped if the grid is on;
        // the other sides keep theirs.
        const position2di q = m_useGrid ? snapped(p) : p;
        recti& r = m_editRect;
        switch (m_editMode) {
        case ModeTopLeft: r.UpperLeftCorner = q; break;
        case ModeTop: r.UpperLeftCorner.Y = q.Y; break;
        case ModeTopRight:
            r.UpperLeftCorner.Y = q.Y;
            r.LowerRightCorner.X = q.X;
            break;
        case ModeRight: r.LowerRightCorner.X = q.X; break;
        case ModeBottomRight: r.LowerRightCorner = q; break;
        case ModeBottom: r.LowerRightCorner.Y = q.Y; break;
        case ModeBottomLeft:
            r.UpperLeftCorner.X = q.X;
            r.LowerRightCorner.Y = q.Y;
            break;
        case ModeLeft: r.UpperLeftCorner.X = q.X; break;
        default: break;
        }
        break;
    }
    }
}

// Handles the arrow keys and, with Control, copy and paste. Other keys are reported as handled
// too.
bool GUIEditor::onKeyReleased(const irr::SEvent::SKeyInput& key)
{
    position2di step(0, 0);
    switch (key.Key) {
    case irr::KEY_LEFT: step.X = -1; break;
    case irr::KEY_RIGHT: step.X = 1; break;
    case irr::KEY_UP: step.Y = -1; break;
    case irr::KEY_DOWN: step.Y = 1; break;
    case irr::KEY_KEY_C:
        if (key.Control && m_selected)
            copySelectedElementXML();
        break;
    case irr::KEY_KEY_V:
        if (key.Control)
            pasteXMLToSelectedElement();
        break;
    default: break;
    }
    // One pixel per release. The workspace and its parents do not move, as they carry the editor.
    if (m_selected && step != position2di(0, 0) && !holdsEditor(m_selected))
        m_selected->move(step);
    return true;
}

s32 GUIEditor::hitTest(const position2di& p)
{
    if (!m_selected)
        return ModeNone;
    // In the order they are tested: corners before edges.
    static constexpr struct
    {
        int handle;
        s32 mode;
    } kTests[] = {{0, ModeTopLeft}, {1, ModeTopRight}, {3, ModeBottomLeft}, {6, ModeBottomRight},
                  {2, ModeTop},     {7, ModeBottom},   {4, ModeLeft},       {5, ModeRight}};
    // Uses the handles that draw() last computed, so their places date from the last frame that
    // showed them. On a small element the handles overlap, and the first match in the table wins.
    for (const auto& test : kTests)
        if (m_handles[test.handle].isPointInside(p))
            return test.mode;
    // Over an editable child the search returns that child, so the press selects it instead of
    // moving the selection.
    return getEditableElementFromPoint(m_selected, p, 0) == m_selected ? ModeMove : ModeNone;
}

// ---- drawing ----

void GUIEditor::computeHandles(const recti& r)
{
    // The handles lie inside the rectangle, at corners and edge middles. For (100, 50) to (200,
    // 90), the top middle one covers x 148 to 152 and y 50 to 54. hitTest() and the table in
    // draw() rely on this numbering.
    const s32 l = r.UpperLeftCorner.X;
    const s32 t = r.UpperLeftCorner.Y;
    const s32 rr = r.LowerRightCorner.X;
    const s32 b = r.LowerRightCorner.Y;
    const s32 mx = (l + rr) / 2;
    const s32 my = (t + b) / 2;
    const s32 h = kHandleSize;
    m_handles[0] = recti(l, t, l + h, t + h);
    m_handles[1] = recti(rr - h, t, rr, t + h);
    m_handles[2] = recti(mx - h / 2, t, mx + h / 2, t + h);
    m_handles[3] = recti(l, b - h, l + h, b);
    m_handles[4] = recti(l, my - h / 2, l + h, my + h / 2);
    m_handles[5] = recti(rr - h, my - h / 2, rr, my + h / 2);
    m_handles[6] = recti(rr - h, b - h, rr, b);
    m_handles[7] = recti(mx - h / 2, b - h, mx + h / 2, b);
}

void GUIEditor::draw()
{
    if (!IsVisible)
        return;
    irr::video::IVideoDriver* driver = Environment->getVideoDriver();
    if (driver) {
        // Each cell starts one pixel in from the left and top, which leaves the grid lines as gaps
        // between the filled cells.
        if (m_drawGrid) {
            const recti& a = AbsoluteRect;
            for (s32 y = a.UpperLeftCorner.Y; y < a.LowerRightCorner.Y; y += m_gridSize.Height)
                for (s32 x = a.UpperLeftCorner.X; x < a.LowerRightCorner.X; x += m_gridSize.Width)
                    driver->draw2DRectangle(SColor(kGridColour),
                                            recti(x + 1, y + 1, x + m_gridSize.Width, y + m_gridSize.Height),
                                            &AbsoluteClippingRect);
        }
        if (m_hovered && m_hovered != m_selected && m_hovered != Parent) {
            const recti r = m_hovered->getAbsolutePosition();
            // An element as wide as the screen gets no highlight, which would tint the whole view.
            if (r.getWidth() < static_cast<s32>(driver->getScreenSize().Width))
                driver->draw2DRectangle(SColor(kHoverColour), r, &AbsoluteClippingRect);
        }
        if (m_editMode == ModeNone && m_selected)
            driver->draw2DRectangleOutline(m_selected->getAbsolutePosition(), SColor(kSelectionColour));
        if (m_editMode > ModeChooseParent)
            driver->draw2DRectangle(SColor(kEditRectColour), m_editRect, &AbsoluteClippingRect);
        // Handles show during a drag, or when the cursor is over the selection in a mode that can
        // start one.
        if (m_selected
            && (m_editMode > ModeChooseParent || (m_hovered == m_selected && m_hoverMode > ModeChooseParent))) {
            const bool editing = m_editMode >= ModeMove && m_editMode <= ModeLeft;
            // In a drag the handles follow m_editRect; otherwise they sit on the element and the
            // hovered mode decides which appear.
            const s32 mode = editing ? m_editMode : m_hoverMode;
            computeHandles(editing ? m_editRect : m_selected->getAbsolutePosition());
            // The handles a mode shows: every one while moving, else the dragged one and its
            // neighbours.
            static constexpr std::initializer_list<s32> kShownIn[8] = {
                {2, 3, 4, 10}, {2, 4, 5, 6}, {2, 4}, {2, 8, 9, 10}, {2, 10}, {2, 6}, {2, 6, 7, 8}, {2, 8},
            };
            // Row i lists the modes in which handle i shows. Mode 2 is in all eight rows; mode 4
            // is in rows 0, 1 and 2, the top corners and the top middle.
            for (int i = 0; i < 8; ++i)
                for (s32 shown : kShownIn[i])
                    if (shown == mode)
                        driver->draw2DRectangle(SColor(kHandleColour), m_handles[i], &AbsoluteClippingRect);
        }
    }
    // The editor's children come last, so the tool window covers the marks.
    IGUIElement::draw();
}

// ---- commands ----

void GUIEditor::runCommand(s32 command)
{
    IGUIElement* root = contentRoot();
    switch (command) {
    case CommandNew: {
        if (!root)
            return;
        if (root == Environment->getRootGUIElement()) {
            // The GUI root also holds the ScreenManager's screens and layers.
            logMessage("Warning: GUI editor: \"new\" clears an editor workspace only, not the whole GUI.");
            return;
        }
        // The editor lets go of its selection and hover before the elements leave the workspace.
        setSelectedElement(nullptr);
        hold(m_selected, nullptr);
        setHovered(nullptr);
        // Collected first, because removing a child changes the list being walked. The editor is
        // left out and survives the clearing.
        std::vector<IGUIElement*> children;
        for (IGUIElement* child : root->getChildren())
            if (child != this)
                children.push_back(child);
        for (IGUIElement* child : children)
            root->removeChild(child);
        break;
    }
    // Returns at once; the chosen file arrives later as an event in OnEvent().
    case CommandOpen: Environment->addFileOpenDialog(L"Please select a GUI file to open", false, this); break;
    case CommandSave: saveLayout(nullptr); break;
    case CommandCut:
        // Deletes after a successful copy, so a failed one loses nothing.
        if (m_selected && copySelectedElementXML())
            deleteSelected();
        break;
    case CommandCopy:
        if (m_selected)
            copySelectedElementXML();
        break;
    case CommandPaste: pasteXMLToSelectedElement(); break;
    case CommandDelete:
        if (m_selected)
            deleteSelected();
        break;
    // The next press and release choose the parent; onLeftReleased() does the move.
    case CommandSetParent: m_editMode = ModeChooseParent; break;
    case CommandBringToFront:
        if (m_selected && m_selected->getParent())
            m_selected->getParent()->bringToFront(m_selected);
        break;
    // With nothing selected this passes null and so saves the whole workspace.
    case CommandSaveElement: saveLayout(m_selected); break;
    case CommandNothing: break;
    case CommandLoadIntoElement: {
        // Reads the same file that both save commands write.
        const std::string path = layoutFilePath();
        if (!path.empty())
            loadGUILayout(Environment, path, selectionOrRoot());
        break;
    }
    default:
        // Ids from here up stand for element types, counted across the registered factories.
        if (command >= CommandAddFirstType)
            addElementOfIndex(command - CommandAddFirstType);
        break;
    }
}

void GUIEditor::deleteSelected()
{
    IGUIElement* selected = m_selected;
    if (!selected)
        return;
    if (holdsEditor(selected) || isInsideEditor(selected)) {
        logFormat("Warning: GUI editor: element \"%s\" holds the editor and stays.", selected->getName());
        return;
    }
    // The selection and the hover may both drop the element below; this reference keeps it valid
    // until remove() has run.
    selected->grab();
    setSelectedElement(nullptr);
    hold(m_selected, nullptr);
    if (m_hovered == selected)
        setHovered(nullptr);
    selected->remove();
    selected->drop();
}

void GUIEditor::addElementOfIndex(s32 n)
{
    IGUIElement* parent = selectionOrRoot();
    if (!parent)
        return;
    for (irr::u32 i = 0; i < Environment->getRegisteredGUIElementFactoryCount(); ++i) {
        irr::gui::IGUIElementFactory* factory = Environment->getGUIElementFactory(i);
        const s32 count = factory ? factory->getCreatableGUIElementTypeCount() : 0;
        // n counts through the factories in turn. If the first makes 30 types, an n of 33 becomes
        // 3 and picks the fourth type of the second.
        if (n >= count) {
            n -= count;
            continue;
        }
        const char* type = factory->getCreateableGUIElementTypeName(n);
        // The engine's dialogs build themselves from sizes they compute when made, and an editor
        // inside the editor has nothing to edit: neither comes from here, as from no layout.
        if (!type || !isGUILayoutType(Environment, type) || std::strcmp(type, kTypeName) == 0
            || std::strcmp(type, GUIEditWindow::kTypeName) == 0) {
            logFormat("Warning: GUI editor: elements of type \"%s\" cannot be added here.", type ? type : "");
            return;
        }
        IGUIElement* element = factory->addGUIElement(type, parent);
        if (!element)
            return;
        // The new element appears where the left button was last pressed in the edited area,
        // converted to the parent's coordinates.
        const position2di at = m_dragStart - parent->getAbsolutePosition().UpperLeftCorner;
        element->setRelativePosition(recti(at, at + position2di(kNewElementSize, kNewElementSize)));
        return;
    }
}

irr::gui::EGUI_ELEMENT_TYPE GUIEditor::getEditorElementType() const
{
    // Takes the first type of the second registered factory, and the fixed editor type when there
    // is no such factory or it makes nothing.
    irr::gui::IGUIElementFactory* factory =
        Environment->getRegisteredGUIElementFactoryCount() > 1 ? Environment->getGUIElementFactory(1) : nullptr;
    return factory && factory->getCreatableGUIElementTypeCount() > 0 ? factory->getCreateableGUIElementType(0)
                                                                     : guiElementType(GUI_TYPE_EDITOR);
}

// ---- layouts and the clipboard ----

std::string GUIEditor::layoutText(IGUIElement* start) const
{
    // Every tree goes under one <irr_gui> root, as every layout does: the editor's parent (a
    // workspace) gives its children, anything else itself.
    std::vector<IGUIElement*> trees;
    // Null stands for the editor's parent. Sub-elements are skipped, which also keeps the editor
    // out of its own layout, since its constructor marks it as one.
    if (!start || start == contentRoot() || start == Environment->getRootGUIElement()) {
        IGUIElement* from = start ? start : contentRoot();
        if (!from)
            return {};
        for (IGUIElement* child : from->getChildren())
            if (!child->isSubElement())
                trees.push_back(child);
    } else {
        trees.push_back(start);
    }
    std::string out = "<?xml version=\"1.0\"?>\n<irr_gui>\n";
    for (IGUIElement* tree : trees) {
        MemoryReadWriteFile file(kClipboardName);
        // One tree that fails makes the whole text empty, and callers take that as failure, so no
        // partial layout is saved or copied.
        if (!Environment->saveGUI(&file, tree) || file.hasOverflowed()) {
            logFormat("ERROR: GUI editor: element \"%s\" could not be written as GUI XML.", tree->getName());
            return {};
        }
        // The engine's writer writes wide characters (four bytes each here): the text is the
        // characters it wrote, whatever their width.
        const std::string written = text::decodeToUtf8(file.getData());
        // The text so far already has a declaration, and a second one in the middle would make the
        // XML malformed.
        out.append(withoutDeclaration(written));
        out.push_back('\n');
    }
    out.append("</irr_gui>\n");
    return out;
}

bool GUIEditor::copySelectedElementXML()
{
    // Returns true once the text has been handed to the clipboard, which the cut command relies
    // on.
    irr::IOSOperator* os = osOperator();
    if (!m_selected || !os)
        return false;
    const std::string xml = layoutText(m_selected);
    if (xml.empty())
        return false;
    // The same limit that pasteGUILayoutText() applies, so a copied element is not refused for its
    // size when pasted back.
    if (xml.size() > kMaxClipboardBytes) {
        logFormat("Warning: GUI editor: element \"%s\" gives %zu bytes of GUI XML, more than the clipboard takes "
                  "(%zu); not copied.",
                  m_selected->getName(), xml.size(), kMaxClipboardBytes);
        return false;
    }
    os->copyToClipboard(xml.c_str());
    return true;
}

bool GUIEditor::pasteXMLToSelectedElement()
{
    irr::IOSOperator* os = osOperator();
    const char* text = os ? os->getTextFromClipboard() : nullptr;
    if (!text) {
        logMessage("Warning: GUI editor: the clipboard holds no text to paste.");
        return false;
    }
    // One byte past the cap is enough to know the text is too long.
    const size_t length = strnlen(text, kMaxClipboardBytes + 1);
    // A text that reached the extra byte is over the limit and is refused there. Without a
    // selection the layout goes into the workspace.
    const bool pasted = pasteGUILayoutText(Environment, std::string_view(text, length), selectionOrRoot());
    // Loading may move the focus; bringing it back lets the next key release reach the editor.
    Environment->setFocus(this);
    return pasted;
}

std::string GUIEditor::layoutFilePath() { return getSettingsFilePath(kLayoutFileName); }

bool GUIEditor::saveLayout(IGUIElement* start)
{
    const std::string path = layoutFilePath();
    if (path.empty())
        return false;
    // The text is complete before the file is touched, so a failure here leaves an earlier layout
    // as it was.
    const std::string xml = layoutText(start);
    if (xml.empty())
        return false;
    // The game's XML files are UTF-16 with a byte-order mark.
    std::string bytes = "\xFF\xFE";
    // Little-endian, to match the byte-order mark already in the buffer.
    text::appendUtf16le(bytes, xml);
    if (!writeFileAtomically(path, bytes, "GUI layout"))
        return false;
    logFormat("GUI editor: layout written to %s.", path.c_str());
    return true;
}

// ---- attributes ----

void GUIEditor::serializeAttributes(irr::io::IAttributes* out, irr::io::SAttributeReadWriteOptions*) const
{
    out->addBool("DrawGrid", m_drawGrid);
    out->addBool("UseGrid", m_useGrid);
    out->addDimension2d("GridSize", irr::core::dimension2du(static_cast<irr::u32>(m_gridSize.Width),
                                                            static_cast<irr::u32>(m_gridSize.Height)));
    out->addInt("MenuCommandStart", m_menuCommandStart);
}

void GUIEditor::deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions*)
{
    // An attribute that is absent leaves the current value alone.
    if (in->existsAttribute("DrawGrid"))
        setDrawGrid(in->getAttributeAsBool("DrawGrid"));
    if (in->existsAttribute("UseGrid"))
        setUseGrid(in->getAttributeAsBool("UseGrid"));
    if (in->existsAttribute("GridSize")) {
        const irr::core::dimension2du size = in->getAttributeAsDimension2d("GridSize");
        // A huge size from a file must not turn negative here.
        const auto side = [](irr::u32 v) { return static_cast<s32>(v > 1u << 20 ? 1u << 20 : v); };
        // A side of 4294967295 is cut to 1048576 before it becomes signed, and setGridSize()
        // raises 0 to 2.
        setGridSize(irr::core::dimension2di(side(size.Width), side(size.Height)));
    }
    if (in->existsAttribute("MenuCommandStart"))
        setMenuCommandIDStart(in->getAttributeAsInt("MenuCommandStart"));
}
