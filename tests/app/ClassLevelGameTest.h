#pragma once
// A started game on levels written by the test: class files and levels under Content/Levels/
// (the content-path rule), named with the process id so that parallel runs keep apart, and
// removed again after the test.

#include "GameRun.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace test {

class ClassLevelGameTest : public WindowlessGameTest
{
protected:
    void TearDown() override
    {
        WindowlessGameTest::TearDown();
        for (const std::string& file : m_files)
            std::remove(file.c_str());
    }
    std::string write(const std::string& stem, const std::string& nodes)
    {
        const std::string path = "Content/Levels/" + stem + "_p" + std::to_string(static_cast<long>(getpid())) + ".irr";
        std::ofstream(path) << "<?xml version=\"1.0\"?>\n<irr_scene>\n" << nodes << "</irr_scene>\n";
        m_files.push_back(path);
        return path;
    }
    // A class instance at (0, 0, z).
    static std::string instance(const std::string& name, int id, const std::string& file, float z)
    {
        return "<node type=\"ClassObject\"><attributes><string name=\"Name\" value=\"" + name
               + "\" /><int name=\"Id\" value=\"" + std::to_string(id)
               + "\" /><vector3d name=\"Position\" value=\"0, 0, " + std::to_string(z)
               + "\" /><path name=\"SubLevelFileName\" value=\"" + file + "\" /></attributes></node>\n";
    }

    std::vector<std::string> m_files;
};

} // namespace test
