#pragma once
// Levels with class instances loaded through the level manager from real files, and ticked
// in run mode so that the instances make their gameplay systems as the game does.

#include "levels/LevelTestSupport.h"

#include "gameplay/GameplayTypes.h"
#include "scene/ClassObject.h"
#include "scene/SceneServices.h"
#include "triggers/TriggerSystem.h"

#include <ISceneManager.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace test {

class ClassLevelTest : public LevelFixture
{
protected:
    void SetUp() override
    {
        LevelFixture::SetUp();
        registerTriggerTypes();
        makeLevels(false);
        sceneServices().createClassSystem = createClassSystem;
    }
    void TearDown() override
    {
        m_levels.reset(); // the instances and their systems go with the level
        sceneServices().createClassSystem = nullptr;
        for (const std::string& file : m_files)
            std::remove(file.c_str());
        LevelFixture::TearDown();
    }

    // Class and definition files must lie under Content/ for the content-path rule; each test
    // names its own and removes them again. The test process's id goes before the extension,
    // so that tests running side by side never write or remove each other's files (the start
    // of the name, which the class-file rules test, stays as given).
    std::string writeContentFile(const std::string& name, const std::string& text)
    {
        const std::size_t dot = name.rfind('.');
        const std::string suffix = "_p" + std::to_string(static_cast<long>(getpid()));
        const std::string path =
            "Content/Levels/"
            + (dot == std::string::npos ? name + suffix : name.substr(0, dot) + suffix + name.substr(dot));
        std::ofstream(path) << text;
        m_files.push_back(path);
        return path;
    }
    static std::string scene(const std::string& nodes)
    {
        return "<?xml version=\"1.0\"?>\n<irr_scene>\n" + nodes + "</irr_scene>\n";
    }
    static std::string definition(const std::string& category, bool placeable)
    {
        return "<?xml version=\"1.0\"?>\n<Definition>\n<Attribute type=\"string\" name=\"Category\" value=\"" + category
               + "\" />\n<Attribute type=\"bool\" name=\"Placeable\" value=\"" + (placeable ? "true" : "false")
               + "\" />\n</Definition>\n";
    }
    static std::string dataObject(const std::string& definitionPath)
    {
        return "<node type=\"DataObject\"><attributes><string name=\"Name\" value=\"Data\" />"
               "<int name=\"Id\" value=\"9100\" /><path name=\"DefinitionPath\" value=\""
               + definitionPath + "\" /></attributes></node>\n";
    }
    static std::string sceneObject(const std::string& name, int id, const std::string& tags)
    {
        return "<node type=\"SceneObject\"><attributes><string name=\"Name\" value=\"" + name
               + "\" /><int name=\"Id\" value=\"" + std::to_string(id) + "\" /><string name=\"Tags\" value=\"" + tags
               + "\" /></attributes></node>\n";
    }
    static std::string classInstance(const std::string& name, int id, const std::string& file)
    {
        return "<node type=\"ClassObject\"><attributes><string name=\"Name\" value=\"" + name
               + "\" /><int name=\"Id\" value=\"" + std::to_string(id) + "\" /><path name=\"SubLevelFileName\" value=\""
               + file + "\" /></attributes></node>\n";
    }

    void loadLevel(const std::string& nodes)
    {
        const std::string level = tmp().write("Level.irr", scene(nodes));
        m_levels->queueLoadLevel(level.c_str(), false, false);
        m_levels->processLevelEvents();
    }
    // One game tick of the scene: instances make their systems on their first one.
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

    std::vector<std::string> m_files;
    irr::u32 m_timeMs = 1000;
};

} // namespace test
