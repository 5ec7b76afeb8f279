#pragma once
// A level in a content folder of the test's own (the working directory while the test runs):
// the player inside its prefab class, whose definition lists the tools and lures, a tool
// manager class holding the count variables, and class instances loaded from real files and
// ticked in run mode so that they make their gameplay systems as the game does.

#include "common/ProcessScope.h"
#include "core/RunState.h"
#include "gameplay/GameplayTypes.h"
#include "gameplay/PlayerObject.h"
#include "gameplay/PlayerServices.h"
#include "gameplay/ToolSystem.h"
#include "levels/LevelTestSupport.h"
#include "scene/ClassObject.h"
#include "scene/SceneServices.h"
#include "triggers/ClassVariables.h"
#include "triggers/TriggerSystem.h"

#include <ISceneManager.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace test {

class EquipmentFixture : public LevelFixture
{
protected:
    static constexpr const char* kToolManagerFile = "Content/Levels/Class_ToolManager.irr";
    static constexpr const char* kPlayerDefinition = "Content/Definitions/Hero.xml";

    void SetUp() override
    {
        LevelFixture::SetUp();
        m_cwd = std::make_unique<ScopedWorkingDirectory>(tmp().path());
        registerTriggerTypes();
        registerGameplayTypes();
        sceneServices().createClassSystem = createClassSystem;
        makeLevels(true);
    }
    void TearDown() override
    {
        m_levels.reset(); // the instances and their systems go with the level
        smgr()->getRootSceneNode()->removeAll();
        runState().setPlayer(nullptr, 0);
        playerServices() = PlayerServices();
        sceneServices().createClassSystem = nullptr;
        m_cwd.reset();
        LevelFixture::TearDown();
    }

    struct Attr
    {
        std::string type;
        std::string name;
        std::string value;
    };
    static Attr str(const std::string& name, const std::string& value) { return {"string", name, value}; }

    // A definition file of the given attributes.
    std::string writeDefinition(const std::string& path, const std::vector<Attr>& attributes)
    {
        std::string text = "<?xml version=\"1.0\"?>\n<Definition>\n";
        for (const Attr& a : attributes)
            text += "<Attribute type=\"" + a.type + "\" name=\"" + a.name + "\" value=\"" + a.value + "\" />\n";
        tmp().write(path, text + "</Definition>\n");
        return path;
    }
    std::string writeScene(const std::string& path, const std::string& nodes)
    {
        tmp().write(path, "<?xml version=\"1.0\"?>\n<irr_scene>\n" + nodes + "</irr_scene>\n");
        return path;
    }
    static std::string dataObject(const std::string& definitionPath)
    {
        return "<node type=\"DataObject\"><attributes><string name=\"Name\" value=\"Data\" />"
               "<int name=\"Id\" value=\"9100\" /><path name=\"DefinitionPath\" value=\""
               + definitionPath + "\" /></attributes></node>\n";
    }
    static std::string variable(const std::string& name, int id, const std::string& value = "0")
    {
        return "<node type=\"VariableObject\"><attributes><string name=\"Name\" value=\"" + name
               + "\" /><int name=\"Id\" value=\"" + std::to_string(id)
               + "\" /><enum name=\"VariableType\" value=\"Float\" /><float name=\"VariableValue\" value=\"" + value
               + "\" /></attributes></node>\n";
    }
    static std::string classInstance(const std::string& name, int id, const std::string& file,
                                     const std::string& position = "0, 0, 0")
    {
        return "<node type=\"ClassObject\"><attributes><string name=\"Name\" value=\"" + name
               + "\" /><int name=\"Id\" value=\"" + std::to_string(id) + "\" /><vector3d name=\"Position\" value=\""
               + position + "\" /><path name=\"SubLevelFileName\" value=\"" + file + "\" /></attributes></node>\n";
    }
    // A tool class (kind from its file name) with its state variables and a definition of
    // Category "Tool".
    std::string writeTool(const std::string& name, bool placeable)
    {
        const std::string definition = writeDefinition(
            "Content/Definitions/Tools/" + name + ".xml",
            {str("Category", "Tool"), {"bool", "Placeable", placeable ? "true" : "false"}, str("FirstName", name)});
        return writeScene("Content/Levels/Tools/" + name + ".irr",
                          dataObject(definition) + variable("TrapHeld", 30) + variable("TrapActive", 31));
    }
    // The player's prefab (its definition holds the given attributes) and the tool manager
    // with the given variables; the level file's name decides test and final-battle levels.
    void loadPlayerLevel(const std::vector<Attr>& playerAttributes, const std::string& managerVariables,
                         const std::string& moreNodes = "", const std::string& levelName = "Content/Levels/Island.irr",
                         bool withManager = true)
    {
        if (player()) {
            m_levels->queueUnloadLevel(false);
            m_levels->processLevelEvents();
        }
        writeDefinition(kPlayerDefinition, playerAttributes);
        const std::string prefab =
            writeScene("Content/Levels/HeroPrefab.irr",
                       dataObject(kPlayerDefinition)
                           + "<node type=\"PlayerObject\"><attributes><string name=\"Name\" value=\"Hero\" />"
                             "<int name=\"Id\" value=\"5\" /></attributes></node>\n");
        writeScene(kToolManagerFile, (m_withSelectedTool ? variable("SelectedTool", 40) : "") + managerVariables);
        const std::string level =
            writeScene(levelName, (withManager ? classInstance("Tools", 300, kToolManagerFile) : std::string())
                                      + classInstance("HeroPrefab", 200, prefab, "5, 1, 7") + moreNodes);
        m_levels->queueLoadLevel(level.c_str(), false, false);
        m_levels->processLevelEvents();
    }
    void tick()
    {
        m_timeMs += 16;
        smgr()->getRootSceneNode()->OnAnimate(m_timeMs);
    }
    template <typename T>
    T* named(const char* name) const
    {
        return dynamic_cast<T*>(smgr()->getSceneNodeFromName(name));
    }
    PlayerObject* player() const { return named<PlayerObject>("Hero"); }
    ClassObject* toolManager() const { return named<ClassObject>("Tools"); }

    std::unique_ptr<ScopedWorkingDirectory> m_cwd;
    bool m_withSelectedTool = true;
    irr::u32 m_timeMs = 1000;
};

} // namespace test
