#pragma once

// The front end's root screen: at the bottom of the stack while the player is in the menus.
// Before the main menu exists it shows the start prompt and opens the menu on confirm; under
// the main menu it keeps the background level loaded, fades that level's billboard 500 with
// the menu, and draws a faint build version line, optional build notes and, without shader
// model 3, an install warning.

#include "gui/GUIElementBase.h"
#include "gui/GUIScreen.h"
#include "scene/SceneObjectHandle.h"

#include <string>

namespace irr::gui {
class IGUIStaticText;
}
class GUIFreeTypeText;

class GUIMainScreen : public GUIScreen
{
public:
    static constexpr const char* kBackgroundLevelPath = "Content/Levels/MainScreen_Background.irr";
    static constexpr const char* kWarningFontPath = "Content/Font/Debug.xml";
    static constexpr irr::s32 kBillboardId = 500;
    static constexpr irr::s32 kPromptStringId = 1019;
    static constexpr irr::s32 kPromptElementId = -400;
    static constexpr irr::s32 kConfirmSoundId = 2;
    static constexpr irr::u32 kConfirmCode = 1004;
    static constexpr float kFadeRate = 5.0f; // opacity per second
    static constexpr float kVignetteStrength = 0.6f;

    // parentScreen is null for the root screen; the screen covers the whole screen from its
    // first post-render on.
    GUIMainScreen(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent,
                  irr::s32 id, const irr::core::recti& rectangle);
    ~GUIMainScreen() override;

    // Makes the root screen under the GUI root and puts it at the front of the current layer's
    // stack (the screen manager's creator); null without an environment or screen manager.
    static GUIMainScreen* open(irr::gui::IGUIEnvironment* environment);

    // ---- R's declarations (GUIMainScreen.cpp) ----
    void draw() override;
    void OnPostRender(irr::u32 timeMs) override;
    const irr::c8* getTypeName() const override { return "GUIMainScreen"; }
    void onFirstPostRender() override;
    void update() override;
    void onLanguageChanged() override;
    virtual irr::s32 getPromptTextId() const { return kPromptStringId; }

    GUIFreeTypeText* getPromptText() const;
    GUIFreeTypeText* getVersionText() const;
    GUIFreeTypeText* getBuildNotesText() const;
    GUIFreeTypeText* getBuildNotesShadow() const;
    // The warning's wording: the shader-model sentence, then the pair that matches whether the
    // driver reports pixel shader 3.0.
    static std::wstring installWarningText(bool pixelShader3Reported);
    // The install warning box; null with shader model 3 or more.
    irr::gui::IGUIStaticText* getInstallWarning() const { return m_installWarning; }
    float getFade() const { return m_fade; }
    float getFadeTarget() const { return m_fadeTarget; }
    bool isMenuSeen() const { return m_menuSeen; }
    bool isContentShown() const { return m_contentShown; }

private:
    GUIFreeTypeText* makeNotesText(irr::s32 x, irr::s32 y, irr::video::SColor colour);
    void placeBuildNotes();
    // The prompt, the build notes and the version line where the window's size puts them.
    void placeTexts();
    irr::core::recti versionLineRect() const;
    void addInstallWarning();
    void applySmallFont();
    void onLevelLoaded() { m_billboardLookupPending = true; }

    // Children of the screen; the handles read null should anything remove them.
    GUIElementHandle<GUIFreeTypeText> m_buildNotesText;
    GUIElementHandle<GUIFreeTypeText> m_buildNotesShadow;
    GUIElementHandle<GUIFreeTypeText> m_versionText;
    GUIElementHandle<GUIFreeTypeText> m_promptText;
    irr::gui::IGUIStaticText* m_installWarning = nullptr; // an engine element, grabbed until the destructor
    // The billboard, looked up once per loaded level (a look-up builds a reference, and a steady
    // frame allocates nothing); the handle clears when the level unloads it.
    SceneObjectHandle m_billboard;
    bool m_billboardLookupPending = true;
    float m_fadeTarget = 0.0f;
    float m_fade = 0.0f;
    bool m_menuSeen = true;
    bool m_contentShown = false;
};
