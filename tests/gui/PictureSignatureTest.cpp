// The summary of what a tree of elements draws: every change a drawing would show changes it,
// a tree left alone keeps it, and what lies under a hidden element does not count.
#include "gui/PictureSignature.h"
#include "GUIFixture.h"
#include "gui/GUIButton.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"

#include <IVideoDriver.h>
#include <gtest/gtest.h>

#include <functional>

using irr::core::recti;

namespace {

// Builds a small tree whose members point at elements owned by their parents. The pointers hold
// good until the next build().
class PictureSignatureTest : public test::GUITest
{
protected:
    void SetUp() override
    {
        GUITest::SetUp();
        m_screen = makeScreen("Page");
        build();
    }
    // A panel with a text in it and a card beside it, in place of those built before.
    void build()
    {
        // The panel is null on the first call, from SetUp. Later calls remove the panel, which
        // takes its text along, and the card, which hangs on the screen and needs its own removal.
        if (m_panel) {
            m_panel->remove();
            m_card->remove();
        }
        m_panel = new GUIImage(env(), m_screen, -1, recti(10, 10, 200, 200));
        // The parent took its own reference in the constructor, so the one from new can go at
        // once.
        m_panel->drop();
        m_text = new GUIFreeTypeText(L"Strawberry", false, env(), m_panel, -1, recti(0, 0, 100, 40));
        m_text->drop();
        m_card = new GUIButton(m_screen, env(), m_screen, -1, recti(0, 50, 60, 110));
        m_card->drop();
    }

    std::uint64_t summary(bool* always = nullptr) const
    {
        // A fresh signature for each call keeps earlier sums out, so two results differ only if
        // the tree does.
        PictureSignature signature;
        addPictureTree(m_screen, signature);
        if (always)
            *always = signature.changesAlways();
        return signature.value();
    }

    GUIScreen* m_screen = nullptr;
    GUIImage* m_panel = nullptr;
    GUIFreeTypeText* m_text = nullptr;
    GUIButton* m_card = nullptr;
};

struct Change
{
    const char* what;
    // The elements come in as arguments because build() replaces them for every case; pointers
    // captured when the table is made would be stale by then.
    std::function<void(GUIImage*, GUIFreeTypeText*, GUIButton*)> make;
};

TEST_F(PictureSignatureTest, EveryChangeADrawingShowsChangesTheSummary)
{
    irr::video::ITexture* texture = device()->getVideoDriver()->addTexture({4, 4}, "PictureSignatureTexture");
    const Change changes[] = {
        {"a colour", [](GUIImage* panel, auto*, auto*) { panel->setColor(0xff102030); }},
        {"a picture", [texture](GUIImage* panel, auto*, auto*) { panel->setImage(texture); }},
        {"an opacity", [](GUIImage* panel, auto*, auto*) { panel->setOpacity(128); }},
        {"a shadow", [](GUIImage* panel, auto*, auto*) { panel->setShadowOffset(4, 4); }},
        {"a turn", [](GUIImage* panel, auto*, auto*) { panel->setRotation(10.0f); }},
        {"a place", [](GUIImage* panel, auto*, auto*) { panel->setRelativePosition(recti(12, 10, 202, 200)); }},
        {"a hidden element", [](GUIImage* panel, auto*, auto*) { panel->setVisible(false); }},
        {"a text", [](auto*, GUIFreeTypeText* text, auto*) { text->setText(L"Sloe"); }},
        {"a text colour", [](auto*, GUIFreeTypeText* text, auto*) { text->setOutlineColour(0xff00ff00); }},
        {"a button state", [](auto*, auto*, GUIButton* card) { card->setState(GUIButtonState::Hovered); }},
        {"a child added",
         [this](auto*, auto*, auto*) {
             auto* child = new GUIImage(env(), m_panel, -1, recti(0, 0, 5, 5));
             child->drop();
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // Rebuilding undoes the change before, so each one has to alter the summary on its own.
        build();
        const std::uint64_t before = summary();
        // Without this check a summary that differed on every call would pass the comparison below
        // for each change.
        EXPECT_EQ(summary(), before) << "a tree left alone keeps its summary";
        change.make(m_panel, m_text, m_card);
        m_screen->updateAbsolutePosition();
        EXPECT_NE(summary(), before);
    }
}

TEST_F(PictureSignatureTest, WhatLiesUnderAHiddenElementDoesNotCount)
{
    m_panel->setVisible(false);
    // Taken after the panel is hidden, since hiding alone already changes the summary.
    const std::uint64_t before = summary();
    m_text->setText(L"Sloe");
    m_text->setColor(0xff00ff00);
    EXPECT_EQ(summary(), before);
}

TEST_F(PictureSignatureTest, AnElementThatDrawsThroughACallbackChangesAlways)
{
    // Starts as true so that the false below proves that summary() wrote the answer.
    bool always = true;
    summary(&always);
    EXPECT_FALSE(always);
    // The callback draws nothing and still counts: its presence is enough, as its drawing cannot
    // be summed up beforehand.
    m_panel->setPreDrawCallback([](GUIImage*) {});
    summary(&always);
    EXPECT_TRUE(always);
}

} // namespace
