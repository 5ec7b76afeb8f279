// Billboards in the running game: a level's sign, countdown and line are made by the factory,
// built at their first frame and kept up by the game's frames; the animators reach a sign's
// colours and texture coordinates through the hooks start-up fills.
#include "ClassLevelGameTest.h"

#include "animators/AnimatorServices.h"
#include "animators/AnimatorUtils.h"
#include "animators/MaterialAnimators.h"
#include "gui/TimerSticker.h"
#include "objects/BillboardObject.h"
#include "visuals/LaserLine.h"

#include <ISceneManager.h>
#include <ITexture.h>
#include <SMeshBuffer.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace irr;

namespace {

// A sheet whose every frame is its upper right quarter.
class QuarterSheet final : public TextureFrameSource
{
public:
    void load(const c8*) override {}
    void setFrameTime(f32) override {}
    void setFrameRange(s32, s32) override {}
    void setReversed(bool) override {}
    void setLooping(bool) override {}
    void play() override {}
    void stop() override {}
    void rewind() override {}
    void update(f32) override {}
    video::ITexture* getCurrentTexture() const override { return nullptr; }
    core::rectf getCurrentUVRect() const override { return {0.5f, 0.f, 1.f, 0.5f}; }
};

class BillboardGameTest : public test::ClassLevelGameTest
{
protected:
    static std::string node(const std::string& type, const std::string& attributes)
    {
        return "<node type=\"" + type + "\"><attributes>" + attributes + "</attributes></node>\n";
    }
    static BillboardObject* billboard(const char* name) { return dynamic_cast<BillboardObject*>(test::find(name)); }
    // Whole frames, ticked and drawn, until done answers true (at most 200).
    static bool framesUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 200; ++i) {
            game.update();
            game.render();
            if (done())
                return true;
        }
        return false;
    }
};

TEST_F(BillboardGameTest, ALevelsSignCountdownAndLineAreBuiltAndKeptUp)
{
    const std::string level = write(
        "Billboards",
        node("SceneObject", "<string name=\"Name\" value=\"From\" /><int name=\"Id\" value=\"70\" />"
                            "<vector3d name=\"Position\" value=\"-4, 1, 10\" />")
            + node("SceneObject", "<string name=\"Name\" value=\"To\" /><int name=\"Id\" value=\"71\" />"
                                  "<vector3d name=\"Position\" value=\"4, 3, 10\" />")
            + node("VariableObject", "<string name=\"Name\" value=\"Clock\" /><int name=\"Id\" value=\"900\" />"
                                     "<float name=\"VariableValue\" value=\"30\" />"
                                     "<vector2d name=\"VariableRange\" value=\"0, 60\" />")
            + node("BillboardObject", "<string name=\"Name\" value=\"Sign\" /><int name=\"Id\" value=\"60\" />"
                                      "<vector3d name=\"Position\" value=\"0, 2, 10\" />"
                                      "<float name=\"Width\" value=\"2\" /><float name=\"Height\" value=\"3\" />")
            + node("BillboardObject", "<string name=\"Name\" value=\"Countdown\" /><int name=\"Id\" value=\"61\" />"
                                      "<enum name=\"BillboardType\" value=\"Timer\" />"
                                      "<expression name=\"TimerVariableIDs\" value=\"900\" />")
            + node("BillboardObject", "<string name=\"Name\" value=\"Rope\" /><int name=\"Id\" value=\"62\" />"
                                      "<enum name=\"BillboardType\" value=\"Line\" />"
                                      "<expression name=\"LineIDs\" value=\"70|71\" />"));
    enter(level.c_str());
    // A level without a player: the scene is drawn from a plain camera.
    scene::ISceneManager* smgr = game.getSceneManager();
    smgr->setActiveCamera(smgr->addCameraSceneNode(nullptr, core::vector3df(0, 2, 0), core::vector3df(0, 2, 10)));
    BillboardObject* sign = billboard("Sign");
    BillboardObject* countdown = billboard("Countdown");
    BillboardObject* rope = billboard("Rope");
    ASSERT_NE(sign, nullptr) << "the factory makes type 2018";
    ASSERT_NE(countdown, nullptr);
    ASSERT_NE(rope, nullptr);
    ASSERT_TRUE(framesUntil([&] { return rope->getLine() && countdown->getTimerSticker(); }));

    // The sign is drawn: its corners stand around its place, 3 high.
    ASSERT_TRUE(framesUntil([&] { return sign->getVertices()[1].Pos.Y > sign->getVertices()[0].Pos.Y; }));
    EXPECT_NEAR(sign->getVertices()[1].Pos.Y - sign->getVertices()[0].Pos.Y, 3.f, 1e-3f);

    // The countdown follows its variable.
    ASSERT_TRUE(framesUntil([&] { return countdown->getTimerSticker()->remainingTime > 0.f; }));
    EXPECT_EQ(countdown->getTimerSticker()->totalTime, 60.f);

    // The rope runs between the two markers, with the laser texture.
    ASSERT_TRUE(framesUntil([&] { return rope->getLine()->getMeshBuffer()->getVertexCount() > 0; }));
    EXPECT_NEAR(rope->getBoundingBox().MinEdge.X, -4.f, 1e-3f);
    EXPECT_NEAR(rope->getBoundingBox().MaxEdge.Y, 3.f, 1e-3f);
    const video::ITexture* texture = rope->getMaterial(0).getTexture(0);
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(std::string(texture->getName().getPath().c_str()).find("Laser.dds"), std::string::npos);

    // The animators' hooks: a colour on both rows, a frame through the texture coordinates.
    AnimatorServices& animators = animatorServices();
    ASSERT_TRUE(animators.setBillboardColours);
    animators.setBillboardColours(sign, video::SColor(255, 200, 10, 10));
    EXPECT_EQ(sign->getShadeTop(), video::SColor(255, 200, 10, 10));
    EXPECT_EQ(sign->getShadeDown(), video::SColor(255, 200, 10, 10));

    const auto realFrames = animators.createTextureFrames;
    animators.createTextureFrames = [] { return std::make_unique<QuarterSheet>(); };
    auto* animator = new TextureAnimator();
    animator->setAnimationFile("Content/Textures/Demo/Flicker.xml");
    animators.createTextureFrames = realFrames;
    ASSERT_NE(animator->getFrames(), nullptr);
    sign->addAnimator(animator);
    animator->drop();
    animator->animateNode(sign, 0);
    EXPECT_EQ(sign->getUVRect(), core::rectf(0.5f, 0.f, 1.f, 0.5f)) << "the frame lands on the coordinates";
    EXPECT_EQ(sign->getVertices()[2].TCoords, core::vector2df(0.5f, 0.f));

    // The engine utility makes billboards through the factory too.
    SceneObject* made = createBillboard(sign, "Content/Textures/Demo/Glow.dds");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getType(), static_cast<scene::ESCENE_NODE_TYPE>(SOT_BILLBOARD));
    EXPECT_EQ(made->getParent(), sign);
    EXPECT_FALSE(made->getMaterial(0).Lighting);
    ASSERT_NE(made->getMaterial(0).getTexture(0), nullptr);
}

} // namespace
