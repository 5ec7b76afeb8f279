/*
 * Checks how a dialogue line finds the point to look at on a speaker's body, and how strongly the
 * screen then turns the player toward it. The fixture swaps the inherited dialogue for one whose
 * control blocking can be called directly, and adds a camera manager whose main camera the tests
 * place by hand. Focus points come from the spine joints of small skinned meshes built in code,
 * are kept in the main line and are read back at chosen camera distances. Turning needs blocked
 * controls, no queued level change and a current camera that does not draw into a texture.
 */
#include "DialogueChoicesFixture.h"

#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "gameplay/PlayerObject.h"

#include <IAnimatedMeshSceneNode.h>
#include <ICameraSceneNode.h>
#include <ISkinnedMesh.h>
#include <SSkinMeshBuffer.h>

namespace test {
namespace {

using namespace irr;

// The screen with its controls block within reach, as a blocking line sets it.
class FocusDialogue : public GUIDialogue
{
public:
    using GUIDialogue::blockControls;
    using GUIDialogue::GUIDialogue;
    using GUIDialogue::unblockControls;
};

class DialogueFocusTest : public DialogueFixture
{
protected:
    void SetUp() override
    {
        DialogueFixture::SetUp();
        // The base set-up has already made a plain dialogue. Its parent's reference and the
        // creator's are both released before the replacement is built, and m_dialogue is repointed
        // so that inherited code sees the new one.
        m_dialogue->remove();
        m_dialogue->drop();
        m_focus = new FocusDialogue(env(), root());
        m_dialogue = m_focus;
        m_cameras = std::make_unique<CameraManager>(0);
        m_cameras->onLevelLoading();
        // placeCamera dereferences this node without a check, so a missing camera has to stop the
        // test here.
        ASSERT_NE(m_cameras->getMainCameraNode(), nullptr);
    }
    void TearDown() override
    {
        // The manager is told of the unload while its scene nodes still exist, and it is destroyed
        // before the base fixture tears down the rest.
        m_cameras->onLevelUnloading();
        smgr()->getRootSceneNode()->removeAll();
        m_cameras.reset();
        DialogueFixture::TearDown();
    }

    void placeCamera(const core::vector3df& at)
    {
        scene::ICameraSceneNode* camera = m_cameras->getMainCameraNode();
        camera->setPosition(at);
        // No frame is rendered between placing the camera and asking for the focus point, so the
        // absolute position has to be refreshed by hand.
        camera->updateAbsolutePosition();
    }

    // A character at a place whose skinned mesh has the two spine joints at low and high
    // above it.
    CharacterObject* makeSpeaker(const char* name, const core::vector3df& at, const core::vector3df& low,
                                 const core::vector3df& high)
    {
        CharacterObject* character = makeCharacter(name);
        scene::ISkinnedMesh* mesh = smgr()->createSkinnedMesh();
        scene::SSkinMeshBuffer* buffer = mesh->addMeshBuffer();
        for (u16 i = 0; i < 3; ++i) {
            buffer->Vertices_Standard.push_back(
                video::S3DVertex(static_cast<f32>(i), 0, 0, 0, 0, -1, 0xFFFFFFFF, 0, 0));
            buffer->Indices.push_back(i);
        }
        // Both spine joints hang from this root, whose matrix is left alone, so low and high are
        // offsets from the character's own origin.
        scene::ISkinnedMesh::SJoint* rootJoint = mesh->addJoint(nullptr);
        rootJoint->Name = "Root";
        const struct
        {
            const char* name;
            core::vector3df position;
        } spine[] = {{"Blorvin_Spine_02SHJnt", low}, {"Blorvin_Spine_TopSHJnt", high}};
        for (const auto& bone : spine) {
            scene::ISkinnedMesh::SJoint* joint = mesh->addJoint(rootJoint);
            joint->Name = bone.name;
            joint->LocalMatrix.setTranslation(bone.position);
            // The key at frame 0 repeats the translation of the local matrix, so animating the
            // joints leaves them where they were placed.
            scene::ISkinnedMesh::SPositionKey* key = mesh->addPositionKey(joint);
            key->frame = 0;
            key->position = bone.position;
        }
        // Every vertex follows the root joint at full strength; the spine joints move no vertices
        // and serve only as positions to look up.
        for (u32 v = 0; v < 3; ++v) {
            scene::ISkinnedMesh::SWeight* weight = mesh->addWeight(rootJoint);
            weight->buffer_id = 0;
            weight->vertex_id = v;
            weight->strength = 1.0f;
        }
        mesh->finalize();
        scene::IAnimatedMeshSceneNode* node = smgr()->addAnimatedMeshSceneNode(mesh, character);
        // The scene node holds its own reference to the mesh, so the creator's can go.
        mesh->drop();
        node->setName("MeshNode");
        character->setPosition(at);
        // Parent before child: the mesh node's absolute position is computed from the character's.
        character->updateAbsolutePosition();
        node->updateAbsolutePosition();
        // Asking for a joint makes the node create its joint nodes; animateJoints(true) then
        // brings their absolute positions up to date, without which they would not reflect the
        // character's place.
        node->getJointNode("Root");
        node->animateJoints(true);
        return character;
    }

    SoundObject* voiceFor(const char* track, bool focus)
    {
        auto* voice = new SoundObject(smgr()->getRootSceneNode(), smgr(), -1);
        voice->setVoiceoverTrack(track);
        voice->setFocusSpeaker(focus);
        // The scene root keeps the voice alive after this, so the returned pointer is borrowed and
        // ends with the root's children.
        voice->drop();
        return voice;
    }

    FocusDialogue* m_focus = nullptr;
    std::unique_ptr<CameraManager> m_cameras;
};

// Named residents are averaged: Mira at x 20 and Tavro at x 10 give 15, while Nobody is skipped. A
// list with no match falls back to the speaker. One line object serves all the cases in turn, so
// the zero points expected at the end also prove that earlier points are cleared.
TEST_F(DialogueFocusTest, FocusPointsComeFromTheSpeakerOrTheNamedResidents)
{
    makeSpeaker("Tavro", {10, 0, 0}, {0, 1, 0}, {0, 3, 0});
    makeSpeaker("Mira", {20, 0, 0}, {0, 1, 0}, {0, 3, 0});
    makeCharacter("Bo"); // no mesh, no joints
    struct Case
    {
        const char* name;
        const char* track;
        bool focus;
        const char* focusTargets;
        core::vector3df low, high;
    };
    const Case cases[] = {
        {"the speaking resident", "Tavro", true, "", {10, 1, 0}, {10, 3, 0}},
        {"two named residents, case ignored", "Tavro", true, "mira, TAVRO,Nobody", {15, 1, 0}, {15, 3, 0}},
        {"named residents without the voice's focus", "Bo", false, "Mira", {20, 1, 0}, {20, 3, 0}},
        {"no named resident found: the speaker's points stay", "Tavro", true, "Nobody", {10, 1, 0}, {10, 3, 0}},
        {"the voice does not turn the camera", "Tavro", false, "", {}, {}},
        {"a speaker without the joints", "Bo", true, "", {}, {}},
    };
    DialogueLine& line = m_dialogue->getMainLine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SubtitleEntry entry;
        entry.focusTargets = c.focusTargets;
        SoundObject* voice = voiceFor(c.track, c.focus);
        line.setSpeaker(voice, entry);
        EXPECT_EQ(line.voiceSound.get(), voice);
        EXPECT_TRUE(line.focusLow.equals(c.low)) << line.focusLow.X << ", " << line.focusLow.Y;
        EXPECT_TRUE(line.focusHigh.equals(c.high)) << line.focusHigh.X << ", " << line.focusHigh.Y;
    }
    core::vector3df low, high;
    EXPECT_FALSE(addResidentSpinePoints("Bo", low, high)) << "a character without an animated mesh";
    // Part of a name is no match, while a different case is.
    EXPECT_FALSE(addResidentSpinePoints("Tav", low, high));
    EXPECT_TRUE(addResidentSpinePoints("tavro", low, high));
}

// Between 4 and 8 units the point slides from the high joint to the low one, and outside that
// range it stays at an end. At 6 it is halfway, so Y is 2.
TEST_F(DialogueFocusTest, ThePointMovesDownTheSpineAsTheCameraStepsBack)
{
    DialogueLine& line = m_dialogue->getMainLine();
    line.focusLow = {0, 1, 0};
    line.focusHigh = {0, 3, 0};
    const struct
    {
        f32 distance;
        core::vector3df point;
    } cases[] = {
        {2.f, {0, 3, 0}}, {4.f, {0, 3, 0}}, {6.f, {0, 2, 0}}, {8.f, {0, 1, 0}}, {30.f, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        // Height 2 is the middle of the two points, so the distance to that middle is exactly the
        // listed number.
        placeCamera({0, 2, c.distance});
        EXPECT_TRUE(line.getFocusPoint().equals(c.point)) << line.getFocusPoint().Y;
    }
    // A zero vector counts as no point at all, not as a place at the origin.
    line.focusHigh = {};
    EXPECT_EQ(line.getFocusPoint(), core::vector3df(0, 1, 0)) << "only a lower point: that one";
}

TEST_F(DialogueFocusTest, ThePlayerLooksByTheDistanceAndLetsGoNearZero)
{
    auto* player = static_cast<PlayerObject*>(makeCharacter("Hero", &createPlayerObject));
    hudServices().getPlayer = [player](int index) -> SceneObject* { return index == 0 ? player : nullptr; };
    bool changingLevel = false;
    hudServices().isChangingLevel = [&changingLevel] { return changingLevel; };
    const core::vector3df point(0, 1, 0);
    // With just the low point set, the focus does not slide along a spine, and the distances below
    // are measured from a fixed place.
    m_dialogue->getMainLine().focusLow = point;

    // The weight starts at -1 so that the 0 expected next must have been written by the update.
    player->setDialogueFocusWeight(-1.f);
    m_dialogue->updateCameraFocus();
    EXPECT_EQ(player->getDialogueFocusWeight(), 0.f) << "no blocking line, no turn";
    EXPECT_FALSE(m_dialogue->isCameraFocusing());

    m_focus->blockControls();
    // The weight is -1 up to 8 units and 0 from 13 on, following a cubic between. At 10.5 the
    // fraction is 2.5 / 5 = 0.5, and -(1 - 0.5 cubed) is -0.875. The exact zeros at 13 and 20 do
    // not end the focus.
    const struct
    {
        f32 distance;
        f32 weight;
    } cases[] = {{7.9f, -1.f}, {8.f, -1.f}, {10.5f, -0.875f}, {13.f, 0.f}, {20.f, 0.f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        placeCamera(point + core::vector3df(0, 0, c.distance));
        m_dialogue->updateCameraFocus();
        EXPECT_NEAR(player->getDialogueFocusWeight(), c.weight, 1e-4f);
        EXPECT_TRUE(m_dialogue->isCameraFocusing());
        EXPECT_TRUE(player->isDialogueCamera());
        EXPECT_TRUE(m_dialogue->isFocusAllowed());
    }
    core::vector3df reported;
    EXPECT_TRUE(m_dialogue->getCameraFocusPoint(reported));
    EXPECT_EQ(reported, point);

    // A weight that falls within 0.1 of 0 lets the camera go for the rest of the talk.
    placeCamera(point + core::vector3df(0, 0, 12.9f));
    // At 12.9 the fraction is 0.98, so the weight would be about -0.059, close enough to 0 to let
    // go.
    m_dialogue->updateCameraFocus();
    EXPECT_EQ(player->getDialogueFocusWeight(), 0.f);
    EXPECT_FALSE(m_dialogue->isFocusAllowed());
    EXPECT_FALSE(player->isDialogueCamera()) << "the camera is the player's again";
    // At 9 units the weight would be about -0.99 if the focus were still allowed, so the 0 below
    // shows that the release lasts.
    placeCamera(point + core::vector3df(0, 0, 9.f));
    m_dialogue->updateCameraFocus();
    EXPECT_EQ(player->getDialogueFocusWeight(), 0.f);
    EXPECT_FALSE(player->isDialogueCamera());
    EXPECT_TRUE(m_dialogue->isCameraFocusing()) << "the point is still given";

    // A camera that draws into a texture is no view of the player's to turn.
    auto* screenCamera = new CameraObject(smgr()->getRootSceneNode(), smgr(), -1);
    irr::io::IAttributes* attributes = device()->getFileSystem()->createEmptyAttributes();
    attributes->addBool("OffScreenRender", true);
    screenCamera->deserializeAttributes(attributes);
    attributes->drop();
    screenCamera->drop();
    ASSERT_TRUE(screenCamera->isOffScreenRender());
    m_cameras->pushCamera(screenCamera, nullptr, 0.f, false);
    ASSERT_EQ(m_cameras->getCurrentCameraObject(), screenCamera);
    m_dialogue->updateCameraFocus();
    EXPECT_FALSE(m_dialogue->isCameraFocusing());
    // The main camera has to be current again, or the next check would pass because of the texture
    // camera and not the level change.
    m_cameras->popCamera(screenCamera);

    changingLevel = true;
    m_dialogue->updateCameraFocus();
    EXPECT_FALSE(m_dialogue->isCameraFocusing()) << "no turn while a level change is queued";
    m_focus->unblockControls();
    // The level change is cleared first, leaving the freed controls as the reason for the lowered
    // flag.
    changingLevel = false;
    m_dialogue->updateCameraFocus();
    EXPECT_FALSE(player->isDialogueCamera()) << "with the controls back the flag is down";
}

} // namespace
} // namespace test
