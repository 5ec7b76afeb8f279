// The scope's scan card: showing and closing it, recording a first scan, the residents'
// remarks and the link into the journal.

#include "menus/ScopeScreen.h"

#include "camera/CameraObject.h"
#include "content/scene/DefinitionCache.h"
#include "core/attributes/AttributeSet.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "gameplay/BlorvinObject.h"
#include "gameplay/MunchkitsObject.h"
#include "gameplay/PlayerObject.h"
#include "gui/GUITween.h"
#include "gui/GUITweenCallbacks.h"
#include "hud/journal/JournalScreen.h"
#include "input/InputActionMap.h"
#include "levels/LevelManager.h"
#include "levels/LevelObjectRegistry.h"
#include "levels/SaveManager.h"
#include "menus/FeedingAccess.h"
#include "scene/Tags.h"
#include "sound/SoundManager.h"
#include "triggers/TriggerServices.h"

#include <IAttributes.h>
#include <SColor.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwctype>

using irr::s32;
using irr::u32;
using irr::core::recti;

namespace {

// Fills the scope's card for one object, or closes it when the object is null, and handles the two
// actions that work on an open card. showScanCard changes the target and rebuilds the list of
// lines; updateFlavourToggle and updateJournalLink run from tick and act on that target. The
// elements they write to are built in ScopeHud.cpp, where updateControls slides the card in and
// out for the same target. A close returns early, before the sounds, the saving and the unlocks,
// so those belong to opening alone.
constexpr int kMaxRemarks = 10;
constexpr u32 kInfoBoxAlpha = 0xEBu;
constexpr int kGolemAchievement = 13;
constexpr int kCheeseAchievement = 23;
constexpr float kNewScanScale = 0.6f;
constexpr const char* kResidentFolder = "Content/Definitions/Blorvins/";

void playScopeSound(int id)
{
    if (SoundManager* sound = SoundManager::getInstance())
        sound->playSound(id);
}

// The achievement list is reached through the triggers' services: the same list and the same
// refusals (user-made levels, the demo mode) as the level scripts' unlocks.
void unlockAchievementAt(int index)
{
    // The list has no length, only a null entry at its end, so the entries before the wanted one
    // are tested first: index 13 is read only if entries 0 to 12 exist. A shorter list unlocks
    // nothing.
    const TriggerServices& services = triggerServices();
    if (!services.getAchievementIds || !services.unlockAchievement)
        return;
    const char* const* ids = services.getAchievementIds();
    if (!ids)
        return;
    for (int i = 0; i < index; ++i)
        if (!ids[i])
            return;
    if (ids[index])
        services.unlockAchievement(ids[index]);
}

bool wasScopeActionPressed(const char* name)
{
    InputActionMap* actions = feedingPlayerActions();
    if (!actions)
        return false;
    const s32 action = actions->findAction(name);
    return action >= 0 && actions->wasActionPressed(action);
}

// The line's colour at the info box's alpha; alpha 0 stands for the default card colour.
irr::video::SColor infoBoxTint(u32 colour)
{
    // The incoming alpha only chooses the colour and never reaches the box: 0xFF336699 gives
    // 0xEB336699, while 0 gives kDarkBlue's RGB with alpha 0xEB.
    const u32 rgb = (colour >> 24) == 0 ? ScopeScreen::kDarkBlue : colour;
    return irr::video::SColor((rgb & 0x00FFFFFFu) | (kInfoBoxAlpha << 24));
}

void setShown(irr::gui::IGUIElement* element, bool shown)
{
    if (element && element->isVisible() != shown)
        element->setVisible(shown);
}

std::wstring upperCase(const irr::core::stringw& text)
{
    std::wstring upper(text.c_str(), text.size());
    for (wchar_t& c : upper)
        c = static_cast<wchar_t>(std::towupper(static_cast<std::wint_t>(c)));
    return upper;
}

// The speaker's colour in the colour table, or 0 when the table or the name has none.
u32 speakerColour(DefinitionCache* definitions, const char* speaker)
{
    // A result of 0 has alpha 0, which infoBoxTint turns into the default card colour, so an
    // unknown speaker needs no special case.
    Definition* colours = definitions ? definitions->get(ScopeScreen::kColorsDefinition) : nullptr;
    if (!colours || !colours->attributes || !colours->attributes->existsAttribute(speaker))
        return 0;
    const irr::video::SColorf c = colours->attributes->getAttributeAsColorf(speaker);
    return ScopeScreen::colourFromFloats(c.r, c.g, c.b, c.a);
}

} // namespace

// Packs the channels as ARGB, rounding to the nearest step: 0.5 gives 127.5 + 0.5 = 128, so (1,
// 0.5, 0, 1) becomes 0xFFFF8000.
irr::u32 ScopeScreen::colourFromFloats(float r, float g, float b, float a)
{
    // Each channel is clamped on its own: a value past 1 must not carry into the next byte.
    auto channel = [](float c) {
        const float scaled = std::floor(c * 255.0f + 0.5f);
        // std::clamp passes NaN through, and converting NaN to an integer is undefined, so it is
        // turned into 0 first.
        return static_cast<u32>(std::isnan(scaled) ? 0.0f : std::clamp(scaled, 0.0f, 255.0f));
    };
    return (channel(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

// Accepts ASCII letters, digits, underscore and hyphen; null and empty names fail. "Bob_2" passes
// and "../Bob" does not, which keeps a path built from the name inside kResidentFolder.
bool ScopeScreen::isPlainSpeakerName(const char* name)
{
    if (!name || !*name)
        return false;
    for (const char* c = name; *c; ++c) {
        const bool plain =
            (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_' || *c == '-';
        if (!plain)
            return false;
    }
    return true;
}

void ScopeScreen::showScanCard(SceneObject* target)
{
    LevelManager* levels = feedingLevels();

    // Only the card's creature may show its path.
    if (target) {
        if (LevelObjectRegistry* registry = levels ? levels->getObjectRegistry() : nullptr)
            for (SceneObject* object : registry->getKindList(LevelObjectRegistry::Creatures))
                if (MunchkitsObject* creature = asMunchkits(object);
                    creature && object != target && creature->isPathVisible())
                    creature->setPathVisible(false);
    } else if (MunchkitsObject* previous = asMunchkits(m_cardTarget.get())) {
        // This needs the old target, so it has to run before m_cardTarget is overwritten below.
        previous->setPathVisible(true);
    }

    m_cardTarget.set(target);
    if (!target)
        m_lastAimed.set(nullptr);

    irr::io::IAttributes* definition = target ? target->getDefinitionAttributes() : nullptr;
    // A close ends here too. The name, sticker and text are not cleared, so the box keeps its
    // content while it slides out of view.
    if (!definition) {
        // No line of an earlier card may be cycled in while this target is up.
        m_lines.clear();
        m_lineIndex = 0;
        updateNameLabel(nullptr);
        return;
    }
    const irr::core::stringc path = definition->getAttributeAsString("Path");

    if (GUIFreeTypeText* name = m_cardName.get())
        name->setText(upperCase(definition->getAttributeAsStringW("FirstName")).c_str());

    if (GUIImage* sticker = m_sticker.get()) {
        irr::core::stringc stickerPath = definition->getAttributeAsString("StickerPath");
        // A refused path shows no sticker (the check names the definition).
        if (!isAllowedContentPath(stickerPath.c_str(), path.c_str(), "StickerPath"))
            stickerPath = "";
        sticker->setTexturePath(stickerPath.c_str());
        recti rect = m_stickerRect;
        // The larger rect starts from m_stickerRect each time, so the growth cannot add up from
        // card to card: 150 by 150 at (600, 75) becomes 180 by 180 at (593, 60).
        if (definition->getAttributeAsString("Category") == "Blorvin") {
            rect.UpperLeftCorner -= irr::core::position2di(7, 15);
            rect.LowerRightCorner += irr::core::position2di(23, 15);
        }
        sticker->setRelativePosition(rect);
    }

    // Line 0 is the description, the rest the remarks of residents already scanned.
    m_lines.clear();
    m_lineIndex = 0;
    const irr::core::stringw info = definition->getAttributeAsStringW("Info1");
    // Pushed even when the text is empty, so index 0 is valid for a target with a definition.
    // Colour 0 selects the default tint.
    m_lines.push_back({std::wstring(info.c_str(), info.size()), 0});
    if (GUIFreeTypeText* text = m_cardText.get()) {
        text->setRelativePosition(m_cardTextRect);
        text->setText(info.c_str());
    }
    if (GUIImage* box = m_infoBox.get())
        box->setColor(infoBoxTint(0));

    SaveManager* saves = feedingSaves();
    DefinitionCache* definitions = levels ? levels->getDefinitionCache() : nullptr;
    char key[32];
    for (int n = 1; n <= kMaxRemarks; ++n) {
        std::snprintf(key, sizeof key, "FlavorText%d", n);
        // An empty text ends the list, so the numbers must run without a gap: with FlavorText3
        // missing, FlavorText4 is never read. A remark dropped because of its speaker is only
        // skipped, and later ones still count.
        const irr::core::stringw remark = definition->getAttributeAsStringW(key);
        if (remark.empty())
            break;
        std::snprintf(key, sizeof key, "FlavorSpeaker%d", n);
        const irr::core::stringc speaker = definition->getAttributeAsString(key);
        // The name becomes a file name and a text key: anything but a plain name is dropped.
        if (!isPlainSpeakerName(speaker.c_str())) {
            if (!speaker.empty())
                logFormat("Warning: %s: %s \"%s\" is not a plain name; the remark is left out.", path.c_str(), key,
                          speaker.c_str());
            continue;
        }
        // Scans are recorded by definition path, so this text must equal the "Path" that
        // setScanned receives below when the resident itself is scanned. Without a save manager no
        // remark is added.
        const irr::core::stringc speakerDefinition = irr::core::stringc(kResidentFolder) + speaker + ".xml";
        if (!saves || !saves->isScanned(speakerDefinition.c_str()))
            continue;
        const irr::core::stringw name(speaker.c_str());
        std::wstring line = L"$Emoji";
        line.append(name.c_str()).append(L" $").append(name.c_str()).append(L" - \"");
        line.append(remark.c_str()).append(L"\"");
        m_lines.push_back({std::move(line), speakerColour(definitions, speaker.c_str())});
    }

    GUIFreeTypeText* label = m_newScanLabel.get();
    setShown(label, false);

    // A user-made level records, saves and unlocks nothing.
    const bool userLevel = levels && levels->isUserLevel();
    // The remarks were gathered before this flag is set, so a resident's remark about itself is
    // missing on its first card and can appear on the next.
    if (!userLevel && saves && !path.empty() && !saves->isScanned(path.c_str())) {
        saves->setScanned(path.c_str(), true);
        playScopeSound(kSoundFirstScan);
        if (label) {
            label->setVisible(true);
            // A fade left over from an earlier card would act on the label again. Scale 0 then
            // keeps the label unseen during the pop's start delay.
            label->removeAllAnimators();
            label->setTextAlpha(255);
            label->setTextScale(0.0f);
            if (GUITween* pop = GUITween::create("onScaleIn", label, bounceScaleTween, 0.6f)) {
                pop->setStartDelay(0.5f);
                pop->setValue(0, kNewScanScale);
            }
            if (GUITween* fade = GUITween::create("onFadeOut", label, fadeOutColorTween, 0.6f))
                fade->setStartDelay(3.0f);
            if (GUITween* cry = GUITween::create("onBugCry", label, endSoundTween, 0.5f))
                cry->setValue(0, static_cast<float>(kSoundCardCry));
        }
        // Saving is off while the scope is up: switching it off queues the save again.
        m_scanSavePending = true;
        if (levels && !levels->isSaveQueued())
            levels->queueSave();
    }
    if (!userLevel) {
        // Checked on every card opened outside user-made levels, not just on a first scan, so
        // something already recorded can still unlock.
        if (path.find("Golem") >= 0)
            unlockAchievementAt(kGolemAchievement);
        if (asBlorvin(target) && target->hasTag(getTagId("Cheese")))
            unlockAchievementAt(kCheeseAchievement);
    }

    setShown(m_journalPrompt.get(), m_hasJournal && journalTabForDefinitionPath(path) != -1);
    playScopeSound(kSoundCardOpened);

    m_holdTimer = 0.5f;
    clearHighlights();
    setCameraTargetOverride(true);

    // The likes panel waits just off the right edge; updateControls slides it in.
    if (GUIImage* old = m_likesPanel.get())
        old->remove();
    const recti screenRect = getRelativePosition();
    auto* panel = new GUIImage(Environment, this, -1,
                               recti(screenRect.getWidth(), 0, 2 * screenRect.getWidth(), screenRect.getHeight()));
    panel->drop(); // the screen holds it
    panel->setPointerInteractive(false);
    m_likesPanel.reset(panel);
    JournalScreen::buildLikesPage(this, panel, dynamic_cast<AttributeSet*>(definition), 300);

    updatePrompts();
    updateNameLabel(definition);
}

void ScopeScreen::updateFlavourToggle()
{
    if (!m_cardTarget.get())
        return;
    const size_t count = m_lines.size();
    if (count > 1 && isVisible() && wasScopeActionPressed("Scope Toggle")) {
        // With three lines the index runs 0, 1, 2 and back to 0.
        m_lineIndex = m_lineIndex + 1 < count ? m_lineIndex + 1 : 0;
        const ScopeFlavourLine& line = m_lines[m_lineIndex];
        if (GUIFreeTypeText* text = m_cardText.get()) {
            text->setRelativePosition(m_cardTextRect);
            text->setText(line.text.c_str());
        }
        if (GUIImage* box = m_infoBox.get())
            box->setColor(infoBoxTint(line.colour));
        playScopeSound(kSoundCardTextCycled);
    }
    // The dot of the current line is opaque and the others are half transparent; a line past the
    // last dot has none.
    for (int i = 0; i < kPageDots; ++i)
        if (GUIImage* dot = m_pageDots[i].get()) {
            dot->setAlpha(static_cast<size_t>(i) == m_lineIndex ? 255 : 128);
            setShown(dot, static_cast<size_t>(i) < count && count > 1);
        }
    // The sticker goes with the description and hides while a remark is shown. With no lines at
    // all the index is 0, so it stays.
    setShown(m_sticker.get(), m_lineIndex == 0);
    setShown(m_togglePrompt.get(), count >= 2);
}

// Hides the prompt when no card is up; showScanCard shows it, where the path is matched to a
// journal tab. In tick this runs before updateControls, so the press that opens a card cannot also
// open its journal page.
void ScopeScreen::updateJournalLink()
{
    if (!m_hasJournal)
        return;
    SceneObject* target = m_cardTarget.get();
    if (!isVisible() || !target) {
        setShown(m_journalPrompt.get(), false);
        return;
    }
    if (!wasScopeActionPressed("Scope Secondary"))
        return;
    if (PlayerObject* player = getPlayerObject())
        player->requestJournalPage(target->getDefinitionPath().c_str());
}
