#pragma once

// The player's journal: a menu screen on offscreen UI layer 1 whose pages are drawn into the
// render targets that texture the two pages of the 3D book the player holds up. Its tab strip
// is drawn on the window; the mouse reaches the pages through a ray from the camera onto the
// book's page plane. Browse mode shows seven tabs that turn like pages; interview mode shows
// the interview page only. One journal exists at a time (JournalScreen::instance).
//
// Pages are laid out in 1920 x 1080 unscaled units (left page x 0 to 960, right page 960 to
// 1920) under their page holders. The screen's steps live in several files: the screen itself
// (JournalScreen.cpp), the tab strip and page frame (JournalFrame.cpp), the preview stage and
// the per-tick page steps (JournalPreview.cpp), the creature and pack pages
// (JournalPages*.cpp), the quest pages (JournalQuests.cpp), the resident, key item and tool
// pages (JournalResidents.cpp, JournalStuffPages.cpp), the pack's discard (JournalDiscard.cpp),
// the map (JournalMap.cpp), the interview (JournalInterview.cpp) and the tutorial
// (JournalTutorial.cpp).

#include "gui/GUIMenuScreen.h"
#include "gui/JournalScreenInterface.h"
#include "scene/AttributeValue.h"
#include "scene/SceneObjectHandle.h"

#include <SColor.h>
#include <irrString.h>
#include <position2d.h>
#include <rect.h>
#include <vector3d.h>

#include <string>
#include <vector>

namespace irr {
namespace scene {
class ISceneNode;
}
namespace video {
class ITexture;
}
} // namespace irr
class AttributeSet;
class CharacterObject;
class GUIButton;
class GUIElementList;
class GUIFreeTypeText;
class GUIImage;
class GUIMenuList;
class GUIScrollList;
class PlayerObject;
struct Definition;
class PreviewModelRequest;
struct JournalTutorialNote;
struct Quest;

// The modes a journal opens in.
enum JournalMode : int
{
    JournalBrowse = 0,
    JournalInterview = 1,
};

// The journal's page index; the first seven are the tabs in turning order.
struct JournalTab
{
    enum : int
    {
        KeyItems = 0,
        Blorvin = 1,
        Pedia = 2,
        Quests = 3,
        Inventory = 4,
        Map = 5,
        Tools = 6,
        Interview = 7, // page holder only: no turn reaches it
    };
    static constexpr int kTabCount = 7;
    static constexpr int kPageCount = 8;
};

// The journal's tab for a definition path: "/KeyItems/" anywhere gives 0; else "/Tools/"
// without "/Sauce_" gives 6; else "/Bugs/" gives 2; else "Blorvins" gives 1; else -1. The
// player's journal tool and the scope screen ask it without an open journal.
int journalTabForDefinitionPath(const irr::core::stringc& path);

// A list button's state colouring: its "Outline" child shows exactly while focused (state 2);
// the button takes the colour while focused, the colour halfway to 0xffbeb8ae while hovered
// and 0xffbeb8ae otherwise.
void setListButtonStateColour(GUIButton* button, irr::video::SColor colour);

// An endless "onAnimTitle" tween that grows the element to scale times its size about its
// centre and back over the duration, easing in and out.
void playTitleBounce(GUIScreen* screen, GUIImage* element, float duration, float scale);

class JournalScreen : public GUIMenuScreen, public JournalScreenInterface
{
public:
    // The one journal, null when there is none.
    static JournalScreen* instance;
    // The tab shown when the last browse journal went away; -1 at program start.
    static int lastTab;
    // A definition path the next journal opens at (consumed and cleared by the constructor).
    static irr::core::stringc openDefinitionPath;

    // One slot of the journal's font table: the font file (from the font registry by name),
    // the pixel size and the outline thickness.
    struct FontSlot
    {
        const char* fontName;
        irr::s32 size;
        irr::s32 outline;
        irr::core::stringc filePath;
    };
    static constexpr int kFontSlots = 6;
    static FontSlot journalFonts[kFontSlots];

    // Per tab (index = JournalTab): the band colour, the header text colour and the header key.
    static const irr::u32 tabBandColours[JournalTab::kPageCount];
    static const irr::u32 tabTextColours[JournalTab::kPageCount];
    static constexpr irr::u32 interviewColour = 0xff2d55c8;

    // previewFlags bits.
    enum PreviewFlag : irr::u8
    {
        PreviewEvidenceKnown = 1,
        PreviewScanned = 2,
        PreviewShown = 4,
    };

    JournalScreen(irr::gui::IGUIEnvironment* environment, int mode);
    ~JournalScreen() override;

    // ---- JournalScreenInterface ----
    GUIScreen* getScreen() override { return this; }
    int getMode() const override { return mode; }
    void requestClose() override { closeRequested = true; }
    void onBack() override;
    void drawWindowLayer() override;
    bool isTurningPage() const override { return turningLeft || turningRight; }

    // ======== the screen (JournalScreen.cpp) ========
    void draw() override;
    // The pages are drawn again only when their picture changes: what the elements show, the
    // page that is up, a turn, the opening and closing, the creature photograph.
    bool keepsPicture() const override { return true; }
    void preparePicture() override;
    void addPictureState(PictureSignature& signature) const override;
    void OnPostRender(irr::u32 timeMs) override;
    void activate() override;
    void onClosed() override;
    void update() override;
    void onIntroFinished() override;
    void open() override {}
    // The outro ended: release the player's objects, optional save, pop with deletion.
    virtual void onOutroComplete();
    virtual void beginClosing();
    virtual void refreshInputGlyphs();
    virtual void rebuildLayout();
    // The closing request of the update, the interview page and a video-mode change.
    void close() override;
    // The book opens in the player's hands (from activate).
    void openBook();
    void releasePlayerObjects();
    // Gives back what construction took and closing has not, exactly once.
    void teardown();
    void onLevelUnload();
    // Opening tab of construction step 5 from a definition path; the new lastTab value
    // (lastTab itself when nothing matches).
    static int openingTabForPath(const irr::core::stringc& path, int previousLastTab);
    // The page-turn speed for a turn without wrap: clamp(|target - current|, 1, 2.5).
    static float turnSpeedFor(int targetTab, int currentTab);
    // The offscreen cursor from a hit on the book's page plane in book-local coordinates.
    static irr::core::position2di pageCursorFromLocal(const irr::core::vector3df& local, int fullscreenMode, int width,
                                                      int height);
    // The cursor lies beyond the right or bottom edge of the page area.
    static bool isCursorOutside(const irr::core::position2di& cursor);
    // A journal that is closing or has no book takes no input.
    bool isInputActive() const;
    PlayerObject* getPlayer() const;
    CharacterObject* getBook() const;
    CharacterObject* getHolder() const;
    CharacterObject* getTapeRecorder() const;
    // The turn has ended once the book plays neither turn: the arriving page becomes current.
    void finishTurnIfSettled(CharacterObject* bookObject);
    // Points the loose leaf at the layer this pass draws its page into.
    void showLeafPage(CharacterObject* bookObject);
    // The camera's field of view while the book is up, for a screen of that aspect.
    static float journalFieldOfView(float aspect);
    GUIScrollList* listForTab(int tab) const;
    void setPageListVisible(int tab, bool visible);
    void hidePageLists();
    // Without a book only a close request and the outro run.
    void updateWithoutBook();
    // The outro ended: onOutroComplete once; true when it ran (the screen is going).
    bool finishOutroIfEnded();
    // "Journal Right" / "Journal Left" move targetTab and choose the turn speed.
    void stepTargetTab(bool right, bool left);
    // Hover colours of the tab labels and tab clicks.
    void updateTabLabels(bool turningAccepted);
    // The book's and the arms' clip rate for a turn speed.
    void setTurnRate(float speed);
    // The mouse, through the book's page plane, becomes the offscreen cursor.
    void mapCursorToPage(CharacterObject* bookObject);
    void updatePageCorners(CharacterObject* bookObject);
    // Give back the input block, and saving and voices, each once.
    void restoreInput();
    void restoreSavingAndVoices();
    void clearObjectPointers();

    // ======== the tab strip and page frame (JournalFrame.cpp) ========
    virtual void buildPages();
    void buildTabStrip();
    void buildPageHolders();
    void buildMapList();
    void placeTabMarker();
    void focusTabList(int tab);
    void updateHeaderArrows();
    // The page-tab marker's colour; black without a tab strip.
    irr::video::SColor getTabMarkerColour() const;
    // The font table's file paths from the font registry (no journal needed).
    static void loadFonts();
    // Fonts, textures and definitions the journal uses, once at start-up.
    static void loadStaticTextures();
    // The tab whose label the marker centres on: the current tab's before the screen shows,
    // the target's (else the current's) while the book turns; -1 to leave it where it is.
    int tabMarkerAnchor(bool shown, bool turning) const;
    // The marker colour for a target tab: its band colour, 0xff3c3c3c for the interview page,
    // 0xff39b6c1 for anything else.
    static irr::video::SColor tabMarkerColourFor(int tab);
    // (B's further declarations go here.)

    // ======== the quest pages and their input (JournalQuests.cpp) ========
    void buildQuestList();
    void buildQuestPage();
    // Refills the list with the quests of a kind ("Main", "Interview", "Side").
    void showQuestKind(const irr::core::stringc& kind);
    // Fills the quest page; an unknown id leaves it as it was. Refreshes the pin marks.
    void showQuest(irr::s32 questId);
    // Quest page input (pins, kind cycling).
    void updateQuestInput();
    void pinShownQuest();
    void refreshPinMarks();
    // 27 ("Menu Left") steps backwards, 28 ("Menu Right") forwards.
    void cycleQuestKind(irr::s32 direction);
    // The journal's quests of a kind, in list order: open quests newest first, each followed
    // by its group's completed quests of any kind, then the kind's other completed quests newest
    // first. A quest is listed when its type is the kind, it has a marker and a title, and it
    // is not Inactive. out is emptied first.
    static void collectQuests(const std::vector<const Quest*>& quests, const irr::core::stringc& kind,
                              std::vector<const Quest*>& out);
    // The same over the quest manager's quests.
    void collectQuests(const irr::core::stringc& kind, std::vector<const Quest*>& out);
    // The kind the list opens at: the pinned quest's while it runs, else "Main".
    static const char* firstQuestKind(const Quest* pinned);
    static constexpr int kQuestPageRows = 6;
    // (Q's further declarations go here.)

    // ======== the resident, key item and tool pages, the pack's discard (JournalResidents.cpp,
    // JournalStuffPages.cpp, JournalDiscard.cpp) ========
    void buildBlorvinPage();
    void buildBlorvinList();
    void showBlorvinDetails(GUIButton* card);
    void buildKeyItemRightPage();
    void buildKeyItemList();
    void showKeyItem(GUIButton* card);
    void buildToolRightPage();
    void buildToolList();
    void showTool(GUIButton* card);
    // Discards one creature of the focused pack card after the box said yes.
    void discardFocusedCreature();
    // (R's further declarations go here.)
    // The KeyItems or Tools right page (JournalTab KeyItems or Tools) with its look.
    void buildStuffRightPage(int tab);

    // ======== the map page (JournalMap.cpp) ========
    void buildMapPage();
    // The forecast picture for a minute of the running time: when it rains then, the kind text
    // decides ("Snow", "Sandstorm", anything else rain); otherwise the day phase of the minute.
    static const char* mapWeatherIcon(bool raining, const irr::core::stringw& kind, irr::s32 minute);
    // The map page's fixed pictures and every area's picture, overlay and hotspot into the
    // driver's cache (the start-up preload).
    static void loadMapTextures();
    // (M's further declarations go here.)

    // ======== the interview page and tape recorder (JournalInterview.cpp) ========
    void buildInterviewPage();
    // The pressed handler of every question row.
    void chooseQuestion(irr::s32 lineId);
    // The interview's record step of the update.
    void updateRecording();
    // Interview mode: the chosen question goes back to the dialogue (from releasePlayerObjects).
    void handBackInterview();
    // Takes the elements of an earlier build of the interview page off the screen.
    void dropInterviewPage();
    // (I's further declarations go here.)

    // ======== the tutorial (JournalTutorial.cpp) ========
    // Tutorial step of the update; its last step is updateHeaderArrows.
    void updateTutorial();
    void showTabTutorial(int tab);
    // Builds one note screen (not pushed) from its record.
    GUIScreen* createTutorialNote(JournalTutorialNote* note);
    // Notes still pushed or waiting in the chain go with the journal (teardown).
    void dropTutorialNotes();
    // The tutorial is done: the save's flag (not in a user-made level) and a save at close.
    void completeTutorial();
    // A note screen's pre-draw: the circles of its highlights into offscreen target 3 (the
    // mask), then its backdrop: the window dimmed except under the mask's circles, or a flat
    // tint without highlights or without a target 3.
    static void drawTutorialHighlights(GUIScreen* note);
    static void drawTutorialBackdrop(GUIScreen* note);
    // A note closed: the journal lets go of it.
    void forgetTutorialNote(GUIScreen* note);
    // (T's further declarations go here.)

    // ======== the preview stage and page steps (JournalPreview.cpp) ========
    void buildPreviewStage();
    void buildJournalLights();
    void applyPreviewModel(PreviewModelRequest* request);
    void renderPediaPreview();
    // What the creature photograph that renderPediaPreview takes would show: the model and its
    // pose, its pictures, the camera, the backdrop, the lights and the level's light.
    void addPreviewState(PictureSignature& signature) const;
    void renderPreviewNode();
    void releaseJournalLights();
    void loadAreaBackgrounds();
    void loadPreview(const irr::core::stringc& definitionPath);
    bool isPreviewTabShown(int tab) const;
    void mapPageRect(const irr::core::recti& in, irr::core::recti& out, const irr::core::dimension2di& pageSize,
                     const irr::core::dimension2di& windowSize, float scale) const;
    void updatePreviewVisibility();
    void updateBookLighting();
    void updateStageLight();
    void updatePediaInput();
    void updateInventoryInput();
    void updateMapButtonColours();
    // The texture the preview renders into ("BackgroundTarget" shows it); null without one.
    irr::video::ITexture* getPreviewTexture() const;
    // Deletes the stage root, pivot and camera (release, teardown).
    void releasePreviewStage();
    // Applies a finished threaded preview request to the journal that asked for it: only when
    // that journal still exists and the request is its latest; older ones are dropped. True
    // when it was applied.
    static bool completePreviewRequest(PreviewModelRequest* request);
    // The preview character, pivot and camera (null when gone).
    CharacterObject* getPreviewCharacter() const;
    // (C's further declarations go here.)

    // ======== the creature and pack pages (JournalPages.cpp) ========
    void buildPediaPage();
    void buildInventoryPage();
    void buildMunchkitPage();
    void showMunchkitDetails(GUIButton* card);
    void buildInventoryRightPage();
    void showInventoryItem(GUIButton* card);
    // The discard box for the shown pack creature (JournalDiscard.cpp).
    void confirmDiscard(const Definition* definition);
    // Likes panel ("LikesInfo") under parent; also used without a journal (screen may be any).
    static void buildLikesPage(GUIScreen* screen, irr::gui::IGUIElement* parent, AttributeSet* definition,
                               irr::s32 top);
    static void buildTypesPanel(GUIScreen* screen, irr::gui::IGUIElement* parent, AttributeSet* definition);
    // (D's further declarations go here.)

    // ======== state: the screen (A) ========
    int targetTab = JournalTab::Quests;
    int currentTab = JournalTab::Quests;
    int pendingTab = -1;
    int mode = JournalBrowse;
    SceneObjectHandle player;
    SceneObjectHandle holderObject;
    SceneObjectHandle book;
    SceneObjectHandle tapeRecorder;
    GUIImage* pageHolders[JournalTab::kPageCount] = {};
    bool tabVisited[JournalTab::kTabCount] = {};
    bool tabTutorialShown[JournalTab::kTabCount] = {};
    irr::core::position2di pageTopLeftOnScreen;
    irr::core::position2di pageBottomRightOnScreen;
    irr::video::ITexture* backgroundTexture = nullptr;
    irr::video::ITexture* pageShadowTexture = nullptr;
    float turnSpeed = 1.0f;
    float turnSpeedApplied = 1.0f;
    irr::u8 previewFlags = 0;
    bool turningLeft = false;
    bool turningRight = false;
    bool closeRequested = false;
    bool saveOnClose = false;
    bool tutorialComplete = false;
    // (A's further members go here.)
    // What construction took and has not been given back yet: each is given back once, by
    // closing or, when the journal goes without closing, by teardown.
    bool inputTaken = false;
    bool savingTaken = false;
    bool voicesTaken = false;
    bool bookOpened = false;
    bool closeAfterIntro = false;
    bool forceClose = false;
    bool outroCompleted = false;
    bool playerObjectsReleased = false;
    bool cursorOutside = false;
    // The camera's field of view before the book came up.
    float cameraFov = 0.0f;
    // The offscreen layer the elements were last made ready for (preparePicture); 0 after a draw.
    int preparedLayer = 0;

    // ======== state: the lists (made by their page builders; null until then) ========
    GUIScrollList* keyItemList = nullptr;
    GUIScrollList* blorvinList = nullptr;
    GUIScrollList* munchkitList = nullptr;
    GUIScrollList* questList = nullptr;
    GUIScrollList* inventoryList = nullptr;
    GUIMenuList* mapList = nullptr;
    GUIScrollList* toolList = nullptr;
    GUIScrollList* interviewList = nullptr;

    // ======== state: the tab strip (B) ========
    GUIImage* tabContainer = nullptr;
    GUIImage* tabMarker = nullptr;
    GUIFreeTypeText* tabLabels[JournalTab::kTabCount] = {};
    GUIImage* headerIcons[JournalTab::kTabCount] = {};
    GUIImage* headerArrows[JournalTab::kTabCount] = {};
    GUIImage* leftGlyph = nullptr;
    GUIImage* rightGlyph = nullptr;
    // The Map page's area buttons (filled by the map page).
    std::vector<GUIButton*> mapAreaButtons;
    // (B's further members go here.)

    // ======== state: the preview stage (C) ========
    SceneObjectHandle stageRoot;
    SceneObjectHandle previewPivot;
    SceneObjectHandle previewObject;
    SceneObjectHandle previewCamera;
    // The journal's own lights (each grabbed) and the scene lights they copy.
    std::vector<irr::scene::ISceneNode*> journalLights;
    std::vector<SceneObjectHandle> sourceLights;
    irr::scene::ISceneNode* journalLight = nullptr; // one of journalLights
    std::vector<irr::video::SColor> areaFirstColours;
    std::vector<irr::video::SColor> areaSecondColours;
    std::vector<irr::video::ITexture*> areaTextures;
    int selectedAreaIndex = 0;
    irr::core::vector3df previewRotation;
    irr::core::position2di pressPosition;
    // The camera-following light position the light's glide re-reads every step.
    static AttributeValue stageLightPosition;
    // Every journal takes the next generation, so a preview loaded for an earlier journal is
    // told apart from one for this journal; previewSequence counts this journal's requests.
    static irr::u32 previewGenerationCounter;
    irr::u32 previewGeneration = ++previewGenerationCounter;
    irr::u32 previewSequence = 0;
    // The preview's render target once found (held by a reference until releasePreviewStage),
    // so a draw does not look it up by name.
    mutable irr::video::ITexture* previewTarget = nullptr;
    // (C's further members go here.)

    // ======== state: the quest pages (Q) ========
    // Per row of questList: the quest id (-1 for a group header row) and the quest name.
    struct QuestRow
    {
        irr::s32 questId = -1;
        irr::core::stringc name;
    };
    std::vector<QuestRow> questRows;
    irr::core::stringc currentQuestKind;
    irr::core::stringc shownQuestName;
    // The quest page's elements that showQuest fills (children of its root).
    struct QuestPage
    {
        GUIImage* root = nullptr;
        GUIImage* picture = nullptr;
        GUIFreeTypeText* headerTitle = nullptr;
        GUIFreeTypeText* description = nullptr;
        GUIFreeTypeText* location = nullptr;
        GUIFreeTypeText* requirements[kQuestPageRows] = {};
        GUIImage* boxes[kQuestPageRows] = {};
    } questPage;
    // The quest manager's quests, reused by every collection.
    std::vector<const Quest*> questScratch;
    // (Q's further members go here.)

    // ======== state: the resident, key item and tool pages (R) ========
    // (R's further members go here.)
    // The Blorvin right page's elements that a fill writes (children of the page).
    struct BlorvinRightPage
    {
        GUIImage* page = nullptr;
        GUIImage* indexCardBlank = nullptr;
        GUIImage* indexCard = nullptr;
        GUIImage* objectImage = nullptr;
        GUIFreeTypeText* headerName = nullptr;
        GUIFreeTypeText* description = nullptr;
        GUIFreeTypeText* notes[4] = {};
    } blorvinRightPage;
    // The KeyItems and Tools right pages' elements that a fill writes.
    struct StuffRightPage
    {
        GUIImage* page = nullptr;
        GUIImage* image = nullptr;
        GUIFreeTypeText* headerName = nullptr;
        GUIFreeTypeText* description = nullptr;
    } keyItemRightPage, toolRightPage;

    // ======== state: the map page (M) ========
    // The page's full-page image and the map base, so that a rebuild takes the old ones away.
    GUIElementHandle<GUIImage> mapPageImage;
    GUIElementHandle<GUIImage> mapBaseImage;
    // (M's further members go here.)

    // ======== state: the interview (I) ========
    // The line id of the question chosen last; set while an interview runs over several
    // openings.
    static irr::s32 currentQuestionId;
    static bool interviewInProgress;
    irr::s32 openQuestionCount = 0;
    irr::s32 firstOpenQuestion = -1;
    bool recordPending = false;
    // The interview page's elements on the screen (for a rebuild) and those a line restyles.
    std::vector<irr::gui::IGUIElement*> interviewPageElements;
    GUIImage* interviewHeaderTint = nullptr;
    GUIFreeTypeText* interviewTitle = nullptr;
    GUIFreeTypeText* interviewName = nullptr;
    GUIImage* interviewSticker = nullptr;
    irr::core::stringc interviewStickerName;
    // The page was built once for this opening; a question was chosen in it.
    bool interviewPageBuilt = false;
    bool questionChosen = false;
    // (I's further members go here.)

    // ======== state: the tutorial (T) ========
    // The note screens of the chains shown and not yet closed (each grabbed), pushed or waiting.
    std::vector<GUIScreen*> tutorialNotes;
    // (T's further members go here.)

    // ======== state: the creature and pack pages (D) ========
    // The definition shown on the current right page (the cache's; valid while the level is).
    Definition* currentDefinition = nullptr;
    std::vector<irr::core::stringc> inventoryPaths;
    // The Pedia right page's photograph target (the preview texture shows in it).
    GUIImage* pediaBackgroundTarget = nullptr;
    // (D's further members go here.)
    // The Pedia right page's elements that the detail fill writes (children of the page).
    struct PediaRightPage
    {
        GUIImage* page = nullptr;
        GUIImage* background = nullptr;
        GUIImage* objectImage = nullptr;
        GUIImage* headerBackground = nullptr;
        GUIImage* timeBackground = nullptr;
        GUIImage* caloriesBackground = nullptr;
        GUIFreeTypeText* headerName = nullptr;
        GUIFreeTypeText* description = nullptr;
        GUIFreeTypeText* time = nullptr;
        GUIFreeTypeText* pinInstruct = nullptr;
        GUIFreeTypeText* calories = nullptr;
        irr::core::recti headerRect; // the header band as built
    } pediaRightPage;
    // The pack right page's elements that showing a card resets or shows.
    struct PackRightPage
    {
        GUIImage* page = nullptr;
        GUIImage* info = nullptr;
        GUIImage* background = nullptr;
        GUIImage* image = nullptr;
        GUIImage* headerBackground = nullptr;
        GUIImage* objectivePanel = nullptr;
        GUIFreeTypeText* headerName = nullptr;
        GUIFreeTypeText* description = nullptr;
        GUIFreeTypeText* objectiveTitle = nullptr;
        GUIFreeTypeText* pinInstruct = nullptr;
        GUIImage* icons[3] = {};
        GUIFreeTypeText* iconTexts[3] = {};
    } packRightPage;
};
