/*
 * Checks that meshes survive the trip through the binary cache format. Most tests build or load a
 * mesh, encode it to bytes in memory, load those bytes under a cache name and compare the result
 * with the source; others call the decoder directly with damaged or hand-edited bytes, or go
 * through the scene manager with files on disk. Material data beyond the engine's own material
 * travels in side records, kept in a store shared by all tests under a mesh name and buffer index.
 * That store and the switch for cache loading are global, so the fixture resets both before each
 * test.
 */
#include "common/NullDeviceTest.h"
#include "content/mesh/BinaryMeshLoader.h"
#include "content/mesh/BinaryMeshWriter.h"
#include "content/mesh/MeshCacheData.h"
#include "content/mesh/MeshCacheFormat.h"
#include "content/texture/DdsImageLoader.h"
#include "content/texture/TextureLayerRecords.h"
#include "core/util/ByteWriter.h"

#include <IFileSystem.h>
#include <IReadFile.h>
#include <ISceneManager.h>
#include <ISkinnedMesh.h>
#include <IVideoDriver.h>
#include <SAnimatedMesh.h>
#include <SMesh.h>
#include <SMeshBuffer.h>
#include <SMeshBufferLightMap.h>
#include <SMeshBufferTangents.h>
#include <SSkinMeshBuffer.h>
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

using namespace irr;

namespace {

// Both names start with "Content/", the folder whose textures a cache can name. The driver hands
// out one texture object per name, so the tests can compare textures by pointer.
constexpr const char* kLeaf = "Content/Textures/Demo/Leaf.dds";
constexpr const char* kStone = "Content/Textures/Demo/Stone.dds";

class MeshCacheTest : public test::NullDeviceTest
{
protected:
    // The base set-up comes first because the image loader is registered with its driver. The
    // record store and the cache switch outlive a single test, so they are put into a known state
    // here.
    void SetUp() override
    {
        test::NullDeviceTest::SetUp();
        registerDdsImageLoader(driver());
        TextureLayerRecords::clear();
        setBinaryMeshCacheEnabled(true);
    }
    void TearDown() override
    {
        // Side records hold references to textures, so they are released before the base class
        // tears down its part.
        TextureLayerRecords::clear();
        test::NullDeviceTest::TearDown();
    }

    // The name is also the key under which the writer finds side records for the mesh, so a test
    // that sets records must pass the same name here. A refused mesh fails the test, but the call
    // still returns.
    std::string encode(scene::IMesh* mesh, const std::string& name)
    {
        BinaryMeshWriter writer(smgr());
        std::string bytes;
        EXPECT_TRUE(writer.encodeMesh(mesh, name, bytes));
        return bytes;
    }
    // Loads bytes as the engine would load a cache file of that name.
    scene::IAnimatedMesh* load(const std::string& bytes, const std::string& name)
    {
        // The last argument leaves the memory with the string, so the file must be dropped before
        // the bytes go away. The name given here is the one loaded side records are stored under.
        io::IReadFile* file = fileSystem()->createMemoryReadFile(const_cast<char*>(bytes.data()),
                                                                 static_cast<s32>(bytes.size()), name.c_str(), false);
        BinaryMeshLoader loader(smgr());
        scene::IAnimatedMesh* mesh = loader.createMesh(file);
        file->drop();
        return mesh;
    }
};

// Builds a unit square whose vertices all differ, so a swapped or shifted vertex shows up in a
// comparison. The low bit of i gives x and the high bit y: i = 3 lands at (offset + 1, 1, 1.5)
// with texture coordinates (0.75, 0.25). The caller owns the returned reference.
template <typename Buffer>
Buffer* quad(video::ITexture* texture, f32 offset)
{
    auto* buffer = new Buffer;
    buffer->Vertices.set_used(4);
    for (u32 i = 0; i < 4; ++i) {
        auto& v = buffer->Vertices[i];
        v.Pos.set(offset + static_cast<f32>(i & 1), static_cast<f32>(i >> 1), 0.5f * i);
        v.Normal.set(0, 0, 1);
        v.Color = video::SColor(255, 10 * i, 20, 30);
        v.TCoords.set(0.25f * i, 1.0f - 0.25f * i);
    }
    const u16 indices[] = {0, 1, 2, 2, 1, 3};
    for (u16 index : indices)
        buffer->Indices.push_back(index);
    // The vertices were written straight into the array, which leaves the buffer's box untouched
    // until it is recomputed.
    buffer->recalculateBoundingBox();
    buffer->Material.setTexture(0, texture);
    return buffer;
}

// Compares two materials in everything but their type. The type is levelled on copies because the
// material's own comparison includes it, and a cached mesh comes back solid whatever its source
// was.
void expectSameMaterialFields(const video::SMaterial& a, const video::SMaterial& b)
{
    video::SMaterial left = a, right = b;
    left.MaterialType = right.MaterialType = video::EMT_SOLID;
    EXPECT_TRUE(left == right);
}

// Sends three buffers through the cache and expects two back. The dropped one sits in the middle,
// so the tangent buffer moves from index 2 to index 1 and any mix-up of source and stored indices
// would show.
TEST_F(MeshCacheTest, StaticMeshComesBackWithItsBuffersAndMaterials)
{
    video::ITexture* leaf = driver()->getTexture(kLeaf);
    video::ITexture* stone = driver()->getTexture(kStone);
    ASSERT_NE(leaf, nullptr);
    ASSERT_NE(stone, nullptr);

    scene::SMesh source;
    auto* standard = quad<scene::SMeshBuffer>(leaf, 0.0f);
    // Each value set here differs from the material's default, so a field lost on the way would
    // come back as the default and fail the comparison.
    standard->Material.MaterialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL;
    standard->Material.Shininess = 12.5f;
    standard->Material.DiffuseColor = video::SColor(200, 1, 2, 3);
    standard->Material.BackfaceCulling = false;
    standard->Material.ZWriteEnable = false;
    standard->Material.ColorMask = video::ECP_RED | video::ECP_ALPHA;
    standard->Material.PolygonOffsetFactor = 5;
    standard->Material.PolygonOffsetDirection = video::EPO_BACK;
    standard->Material.TextureLayer[0].TextureWrapU = video::ETC_CLAMP;
    standard->Material.TextureLayer[0].LODBias = -3;
    standard->Material.setTexture(2, stone);
    // Vertices and indices get different hints so that swapping the two would be noticed.
    standard->setHardwareMappingHint(scene::EHM_STATIC, scene::EBT_VERTEX);
    standard->setHardwareMappingHint(scene::EHM_DYNAMIC, scene::EBT_INDEX);
    auto* tangents = quad<scene::SMeshBufferTangents>(stone, 5.0f);
    for (u32 i = 0; i < 4; ++i) {
        tangents->Vertices[i].Tangent.set(1, 0, 0.1f * i);
        tangents->Vertices[i].Binormal.set(0, 1, -0.1f * i);
    }
    // Two texture coordinates have no static record: left out and not counted.
    auto* lightMapped = quad<scene::SMeshBufferLightMap>(leaf, 9.0f);
    source.addMeshBuffer(standard);
    source.addMeshBuffer(lightMapped);
    source.addMeshBuffer(tangents);
    // The mesh took its own reference to each buffer, so the ones from creation are given back
    // here.
    standard->drop();
    lightMapped->drop();
    tangents->drop();
    source.recalculateBoundingBox();

    MaterialSideRecord record;
    // Only the second slot is filled; the first must come back without a texture, which shows that
    // slots keep their positions.
    record.layers[1].Texture = stone; // material layer 5
    record.layers[1].TextureWrapV = video::ETC_MIRROR;
    record.textureScale.set(2.0f, 3.0f);
    record.textureRotation = 45.0f;
    TextureLayerRecords::set("Content/Models/Source.objcache", 0, record);

    // Encoding and loading use different names on purpose. The record can be found under the
    // loaded name only if it travelled inside the bytes and was stored again by the loader.
    const std::string bytes = encode(&source, "Content/Models/Source.objcache");
    scene::IAnimatedMesh* loaded = load(bytes, "Content/Models/Loaded.objcache");
    ASSERT_NE(loaded, nullptr);
    scene::IMesh* mesh = loaded->getMesh(0);
    ASSERT_EQ(mesh->getMeshBufferCount(), 2u);
    // Maps each loaded buffer to its source: loaded 0 is source 0, loaded 1 is source 2.
    const u32 sourceIndex[] = {0, 2};
    for (u32 i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const scene::IMeshBuffer* a = source.getMeshBuffer(sourceIndex[i]);
        const scene::IMeshBuffer* b = mesh->getMeshBuffer(i);
        ASSERT_EQ(b->getVertexType(), a->getVertexType());
        ASSERT_EQ(b->getVertexCount(), a->getVertexCount());
        ASSERT_EQ(b->getIndexCount(), a->getIndexCount());
        for (u32 v = 0; v < a->getVertexCount(); ++v) {
            // The vertex array is untyped, so it must be cast to the type it really holds before
            // indexing; the two vertex types differ in size and the wrong one would step to the
            // wrong bytes.
            if (a->getVertexType() == video::EVT_TANGENTS) {
                const auto& va = static_cast<const video::S3DVertexTangents*>(a->getVertices())[v];
                const auto& vb = static_cast<const video::S3DVertexTangents*>(b->getVertices())[v];
                EXPECT_TRUE(va == vb && va.Tangent == vb.Tangent && va.Binormal == vb.Binormal) << v;
            } else {
                EXPECT_TRUE(static_cast<const video::S3DVertex*>(a->getVertices())[v]
                            == static_cast<const video::S3DVertex*>(b->getVertices())[v])
                    << v;
            }
        }
        // Indices are 16 bits wide, hence two bytes each.
        EXPECT_EQ(std::memcmp(a->getIndices(), b->getIndices(), a->getIndexCount() * 2), 0);
        EXPECT_EQ(b->getBoundingBox(), a->getBoundingBox());
        EXPECT_EQ(b->getHardwareMappingHint_Vertex(), a->getHardwareMappingHint_Vertex());
        EXPECT_EQ(b->getHardwareMappingHint_Index(), a->getHardwareMappingHint_Index());
        expectSameMaterialFields(a->getMaterial(), b->getMaterial());
    }
    // The source was transparent, yet the mesh comes back solid, while the texture in layer 2 is
    // kept.
    EXPECT_EQ(mesh->getMeshBuffer(0)->getMaterial().MaterialType, video::EMT_SOLID);
    EXPECT_EQ(mesh->getMeshBuffer(0)->getMaterial().getTexture(2), stone);

    const MaterialSideRecord* loadedRecord = TextureLayerRecords::find("Content/Models/Loaded.objcache", 0);
    ASSERT_NE(loadedRecord, nullptr);
    EXPECT_EQ(loadedRecord->layers[1].Texture, stone);
    EXPECT_EQ(loadedRecord->layers[1].TextureWrapV, video::ETC_MIRROR);
    EXPECT_EQ(loadedRecord->layers[0].Texture, nullptr);
    EXPECT_EQ(loadedRecord->textureScale, core::vector2df(2.0f, 3.0f));
    EXPECT_EQ(loadedRecord->textureRotation, 45.0f);
    // The tangent buffer had no record, so none may appear for it.
    EXPECT_EQ(TextureLayerRecords::find("Content/Models/Loaded.objcache", 1), nullptr);
    loaded->drop();
}

// A side record keeps its textures and its buffer alive until it is forgotten or cleared, so
// neither can go from under a drawing that binds them.
TEST_F(MeshCacheTest, SideRecordsHoldTheirTexturesAndBufferUntilForgotten)
{
    video::ITexture* stone = driver()->getTexture(kStone);
    ASSERT_NE(stone, nullptr);
    auto* buffer = new scene::SMeshBuffer;
    MaterialSideRecord record;
    record.layers[3].Texture = stone;
    // The driver holds the texture too, so the test measures changes against this count instead of
    // expecting a fixed number. The local record is a plain copy of the pointer and takes no hold
    // of its own.
    const s32 texturesBefore = stone->getReferenceCount();
    // The same steps run twice, once releasing by name and once by clearing the store. The second
    // pass also shows that a name can be stored again after it was forgotten.
    for (bool clearAll : {false, true}) {
        SCOPED_TRACE(clearAll ? "clear" : "forget");
        TextureLayerRecords::set("Content/Models/Held.objcache", 0, record, buffer);
        EXPECT_EQ(stone->getReferenceCount(), texturesBefore + 1);
        EXPECT_EQ(buffer->getReferenceCount(), 2);
        const unsigned* names = nullptr;
        // Looking up by buffer and by name must lead to the same stored object, not to two equal
        // copies.
        ASSERT_EQ(TextureLayerRecords::findByBuffer(buffer, &names),
                  TextureLayerRecords::find("Content/Models/Held.objcache", 0));
        ASSERT_NE(names, nullptr);
        // Storing again replaces the record without taking a second hold.
        TextureLayerRecords::set("Content/Models/Held.objcache", 0, record, buffer);
        EXPECT_EQ(stone->getReferenceCount(), texturesBefore + 1);
        if (clearAll)
            TextureLayerRecords::clear();
        else
            TextureLayerRecords::forget("Content/Models/Held.objcache");
        EXPECT_EQ(stone->getReferenceCount(), texturesBefore);
        EXPECT_EQ(buffer->getReferenceCount(), 1);
        // The test still owns the buffer, so its address is valid for this lookup and the empty
        // answer comes from the store having let go of it.
        EXPECT_EQ(TextureLayerRecords::findByBuffer(buffer), nullptr);
        EXPECT_TRUE(TextureLayerRecords::empty());
    }
    buffer->drop();
}

TEST_F(MeshCacheTest, TexturesOutsideTheContentFolderAreStoredAsAbsent)
{
    video::IImage* image = driver()->createImage(video::ECF_A8R8G8B8, {2, 2});
    // The texture exists in the driver and the mesh really uses it; only its name lies outside
    // "Content/". The mesh must still load, with an empty layer in place of the texture.
    video::ITexture* elsewhere = driver()->addTexture("/tmp/elsewhere.png", image);
    image->drop();
    scene::SMesh source;
    auto* buffer = quad<scene::SMeshBuffer>(elsewhere, 0.0f);
    source.addMeshBuffer(buffer);
    buffer->drop();
    scene::IAnimatedMesh* loaded =
        load(encode(&source, "Content/Models/Away.objcache"), "Content/Models/Away.objcache");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getMesh(0)->getMeshBuffer(0)->getMaterial().getTexture(0), nullptr);
    loaded->drop();
}

// Builds a four-vertex mesh with a root joint and an arm as its child, animated over frames 0 to
// 10. The texture may be null. The caller owns the returned mesh and has to drop it.
scene::ISkinnedMesh* makeSkinnedMesh(scene::ISceneManager* smgr, video::ITexture* texture)
{
    scene::ISkinnedMesh* mesh = smgr->createSkinnedMesh();
    scene::SSkinMeshBuffer* buffer = mesh->addMeshBuffer();
    for (u32 i = 0; i < 4; ++i)
        buffer->Vertices_Standard.push_back(video::S3DVertex(static_cast<f32>(i), static_cast<f32>(i % 2), 0, 0, 1, 0,
                                                             video::SColor(255, 255, 255, 255), 0.1f * i, 0));
    for (u16 index : {0, 1, 2, 2, 1, 3})
        buffer->Indices.push_back(index);
    buffer->Material.setTexture(0, texture);
    buffer->recalculateBoundingBox();
    // Listed child first, so the writer has to put the parent before it.
    scene::ISkinnedMesh::SJoint* root = mesh->addJoint();
    root->Name = "Root";
    scene::ISkinnedMesh::SJoint* arm = mesh->addJoint(root);
    arm->Name = "Arm";
    arm->LocalMatrix.setTranslation({2, 0, 0});
    // At frame 0 the arm sits at (2,0,0) and the root is not turned; at frame 10 the arm is at
    // (2,1,0) and the root is turned by 0.5 radians about the y axis.
    for (f32 frame : {0.0f, 10.0f}) {
        mesh->addPositionKey(arm)->frame = frame;
        // Joint 1 is the arm, as it was added second. The value goes to the key just appended,
        // which is the last in the list.
        mesh->getAllJoints()[1]->PositionKeys.getLast().position.set(2, frame * 0.1f, 0);
        scene::ISkinnedMesh::SRotationKey* key = mesh->addRotationKey(root);
        key->frame = frame;
        key->rotation.fromAngleAxis(frame * 0.05f, {0, 1, 0});
    }
    mesh->addScaleKey(root)->frame = 3.0f;
    mesh->getAllJoints()[0]->ScaleKeys.getLast().scale.set(1, 1, 1);
    // Vertices 0 and 1 follow the root and 2 and 3 the arm, each with full strength, so each
    // vertex moves with exactly one joint.
    for (u32 v = 0; v < 4; ++v) {
        scene::ISkinnedMesh::SWeight* w = mesh->addWeight(v < 2 ? root : arm);
        w->buffer_id = 0;
        w->vertex_id = v;
        w->strength = 1.0f;
    }
    mesh->setAnimationSpeed(30.0f);
    // Keys and weights must all be in place before this call, since it is where the engine
    // prepares the mesh for skinning.
    mesh->finalize();
    return mesh;
}

TEST_F(MeshCacheTest, SkinnedMeshComesBackWithJointsKeysAndWeights)
{
    scene::ISkinnedMesh* source = makeSkinnedMesh(smgr(), driver()->getTexture(kLeaf));
    const std::string bytes = encode(source, "Content/Models/Walker.xcache");
    scene::IAnimatedMesh* loadedMesh = load(bytes, "Content/Models/Walker.xcache");
    ASSERT_NE(loadedMesh, nullptr);
    ASSERT_EQ(loadedMesh->getMeshType(), scene::EAMT_SKINNED);
    // The cast is valid only because the mesh type was asserted just before.
    auto* loaded = static_cast<scene::ISkinnedMesh*>(loadedMesh);
    EXPECT_EQ(loaded->getFrameCount(), source->getFrameCount());
    EXPECT_EQ(loaded->getAnimationSpeed(), 30.0f);
    ASSERT_EQ(loaded->getJointCount(), 2u);
    EXPECT_STREQ(loaded->getAllJoints()[0]->Name.c_str(), "Root");
    EXPECT_STREQ(loaded->getAllJoints()[1]->Name.c_str(), "Arm");
    EXPECT_EQ(loaded->getAllJoints()[0]->Children.size(), 1u);
    // The engine's finalize tidies keys (it may add end keys and drop repeated ones), so the
    // keys are compared by the poses they give below.
    EXPECT_EQ(loaded->getAllJoints()[1]->PositionKeys.size(), 2u);
    EXPECT_EQ(loaded->getAllJoints()[1]->Weights.size(), 2u);
    EXPECT_EQ(loaded->getMeshBuffer(0)->getMaterial().getTexture(0), driver()->getTexture(kLeaf));
    // Posed at the same frame, both skin their vertices to the same places.
    for (s32 frame : {0, 4, 9}) {
        // Each mesh poses itself in place, but these are two separate meshes, so both poses can be
        // held side by side.
        scene::IMesh* a = source->getMesh(frame);
        scene::IMesh* b = loaded->getMesh(frame);
        ASSERT_EQ(a->getMeshBuffer(0)->getVertexCount(), b->getMeshBuffer(0)->getVertexCount());
        for (u32 v = 0; v < a->getMeshBuffer(0)->getVertexCount(); ++v)
            EXPECT_TRUE(a->getMeshBuffer(0)->getPosition(v).equals(b->getMeshBuffer(0)->getPosition(v)))
                << "frame " << frame << " vertex " << v;
    }
    loadedMesh->drop();
    source->drop();
}

// A mesh the engine reads from its source format survives the cache unchanged.
TEST_F(MeshCacheTest, EngineLoadedMeshMatchesItsCache)
{
    const std::string obj = tmp().write("box.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\n"
                                                   "vt 0 0\nvt 1 0\nvt 1 1\nvn 0 0 1\n"
                                                   "f 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/1/1\nf 1/1/1 5/2/1 6/3/1\n");
    scene::IAnimatedMesh* source = smgr()->getMesh(obj.c_str());
    ASSERT_NE(source, nullptr);
    scene::IAnimatedMesh* loaded = load(encode(source, "Content/Models/Box.objcache"), "Content/Models/Box.objcache");
    ASSERT_NE(loaded, nullptr);
    const scene::IMeshBuffer* a = source->getMesh(0)->getMeshBuffer(0);
    const scene::IMeshBuffer* b = loaded->getMesh(0)->getMeshBuffer(0);
    ASSERT_EQ(a->getVertexCount(), b->getVertexCount());
    ASSERT_EQ(a->getIndexCount(), b->getIndexCount());
    // Compares raw bytes, which is stricter than the vertex comparison with its tolerance: even a
    // rounding difference in the last bit would fail.
    EXPECT_EQ(std::memcmp(a->getVertices(), b->getVertices(), a->getVertexCount() * sizeof(video::S3DVertex)), 0);
    EXPECT_EQ(std::memcmp(a->getIndices(), b->getIndices(), a->getIndexCount() * 2), 0);
    EXPECT_EQ(loaded->getBoundingBox(), source->getBoundingBox());
    // Only the loaded mesh is dropped. The source came from the scene manager, whose mesh cache
    // owns it.
    loaded->drop();
}

TEST_F(MeshCacheTest, CacheNamesFollowTheSwitch)
{
    BinaryMeshLoader loader(smgr());
    for (const char* name : {"a.objcache", "Models/b.xcache", "c.daecache"})
        EXPECT_TRUE(loader.isALoadableFileExtension(name)) << name;
    // Source extensions are not taken, and the match is case-sensitive: "OBJCACHE" is turned down.
    for (const char* name : {"a.obj", "b.x", "c.OBJCACHE", ""})
        EXPECT_FALSE(loader.isALoadableFileExtension(name)) << name;
    // The loader was created while the switch was on and still changes its answer, so the switch
    // is read at each question and not once at construction.
    setBinaryMeshCacheEnabled(false);
    EXPECT_FALSE(loader.isALoadableFileExtension("a.objcache"));
    setBinaryMeshCacheEnabled(true);
    // The kind of cache follows from the name alone: ".xcache" means skinned, ".objcache" means
    // static.
    EXPECT_TRUE(meshcache::isSkinnedCacheName("Content/Models/Walker.xcache"));
    EXPECT_FALSE(meshcache::isSkinnedCacheName("Content/Models/Rock.objcache"));
}

// Every cut of a valid cache, and every single flipped bit, is refused or read without harm.
TEST_F(MeshCacheTest, TruncatedAndCorruptedCachesNeverCrash)
{
    scene::ISkinnedMesh* skinned = makeSkinnedMesh(smgr(), driver()->getTexture(kLeaf));
    scene::SMesh staticMesh;
    auto* buffer = quad<scene::SMeshBufferTangents>(driver()->getTexture(kLeaf), 0.0f);
    staticMesh.addMeshBuffer(buffer);
    buffer->drop();
    const struct
    {
        std::string name;
        std::string bytes;
    } caches[] = {
        {"Content/Models/Bad.objcache", encode(&staticMesh, "Content/Models/Bad.objcache")},
        {"Content/Models/Bad.xcache", encode(skinned, "Content/Models/Bad.xcache")},
    };
    skinned->drop();
    for (const auto& cache : caches) {
        MeshCacheData data;
        const bool skinnedName = meshcache::isSkinnedCacheName(cache.name);
        // The untouched bytes must decode first; otherwise the refusals below would prove nothing
        // about the cuts.
        ASSERT_TRUE(meshcache::decode(cache.bytes.data(), cache.bytes.size(), cache.name.c_str(), skinnedName, data));
        // Tries each length from 0 up to one byte short of the whole. The same output object is
        // reused, so the decoder also has to cope with what earlier calls left in it.
        for (std::size_t cut = 0; cut < cache.bytes.size(); ++cut)
            EXPECT_FALSE(meshcache::decode(cache.bytes.data(), cut, cache.name.c_str(), skinnedName, data)) << cut;
        for (std::size_t bit = 0; bit < cache.bytes.size() * 8; ++bit) {
            std::string flipped = cache.bytes;
            // The bit number splits into a byte and a position in it: bit 10 is byte 1, mask 4.
            // The result is not checked, because a flipped bit in, say, a coordinate can still
            // give a readable cache; the test only asks that decoding returns.
            flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
            meshcache::decode(flipped.data(), flipped.size(), cache.name.c_str(), skinnedName, data);
        }
        EXPECT_EQ(load(cache.bytes.substr(0, cache.bytes.size() / 2), cache.name), nullptr);
    }
}

// A key frame is a count of frames the animated node turns into an int: one past that range,
// or no number at all, is a damaged cache.
TEST_F(MeshCacheTest, KeyFramesBeyondCountableFramesAreRefused)
{
    // The border lies at 16777216, which is 2 to the power of 24. From there on a 32-bit float can
    // no longer hold each whole number, so 16777218 is the next value that exists and the first
    // one refused. 2147483648 is one more than the largest 32-bit int.
    const struct
    {
        f32 frame;
        bool kept;
    } cases[] = {
        {0.0f, true},
        {250.5f, true},
        {-1.0f, true},
        {16777216.0f, true},
        {16777218.0f, false},
        {2147483648.0f, false},
        {4.0e9f, false},
        {-2147483648.0f, false},
        {std::numeric_limits<f32>::infinity(), false},
        {std::numeric_limits<f32>::quiet_NaN(), false},
    };
    for (const auto& c : cases) {
        // Position, scale and rotation keys are stored in separate lists, so each list gets the
        // same frame in turn and must apply the same limit.
        for (int kind = 0; kind < 3; ++kind) {
            SCOPED_TRACE(testing::Message() << c.frame << " in key list " << kind);
            MeshCacheData data;
            data.skinned = true;
            CachedBuffer& buffer = data.buffers.emplace_back();
            // Three vertices and indices 0 to 2 make the rest of the mesh valid, so the frame
            // alone decides the outcome.
            buffer.standard.resize(3);
            buffer.indices = {0, 1, 2};
            CachedJoint& joint = data.joints.emplace_back();
            joint.name = "Root";
            if (kind == 0)
                joint.positionKeys.emplace_back(c.frame, core::vector3df(1, 2, 3));
            else if (kind == 1)
                joint.scaleKeys.emplace_back(c.frame, core::vector3df(1, 1, 1));
            else
                joint.rotationKeys.emplace_back(c.frame, core::quaternion());
            ByteWriter out;
            // Encoding succeeds even for the bad frames; it is the reader that has to turn them
            // down.
            ASSERT_TRUE(meshcache::encode(data, "keys", out));
            const std::string bytes = out.take();
            MeshCacheData back;
            EXPECT_EQ(meshcache::decode(bytes.data(), bytes.size(), "keys", true, back), c.kept);
        }
    }
}

TEST_F(MeshCacheTest, RefusesOverlongTextureNames)
{
    MeshCacheData data;
    CachedBuffer& buffer = data.buffers.emplace_back();
    buffer.standard.resize(3);
    buffer.indices = {0, 1, 2};
    buffer.material.layers[0].present = true;
    // Makes a texture name of exactly the wanted length: "Content/" takes 8 characters, so 255
    // leaves 247 letters. The length must be at least 8, as the unsigned subtraction would wrap
    // below that.
    const auto encoded = [&data](std::size_t nameLength) {
        data.buffers[0].material.layers[0].name = "Content/" + std::string(nameLength - 8, 'a');
        ByteWriter out;
        meshcache::encode(data, "long", out);
        return out.take();
    };
    // The writer leaves a name over 255 bytes out; one written by hand is refused.
    std::string bytes = encoded(255);
    MeshCacheData back;
    ASSERT_TRUE(meshcache::decode(bytes.data(), bytes.size(), "255", false, back));
    EXPECT_EQ(back.buffers[0].material.layers[0].name.size(), 255u);
    // Finds the name by its stored length, 255 as four bytes with the lowest first. The explicit
    // count of 4 is needed because the literal contains zero bytes, which would otherwise end the
    // string after its first character.
    const std::size_t lengthAt = bytes.find(std::string("\xFF\0\0\0", 4));
    ASSERT_NE(lengthAt, std::string::npos);
    // Changes the length bytes from FF 00 00 00 to 00 01 00 00. The extra letter inserted after
    // them makes the name really 256 long, so what follows stays aligned and the refusal is due to
    // the length, not to a missing byte.
    bytes[lengthAt] = 0;
    bytes[lengthAt + 1] = 1; // 256
    bytes.insert(lengthAt + 4, "a");
    EXPECT_FALSE(meshcache::decode(bytes.data(), bytes.size(), "256", false, back));
    // With 300 characters the cache itself stays valid; the layer is stored as absent instead of
    // with a shortened name.
    bytes = encoded(300);
    ASSERT_TRUE(meshcache::decode(bytes.data(), bytes.size(), "300", false, back));
    EXPECT_FALSE(back.buffers[0].material.layers[0].present);
}

} // namespace

namespace {

// The demo content's meshes load from the caches baked beside them, with their DDS textures.
TEST_F(MeshCacheTest, DemoMeshesLoadFromTheirCaches)
{
    // Without this loader the scene manager could not read the ".objcache" names asked for below.
    // Each of them is the source name with "cache" added, so "Crate.obj" becomes "Crate.objcache".
    registerBinaryMeshLoader(smgr());
    int checked = 0;
    for (const char* name : {"Content/Models/Demo/Crate.obj", "Content/Models/Demo/Plant.obj"}) {
        SCOPED_TRACE(name);
        const std::string cacheName = std::string(name) + "cache";
        scene::IAnimatedMesh* cached = smgr()->getMesh(cacheName.c_str());
        scene::IAnimatedMesh* source = smgr()->getMesh(name);
        ASSERT_NE(cached, nullptr);
        ASSERT_NE(source, nullptr);
        ASSERT_EQ(cached->getMeshBufferCount(), source->getMeshBufferCount());
        for (u32 i = 0; i < source->getMeshBufferCount(); ++i) {
            const scene::IMeshBuffer* a = source->getMeshBuffer(i);
            const scene::IMeshBuffer* b = cached->getMeshBuffer(i);
            EXPECT_EQ(b->getVertexCount(), a->getVertexCount());
            EXPECT_EQ(b->getIndexCount(), a->getIndexCount());
            EXPECT_TRUE(b->getBoundingBox().MinEdge.equals(a->getBoundingBox().MinEdge));
            EXPECT_TRUE(b->getBoundingBox().MaxEdge.equals(a->getBoundingBox().MaxEdge));
            ASSERT_NE(b->getMaterial().getTexture(0), nullptr);
            // Same pointer, not just the same picture: the cached and the source mesh must resolve
            // to one texture in the driver.
            EXPECT_EQ(b->getMaterial().getTexture(0), a->getMaterial().getTexture(0));
        }
        ++checked;
    }
    EXPECT_EQ(checked, 2);
}

} // namespace

namespace {

// A skinned mesh the engine reads from a text ".x" file poses the same from its cache.
TEST_F(MeshCacheTest, EngineLoadedSkinnedMeshPosesTheSameFromItsCache)
{
    // The path is relative, so the test depends on being run from the folder that contains
    // "tests".
    scene::IAnimatedMesh* source = smgr()->getMesh("tests/content/data/Waver.x");
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(source->getMeshType(), scene::EAMT_SKINNED);
    const std::string bytes = encode(source, "Content/Models/Waver.xcache");
    scene::IAnimatedMesh* loaded = load(bytes, "Content/Models/Waver.xcache");
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->getMeshType(), scene::EAMT_SKINNED);
    EXPECT_EQ(static_cast<scene::ISkinnedMesh*>(loaded)->getJointCount(),
              static_cast<scene::ISkinnedMesh*>(source)->getJointCount());
    EXPECT_EQ(loaded->getFrameCount(), source->getFrameCount());
    for (s32 frame : {0, 5, 9}) {
        const scene::IMeshBuffer* a = source->getMesh(frame)->getMeshBuffer(0);
        const scene::IMeshBuffer* b = loaded->getMesh(frame)->getMeshBuffer(0);
        ASSERT_EQ(a->getVertexCount(), b->getVertexCount());
        for (u32 v = 0; v < a->getVertexCount(); ++v)
            EXPECT_TRUE(a->getPosition(v).equals(b->getPosition(v))) << "frame " << frame << " vertex " << v;
    }
    // The arm really moves (a skinned mesh poses itself in place, so the value is copied).
    const core::vector3df atStart = loaded->getMesh(0)->getMeshBuffer(0)->getPosition(3);
    // Vertex 3 rises by 0.9 between frames 0 and 9. Without this check two meshes that both stood
    // still would pass the comparison above.
    EXPECT_TRUE(loaded->getMesh(9)->getMeshBuffer(0)->getPosition(3).equals(atStart + core::vector3df(0, 0.9f, 0)));
    loaded->drop();
}

} // namespace

namespace {

// Two triangles use four distinct corners, as 1/1/1 and 3/3/1 appear in both. That is why the
// fallback test expects four vertices.
constexpr const char* kBoxObj = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvn 0 0 1\n"
                                "f 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/1/1\n";

// A level may name a cache directly; when the cache is refused the mesh comes from the source
// beside it, and the line says which file was used instead.
TEST_F(MeshCacheTest, RefusedCacheNamedDirectlyGivesItsSourceMesh)
{
    // The files go through the scene manager here, so the cache loader has to be registered with
    // it first.
    registerBinaryMeshLoader(smgr());
    scene::ISkinnedMesh* skinned = makeSkinnedMesh(smgr(), nullptr);
    BinaryMeshWriter writer(smgr());
    // These bytes are a valid skinned cache. Written under a static ".objcache" name below, they
    // have to be refused for their kind and not for damage.
    std::string skinnedBytes;
    ASSERT_TRUE(writer.encodeMesh(skinned, "Content/Models/Other.xcache", skinnedBytes));
    skinned->drop();
    const struct
    {
        const char* name;
        std::string bytes;
    } refused[] = {{"garbage", "not a mesh cache"}, {"empty", ""}, {"the other kind", skinnedBytes}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder because the scene manager keeps loaded meshes by name, and
        // a repeated path would return the mesh of an earlier case without reading the file.
        const std::string folder = std::string(c.name) + "/";
        const std::string source = tmp().write(folder + "Box.obj", kBoxObj);
        const std::string cache = tmp().write(folder + "Box.objcache", c.bytes);
        testing::internal::CaptureStdout();
        scene::IAnimatedMesh* mesh = smgr()->getMesh(cache.c_str());
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_NE(mesh, nullptr) << log;
        // Asking for the source by name must give the very same mesh, so the fallback does not
        // load a second copy.
        EXPECT_EQ(mesh, smgr()->getMesh(source.c_str()));
        EXPECT_EQ(mesh->getMeshBuffer(0)->getVertexCount(), 4u);
        EXPECT_NE(log.find("Warning: Mesh cache " + cache + " refused; loading its source mesh " + source),
                  std::string::npos)
            << log;
    }
    // Without a source there is nothing to fall back to, and the line says so.
    const std::string lone = tmp().write("Lone.objcache", "not a mesh cache");
    testing::internal::CaptureStdout();
    EXPECT_EQ(smgr()->getMesh(lone.c_str()), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("no source mesh"), std::string::npos);
}

// Makes an animated mesh with one square per frame, each shifted one unit further along x, so
// frame 2 starts at x = 2. Every mesh and buffer is dropped once its parent holds it, which leaves
// the caller to release only the returned mesh.
scene::SAnimatedMesh* morphMesh(int frames)
{
    auto* animated = new scene::SAnimatedMesh;
    for (int f = 0; f < frames; ++f) {
        auto* mesh = new scene::SMesh;
        auto* buffer = quad<scene::SMeshBuffer>(nullptr, static_cast<f32>(f));
        mesh->addMeshBuffer(buffer);
        buffer->drop();
        animated->addMesh(mesh);
        mesh->drop();
    }
    // The overall box is computed last because it has to take in the frames added above.
    animated->recalculateBoundingBox();
    return animated;
}

// The writer refuses what its reader would lose or refuse, instead of reporting success.
TEST_F(MeshCacheTest, WriterRefusesMeshesItsCacheCannotHold)
{
    // One object serves for several cases: the single-frame and the skinned mesh are each refused
    // under one name and accepted under another, so it is the pairing of mesh and name that is
    // judged.
    scene::SAnimatedMesh* morph = morphMesh(3);
    scene::SAnimatedMesh* still = morphMesh(1);
    scene::ISkinnedMesh* skinned = makeSkinnedMesh(smgr(), nullptr);
    const struct
    {
        const char* what;
        scene::IMesh* mesh;
        const char* name;
        bool written;
    } cases[] = {
        {"morph frames", morph, "Content/Models/Flag.objcache", false},
        {"static mesh under a skinned name", still, "Content/Models/Rock.xcache", false},
        {"skinned mesh under a static name", skinned, "Content/Models/Walker.objcache", false},
        {"skinned mesh under a static collada name", skinned, "Content/Models/Walker.daecache", false},
        {"one frame", still, "Content/Models/Rock.objcache", true},
        {"a folder with .x in its name", still, "Content/Props.xmas/Rock.objcache", true},
        {"skinned", skinned, "Content/Models/Walker.xcache", true},
    };
    BinaryMeshWriter writer(smgr());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts with old content so that the check for empty output proves a refusal clears it,
        // and a caller cannot write stale bytes to disk.
        std::string bytes = "left over";
        testing::internal::CaptureStdout();
        const bool written = writer.encodeMesh(c.mesh, c.name, bytes);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(written, c.written) << log;
        if (!c.written) {
            EXPECT_TRUE(bytes.empty());
            EXPECT_NE(log.find(std::string("ERROR: Could not cache mesh ") + c.name), std::string::npos) << log;
            continue;
        }
        // What is written reads back as the kind it was.
        scene::IAnimatedMesh* back = load(bytes, c.name);
        ASSERT_NE(back, nullptr);
        // Compares two yes-or-no answers: the mesh read back is skinned exactly when the one
        // written was.
        EXPECT_EQ(back->getMeshType() == scene::EAMT_SKINNED, c.mesh == skinned);
        back->drop();
    }
    morph->drop();
    still->drop();
    skinned->drop();
}

} // namespace
