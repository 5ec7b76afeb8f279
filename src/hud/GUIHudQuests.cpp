// The HUD's quest banner with the achievement popups, and the active quest panel.
#include "hud/GUIHud.h"
#include "hud/HudInternal.h"

#include "core/RunState.h"
#include "core/language/LanguageManager.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "gameplay/Quest.h"
#include "gameplay/QuestManager.h"
#include "gui/DialogueScreenInterface.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/GUITween.h"
#include "gui/GUITweenCallbacks.h"
#include "gui/ScreenManager.h"
#include "hud/HudServices.h"

#include <IGUIEnvironment.h>

#include <algorithm>
#include <cstring>

using irr::s32;
using irr::core::recti;
using irr::video::SColor;

using namespace hudinternal;

namespace {

constexpr const char* kQuestBackgroundPath = "Content/Screens/HUD/QuestBG.dds";
constexpr const char* kTitleBackgroundPath = "Content/Screens/Objects/Rectangle02.dds";
constexpr const char* kUnderlinePath = "Content/Screens/Interview/JournalDividerWhite.dds";
constexpr const char* kBoxPath = "Content/Screens/HUD/QuestRequirementBox.dds";
constexpr const char* kBoxCheckedPath = "Content/Screens/HUD/QuestRequirementBoxChecked.dds";
// Start of the talking flip-book's path, which buildQuestRequirements completes with the quest's
// character and "MouthOpen.xml". The character "Tavro" gives
// "Content/Screens/Stickers/Blorvin/TavroMouthOpen.xml".
constexpr const char* kStickerFolder = "Content/Screens/Stickers/Blorvin/";

// Numbers for playUISound. The start sound serves every banner except that of a completed quest,
// so achievements use it too; the condition-met sound is played without a banner.
constexpr s32 kBannerSoundStart = 30;
constexpr s32 kConditionMetSound = 31;
constexpr s32 kBannerSoundComplete = 32;
constexpr s32 kAchievementString = 97;
constexpr s32 kQuestActiveString = 1101;
constexpr s32 kQuestCompleteString = 1104;
constexpr s32 kReturnRowString = 504;

// Colours are ARGB. The alpha 0xC4, 196 of 255, leaves the highlighted panel slightly see-through,
// while the title strip is opaque.
constexpr irr::u32 kNewRowBackground = 0xC473EB96;
constexpr irr::u32 kTitleBackgroundColour = 0xFF5FCD78;

// updateQuestBanner removes tweens by these names before it adds new ones. The two texts are
// reused for every announcement, so a tween added under another name would carry over to the next
// one.
constexpr const char* kFadeIn = "onFadeIn";
constexpr const char* kScaleIn = "onScaleIn";
constexpr const char* kFadeOut = "onFadeOut";

// Rows are tried from the top, so when a character text holds two of the names the earlier row
// wins, wherever the names stand in the text.
struct HappySticker
{
    // Searched for with strstr, so the case must match but the name may stand anywhere in the
    // character text.
    const char* contained;
    const char* path;
};

// The first name the quest's character text contains picks the sticker.
constexpr HappySticker kHappyStickers[] = {
    {"Mayor", "Content/Screens/Stickers/Blorvin/TavroHappySticker_128x128.dds"},
    {"Tavro", "Content/Screens/Stickers/Blorvin/TavroHappySticker_128x128.dds"},
    {"Quendle", "Content/Screens/Stickers/Blorvin/QuendleHappySticker_128x128.dds"},
    {"Marnetta", "Content/Screens/Stickers/Blorvin/MarnettaHappySticker_128x128.dds"},
    {"Lorabel", "Content/Screens/Stickers/Blorvin/LorabelHappySticker_128x128.dds"},
    {"Bastock", "Content/Screens/Stickers/Blorvin/BastockHappySticker_128x128.dds"},
    {"Pimsey", "Content/Screens/Stickers/Blorvin/PimseyHappySticker_128x128.dds"},
    {"Hodrick", "Content/Screens/Stickers/Blorvin/HodrickHappySticker_128x128.dds"},
    {"Durvan", "Content/Screens/Stickers/Blorvin/DurvanHappySticker_128x128.dds"},
    {"Kelpin", "Content/Screens/Stickers/Blorvin/KelpinHappySticker_128x128.dds"},
    {"Oswy", "Content/Screens/Stickers/Blorvin/OswyHappySticker_128x128.dds"},
    {"Virna", "Content/Screens/Stickers/Blorvin/VirnaHappySticker_128x128.dds"},
    {"Perrinet", "Content/Screens/Stickers/Blorvin/PerrinetHappySticker_128x128.dds"},
    {"Tolleth", "Content/Screens/Stickers/Blorvin/TollethHappySticker_128x128.dds"},
    {"Grindle", "Content/Screens/Stickers/Blorvin/GrindleHappySticker_128x128.dds"},
};

// A run still going: its start delay has not passed, or it has reached neither its end value
// nor its duration. An idle tween (value 0, to 0) counts as finished.
bool isLifeRunning(const FloatTween& tween)
{
    if (tween.delayElapsed < tween.delay)
        return true;
    // Reaching either end mark stops the run. Right after restartLife with a duration of 5, value
    // 0 differs from 1 and elapsed 0 differs from 5, so the tween runs.
    return tween.value != tween.to && tween.elapsed != tween.duration;
}

// Not the exact opposite of isLifeRunning: the start delay is ignored here and a negative duration
// counts as over. For tweens set by restartLife, which have no delay, the two agree as long as the
// duration is not negative.
bool isLifeOver(const FloatTween& tween)
{
    return tween.duration < 0.0f || tween.value == tween.to || tween.elapsed == tween.duration;
}

// Rewinds the tween to a linear run from 0 to 1 without a delay. With a duration of 0, elapsed
// already equals it, so such a run counts as over from the start.
void restartLife(FloatTween& tween, irr::f32 duration)
{
    tween.from = 0.0f;
    tween.to = 1.0f;
    tween.value = 0.0f;
    tween.previous = 0.0f;
    tween.duration = duration;
    tween.elapsed = 0.0f;
    tween.delay = 0.0f;
    tween.delayElapsed = 0.0f;
    tween.ease = FloatTween::EaseLinear;
}

const wchar_t* lineText(const std::wstring& line) { return line.c_str(); }

// Measures the source text, not what is drawn, and treats a null element as empty. The layout code
// compares the result with 2 to tell a real row from a blank one.
s32 textLength(const GUIFreeTypeText* text) { return text ? static_cast<s32>(text->getSourceText().size()) : 0; }

} // namespace

// ---- the banner ----

void GUIHud::showQuestStateChange(const Quest& quest)
{
    // Turns a quest's new state into a sound or a queued announcement; nothing is drawn here.
    // updateQuestBanner later takes the entry from the front of m_notifications. A quest with
    // noMarker set gets neither sound nor banner.
    if (quest.noMarker)
        return;
    // News that comes while a menu covers the game is dropped, not kept for later. The callback
    // may be unset, which counts as no menu.
    if (hudServices().isMenuCoveringGame && hudServices().isMenuCoveringGame())
        return;
    if (quest.state == QS_ConditionMet) {
        playUISound(kConditionMetSound);
        return;
    }
    if (quest.state != QS_Active && quest.state != QS_Completed)
        return;

    // The entry keeps the quest's name instead of a pointer, so it can wait in the queue and the
    // title is looked up when the banner is shown. For an active quest, line2 stays empty because
    // the title takes its place.
    HudNotification entry;
    entry.kind = "QuestActive";
    entry.questName = quest.name.c_str();
    entry.duration = 5.0f;
    entry.line1 = languageString(kQuestActiveString);
    if (quest.state == QS_Completed) {
        entry.kind = "QuestComplete";
        entry.line1.clear();
        entry.line2 = languageString(kQuestCompleteString);
        // Earlier news of this quest is dropped; the front one stays while an announcement
        // runs, since it is next and may not be cut short.
        const bool keepFront = isLifeRunning(m_notificationLifeTween);
        // Example: while an announcement runs, the queue holds A active, B active, A active, and A
        // completes. The loop starts at 1, drops the third entry and leaves A active, B active, to
        // which A complete is then added. The index stays put after an erase because the next
        // entry has moved into its place.
        for (std::size_t i = keepFront ? 1 : 0; i < m_notifications.size();) {
            if (m_notifications[i].questName == entry.questName)
                m_notifications.erase(m_notifications.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
    }
    m_notifications.push_back(std::move(entry));
}

// Queues behind whatever is waiting. questName stays empty, so updateQuestBanner looks up no quest
// and shows line2 itself; plainLine2 turns markup off for it. A null text becomes an empty line.
void GUIHud::showAchievementPopup(const wchar_t* text)
{
    HudNotification entry;
    entry.kind = "Achievement";
    entry.duration = 5.0f;
    entry.line1 = languageString(kAchievementString);
    entry.line2 = text ? text : L"";
    entry.plainLine2 = true;
    m_notifications.push_back(std::move(entry));
}

// Meant to be called repeatedly: it moves the banner clear of an open choice box, then starts the
// next queued announcement once the previous one has run out. Does nothing until buildQuestBanner
// has made the anchor and both texts.
void GUIHud::updateQuestBanner()
{
    if (!m_questAnchor || !m_questText || !m_questText2)
        return;
    ScreenManager* screens = ScreenManager::getInstance();
    DialogueScreenInterface* dialogue = screens ? screens->getDialogue() : nullptr;
    // Set before the early return below, so a banner already on screen also moves up when the
    // choice box opens and back down when it closes.
    const s32 anchorY = dialogue && dialogue->isChoiceBoxOpen() ? scaled(-100) : 0;
    if (m_questAnchor->getRelativePosition().UpperLeftCorner.Y != anchorY)
        m_questAnchor->setPositionY(anchorY);

    // m_notificationLifeTween spaces the announcements: while it runs, the front entry waits. An
    // idle tween does not count as running, so the first entry starts at once.
    if (isLifeRunning(m_notificationLifeTween) || m_notifications.empty())
        return;

    // A reference into the queue, valid until the erase at the end; the kind, texts and duration
    // must be read before that.
    HudNotification& entry = m_notifications.front();
    // An entry with an empty kind shows no banner but still holds up the queue for its duration.
    if (!entry.kind.empty()) {
        for (GUIFreeTypeText* text : {m_questText, m_questText2}) {
            text->removeAnimatorsNamed(kFadeIn);
            text->removeAnimatorsNamed(kScaleIn);
            text->removeAnimatorsNamed(kFadeOut);
        }
        // Stays null for achievements and for a quest that is no longer found; the texts then fall
        // back to the entry's own lines.
        const Quest* quest = nullptr;
        if (!entry.questName.empty())
            if (QuestManager* quests = hudServices().getQuestManager ? hudServices().getQuestManager() : nullptr)
                quest = quests->findQuestByName(entry.questName.c_str());

        GUITween* tween = nullptr;
        // A completed quest has its title in the upper text and the completion line below. The
        // other kinds swap the two styles: the small heading goes above, and the quest title or
        // achievement text below.
        if (entry.kind == "QuestComplete") {
            playUISound(kBannerSoundComplete);
            if (irr::gui::IGUIFont* font = getNamedFont("CharacterMedium"))
                m_questText->setOverrideFont(font);
            m_questText->setText(quest ? quest->title.c_str() : lineText(entry.line1));
            m_questText->setTextScale(1.0f);
            m_questText->setColor(SColor(HudColor::White));
            m_questText->setOutlineColour(SColor(HudColor::Orange));
            m_questText->setTextShadowColour(SColor(HudColor::Yellow));
            m_questText->setShadowOffset(0, 4);

            if (irr::gui::IGUIFont* font = getNamedFont("Objective"))
                m_questText2->setOverrideFont(font);
            // The same text may have had markup switched off by an earlier achievement, so it is
            // switched on again here.
            m_questText2->setMarkupEnabled(true);
            m_questText2->setText(lineText(entry.line2));
            m_questText2->setTextScale(1.0f);
            m_questText2->setColor(SColor(HudColor::Orange));
            m_questText2->setOutlineColour(SColor(HudColor::White));
            m_questText2->setShadowOffset(0, 0);

            // The title fades in at once over 0.3, and the lower line bounces in after a start
            // delay of 0.3, just as the title is fully there.
            tween = GUITween::create(kFadeIn, m_questText, fadeInColorTween, 0.3f);
            tween->setStartDelay(0.0f);
            m_questText->setTextAlpha(0);
            tween = GUITween::create(kScaleIn, m_questText2, bounceScaleTween, 0.6f);
            tween->setStartDelay(0.3f);
            // Scale 1 was set above, so without this the line would stand at full size during its
            // start delay.
            m_questText2->setTextScale(0.0f);
        } else {
            playUISound(kBannerSoundStart);
            if (irr::gui::IGUIFont* font = getNamedFont("Objective"))
                m_questText->setOverrideFont(font);
            m_questText->setText(lineText(entry.line1));
            m_questText->setTextScale(1.0f);
            m_questText->setColor(SColor(HudColor::Blue));
            m_questText->setOutlineColour(SColor(HudColor::White));
            m_questText->setShadowOffset(0, 0);

            m_questText2->setColor(SColor(HudColor::White));
            m_questText2->setOutlineColour(SColor(HudColor::Blue));
            m_questText2->setTextShadowColour(SColor(HudColor::DarkBlue));
            m_questText2->setShadowOffset(0, 4);
            if (irr::gui::IGUIFont* font = getNamedFont("CharacterMedium"))
                m_questText2->setOverrideFont(font);
            // Off only for an entry marked plainLine2 without a quest, so that an achievement's
            // text is not read as markup. Quest titles keep it on.
            m_questText2->setMarkupEnabled(quest || !entry.plainLine2);
            m_questText2->setText(quest ? quest->title.c_str() : lineText(entry.line2));
            m_questText2->setTextScale(1.0f);

            tween = GUITween::create(kFadeIn, m_questText2, fadeInColorTween, 0.3f);
            tween->setStartDelay(0.5f);
            // Hides the lower text until its fade begins at 0.5, by which time most of the
            // heading's 0.6 bounce is done.
            m_questText2->setTextAlpha(0);
            tween = GUITween::create(kScaleIn, m_questText, bounceScaleTween, 0.6f);
            tween->setStartDelay(0.0f);
            m_questText->setTextScale(0.0f);
        }
        // Both texts start to fade at 3.25 and are gone at 3.75. With a duration of 5 the banner
        // life below is 4, so the holder is hidden only after the fade. A much shorter entry
        // duration would cut the fade off.
        tween = GUITween::create(kFadeOut, m_questText, fadeOutColorTween, 0.5f);
        tween->setStartDelay(3.25f);
        tween = GUITween::create(kFadeOut, m_questText2, fadeOutColorTween, 0.5f);
        tween->setStartDelay(3.25f);

        if (m_questHolder)
            m_questHolder->setVisible(true);
        // The banner's life ends 1 before the notification's, which leaves a gap with an empty
        // screen between two announcements.
        restartLife(m_bannerLifeTween, entry.duration - 1.0f);
    }
    // Must come before the erase, which destroys the entry that holds the duration.
    restartLife(m_notificationLifeTween, entry.duration);
    m_notifications.erase(m_notifications.begin());
}

// Hides the holder, and with it the anchor and both texts. The notification tween may still be
// running then, so the next announcement does not start yet.
void GUIHud::hideEndedBanner()
{
    if (m_questHolder && m_questHolder->isVisible() && isLifeOver(m_bannerLifeTween))
        m_questHolder->setVisible(false);
}

namespace {

// Common look for the two banner texts, the prompt line and the display text. The parent's
// reference keeps the element alive after drop(), so the returned pointer is good only while the
// parent holds it.
GUIFreeTypeText* makeBannerText(irr::gui::IGUIEnvironment* env, irr::gui::IGUIElement* parent, const recti& rect,
                                const char* name)
{
    auto* text = new GUIFreeTypeText(L"", false, env, parent, -1, rect);
    text->drop();
    text->setName(name);
    text->setSubElement(true);
    text->setPointerInteractive(false);
    text->setColor(SColor(HudColor::White));
    text->setOutlineThickness(3);
    text->setShadowOffset(0, 4);
    return text;
}

} // namespace

void GUIHud::buildQuestBanner()
{
    irr::gui::IGUIEnvironment* env = Environment;
    LanguageManager* language = LanguageManager::getInstance();
    const recti hud = getRelativePosition();
    // A HUD whose rectangle is still empty falls back to the screen size from the run state, so
    // that the centring below has something to work with.
    const s32 hudW = hud.getWidth() > 0 ? hud.getWidth() : static_cast<s32>(runState().screenWidth);
    const s32 hudH = hud.getHeight() > 0 ? hud.getHeight() : static_cast<s32>(runState().screenHeight);
    // Saves the usual reallocations; it is not a limit on the queue.
    m_notifications.reserve(16);

    // The background picture only decides the banner's size; it is not shown.
    const bool sized = loadTexture(kQuestBackgroundPath) != nullptr;
    const s32 w = sized ? scaled(700) : 0;
    const s32 h = sized ? scaled(180) : 0;
    const s32 left = (hudW - w) / 2;
    // With a HUD of 1920 by 1080 and a scale of 1, left is (1920 - 700) / 2 = 610 and top is 450 +
    // 90 + 60 = 600, so the banner begins 60 below the middle of the screen.
    const s32 top = (hudH - h) / 2 + h / 2 + scaled(60);
    m_questHolder = new GUIImage(env, this, -1, recti(left, top, left + w, top + h));
    m_questHolder->drop();
    m_questHolder->setName("QuestHolder");
    setScaleEdges(m_questHolder);
    m_questHolder->setVisible(false);
    m_questHolder->setPointerInteractive(false);

    // Holder and anchor have separate jobs: the holder is switched visible and hidden, while
    // updateQuestBanner moves the anchor up and down inside it.
    m_questAnchor = new GUIImage(env, m_questHolder, -1, recti(0, 0, w, h));
    m_questAnchor->drop();
    m_questAnchor->setName("QuestAnchor");
    setScaleEdges(m_questAnchor);
    m_questAnchor->setPointerInteractive(false);

    const s32 lineHeight = (language ? language->getScaledFontSize("MenuMedium") : 0) + 5;
    const recti textRect(0, 0, scaled(700), scaled(50));
    for (GUIFreeTypeText** slot : {&m_questText, &m_questText2}) {
        GUIFreeTypeText* text = makeBannerText(env, m_questAnchor, textRect, "QuestText");
        text->setNotClipped(true);
        if (irr::gui::IGUIFont* font = getNamedFont("MenuMedium"))
            text->setOverrideFont(font);
        text->setLineHeight(lineHeight);
        text->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
        text->setFitWidth(0.0f, 1);
        *slot = text;
    }
    m_questText2->setName("QuestText2");
    // Both texts were made with the same rectangle; this puts the second one 45 lower, under the
    // first.
    m_questText2->move(irr::core::position2di(0, scaled(45)));

    // The exit line and the display text, centred on the HUD with their offsets.
    auto centred = [hudW, hudH](s32 width, s32 height, s32 dx, s32 dy) {
        // Example at scale 1 on 1920 by 1080: a box of 700 by 50 with dy -75 gets x = 610 and y =
        // 515 - 75 = 440.
        const s32 x = (hudW - width) / 2 + dx;
        const s32 y = (hudH - height) / 2 + dy;
        return recti(x, y, x + width, y + height);
    };
    // This line and the display text are children of the HUD itself, so hiding the quest holder
    // does not hide them.
    m_promptLine = makeBannerText(env, this, centred(scaled(700), scaled(50), 0, scaled(-75)), "NextLevelText");
    m_promptLine->setWordWrap(true);
    m_promptLine->setOutlineColour(SColor(HudColor::Blue));
    m_promptLine->setTextShadowColour(SColor(HudColor::DarkBlue));
    if (irr::gui::IGUIFont* font = getNamedFont("CharacterMedium"))
        m_promptLine->setOverrideFont(font);
    m_promptLine->setLineHeight((language ? language->getScaledFontSize("CharacterMedium") : 0) + 5);
    m_promptLine->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_UPPERLEFT);
    m_promptLine->setUpperCase(true);

    m_displayText = makeBannerText(env, this, centred(scaled(1000), scaled(200), 0, 0), "NextLevelText");
    m_displayText->setOutlineColour(SColor(HudColor::Blue));
    m_displayText->setTextShadowColour(SColor(HudColor::DarkBlue));
    if (irr::gui::IGUIFont* font = getNamedFont("CharacterLarge"))
        m_displayText->setOverrideFont(font);
    m_displayText->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
    m_displayText->setFitWidth(0.0f, 1);
    m_displayText->setUpperCase(true);
}

// ---- the active quest panel ----

void GUIHud::buildActiveQuestPanel()
{
    // Builds the panel as a chain: the anchor is slid by drawQuestPanelSlide, the holder inside it
    // is shown or hidden by buildQuestRequirements, and the layer inside that carries the parts.
    // Rectangles of 1 by 1 are placeholders until the layout call at the end.
    irr::gui::IGUIEnvironment* env = Environment;
    const recti unit(0, 0, 1, 1);
    auto image = [env](irr::gui::IGUIElement* parent, const char* name) {
        auto* element = new GUIImage(env, parent, -1, recti(0, 0, 1, 1));
        element->drop();
        element->setName(name);
        element->setNotClipped(true);
        element->setPointerInteractive(false);
        return element;
    };
    m_activeQuestAnchor = new GUIImage(env, this, -1, unit);
    m_activeQuestAnchor->drop();
    m_activeQuestAnchor->setName("ActiveQuestAnchor");
    setScaleEdges(m_activeQuestAnchor);
    m_activeQuestAnchor->setPointerInteractive(false);

    m_activeQuestHolder = image(m_activeQuestAnchor, "ActiveQuestHolder");
    m_activeQuestHolder->setVisible(false);
    m_activeQuestAnimLayer = image(m_activeQuestHolder, "ActiveQuestAnimLayer");
    // Irrlicht draws children in the order they were added, so the background has to be made
    // before the title strip, underline, icon and texts that lie on it.
    m_activeQuestBackground = image(m_activeQuestAnimLayer, "ActiveQuestBackground");
    m_activeQuestBackgroundOutline = image(m_activeQuestBackground, "ActiveQuestBackgroundOutline");
    m_activeQuestTitleBackground = image(m_activeQuestAnimLayer, "ActiveQuestTitleBackground");
    m_activeQuestTitleBackground->setVisible(false);
    m_activeQuestTitleBackground->setTexturePath(kTitleBackgroundPath);
    m_activeQuestTitleBackground->setColor(SColor(kTitleBackgroundColour));
    m_activeQuestUnderline = image(m_activeQuestAnimLayer, "ActiveQuestUnderline");
    m_activeQuestUnderline->setTexturePath(kUnderlinePath);
    m_activeQuestIcon = image(m_activeQuestAnimLayer, "ActiveQuestIcon");

    m_activeQuestTitle = new GUIFreeTypeText(L"", false, env, m_activeQuestAnimLayer, -1, unit);
    m_activeQuestTitle->drop();
    m_activeQuestTitle->setName("ActiveQuestTitle");
    m_activeQuestTitle->setNotClipped(true);
    m_activeQuestTitle->setPointerInteractive(false);

    // A fixed set of rows is made once and reused for every quest; unused rows are left with an
    // empty text and a hidden box.
    for (int row = 0; row < kQuestRows; ++row) {
        m_questChecks[row] = image(m_activeQuestAnimLayer, "ActiveQuestCheck");
        m_questChecks[row]->setVisible(false);
        m_questChecks[row]->setTexturePath(kBoxPath);
        auto* task = new GUIFreeTypeText(L"", false, env, m_activeQuestAnimLayer, -1, unit);
        task->drop();
        task->setName("ActiveQuestTask");
        task->setNotClipped(true);
        task->setPointerInteractive(false);
        task->setBalancedWrap(true);
        m_questTasks[row] = task;
    }
    layoutActiveQuestPanel();
}

// Fills the panel from a quest, or hides it when the quest is null. Only slot 0 has a panel; other
// slots, and calls before the panel is built, go no further than the layout.
void GUIHud::buildQuestRequirements(const Quest* quest, int slot)
{
    if (slot != 0 || !m_activeQuestHolder) {
        layoutQuestWidgets();
        return;
    }
    // Clears everything first, so a quest with fewer parts does not leave rows of the previous one
    // behind, and a null quest needs no further work.
    m_activeQuestHolder->setVisible(false);
    m_activeQuestIcon->setVisible(false);
    for (int row = 0; row < kQuestRows; ++row) {
        m_questChecks[row]->setVisible(false);
        m_questTasks[row]->setText(L"");
    }
    if (!quest) {
        layoutQuestWidgets();
        return;
    }

    m_activeQuestHolder->setVisible(true);
    m_activeQuestIcon->setVisible(true);
    m_activeQuestTitle->setText(quest->title.c_str());
    // Keeps the red, green and blue of Violet and sets the alpha to 0x80, about half. This also
    // takes back the highlight that a new row of an earlier call may have left.
    m_activeQuestBackground->setColor(SColor((HudColor::Violet & 0x00FFFFFF) | 0x80000000));
    m_activeQuestTitleBackground->setVisible(false);

    // The quest list owns the quests; its part texts may bring a counter part up to date.
    QuestManager* quests = hudServices().getQuestManager ? hudServices().getQuestManager() : nullptr;
    Quest* owned = quests ? quests->findQuestByName(quest->name.c_str()) : nullptr;
    // formatPartText takes a quest that it may change, and the argument is const. The quest found
    // by name is used only when it is the very same object; a copy with the same name goes through
    // the plain text branch below.
    if (owned != quest)
        owned = nullptr;

    const int partCount = static_cast<int>(quest->parts.size());
    bool talking = false;
    irr::core::stringw rowText;
    for (int row = 0; row < kQuestRows; ++row) {
        // The return line takes the row right after the last part: with 2 parts it is row 2. It
        // appears when the conditions are met and returnTo is set, and needs a free row, since the
        // loop ends at kQuestRows.
        const bool returnRow = row == partCount && !quest->returnTo.empty() && quest->state == QS_ConditionMet;
        if (row >= partCount && !returnRow)
            continue;
        bool done = false;
        bool isNew = false;
        bool latest = false;
        // rowText is shared by all rows, so it is emptied before each one is filled.
        rowText = L"";
        if (returnRow) {
            std::wstring line = languageString(kReturnRowString);
            std::wstring name = L"$";
            // Widens byte by byte. Going through unsigned char keeps a byte of 0x80 or above from
            // turning into a negative or huge wide character.
            for (const char* c = quest->returnTo.c_str(); *c; ++c)
                name += static_cast<wchar_t>(static_cast<unsigned char>(*c));
            // Replaces every "$Name", 5 characters long, with "$" and the returnTo text; "Tavro"
            // gives "$Tavro". The search goes on behind the inserted text, because a returnTo that
            // itself begins with "Name" would otherwise be found again without end.
            for (std::size_t at = line.find(L"$Name"); at != std::wstring::npos;
                 at = line.find(L"$Name", at + name.size()))
                line.replace(at, 5, name);
            rowText = line.c_str();
        } else if (owned) {
            quests->formatPartText(false, *owned, row, rowText, done, isNew, latest);
        } else {
            // Without the owned quest, the stored text is shown as it is. isNew and latest stay
            // false, so there is no highlight and no talking sticker.
            rowText = quest->parts[static_cast<std::size_t>(row)].text;
            done = quest->parts[static_cast<std::size_t>(row)].isDone();
        }

        if (latest && !quest->character.empty()) {
            const std::string path = std::string(kStickerFolder) + quest->character.c_str() + "MouthOpen.xml";
            // The character becomes part of a file path, so a name with a separator or colon is
            // refused, as it could lead out of the sticker folder. It is logged; a plain name
            // without a flip-book just gets the still sticker below.
            const bool plainName = quest->character.findFirst('/') < 0 && quest->character.findFirst('\\') < 0
                                   && quest->character.findFirst(':') < 0;
            if (plainName && isAllowedContentPath(path.c_str(), QuestManager::kQuestFilePath, "Character")
                && fileExists(path.c_str())) {
                m_activeQuestIcon->loadTextureAnimation(path);
                talking = true;
            } else if (!plainName) {
                logFormat("Warning: quest \"%s\": character \"%s\" is not a plain name; no talking sticker.",
                          quest->name.c_str(), quest->character.c_str());
            }
        }
        GUIImage* check = m_questChecks[row];
        GUIFreeTypeText* task = m_questTasks[row];
        // Needs at least 2 characters, the same threshold layoutQuestWidgets uses when it measures
        // the rows.
        check->setVisible(rowText.size() >= 2);
        check->setTexturePath(done ? kBoxCheckedPath : kBoxPath);
        task->setColor(SColor(HudColor::White));
        // The row may still be dimmed from an earlier quest, so it returns to full alpha before
        // the next test.
        task->setTextAlpha(255);
        // Finished parts are dimmed to 100 of 255 while others are still open. A part that is new
        // keeps full strength, and so do all rows once the quest's conditions are met.
        if (done && quest->state == QS_Active && !isNew)
            task->setTextAlpha(100);
        // One new row is enough to highlight the whole panel and its title strip.
        if (isNew) {
            m_activeQuestBackground->setColor(SColor(kNewRowBackground));
            m_activeQuestTitleBackground->setVisible(true);
        }
        task->setText(rowText.c_str());
    }

    if (!talking)
        for (const HappySticker& sticker : kHappyStickers)
            if (std::strstr(quest->character.c_str(), sticker.contained)) {
                // An earlier quest's talking flip-book would cover the still sticker.
                if (m_activeQuestIcon->getTextureAnimation())
                    m_activeQuestIcon->clearTextureAnimation();
                m_activeQuestIcon->setTexturePath(sticker.path);
                break;
            }
    // Comes last because the panel's size is measured from the texts set above.
    layoutQuestWidgets();
}

// Empties and hides the panel, since it passes no quest; to show a quest again,
// buildQuestRequirements must be called with it.
void GUIHud::refreshQuestWidgets()
{
    buildQuestRequirements(nullptr, 0);
    layoutQuestWidgets();
}

// Puts the parts at their base places and styles, scaled from fixed design coordinates. It can be
// repeated freely; layoutQuestWidgets calls it first and then fits the background, underline and
// title strip to the texts.
void GUIHud::layoutActiveQuestPanel()
{
    if (!m_activeQuestHolder)
        return;
    LanguageManager* language = LanguageManager::getInstance();
    const bool glyphs = language && language->isGlyphBased();
    auto rect = [this](s32 x1, s32 y1, s32 x2, s32 y2) {
        return recti(scaled(x1), scaled(y1), scaled(x2), scaled(y2));
    };

    placeElement(m_activeQuestHolder, rect(0, 0, 450, 150));
    placeElement(m_activeQuestAnimLayer, rect(0, 0, 450, 150));
    placeElement(m_activeQuestBackground, rect(-180, -5, 450, 77));
    m_activeQuestBackground->setNineSlice(irr::core::vector2df(0.0f, 0.0f), scaled(20));
    m_activeQuestBackground->setVisible(true);
    // A child of the background, so it starts at 0, 0 there. Its size matches the background's
    // base size: 450 + 180 = 630 wide and 77 + 5 = 82 high.
    placeElement(m_activeQuestBackgroundOutline, rect(0, 0, 630, 82));
    m_activeQuestBackgroundOutline->setNineSlice(irr::core::vector2df(0.0f, 0.0f), scaled(20));
    m_activeQuestBackgroundOutline->setVisible(true);
    placeElement(m_activeQuestIcon, rect(0, -15, 112, 97));
    m_activeQuestIcon->setScaleImage(true);

    GUIFreeTypeText* title = m_activeQuestTitle;
    placeElement(title, rect(106, 0, 556, 150));
    title->setSubElement(true);
    title->setWordWrap(false);
    title->setFitWidth(0.0f, 1);
    title->setLineSpacingFromHeight(scaled(33));
    title->setTextAlignment(irr::gui::EGUIA_UPPERLEFT, irr::gui::EGUIA_UPPERLEFT);
    title->setColor(SColor(HudColor::White));
    title->setOutlineColour(SColor(HudColor::Blue));
    title->setOutlineThickness(3);
    title->setTextShadowColour(SColor(HudColor::DarkBlue));
    title->setShadowOffset(0, 4);
    if (irr::gui::IGUIFont* font = getNamedFont("CharacterMedium"))
        if (title->getOverrideFont() != font)
            title->setOverrideFont(font);

    irr::gui::IGUIFont* small = getNamedFont("MenuSmall");
    const s32 smallHeight = (language ? language->getScaledFontSize("MenuSmall") : 0) + 2;
    // Rows hang below the underline, at the place the previous layoutQuestWidgets pass gave it,
    // since that function moves the underline after this one has run. Glyph-based languages start
    // 3 lower.
    s32 y = m_activeQuestUnderline->getRelativePosition().LowerRightCorner.Y - scaled(2) + (glyphs ? scaled(3) : 0);
    // The box stays 22 by 22 in both cases (29 - 7 and 25 - 3); glyph-based languages just have it
    // 4 higher.
    const s32 boxTop = glyphs ? 3 : 7;
    const s32 boxBottom = glyphs ? 25 : 29;
    for (int row = 0; row < kQuestRows; ++row) {
        GUIImage* check = m_questChecks[row];
        GUIFreeTypeText* task = m_questTasks[row];
        placeElement(check, recti(scaled(110), y + scaled(boxTop), scaled(132), y + scaled(boxBottom)));
        check->setScaleImage(true);
        placeElement(task, recti(scaled(136), y, scaled(586), y + scaled(150)));
        task->setSubElement(true);
        task->setLineHeight(smallHeight);
        if (small && task->getOverrideFont() != small)
            task->setOverrideFont(small);
        task->setWordWrap(true);
        task->setTextAlignment(irr::gui::EGUIA_UPPERLEFT, irr::gui::EGUIA_UPPERLEFT);
        task->setTextShadowColour(SColor(HudColor::DarkBlue));
        // The height is read after font, line height and wrapping are set, as it depends on them.
        // Blank rows take no space. At scale 1 a text 30 high moves the next row down by 24.
        if (textLength(task) > 0)
            y += task->getTextHeight() - scaled(6);
    }
}

void GUIHud::layoutQuestWidgets()
{
    if (!m_activeQuestHolder)
        return;
    layoutActiveQuestPanel();
    GUIFreeTypeText* title = m_activeQuestTitle;
    const recti titleRect = title->getRelativePosition();
    // w is the right edge of the content, at least 300. At scale 1 a title at x 106 with a text
    // 250 wide gives 106 + 250 + 15 = 371, and the background then ends at 381.
    s32 w = scaled(300);
    if (textLength(title) >= 2)
        w = std::max(w, titleRect.UpperLeftCorner.X + title->getTextWidth() + scaled(15));
    // Only the first three rows widen the panel; longer ones below wrap within it.
    for (int row = 0; row < 3; ++row) {
        GUIFreeTypeText* task = m_questTasks[row];
        if (task->isVisible() && textLength(task) >= 2)
            w = std::max(w, task->getRelativePosition().UpperLeftCorner.X + task->getTextWidth() + scaled(15));
    }
    // Rows run downwards, so the last filled one decides. Without rows the background's own bottom
    // is used, which layoutActiveQuestPanel has just reset; without that reset the panel would
    // grow by 10 on each pass.
    s32 bottom = m_activeQuestBackground->getRelativePosition().LowerRightCorner.Y;
    for (GUIFreeTypeText* task : m_questTasks)
        if (task->isVisible() && textLength(task) >= 2)
            bottom = task->getRelativePosition().UpperLeftCorner.Y + task->getTextHeight();

    const recti icon = m_activeQuestIcon->getRelativePosition();
    placeElement(m_activeQuestBackground,
                 recti(icon.UpperLeftCorner.X - scaled(10), titleRect.UpperLeftCorner.Y - scaled(10), w + scaled(10),
                       bottom + scaled(10)));
    // The underline overlaps the title's text by one pixel and is 6 pixels high whatever the
    // scale.
    const s32 underlineTop = titleRect.UpperLeftCorner.Y + title->getTextHeight() - 1;
    placeElement(m_activeQuestUnderline,
                 recti(titleRect.UpperLeftCorner.X, underlineTop,
                       titleRect.UpperLeftCorner.X + std::max(0, w - titleRect.UpperLeftCorner.X), underlineTop + 6));
    // Read back after placing, because the title strip ends 10 to the right of the underline and
    // level with its bottom.
    const recti underline = m_activeQuestUnderline->getRelativePosition();
    placeElement(m_activeQuestTitleBackground,
                 recti(titleRect.UpperLeftCorner.X - scaled(50), titleRect.UpperLeftCorner.Y,
                       underline.LowerRightCorner.X + scaled(10), underline.LowerRightCorner.Y));
    m_activeQuestHolder->alignElementTo(m_activeQuestHolder, 0, 0, scaled(60), scaled(60), this);
}

// Places the anchor from the tween's elapsed time; shown picks only the strength of the overshoot,
// while the direction follows from how elapsed changes. A duration of 0 or less gives t = 0, which
// leaves the panel off to the left.
void GUIHud::drawQuestPanelSlide(bool shown)
{
    if (!m_activeQuestAnchor)
        return;
    const FloatTween& tween = m_questPanelTween;
    const float t = tween.duration > 0.0f ? std::clamp(tween.elapsed / tween.duration, 0.0f, 1.0f) : 0.0f;
    const float m = t - 1.0f;
    const float s = shown ? 0.5f : 1.7f;
    // An ease-out curve that shoots past its goal: t = 0 gives c = 0 and left = -700 at scale 1, t
    // = 1 gives c = 1 and left = 0. Halfway, s = 0.5 gives c = 0.9375 and left = -43, while s =
    // 1.7 gives c = 1.0875 and left = 61, already past the resting place.
    const float c = ((s + 1.0f) * m + s) * m * m + 1.0f;
    const s32 left = static_cast<s32>(static_cast<float>(scaled(-700)) * (1.0f - c));
    recti rect = m_activeQuestAnchor->getRelativePosition();
    // Moves the anchor only when its place differs, and keeps its size.
    if (rect.UpperLeftCorner.X != left || rect.UpperLeftCorner.Y != 0) {
        rect = recti(left, 0, left + rect.getWidth(), rect.getHeight());
        m_activeQuestAnchor->setRelativePosition(rect);
    }
}
