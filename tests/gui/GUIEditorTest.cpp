/*
 * Exercises the in-game GUI editor: who may open it, how the mouse and keys select, move and
 * resize elements, and how its commands change the element tree. Most tests build a workspace
 * holding the editor and three buttons, send events or commands straight to the editor, and
 * compare rectangles, parents and child counts. Handles are placed while drawing, so the helpers
 * draw between events before a handle can be grabbed. Copy and paste run against a fake clipboard,
 * while saving and loading use a settings folder in the fixture's temporary directory. The tool
 * window is tested alone at the end.
 */
#include "gui/GUIEditor.h"
#include "GUIFixture.h"
#include "gui/GUIEditWindow.h"
#include "gui/GUIElementTypes.h"
#include "gui/GUIImage.h"

#include <IGUIButton.h>
#include <IGUIElementFactory.h>
#include <IOSOperator.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using irr::core::position2di;
using irr::core::recti;
using irr::gui::IGUIElement;

// The system clipboard as the tests want it: what was copied last, or nothing at all.
class FakeOSOperator : public irr::IOSOperator
{
public:
    const irr::core::stringc& getOperatingSystemVersion() const override { return m_version; }
    // The interface declares copying as const, which is why the stored text and the flag are
    // mutable. Copying null counts as copying an empty text, so the clipboard is no longer empty
    // afterwards.
    void copyToClipboard(const irr::c8* text) const override
    {
        m_text = text ? text : "";
        m_empty = false;
    }
    // Null stands for a clipboard without text, which differs from an empty text. The pointer is
    // valid only until m_text changes.
    const irr::c8* getTextFromClipboard() const override { return m_empty ? nullptr : m_text.c_str(); }
    bool getProcessorSpeedMHz(irr::u32*) const override { return false; }
    bool getSystemMemory(irr::u32*, irr::u32*) const override { return false; }

    mutable std::string m_text;
    mutable bool m_empty = true;

private:
    irr::core::stringc m_version;
};

class GUIEditorTest : public test::GUITest
{
protected:
    void SetUp() override
    {
        GUITest::SetUp();
        // The function reads the flag anew on each call, so a test can switch developer mode on or
        // off halfway through just by setting m_developer.
        m_screens->getServices().developerMode = [this] { return m_developer; };
        m_clipboard = new FakeOSOperator;
    }
    void TearDown() override
    {
        // Gives back the reference that SetUp created.
        m_clipboard->drop();
        GUITest::TearDown();
    }

    // A workspace with an editor over it and three buttons, made in that order.
    GUIEditor* openEditor()
    {
        // The workspace starts at the origin and covers 1280 by 720, so positions relative to it
        // equal screen positions. The tests rely on this when they use one set of numbers for the
        // mouse and for rectangles.
        m_workspace = new IGUIElement(irr::gui::EGUIET_ELEMENT, env(), root(), -1, recti(0, 0, 1280, 720));
        m_workspace->drop();
        // The editor is added before the buttons, which makes it the workspace's first child; the
        // wheel and loading tests depend on that order. It comes from the element factory by type
        // name, and the result is null when the factory refuses.
        auto* editor = dynamic_cast<GUIEditor*>(env()->addGUIElement(GUIEditor::kTypeName, m_workspace));
        if (!editor)
            return nullptr;
        editor->setOSOperator(m_clipboard);
        m_a = env()->addButton(recti(100, 100, 200, 150), m_workspace, 1, L"A");
        m_b = env()->addButton(recti(300, 100, 400, 150), m_workspace, 2, L"B");
        m_c = env()->addButton(recti(500, 100, 600, 150), m_workspace, 3, L"C");
        return editor;
    }
    static irr::SEvent mouse(irr::EMOUSE_INPUT_EVENT kind, int x, int y, float wheel = 0.0f)
    {
        irr::SEvent e{};
        e.EventType = irr::EET_MOUSE_INPUT_EVENT;
        e.MouseInput.Event = kind;
        e.MouseInput.X = x;
        e.MouseInput.Y = y;
        e.MouseInput.Wheel = wheel;
        return e;
    }
    // Builds a key event for a direct call to the editor. The modifier is part of the event, so
    // Control needs no key press of its own.
    static irr::SEvent keyEvent(irr::EKEY_CODE code, bool down, bool control = false)
    {
        irr::SEvent e{};
        e.EventType = irr::EET_KEY_INPUT_EVENT;
        e.KeyInput.Key = code;
        e.KeyInput.PressedDown = down;
        e.KeyInput.Control = control;
        return e;
    }
    // Press at from, draw (the handles come from the last drawing), move to to and release.
    void drag(GUIEditor* editor, position2di from, position2di to)
    {
        // Pressing grabs whatever handle lies under the cursor, and the release ends the drag. The
        // start point must therefore be on the wanted handle already, which select() prepares.
        editor->OnEvent(mouse(irr::EMIE_LMOUSE_PRESSED_DOWN, from.X, from.Y));
        editor->draw();
        editor->OnEvent(mouse(irr::EMIE_MOUSE_MOVED, to.X, to.Y));
        editor->OnEvent(mouse(irr::EMIE_LMOUSE_LEFT_UP, to.X, to.Y));
    }
    // Clicks the element at p, then hovers it so that the next drawing places its handles.
    void select(GUIEditor* editor, position2di p)
    {
        editor->OnEvent(mouse(irr::EMIE_LMOUSE_PRESSED_DOWN, p.X, p.Y));
        editor->OnEvent(mouse(irr::EMIE_LMOUSE_LEFT_UP, p.X, p.Y));
        editor->OnEvent(mouse(irr::EMIE_MOUSE_MOVED, p.X, p.Y));
        editor->draw();
    }
    // Goes through the simulated input device and one tick, unlike keyEvent(). The toggle key and
    // the held Tab key are sent this way.
    void pressKey(irr::EKEY_CODE code, bool down)
    {
        key(code, down);
        screenTick();
    }
    // Looks only at the direct children of the root and returns null when none has the name, so it
    // also serves to show that the editor's workspace is gone.
    IGUIElement* workspaceChild(const std::string& name) const
    {
        for (IGUIElement* child : root()->getChildren())
            if (name == child->getName())
                return child;
        return nullptr;
    }

    bool m_developer = true;
    FakeOSOperator* m_clipboard = nullptr;
    IGUIElement* m_workspace = nullptr;
    IGUIElement* m_a = nullptr;
    IGUIElement* m_b = nullptr;
    IGUIElement* m_c = nullptr;
};

TEST_F(GUIEditorTest, OnlyDeveloperModeMakesOrWakesTheEditor)
{
    m_developer = false;
    for (const char* type : {GUIEditor::kTypeName, GUIEditWindow::kTypeName}) {
        // The refusal is written to the standard output, so the text is caught to make sure it was
        // refused for the right reason and not because the type name is unknown.
        testing::internal::CaptureStdout();
        EXPECT_EQ(env()->addGUIElement(type, root()), nullptr) << type;
        EXPECT_NE(testing::internal::GetCapturedStdout().find("needs developer mode"), std::string::npos) << type;
    }
    pressKey(GUIEditor::kToggleKey, true);
    pressKey(GUIEditor::kToggleKey, false);
    EXPECT_EQ(workspaceChild(GUIEditor::kWorkspaceName), nullptr);

    // Developer mode on: its key opens the editor over a workspace of its own, and closes it again.
    m_developer = true;
    pressKey(GUIEditor::kToggleKey, true);
    pressKey(GUIEditor::kToggleKey, false);
    IGUIElement* workspace = workspaceChild(GUIEditor::kWorkspaceName);
    ASSERT_NE(workspace, nullptr);
    // A workspace opened by the key starts with the editor as its only child; the three buttons
    // belong to openEditor() alone.
    ASSERT_EQ(workspace->getChildren().size(), 1u);
    auto* editor = dynamic_cast<GUIEditor*>(*workspace->getChildren().begin());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isSubElement());
    EXPECT_EQ(editor->getAbsolutePosition(), workspace->getAbsolutePosition());
    GUIEditWindow* window = editor->getEditWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible());
    // The hidden tool window is parked far off the screen.
    EXPECT_EQ(window->getRelativePosition().UpperLeftCorner, position2di(-10000, -10000));
    EXPECT_EQ(editor->getEditorElementType(), guiElementType(GUI_TYPE_EDITOR));
    pressKey(GUIEditor::kToggleKey, true);
    pressKey(GUIEditor::kToggleKey, false);
    EXPECT_EQ(workspaceChild(GUIEditor::kWorkspaceName), nullptr);

    // An editor that outlives developer mode hears nothing.
    GUIEditor* kept = openEditor();
    ASSERT_NE(kept, nullptr);
    m_developer = false;
    // Developer mode is checked for each event, not just when the editor is made, so events are
    // now refused and nothing gets selected.
    EXPECT_FALSE(kept->OnEvent(mouse(irr::EMIE_LMOUSE_PRESSED_DOWN, 120, 120)));
    EXPECT_FALSE(kept->OnEvent(keyEvent(irr::KEY_LEFT, false)));
    EXPECT_EQ(kept->getSelectedElement(), nullptr);
}

TEST_F(GUIEditorTest, HandlesMoveAndResizeTheSelectionOnTheGrid)
{
    GUIEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    select(editor, {120, 120});
    ASSERT_EQ(editor->getSelectedElement(), m_a);
    EXPECT_EQ(editor->getHoverMode(), GUIEditor::ModeMove);

    // A free move keeps the size and follows the cursor exactly.
    drag(editor, {150, 125}, {183, 146});
    EXPECT_EQ(m_a->getRelativePosition(), recti(133, 121, 233, 171));
    EXPECT_EQ(editor->getEditMode(), GUIEditor::ModeNone);
    EXPECT_EQ(editor->getSelectedElement(), m_a);

    // With Tab held the dragged corner lands on the grid, truncated toward zero.
    pressKey(irr::KEY_TAB, true);
    select(editor, {180, 150});
    // Grabs the top left handle, just inside the corner at (133, 121). The corner takes the
    // cursor's own position cut down to the grid: 37 becomes 30 and 53 becomes 50. The opposite
    // corner does not move.
    drag(editor, {134, 122}, {37, 53});
    EXPECT_EQ(m_a->getRelativePosition(), recti(30, 50, 233, 171));
    // Sizes below 2 are raised to 2 in each direction, so the 0 never reaches the grid arithmetic.
    editor->setGridSize({1, 0});
    EXPECT_EQ(editor->getGridSize(), irr::core::dimension2di(2, 2));
    select(editor, {100, 100});
    // On the grid of 2 the cursor position (263, 205) is cut to (262, 204), and only the bottom
    // right corner follows it.
    drag(editor, {231, 169}, {263, 205}); // the bottom-right handle
    EXPECT_EQ(m_a->getRelativePosition(), recti(30, 50, 262, 204));
    pressKey(irr::KEY_TAB, false);

    // Arrows nudge on release only; every release is taken, no press is.
    EXPECT_FALSE(editor->OnEvent(keyEvent(irr::KEY_RIGHT, true)));
    EXPECT_TRUE(editor->OnEvent(keyEvent(irr::KEY_RIGHT, false)));
    EXPECT_TRUE(editor->OnEvent(keyEvent(irr::KEY_DOWN, false)));
    // This key has no action without Control, yet its release is taken too and the element stays
    // where it is.
    EXPECT_TRUE(editor->OnEvent(keyEvent(irr::KEY_KEY_X, false)));
    // One pixel right and one pixel down from (30, 50). Tab is no longer held, and the grid of 2
    // plays no part.
    EXPECT_EQ(m_a->getRelativePosition().UpperLeftCorner, position2di(31, 51));

    // Empty space selects the workspace; the next attempt only clears that.
    select(editor, {900, 600});
    EXPECT_EQ(editor->getSelectedElement(), m_workspace);
    // Button B lies under this point, but while the workspace is the selection the click only
    // clears it. Picking B would take another click.
    select(editor, {320, 120});
    EXPECT_EQ(editor->getSelectedElement(), nullptr);
}

TEST_F(GUIEditorTest, TheWheelWalksSiblingsAndCommandsEditTheTree)
{
    GUIEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    // Without a selection the walk starts at the first child (the editor) or the last.
    editor->OnEvent(mouse(irr::EMIE_MOUSE_WHEEL, 0, 0, -1.0f));
    EXPECT_EQ(editor->getSelectedElement(), m_a);
    editor->OnEvent(mouse(irr::EMIE_MOUSE_WHEEL, 0, 0, -1.0f));
    EXPECT_EQ(editor->getSelectedElement(), m_b);
    editor->setSelectedElement(nullptr);
    editor->setSelectedElement(nullptr);
    // Turning the wheel up without a selection starts at the last child, C, and steps back to B.
    editor->OnEvent(mouse(irr::EMIE_MOUSE_WHEEL, 0, 0, 1.0f));
    EXPECT_EQ(editor->getSelectedElement(), m_b);

    const size_t children = m_workspace->getChildren().size();
    editor->runCommand(GUIEditor::CommandNothing);
    // A number beyond the known types must add nothing, which the unchanged child count shows.
    editor->runCommand(100000); // past the last creatable type
    EXPECT_EQ(m_workspace->getChildren().size(), children);

    // Set parent: the next release picks the new one; an element never goes into itself.
    editor->setSelectedElement(m_a);
    // The command only arms the editor. The selected element moves when the next release names its
    // new parent.
    editor->runCommand(GUIEditor::CommandSetParent);
    editor->OnEvent(mouse(irr::EMIE_LMOUSE_PRESSED_DOWN, 320, 120));
    editor->OnEvent(mouse(irr::EMIE_LMOUSE_LEFT_UP, 320, 120));
    EXPECT_EQ(m_a->getParent(), m_b);
    editor->setSelectedElement(m_b);
    editor->runCommand(GUIEditor::CommandSetParent);
    // A is now a child of B. Accepting it as B's parent would make a loop in the tree, so B has to
    // stay under the workspace.
    editor->OnEvent(mouse(irr::EMIE_LMOUSE_LEFT_UP, m_a->getAbsolutePosition().getCenter().X,
                          m_a->getAbsolutePosition().getCenter().Y));
    EXPECT_EQ(m_b->getParent(), m_workspace);

    // A new element of the game's factory where the last press was, 100 pixels square.
    irr::u32 engineTypes = 0;
    // Factory 0 is the engine's own. Its number of types is needed because the add commands count
    // through the factories one after the other, with the engine's types first.
    irr::gui::IGUIElementFactory* engine = env()->getGUIElementFactory(0);
    engineTypes = static_cast<irr::u32>(engine->getCreatableGUIElementTypeCount());
    editor->setSelectedElement(nullptr);
    editor->setSelectedElement(nullptr);
    editor->OnEvent(mouse(irr::EMIE_LMOUSE_PRESSED_DOWN, 700, 400));
    editor->OnEvent(mouse(irr::EMIE_LMOUSE_LEFT_UP, 700, 400));
    editor->setSelectedElement(nullptr);
    // Skips the engine's types, then steps from the first type of the game's factory, the editor,
    // to the image.
    editor->runCommand(GUIEditor::CommandAddFirstType + static_cast<irr::s32>(engineTypes)
                       + (GUI_TYPE_IMAGE - GUI_TYPE_EDITOR));
    // New elements are appended, so the one just made is the last child. Its corner is the press
    // at (700, 400), and 100 pixels each way give (800, 500).
    IGUIElement* made = m_workspace->getChildren().getLast().operator*();
    EXPECT_NE(dynamic_cast<GUIImage*>(made), nullptr);
    EXPECT_EQ(made->getRelativePosition(), recti(700, 400, 800, 500));
    // Neither an editor nor the engine's dialogs come from the add commands.
    const size_t before = m_workspace->getChildren().size();
    // With no further step the number means the editor type itself. It is refused, and the child
    // count stays the same.
    editor->runCommand(GUIEditor::CommandAddFirstType + static_cast<irr::s32>(engineTypes));
    EXPECT_EQ(m_workspace->getChildren().size(), before);

    // Delete takes the selection away, never the workspace that holds the editor.
    editor->setSelectedElement(m_c);
    editor->runCommand(GUIEditor::CommandDelete);
    EXPECT_EQ(editor->getSelectedElement(), nullptr);
    EXPECT_EQ(m_workspace->getChildren().size(), before - 1);
    // Deleting the workspace would take the editor away while it is still running the command, so
    // this selection is left in place under the root.
    editor->setSelectedElement(m_workspace);
    editor->runCommand(GUIEditor::CommandDelete);
    EXPECT_EQ(m_workspace->getParent(), root());

    // New clears the workspace but keeps the editor.
    editor->runCommand(GUIEditor::CommandNew);
    ASSERT_EQ(m_workspace->getChildren().size(), 1u);
    EXPECT_EQ(*m_workspace->getChildren().begin(), editor);
}

TEST_F(GUIEditorTest, CopyAndPasteRoundTripThroughTheClipboard)
{
    GUIEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    // The umlaut and the sharp s take two bytes each in UTF-8 and the euro sign three, so a text
    // cut down to single bytes would not survive the trip.
    m_a->setText(L"Grüße €");
    // An image of the game's own type inside an engine button: the copy has to include children,
    // and pasting has to find types from both factories.
    auto* image = new GUIImage(env(), m_a, 7, recti(5, 6, 55, 36));
    image->setName("picture");
    image->drop();

    editor->setSelectedElement(m_a);
    ASSERT_TRUE(editor->copySelectedElementXML());
    const std::string copied = m_clipboard->m_text;
    // UTF-8 text of the characters written, whole, under one <irr_gui> root.
    EXPECT_EQ(copied.rfind("<?xml", 0), 0u);
    EXPECT_NE(copied.find("<irr_gui>"), std::string::npos);
    EXPECT_NE(copied.find("Grüße €"), std::string::npos);
    // The closing tag has 10 characters and the line feed makes 11, so nothing may follow the end
    // of the layout.
    EXPECT_EQ(copied.substr(copied.size() - 11), "</irr_gui>\n");
    EXPECT_EQ(copied.find('\0'), std::string::npos);

    // Control+V on release pastes under the selection.
    editor->setSelectedElement(m_b);
    // Like the nudging arrows, the shortcut acts on the key's release.
    EXPECT_TRUE(editor->OnEvent(keyEvent(irr::KEY_KEY_V, false, true)));
    ASSERT_EQ(m_b->getChildren().size(), 1u);
    IGUIElement* pasted = *m_b->getChildren().begin();
    EXPECT_EQ(pasted->getType(), irr::gui::EGUIET_BUTTON);
    EXPECT_EQ(std::wstring(pasted->getText()), L"Grüße €");
    // The position is kept relative to the parent, so the copy sits at the same offset inside B as
    // A does inside the workspace.
    EXPECT_EQ(pasted->getRelativePosition(), m_a->getRelativePosition());
    ASSERT_EQ(pasted->getChildren().size(), 1u);
    IGUIElement* inner = *pasted->getChildren().begin();
    EXPECT_NE(dynamic_cast<GUIImage*>(inner), nullptr);
    EXPECT_EQ(std::string(inner->getName()), "picture");
    EXPECT_EQ(inner->getRelativePosition(), recti(5, 6, 55, 36));

    // Cut copies, then takes the element away.
    editor->setSelectedElement(m_c);
    m_c->grab(); // its parent held the last reference
    editor->runCommand(GUIEditor::CommandCut);
    // The extra reference keeps the button readable after the cut, and a null parent shows that it
    // has left the tree.
    EXPECT_EQ(m_c->getParent(), nullptr);
    m_c->drop();
    EXPECT_NE(m_clipboard->m_text.find("value=\"C\""), std::string::npos);
}

TEST_F(GUIEditorTest, PastingRefusesTextThatIsNoLayoutOfOurs)
{
    GUIEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    struct Case
    {
        const char* name;
        std::string text;
        bool empty;
        const char* logged;
    };
    // The smallest layout that is accepted. Most cases below differ from it in one respect, so a
    // refusal can be put down to that.
    const std::string layout = "<irr_gui><element type=\"button\"></element></irr_gui>";
    // The oversized text is valid but for its length: the padding alone fills the limit and the
    // layout goes over it. In the next to last case a bracket follows a byte that announces a
    // two-byte character, which is not valid UTF-8. The last one gives its length of 6 explicitly
    // because it contains zero bytes, which would otherwise end it early.
    const Case cases[] = {
        {"nothing on the clipboard", "", true, "holds no text"},
        {"over the cap", layout + std::string(GUIEditor::kMaxClipboardBytes, ' '), false, "larger than"},
        {"no irr_gui root", "<element type=\"button\"></element>", false, "no <irr_gui> root"},
        {"not UTF-8", "<irr_gui><element type=\"button\"><!-- \xC3( --></element></irr_gui>", false, "not UTF-8"},
        {"UTF-16", std::string("\xFF\xFE<\0i\0", 6), false, "not UTF-8"},
    };
    editor->setSelectedElement(m_b);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_clipboard->m_text = c.text;
        m_clipboard->m_empty = c.empty;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(editor->pasteXMLToSelectedElement());
        EXPECT_NE(testing::internal::GetCapturedStdout().find(c.logged), std::string::npos);
        // A refused paste must leave the selection untouched, without half of the layout in it.
        EXPECT_TRUE(m_b->getChildren().empty());
    }
    // The last case left m_empty at false, so setting the text is enough. The plain layout then
    // goes through, which shows that the refusals did not come from the setup and left no lasting
    // effect.
    m_clipboard->m_text = layout;
    EXPECT_TRUE(editor->pasteXMLToSelectedElement());
    EXPECT_EQ(m_b->getChildren().size(), 1u);
}

TEST_F(GUIEditorTest, TheLayoutFileLivesInTheSettingsFolderAndIsReplacedWhole)
{
    GUIEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    const std::filesystem::path file = GUIEditor::layoutFilePath();
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.parent_path(), std::filesystem::path(tmp().file("Settings")));

    editor->runCommand(GUIEditor::CommandSave);
    ASSERT_TRUE(std::filesystem::exists(file));
    // Opened in binary mode so that the two mark bytes arrive unchanged.
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE"); // UTF-16 with its mark, as the game's XML files
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        EXPECT_EQ(entry.path().extension(), ".xml") << entry.path(); // no temporary file left

    // Clears the three buttons, so the fixture's pointers to them must not be used below. The
    // loaded ones are reached through the workspace.
    editor->runCommand(GUIEditor::CommandNew);
    ASSERT_EQ(m_workspace->getChildren().size(), 1u);
    editor->runCommand(GUIEditor::CommandLoadIntoElement);
    // The editor that stayed plus three loaded buttons. A saved editor would have made it five.
    ASSERT_EQ(m_workspace->getChildren().size(), 4u);
    // The step forward passes over the editor, which is still the first child, and reaches the
    // first loaded button.
    EXPECT_EQ(std::wstring((*++m_workspace->getChildren().begin())->getText()), L"A");

    // A write that fails is said, and the old file stays as it was.
    std::filesystem::remove(file);
    // A directory under the file's name makes the write fail. Finding it still there afterwards
    // shows that the failed save did not clear the old entry away first.
    std::filesystem::create_directory(file);
    testing::internal::CaptureStdout();
    editor->runCommand(GUIEditor::CommandSave);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ERROR: Could not write GUI layout"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(file));
}

TEST_F(GUIEditorTest, TheToolWindowDragsInsideItsParentOnly)
{
    auto* window = dynamic_cast<GUIEditWindow*>(env()->addGUIElement(GUIEditWindow::kTypeName, root()));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getRelativePosition(), recti(50, 50, 250, 500));
    EXPECT_EQ(std::wstring(window->getText()), L"GUI Editor");
    EXPECT_EQ(window->getCloseButton(), nullptr);
    // The press falls inside the window, 10 pixels right of its corner and 2 below it, and starts
    // the drag.
    EXPECT_TRUE(window->OnEvent(mouse(irr::EMIE_LMOUSE_PRESSED_DOWN, 60, 52)));
    EXPECT_TRUE(window->isDragging());
    EXPECT_TRUE(window->OnEvent(mouse(irr::EMIE_MOUSE_MOVED, 90, 72)));
    // The cursor moved by (30, 20), so the corner goes from (50, 50) to (80, 70).
    EXPECT_EQ(window->getRelativePosition().UpperLeftCorner, position2di(80, 70));
    // Past the parent's edge the window waits for the cursor to come back.
    window->OnEvent(mouse(irr::EMIE_MOUSE_MOVED, -5, 72));
    EXPECT_EQ(window->getRelativePosition().UpperLeftCorner, position2di(80, 70));
    // Switching dragging off also ends the drag in progress, although no release has arrived.
    window->setDraggable(false);
    EXPECT_FALSE(window->isDragging());
    EXPECT_FALSE(window->OnEvent(mouse(irr::EMIE_LMOUSE_PRESSED_DOWN, 1000, 600)));
    window->remove();
}

} // namespace
