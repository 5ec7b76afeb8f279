#pragma once

// The developers' GUI layout editor: a transparent workspace laid over its parent that selects
// the element under the mouse, moves and resizes it by eight handles (snapped to a grid while
// Tab is held), nudges it with the arrow keys, gives it a new parent, brings it to the front,
// deletes it, copies and pastes element trees through the system clipboard as GUI XML, creates
// elements of every registered type and loads and saves layouts. Menu commands reach it as
// menu-item events whose ids count from its command start. It acts only in developer mode.

#include <IGUIElement.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace irr {
class IOSOperator;
} // namespace irr

class GUIEditWindow;

// The clipboard's text as a layout under parent (the GUI root without one): refused, with a
// log line, when it is larger than the cap, is not UTF-8 or has no <irr_gui> root.
bool pasteGUILayoutText(irr::gui::IGUIEnvironment* environment, std::string_view text, irr::gui::IGUIElement* parent);

class GUIEditor : public irr::gui::IGUIElement
{
public:
    static constexpr const char* kTypeName = "GUIEditor";
    // The layout the save and load commands use, in the settings folder.
    static constexpr const char* kLayoutFileName = "guiTest.xml";
    static constexpr const char* kClipboardName = "#Clipboard#";
    // Clipboard text longer than this is no layout of ours.
    static constexpr std::size_t kMaxClipboardBytes = std::size_t{1} << 20;
    // A layout file larger than this is refused.
    static constexpr std::size_t kMaxLayoutFileBytes = std::size_t{8} << 20;
    static constexpr irr::s32 kDefaultMenuCommandStart = 15639;
    // The developer key that opens and closes the editor's workspace (F7 hides the UI).
    static constexpr irr::EKEY_CODE kToggleKey = irr::KEY_F11;
    static constexpr const char* kWorkspaceName = "GUIEditorWorkspace";

    enum EditMode : irr::s32
    {
        ModeNone = 0,
        ModeChooseParent = 1,
        ModeMove = 2,
        ModeTopLeft = 3,
        ModeTop = 4,
        ModeTopRight = 5,
        ModeRight = 6,
        ModeBottomRight = 7,
        ModeBottom = 8,
        ModeBottomLeft = 9,
        ModeLeft = 10,
    };
    enum Command : irr::s32
    {
        CommandNew = 0,
        CommandOpen = 1,
        CommandSave = 2,
        CommandCut = 3,
        CommandCopy = 4,
        CommandPaste = 5,
        CommandDelete = 6,
        CommandSetParent = 7,
        CommandBringToFront = 8,
        CommandSaveElement = 9,
        CommandNothing = 10,
        CommandLoadIntoElement = 11,
        CommandAddFirstType = 12,
    };

    // Without a parent the editor lies over the GUI root.
    GUIEditor(irr::gui::IGUIEnvironment* environment, irr::s32 id, irr::gui::IGUIElement* parent);
    ~GUIEditor() override;

    // Developer mode, as the ScreenManager's services say (a setting or the command-line switch).
    static bool isDeveloperMode();
    // Opens an editor over a workspace of its own in front of every screen, or closes the one
    // open; true when it opened one.
    static bool toggleWorkspace(irr::gui::IGUIEnvironment* environment);

    bool OnEvent(const irr::SEvent& event) override;
    void updateAbsolutePosition() override;
    // An editor left without children takes itself away.
    void removeChild(irr::gui::IGUIElement* child) override;
    void draw() override;
    const irr::c8* getTypeName() const override { return kTypeName; }
    void serializeAttributes(irr::io::IAttributes* out, irr::io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options) override;

    void setMenuCommandIDStart(irr::s32 id) { m_menuCommandStart = id; }
    void setDrawGrid(bool draw) { m_drawGrid = draw; }
    // Each side at least 2.
    void setGridSize(const irr::core::dimension2di& size);
    void setUseGrid(bool use) { m_useGrid = use; }
    // The index-th element under p that may be edited, searched from the top of start's
    // children down; start itself when none is and p lies inside it.
    irr::gui::IGUIElement* getEditableElementFromPoint(irr::gui::IGUIElement* start, const irr::core::position2di& p,
                                                       irr::s32 index = 0);
    void setSelectedElement(irr::gui::IGUIElement* element);
    void selectNextSibling();
    void selectPreviousSibling();
    irr::gui::IGUIElement* getSelectedElement() const { return m_selected; }
    // The selection and its children as GUI XML on the clipboard; false without a selection,
    // clipboard or text.
    bool copySelectedElementXML();
    // The clipboard's layout under the selection (the editor's parent without one).
    bool pasteXMLToSelectedElement();
    // The type id under which the game's element factory makes editors.
    irr::gui::EGUI_ELEMENT_TYPE getEditorElementType() const;
    // A menu command by its number (the menu item's id less the command start).
    void runCommand(irr::s32 command);

    // The clipboard the editor uses (grabbed): the environment's unless one is given here.
    void setOSOperator(irr::IOSOperator* osOperator);
    // The layout from start (the editor's parent when null) as UTF-8 GUI XML under <irr_gui>.
    std::string layoutText(irr::gui::IGUIElement* start) const;
    // Where the save and load commands keep their layout; empty without a settings folder.
    static std::string layoutFilePath();

    irr::s32 getEditMode() const { return m_editMode; }
    irr::s32 getHoverMode() const { return m_hoverMode; }
    const irr::core::recti& getEditRect() const { return m_editRect; }
    const irr::core::dimension2di& getGridSize() const { return m_gridSize; }
    irr::s32 getMenuCommandStart() const { return m_menuCommandStart; }
    bool getDrawGrid() const { return m_drawGrid; }
    bool getUseGrid() const { return m_useGrid; }
    irr::gui::IGUIElement* getHoveredElement() const { return m_hovered; }
    GUIEditWindow* getEditWindow() const { return m_editWindow; }

private:
    void onLeftPressed(const irr::core::position2di& p);
    bool onLeftReleased(const irr::core::position2di& p);
    void onMouseMoved(const irr::core::position2di& p);
    bool onKeyReleased(const irr::SEvent::SKeyInput& key);
    void selectSibling(bool next);
    irr::s32 hitTest(const irr::core::position2di& p);
    irr::core::position2di snapped(irr::core::position2di p) const;
    void computeHandles(const irr::core::recti& r);
    bool isInsideEditor(const irr::gui::IGUIElement* element) const;
    // The editor's parent or one of its ancestors: what no command may take out of the GUI.
    bool holdsEditor(const irr::gui::IGUIElement* element) const;
    irr::gui::IGUIElement* contentRoot() const;
    irr::gui::IGUIElement* selectionOrRoot() const;
    void setHovered(irr::gui::IGUIElement* element);
    void hold(irr::gui::IGUIElement*& slot, irr::gui::IGUIElement* element);
    void deleteSelected();
    bool saveLayout(irr::gui::IGUIElement* start);
    bool loadLayoutFile(const std::string& path, irr::gui::IGUIElement* parent);
    void addElementOfIndex(irr::s32 n);
    irr::IOSOperator* osOperator() const;

    irr::s32 m_editMode = ModeNone;
    irr::s32 m_hoverMode = ModeNone;
    irr::core::position2di m_dragStart{0, 0};
    irr::core::position2di m_dragOrigin{0, 0};
    irr::core::recti m_editRect{0, 0, 0, 0};
    irr::core::dimension2di m_gridSize{10, 10};
    irr::s32 m_menuCommandStart = kDefaultMenuCommandStart;
    bool m_drawGrid = false;
    bool m_useGrid = true;
    irr::gui::IGUIElement* m_hovered = nullptr;  // grabbed while held
    irr::gui::IGUIElement* m_selected = nullptr; // grabbed while held
    GUIEditWindow* m_editWindow = nullptr;       // a child, also grabbed
    irr::IOSOperator* m_osOperator = nullptr;    // grabbed when given
    // Top-left, top-right, top, bottom-left, left, right, bottom-right, bottom.
    irr::core::recti m_handles[8];
};
