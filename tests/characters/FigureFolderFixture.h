#pragma once
#include "AnimatedFigure.h"
#include "CharacterTestSupport.h"
#include "characters/CharacterProfileCache.h"
#include "common/ProcessScope.h"

#include <IMeshCache.h>
#include <ISceneManager.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

namespace chartest {

// A character fixture that works in a folder of its own, removed afterwards, holding a profile
// file; the test figure's mesh is in the mesh cache under meshName.
class FigureFolderFixture : public CharacterFixture
{
protected:
    void setUpFolder(const char* prefix, const char* meshName, const std::filesystem::path& profile,
                     const std::string& profileXml)
    {
        CharacterFixture::SetUp();
        m_folder = std::filesystem::temp_directory_path()
                   / (prefix + std::to_string(::getpid()) + "-"
                      + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
        m_cwd = std::make_unique<test::ScopedWorkingDirectory>(m_folder);
        writeTextFile(m_folder / profile, profileXml);
        cacheFigureMesh(smgr(), meshName);
    }
    void TearDown() override
    {
        smgr()->getRootSceneNode()->removeAll();
        characterProfileCache().shutdown();
        smgr()->getMeshCache()->clear();
        CharacterFixture::TearDown();
        m_cwd.reset();
        std::filesystem::remove_all(m_folder);
    }

    std::filesystem::path m_folder;
    std::unique_ptr<test::ScopedWorkingDirectory> m_cwd;
};

} // namespace chartest
