// Wembick's content as the resident code reads it: the feeding sounds 202 and 203 and his two
// feeding voices are events of the game's bank, his profile has every reaction clip inside his
// animation, his hat and the bun's parts are where the code looks for them; his body, limbs and
// patches share one skeleton with the joints the code looks up, and each own limb has its fur
// on the body's fur buffer, as merging the limbs into the body needs.
#include "../gameplay/ResidentRig.h"
#include "GameRun.h"
#include "StepClock.h"
#include "characters/CharacterProfile.h"
#include "characters/CharacterProfileCache.h"
#include "content/scene/DefinitionCache.h"
#include "core/attributes/AttributeSet.h"
#include "gameplay/BlorvinObject.h"
#include "sound/SoundManager.h"

#include <ISkinnedMesh.h>
#include <gtest/gtest.h>
#include <irrlicht.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const char* kDefinition = "Content/Definitions/Blorvins/Wembick.xml";
constexpr const char* kCreatureDefinition = "Content/Definitions/Bugs/Bunlet.xml";
constexpr const char* kProfile = "Content/Models/Blorvin/Wembick/WembickProfile.xml";
// A file name prefix, not a folder: with "Nose" and ".obj" added it becomes
// Content/Models/Blorvin/Wembick/WembickNose.obj, and with ".x" alone it is the body. Like the
// other paths it is relative, so the tests must run from the directory that holds Content.
constexpr const char* kModels = "Content/Models/Blorvin/Wembick/Wembick";
constexpr const char* kReactions[] = {"ReactionNose",  "ReactionTeeth",    "ReactionHead", "ReactionRHorn",
                                      "ReactionLHorn", "ReactionRArm",     "ReactionLArm", "ReactionRLeg",
                                      "ReactionLLeg",  "ReactionTransform"};
constexpr const char* kLimbs[] = {"RUpperArm", "LUpperArm", "RLowerArm", "LLowerArm",
                                  "RUpperLeg", "LUpperLeg", "RLowerLeg", "LLowerLeg"};
// The rigid parts by slot (the three bite kinds for the teeth) and the limb size texts.
constexpr const char* kRigidParts[] = {"Nose",         "RTopIncisor",  "LTopIncisor", "RUpperCanine", "LUpperCanine",
                                       "RLowerCanine", "LLowerCanine", "Hat",         "RHorn",        "LHorn"};
constexpr const char* kSizes[] = {"Tall", "Medium", "Short"};

bool exists(const std::string& path) { return std::filesystem::exists(path); }

TEST(ResidentDemoGameTest, FeedingSoundsVoicesClipsAndPartModelsAreWhereTheCodeLooks)
{
    test::TempDir tmp;
    // The start leaves a capture of standard output open. The next line ends it before the result
    // is asserted, so a failed start does not leave later output swallowed.
    const int started = test::startWindowlessGame(tmp, "", std::make_unique<test::SteppedSoundFactory>());
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(started, 0);
    SoundManager* sound = game.getSoundManager();
    ASSERT_NE(sound, nullptr);
    // The wait may run out without the banks. Its result is not looked at here: the state is read
    // again below and asserted once the game is shut down.
    test::runUntil([sound] { return sound->areBanksLoaded(); }, 10.0);
    const bool banks = sound->isAudioInitialised() && sound->areBanksLoaded();

    // Findings are gathered as plain strings while the game runs and judged after the shutdown, so
    // an ASSERT that returns early down there cannot skip the shutdown or the resetting of the
    // globals.
    std::vector<std::string> events, missingEvents, missingFiles, missingClips;
    for (int id : {202, 203})
        events.emplace_back(sound->getSoundEventName(id) ? sound->getSoundEventName(id) : "<none>");
    std::string hat, hatSlot, folder, prefix;
    if (Definition* found = game.getLevelManager()->getDefinitionCache()->get(kDefinition))
        if (AttributeSet* attributes = found->attributes) {
            // With the definition or its attributes absent these two names are never added, and
            // the count of events checked below stays at two instead of four.
            for (const char* key : {"SndFeedingScreen_FullyTransformed", "SndFeedingScreen_AdmiringLimb"})
                events.emplace_back(attributes->getAttributeAsString(key).c_str());
            hat = attributes->getAttributeAsString("AccessoryPath1").c_str();
            hatSlot = attributes->getAttributeAsString("AccessoryPart1").c_str();
        }
    // Both strings stay empty when the bun's definition cannot be read. A check of its own reports
    // that, since the file paths built from them would then be meaningless.
    if (Definition* found = game.getLevelManager()->getDefinitionCache()->get(kCreatureDefinition))
        if (AttributeSet* attributes = found->attributes) {
            folder = attributes->getAttributeAsString("CharacterFolder").c_str();
            prefix = attributes->getAttributeAsString("CharacterPrefix").c_str();
        }
    // Without loaded banks no event is tried; the assertion on the banks then reports the real
    // cause instead of a list of missing events.
    if (banks)
        for (const std::string& event : events) {
            snd::EventInstance instance = sound->createEventInstance(event.c_str());
            if (!instance.isValid())
                missingEvents.push_back(event);
            sound->releaseEvent(instance);
        }
    // The profile is fetched while the game is up, and its loaded state is copied to a bool for
    // the assertions that come after the shutdown.
    std::shared_ptr<CharacterProfile> profile = getCharacterProfile(kProfile);
    const bool profileLoaded = profile && profile->isLoaded();
    for (const char* clip : kReactions) {
        const ProfileAnimation* animation = profileLoaded ? profile->findAnimation(clip) : nullptr;
        // A clip must exist, belong to the "Eating" state and have a length: one that starts and
        // ends on frame 120 counts as missing, because its end has to lie after its start.
        if (!animation || animation->state != "Eating" || animation->endFrame <= animation->startFrame)
            missingClips.emplace_back(clip);
    }
    // The game goes down first, then the globals that the start changed are put back. They outlive
    // this test, so a value left here would reach the next test in the same process.
    game.shutdown();
    game.setManagerFactory(nullptr);
    noVrFlag = false;
    setSettingsFolderOverride("");

    // The resident's own models: rigid parts, limbs and patches.
    for (const char* part : kRigidParts)
        if (!exists(std::string(kModels) + part + ".obj"))
            missingFiles.push_back(part);
    // His own limbs are skinned .x meshes, unlike the rigid .obj parts above, because they are
    // merged into the body's skeleton.
    for (const char* limb : kLimbs)
        if (!exists(std::string(kModels) + limb + ".x"))
            missingFiles.push_back(limb);
    for (const char* patch : seamPatchNames)
        if (!exists(std::string(kModels) + patch + ".x"))
            missingFiles.push_back(patch);
    // The bun's parts a fed resident shows: folder + prefix [+ limb size] + part name.
    for (const char* part : kRigidParts)
        if (!exists(folder + prefix + part + ".obj"))
            missingFiles.push_back(folder + prefix + part);
    // Creature limbs come in every size, so three sizes times eight limbs makes 24 files, named
    // like prefix + "Tall" + "RUpperArm.obj". They are .obj files, while the resident's own limbs
    // are .x.
    for (const char* size : kSizes)
        for (const char* limb : kLimbs)
            if (!exists(folder + prefix + size + limb + ".obj"))
                missingFiles.push_back(folder + prefix + size + limb);
    if (!exists(folder + prefix + "Blorvin_D.dds"))
        missingFiles.push_back("the bun's skin");

    EXPECT_EQ(events.size(), 4u) << "two sound ids and two voices";
    ASSERT_TRUE(banks) << "the demo bank loads";
    // The streamed message is evaluated only when the expectation fails, so front() is never
    // called on an empty list. The same holds for the similar checks below.
    EXPECT_TRUE(missingEvents.empty()) << missingEvents.front();
    ASSERT_TRUE(profileLoaded);
    EXPECT_TRUE(missingClips.empty()) << missingClips.front();
    EXPECT_EQ(hatSlot, "Head");
    // A result of 0 from find means that the path begins with the accessories folder; finding it
    // further along is not enough.
    EXPECT_TRUE(hat.find("Content/Models/Blorvin/Accessories/") == 0 && exists(hat)) << hat;
    EXPECT_FALSE(folder.empty() || prefix.empty()) << "the bun's definition names its part folder and prefix";
    EXPECT_TRUE(missingFiles.empty()) << missingFiles.front();
}

// Gives null both for a file that does not load and for a mesh of another type; the static_cast is
// valid only after the type check. The scene manager's mesh cache owns the result, so callers must
// not drop it or read it after the shutdown.
irr::scene::ISkinnedMesh* skinned(irr::scene::ISceneManager* smgr, const std::string& path)
{
    irr::scene::IAnimatedMesh* mesh = smgr->getMesh(path.c_str());
    return mesh && mesh->getMeshType() == irr::scene::EAMT_SKINNED ? static_cast<irr::scene::ISkinnedMesh*>(mesh)
                                                                   : nullptr;
}

// A buffer index past the end gives null instead of reading outside the mesh, so a part with too
// few buffers simply fails the texture comparison.
irr::video::ITexture* bufferTexture(irr::scene::ISkinnedMesh* mesh, irr::u32 buffer)
{
    return buffer < mesh->getMeshBufferCount() ? mesh->getMeshBuffer(buffer)->getMaterial().getTexture(0) : nullptr;
}

TEST(ResidentDemoGameTest, BodyLimbsAndPatchesShareTheSkeletonAndTheFurBuffer)
{
    // The game's own device: its image loaders read the textures.
    test::TempDir tmp;
    const int started = test::startWindowlessGame(tmp, "");
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(started, 0);
    irr::scene::ISceneManager* smgr = game.getSceneManager();
    irr::scene::ISkinnedMesh* body = skinned(smgr, std::string(kModels) + ".x");
    std::vector<std::string> missingJoints, unmergeable, strayWeights;
    irr::video::ITexture* fur = nullptr;
    irr::u32 bodyBuffers = 0;
    irr::s32 lastFrame = 0;
    if (body) {
        bodyBuffers = body->getMeshBufferCount();
        // Buffer 1 is the reference for each limb and patch. If it has no texture, fur stays null
        // and every part is listed as unmergeable.
        fur = bufferTexture(body, 1);
        lastFrame = body->getFrameCount();
        // Only rig names containing "SHJnt" are required of the body; other names in the list are
        // passed over. A negative joint number means that the mesh has no such joint.
        for (const char* joint : residenttest::kRigJoints)
            if (std::string(joint).find("SHJnt") != std::string::npos && body->getJointNumber(joint) < 0)
                missingJoints.emplace_back(joint);
        auto check = [&](const std::string& name, irr::u32 buffer) {
            irr::scene::ISkinnedMesh* part = skinned(smgr, std::string(kModels) + name + ".x");
            // Textures are compared by pointer, which works because the driver keeps one texture
            // per loaded file. The test for a null fur stops two missing textures from passing as
            // a match.
            if (!part || !fur || bufferTexture(part, buffer) != fur) {
                unmergeable.push_back(name);
                return;
            }
            const irr::core::array<irr::scene::ISkinnedMesh::SJoint*>& joints = part->getAllJoints();
            // A joint without weights moves no vertex, so the body may lack it. A weighted joint
            // must be found in the body by name, or the merged vertices would have nothing to
            // follow.
            for (irr::u32 i = 0; i < joints.size(); ++i)
                if (!joints[i]->Weights.empty() && body->getJointNumber(joints[i]->Name.c_str()) < 0)
                    strayWeights.push_back(name + ": " + joints[i]->Name.c_str());
        };
        // A limb's buffer merges into the body's buffer of the same index; a patch's into any
        // body buffer with its texture.
        for (const char* limb : kLimbs)
            check(limb, 1);
        // A patch carries its fur in its first buffer, where a limb has it in its second.
        for (const char* patch : seamPatchNames)
            check(patch, 0);
    }
    // The path is copied now because the texture goes away with the game's driver.
    std::string furName = fur ? fur->getName().getPath().c_str() : "";
    game.shutdown();
    game.setManagerFactory(nullptr);
    noVrFlag = false;
    setSettingsFolderOverride("");

    // After the shutdown the pointer is only compared with null, never followed.
    ASSERT_NE(body, nullptr) << "the body is a skinned mesh";
    EXPECT_EQ(bodyBuffers, 2u) << "the face's colours, then the fur";
    EXPECT_NE(furName.find("WembickBody_D.dds"), std::string::npos) << "the Body slot's skin goes onto material 1";
    EXPECT_TRUE(missingJoints.empty()) << missingJoints.front();
    EXPECT_TRUE(unmergeable.empty()) << unmergeable.front() << " has no fur buffer matching the body's";
    EXPECT_TRUE(strayWeights.empty()) << strayWeights.front();
    EXPECT_GE(lastFrame, 400) << "every clip inside the animation";
}

} // namespace
