// Status tags on physics objects over the real layer: sauces colour and shade an object and its
// physics children, status tags play the sounds the class data names (kept ones once, and
// stopped again), kept sounds pause in nested pairs, and liquid objects make their triggers.
#include "PhysicsObjectFixture.h"
#include "content/texture/DdsImageLoader.h"

#include "core/attributes/AttributeSet.h"
#include "physics/PhysicsObjectLook.h"
#include "physics/PhysicsSoundHooks.h"
#include "scene/ClassObject.h"
#include "scene/DataObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/Tags.h"

#include <IMeshSceneNode.h>
#include <SMesh.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace irr;

namespace {

// A recording sound manager: one-shots by event name, kept sounds by id with their state.
struct RecordingSounds
{
    // An entry stays in the map after it is stopped and is only marked, so a test can still ask
    // how a sound ended.
    struct Kept
    {
        std::string path;
        bool paused = false;
        bool stopped = false;
        core::vector3df position;
    };
    std::vector<std::string> oneShots;
    std::map<std::uint64_t, Kept> kept;
    // Raised before use, so the first kept sound gets id 1 and the second id 2. The pause test
    // looks its sounds up by these numbers.
    std::uint64_t lastId = 0;

    // The hooks are global and the functions capture this recorder, so they must be taken out
    // again before it is destroyed. TearDown does that.
    void install()
    {
        PhysicsSoundHooks& hooks = physicsSoundHooks();
        hooks.playOneShot = [this](const PhysicsSoundRequest& request) {
            oneShots.push_back(request.event);
            return true;
        };
        hooks.playKept = [this](const char* event, const core::vector3df& position) {
            kept[++lastId] = Kept{event, false, false, position};
            return lastId;
        };
        hooks.stopKept = [this](std::uint64_t id) { kept[id].stopped = true; };
        hooks.pauseKept = [this](std::uint64_t id, bool paused) { kept[id].paused = paused; };
        hooks.placeKept = [this](std::uint64_t id, const core::vector3df& position) { kept[id].position = position; };
        hooks.keptEventPath = [this](std::uint64_t id) {
            // Looked up with find, because indexing would add an entry for an unknown id. A
            // stopped sound answers with an empty path, just like one that never existed.
            auto found = kept.find(id);
            return found == kept.end() || found->second.stopped ? std::string() : found->second.path;
        };
    }
    // Counts what has not been stopped, so a paused sound still counts as playing.
    int playing(const std::string& path) const
    {
        int count = 0;
        for (const auto& [id, sound] : kept)
            count += !sound.stopped && sound.path == path ? 1 : 0;
        return count;
    }
    int oneShotCount(const std::string& event) const
    {
        int count = 0;
        for (const std::string& played : oneShots)
            count += played == event ? 1 : 0;
        return count;
    }
};

constexpr const char* Flavoured = "GameAudio/Sfx/Tools/Sauce/EnvironmentEffects/Flavored";
constexpr const char* FlavourRemoved = "GameAudio/Sfx/Tools/Sauce/EnvironmentEffects/FlavorRemoved";

// Compares exactly, without a tolerance. This works because the expected colours are written with
// the same literals that the objects are meant to hold.
bool sameColour(const video::SColorf& a, const video::SColorf& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

class PhysicsObjectStatusTest : public phystest::PhysicsObjectFixture
{
protected:
    void SetUp() override
    {
        PhysicsObjectFixture::SetUp();
        // Installed before a test loads anything, so sounds made during loading are recorded too.
        // The check that a loaded sauce is silent depends on this.
        sounds.install();
    }
    void TearDown() override
    {
        // Puts empty hooks back, so that nothing later calls into this test's recorder.
        physicsSoundHooks() = PhysicsSoundHooks();
        PhysicsObjectFixture::TearDown();
    }
    // Passing null for the map leaves the attribute out altogether, which is how tests get an
    // object that sauces cannot shade.
    PhysicsObject* saucable(scene::ISceneNode* parent = nullptr, const char* sauceMap = "Content/FX/Sauce.dds")
    {
        return load(
            [&](io::IAttributes* a) {
                a->addVector3d("BoxExtents", core::vector3df(1, 1, 1));
                a->addBool("DisableGravity", true);
                if (sauceMap)
                    a->addString("SauceMapPath", sauceMap);
            },
            parent);
    }
    // A class instance whose data object holds the keys; the object lives inside it.
    PhysicsObject* creature(std::initializer_list<std::pair<const char*, const char*>> keys)
    {
        auto* cls = new ClassObject(smgr()->getRootSceneNode(), smgr(), 40);
        cls->drop();
        auto* data = new DataObject(cls, smgr(), 9100);
        // The class object keeps its own reference to the child node, so the creator's can be
        // given up at once.
        data->drop();
        for (const auto& [key, value] : keys)
            data->getDefinitionCopy()->addString(key, value);
        // Runs after the data object has its keys and before the physics object is loaded, so that
        // object finds a registry that already knows the data.
        cls->rebuildRegistry();
        return saucable(cls, nullptr);
    }
    RecordingSounds sounds;
};

TEST_F(PhysicsObjectStatusTest, SauceSequences)
{
    // Without a sauce map the tag is only a tag.
    PhysicsObject* plain = saucable(nullptr, nullptr);
    plain->addTags("Ketchup");
    EXPECT_TRUE(plain->hasTag(getTagId("Ketchup")));
    EXPECT_FALSE(plain->getAltShaderVariant());
    EXPECT_TRUE(sounds.oneShots.empty());

    PhysicsObject* box = saucable();
    // Loaded under the box, so it becomes its physics child. It has a sauce map of its own.
    PhysicsObject* child = saucable(box);
    const video::SColorf ketchup(0.69f, 0.12f, 0.12f, 1.0f), cheese(0.95f, 0.68f, 0.15f, 1.0f);
    box->addTags("Ketchup");
    EXPECT_TRUE(box->getAltShaderVariant());
    EXPECT_TRUE(sameColour(box->getSauceColor(), ketchup));
    EXPECT_TRUE(child->getAltShaderVariant()) << "the sauce reaches the physics children";
    EXPECT_TRUE(sameColour(child->getSauceColor(), ketchup));
    // Two objects changed colour but a single sound was played. A count of 2 would mean that the
    // child sounds as well.
    EXPECT_EQ(sounds.oneShotCount(Flavoured), 1) << "only the sprayed object sounds";

    // The same sauce again finds the same colour with the shading on.
    box->applySauce(ketchup, true);
    EXPECT_EQ(sounds.oneShotCount(Flavoured), 1);

    // A second sauce covers the first; taking the first away leaves the second.
    box->addTags("Cheese");
    EXPECT_TRUE(sameColour(box->getSauceColor(), cheese));
    EXPECT_EQ(sounds.oneShotCount(Flavoured), 2);
    // Ketchup was covered by cheese, so taking it away changes nothing visible: the shading stays
    // on and no removal sound is played.
    box->removeTags("Ketchup");
    EXPECT_TRUE(box->getAltShaderVariant());
    EXPECT_EQ(sounds.oneShotCount(FlavourRemoved), 0);
    box->removeTags("Cheese");
    EXPECT_FALSE(box->getAltShaderVariant());
    EXPECT_FALSE(child->getAltShaderVariant());
    EXPECT_TRUE(sameColour(box->getSauceColor(), cheese)) << "the colour stays, only the shading goes";
    EXPECT_EQ(sounds.oneShotCount(FlavourRemoved), 1);

    // A launch pad is cleaned quietly.
    PhysicsObject* pad = saucable();
    pad->addTags("Launchpad, HotSauce");
    pad->removeTags("HotSauce");
    EXPECT_FALSE(pad->getAltShaderVariant());
    // Still the one removal sound from the box, so cleaning the pad added none.
    EXPECT_EQ(sounds.oneShotCount(FlavourRemoved), 1);

    // Reading the attributes again starts unsauced; a sauce tag still carried brings it back.
    box->applySauce(ketchup, false);
    ASSERT_TRUE(box->getAltShaderVariant());
    // Index 1 holds the attributes of the box, the second object loaded in this test. The box has
    // no sauce tag at this moment, because its shading came from applySauce alone, so nothing
    // brings the sauce back.
    box->deserializeAttributes(m_attributes[1]);
    EXPECT_FALSE(box->getAltShaderVariant());
    box->addTags("Ranch");
    box->deserializeAttributes(m_attributes[1]);
    EXPECT_TRUE(box->getAltShaderVariant());
    // The red part of the ranch colour, which shows that the shade comes from the tag and is not
    // left over from the ketchup applied before.
    EXPECT_FLOAT_EQ(box->getSauceColor().r, 0.84f);

    // A level that gives a sauce tag with the sauce map shows the sauce, silently.
    sounds.oneShots.clear();
    // The tag stands before the sauce map in the attributes, so the shading must not depend on the
    // map being known when the tag is read.
    PhysicsObject* loaded = load([](io::IAttributes* a) {
        a->addString("Tags", "Chocolate");
        a->addVector3d("BoxExtents", core::vector3df(1, 1, 1));
        a->addString("SauceMapPath", "Content/FX/Sauce.dds");
    });
    EXPECT_TRUE(loaded->getAltShaderVariant());
    EXPECT_TRUE(sameColour(loaded->getSauceColor(), video::SColorf(0.33f, 0.22f, 0.12f, 1.0f)));
    EXPECT_TRUE(sounds.oneShots.empty());
}

TEST_F(PhysicsObjectStatusTest, SauceShadingSelectsTheSauceShader)
{
    // Needed before the box is loaded, because its sauce map is a DDS file and a failed load would
    // leave layer 5 empty.
    registerDdsImageLoader(smgr()->getVideoDriver());
    PhysicsObject* box = saucable(nullptr, "Content/Meshes/Crate_D.dds");
    scene::SMesh* mesh = phystest::makeBoxMesh(core::vector3df(1, 1, 1));
    scene::IMeshSceneNode* node = smgr()->addMeshSceneNode(mesh, box);
    mesh->drop();
    node->setName("MeshNode");
    // The mesh was added after loading, so the materials are brought up to date first. This gives
    // the check below a true starting state without the sauce flag.
    box->updateMaterials(true);
    EXPECT_EQ(box->getMaterialFlagWord(0) & OSF_SAUCE, 0);
    box->addTags("PeanutButter");
    EXPECT_NE(box->getMaterialFlagWord(0) & OSF_SAUCE, 0);
    video::ITexture* sauceMap = box->getLayerTexture(0, 5);
    ASSERT_NE(sauceMap, nullptr) << "the sauce shading samples the sauce map on layer 5";
    // The string's find returns -1 when nothing matches, so any other value means that the texture
    // on the layer is the one named in the attributes.
    EXPECT_NE(core::stringc(sauceMap->getName().getPath()).find("Crate_D.dds"), -1);
    const video::SColorf colour = box->sauceColor();
    EXPECT_FLOAT_EQ(colour.r, 0.75f);
    box->removeTags("PeanutButter");
    EXPECT_EQ(box->getMaterialFlagWord(0) & OSF_SAUCE, 0);
}

TEST_F(PhysicsObjectStatusTest, StatusSoundsComeFromTheClassData)
{
    // The tag name is the end of the key. The stop keys hold only part of an event path, so
    // "Burning" finds "event:/Critter/Burning". Whether a sound is kept does not depend on a stop
    // key: later tests keep OnFire and Stunned sounds without one.
    PhysicsObject* critter = creature({{"OnTagPlaySound_OnFire", "event:/Critter/Burning"},
                                       {"OnUnTagStopSound_OnFire", "Burning"},
                                       {"OnUnTagPlaySound_OnFire", "event:/Critter/Smoke"},
                                       {"OnTagPlaySound_Wet", "event:/Critter/Splash"},
                                       {"OnTagPlaySound_Stunned", "event:/Critter/Dizzy"},
                                       {"OnUnTagStopSound_Stunned", "Dizzy"}});
    critter->addTags("OnFire");
    EXPECT_EQ(sounds.playing("event:/Critter/Burning"), 1);
    // A second fire while the first still burns starts nothing.
    critter->playTagSound("OnTagPlaySound_OnFire", true);
    EXPECT_EQ(sounds.playing("event:/Critter/Burning"), 1);
    critter->addTags("Stunned");
    EXPECT_EQ(critter->getKeptSoundCount(), 2u);

    // Taking the fire away does two things: it stops the kept burning sound and plays the smoke
    // once. The dizzy sound belongs to another tag and goes on.
    critter->removeTags("OnFire");
    EXPECT_EQ(sounds.playing("event:/Critter/Burning"), 0);
    EXPECT_EQ(sounds.oneShotCount("event:/Critter/Smoke"), 1);
    EXPECT_EQ(critter->getKeptSoundCount(), 1u);
    EXPECT_TRUE(critter->hasSoundContaining("Dizzy"));

    // Not kept: played once and forgotten.
    critter->addTags("Wet");
    EXPECT_EQ(sounds.oneShotCount("event:/Critter/Splash"), 1);
    EXPECT_EQ(critter->getKeptSoundCount(), 1u);
    // A tag without a key plays nothing.
    critter->addTags("Frozen, Stickable");
    // The two are the smoke and the splash, so the tags added just before contributed nothing.
    EXPECT_EQ(sounds.oneShots.size(), 2u);

    // A hidden object or one outside a class plays nothing.
    PhysicsObject* loose = saucable();
    loose->addTags("OnFire, Wet");
    EXPECT_EQ(loose->getKeptSoundCount(), 0u);
    // Stops the dizzy sound first, so the kept count is 0 before the critter is hidden. The zero
    // checked at the end then proves that no new sound was started.
    critter->removeTags("Stunned");
    critter->setVisible(false);
    critter->addTags("Stunned");
    EXPECT_EQ(critter->getKeptSoundCount(), 0u);
}

TEST_F(PhysicsObjectStatusTest, AKeptSoundWaitsForItsRequiredTag)
{
    PhysicsObject* critter = creature(
        {{"OnTagPlaySound_OnFire", "event:/Critter/Burning"}, {"OnTagPlaySound_OnFire_RequiredTag", "Flammable"}});
    critter->addTags("OnFire");
    EXPECT_EQ(critter->getKeptSoundCount(), 0u);
    // The sound is tried when the tag is added, so the fire is taken off and put on again once the
    // critter is flammable.
    critter->removeTags("OnFire");
    critter->addTags("Flammable");
    critter->addTags("OnFire");
    EXPECT_EQ(sounds.playing("event:/Critter/Burning"), 1);
}

TEST_F(PhysicsObjectStatusTest, KeptSoundsPauseInPairsFollowAndStop)
{
    PhysicsObject* critter = creature(
        {{"OnTagPlaySound_OnFire", "event:/Critter/Burning"}, {"OnTagPlaySound_Stunned", "event:/Critter/Dizzy"}});
    critter->addTags("OnFire, Stunned");
    // The checks below read the recorder by the ids 1 and 2, so both sounds must have started.
    ASSERT_EQ(critter->getKeptSoundCount(), 2u);
    // Pauses are counted: two calls bring the count to 2, the first resume to 1 with the sounds
    // still silent, and the second to 0, which lets them play again.
    critter->setSoundsPaused(true);
    critter->setSoundsPaused(true);
    critter->setSoundsPaused(false);
    EXPECT_TRUE(sounds.kept[1].paused) << "one resume of two pauses leaves them paused";
    critter->setSoundsPaused(false);
    EXPECT_FALSE(sounds.kept[1].paused);
    critter->setSoundsPaused(false);
    // A resume too many is ignored. If the count went to -1, the next pause would only bring it
    // back to 0.
    EXPECT_EQ(critter->getSoundPauseCount(), 0);

    // They follow the object each tick.
    critter->setPosition(core::vector3df(4, 5, 6));
    // The world position is brought up to date before the tick, which hands it on to the sounds.
    critter->updateAbsolutePosition();
    critter->updateGameplay(0.016f);
    EXPECT_TRUE(sounds.kept[2].position.equals(core::vector3df(4, 5, 6)));

    // An empty text is contained in any path, so without a special case this call would stop both
    // sounds.
    critter->stopSoundsContaining("");
    EXPECT_EQ(critter->getKeptSoundCount(), 2u) << "an empty text stops nothing";
    critter->stopSounds();
    EXPECT_EQ(critter->getKeptSoundCount(), 0u);
    EXPECT_TRUE(sounds.kept[1].stopped);
    EXPECT_TRUE(sounds.kept[2].stopped);
}

TEST_F(PhysicsObjectStatusTest, LeavingWaterClearsTheSoundMaterial)
{
    PhysicsObject* rock = saucable();
    auto* ripples = smgr()->addEmptySceneNode(rock);
    // Hidden at the start, so that being visible after the tag is added is a real change.
    ripples->setVisible(false);
    rock->setWaterRipples(ripples);
    rock->setSoundMaterialOverride(6);
    rock->addTags("InWater");
    // The tag alone shows the ripples; taking it off hides them and also resets the sound material
    // to 0.
    EXPECT_TRUE(ripples->isVisible());
    rock->removeTags("InWater");
    EXPECT_EQ(rock->getSoundMaterialOverride(), 0) << "whatever it was set to";
    EXPECT_FALSE(ripples->isVisible());

    // Shown or hidden for real while in water: the ripples follow, the override goes.
    rock->addTags("InWater");
    rock->setSoundMaterialOverride(3);
    // The second argument tells whether the visibility really changed. Hiding for real clears the
    // override although the object is still tagged as in water.
    rock->onVisibilitySet(false, true);
    EXPECT_FALSE(ripples->isVisible());
    EXPECT_EQ(rock->getSoundMaterialOverride(), 0);
    rock->setSoundMaterialOverride(3);
    rock->onVisibilitySet(true, false);
    EXPECT_EQ(rock->getSoundMaterialOverride(), 3) << "no real change, nothing but the sounds";
    rock->onVisibilitySet(true, true);
    // The object still carries the water tag, so showing it for real brings the ripples back.
    EXPECT_TRUE(ripples->isVisible());
}

// The trigger types stand in for the trigger system: plain scene objects that keep what they
// were last given.
class RecordingTrigger : public SceneObject
{
public:
    RecordingTrigger(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 type)
        : SceneObject(parent, manager, -1, type)
    {}
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = 0) override
    {
        SceneObject::deserializeAttributes(in, options);
        // Copies what was read into the map as text. Values from an earlier reading stay if a
        // later one lacks them, so the map shows the sum of the readings.
        for (u32 i = 0; i < in->getAttributeCount(); ++i)
            given[in->getAttributeName(static_cast<s32>(i))] = in->getAttributeAsString(static_cast<s32>(i)).c_str();
        ++readings;
    }
    // Writes the kept values out again, so attributes this class does not know itself survive
    // being saved and read back.
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = 0) const override
    {
        SceneObject::serializeAttributes(out, options);
        for (const auto& [name, value] : given)
            out->addString(name.c_str(), value.c_str());
    }
    std::map<std::string, std::string> given;
    // Tells a trigger that was configured again from one that was replaced, since a new one would
    // start at 0.
    int readings = 0;
};

class LiquidTriggerTest : public PhysicsObjectStatusTest
{
protected:
    void SetUp() override
    {
        // The base comes first, then the two types are registered. This must precede the loading
        // of a liquid, because the triggers are created while it loads.
        PhysicsObjectStatusTest::SetUp();
        registerSceneObjectClass(SOT_TRIGGER, [](scene::ISceneNode* parent, scene::ISceneManager* manager) {
            return static_cast<scene::ISceneNode*>(new RecordingTrigger(parent, manager, SOT_TRIGGER));
        });
        registerSceneObjectClass(SOT_TRIGGER_EVENT, [](scene::ISceneNode* parent, scene::ISceneManager* manager) {
            return static_cast<scene::ISceneNode*>(new RecordingTrigger(parent, manager, SOT_TRIGGER_EVENT));
        });
    }
    void TearDown() override
    {
        // The registrations outlast the fixture, so they are cleared here to keep later tests from
        // creating these recording triggers.
        registerSceneObjectClass(SOT_TRIGGER, nullptr);
        registerSceneObjectClass(SOT_TRIGGER_EVENT, nullptr);
        PhysicsObjectStatusTest::TearDown();
    }
    // The liquid has no bound shape of its own. Its scale of (2, 1, 2) is uneven, so a mix-up of
    // axes would show in the triggers.
    PhysicsObject* liquid(const char* look, const char* tags, const char* colMesh, scene::ISceneNode* parent = nullptr)
    {
        return load(
            [&](io::IAttributes* a) {
                a->addEnum("PhysicsState", "Static", physicsStateLiterals);
                a->addEnum("BoundType", "None", boundTypeLiterals);
                a->addEnum("MaterialOverride", look, materialOverrideLiterals);
                a->addString("Tags", tags);
                a->addString("ColMeshFileName", colMesh);
                a->addVector3d("Scale", core::vector3df(2, 1, 2));
            },
            parent);
    }
    static std::vector<RecordingTrigger*> children(scene::ISceneNode* node, s32 type)
    {
        std::vector<RecordingTrigger*> out;
        // Looks at direct children only. Triggers and their events are the same C++ class here, so
        // the type id has to tell them apart.
        for (scene::ISceneNode* child : node->getChildren())
            if (auto* t = dynamic_cast<RecordingTrigger*>(child); t && t->getTypeId() == type)
                out.push_back(t);
        return out;
    }
    static constexpr const char* Pond = "Content/Models/Editor/Cylinder.obj";
};

TEST_F(LiquidTriggerTest, WaterMakesItsTriggersOnce)
{
    auto* group = new SceneObject(smgr()->getRootSceneNode(), smgr());
    group->drop();
    // Set before the pond is loaded, so the parent's scale is in place when the triggers are made:
    // (2, 1, 2) times (1, 3, 1) gives (2, 3, 2).
    group->setScale(core::vector3df(1, 3, 1));
    PhysicsObject* pond = liquid("Ocean", "", Pond, group);
    auto* inside = dynamic_cast<RecordingTrigger*>(pond->getLiquidTrigger(true));
    auto* outside = dynamic_cast<RecordingTrigger*>(pond->getLiquidTrigger(false));
    ASSERT_NE(inside, nullptr);
    ASSERT_NE(outside, nullptr);
    // Creation hands the attributes over in one go, so a single reading is expected.
    EXPECT_EQ(inside->readings, 1);
    EXPECT_STREQ(inside->getName(), "WaterInsideTrigger");
    EXPECT_STREQ(outside->getName(), "WaterOutsideTrigger");
    EXPECT_EQ(inside->given["TriggerCondition"], "On Object Inside");
    EXPECT_EQ(inside->given["BoundType"], "Convex");
    EXPECT_EQ(inside->given["ColMeshFileName"], Pond);
    EXPECT_EQ(inside->given["AttributeValue"], "InWater");
    EXPECT_EQ(inside->given["RequiredTags"], "Elements");
    EXPECT_EQ(inside->given["ApplyEventPerObjectTransform"], ".class.#Elements");
    EXPECT_EQ(inside->given["GetAccurateContacts"], "true");
    EXPECT_EQ(inside->given["Scale"], "2.000000, 3.000000, 2.000000") << "its own scale times its parents'";
    EXPECT_EQ(outside->given["TriggerCondition"], "On Object Outside");
    EXPECT_EQ(outside->given["AttributeValue"], "PieceInWater");
    // The outside trigger undoes what the inside one did: it subtracts the piece tag from what has
    // left the water.
    EXPECT_EQ(outside->given["ChangeAttributeAction"], "Subtract");
    EXPECT_EQ(outside->given["ApplyEventPerObjectTransform"], "");
    EXPECT_EQ(outside->given["GetAccurateContacts"], "false");

    // The inside trigger's events: the sound material, the piece tag and the status.
    std::vector<RecordingTrigger*> events = children(inside, SOT_TRIGGER_EVENT);
    ASSERT_EQ(events.size(), 3u);
    // Keyed by attribute name and value together, so the test does not depend on the order of the
    // events and can look up the transform of one of them.
    std::map<std::string, std::string> values;
    for (RecordingTrigger* e : events)
        values[e->given["AttributeName"] + "=" + e->given["AttributeValue"]] = e->given["ApplyEventPerObjectTransform"];
    EXPECT_TRUE(values.count("SoundMaterialOverride=Water"));
    EXPECT_TRUE(values.count("Tags=PieceInWater"));
    // Asserted before the lookup, because indexing a missing key would quietly add an empty entry.
    ASSERT_TRUE(values.count("Tags=Wet"));
    EXPECT_EQ(values["Tags=Wet"], ".class.#Elements");
    std::vector<RecordingTrigger*> outsideEvents = children(outside, SOT_TRIGGER_EVENT);
    ASSERT_EQ(outsideEvents.size(), 1u);
    // The single event outside sets the value back to None when something leaves the water.
    EXPECT_EQ(outsideEvents[0]->given["AttributeValue"], "None");

    const auto liquids = PhysicsObject::liquidObjects();
    // Counts this pond in the list and not the length of the list, so other liquids would not
    // disturb the check.
    EXPECT_EQ(std::count(liquids.begin(), liquids.end(), pond), 1);

    // Reading again configures the same triggers.
    pond->deserializeAttributes(m_attributes.back());
    EXPECT_EQ(children(pond, SOT_TRIGGER).size(), 2u);
    EXPECT_EQ(children(inside, SOT_TRIGGER_EVENT).size(), 3u);
    // The count goes from 1 to 2 on the same trigger, so it was configured again in place. The
    // unchanged child counts alone could not tell that from a replacement.
    EXPECT_EQ(inside->readings, 2);
    const auto again = PhysicsObject::liquidObjects();
    EXPECT_EQ(std::count(again.begin(), again.end(), pond), 1);
}

TEST_F(LiquidTriggerTest, LavaTagsFireAndWaterNeedsAMesh)
{
    // The look is the default one, so here the tag alone makes the object a liquid.
    PhysicsObject* lava = liquid("Default", "Lava", Pond);
    auto* inside = dynamic_cast<RecordingTrigger*>(lava->getLiquidTrigger(true));
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->given["AttributeValue"], "InLava");
    std::map<std::string, int> values;
    for (RecordingTrigger* e : children(inside, SOT_TRIGGER_EVENT))
        ++values[e->given["AttributeName"] + "=" + e->given["AttributeValue"]];
    EXPECT_EQ(values["Tags=PieceInLava"], 1);
    EXPECT_EQ(values["Tags=OnFire"], 1);
    EXPECT_EQ(values.count("SoundMaterialOverride=Water"), 0u) << "lava does not make things sound wet";

    // Three ways to end up without a trigger: a liquid look with no mesh named, a liquid look
    // whose mesh file does not exist, and a mesh on an object with neither a liquid look nor a
    // liquid tag.
    EXPECT_EQ(liquid("Ocean", "", "")->getLiquidTrigger(true), nullptr);
    EXPECT_EQ(liquid("River", "", "Content/Models/Missing.obj")->getLiquidTrigger(true), nullptr);
    EXPECT_EQ(liquid("Default", "", Pond)->getLiquidTrigger(true), nullptr);
}

} // namespace
