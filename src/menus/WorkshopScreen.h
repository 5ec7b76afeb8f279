#pragma once

// The list of player-made levels (the workshop folder's archives) over the main menu's
// background level: titles sorted, the focused level's preview on the background's preview
// object (id 15010), Confirm starts the level, the row's delete icon asks before the archive is
// deleted, and the folder is checked once a second for archives that came or went.

#include "gui/GUIMenuScreen.h"

#include <vector3d.h>

#include <vector>

class DialogBox;
class GUIButton;
class GUIMenuOptionCycle;
class SceneObject;
struct DialogBoxOption;

namespace irr::video {
class ITexture;
}
namespace irr::scene {
class ISceneNode;
}

class WorkshopScreen : public GUIMenuScreen
{
public:
    static constexpr irr::s32 kPreviewObjectId = 15010;
    static constexpr const char* kWhitePreviewPath = "Content/Models/Editor/White.dds";

    WorkshopScreen(GUIScreen* parent, irr::gui::IGUIEnvironment* environment);
    ~WorkshopScreen() override;

    // ---- (S's declarations: WorkshopScreen.cpp) ----
    static constexpr irr::s32 kBackSoundId = 4;
    static constexpr float kRescanSeconds = 1.0f;

    // Makes the screen over parent (the GUI root owns it) and pushes it on the screen manager;
    // null without a game device.
    static WorkshopScreen* openOver(GUIScreen* parent);

    void open() override;
    void close() override;
    void back(irr::gui::IGUIElement* button) override;
    void bringListsToFront() override;
    void OnPostRender(irr::u32 timeMs) override;
    void activate() override;

    // Rebuilds the screen (and rescans) when the folder's item count changed since the scan;
    // nothing while the level fade covers the screen.
    void checkForChanges();
    // The row's picture on the preview object; the old picture is let go only once the new
    // one (or the white stand-in, or none) is set, so the object never draws a freed texture.
    void showPreview(GUIButton* row);
    void onLevelChosen(GUIButton* row);
    void onDeleteRequested(GUIMenuOptionCycle* row);
    void onDeleteAnswered(const DialogBoxOption* option, DialogBox* box);

    // The rows of the current list, in list order (a row gone reads null).
    std::vector<GUIMenuOptionCycle*> getRows() const;
    GUIMenuOptionCycle* getChosenItem() const { return m_chosenItem.get(); }
    GUIMenuOptionCycle* getFocusedItem() const { return m_focusedItem.get(); }
    irr::video::ITexture* getPreviewTexture() const { return m_previewTexture; }
    float getRescanTimer() const { return m_rescanTimer; }
    int getPendingDeleteIndex() const { return m_pendingDeleteIndex; }

private:
    // Sets the picture on the preview object's first material (on the object or, for an object
    // that only holds a mesh, on its first child that has materials) and scales the object to
    // the picture's aspect. The first change keeps the panel as the level loaded it.
    void setPreviewObjectTexture(irr::video::ITexture* picture);
    // Gives the panel back its loaded texture and scale.
    void restorePreviewPanel();
    // The preview object and the node holding its material, or null.
    SceneObject* findPreviewPanel(irr::scene::ISceneNode*& holder) const;

    std::vector<GUIElementHandle<GUIMenuOptionCycle>> m_rows;
    GUIElementHandle<GUIMenuOptionCycle> m_chosenItem;
    GUIElementHandle<GUIMenuOptionCycle> m_focusedItem;
    // Loaded by this screen for one level and removed from the driver when replaced; a texture
    // the driver already held (another screen's, the white stand-in) is never stored here.
    irr::video::ITexture* m_previewTexture = nullptr;
    // The panel as loaded, kept at its first change.
    bool m_panelKept = false;
    irr::video::ITexture* m_panelTexture = nullptr;
    irr::core::vector3df m_panelScale{1.0f, 1.0f, 1.0f};
    float m_rescanTimer = kRescanSeconds;
    int m_pendingDeleteIndex = -1;
};
