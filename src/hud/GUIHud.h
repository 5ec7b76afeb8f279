#pragma once

// The in-game heads-up display: one full-screen screen on UI layer 0 from start-up to
// shutdown, above the world and below every menu. It owns the HUD widgets, steps them once per
// tick, decides each frame which of them may be seen, draws the crosshair and takes what the
// player, the tools, the quests, the triggers and the platform ask it to show. The
// ScreenManager makes it through ScreenServices::createHud; callers reach it through
// GUIHud::instance and do nothing while that is null.
//
// Sizes are pixels of the 1080-line reference screen, scaled when used. The widgets of the
// pack, clock and tool corners, the tool wheel with its lure row and the capture card have
// their build, update and draw steps in GUIHudCorners.cpp, GUIHudWheel.cpp and
// GUIHudCapture.cpp; every step skips an element that does not exist.

#include "animators/FloatTween.h"
#include "gameplay/QuestServices.h"
#include "gui/GUIPalette.h"
#include "gui/GUIScreen.h"
#include "gui/HudScreenInterface.h"
#include "hud/ToolWheel.h"

#include <SColor.h>
#include <rect.h>

#include <string>
#include <vector>

namespace irr::video {
class ITexture;
}
class GUIFreeTypeText;
class GUIImage;
class GUITween;
class InputActionMap;
struct Quest;

// The HUD's colours (ARGB); the blues are the menus' own.
namespace HudColor {
constexpr irr::u32 White = palette::kWhite;
constexpr irr::u32 Black = 0xFF000000;
constexpr irr::u32 Violet = 0xFF626ECF;
constexpr irr::u32 Gold = 0xFFC8B232;
constexpr irr::u32 Orange = 0xFFFF9C59;
constexpr irr::u32 Yellow = 0xFFFFE053;
constexpr irr::u32 LightBlue = palette::kLightBlue;
constexpr irr::u32 Blue = palette::kBlue;
constexpr irr::u32 DarkBlue = palette::kDarkBlue;
} // namespace HudColor

// The crosshair kinds gameplay asks for each tick; the highest wins, except that 7 gives way
// to 3 to 6. Kinds 2 to 7 are the "On Object Picked" condition's CursorStyle values + 2.
enum CursorKind : irr::s32
{
    CursorNone = 0,
    CursorSelect = 1,
    CursorNoChange = 2,
    CursorDefault = 3,
    CursorPickUpDisabled = 4,
    CursorTalk = 5,
    CursorPickUp = 6,
    CursorGrappler = 7,
};

// One queued announcement of the quest banner.
struct HudNotification
{
    std::string kind; // "QuestActive", "QuestComplete" or "Achievement"
    std::string questName;
    irr::f32 duration = 5.0f;
    std::wstring line1;
    std::wstring line2;
    // line2 shows exactly as given (an achievement's name is no language key or markup).
    bool plainLine2 = false;
};

class GUIHud : public GUIScreen, public HudScreenInterface, public QuestHud
{
public:
    static constexpr irr::s32 kTypeId = 1017;
    static constexpr int kQuestRows = 6;
    static constexpr int kCrosshairTextures = 6;
    static constexpr int kTimeIcons = 6;
    // The crosshair textures, in the order of m_crosshair.
    static const char* const kCrosshairPaths[kCrosshairTextures];
    static constexpr const char* kInteractNetCursor = "Content/Screens/Cursors/CursorInteractNet.dds";

    GUIHud(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent, irr::s32 id);
    ~GUIHud() override;

    // The HUD or null.
    static GUIHud* instance;

    // ---- GUI element and screen ----
    void draw() override;
    // Nothing while the game is blocked (shared with the dialogue screen's rule).
    void OnPostRender(irr::u32 timeMs) override;
    const irr::c8* getTypeName() const override { return "GUIHud"; }
    // Latches the cursor kind at the start of a tick.
    void onTick() override;
    void update() override;
    // The language or the input device changed: fonts, glyphs and button order again.
    void onLanguageChanged() override;
    virtual irr::s32 getHudKind() const { return kTypeId; }

    // ---- HudScreenInterface ----
    irr::gui::IGUIElement* getElement() override { return this; }
    void resetForLevel() override;
    void showLevelTitle() override;
    void setToolInputAllowed(bool allowed) override { m_toolInputAllowed = allowed; }
    bool isToolInputAllowed() const override { return m_toolInputAllowed; }

    // ---- crosshair ----
    // -1 is ignored; the highest kind wins, except that 7 gives way to 3 to 6.
    void requestCursor(irr::s32 kind);
    irr::s32 getCursorKind() const { return m_cursorKind; }
    irr::s32 getRequestedCursorKind() const { return m_requestedKind; }
    float getCursorProgress() const { return m_chargeProgress; }
    float getCrosshairAlpha() const { return m_crosshairAlpha; }
    bool isCrosshairShown() const { return m_crosshairShown; }
    // The latched kind is 3 or 5 and the scope screen is not up.
    bool isAimCursorBlocked() const;
    // The scope, journal or feeding screen is up.
    static bool isToolScreenVisible();
    // The point lies on the tool panel, the open tool wheel or the lure row (touches there are
    // the HUD's).
    bool isPointOverWidget(const irr::core::position2di& point) const;
    // The crosshair hides while more hides than shows were asked; never below 0.
    void addHideRequest(bool add);
    irr::s32 getHideRequests() const { return m_hideRequests; }
    // Drawn once over the crosshair, 3 times its size, at the next frame with a charge.
    void setCursorTarget(irr::video::ITexture* texture) { m_overlayTexture = texture; }
    irr::video::ITexture* getCursorTarget() const { return m_overlayTexture; }
    void setCrosshairToolIcon(irr::video::ITexture* texture);
    // True while the HUD does not run: hidden, a level loads, the runtime is off, or the level
    // is the main menu's background.
    bool isSuspended() const;

    // ---- quest banner and achievement popups ----
    // QuestHud: queued for the banner; ConditionMet only sounds.
    void showQuestStateChange(const Quest& quest) override;
    // The achievement's display name, shown as plain text.
    void showAchievementPopup(const wchar_t* text);
    void updateQuestBanner();
    const std::vector<HudNotification>& getNotificationQueue() const { return m_notifications; }

    // ---- active quest panel (QuestHud) ----
    void buildQuestRequirements(const Quest* quest, int slot) override;
    void layoutQuestWidgets() override;
    void refreshQuestWidgets() override;
    void layoutActiveQuestPanel();

    // ---- instruction panel ----
    // The player's prompt kind (0 none, 1-16) with its title; secondChoice adds the cancel
    // prompt of kinds 5, 13 and 14.
    void setInstruction(const wchar_t* title, irr::s32 kind, bool secondChoice);
    // Whether each of the player's two actions may act now (the prompt dims when not).
    void setInstructionActive(bool left, bool right)
    {
        m_leftActive = left;
        m_rightActive = right;
    }
    bool isLeftActionActive() const { return m_leftActive; }
    bool isRightActionActive() const { return m_rightActive; }
    void updateInstructionIcons();
    void layoutInstructionPanel();
    void onInstructionTextClicked(irr::gui::IGUIElement* element);
    irr::s32 getInstructionKind() const { return m_instructionKind; }
    irr::s32 getLeftAction() const { return m_leftAction; }
    irr::s32 getRightAction() const { return m_rightAction; }
    bool isInstructionSwapped() const { return m_swapped; }

    // ---- pickup counter, exit line, display text, title card ----
    // The texture is not used; the label is "$Emoji<name> <FirstName>".
    void showPickupCounter(irr::video::ITexture* texture, const wchar_t* label, irr::u32 colour, irr::s32 oldCount,
                           irr::s32 newCount, irr::s32 maximum);
    void updatePickupCounter();
    void setPromptText(const wchar_t* text);
    void showDisplayText(const wchar_t* text);
    void playTitleCard();
    // "Content/Models/UI/Titles/<level file's base name>.dds"; false (and a warning) when the
    // built path breaks the content-path rule.
    static bool titleCardPath(const irr::core::stringc& levelPath, irr::core::stringc& out);

    // ---- tool panel, lure row and wheel ----
    // "LureIcon" gets the texture (the slot index is not used).
    void setLureSlotIcon(irr::video::ITexture* texture, irr::s32 index);
    // "LureText" shows the count when it differs from the one shown (-1 after a level reset).
    void setLureCount(irr::s32 count);
    irr::s32 getLureCountShown() const { return m_lureCountShown; }
    // UI sound 50 with "TrapSelect" by tool type, only while the UI shows.
    void playToolSelectSound(irr::s32 toolKind);
    // The tool wheel's open request for "Tool Select" this tick.
    bool wantsToolWheelOpen();
    void setToolWheelOpen(bool open);
    bool isToolWheelBackdropVisible() const;
    ToolWheel& getToolWheel() { return m_toolWheel; }
    const ToolWheel& getToolWheel() const { return m_toolWheel; }

    // ---- pack and clock ----
    // Refills the pack panel from the save's counts and player 0's pack limit.
    void updateInventory();
    // The blend of a corner panel's hidden and home rectangles for the corner tween (one helper
    // for both corners): dx is how far and which way the hidden rectangle lies (-2 x width for
    // the left corner, +2 x width for the right); showing picks the overshoot (0.5, else 1.7).
    static irr::core::recti cornerSlideRect(const irr::core::recti& home, irr::s32 dx, irr::f32 t, bool showing);

    // ---- capture card ----
    // The card for a creature definition: change is the number added (1 for a capture), count
    // the new count. Nothing unless the definition loads as "Munchkits" and 1 <= change <= 89.
    void showCaptureCard(const char* definitionPath, irr::s32 change, irr::s32 count);
    // The travel tween's step (registered as "onTravelImage"): the sticker's copy flies into
    // the pack icon and is removed from the HUD when its flight ends.
    static void flyToInventory(GUITween* tween);

    // ---- the three visibility flags of a frame ----
    struct Flags
    {
        bool corner = true;      // C: tool, pack and clock panels
        bool quest = true;       // Q: active quest panel
        bool instruction = true; // I: instruction panel
    };
    // The flags of the coming draw (no tween touched).
    Flags decideFlags() const;

    // ---- read by the widgets, the tests and the demo ----
    float getCryWaitTime() const { return m_cryWaitTime; }
    float getNewCryWaitTime() const { return m_newCryWaitTime; }
    bool isWheelOpenedByClick() const { return m_wheelOpenedByClick; }
    void setWheelOpenedByClick(bool byClick) { m_wheelOpenedByClick = byClick; }
    const FloatTween& getQuestPanelTween() const { return m_questPanelTween; }
    const FloatTween& getCornerPanelTween() const { return m_cornerPanelTween; }
    const FloatTween& getInstructionTween() const { return m_instructionTween; }
    const FloatTween& getLureFadeTween() const { return m_lureFadeTween; }
    const FloatTween& getBannerLifeTween() const { return m_bannerLifeTween; }
    const FloatTween& getNotificationLifeTween() const { return m_notificationLifeTween; }
    const IntTween& getPickupCountTween() const { return m_pickupCount; }
    const FloatTween& getPickupLifeTween() const { return m_pickupLife; }
    irr::s32 getPickupMaximum() const { return m_pickupMaximum; }

    // The elements by role (null when not built).
    GUIImage* getCrosshairToolIconElement() const { return m_mouseCharge; }
    GUIImage* getQuestHolder() const { return m_questHolder; }
    GUIImage* getQuestAnchor() const { return m_questAnchor; }
    GUIFreeTypeText* getQuestText() const { return m_questText; }
    GUIFreeTypeText* getQuestText2() const { return m_questText2; }
    GUIFreeTypeText* getPromptLine() const { return m_promptLine; }
    GUIFreeTypeText* getDisplayText() const { return m_displayText; }
    GUIImage* getActiveQuestAnchor() const { return m_activeQuestAnchor; }
    GUIImage* getActiveQuestHolder() const { return m_activeQuestHolder; }
    GUIImage* getActiveQuestIcon() const { return m_activeQuestIcon; }
    GUIImage* getActiveQuestBackground() const { return m_activeQuestBackground; }
    GUIImage* getActiveQuestTitleBackground() const { return m_activeQuestTitleBackground; }
    GUIFreeTypeText* getActiveQuestTitle() const { return m_activeQuestTitle; }
    GUIImage* getActiveQuestCheck(int row) const { return row >= 0 && row < kQuestRows ? m_questChecks[row] : nullptr; }
    GUIFreeTypeText* getActiveQuestTask(int row) const
    {
        return row >= 0 && row < kQuestRows ? m_questTasks[row] : nullptr;
    }
    GUIImage* getInstructionHolder() const { return m_instructionHolder; }
    GUIImage* getInstructionLeftIcon() const { return m_instructionLeftIcon; }
    GUIImage* getInstructionRightIcon() const { return m_instructionRightIcon; }
    GUIFreeTypeText* getInstructionLeftText() const { return m_instructionLeftText; }
    GUIFreeTypeText* getInstructionRightText() const { return m_instructionRightText; }
    GUIFreeTypeText* getInstructionTitleText() const { return m_instructionTitleText; }
    GUIFreeTypeText* getPickupText() const { return m_pickupText; }
    GUIImage* getPickupIcon() const { return m_pickupIcon; }
    GUIFreeTypeText* getPickupMax() const { return m_pickupMax; }
    GUIImage* getTitleCard() const { return m_titleCard; }

protected:
    // ---- construction, in the widgets' order ----
    void buildCaptureCard();
    void buildToolPanel();
    // The banner, the exit line and the display text.
    void buildQuestBanner();
    void buildActiveQuestPanel();
    void buildTimePanel();
    void buildInventoryPanel();
    void buildInstructionPanel();
    void buildTitleCard();
    void buildToolWheel();
    void buildLureRow();
    void buildCrosshair();
    void buildPickupCounter();

    // ---- per tick (GUIHud::update) ----
    void updateToolWheel();
    void updateLureRow();
    void updateToolPanel();
    // The wheel's secondary text and destroy action (while the backdrop shows), run by
    // updateToolPanel.
    void updateWheelText();
    void updateCrosshair();

    // ---- per draw ----
    // While suspended: the panel tweens back at their start.
    void rewindPanelTweens();
    // Step 4: placement, fade and dimming of the instruction panel (flag I of this frame).
    void drawInstructionPanel(bool shown);
    // Step 5: the clock's icon.
    void drawTimeIcon();
    // Step 6: the corner slides and the lure fade, then the active quest panel's slide.
    void drawCornerSlides(bool showing);
    void drawQuestPanelSlide(bool shown);
    // Step 7: the pack refills when its count or capacity changed.
    void refillInventoryPanel();
    // Step 8: the banner hides when its life has ended.
    void hideEndedBanner();
    // Step 9: the pack and clock panels' visibility.
    void updateCornerVisibility();
    // Step 10: each placed tool's screen marker.
    void drawToolMarkers();
    void drawCrosshair();

    // The first action map of player 0 (null without one).
    static InputActionMap* playerActionMap();
    // The texture of a path through the video driver's cache (null when it cannot be loaded).
    irr::video::ITexture* hudTexture(const char* path) const;
    // The glyph of "Tool Interact" on player 0's current device (null when it has none).
    irr::video::ITexture* interactGlyph();

    // ---- crosshair ----
    irr::video::ITexture* m_crosshair[kCrosshairTextures] = {};
    GUIImage* m_mouseCharge = nullptr; // "MouseCharge"
    irr::s32 m_requestedKind = 0;
    irr::s32 m_cursorKind = 0;
    irr::s32 m_hideRequests = 0;
    float m_chargeProgress = 0.0f;
    float m_crosshairAlpha = 0.0f;
    float m_crosshairTargetAlpha = 0.0f;
    bool m_crosshairShown = false;
    irr::video::ITexture* m_overlayTexture = nullptr;
    // The glyph path last looked up and its texture.
    std::string m_glyphPath;
    irr::video::ITexture* m_glyphTexture = nullptr;
    // The latest requested kind of 3 or more, shared by the whole program.
    static irr::s32 s_lastRingKind;

    bool m_toolInputAllowed = true;
    bool m_wheelOpenedByClick = false;

    // ---- instruction state ----
    irr::s32 m_instructionKind = 0;
    irr::s32 m_leftAction = 19;
    irr::s32 m_rightAction = 20;
    bool m_leftActive = true;
    bool m_rightActive = true;
    bool m_swapped = false;
    irr::core::recti m_instructionHome;
    irr::core::recti m_leftIconHome;
    irr::core::recti m_leftTextHome;

    irr::s32 m_creatureCountSeen = -1;
    irr::s32 m_capacitySeen = -1;
    // The actions the HUD reads each tick, found by name once for each action map (again
    // when the map changes or gains actions).
    struct ActionIndices
    {
        const InputActionMap* map = nullptr;
        irr::s32 actionCount = -1;
        irr::s32 toolSelect = -1;
        irr::s32 toolInteract = -1;
        irr::s32 toggleLureUp = -1;
        irr::s32 cancel = -1;
        irr::s32 toolDestroy = -1;
    };
    const ActionIndices& actionIndices(InputActionMap* map);
    ActionIndices m_actions;
    float m_cryWaitTime = 0.8f;
    float m_newCryWaitTime = 3.5f;
    irr::video::ITexture* m_defaultToolIcon = nullptr;
    irr::video::ITexture* m_handNetIcon = nullptr;
    irr::video::ITexture* m_timeIcons[kTimeIcons] = {};

    FloatTween m_cornerPanelTween;
    FloatTween m_questPanelTween;
    FloatTween m_instructionTween;
    FloatTween m_lureFadeTween;
    FloatTween m_bannerLifeTween;
    std::vector<HudNotification> m_notifications;
    FloatTween m_notificationLifeTween;

    // ---- pickup counter ----
    std::wstring m_pickupLabel;
    irr::u32 m_pickupColour = 0xFFFFFFFF;
    irr::s32 m_pickupMaximum = 100;
    IntTween m_pickupCount;
    FloatTween m_pickupLife;
    std::wstring m_pickupTextBuffer; // reused each tick

    ToolWheel m_toolWheel{*this};

    // ---- elements (children of the HUD; null until built) ----
    GUIImage* m_questHolder = nullptr;
    GUIImage* m_questAnchor = nullptr;
    GUIFreeTypeText* m_questText = nullptr;
    GUIFreeTypeText* m_questText2 = nullptr;
    GUIFreeTypeText* m_promptLine = nullptr;  // "NextLevelText", the exit line
    GUIFreeTypeText* m_displayText = nullptr; // "NextLevelText", the display text

    GUIImage* m_activeQuestAnchor = nullptr;
    GUIImage* m_activeQuestHolder = nullptr;
    GUIImage* m_activeQuestAnimLayer = nullptr;
    GUIImage* m_activeQuestBackground = nullptr;
    GUIImage* m_activeQuestBackgroundOutline = nullptr;
    GUIImage* m_activeQuestTitleBackground = nullptr;
    GUIImage* m_activeQuestUnderline = nullptr;
    GUIImage* m_activeQuestIcon = nullptr;
    GUIFreeTypeText* m_activeQuestTitle = nullptr;
    GUIImage* m_questChecks[kQuestRows] = {};
    GUIFreeTypeText* m_questTasks[kQuestRows] = {};

    GUIImage* m_instructionHolder = nullptr;
    GUIImage* m_instructionLeftIcon = nullptr;
    GUIFreeTypeText* m_instructionLeftText = nullptr;
    GUIImage* m_instructionRightIcon = nullptr;
    GUIFreeTypeText* m_instructionRightText = nullptr;
    GUIFreeTypeText* m_instructionTitleText = nullptr;

    GUIFreeTypeText* m_pickupText = nullptr; // "SaucePickupText"
    GUIImage* m_pickupIcon = nullptr;        // "SaucePickupIcon"
    GUIFreeTypeText* m_pickupMax = nullptr;  // "SaucePickupMax"
    GUIImage* m_titleCard = nullptr;         // "TitleCard"
    bool m_titleCardHeld = false;            // hidden while the pause menu is in front

    // ---- tool panel ----
    GUIImage* m_toolHolder = nullptr;       // "ToolHolder"
    GUIImage* m_toolAnchor = nullptr;       // "ToolAnchor"
    GUIImage* m_toolBgFill = nullptr;       // "ToolBgFill"
    GUIImage* m_toolBgFill2 = nullptr;      // "ToolBgFill2"
    GUIImage* m_toolBg = nullptr;           // "ToolBg"
    GUIImage* m_toolIcon = nullptr;         // "ToolIcon"
    GUIImage* m_toolIconDestruct = nullptr; // "ToolIconDestruct"
    GUIImage* m_toolChangeIconBg = nullptr; // "ToolChangeIconBg"
    GUIImage* m_toolChangeIcon = nullptr;   // "ToolChangeIcon"
    GUIImage* m_lureBg = nullptr;           // "LureBg"
    GUIImage* m_lureIcon = nullptr;         // "LureIcon"
    GUIImage* m_lureChangeIcon = nullptr;   // "LureChangeIcon"
    GUIFreeTypeText* m_lureText = nullptr;  // "LureText"
    irr::core::recti m_toolHolderRest;
    irr::s32 m_lureCountShown = -1;

    // ---- pack and clock ----
    static constexpr int kInventorySlots = 18;
    GUIImage* m_inventoryHolder = nullptr;      // "InventoryHolder"
    GUIImage* m_inventoryIcon = nullptr;        // "InventoryIcon"
    GUIFreeTypeText* m_inventoryText = nullptr; // "InventoryText"
    GUIImage* m_inventorySlots[kInventorySlots] = {};
    GUIImage* m_inventorySlotImages[kInventorySlots] = {};
    GUIImage* m_inventoryFullTextBg = nullptr;      // "InventoryFullTextBG"
    GUIFreeTypeText* m_inventoryFullText = nullptr; // "InventoryFullText"
    irr::core::recti m_inventoryHome;
    GUIImage* m_timeHolder = nullptr;      // "TimeHolder"
    GUIFreeTypeText* m_timeText = nullptr; // "TimeText"
    GUIImage* m_timeIcon = nullptr;        // "TimeIcon"
    irr::core::recti m_timeHome;
    // The corner panels' pictures, loaded once with the tool panel.
    irr::video::ITexture* m_activeToolTexture = nullptr;
    irr::video::ITexture* m_activeToolDisabledTexture = nullptr;
    irr::video::ITexture* m_bagTexture = nullptr;
    irr::video::ITexture* m_bagFullTexture = nullptr;
    irr::video::ITexture* m_blankCircleTexture = nullptr;
    irr::video::ITexture* m_freeSpaceTexture = nullptr;
    // The glyph paths "ToolChangeIcon" and "LureChangeIcon" show.
    std::string m_toolGlyphPath;
    std::string m_lureGlyphPath;
    // The minute of the day "TimeText" shows (-1: none yet); the clock's text is built anew
    // each time it is asked, so it is asked only when the minute moves.
    irr::s32 m_clockMinuteShown = -1;
    // Sticker paths refused by the content-path rule, so each is reported once.
    std::vector<std::string> m_refusedStickers;
    // The content-path rule for a creature's sticker (a refusal is logged once per path).
    bool isStickerAllowed(const irr::core::stringc& sticker, const irr::core::stringc& definitionPath);
    void loadCornerTextures();
    irr::core::recti cornerRect(irr::s32 x1, irr::s32 y1, irr::s32 x2, irr::s32 y2) const
    {
        return irr::core::recti(scaled(x1), scaled(y1), scaled(x2), scaled(y2));
    }
    // The fill gauge for the equipped tool's fill value (0 hides it).
    void placeFillGauge(irr::f32 fill);
    // What player 0's hands hold, for the tool icon.
    struct ToolHands
    {
        bool player = false;     // a player 0 exists
        bool equipped = false;   // it has a tool equipped
        bool tempHeld = false;   // it holds a temporary object
        bool netInReach = false; // a creature is in reach of the hand net
    };
    // The tool icon to show for the wheel's tool icon (null: none); destruct is cleared when
    // the hands override the tool.
    irr::video::ITexture* chooseToolIcon(irr::video::ITexture* toolIcon, const ToolHands& hands, bool& destruct) const;

    // ---- lure row (children of the wheel's holder) ----
    static constexpr int kLureEntries = 8;
    struct LureEntry
    {
        GUIImage* holder = nullptr;       // "SauceHolder"
        GUIImage* outline = nullptr;      // "SauceOutline"
        GUIImage* icon = nullptr;         // "SauceIcon"
        GUIImage* arrows = nullptr;       // "SauceArrows"
        GUIFreeTypeText* count = nullptr; // "SauceCount"
    };
    LureEntry m_lureRow[kLureEntries];

    // ---- capture card ----
    GUIImage* m_captureHolder = nullptr;          // "BugCaptureHolder"
    GUIImage* m_captureBanner = nullptr;          // "BugCaptureBackground", the banner
    GUIFreeTypeText* m_captureName = nullptr;     // "BugCaptureName"
    GUIImage* m_capturePhoto = nullptr;           // the photograph
    GUIImage* m_capturePhotoArea = nullptr;       // the photo area (the level's blurred picture)
    GUIImage* m_capturePhotoBackground = nullptr; // the photo background
    GUIImage* m_captureHeaderDoodles[2] = {};     // first and second header doodle
    GUIImage* m_captureStarDoodles[2] = {};       // star and small star ("StarDoodle")
    GUIImage* m_captureSticker = nullptr;         // "BugCaptureImage"
    GUIFreeTypeText* m_captureLabel = nullptr;    // "BugCaptureNew"

    // Our handler on the InputManager's device-changed Event.
    OwnerLinkList m_deviceLinks;
};
