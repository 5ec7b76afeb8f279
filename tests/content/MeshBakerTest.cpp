/*
 * Checks the mesh baking tool against files written to a temporary folder. The first test bakes a
 * body and a limb whose triangles share one corner, then reads the corrected meshes back from the
 * scene manager's mesh cache and compares normals by position. The second gives the file walk a
 * folder tree and an extension list with odd spacing, and expects an exact list in an exact order.
 * Both use paths relative to the working directory, so each enters its temporary folder before
 * calling the tool.
 */
#include "content/mesh/MeshBaker.h"

#include "common/NullDeviceTest.h"
#include "common/ProcessScope.h"
#include "common/TempDir.h"

#include <IAnimatedMesh.h>
#include <IMeshBuffer.h>
#include <IMeshCache.h>
#include <ISceneManager.h>
#include <S3DVertex.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace irr;

namespace {

// A text ".x" triangle whose three vertices all carry the same normal.
std::string triangle(const char* a, const char* b, const char* c, const char* normal)
{
    std::string text = "xof 0303txt 0032\nMesh {\n 3;\n ";
    // The first operand is turned into a std::string because two plain character pointers cannot
    // be added.
    text += std::string(a) + ",\n " + b + ",\n " + c + ";\n 1;\n 3;0,1,2;;\n MeshNormals {\n  3;\n  ";
    text += std::string(normal) + ",\n  " + normal + ",\n  " + normal + ";\n  1;\n  3;0,1,2;;\n }\n}\n";
    return text;
}

// Returns the normal of the first vertex found near the position, buffer by buffer. A missing
// vertex fails the test without stopping it, and the zero vector returned then goes into the
// caller's comparison.
core::vector3df normalAt(scene::IMesh* mesh, const core::vector3df& position)
{
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
        scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
        for (u32 v = 0; v < buffer->getVertexCount(); ++v)
            if (buffer->getPosition(v).equals(position, 0.0001f))
                return buffer->getNormal(v);
    }
    ADD_FAILURE() << "no vertex at " << position.X << " " << position.Y << " " << position.Z;
    return {};
}

class MeshBakerTest : public test::NullDeviceTest
{};

// The limb of a resident takes the body's normals where their vertices meet; the body keeps its own.
TEST_F(MeshBakerTest, ALimbTakesTheBodysNormalsAlongTheSeam)
{
    test::TempDir tmp;
    std::filesystem::create_directories(tmp.path() / "Content/Models/Blorvin");
    tmp.write("Content/Models/Blorvin/Tavro.x", triangle("0;0;0;", "1;0;0;", "0;1;0;", "0;0;1;"));
    // The nose shares only the corner (1,0,0) with the body. Its own normal is (1,0,0) against the
    // body's (0,0,1), so the two can agree there only if the baker replaced the nose's.
    tmp.write("Content/Models/Blorvin/TavroNose.x", triangle("1;0;0;", "2;0;0;", "1;1;0;", "1;0;0;"));
    const test::ScopedWorkingDirectory inside(tmp.path());

    const ToolCounts counts = bakeMeshCaches(smgr(), true);
    EXPECT_EQ(counts.written, 2);
    EXPECT_EQ(counts.failed, 0);
    EXPECT_TRUE(std::filesystem::exists("Content/Models/Blorvin/Tavro.xcache"));
    EXPECT_TRUE(std::filesystem::exists("Content/Models/Blorvin/TavroNose.xcache"));

    // What was baked stays in the engine's mesh cache, corrected.
    scene::IAnimatedMesh* body = smgr()->getMeshCache()->getMeshByName("Content/Models/Blorvin/Tavro.x");
    scene::IAnimatedMesh* nose = smgr()->getMeshCache()->getMeshByName("Content/Models/Blorvin/TavroNose.x");
    ASSERT_NE(body, nullptr);
    ASSERT_NE(nose, nullptr);
    const core::vector3df bodyNormal = normalAt(body, {0, 0, 0});
    EXPECT_TRUE(normalAt(nose, {1, 0, 0}).equals(bodyNormal, 0.001f)) << "the shared vertex";
    EXPECT_FALSE(normalAt(nose, {2, 0, 0}).equals(bodyNormal, 0.001f)) << "a vertex off the seam";
    EXPECT_TRUE(normalAt(body, {1, 0, 0}).equals(bodyNormal, 0.001f)) << "the body is not changed";
}

TEST_F(MeshBakerTest, TheWalkMatchesExtensionsWithoutCaseAndSkipsDottedFolders)
{
    test::TempDir tmp;
    std::filesystem::create_directories(tmp.path() / "Content/a.b");
    std::filesystem::create_directories(tmp.path() / "Content/Sub");
    // Only three of these seven names are expected: README has no extension, fbx and png are not
    // asked for, and hidden.obj lies under a folder with a dot in its name.
    for (const char* name : {"Content/ONE.OBJ", "Content/two.x", "Content/three.fbx", "Content/README",
                             "Content/a.b/hidden.obj", "Content/Sub/four.Dae", "Content/Sub/five.png"})
        tmp.write(name, "");
    const test::ScopedWorkingDirectory inside(tmp.path());
    std::vector<std::string> files;
    // The list has a space after a comma and an empty entry. The space must not spoil "obj", and
    // the empty entry must not pick up README.
    collectFilesByExtension("x, obj,,dae", "Content", files);
    EXPECT_EQ(files, (std::vector<std::string>{"Content/ONE.OBJ", "Content/Sub/four.Dae", "Content/two.x"}));
}

} // namespace
