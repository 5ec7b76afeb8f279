#include "content/mesh/SourceMeshCheck.h"
#include "common/NullDeviceTest.h"
#include "content/mesh/BinaryMeshLoader.h"
#include "content/mesh/MeshBaker.h"

#include <IFileSystem.h>
#include <ISceneManager.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace irr;

namespace {

std::string u32(std::uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); }
std::string u16(std::uint16_t value) { return std::string(reinterpret_cast<const char*>(&value), 2); }
std::string chunk(const std::string& tag, const std::string& payload) { return tag + u32(payload.size()) + payload; }

// A ".b3d" of one node whose mesh has three bare vertices and one triangle over the given corners.
std::string b3d(std::uint32_t lastCorner)
{
    const std::string vertices = chunk("VRTS", u32(0) + u32(0) + u32(0) + std::string(36, '\0'));
    const std::string triangles = chunk("TRIS", u32(0xFFFFFFFF) + u32(0) + u32(1) + u32(lastCorner));
    const std::string mesh = chunk("MESH", u32(0xFFFFFFFF) + vertices + triangles);
    return chunk("BB3D", u32(1) + chunk("NODE", std::string("n\0", 2) + std::string(40, '\0') + mesh));
}

// A binary ".x" of one named data object holding an integer list of the given count.
std::string binaryX(std::uint32_t listCount, bool closed = true)
{
    return "xof 0303bin 0032" + u16(1) + u32(4) + "Mesh" + u16(10) + u16(6) + u32(listCount)
           + std::string(4 * std::min<std::uint32_t>(listCount, 2), '\0') + (closed ? u16(11) : "");
}

constexpr const char* kTextX = "xof 0303txt 0032\ntemplate Vector {\n <3D82AB5E-62DA-11cf-AB39-0020AF71E433>\n"
                               " FLOAT x;\n}\nMesh Box {\n 3;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;,\n 0.0;1.0;0.0;;\n"
                               " 1;\n 3;0,1,2;;\n}\n";
constexpr const char* kObj = "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 2//1 -1\n";

// A material given at the top of the file, then a mesh whose one face uses its list's second
// material: the list holds the one given and a reference to a material nobody gave.
constexpr const char* kReferenceX =
    "xof 0303txt 0032\nMaterial Red {\n 1.0;0.0;0.0;1.0;;\n 0.0;\n 0.0;0.0;0.0;;\n 0.0;0.0;0.0;;\n}\n"
    "Mesh Box {\n 3;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;,\n 0.0;1.0;0.0;;\n 1;\n 3;0,1,2;;\n"
    " MeshMaterialList {\n  2;\n  1;\n  1;;\n  { Red }\n  { Missing }\n }\n}\n";
constexpr const char* kNormalsX = "xof 0303txt 0032\nMesh {\n 3;\n 0;0;0;,\n 1;0;0;,\n 0;1;0;;\n 1;\n 3;0,1,2;;\n"
                                  " MeshNormals {\n  1;\n  0;0;1;;\n  1;\n  3;0,0,7;;\n }\n}\n";

class SourceMeshCheckTest : public test::NullDeviceTest
{};

TEST(SourceMeshCheck, AcceptsWellMadeMeshesAndRefusesBrokenOnesWithALineNamingThem)
{
    const struct
    {
        const char* name;
        std::string bytes;
        const char* fault; // null: accepted
    } cases[] = {
        {"Box.x", kTextX, nullptr},
        {"Box.x", binaryX(2), nullptr},
        {"Box.obj", kObj, nullptr},
        {"Box.b3d", b3d(2), nullptr},
        {"Box.dae", "<?xml version=\"1.0\"?>\n<COLLADA version=\"1.4.1\"><asset/></COLLADA>\n", nullptr},
        {"Box.fbx", "anything", nullptr}, // no engine loader of ours to guard
        // An XML comment cut off at the end, which the engine's parser reads past.
        {"Cut.dae", "<COLLADA><!-- abc", "not a well-formed COLLADA document"},
        {"Other.dae", "<mesh></mesh>", "not a well-formed COLLADA document"},
        {"Nul.dae", std::string("<COLLADA>\0</COLLADA>", 20), "not UTF-8 text"},
        {"Short.x", "xof 0303txt", "no \"xof 03\" header"},
        {"Zip.x", "xof 0303tzip0032", "neither the text nor the binary form"},
        {"Floats.x", "xof 0303txt 0016", "a float size other than 32 or 64 bits"},
        {"Open.x", "xof 0303txt 0032 Mesh { 1; ", "a brace left open"},
        {"Shut.x", "xof 0303txt 0032 } Mesh {", "a closing brace without its opening one"},
        {"Deep.x", "xof 0303txt 0032" + std::string(100, '{') + std::string(100, '}'), "nested too deeply"},
        {"Count.x", "xof 0303txt 0032 Mesh { 4000000000; }", "a count or index past the limit"},
        {"List.x", binaryX(0x40000000), "a list past the limit"},
        {"Long.x", binaryX(1000), "a token longer than the file"},
        {"Unclosed.x", binaryX(2, false), "a brace left open"},
        {"Zero.obj", "v 0 0 0\nf 0 1 1\n", "not given before it"},
        {"Past.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 4\n", "not given before it"},
        {"Back.obj", "v 0 0 0\nf -2 1 1\n", "not given before it"},
        {"Normal.obj", "v 0 0 0\nf 1//1 1//1 1//1\n", "not given before it"},
        {"Line.obj", "# " + std::string(5000, 'x') + "\n", "a line longer than 4096 bytes"},
        {"Binary.obj", std::string("v 0 0 0\0", 8), "a NUL byte in a text file"},
        {"Corner.b3d", b3d(3), "a triangle corner past its mesh's vertices"},
        {"Cut.b3d", b3d(2).substr(0, 40), "a length past the end of the file"},
        {"Header.b3d", "BB3", "no \"BB3D\" header"},
        {"Big.OBJ", std::string((64u << 20) + 1, ' '), "larger than 64 MiB"},
        // The engine's reader takes any line starting with "f" for a face, and triangulates a
        // face of no corners by counting down from zero.
        {"Bare.obj", "f", "a face of fewer than three corners"},
        {"Word.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nfoo\n", "a face of fewer than three corners"},
        {"Pair.obj", "v 0 0 0\nv 1 0 0\nf 1 2\n", "a face of fewer than three corners"},
        // It counts a vertex only for "v " and ends lines at "\r" as well as "\n".
        {"Tab.obj", "v\t0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n", "not given before it"},
        {"Return.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\n# note\rf 1 2 4\n", "not given before it"},
        {"Unended.obj", "v 0 0 0", "the last line has no line break"},
        {"Library.obj", "mtllib\nv 0 0 0\n", "a material library without a name"},
        // A material list that names one material given before and one that nobody gave:
        // the face's second material is not there.
        {"Reference.x", kReferenceX, "a face names a material the mesh does not have"},
        {"Vertex.x", "xof 0303txt 0032\nMesh {\n 3;\n 0;0;0;,\n 1;0;0;,\n 0;1;0;;\n 1;\n 3;0,1,3;;\n}\n",
         "a face names a vertex the mesh does not have"},
        {"Normals.x", kNormalsX, "a face names a normal the mesh does not have"},
        // The engine reads a mesh's numbers wherever they stand, here from past its braces to the
        // last byte of the file and on.
        {"Cut.x", "xof 0303txt 0032\nMesh {}\n5", "a value cut off at the end of the file"},
        // The engine stops reading a number's digits once its value is infinite and reads the
        // rest as the next number: every count after it is read one number early, and the
        // mesh stops half-read.
        {"Digits.x",
         "xof 0303txt 0032\nMesh {\n 3;\n 0;0;0;,\n 1;0;0;,\n 0;1;0." + std::string(44, '6')
             + "600;;\n 1;\n 3;0,1,2;;\n}\n",
         "a data object the engine's reader gives up on"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        const bool accepted = checkSourceMeshBytes(c.bytes, c.name);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(accepted, c.fault == nullptr) << log;
        if (c.fault) {
            EXPECT_NE(log.find(std::string("Source mesh ") + c.name + " refused: "), std::string::npos) << log;
            EXPECT_NE(log.find(c.fault), std::string::npos) << log;
        } else {
            EXPECT_EQ(log, "");
        }
    }
}

TEST_F(SourceMeshCheckTest, ShippedSourceMeshesPass)
{
    std::vector<std::string> meshes;
    collectFilesByExtension("x,obj,dae,b3d", "Content", meshes);
    ASSERT_FALSE(meshes.empty());
    for (const std::string& path : meshes)
        EXPECT_TRUE(checkSourceMesh(fileSystem(), path)) << path;
    EXPECT_FALSE(checkSourceMesh(fileSystem(), "Content/Missing.obj"));
}

// Both ways a source mesh reaches the engine's loaders stop at the check: the baking tool and a
// refused cache falling back to the source beside it. Without it these inputs crash the engine.
TEST_F(SourceMeshCheckTest, BakerAndRefusedCacheNeverHandOverABrokenSource)
{
    registerBinaryMeshLoader(smgr());
    const struct
    {
        const char* name;
        std::string bytes;
    } broken[] = {
        {"Cut.dae", "<COLLADA><!-- abc"},
        {"Past.obj", "v 0 0 0\nf 1 2 900000\n"},
        {"Long.x", binaryX(1000)},
        {"Bare.obj", "f"},
        {"Reference.x", kReferenceX},
        // A material library of no name: the engine opens the mesh's folder as the library and
        // asks for memory of the folder's "size".
        {"Folder.obj", "mtllib\nv 0 0 0\n"},
    };
    for (const auto& c : broken) {
        SCOPED_TRACE(c.name);
        const std::string source = tmp().write(c.name, c.bytes);
        const std::string cache = tmp().write(std::string(c.name) + "cache", "not a mesh cache");
        testing::internal::CaptureStdout();
        EXPECT_EQ(smgr()->getMesh(cache.c_str()), nullptr);
        EXPECT_EQ(loadBakeMesh(smgr(), source), nullptr);
        const std::string log = testing::internal::GetCapturedStdout();
        const std::string refused = "Source mesh " + source + " refused";
        const std::size_t first = log.find(refused);
        ASSERT_NE(first, std::string::npos) << log;
        EXPECT_NE(log.find(refused, first + 1), std::string::npos) << log; // once per path
        EXPECT_EQ(log.find("Loaded mesh"), std::string::npos) << log;
    }
}

// A material library is read by the engine wherever the ".obj" leads it: a library that is a
// folder, or is itself damaged, stops the mesh; a good one beside it, or none at all, does not.
TEST_F(SourceMeshCheckTest, MaterialLibrariesAreCheckedWhereTheEngineFindsThem)
{
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n";
    tmp().write("Good.mtl", "newmtl a\nKd 1 0 0\nmap_Kd Good.png\n");
    tmp().write("Cut.mtl", "newmtl a\nKd");
    tmp().write("Map.mtl", "newmtl a\nmap_Kd .\n");
    const struct
    {
        const char* name;
        std::string library;
        const char* fault; // null: accepted
    } cases[] = {
        {"Good.obj", "mtllib Good.mtl\n", nullptr},
        {"Missing.obj", "mtllib Missing.mtl\n", nullptr},
        {"Folder.obj", "mtllib .\n", "its material library is a folder"},
        {"Cut.obj", "mtllib Cut.mtl\n", "its material library is damaged"},
        {"Map.obj", "mtllib Map.mtl\n", "a texture it names is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp().write(c.name, c.library + triangle);
        testing::internal::CaptureStdout();
        const bool accepted = checkSourceMesh(fileSystem(), path);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(accepted, c.fault == nullptr) << log;
        if (c.fault)
            EXPECT_NE(log.find("Source mesh " + path + " refused: " + c.fault), std::string::npos) << log;
    }
}

} // namespace
