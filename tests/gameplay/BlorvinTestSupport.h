#pragma once
// Resident fixtures: a resident class written to real files (the resident, its class
// variables, a definition and a data object) and loaded through the level manager in run mode
// on the null driver, with the resident's skeleton built in code (ResidentRig.h) and entered in
// the mesh cache under residenttest::rigModel(".x"); and a creature definition writer for feeding
// tests.
// The save is the level manager's own (a fake save folder of the level fixture).

#include "MunchkitsTestSupport.h"
#include "ResidentRig.h"
#include "gameplay/BlorvinObject.h"
#include "gameplay/FeedingServices.h"
#include "gameplay/ResidentServices.h"

#include <filesystem>
#include <string>

namespace test {

// What a resident class holds besides the resident (named by `name`, id 700).
struct ResidentClassSpec
{
    std::string name = "Tavro";
    // The resident's mesh: the rig's cache name unless a test names a file.
    std::string mesh = residenttest::rigModel(".x");
    // Definition <Attribute> lines; empty: no data object at all.
    std::string definitionKeys;
    // Extra attributes of the data object (DefaultTransform, DefaultHistory, DefaultLimbsLocked).
    std::string dataAttributes;
    // Extra attribute lines of the resident node.
    std::string residentAttributes;
    // Extra nodes of the class (the resident's siblings: variables, object 801).
    std::string children;
    // Nodes under the resident itself (behaviours).
    std::string residentChildren;
};

class ResidentLevelTest : public CreatureLevelTest
{
protected:
    void SetUp() override
    {
        CreatureLevelTest::SetUp();
        // Residents keep their feeding state in the save: a level manager with a save manager
        // over the test's folder replaces the fixture's save-less one.
        m_levels.reset();
        makeLevels(true);
        residenttest::cacheResidentRig(smgr(), residenttest::rigModel(".x").c_str());
    }
    void TearDown() override
    {
        residentServices() = ResidentServices();
        feedingServices() = FeedingServices();
        CreatureLevelTest::TearDown();
        // The part files a test wrote beside the rig.
        std::error_code ignored;
        std::filesystem::remove_all(residenttest::rigFolder(), ignored);
    }

    // A creature definition "Content/Definitions/Bugs/<stem>.xml" (removed after the test) with
    // the keys the feeding reads; returns its path.
    std::string writeCreatureDefinition(const std::string& stem, const std::string& keys)
    {
        const std::string path = "Content/Definitions/Bugs/" + stem + ".xml";
        std::ofstream(path) << "<?xml version=\"1.0\"?>\n<Definition>\n" << keys << "</Definition>\n";
        m_files.push_back(path);
        return path;
    }

    // Writes the class (and its definition) under the file name and returns the class path.
    std::string writeResidentClass(const std::string& file, const ResidentClassSpec& spec)
    {
        std::string nodes;
        if (!spec.definitionKeys.empty()) {
            const std::string definitionPath = writeContentFile(
                file + ".xml", "<?xml version=\"1.0\"?>\n<Definition>\n" + spec.definitionKeys + "</Definition>\n");
            nodes += "<node type=\"DataObject\"><attributes><string name=\"Name\" value=\"Data\" />"
                     "<int name=\"Id\" value=\"9100\" /><path name=\"DefinitionPath\" value=\""
                     + definitionPath + "\" />" + spec.dataAttributes + "</attributes></node>\n";
        }
        nodes += "<node type=\"BlorvinObject\"><attributes><string name=\"Name\" value=\"" + spec.name
                 + "\" /><int name=\"Id\" value=\"700\" /><string name=\"MeshFileName\" value=\"" + spec.mesh + "\" />"
                 + spec.residentAttributes + "</attributes>" + spec.residentChildren + "</node>\n";
        nodes += spec.children;
        return writeContentFile(file + ".irr", scene(nodes));
    }
    // A level of a LevelInfo and one instance of the class; returns the resident after a tick.
    BlorvinObject* loadResidentLevel(const std::string& classFile, const std::string& residentName = "Tavro")
    {
        const std::string instance = "ResidentClass" + std::to_string(++m_loads);
        const std::string nodes = "<node type=\"LevelInfo\"><attributes><string name=\"Name\" value=\"Info\" />"
                                  "</attributes></node>\n"
                                  + classInstance(instance, 100, classFile);
        const std::string level = tmp().write(std::to_string(m_loads) + "ResidentLevel.irr", scene(nodes));
        m_levels->queueLoadLevel(level.c_str(), false, false);
        m_levels->processLevelEvents();
        tick();
        irr::scene::ISceneNode* owner = smgr()->getSceneNodeFromName(instance.c_str());
        return owner ? asBlorvin(smgr()->getSceneNodeFromName(residentName.c_str(), owner)) : nullptr;
    }
};

} // namespace test
