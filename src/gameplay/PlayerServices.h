#pragma once

// What the player asks of the libraries above gameplay (the HUD, the dialogue display, the
// feeding and journal screens, the decals). The player owns one set; the Game fills it at
// start-up. An empty hook answers its "none" value: no HUD element and cursor kind 0, no
// conversation, no feeding screen, no journal tab (-1), no start camera, and no footprint.

#include <SColor.h>
#include <vector3d.h>

#include <functional>

namespace irr::gui {
class IGUIElement;
}
namespace irr::video {
class ITexture;
}
class QuestManager;

struct PlayerServices
{
    // The HUD's crosshair cursor kind (6: a pick-up is in range); 0 without a HUD.
    std::function<int()> getHudCursorKind;
    // The HUD's root element (touch input is refused while anything else has the focus);
    // null without a HUD.
    std::function<irr::gui::IGUIElement*()> getHudElement;
    // The dialogue display runs a conversation.
    std::function<bool()> isConversationRunning;
    // The dialogue display is busy (a queued save waits for it).
    std::function<bool()> isDialogueBusy;
    // A feeding screen exists.
    std::function<bool()> hasFeedingScreen;
    // The journal's tab for a definition path, -1 when it has none.
    std::function<int(const char* definitionPath)> journalTabForDefinitionPath;
    // Lays a footprint decal: texture, position, normal, size on each axis, rotation in degrees
    // about the normal, seconds before it fades. Prints lie on up-facing ground only, in white
    // and unlit, and go back to the level's decal pool once faded.
    std::function<void(const char* texture, const irr::core::vector3df& position, const irr::core::vector3df& normal,
                       const irr::core::vector3df& size, float rotation, float lifetime)>
        addDecal;
    // The level starts from a stored camera: its position and rotation (degrees); false when
    // the level starts at the player's own place.
    std::function<bool(irr::core::vector3df& position, irr::core::vector3df& rotation)> getStartCamera;

    // ---- the HUD's requests (each frame's highest crosshair request wins) ----
    // A HUD is up to take the requests below.
    std::function<bool()> hasHud;
    // The crosshair cursor kind wanted this frame (-1 is ignored).
    std::function<void(int kind)> requestCursor;
    // A texture that replaces the crosshair image this frame.
    std::function<void(const char* texturePath)> setCursorTarget;
    // The card of a creature or item caught or added: definition path, change, new count.
    std::function<void(const char* definitionPath, int change, int count)> showCaptureCard;
    // The item counter pop-up: icon, text, colour, old count, new count, the item's maximum.
    std::function<void(irr::video::ITexture* icon, const wchar_t* text, irr::video::SColor color, int oldCount,
                       int newCount, int maxCount)>
        showPickupCounter;
    // The lure counter and the lure slot icons.
    std::function<void(int count)> setLureCount;
    std::function<void(irr::video::ITexture* icon, int index)> setLureSlotIcon;
    // How far the crosshair's hold has filled (0 to 1); 0 without a HUD.
    std::function<float()> getHudCursorProgress;
    // The HUD has shown the level's title card (tool switching waits for it); true without one.
    std::function<bool()> hasShownLevelTitle;
    // The interaction prompt: the resident's name (or empty), the prompt kind (0 none) and
    // whether its button texts apply (false in the final battle).
    std::function<void(const wchar_t* name, int kind, bool normal)> setInstruction;
    // Whether the prompt shows at all, and whether its button may be pressed.
    std::function<void(bool shown, bool allowed)> setPromptFlags;
    // The held tool's icon beside the crosshair (null for none).
    std::function<void(irr::video::ITexture* icon)> setCrosshairToolIcon;
    // The name of the level an exit leads to (empty for none).
    std::function<void(const wchar_t* text)> setPromptText;
    // The tool-select sound by tool kind; -1 puts the tool away.
    std::function<void(int toolKind)> playToolSelectSound;
    // The dialogue display offers a choice now.
    std::function<bool()> isDialogueChoiceOpen;
    // A developer panel is open over the game (tool switching waits).
    std::function<bool()> isDeveloperPanelOpen;
    // The game's quests (the pinned quest, finished quests); null without them.
    std::function<QuestManager*()> getQuestManager;
};

// The one set the players use.
PlayerServices& playerServices();
