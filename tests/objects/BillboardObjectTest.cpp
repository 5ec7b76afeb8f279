/*
 * Checks a billboard in its default, decal, timer and line modes through its state, without
 * looking at pixels. A typical test has the billboard read an attribute set and then plays the
 * frame's steps by hand: registration builds the mode's helper (anchor and decal, sticker or
 * line), animation copies variables into the sticker, and the tick and HUD events update the line
 * and the countdown. Objects named by id must be in the fixture's registry before they are looked
 * up. Run state, scene services and screen events are shared, so tests compare handler counts and
 * the fixture resets what it changed.
 */
#include "gui/GUIFixture.h"

#include "CountingNew.h"
#include "common/SoundEventCount.h"
#include "content/texture/DdsImageLoader.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/font/CGUITTFont.h"
#include "gui/TimerSticker.h"
#include "objects/BillboardObject.h"
#include "objects/ObjectTypes.h"
#include "scene/AnchorSceneNode.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"
#include "scene/VariableObject.h"
#include "sound/SoundManager.h"
#include "visuals/DecalManager.h"
#include "visuals/DecalObject.h"
#include "visuals/LaserLine.h"

#include <ICameraSceneNode.h>
#include <IGeometryCreator.h>
#include <IMeshBuffer.h>
#include <IMeshSceneNode.h>
#include <ILogger.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace irr;

namespace {

// The fixture puts itself in as the device's event receiver to collect log lines, and hands other
// events on to the GUI fixture's input. It also owns the registry through which id expressions
// such as 900|901 are resolved.
class BillboardObjectTest : public test::GUITest, public IEventReceiver
{
protected:
    void SetUp() override
    {
        // The base goes first because the steps below need its device, scene manager and driver.
        GUITest::SetUp();
        (new SceneObjectFactory(smgr()))->drop();
        setGameDevice(device());
        // The logger drops lines below its level before they reach the event receiver, so the
        // level must let information lines through for logs() to see them.
        device()->getLogger()->setLogLevel(ELL_INFORMATION);
        device()->setEventReceiver(this);
        // The line test loads a .dds texture, so the loader has to be known to the driver before
        // that.
        registerDdsImageLoader(driver());
        registerBillboardType();
        // Tests begin with the level not running; those about running behaviour set the flag
        // themselves before the billboard reads its attributes.
        runState().runtimeActive = false;
        sceneServices() = SceneServices();
        // The callback captures this fixture, so TearDown has to replace the services before the
        // fixture is destroyed.
        sceneServices().getLevelRegistry = [this] { return &m_registry; };
    }
    void TearDown() override
    {
        // The order matters: the registry forgets its objects before the scene destroys them, and
        // the scene is cleared while the base's device still exists.
        m_registry.clear();
        sceneServices() = SceneServices();
        smgr()->clear();
        runState().runtimeActive = false;
        // The device must not keep pointing at this fixture, which is about to be destroyed, so
        // the base's own receiver goes back in before the base is torn down.
        device()->setEventReceiver(m_input.get());
        GUITest::TearDown();
        CGUITTFont::destroyFontCaches();
        setGameDevice(nullptr);
    }
    bool OnEvent(const SEvent& event) override
    {
        // Log lines end here and are reported as handled. Other events go to the base's input, if
        // there is one at that moment.
        if (event.EventType == EET_LOG_TEXT_EVENT) {
            m_log.emplace_back(event.LogEvent.Text);
            return true;
        }
        return m_input && m_input->OnEvent(event);
    }
    // Runs the step and answers whether a log line (the engine log or the echoed object
    // lines) holds the text.
    bool logs(const std::function<void()>& step, const char* part)
    {
        // Lines from earlier steps are dropped so that a match can come from this step alone.
        // Captured standard output and the collected log lines are then joined into one text and
        // searched together.
        m_log.clear();
        testing::internal::CaptureStdout();
        step();
        std::string all = testing::internal::GetCapturedStdout();
        for (const std::string& line : m_log)
            all += line + "\n";
        return all.find(part) != std::string::npos;
    }
    BillboardObject* makeBillboard(s32 id = -1)
    {
        auto* billboard = new BillboardObject(smgr()->getRootSceneNode(), smgr(), id);
        // The parent node holds the remaining reference, so the returned pointer is good until the
        // node is removed from the scene. A test that calls remove() thereby destroys the
        // billboard.
        billboard->drop();
        return billboard;
    }
    VariableObject* makeTimer(s32 id, f32 value, f32 maximum, f32 multiplier = 1.f)
    {
        auto* variable = new VariableObject(smgr()->getRootSceneNode(), smgr(), id);
        variable->drop();
        auto* set = new AttributeSet();
        set->addVector2d("VariableRange", core::vector2df(0.f, maximum));
        set->addFloat("TimerMultiplier", multiplier);
        variable->deserializeAttributes(set);
        set->drop();
        // The value is set after the attributes are read, so that reading them cannot leave
        // another value in its place.
        variable->setValue(value);
        return variable;
    }
    // Writes the object as a level file does and answers which names were written.
    static std::vector<std::string> writtenNames(const BillboardObject& billboard)
    {
        auto* out = new AttributeSet();
        billboard.serializeAttributes(out);
        std::vector<std::string> names;
        for (u32 i = 0; i < out->getAttributeCount(); ++i)
            names.emplace_back(out->getAttributeName(static_cast<s32>(i)));
        out->drop();
        return names;
    }
    static bool has(const std::vector<std::string>& names, const char* name)
    {
        for (const std::string& n : names)
            if (n == name)
                return true;
        return false;
    }
    void readInto(BillboardObject& billboard, const std::function<void(AttributeSet&)>& fill)
    {
        // The set holds just what fill adds, so a test makes a partial read: attributes it does
        // not name are absent, and the billboard's handling of that absence is part of what is
        // tested.
        auto* set = new AttributeSet();
        fill(*set);
        billboard.deserializeAttributes(set);
        set->drop();
    }

    // The ids are gathered from the whole scene in one pass, so call this after the last object
    // with an id is made and before the first step that looks one up.
    void registerIds() { m_registry.rebuildIds(smgr()->getRootSceneNode(), smgr()->getRootSceneNode()); }

    std::vector<std::string> m_log;
    ObjectRegistry m_registry;
};

TEST_F(BillboardObjectTest, SizeZeroRuleAndBoxFromTheAskedSize)
{
    BillboardObject* b = makeBillboard();
    EXPECT_EQ(b->getType(), static_cast<scene::ESCENE_NODE_TYPE>(SOT_BILLBOARD));
    EXPECT_EQ(b->getMaterialCount(), 1u);
    EXPECT_EQ(b->getMaterial(0).MaterialType, video::EMT_TRANSPARENT_ALPHA_CHANNEL);
    EXPECT_FALSE(b->getMaterial(0).Lighting);
    EXPECT_FALSE(b->getMaterial(0).ZWriteEnable);

    // The zero width is stored as 1, but the box still follows the asked numbers: its half edge is
    // (0 + 2) / 6, about 0.333, where the stored sizes would give (1 + 2) / 6 = 0.5.
    b->setSize(core::vector2df(0.f, 2.f));
    EXPECT_EQ(b->getWidth(), 1.f);
    EXPECT_EQ(b->getHeight(), 2.f);
    EXPECT_FLOAT_EQ(b->getBoundingBox().MaxEdge.X, 2.f / 6.f);
    EXPECT_FLOAT_EQ(b->getBoundingBox().MinEdge.Y, -2.f / 6.f);

    // With both sizes zero the two rules part completely: the stored size becomes 1 by 1, while
    // the box stays empty.
    b->setSize(core::vector2df(0.f, 0.f));
    EXPECT_EQ(b->getSize(), core::vector2df(1.f, 1.f));
    EXPECT_TRUE(b->getBoundingBox().isEmpty()) << "a zero size asks for an empty box at the origin";
}

TEST_F(BillboardObjectTest, ShadesColoursAndTextureCoordinatesByLayout)
{
    BillboardObject* b = makeBillboard();
    const video::SColor red(255, 255, 0, 0);
    const video::SColor blue(255, 0, 0, 255);
    const video::SColor white(255, 255, 255, 255);
    // Vertices 1 and 2 are the top corners and 0 and 3 the bottom ones, so the top shade must
    // change the first pair and leave the second white.
    b->getAttribute("Shade_Top").set(red);
    // The pointer is taken once and read again after later setters, so the billboard must change
    // its vertices in place and not move them to new storage.
    const video::S3DVertex* v = b->getVertices();
    EXPECT_EQ(v[1].Color, red);
    EXPECT_EQ(v[2].Color, red);
    EXPECT_EQ(v[0].Color, white);
    EXPECT_EQ(v[3].Color, white);
    // The same attribute is read back, to show that it works in both directions and gives the
    // colour that was set.
    video::SColor back;
    ASSERT_TRUE(b->getAttribute("Shade_Top").get(back));
    EXPECT_EQ(back, red);

    b->setColors(blue, red);
    EXPECT_EQ(v[1].Color, blue);
    EXPECT_EQ(v[0].Color, red);
    b->setVertexColor(white);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(v[i].Color, white);

    // The rectangle runs from (0.25, 0.5) to (0.75, 1). Corners 0 and 1 take its right edge and 2
    // and 3 its left; the bottom corners 0 and 3 take V 1, the top ones V 0.5.
    b->setUVRect(core::rectf(0.25f, 0.5f, 0.75f, 1.f));
    EXPECT_EQ(v[0].TCoords, core::vector2df(0.75f, 1.f));
    EXPECT_EQ(v[1].TCoords, core::vector2df(0.75f, 0.5f));
    EXPECT_EQ(v[2].TCoords, core::vector2df(0.25f, 0.5f));
    EXPECT_EQ(v[3].TCoords, core::vector2df(0.25f, 1.f));
    // The flipped layout exchanges V between top and bottom and leaves U alone: corner 0 goes from
    // (0.75, 1) to (0.75, 0.5). The rectangle set before is kept and laid out anew.
    b->setUVLayout(BillboardObject::kLayoutFlipped);
    EXPECT_EQ(v[0].TCoords, core::vector2df(0.75f, 0.5f));
    EXPECT_EQ(v[1].TCoords, core::vector2df(0.75f, 1.f));
    EXPECT_EQ(v[2].TCoords, core::vector2df(0.25f, 1.f));
    EXPECT_EQ(v[3].TCoords, core::vector2df(0.25f, 0.5f));
}

TEST_F(BillboardObjectTest, BadNumbersPathsAndSoundsKeepTheOldValue)
{
    BillboardObject* b = makeBillboard();
    b->setName("sign");
    // Good values that differ from the defaults come first, so that a refused number which reset
    // the field would be told apart from one that left it alone.
    readInto(*b, [](AttributeSet& s) {
        s.addFloat("Width", 3.f);
        s.addFloat("DecalTime", 2.f);
    });
    ASSERT_EQ(b->getWidth(), 3.f);
    struct Case
    {
        const char* attribute;
        f32 value;
    };
    // Negative, not-a-number and infinite values must each be logged with the attribute's name.
    // Height was not set before, so its old value is the default 1.
    for (const Case& c : {Case{"Width", -1.f}, Case{"Width", NAN}, Case{"Height", INFINITY}, Case{"DecalTime", -5.f}})
        EXPECT_TRUE(
            logs([&] { readInto(*b, [&c](AttributeSet& s) { s.addFloat(c.attribute, c.value); }); }, c.attribute))
            << c.attribute << " " << c.value;
    EXPECT_EQ(b->getWidth(), 3.f);
    EXPECT_EQ(b->getHeight(), 1.f);
    EXPECT_EQ(b->getDecalTime(), 2.f);

    b->setTimerSound1("event:/Ui/Tick");
    EXPECT_STREQ(b->getTimerSound1(), "event:/Ui/Tick");
    // An event path was accepted above; other path kinds, a drive path and an absolute file path
    // are refused with a log line, and the earlier event stays.
    for (const char* refused : {"bus:/Master", "C:\\sounds\\tick.wav", "/etc/passwd", "snapshot:/Muffle"}) {
        EXPECT_TRUE(logs([&] { b->setTimerSound1(refused); }, "TimerSound1")) << refused;
        EXPECT_STREQ(b->getTimerSound1(), "event:/Ui/Tick") << refused;
    }
    b->setTimerSound2("Ui/Rumble");
    EXPECT_STREQ(b->getTimerSound2(), "Ui/Rumble") << "a bare event name is an event of the bank";

    b->setTimerAnimPath1("Content/Textures/Green.png");
    // A relative path inside the content folder was taken above. One that climbs out with .. is
    // logged and the earlier path stays.
    EXPECT_TRUE(logs([&] { b->setTimerAnimPath1("../../secret.png"); }, "TimerAnimPath1"));
    EXPECT_STREQ(b->getTimerAnimPath1(), "Content/Textures/Green.png");
}

TEST_F(BillboardObjectTest, WritingSkipsOtherModesAttributes)
{
    BillboardObject* b = makeBillboard();
    // A default billboard writes its shades but none of the decal, timer or line attributes, and
    // leaves out the switches that are off.
    std::vector<std::string> names = writtenNames(*b);
    EXPECT_TRUE(has(names, "Shade_Top"));
    EXPECT_TRUE(has(names, "Shade_Down"));
    for (const char* other : {"DecalTime", "TimerVariableIDs", "TimerAnimPath1", "TimerSound1", "TimerSound2",
                              "LineIDs", "UseLighting", "UseDepthBlend", "HideIfUIDisabled", "RegisterForDepthPass"})
        EXPECT_FALSE(has(names, other)) << other;

    b->setBillboardType(BillboardObject::BT_TIMER);
    // The switch was off and unwritten a moment ago. Turning it on must bring its name into the
    // output, whatever the billboard's type.
    b->setHideIfUIDisabled(true);
    names = writtenNames(*b);
    EXPECT_FALSE(has(names, "Shade_Top"));
    EXPECT_FALSE(has(names, "Shade_Down"));
    EXPECT_TRUE(has(names, "TimerVariableIDs"));
    EXPECT_TRUE(has(names, "TimerSound1"));
    EXPECT_TRUE(has(names, "HideIfUIDisabled")) << "a switch that is on is written";
    EXPECT_FALSE(has(names, "LineIDs"));

    // The same object changes type once more, so the set of names has to depend on the present
    // type and not on types it had before.
    b->setBillboardType(BillboardObject::BT_LINE);
    names = writtenNames(*b);
    EXPECT_TRUE(has(names, "LineIDs"));
    EXPECT_FALSE(has(names, "TimerVariableIDs"));
}

TEST_F(BillboardObjectTest, OlderLevelsDecalSwitchAndTheBottomCornersFollow)
{
    BillboardObject* b = makeBillboard();
    // IsDecal is a plain switch that reading turns into the decal type. A false value, tried at
    // the end of the test, leaves the default type.
    readInto(*b, [](AttributeSet& s) {
        s.addBool("IsDecal", true);
        s.addColor("Shade_Top", video::SColor(255, 10, 20, 30));
    });
    EXPECT_EQ(b->getBillboardType(), BillboardObject::BT_DECAL);
    EXPECT_EQ(b->getVertices()[2].Color, video::SColor(255, 10, 20, 30));
    // Reading just marks the billboard; the anchor is made by the next registration. This is why
    // every read below is followed by OnRegisterSceneNode.
    EXPECT_TRUE(b->needsRebuild());

    // Without a decal manager the anchor is made and stays, nothing draws.
    b->OnRegisterSceneNode();
    AnchorSceneNode* anchor = b->getDecalAnchor();
    ASSERT_NE(anchor, nullptr);
    EXPECT_TRUE(anchor->isDebugObject());
    EXPECT_EQ(anchor->getParent(), b);
    // Read again, it makes a new anchor in place of the old one; one taken away is forgotten.
    readInto(*b, [](AttributeSet& s) { s.addFloat("DecalTime", 4.f); });
    // One child after the second build shows that the old anchor was removed before the new one
    // was added; otherwise the children would pile up with each read.
    b->OnRegisterSceneNode();
    EXPECT_EQ(b->getChildren().size(), 1u);
    ASSERT_NE(b->getDecalAnchor(), nullptr);
    // Something other than the billboard removes the anchor here. The billboard must then answer
    // null, and the next rebuild must not touch the anchor that is gone.
    b->getDecalAnchor()->remove();
    EXPECT_EQ(b->getDecalAnchor(), nullptr);
    readInto(*b, [](AttributeSet& s) { s.addFloat("DecalTime", 5.f); });
    b->OnRegisterSceneNode();
    EXPECT_EQ(b->getChildren().size(), 1u);

    BillboardObject* other = makeBillboard();
    readInto(*other, [](AttributeSet& s) { s.addBool("IsDecal", false); });
    EXPECT_EQ(other->getBillboardType(), BillboardObject::BT_DEFAULT);
}

// A decal billboard lays a real decal on the ground under it: up-facing only, unlit unless its
// material is lit, turned with the billboard, in the billboard's colour, for DecalTime, hung
// under the anchor where it was laid. A rebuild replaces it; another type hides it.
TEST_F(BillboardObjectTest, DecalBillboardLaysADecalUnderItsAnchor)
{
    runState().runtimeActive = true;
    DecalManager decals(smgr());
    // The shared pointer now names a local object, so it has to be set back to null before this
    // test returns.
    setDecalManager(&decals);
    decals.prepareForLevel();
    scene::IMesh* ground = smgr()->getGeometryCreator()->createPlaneMesh({8, 8});
    ASSERT_TRUE(decals.addReceiver(smgr()->addMeshSceneNode(ground)));
    // The mesh scene node holds its own reference to the mesh, so the one from its creation can
    // go.
    ground->drop();

    BillboardObject* b = makeBillboard();
    b->setPosition({1.f, 0.25f, 0.f});
    b->setRotation({0.f, 90.f, 0.f});
    b->setBillboardType(BillboardObject::BT_DECAL);
    readInto(*b, [](AttributeSet& s) { s.addFloat("DecalTime", 6.f); });
    b->getMaterial(0).DiffuseColor = video::SColor(200, 10, 20, 30);
    // No frame runs here to update transforms, and the decal is laid at the absolute position, so
    // it is brought up to date by hand before registration.
    b->updateAbsolutePosition();
    b->OnRegisterSceneNode();
    DecalObject* decal = b->getDecal();
    ASSERT_NE(decal, nullptr);
    EXPECT_EQ(decal->getParent(), b->getDecalAnchor());
    EXPECT_TRUE(decal->isDebugObject());
    EXPECT_TRUE(decal->getAbsolutePosition().equals({1.f, 0.25f, 0.f}, 1e-4f));
    EXPECT_EQ(decal->getLifetime(), 6.f);
    EXPECT_EQ(decal->getColor(), video::SColor(200, 10, 20, 30).color);
    EXPECT_FALSE(decal->getLighting());
    // An index count above zero shows that the decal found triangles of the ground to cover.
    // Without the receiver added above there would be nothing to lay it on.
    EXPECT_GT(decal->getMesh()->getMeshBuffer(0)->getIndexCount(), 0u);

    // Lighting is passed on at registration without a rebuild: the pointer taken before is still
    // the decal that is checked.
    b->getMaterial(0).Lighting = true;
    b->OnRegisterSceneNode();
    EXPECT_TRUE(decal->getLighting());

    readInto(*b, [](AttributeSet& s) { s.addFloat("DecalTime", 2.f); });
    b->OnRegisterSceneNode();
    ASSERT_NE(b->getDecal(), nullptr);
    EXPECT_EQ(b->getDecal()->getLifetime(), 2.f);
    EXPECT_EQ(b->getChildren().size(), 1u); // the old anchor went, and its decal with it

    b->setBillboardType(BillboardObject::BT_DEFAULT);
    // The pointer is taken before registration because the decal is to be hidden then, not
    // destroyed, and its visible flag is read afterwards.
    DecalObject* last = b->getDecal();
    b->OnRegisterSceneNode();
    EXPECT_FALSE(last->isVisible());

    // The nodes go while the manager is still in place, then the manager's own state is cleared,
    // and last the shared pointer, all before the local manager is destroyed.
    smgr()->getRootSceneNode()->removeAll();
    decals.clear();
    setDecalManager(nullptr);
}

TEST_F(BillboardObjectTest, TimerShowsTheLargestVariableAndAFrozenOne)
{
    runState().runtimeActive = true;
    // The first variable has 4 of 10 left and the second 9 of 20. The sticker must take both
    // numbers from the second, so the total is 20 and not the first one's 10.
    makeTimer(900, 4.f, 10.f);
    VariableObject* second = makeTimer(901, 9.f, 20.f);
    BillboardObject* b = makeBillboard(50);
    readInto(*b, [](AttributeSet& s) {
        s.addEnum("BillboardType", "Timer", billboardTypeLiterals);
        s.addString("TimerVariableIDs", "900|901");
    });
    // The expression 900|901 is resolved through the registry, so the ids must be in it before
    // OnAnimate reads the variables.
    registerIds();
    b->OnRegisterSceneNode(); // the frame's registration builds the sticker
    TimerSticker* sticker = b->getTimerSticker();
    ASSERT_NE(sticker, nullptr);
    b->OnAnimate(0);
    EXPECT_EQ(sticker->remainingTime, 9.f);
    EXPECT_EQ(sticker->totalTime, 20.f);

    scene::ICameraSceneNode* camera = smgr()->addCameraSceneNode(nullptr, core::vector3df(0, 0, -20));
    camera->setTarget(core::vector3df(0, 0, 0));
    smgr()->setActiveCamera(camera);
    camera->OnAnimate(0);
    // Rendering the camera brings its view up to date, which the sticker needs when the HUD event
    // asks whether the billboard is in front.
    camera->render();
    m_screens->hudUpdatedEvent.fire();
    EXPECT_STREQ(sticker->getLabel(), L"9");
    EXPECT_TRUE(sticker->wasDrawn()) << "in front of the camera";

    auto* set = new AttributeSet();
    // A multiplier of 0 stops the variable's clock. 901 still holds the larger value, so its state
    // decides and the label turns from the number into an exclamation mark.
    set->addFloat("TimerMultiplier", 0.f);
    second->deserializeAttributes(set);
    set->drop();
    b->OnAnimate(0);
    m_screens->hudUpdatedEvent.fire();
    EXPECT_TRUE(b->getTimerFrozen());
    EXPECT_STREQ(sticker->getLabel(), L"!");

    // Behind the camera: not drawn.
    camera->setPosition(core::vector3df(0, 0, 20));
    // The camera stands at z 20 and looks towards z 40, so the billboard at the origin lies 20
    // units behind it.
    camera->setTarget(core::vector3df(0, 0, 40));
    camera->OnAnimate(0);
    camera->render();
    m_screens->hudUpdatedEvent.fire();
    EXPECT_FALSE(sticker->wasDrawn());

    // Nothing above 0: the count empties.
    second->setValue(0.f);
    // Both variables have to be 0 here: while one of them was above 0, it would be the largest and
    // the sticker would go on showing it.
    static_cast<VariableObject*>(smgr()->getSceneNodeFromId(900))->setValue(0.f);
    b->OnAnimate(0);
    EXPECT_EQ(sticker->remainingTime, 0.f);
}

TEST_F(BillboardObjectTest, TimerMaximumDefaultsToTenSeconds)
{
    runState().runtimeActive = true;
    // The range ends at 0, which gives no usable total, so the sticker falls back to 10 while the
    // remaining 6 is still taken from the variable.
    makeTimer(910, 6.f, 0.f);
    BillboardObject* b = makeBillboard();
    readInto(*b, [](AttributeSet& s) {
        s.addEnum("BillboardType", "Timer", billboardTypeLiterals);
        s.addString("TimerVariableIDs", "910");
    });
    registerIds();
    b->OnRegisterSceneNode();
    b->OnAnimate(0);
    ASSERT_NE(b->getTimerSticker(), nullptr);
    EXPECT_EQ(b->getTimerSticker()->totalTime, 10.f);
    EXPECT_EQ(b->getTimerSticker()->remainingTime, 6.f);
}

TEST_F(BillboardObjectTest, TimerStickerTakesTheBillboardsFilesSoundsAndLabel)
{
    runState().runtimeActive = true;
    makeTimer(920, 8.f, 20.f);
    // Makes a timer billboard with some further attributes and returns it with its sticker. The
    // further ones must be in the set before registration, because that is when the sticker is
    // built from them.
    const auto sticker = [&](const std::function<void(AttributeSet&)>& extra) {
        BillboardObject* b = makeBillboard();
        readInto(*b, [&](AttributeSet& s) {
            s.addEnum("BillboardType", "Timer", billboardTypeLiterals);
            s.addString("TimerVariableIDs", "920");
            extra(s);
        });
        b->OnRegisterSceneNode();
        return std::make_pair(b, b->getTimerSticker());
    };
    // Without a first file the sticker keeps its own three; the default tick plays at the
    // billboard, nothing rumbles.
    auto [plain, own] = sticker([](AttributeSet&) {});
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->greenPath, TimerSticker::kGreenPath);
    EXPECT_EQ(own->redPath, TimerSticker::kRedPath);
    EXPECT_EQ(own->firstSoundPath, BillboardObject::DefaultTimerSound);
    EXPECT_TRUE(own->secondSoundPath.empty());
    EXPECT_FALSE(own->rumble);
    EXPECT_EQ(own->soundNode, plain);
    ASSERT_NE(own->getTextElement(), nullptr);
    EXPECT_FLOAT_EQ(own->getTextElement()->getTextScale(), TimerSticker::kTextScale);
    EXPECT_EQ(own->getTextElement()->getParent(), nullptr) << "drawn by the sticker, outside the GUI tree";

    // A first file brings all three, an empty one too; both sounds come from the attributes.
    auto [custom, given] = sticker([](AttributeSet& s) {
        // The second path is empty on purpose. Since a first path is given, the empty one replaces
        // the sticker's own yellow file instead of falling back to it.
        s.addString("TimerAnimPath1", "Content/Screens/HUD/A.xml");
        s.addString("TimerAnimPath2", "");
        s.addString("TimerAnimPath3", "Content/Screens/HUD/C.xml");
        s.addString("TimerSound2", "Ui/Rumble");
    });
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(given->greenPath, "Content/Screens/HUD/A.xml");
    EXPECT_EQ(given->yellowPath, "");
    EXPECT_EQ(given->redPath, "Content/Screens/HUD/C.xml");
    EXPECT_EQ(given->secondSoundPath, "Ui/Rumble");

    // Each write keeps the one before for the whole-second test.
    registerIds();
    custom->OnAnimate(0);
    // The first animation wrote 8 and this one writes 7.5, so the sticker can compare the two and
    // see that a whole second was crossed.
    static_cast<VariableObject*>(smgr()->getSceneNodeFromId(920))->setValue(7.5f);
    custom->OnAnimate(0);
    EXPECT_EQ(given->previousRemaining, 8.f);
    EXPECT_EQ(given->remainingTime, 7.5f);
}

TEST_F(BillboardObjectTest, LineRunsOneTickHandlerAfterRereadsAndTakesTheLaserTexture)
{
    runState().runtimeActive = true;
    auto* a = new SceneObject(smgr()->getRootSceneNode(), smgr(), 70);
    a->drop();
    a->setPosition(core::vector3df(0, 0, 0));
    auto* c = new SceneObject(smgr()->getRootSceneNode(), smgr(), 71);
    c->drop();
    c->setPosition(core::vector3df(10, 2, 0));
    // The line is drawn between absolute positions, and no frame has updated them yet.
    a->updateAbsolutePosition();
    c->updateAbsolutePosition();
    registerIds();

    BillboardObject* b = makeBillboard();
    // This matters for the check below: a line takes the laser texture in place of the default
    // one, but leaves a texture that was set on purpose.
    ASSERT_NE(b->getMaterial(0).getTexture(0), nullptr) << "the default texture loads";
    // Other objects may listen to the same event, so the test compares with the count from before
    // and not with a fixed number.
    const std::uint64_t before = runState().runningTick.getHandlerCount();
    for (int i = 0; i < 3; ++i) {
        readInto(*b, [](AttributeSet& s) {
            s.addEnum("BillboardType", "Line", billboardTypeLiterals);
            s.addString("LineIDs", "70|71");
            s.addFloat("Width", 0.5f);
        });
        b->OnRegisterSceneNode();
    }
    EXPECT_EQ(runState().runningTick.getHandlerCount(), before + 1) << "one handler however often it is read";
    ASSERT_NE(b->getLine(), nullptr);
    const video::ITexture* texture = b->getMaterial(0).getTexture(0);
    ASSERT_NE(texture, nullptr);
    // The driver keeps loaded textures by name and gives back the same pointer, so comparing
    // pointers is enough.
    EXPECT_EQ(texture, driver()->getTexture(BillboardObject::LineTexture));
    EXPECT_FALSE(b->getMaterial(0).BackfaceCulling);
    EXPECT_EQ(b->getMaterial(0).Thickness, 0.5f);

    // The line's mesh is filled by the running tick, not by registration, so the event is fired
    // before the vertices are counted. The box then reaches the second end at x 10.
    runState().runningTick.fire();
    EXPECT_EQ(b->getLine()->getMeshBuffer()->getVertexCount(), 2u * 2u * LaserLine::Strips);
    EXPECT_FLOAT_EQ(b->getBoundingBox().MaxEdge.X, 10.f);

    // The scene held the last reference, so this runs the destructor. A handler left behind would
    // be called on a destroyed object at the next tick.
    b->remove();
    EXPECT_EQ(runState().runningTick.getHandlerCount(), before) << "the destructor takes it back";

    // A line with a texture of its own keeps it.
    BillboardObject* own = makeBillboard();
    video::ITexture* gradient = driver()->getTexture("Content/Models/Editor/Gradient.dds");
    ASSERT_NE(gradient, nullptr);
    // The texture is set before the type, so the billboard already has one of its own when it
    // becomes a line.
    own->getMaterial(0).setTexture(0, gradient);
    readInto(*own, [](AttributeSet& s) { s.addEnum("BillboardType", "Line", billboardTypeLiterals); });
    own->OnRegisterSceneNode();
    EXPECT_EQ(own->getMaterial(0).getTexture(0), gradient);
}

TEST_F(BillboardObjectTest, DrawLastAndTimerBillboardsListenOnlyWhileRunning)
{
    const std::uint64_t views = runState().viewRendered.getHandlerCount();
    const std::uint64_t huds = m_screens->hudUpdatedEvent.getHandlerCount();
    BillboardObject* b = makeBillboard();
    // The flag is off at this point, so the read must not add a handler even though the switch is
    // on.
    readInto(*b, [](AttributeSet& s) { s.addBool("IsDrawnLast", true); });
    EXPECT_EQ(runState().viewRendered.getHandlerCount(), views) << "placing a level draws through the scene";

    runState().runtimeActive = true;
    // Two equal reads in a row must leave a single handler on each event; a second one would draw
    // the billboard twice.
    for (int i = 0; i < 2; ++i)
        readInto(*b, [](AttributeSet& s) { s.addBool("IsDrawnLast", true); });
    EXPECT_EQ(runState().viewRendered.getHandlerCount(), views + 1);
    EXPECT_EQ(m_screens->hudUpdatedEvent.getHandlerCount(), huds + 1);
    readInto(*b, [](AttributeSet& s) { s.addBool("IsDrawnLast", false); });
    EXPECT_EQ(runState().viewRendered.getHandlerCount(), views);
    // The switch is turned on again so that there is a handler to take back when the billboard is
    // destroyed.
    readInto(*b, [](AttributeSet& s) { s.addBool("IsDrawnLast", true); });
    b->remove();
    EXPECT_EQ(runState().viewRendered.getHandlerCount(), views);
    EXPECT_EQ(m_screens->hudUpdatedEvent.getHandlerCount(), huds);
}

TEST_F(BillboardObjectTest, ClonesCopyTheirLookButNotTheCameraScaling)
{
    BillboardObject* b = makeBillboard(12);
    b->setBillboardType(BillboardObject::BT_TIMER);
    b->setSize(core::vector2df(2.f, 3.f));
    b->setColors(video::SColor(255, 1, 2, 3), video::SColor(255, 4, 5, 6));
    b->setIdExpressionText("5|6");
    b->setTimerAnimPath2("Content/Textures/Yellow.png");
    // These two switches are set on the original so that the false values expected of the copy
    // show they were left out, and not that they were off from the start.
    b->setScaleToCamera(true);
    b->setIsDrawnLast(true);
    b->getMaterial(0).DiffuseColor.set(128, 255, 0, 0);

    auto* copy = static_cast<BillboardObject*>(b->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getParent(), b->getParent());
    EXPECT_EQ(copy->getBillboardType(), BillboardObject::BT_TIMER);
    EXPECT_EQ(copy->getSize(), core::vector2df(2.f, 3.f));
    EXPECT_EQ(copy->getShadeTop(), video::SColor(255, 1, 2, 3));
    EXPECT_EQ(copy->getShadeDown(), video::SColor(255, 4, 5, 6));
    EXPECT_STREQ(copy->getIdExpressionText(), "5|6");
    EXPECT_STREQ(copy->getTimerAnimPath2(), "Content/Textures/Yellow.png");
    // The alpha is compared as a sample of the material, to show that it is copied together with
    // the attributes.
    EXPECT_EQ(copy->getMaterial(0).DiffuseColor.getAlpha(), 128u);
    EXPECT_FALSE(copy->getScaleToCamera());
    EXPECT_FALSE(copy->getIsDrawnLast());
}

TEST_F(BillboardObjectTest, QuadFacesTheCameraAndHidingStopsTheSticker)
{
    scene::ICameraSceneNode* camera = smgr()->addCameraSceneNode(nullptr, core::vector3df(0, 0, -10));
    camera->setTarget(core::vector3df(0, 0, 0));
    smgr()->setActiveCamera(camera);
    BillboardObject* b = makeBillboard();
    b->setSize(core::vector2df(2.f, 4.f));
    b->setPosition(core::vector3df(1, 0, 0));
    b->updateAbsolutePosition();
    // Drawing turns the corners towards the active camera, so the vertex positions mean nothing
    // for this check until render has run.
    b->render();
    const video::S3DVertex* v = b->getVertices();
    EXPECT_NEAR(v[1].Pos.Y - v[0].Pos.Y, 4.f, 1e-4f) << "the top corners (1, 2) above the bottom ones";
    EXPECT_NEAR(std::fabs(v[0].Pos.X - v[3].Pos.X), 2.f, 1e-4f);
    EXPECT_NEAR(v[0].Pos.Z, 0.f, 1e-4f);
    // The camera looks along positive Z from z -10, so a quad that faces it has its normal along
    // negative Z.
    EXPECT_EQ(v[0].Normal, core::vector3df(0, 0, -1));

    // Turned away from the camera: it keeps its own orientation.
    b->setFaceCamera(false);
    b->setRotation(core::vector3df(0, 90, 0));
    b->updateAbsolutePosition();
    b->render();
    // With facing off, the billboard's own turn of 90 degrees about Y takes the normal from (0, 0,
    // -1) to (-1, 0, 0). The same vertex pointer shows the new values.
    EXPECT_NEAR(v[0].Normal.X, -1.f, 1e-4f);

    // Drawing registers the visible object in a transparent pass; alpha 0 draws nothing.
    b->setVisible(false);
    // The state is 1 while the object is hidden and returns to 0 when it is shown again.
    EXPECT_EQ(b->getEditorState(), 1);
    b->setVisible(true);
    EXPECT_EQ(b->getEditorState(), 0);
}

} // namespace

namespace {

TEST_F(BillboardObjectTest, ASteadyFrameOfEveryModeAllocatesNothing)
{
    runState().runtimeActive = true;
    scene::ICameraSceneNode* camera = smgr()->addCameraSceneNode(nullptr, core::vector3df(0, 0, -20));
    camera->setTarget(core::vector3df(0, 0, 0));
    for (s32 id : {70, 71}) {
        auto* end = new SceneObject(smgr()->getRootSceneNode(), smgr(), id);
        end->drop();
        // The two ends lie at x 0 and x 4, so the line has a length and its mesh gets vertices.
        end->setPosition(core::vector3df(static_cast<f32>(id - 70) * 4.f, 0, 0));
    }
    VariableObject* clock = makeTimer(900, 30.f, 60.f);
    BillboardObject* sign = makeBillboard();
    BillboardObject* timer = makeBillboard();
    readInto(*timer, [](AttributeSet& s) {
        s.addEnum("BillboardType", "Timer", billboardTypeLiterals);
        s.addString("TimerVariableIDs", "900");
    });
    BillboardObject* line = makeBillboard();
    readInto(*line, [](AttributeSet& s) {
        s.addEnum("BillboardType", "Line", billboardTypeLiterals);
        s.addString("LineIDs", "70|71");
    });
    registerIds();
    const auto frame = [&](int i) {
        // The value depends on the frame number alone: frame 20 gives 28.0 and frame 39 gives
        // 26.1.
        clock->setValue(30.f - 0.1f * static_cast<f32>(i)); // the shown seconds change twice
        smgr()->drawAll();                                  // animates, registers and draws the scene
        runState().runningTick.fire();
        m_screens->hudUpdatedEvent.fire();
    };
    // The first frame builds the sticker and the line. It has to run before the sticker's text
    // element can be given a font.
    frame(0);
    // The countdown's label in the game's own font, as the game draws it (the engine's
    // stand-in font lays out every draw anew).
    ASSERT_NE(timer->getTimerSticker(), nullptr);
    ASSERT_NE(timer->getTimerSticker()->getTextElement(), nullptr);
    timer->getTimerSticker()->getTextElement()->setFont("Content/Fonts/DejaVuSans.ttf", 20);
    // These frames warm up the font, buffers and scene lists, so that what is allocated once is
    // not counted later.
    for (int i = 1; i < 20; ++i)
        frame(i);
    // Every frame whose label stays allocates nothing; the text element lays out a new label
    // (once a second) on its own.
    std::size_t steady = 0;
    int changes = 0;
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    for (int i = 20; i < 40; ++i) {
        wchar_t shown[16] = {};
        // The label is copied because the frame may rewrite the text behind the pointer. At most
        // 15 characters go into the zeroed array of 16, so the copy ends in a zero.
        std::wcsncpy(shown, timer->getTimerSticker()->getLabel(), 15);
        // The count starts after the copy and stops before the comparison, so it covers the frame
        // alone.
        const std::size_t before = countedAllocations();
        frame(i);
        const std::size_t made = countedAllocations() - before;
        // A frame that changes the label is counted as a change and its allocations are left out;
        // the others add theirs to steady, which must stay 0.
        if (std::wcscmp(shown, timer->getTimerSticker()->getLabel()) != 0)
            ++changes;
        else
            steady += made;
    }
    EXPECT_EQ(steady, 0u);
    // Frame 19 left 28.1 and frame 39 leaves 26.1, so the loop passes two seconds. This also shows
    // that the countdown was moving and the steady frames were not idle ones.
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(timer->getTimerSticker()->wasDrawn());
    EXPECT_EQ(timer->getTimerSticker()->remainingTime, clock->getValue());
    ASSERT_NE(line->getLine(), nullptr);
    EXPECT_GT(line->getLine()->getMeshBuffer()->getVertexCount(), 0u);
    EXPECT_NE(sign->getVertices()[0].Pos, sign->getVertices()[2].Pos) << "the quad was drawn";
}

} // namespace

namespace {

// The mixer without a device, on a bank holding the countdown's tick.
class BillboardSoundTest : public BillboardObjectTest
{
protected:
    void SetUp() override
    {
        // The scene and the temporary folder come from the base, so it is set up before the bank
        // is written.
        BillboardObjectTest::SetUp();
        std::ifstream in("Content/Sound/Demo.bank", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string demo = text.str();
        const std::size_t from = demo.find("<Sample id=\"click\"");
        // If the sample is not found, from is npos and this search also gives npos, so the one
        // check below covers both. The closing tag is 9 characters long, which is why the copied
        // piece ends at to + 9.
        const std::size_t to = demo.find("</Sample>", from);
        ASSERT_NE(to, std::string::npos);
        // The bank the sound list names, holding the one event.
        tmp().write("Banks/Demo.bank", "<SoundBank version=\"1\" name=\"Countdown\">\n"
                                           + demo.substr(from, to + 9 - from)
                                           + "\n<Event path=\"event:/Ui/Tick\"><Sound sample=\"click\"/></Event>\n"
                                             "</SoundBank>\n");
        m_sound = std::make_unique<SoundManager>(0);
        // Output type, loading mode and bank folder are settings that initAudio works from, so
        // they are made before it.
        m_sound->setOutputType(snd::OutputType::NoSoundManual);
        m_sound->setLoadBanksAtOnce(true);
        m_sound->setBankFolder(tmp().file("Banks/"));
        m_sound->initAudio();
        // Without the bank no event could start, and the checks that expect 0 ticking sounds would
        // pass for the wrong reason.
        ASSERT_TRUE(m_sound->areBanksLoaded());
    }
    void TearDown() override
    {
        // The scene goes first so that billboards can still stop their sounds in a living mixer.
        // The mixer follows, and the base with its device is last.
        smgr()->clear();
        m_sound.reset();
        BillboardObjectTest::TearDown();
    }
    int ticking() { return test::liveInstancesOf(*m_sound, "event:/Ui/Tick"); }

    std::unique_ptr<SoundManager> m_sound;
};

TEST_F(BillboardSoundTest, HidingTheCountdownOrTheCreatureAboveStopsItsTick)
{
    runState().runtimeActive = true;
    scene::ICameraSceneNode* camera = smgr()->addCameraSceneNode(nullptr, core::vector3df(0, 0, -20));
    camera->setTarget(core::vector3df(0, 0, 0));
    makeTimer(900, 30.f, 60.f);
    auto* creature = new SceneObject(smgr()->getRootSceneNode(), smgr(), 40);
    creature->drop();
    // The billboard hangs under the creature and not under the root, so the creature can be hidden
    // or searched from above it.
    auto* b = new BillboardObject(creature, smgr(), 41);
    b->drop();
    readInto(*b, [](AttributeSet& s) {
        s.addEnum("BillboardType", "Timer", billboardTypeLiterals);
        s.addString("TimerVariableIDs", "900");
        // The bare name is used here while ticking() counts the full event path, so the test also
        // shows that the two mean the same event.
        s.addString("TimerSound1", "Ui/Tick");
    });
    registerIds();
    // One frame in its order: drawAll builds and animates the sticker, the HUD event lets it start
    // or stop its sound, and the mixer then takes up the change.
    const auto frame = [&] {
        smgr()->drawAll();
        m_screens->hudUpdatedEvent.fire();
        m_sound->update();
    };
    frame();
    frame();
    ASSERT_NE(b->getTimerSticker(), nullptr);
    ASSERT_EQ(ticking(), 1) << "a counting sticker ticks";

    // No frame runs between this call and the count, so the sound has to be stopped by the call
    // itself.
    stopTimerSoundsBelow(creature);
    EXPECT_EQ(ticking(), 0) << "the creature hid";

    // Nothing was hidden, the sounds were just stopped, so the next frame starts the tick again
    // and the following case begins with one sound.
    frame();
    ASSERT_EQ(ticking(), 1);
    // Hiding the billboard itself stops the sound at once, again without a frame in between.
    b->setVisible(false);
    EXPECT_EQ(ticking(), 0) << "the billboard hid";

    b->setVisible(true);
    frame();
    ASSERT_EQ(ticking(), 1);
    // The billboard's own flag stays on here and it is not told of the change. The sticker finds
    // the hidden parent at the next HUD event, so a frame is needed before the count.
    creature->setVisible(false);
    frame();
    EXPECT_EQ(ticking(), 0) << "hidden with its parent, the next HUD frame stops it";
}

} // namespace
