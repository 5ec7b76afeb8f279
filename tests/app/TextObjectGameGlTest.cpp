// Texts in the whole game on OpenGL: a bitmap-font sign and a TrueType one put in front of the
// player show in the drawn view, through the game's own render pipeline and materials.
// TEXT_FRAME_BITMAP=/path.png and TEXT_FRAME_TRUETYPE=/path.png write the views, for a look.
#include "FirstPersonGame.h"
#include "objects/TextObject.h"

#include <IImage.h>
#include <ISceneManager.h>
#include <gtest/gtest.h>

namespace {

using namespace irr;

class TextObjectGameGlTest : public test::FirstPersonGameTest
{
protected:
    TextObjectGameGlTest() { m_level = "Content/Levels/PlayerDemo.irr"; }
    // The part of the picture that is plainly red.
    static double redPart(video::IImage* picture)
    {
        const core::dimension2du size = picture->getDimension();
        u32 red = 0;
        for (u32 y = 0; y < size.Height; ++y)
            for (u32 x = 0; x < size.Width; ++x) {
                const video::SColor c = picture->getPixel(x, y);
                red += c.getRed() > 150 && c.getGreen() < 90 && c.getBlue() < 90 ? 1 : 0;
            }
        return static_cast<double>(red) / (size.Width * size.Height);
    }
    TextObject* place(const char* font, const wchar_t* text, const core::vector3df& at)
    {
        auto* object = new TextObject(smgr()->getRootSceneNode(), smgr(), -1);
        object->drop();
        object->setFontPath(font);
        object->setText(text);
        object->setColor(video::SColor(255, 255, 0, 0));
        object->setFaceCamera(true);
        object->setScale(core::vector3df(0.2f, 0.2f, 0.2f));
        object->setPosition(at);
        return object;
    }
};

TEST_F(TextObjectGameGlTest, BothFontsShowInTheView)
{
    // Three metres ahead of the player's start, a little above the eye.
    const core::vector3df eye = playerCamera()->getAbsolutePosition();
    core::vector3df forward(0.0f, 0.0f, 1.0f);
    playerCamera()->getAbsoluteTransformation().rotateVect(forward);
    forward.Y = 0.0f;
    forward.normalize();
    const core::vector3df ahead = eye + forward * 3.0f;
    for (int k = 0; k < 4; ++k) {
        lookAt(ahead);
        steps(2);
    }
    video::IImage* before = shot("TEXT_FRAME_BEFORE");
    ASSERT_NE(before, nullptr);
    const double redBefore = redPart(before);
    before->drop();

    // One at a time, each in red: the view gains red where it shows.
    struct Case
    {
        const char* font;
        const wchar_t* text;
        const char* frame;
    };
    const Case cases[] = {{"Content/Fonts/SignFont.xml", L"EXIT", "TEXT_FRAME_BITMAP"},
                          {"Content/Fonts/DejaVuSans.ttf", L"Exit", "TEXT_FRAME_TRUETYPE"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        TextObject* text = place(c.font, c.text, ahead + core::vector3df(0.0f, 0.3f, 0.0f));
        steps(2);
        video::IImage* after = shot(c.frame);
        ASSERT_NE(after, nullptr);
        EXPECT_GT(redPart(after), redBefore + 0.005);
        after->drop();
        text->remove();
    }
}

} // namespace
