// Feeding a resident: the digest delay and its queue, one slot's change and the record it
// hands to the part timer, the saved feeding texts and their parsing, losing and randomising.
#include "BlorvinFeedingTestAccess.h"
#include "BlorvinTestSupport.h"
#include "common/FrameClock.h"

#include "animators/AnimatorUtils.h"
#include "animators/SplineAnimators.h"
#include "animators/TimedAnimator.h"
#include "core/Random.h"
#include "gameplay/PlayerServices.h"
#include "gameplay/ResidentState.h"
#include "levels/LevelInfo.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"
#include "scene/SceneServices.h"

#include <ICameraSceneNode.h>
#include <IMeshCache.h>
#include <ISkinnedMesh.h>
#include <ITimer.h>

#include <gtest/gtest.h>

#include <set>

#include <unistd.h>

using Access = BlorvinFeedingTestAccess;

namespace {

// Takes the record a part timer is handed, as the body's transform handler would.
struct PayloadCatcher
{
    // Copies the record's fields and then lets the record go. The texts are copied into
    // std::string first, since the record's own strings end with it, and the timer's pointer is
    // cleared so that no later stop meets a dropped record.
    void onStopped(TimedAnimator* timer)
    {
        auto* record = static_cast<PartTransform*>(timer->userData1);
        // Counted before the record is looked at, so a stop that carries no record counts too. The
        // other fields then keep the values of the stop before it.
        ++stops;
        if (!record)
            return;
        modelPath = record->modelPath.c_str();
        source = record->source.c_str();
        animate = record->animate;
        transparent = record->hasTransparency;
        body = record->body;
        record->drop();
        timer->userData1 = nullptr;
    }
    // Number of stops seen, with or without a record.
    int stops = 0;
    std::string modelPath, source;
    bool animate = false, transparent = false;
    // Starts at -1 to tell "nothing received yet" from the two values a record brings here: 0 for
    // a single part and 1 for the whole body.
    irr::s32 body = -1;
};

// Sets up two creatures that differ on purpose: the moth has groups and transparency, the beetle
// has neither. A value left over from one therefore shows up when the other is fed.
class FeedingTest : public test::ResidentLevelTest
{
protected:
    void SetUp() override
    {
        ResidentLevelTest::SetUp();
        // Several tests depend on random slots or creatures, and the fixed seed makes their draws
        // repeatable.
        seedRandom(77);
        // The process id goes into the file names, so test processes running side by side do not
        // write to each other's definitions.
        const std::string pid = std::to_string(static_cast<long>(getpid()));
        m_moth = "FeedMoth_p" + pid;
        m_beetle = "FeedBeetle_p" + pid;
        // The empty piece between the commas is deliberate: the teeth test expects it to be
        // skipped, leaving two groups.
        writeCreatureDefinition(m_moth, stringKey("CharacterFolder", "Content/Models/Bugs/Moth/")
                                            + stringKey("CharacterPrefix", "Moth") + stringKey("Groups", "Wings,,Night")
                                            + "<Attribute type=\"bool\" name=\"InventoryHasTransparency\" "
                                              "value=\"true\" />\n");
        writeCreatureDefinition(m_beetle, stringKey("CharacterFolder", "Content/Models/Bugs/Beetle/")
                                              + stringKey("CharacterPrefix", "Beetle"));
    }
    // Loads a resident that is ready to be fed, or returns null if the load failed. Tests that
    // need locks or an early frame count set them again afterwards.
    BlorvinObject* load()
    {
        const std::string cls = writeResidentClass("FeedingResident", test::ResidentClassSpec());
        BlorvinObject* resident = loadResidentLevel(cls);
        if (resident) {
            // An empty lock list leaves every limb open, and a frame count of 100 is well past the
            // ten frames after loading during which transform sounds stay silent.
            Access::limbsLocked(*resident) = "";
            Access::framesSinceLoad(*resident) = 100;
        }
        return resident;
    }
    // Runs the game in frames of 0.1 s. The small margin absorbs the rounding error that builds up
    // in t, so 0.5 s gives five frames and not a sixth.
    void advance(float seconds)
    {
        for (float t = 0.0f; t < seconds - 0.001f; t += 0.1f) {
            m_clock.setFrameDelta(0.1f);
            tick();
        }
    }
    // The form in which a creature's name is stored in a slot, so results can be compared with
    // slotPath.
    std::string path(const std::string& stem) const { return "Content/Definitions/Bugs/" + stem + ".xml"; }
    // The definition a slot holds now, or an empty text while it shows the resident's own part.
    static std::string slotPath(BlorvinObject& r, irr::s32 slot)
    {
        return Access::part(r, slot).definitionPath.c_str();
    }

    test::FrameClock m_clock;
    std::string m_moth, m_beetle;
};

// The first flag of feed chooses between waiting for the digest and changing the part at once; the
// other tests pass false to skip the wait. Here two feedings overlap, and the earlier one must not
// be lost.
TEST_F(FeedingTest, SecondFeedingWithinTheDigestAppliesTheFirstAtOnce)
{
    BlorvinObject* r = load();
    ASSERT_NE(r, nullptr);
    // The slot has to be chosen again before each feeding, because feed uses it up: below it reads
    // BPS_INVALID.
    r->setNextFeedPart(5);
    r->feed(m_moth.c_str(), true, true);
    EXPECT_EQ(slotPath(*r, 5), "");
    EXPECT_EQ(r->getPendingFeedCount(), 1);
    ASSERT_EQ(r->getPendingParts().size(), 1u);
    EXPECT_EQ(r->getNextFeedPart(), BPS_INVALID);

    advance(0.5f);
    EXPECT_EQ(slotPath(*r, 5), "");
    r->setNextFeedPart(6);
    // The moth has been digesting for just 0.5 s, yet it goes into slot 5 now, while the beetle
    // begins a wait of its own.
    r->feed(m_beetle.c_str(), true, true);
    EXPECT_EQ(slotPath(*r, 5), path(m_moth));
    EXPECT_EQ(slotPath(*r, 6), "");

    // The beetle's digest counts from its own feeding. It has not finished after 1.2 s and has
    // after 1.7 s.
    advance(1.2f);
    EXPECT_EQ(slotPath(*r, 6), "");
    advance(0.5f);
    EXPECT_EQ(slotPath(*r, 6), path(m_beetle));
    EXPECT_EQ(Access::queued(*r), 0u);
    EXPECT_EQ(r->getPendingParts().size(), 0u);
    // No part timer takes these feedings (the rig has no part nodes): they are given back.
    EXPECT_EQ(r->getPendingFeedCount(), 0);
}

TEST_F(FeedingTest, ForcedSlotsAndTheTeethGoTogether)
{
    BlorvinObject* r = load();
    ASSERT_NE(r, nullptr);
    // Slot 1 is the right tooth, and asking for it selects the left one. The pair is changed
    // through the left slot, which then fills both.
    r->setNextFeedPart(1);
    EXPECT_EQ(r->getNextFeedPart(), BPS_TEETH_LEFT);
    r->feed(m_moth.c_str(), false, true);
    EXPECT_EQ(slotPath(*r, 1), path(m_moth));
    EXPECT_EQ(slotPath(*r, 2), path(m_moth));
    // Groups of the definition, empty pieces skipped.
    ASSERT_EQ(Access::part(*r, 2).groups.size(), 2u);
    EXPECT_EQ(Access::part(*r, 2).groups[1], "Night");

    // A one-material body has no timer to finish its feeding, so the feeding finishes here.
    r->setNextFeedPart(BPS_BODY);
    r->feed(m_beetle.c_str(), false, true);
    EXPECT_EQ(slotPath(*r, BPS_BODY), path(m_beetle));
    EXPECT_EQ(r->getPendingFeedCount(), 0);
    Access::part(*r, BPS_BODY).definitionPath = "";

    // RandomPart on a resident with every limb locked takes a locked lower limb and opens it.
    Access::limbsLocked(*r) = Access::allLocked().c_str();
    r->transformWith(m_beetle.c_str());
    irr::s32 changed = -1;
    // The limb is drawn at random, so each of the four lower limb slots is looked at for the
    // beetle.
    for (irr::s32 slot : {5, 6, 9, 10})
        if (slotPath(*r, slot) == path(m_beetle))
            changed = slot;
    ASSERT_NE(changed, -1);
    EXPECT_TRUE(r->isLimbUnlocked(changed));
}

// A feeding whose creature cannot be read must not hold the resident's feeding count up:
// every later reaction waits for that count to come down.
TEST_F(FeedingTest, UnreadableCreatureGivesItsFeedingBack)
{
    BlorvinObject* r = load();
    ASSERT_NE(r, nullptr);
    r->setNextFeedPart(5);
    // The warning goes to standard output, so the capture has to surround the feeding and end
    // before the checks read it.
    testing::internal::CaptureStdout();
    r->feed("NoSuchCreatureHere", false, true);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r->getPendingFeedCount(), 0);
    EXPECT_EQ(r->getPendingParts().size(), 0u);
    EXPECT_EQ(slotPath(*r, 5), "");
    EXPECT_NE(log.find("Warning: resident Tavro cannot eat \"NoSuchCreatureHere\""), std::string::npos) << log;

    // Texts that would name files outside the creature folder are refused before anything.
    for (const char* text : {"../Secrets", "Moth Wing", "Content/../../etc/passwd.xml"}) {
        r->feed(text, false, true);
        r->setPartDefinition(5, text, false);
        EXPECT_EQ(r->getPendingFeedCount(), 0) << text;
        EXPECT_EQ(slotPath(*r, 5), "") << text;
    }
    // No slot past the records: nothing changes and a queued one is given back.
    r->setPartDefinition(BPS_INVALID, m_moth.c_str(), false);
    r->setPartDefinition(-1, m_moth.c_str(), false);
    // Set by hand as if one feeding were under way, so that the zero below shows it being given
    // back and not merely never counted.
    Access::pendingFeedCount(*r) = 1;
    r->queueTransformation(BPS_INVALID, m_moth.c_str(), 0.0f, true);
    EXPECT_EQ(r->getPendingFeedCount(), 0);
    for (irr::s32 slot = 0; slot < BPS_COUNT; ++slot)
        EXPECT_EQ(slotPath(*r, slot), "") << slot;
}

// Attaches a part with a timer of its own to slot 3 and looks at the record that each change hands
// over. No frames run in between, so the handover happens within setPartDefinition itself.
TEST_F(FeedingTest, PartTimerReceivesTheChange)
{
    BlorvinObject* r = load();
    ASSERT_NE(r, nullptr);
    auto* node = new PhysicsObject(r, smgr());
    node->drop(); // the resident holds its parts, as with the parts it builds
    // Hidden first, so that the visibility check below proves the change brought it into view.
    node->setVisible(false);
    PayloadCatcher catcher;
    // The resident finds this timer by its id, so another id would leave the change without a
    // receiver.
    auto* timer = new TimedAnimator(node, 0.5f, BlorvinObject::kPartTimerId);
    timer->stopped.addHandler(&catcher, &PayloadCatcher::onStopped);
    node->addAnimator(timer);
    // The node took its own reference in addAnimator, so the one from creation is given up here.
    timer->drop();
    Access::part(*r, 3).partObject = node;

    // A creature: its folder and prefix, the part's transparency, a reaction.
    r->setPartDefinition(3, m_moth.c_str(), true);
    EXPECT_EQ(catcher.stops, 1);
    EXPECT_EQ(catcher.body, 0);
    // rfind from position 0 is a "starts with" test. What lies between the prefix and the
    // extension is left open, because it names the piece of the creature used for this slot.
    EXPECT_EQ(catcher.modelPath.rfind("Content/Models/Bugs/Moth/Moth", 0), 0u) << catcher.modelPath;
    EXPECT_EQ(catcher.modelPath.substr(catcher.modelPath.size() - 4), ".obj");
    EXPECT_EQ(catcher.source, path(m_moth));
    EXPECT_TRUE(catcher.animate);
    EXPECT_TRUE(catcher.transparent);
    EXPECT_TRUE(node->isVisible());
    EXPECT_FALSE(Access::part(*r, 3).isModelPath);

    // A model path shows that model as it is, with no reaction.
    const char* model = "Content/Models/Blorvin/Tavro/Claw.obj";
    // Asked to animate, but the record says no: a plain model brings no creature to react to. The
    // groups left by the moth must be gone as well.
    r->setPartDefinition(3, model, true);
    EXPECT_EQ(catcher.stops, 2);
    EXPECT_EQ(catcher.modelPath, model);
    EXPECT_FALSE(catcher.animate);
    EXPECT_TRUE(Access::part(*r, 3).isModelPath);
    EXPECT_TRUE(Access::part(*r, 3).groups.empty());

    // The empty text brings the own part back.
    r->setPartDefinition(3, "", true);
    // Taking a creature off goes through the timer too, as a record with an empty model path.
    EXPECT_EQ(catcher.stops, 3);
    EXPECT_EQ(catcher.modelPath, "");
    EXPECT_EQ(slotPath(*r, 3), "");
}

// The part's pop starts over with each change, and shows its end at once while several parts
// are applied together.
TEST_F(FeedingTest, PopRestartsOrEndsAtOnce)
{
    BlorvinObject* r = load();
    ASSERT_NE(r, nullptr);
    // The body is built on the first frame with a mesh node; the stand-in part comes after.
    advance(0.1f);
    ASSERT_TRUE(r->isBodyBuilt());
    auto* node = new PhysicsObject(r, smgr());
    node->drop(); // the resident holds its parts, as with the parts it builds
    Access::part(*r, 6).partObject = node;
    // Both spline points are the same and position is switched off, so the animator drives the
    // scale alone.
    auto* pop = new MoveSplineAnimator(0, {{0, 0, 0}, {0, 0, 0}}, 1.0f, 0.0f, false, false);
    pop->setID(BlorvinObject::kPopAnimatorId);
    pop->animatePosition = false;
    pop->animateScale = true;
    pop->scales = {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
    node->addAnimator(pop);
    pop->drop();
    m_clock.setFrameDelta(0.1f);

    // Two seconds outlast the pop, so the part is at full size before the change. A small scale
    // afterwards can then only come from a restart.
    advance(2.0f);
    EXPECT_NEAR(node->getScale().X, 1.0f, 1e-3f);
    r->setPartDefinition(6, m_moth.c_str(), true);
    EXPECT_LT(node->getScale().X, 0.5f);

    // This flag marks several parts being applied together. With it set, the pop goes straight to
    // its end, although an animated change was asked for. It is cleared again before the result is
    // checked.
    Access::deferMeshMerge(*r) = true;
    r->setPartDefinition(6, m_beetle.c_str(), true);
    Access::deferMeshMerge(*r) = false;
    EXPECT_NEAR(node->getScale().X, 1.0f, 1e-3f);
}

// A body of two materials changes its skin on the resident's own timer: half a second when
// animated, at once when not, and at once for good after that.
TEST_F(FeedingTest, BodyChangeRunsOnTheResidentsTimer)
{
    // Builds a mesh with two buffers of one triangle each, which gives the node its two materials.
    // finalize has to come after the buffers and the joint are filled in.
    irr::scene::ISkinnedMesh* mesh = smgr()->createSkinnedMesh();
    for (int b = 0; b < 2; ++b) {
        irr::scene::SSkinMeshBuffer* buffer = mesh->addMeshBuffer();
        for (int v = 0; v < 3; ++v)
            buffer->Vertices_Standard.push_back(
                irr::video::S3DVertex(static_cast<float>(v), static_cast<float>(b), 0, 0, 0, -1, 0xFFFFFFFF, 0, 0));
        for (irr::u16 i = 0; i < 3; ++i)
            buffer->Indices.push_back(i);
    }
    mesh->addJoint(nullptr)->Name = "Blorvin_Root";
    mesh->finalize();
    // Cached under the path that the class names, so the load finds this mesh without a file on
    // disk.
    smgr()->getMeshCache()->addMesh("Content/Models/Blorvin/Rig/TwoSkins.x", mesh);
    mesh->drop();
    test::ResidentClassSpec spec;
    spec.mesh = "Content/Models/Blorvin/Rig/TwoSkins.x";
    BlorvinObject* r = loadResidentLevel(writeResidentClass("TwoSkinResident", spec));
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->getMaterialCount(), 2u);
    Access::framesSinceLoad(*r) = 100;
    PayloadCatcher catcher;
    auto* timer = new TimedAnimator(r, 0.5f, BlorvinObject::kPartTimerId);
    timer->stopped.addHandler(&catcher, &PayloadCatcher::onStopped);
    r->addAnimator(timer);
    timer->drop();

    r->setPartDefinition(BPS_BODY, m_moth.c_str(), true);
    // The timer has been started but no frame has run, so the record is still waiting. 0.7 s of
    // frames then carry it past its half second.
    EXPECT_EQ(catcher.stops, 0);
    advance(0.7f);
    ASSERT_EQ(catcher.stops, 1);
    EXPECT_EQ(catcher.body, 1);
    // For the body the path is the folder and prefix alone, with no piece name or extension as a
    // limb's record has.
    EXPECT_EQ(catcher.modelPath, "Content/Models/Bugs/Moth/Moth");
    EXPECT_TRUE(catcher.animate);

    r->setPartDefinition(BPS_BODY, m_beetle.c_str(), false);
    EXPECT_EQ(catcher.stops, 2);
    EXPECT_FALSE(catcher.animate);
    // Animated again, yet the stop comes within the call: the first body change was the one that
    // took time.
    r->setPartDefinition(BPS_BODY, m_moth.c_str(), true);
    EXPECT_EQ(catcher.stops, 3);
    EXPECT_EQ(slotPath(*r, BPS_BODY), path(m_moth));
}

// The last-sound time shows whether a sound was let through, so nothing has to be heard.
TEST_F(FeedingTest, TransformSoundsWaitForTheEleventhFrame)
{
    BlorvinObject* r = load();
    ASSERT_NE(r, nullptr);
    struct Case
    {
        irr::s32 frames;
        bool sounds;
    };
    for (const Case& c : {Case{10, false}, Case{11, true}}) {
        Access::framesSinceLoad(*r) = c.frames;
        // A marker that the clock cannot match, as it is set to 5010 and 5011 below. Any other
        // value afterwards means a sound was started.
        Access::lastSoundTime(*r) = 0xffffffffu;
        // Emptied so that the same moth counts as a change in the second case too.
        Access::part(*r, 5).definitionPath = "";
        device()->getTimer()->setTime(5000 + static_cast<irr::u32>(c.frames));
        r->setPartDefinition(5, m_moth.c_str(), true);
        EXPECT_EQ(Access::lastSoundTime(*r) != 0xffffffffu, c.sounds) << c.frames;
    }
}

// Slots 0 to 14 give fourteen entries and not fifteen, because the two teeth share one. An
// untouched slot is written as a single space, which keeps later entries in their places.
TEST_F(FeedingTest, RecordWritesTheSaveTexts)
{
    BlorvinObject* r = load();
    ASSERT_NE(r, nullptr);
    Access::limbsLocked(*r) = "Head;";
    r->recordFeedingState();
    std::string blanks;
    for (int i = 0; i < 14; ++i)
        blanks += " ;";
    EXPECT_EQ(std::string(r->getSavedTransform().c_str()), blanks);
    irr::core::stringc stored;
    m_saves->getBlorvinString("Tavro", stored);
    EXPECT_EQ(std::string(stored.c_str()), blanks);
    // Cleared before each read, so a value left from the read before cannot pass for a stored one.
    stored = "";
    m_saves->getStringAttribute(SC_BlorvinLimbs, "Tavro", "UnlockedLimbs", stored);
    EXPECT_EQ(stored, "Head;");

    r->setPartDefinition(0, m_moth.c_str(), false);
    r->setPartDefinition(2, m_beetle.c_str(), false);
    r->setPartDefinition(1, m_beetle.c_str(), false);
    // A model path is saved by its stem alone. Slot 4 becomes entry 3, one lower than its number,
    // because of the shared teeth entry.
    r->setPartDefinition(4, "Content/Models/Blorvin/Tavro/Claw.obj", false);
    r->recordFeedingState();
    // Recording twice must not add to the lists: each creature stands once in the fed and history
    // lists, the pair of teeth counts as one feeding, and the model is left out of both.
    r->recordFeedingState();
    const std::string expected = m_moth + ";" + m_beetle + "; ;Claw; ; ; ; ; ; ; ; ; ; ;";
    EXPECT_EQ(std::string(r->getSavedTransform().c_str()), expected);
    EXPECT_EQ(std::string(r->getBugsFedList().c_str()), m_moth + ";" + m_beetle + ";");
    EXPECT_EQ(std::string(r->getBugsHistoryList().c_str()), m_moth + ";" + m_beetle + ";");
    EXPECT_EQ(r->getBugsFed(), 2);
    EXPECT_EQ(std::string(Access::part(*r, 0).attributeText.c_str()), m_moth);
    stored = "";
    m_saves->getBlorvinHistory("Tavro", stored);
    EXPECT_EQ(std::string(stored.c_str()), m_moth + ";" + m_beetle + ";");
}

// Records the same resident twice, first in a user-made level and then outside one, so the level
// kind is all that differs.
TEST_F(FeedingTest, UserLevelResidentsLeaveTheSaveAlone)
{
    BlorvinObject* r = load();
    ASSERT_NE(r, nullptr);
    SceneServices& services = sceneServices();
    const auto wasUserLevel = services.isUserLevel;
    int checks = 0;
    const auto wasChecks = services.rerunChallengeChecks;
    services.rerunChallengeChecks = [&checks](irr::s32) { ++checks; };
    services.isUserLevel = [] { return true; };
    r->setPartDefinition(0, m_moth.c_str(), false);
    r->recordFeedingState();
    // Put back before the save is read, so that the second record below runs as in a normal level.
    services.isUserLevel = wasUserLevel;
    irr::core::stringc stored;
    m_saves->getBlorvinString("Tavro", stored);
    EXPECT_EQ(stored, "");
    EXPECT_EQ(checks, 0);
    r->recordFeedingState();
    m_saves->getBlorvinString("Tavro", stored);
    EXPECT_NE(stored, "");
    // One check run from two records: the one made in the user-made level caused none.
    EXPECT_EQ(checks, 1);
    services.rerunChallengeChecks = wasChecks;
}

// The locks start closed, so an open limb afterwards shows that restoring its slot opened it.
TEST_F(FeedingTest, RestoreRebuildsTheSavedSlots)
{
    BlorvinObject* r = load();
    ASSERT_NE(r, nullptr);
    Access::limbsLocked(*r) = Access::allLocked().c_str();
    // ";;" adds no entry: the beetle is entry 1, slot 2; an entry that names no plain stem is
    // refused and one whose file is missing is skipped.
    Access::savedTransform(*r) = (m_moth + ";;" + m_beetle + "; ;../Up;Missing_p0;").c_str();
    m_saves->setSavingEnabled(true);
    r->restoreTransforms();
    EXPECT_EQ(slotPath(*r, 0), path(m_moth));
    EXPECT_EQ(slotPath(*r, 1), path(m_beetle));
    EXPECT_EQ(slotPath(*r, 2), path(m_beetle));
    EXPECT_EQ(slotPath(*r, 3), "");
    EXPECT_EQ(slotPath(*r, 4), "");
    EXPECT_EQ(slotPath(*r, 5), "");
    // The missing creature's name is kept in the slot's text although no definition could be
    // loaded.
    EXPECT_EQ(std::string(Access::part(*r, 5).attributeText.c_str()), "Missing_p0");
    EXPECT_TRUE(r->isLimbUnlocked(0));
    EXPECT_TRUE(r->isLimbUnlocked(2));
    EXPECT_FALSE(r->isLimbUnlocked(3));
    // Restoring must hand back the saving switch as it found it: on in this case, and off in the
    // one below.
    EXPECT_TRUE(m_saves->isSavingEnabled());
    EXPECT_TRUE(logHas("path \"../Up\" of \"saved part\" refused"));

    // A save switched off by someone else stays off.
    m_saves->setSavingEnabled(false);
    r->restoreTransforms();
    EXPECT_FALSE(m_saves->isSavingEnabled());
    m_saves->setSavingEnabled(true);
}

TEST_F(FeedingTest, LosingAndRandomising)
{
    BlorvinObject* r = load();
    ASSERT_NE(r, nullptr);
    // Only the right tooth carries: it is never lost by itself.
    Access::part(*r, 1).definitionPath = path(m_moth).c_str();
    // With just the right tooth changed there is nothing that may be lost, so no removal is
    // queued.
    r->loseOnePart();
    EXPECT_EQ(slotPath(*r, 1), path(m_moth));
    EXPECT_EQ(Access::queued(*r), 0u);

    // The head goes before the nose.
    Access::part(*r, 0).definitionPath = path(m_moth).c_str();
    Access::part(*r, 11).definitionPath = path(m_moth).c_str();
    // Slot 11 is emptied and slot 0 keeps its moth, although both could be taken.
    r->loseOnePart();
    EXPECT_EQ(slotPath(*r, 11), "");
    EXPECT_EQ(slotPath(*r, 0), path(m_moth));

    // Every transformed slot takes one of the history's readable creatures; the teeth match.
    Access::history(*r) = (m_moth + ";" + m_beetle + ";Unknown_p0;../Up;").c_str();
    for (irr::s32 slot : {2, 5, 14})
        Access::part(*r, slot).definitionPath = path(m_moth).c_str();
    std::set<std::string> seen;
    testing::internal::CaptureStdout();
    r->randomiseFromHistory(false);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("skips the history entry \"../Up\""), std::string::npos) << log;
    // Eight rounds over four slots give 32 looks, enough for both creatures to turn up with the
    // fixed seed. Slots that started empty must stay empty.
    for (int round = 0; round < 8; ++round) {
        r->randomiseFromHistory(false);
        for (irr::s32 slot : {0, 2, 5, 14}) {
            const std::string now = slotPath(*r, slot);
            EXPECT_TRUE(now == path(m_moth) || now == path(m_beetle)) << now;
            seen.insert(now);
        }
        EXPECT_EQ(slotPath(*r, 1), slotPath(*r, 2));
        EXPECT_EQ(slotPath(*r, 3), "");
        EXPECT_EQ(slotPath(*r, 11), "");
    }
    EXPECT_EQ(seen.size(), 2u);

    // Only some: the left slot draws and an open right partner follows it; a right slot is
    // never drawn by itself.
    for (irr::s32 slot = 0; slot < BPS_COUNT; ++slot)
        Access::part(*r, slot).definitionPath = "";
    // Three situations at once: 3 and 4 are an open pair, 5 is a right slot without its partner,
    // and 7 is locked beside an open 8. Thus 3 copies 4, 5 and 7 keep the moth, and 8 changes by
    // itself.
    for (irr::s32 slot : {3, 4, 5, 7, 8})
        Access::part(*r, slot).definitionPath = path(m_moth).c_str();
    Access::limbsLocked(*r) = "UpperLegRight;";
    std::set<std::string> leftNames;
    for (int round = 0; round < 8; ++round) {
        r->randomiseFromHistory(true);
        EXPECT_EQ(slotPath(*r, 3), slotPath(*r, 4));
        EXPECT_EQ(slotPath(*r, 5), path(m_moth));
        EXPECT_EQ(slotPath(*r, 7), path(m_moth));
        leftNames.insert(slotPath(*r, 8));
    }
    // Both names have to appear in slot 8, otherwise the unchanged slots above would prove
    // nothing.
    EXPECT_EQ(leftNames.size(), 2u);
}

// The four lower limbs, slots 5, 6, 9 and 10, open first in a random order. The tier rises to 1
// once all of them are open, not with the first.
TEST_F(FeedingTest, LimbLocksOpenOneAtATime)
{
    BlorvinObject* r = load();
    ASSERT_NE(r, nullptr);
    Access::limbsLocked(*r) = Access::allLocked().c_str();
    r->unlockRandomLimb();
    int open = 0;
    // Each open limb adds 1, so the sum is the number of open slots.
    for (irr::s32 slot = 0; slot < BPS_COUNT; ++slot)
        open += r->isLimbUnlocked(slot);
    EXPECT_EQ(open, 1);
    EXPECT_EQ(r->getUnlockTier(), 0);
    for (int i = 0; i < 3; ++i)
        r->unlockRandomLimb();
    EXPECT_EQ(r->getUnlockTier(), 1);
    EXPECT_TRUE(r->isLimbUnlocked(5) && r->isLimbUnlocked(6) && r->isLimbUnlocked(9) && r->isLimbUnlocked(10));

    // Untransformed limbs lock again; a transformed one stays open.
    Access::part(*r, 5).definitionPath = path(m_moth).c_str();
    r->lockUntransformedLimbs();
    EXPECT_TRUE(r->isLimbUnlocked(5));
    EXPECT_FALSE(r->isLimbUnlocked(6));

    // The LimbsLocked setter records the feeding state; a huge text is refused.
    r->setLimbsLocked("Nose;");
    irr::core::stringc stored;
    m_saves->getStringAttribute(SC_BlorvinLimbs, "Tavro", "UnlockedLimbs", stored);
    EXPECT_EQ(stored, "Nose;");
    // One character more than is accepted, so the setter must refuse it and keep the earlier list.
    const std::string huge(residentstate::kMaxLockedLimbsLength + 1, 'x');
    r->setLimbsLocked(huge.c_str());
    EXPECT_EQ(r->getLimbsLocked(), "Nose;");
}

// Collects the texture passed with each footprint instead of drawing it.
TEST_F(FeedingTest, FootprintsOfCreatureFeetAreSmall)
{
    BlorvinObject* r = load();
    ASSERT_NE(r, nullptr);
    Access::setFootstepDecal(*r, "Content/Particles/Steps.dds");
    std::vector<std::string> decals;
    playerServices().addDecal = [&decals](const char* texture, const irr::core::vector3df&, const irr::core::vector3df&,
                                          const irr::core::vector3df&, float, float lifetime) {
        decals.push_back(texture);
        EXPECT_EQ(lifetime, 3.0f);
    };
    irr::scene::ICameraSceneNode* camera = smgr()->addCameraSceneNode(nullptr, {0, 5, -20});
    smgr()->setActiveCamera(camera);
    // Just the left lower leg is a creature's, so of the three foot numbers tried only foot 1 gets
    // the small print. Its texture name is the resident's own with "BugSmall" put before the
    // extension.
    Access::part(*r, BPS_LOWER_LEG_LEFT).definitionPath = path(m_moth).c_str();
    const irr::core::vector3df up(0, 1, 0);
    for (irr::s32 foot : {0, 1, 2})
        r->playFootstepSound(foot, {0, 0, 0}, up, true);
    EXPECT_EQ(decals, (std::vector<std::string>{"Content/Particles/Steps.dds", "Content/Particles/StepsBugSmall.dds",
                                                "Content/Particles/Steps.dds"}));
    // Too far from the camera: no footprint.
    decals.clear();
    // The camera is about 21 units from the first prints and about 220 from this one.
    r->playFootstepSound(1, {0, 0, 200}, up, true);
    EXPECT_TRUE(decals.empty());
}

TEST_F(FeedingTest, ReactionPlaysInTheEatingState)
{
    BlorvinObject* r = load();
    ASSERT_NE(r, nullptr);
    const irr::s32 before = r->getStateId();
    // An empty name is turned down, and the state must not have changed on the way.
    EXPECT_FALSE(r->playReaction(""));
    EXPECT_EQ(r->getStateId(), before);
    EXPECT_TRUE(r->playReaction("ReactionNose"));
    // State 9 is the eating state, in which the reaction is played.
    EXPECT_EQ(r->getStateId(), 9);
}

// Before the hour set in the class, a skip count of zero becomes one; at or after the hour nothing
// is written.
TEST_F(FeedingTest, PoopTimeSkipsADayOnlyBeforeTheHour)
{
    test::ResidentClassSpec spec;
    spec.definitionKeys = floatKey("PoopTime", "600");
    BlorvinObject* r = loadResidentLevel(writeResidentClass("PoopResident", spec));
    ASSERT_NE(r, nullptr);
    LevelInfo* info = LevelInfo::getCurrent();
    ASSERT_NE(info, nullptr);
    // The count is saved under the resident's name followed by "SkipDays".
    SaveAttributeName key("TavroSkipDays");
    struct Case
    {
        irr::s32 minute;
        irr::s32 before, after;
    };
    // The minutes are taken within the day: 1440 + 30 is half past midnight on the next day, so it
    // comes before 600 and skips. Exactly 600 does not. A count that is already 4 stays 4 and is
    // neither raised nor reset.
    for (const Case& c : {Case{599, 0, 1}, Case{599, 4, 4}, Case{600, 0, 0}, Case{1440 + 30, 0, 1}}) {
        info->setRunningTimeInMinutes(c.minute);
        m_saves->setIntAttribute(SC_Variables, key, c.before);
        r->applyPoopTime();
        EXPECT_EQ(m_saves->getIntAttribute(SC_Variables, key), c.after) << c.minute << " " << c.before;
    }
    // A user-made level leaves the player's save alone.
    SceneServices& services = sceneServices();
    const auto wasUserLevel = services.isUserLevel;
    services.isUserLevel = [] { return true; };
    // Minute 10 would set the count to 1 in a normal level, so the zero at the end comes from the
    // level kind.
    info->setRunningTimeInMinutes(10);
    m_saves->setIntAttribute(SC_Variables, key, 0);
    r->applyPoopTime();
    services.isUserLevel = wasUserLevel;
    EXPECT_EQ(m_saves->getIntAttribute(SC_Variables, key), 0);
}

TEST_F(FeedingTest, ThrownPartLeavesTheResident)
{
    BlorvinObject* r = load();
    ASSERT_NE(r, nullptr);
    auto* node = new PhysicsObject(r, smgr());
    node->drop(); // the resident holds its parts, as with the parts it builds
    node->setPosition({1, 2, 3});
    // An animator with an id that can be recognised, used to see that the copy leaves the part's
    // animators behind.
    auto* own = new TimedAnimator(node, 5.0f, 1234);
    node->addAnimator(own);
    own->drop();
    Access::part(*r, 5).partObject = node;
    Access::spawnAsObject(*r) = true;
    node->updateAbsolutePosition();
    // Taken before the change. The copy hangs under the scene root and not under the resident, so
    // its position has to be converted to world space to stay where the part was.
    const irr::core::vector3df wasAt = node->getAbsolutePosition();
    r->setPartDefinition(5, m_moth.c_str(), false);
    ASSERT_EQ(Access::thrownParts(*r).size(), 1u);
    auto* copy = dynamic_cast<PhysicsObject*>(Access::thrownParts(*r)[0].get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getParent(), smgr()->getRootSceneNode());
    EXPECT_TRUE(copy->getAbsolutePosition().equals(wasAt));
    EXPECT_EQ(findNodeAnimatorById(copy, 1234), nullptr);
    EXPECT_EQ(copy->getPhysicsState(), PS_DYNAMIC);
    // The part itself stays, and a copy that goes is forgotten.
    EXPECT_EQ(node->getParent(), r);
    // The entry remains in the list but reads as null. That is why the count below is still one
    // after a change that throws nothing.
    copy->remove();
    EXPECT_EQ(Access::thrownParts(*r)[0].get(), nullptr);

    // With the switch off and no headwear nothing is thrown.
    Access::spawnAsObject(*r) = false;
    r->setPartDefinition(5, m_beetle.c_str(), false);
    EXPECT_EQ(Access::thrownParts(*r).size(), 1u);
}

// Slots above 1 read the entry one below their number, because slots 1 and 2 share entry 1. Each
// row parses one text and looks at one slot.
TEST(ResidentStateTest, SavedTransformEntriesMapToSlots)
{
    using residentstate::EntryKind;
    struct Case
    {
        const char* text;
        irr::s32 slot;
        EntryKind kind;
        const char* stem;
    };
    // One character over the limit. Such an entry is refused, and its stem is kept cut to the
    // limit.
    const std::string longStem(residentstate::kMaxStemLength + 1, 'a');
    const std::string cutStem = longStem.substr(0, residentstate::kMaxStemLength);
    // Twenty entries are more than the slots can take. Slot 14 reads E13 and the rest are ignored.
    const std::string manyEntries = [] {
        std::string text;
        for (int i = 0; i < 20; ++i)
            text += "E" + std::to_string(i) + ";";
        return text;
    }();
    // Less obvious rows: an empty piece between semicolons adds no entry, the last entry needs no
    // closing semicolon, and a name of one letter counts as blank just like a space.
    const Case cases[] = {
        {"Moth;", 0, EntryKind::Stem, "Moth"},
        {"Moth;", 1, EntryKind::Missing, ""},
        {"Moth;", 2, EntryKind::Missing, ""},
        {" ;Beetle;", 0, EntryKind::Blank, ""},
        {" ;Beetle;", 2, EntryKind::Stem, "Beetle"},
        {"ab;;cd;", 2, EntryKind::Stem, "cd"},
        {"ab;cd", 2, EntryKind::Stem, "cd"},
        {"ab;c;", 2, EntryKind::Blank, ""},
        {"x;../up;", 2, EntryKind::Refused, "../up"},
        {"x;Two Words;", 2, EntryKind::Refused, "Two Words"},
        {manyEntries.c_str(), 14, EntryKind::Stem, "E13"},
        {longStem.c_str(), 0, EntryKind::Refused, cutStem.c_str()},
        {"", 0, EntryKind::Missing, ""},
        {";;;", 0, EntryKind::Missing, ""},
    };
    for (const Case& c : cases) {
        residentstate::SavedTransform saved;
        residentstate::parseSavedTransform(c.text, saved);
        EXPECT_EQ(saved.kinds[static_cast<size_t>(c.slot)], c.kind) << c.text << " slot " << c.slot;
        EXPECT_EQ(std::string(saved.stems[static_cast<size_t>(c.slot)].c_str()), c.stem) << c.text;
    }
}

TEST(ResidentStateTest, NameListsAndStems)
{
    irr::core::array<irr::core::stringc> names;
    irr::u32 refused = 0;
    // Empty pieces and the repeated Moth are dropped without a word; only "../x" counts as
    // refused. The order of first appearance is kept.
    residentstate::parseNameList("Moth;;Beetle;Moth;../x;Wasp", names, &refused);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "Moth");
    EXPECT_EQ(names[2], "Wasp");
    EXPECT_EQ(refused, 1u);

    std::string many;
    for (irr::u32 i = 0; i < residentstate::kMaxHistoryNames + 50; ++i)
        many += "N" + std::to_string(i) + ";";
    // Fifty names too many are cut off at the limit. The refused count is optional and is left out
    // here.
    residentstate::parseNameList(many.c_str(), names);
    EXPECT_EQ(names.size(), residentstate::kMaxHistoryNames);

    EXPECT_TRUE(residentstate::listHasEntry("Moth;Beetle;", "Beetle"));
    // A name must match a whole entry, so Moth is not found inside Mothra, and an empty name
    // matches nothing.
    EXPECT_FALSE(residentstate::listHasEntry("Mothra;Beetle;", "Moth"));
    EXPECT_FALSE(residentstate::listHasEntry("Moth;", ""));
    EXPECT_EQ(residentstate::fileStem("Content/Definitions/Bugs/Moth.xml"), "Moth");
    // Both kinds of slash end a folder, and just the last extension is cut, so dots in a folder or
    // earlier in the name do no harm.
    EXPECT_EQ(residentstate::fileStem("Content\\Models\\a.b\\Claw.v2.obj"), "Claw.v2");
    EXPECT_EQ(residentstate::fileStem("Plain"), "Plain");
}

} // namespace
