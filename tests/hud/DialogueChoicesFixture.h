/*
 * Builds a dialogue screen with working save, level and quest managers around it and tears the
 * whole set down again for each test. SetUp wires the managers together, points the shared service
 * hooks at them and creates the GUIDialogue last. Tests then add table lines, characters and quest
 * states through the helpers. Picks come back through the dialogue choice event and collect in
 * m_responses. Much of the state is global (subtitle table, service structs, run state, interview
 * lists), so TearDown has to put it back before the next test starts.
 */
#pragma once

// The dialogue screen on the null device with a real ScreenManager, a level manager with a
// save slot in the test's folder (the read marks and scanned flags), quests read from a small
// quest file, and the lines of the subtitle table made by each test.

#include "gui/GUIFixture.h"

#include "characters/CharacterObject.h"
#include "content/scene/DefinitionCache.h"
#include "core/DeviceAccess.h"
#include "core/SettingsFolder.h"
#include "gameplay/PlayerServices.h"
#include "gameplay/Quest.h"
#include "gameplay/QuestManager.h"
#include "hud/HudServices.h"
#include "hud/dialogue/GUIDialogue.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"
#include "sound/SoundObject.h"
#include "sound/SubtitleTable.h"
#include "triggers/DialogueResponse.h"

#include <IAttributes.h>
#include <IFileSystem.h>
#include <ISceneManager.h>
#include <IrrlichtDevice.h>

#include <memory>
#include <string>
#include <vector>

namespace test {

class DialogueFixture : public GUITest
{
protected:
    void SetUp() override
    {
        GUITest::SetUp();
        (new SceneObjectFactory(smgr()))->drop();
        setGameDevice(device());
        setSettingsFolderOverride(tmp().file("Settings"));
        runState().runtimeActive = true;
        m_saves = std::make_unique<SaveManager>(tmp().file("saves"));
        m_saves->init();
        m_levels = std::make_unique<LevelManager>();
        m_levels->init();
        // The two managers hold pointers to each other, so both must exist before they are joined.
        m_levels->setSaveManager(m_saves.get());
        m_saves->setLevelManager(m_levels.get());
        m_definitions = std::make_unique<DefinitionCache>();
        m_quests = std::make_unique<QuestManager>(m_saves.get(), m_definitions.get());
        // Both quests have an empty requirement, so tests move them by writing the state through
        // setQuestState.
        m_quests->loadFromBytes("<?xml version=\"1.0\"?>\n<Quests>\n<Quest name=\"Gate\"><QuestRequirement /></Quest>\n"
                                "<Quest name=\"Well\"><QuestRequirement /></Quest>\n</Quests>\n",
                                "Quests.xml");
        // The lambda reads m_quests at call time through the captured fixture, so it must not
        // outlive this test; TearDown replaces the whole services struct.
        playerServices().getQuestManager = [this] { return m_quests.get(); };
        subtitleTable().clear();
        dialogueChoiceEvent().addHandler(this, &DialogueFixture::onResponse);
        m_dialogue = new GUIDialogue(env(), root());
    }
    void TearDown() override
    {
        dialogueChoiceEvent().removeHandler(this, &DialogueFixture::onResponse);
        // remove() detaches the dialogue from its parent and drop() gives back the reference taken
        // by new; both are needed to release it.
        m_dialogue->remove();
        m_dialogue->drop();
        m_dialogue = nullptr;
        // Characters left by a test are removed while the managers and services they may use still
        // exist.
        smgr()->getRootSceneNode()->removeAll();
        subtitleTable().clear();
        interviewLineIds.clear();
        interviewCollection = "";
        playerServices() = PlayerServices();
        hudServices() = HudServices();
        sceneServices().isUserLevel = nullptr;
        // Quests go first because they were built on raw pointers to the save manager and the
        // definitions; the level manager goes before the saves it was given.
        m_quests.reset();
        m_levels.reset();
        m_saves.reset();
        runState().runtimeActive = false;
        setSettingsFolderOverride("");
        setGameDevice(nullptr);
        GUITest::TearDown();
    }

    // A line of the table: text, character and next ids; the rest as a test sets it.
    SubtitleEntry& addLine(const char* collection, irr::s32 id, const wchar_t* character = L"Tavro",
                           std::vector<irr::s32> nextIds = {})
    {
        auto entry = std::make_unique<SubtitleEntry>();
        entry->collection = collection;
        entry->id = id;
        entry->character = character;
        entry->text = L"Line text";
        entry->speakerText = L"What now?";
        entry->duration = 1.0f;
        entry->nextDialogueDelay = 0.3f;
        entry->nextIds = std::move(nextIds);
        // The table owns its entries through pointers, so the returned reference stays valid while
        // more lines are added, but not after subtitleTable().clear().
        subtitleTable().getEntries().push_back(std::move(entry));
        return *subtitleTable().getEntries().back();
    }

    // A character of the level (in its character list) with its voice, as a level reads one.
    using CreateFn = irr::scene::ISceneNode* (*)(irr::scene::ISceneNode*, irr::scene::ISceneManager*);
    CharacterObject* makeCharacter(const char* name, CreateFn create = nullptr)
    {
        // A create function must return a CharacterObject with a reference the caller owns,
        // because the cast result is used at once and dropped below.
        auto* character = create ? dynamic_cast<CharacterObject*>(create(smgr()->getRootSceneNode(), smgr()))
                                 : new CharacterObject(smgr()->getRootSceneNode(), smgr(), -1);
        irr::io::IAttributes* attributes = device()->getFileSystem()->createEmptyAttributes();
        attributes->addString("Name", name);
        character->deserializeAttributes(attributes);
        attributes->drop();
        // The parent scene node keeps the character alive after this drop, so callers get a
        // borrowed pointer and must not drop it.
        character->drop();
        return character;
    }
    static SoundObject* voiceOf(CharacterObject* character)
    {
        return dynamic_cast<SoundObject*>(character->getVoiceSound());
    }

    void setQuestState(const char* name, int state)
    {
        Quest* quest = m_quests->findQuestByName(name);
        // A fatal assertion leaves just this helper; the calling test runs on with the failure
        // recorded.
        ASSERT_NE(quest, nullptr);
        quest->state = state;
    }

    // One reported pick, copied out of the event so it outlasts the handler call. The defaulted
    // comparison lets tests check the whole list, and so also the number of reports, in one step.
    struct Response
    {
        std::string collection;
        irr::s32 lineId;
        irr::s32 optionIndex;
        bool operator==(const Response&) const = default;
    };
    void onResponse(const DialogueResponse& response)
    {
        m_responses.push_back({response.subtitlePath.c_str(), response.subtitleId, response.optionIndex});
    }

    GUIDialogue* m_dialogue = nullptr;
    std::unique_ptr<SaveManager> m_saves;
    std::unique_ptr<LevelManager> m_levels;
    std::unique_ptr<DefinitionCache> m_definitions;
    std::unique_ptr<QuestManager> m_quests;
    std::vector<Response> m_responses;
};

} // namespace test
