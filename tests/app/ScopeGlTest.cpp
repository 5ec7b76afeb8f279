// The scope on Wembick's green, the whole game on OpenGL and driven by keys: the player raises
// the scope by its key, zooms in (the view narrows) and turns to the bun creature: it becomes the
// scan focus with its outline and the name "???" (never scanned). The fire key shows its card
// and the "new" label and records the scan. Once the resident himself is scanned, the
// creature's card carries his remark. The secondary key on the card puts the scope away and
// opens the journal at the creature; after the level is entered again the focus shows the
// creature's name. The lens shows the scope's picture over the view. Every wait is bounded by
// game time.
#include "FirstPersonGame.h"
#include "camera/CameraManager.h"
#include "gameplay/BlorvinObject.h"
#include "gui/ScreenManager.h"
#include "hud/journal/JournalScreen.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "levels/SaveManager.h"
#include "menus/ScopeScreen.h"
#include "physics/PhysicsObject.h"
#include "scene/ClassObject.h"
#include "triggers/ClassVariables.h"

#include <IAttributes.h>
#include <ICameraSceneNode.h>
#include <IFileSystem.h>
#include <IImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

namespace {

using namespace irr;

constexpr const char* kResidentLevel = "Content/Levels/ResidentDemo.irr";
constexpr const char* kCreaturePath = "Content/Definitions/Bugs/Bunlet.xml";
constexpr const char* kResidentPath = "Content/Definitions/Blorvins/Wembick.xml";
constexpr const char* kJournalItem = "Content/Definitions/Tools/Journal.xml";
constexpr EKEY_CODE kScopeKey = KEY_KEY_R;  // "Scope UI"
constexpr EKEY_CODE kFireKey = KEY_KEY_B;   // "Fire Scope"
constexpr EKEY_CODE kJournalKey = KEY_KEY_K; // "Scope Secondary"
constexpr EKEY_CODE kZoomInKey = KEY_PLUS;   // "Scope Zoom In"
constexpr EKEY_CODE kBackKey = KEY_BACK;     // "Menu Back"

class ScopeGlTest : public test::FirstPersonGameTest
{
protected:
    ScopeGlTest() { m_level = kResidentLevel; }

    static SaveManager* saves() { return game.getSaveManager(); }
    static ScopeScreen* scope() { return ScopeScreen::getInstance(); }
    static float viewFov() { return CameraManager::forPlayer(0)->getMainCameraNode()->getFOV(); }
    static std::string definitionOf(SceneObject* object)
    {
        return object ? std::string(object->getDefinitionPath().c_str()) : std::string();
    }
    static std::wstring textOf(const GUIFreeTypeText* text)
    {
        return text && text->getText() ? std::wstring(text->getText()) : std::wstring();
    }
    // The pickable physics object of the level whose class names the definition.
    static PhysicsObject* pickableOf(const char* definition)
    {
        for (ClassObject* cls : ClassObject::getLiveClasses())
            for (scene::ISceneNode* child : cls->getChildren()) {
                std::vector<scene::ISceneNode*> pending{child};
                while (!pending.empty()) {
                    scene::ISceneNode* node = pending.back();
                    pending.pop_back();
                    auto* physics = dynamic_cast<PhysicsObject*>(node);
                    if (physics && physics->getIsPickable() && definitionOf(physics) == definition)
                        return physics;
                    for (scene::ISceneNode* inner : node->getChildren())
                        pending.push_back(inner);
                }
            }
        return nullptr;
    }

    // The outline is drawn on the focus or, for a volume riding on a character, on the
    // character it belongs to.
    static bool outlined(PhysicsObject* focus)
    {
        for (PhysicsObject* object : {focus, focus ? focus->getPhysicsParent() : nullptr}) {
            if (!object)
                continue;
            io::IAttributes* attributes = game.getDevice()->getFileSystem()->createEmptyAttributes();
            object->serializeAttributes(attributes);
            const bool on = attributes->existsAttribute("OutlineColor")
                            && (attributes->getAttributeAsColor("OutlineColor").color & 0x00FFFFFFu) != 0;
            attributes->drop();
            if (on)
                return true;
        }
        return false;
    }

    void press(EKEY_CODE key)
    {
        postKey(key, true);
        steps(2);
        postKey(key, false);
        steps(2);
    }
    static ClassObject* scopeClass() { return ClassObject::findClassObjectByName(ScopeScreen::kClassPath); }
    static bool scopeBodyShown()
    {
        SceneObject* body = scopeClass() ? scopeClass()->findChildById(ScopeScreen::kModelId, 0) : nullptr;
        return body && body->isVisible();
    }
    // The scope key raises the scope (its class's sequence shows the body and sets "ScopeUp");
    // its opening ends.
    void raiseScope()
    {
        ASSERT_NE(scopeClass(), nullptr) << "the player carries the scope class";
        ASSERT_FALSE(scopeBodyShown()) << "the scope body waits hidden";
        press(kScopeKey);
        stepUntil([] { return scope() != nullptr; }, 2.0);
        seconds(0.6);
        EXPECT_EQ(getVariableFloat(scopeClass(), "ScopeUp"), 1.0f) << "the raise sequence ran";
        EXPECT_TRUE(scopeBodyShown());
        ASSERT_NE(scope(), nullptr) << "the scope key raises the scope and makes its screen";
        ASSERT_TRUE(stepUntil([] { return scope() && scope()->isScopeActive(); }, 3.0)) << "the scope comes on";
        seconds(1.0);
    }
    // Keeps the view on the object until the scope takes it as its scan focus.
    bool aimAt(const char* definition)
    {
        PhysicsObject* target = pickableOf(definition);
        EXPECT_NE(target, nullptr) << "a pickable object of " << definition << " is in the level";
        if (!target)
            return false;
        return stepUntil(
            [&] {
                lookAt(target->getTransformedBoundingBox().getCenter());
                return scope() && definitionOf(scope()->getScanFocus()) == definition;
            },
            5.0);
    }
    // Fires at the focus; the card of the definition shows.
    bool fire(const char* definition)
    {
        press(kFireKey);
        return stepUntil([&] { return scope() && definitionOf(scope()->getCardTarget()) == definition; }, 2.0);
    }
    // Back on a card closes only the card.
    void closeCard()
    {
        press(kBackKey);
        EXPECT_TRUE(stepUntil([] { return scope() && !scope()->getCardTarget(); }, 2.0)) << "the card closes";
        EXPECT_NE(scope(), nullptr) << "the scope stays up";
        seconds(0.5);
    }

    // The part of sampled pixels that differ between two pictures of one size.
    static double differingPart(video::IImage* a, video::IImage* b)
    {
        const core::dimension2du size = a->getDimension();
        int differ = 0, all = 0;
        for (u32 y = 0; y < size.Height; y += 3)
            for (u32 x = 0; x < size.Width; x += 3) {
                const video::SColor p = a->getPixel(x, y), q = b->getPixel(x, y);
                const int d = std::max({std::abs(static_cast<int>(p.getRed()) - static_cast<int>(q.getRed())),
                                        std::abs(static_cast<int>(p.getGreen()) - static_cast<int>(q.getGreen())),
                                        std::abs(static_cast<int>(p.getBlue()) - static_cast<int>(q.getBlue()))});
                differ += d > 24 ? 1 : 0;
                ++all;
            }
        return all ? static_cast<double>(differ) / all : 0.0;
    }
    // The largest share of sampled pixels that fall into one colour bucket.
    static double mostCommonPart(video::IImage* picture)
    {
        const core::dimension2du size = picture->getDimension();
        std::map<u32, int> buckets;
        int samples = 0, most = 0;
        for (u32 y = 0; y < size.Height; y += 4)
            for (u32 x = 0; x < size.Width; x += 4) {
                const video::SColor c = picture->getPixel(x, y);
                most = std::max(most, ++buckets[(c.getRed() >> 4) << 8 | (c.getGreen() >> 4) << 4 | (c.getBlue() >> 4)]);
                ++samples;
            }
        return samples ? static_cast<double>(most) / samples : 1.0;
    }
    // The lens shows the scope's own picture: the view with the lens differs from the same view
    // with the lens hidden, and is no flat sheet of one colour. The frame is written beside the
    // test program for a look.
    void probeLens()
    {
        ASSERT_NE(scopeClass(), nullptr);
        auto* lens = dynamic_cast<PhysicsObject*>(scopeClass()->findChildById(ScopeScreen::kLensId, 0));
        ASSERT_NE(lens, nullptr) << "the scope class has its lens";
        video::IImage* withLens = shot("SCOPE_FRAME");
        ASSERT_NE(withLens, nullptr);
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
        if (!error)
            game.getVideoDriver()->writeImageToFile(withLens, (folder / "ScopeLens.png").string().c_str());
        lens->setVisible(false);
        video::IImage* withoutLens = shot("SCOPE_FRAME_BARE");
        lens->setVisible(true);
        ASSERT_NE(withoutLens, nullptr);
        EXPECT_GT(differingPart(withLens, withoutLens), 0.01) << "the lens adds the scope's picture to the view";
        EXPECT_LT(mostCommonPart(withLens), 0.6) << "the lens does not cover the view in one colour";
        withLens->drop();
        withoutLens->drop();
    }
};

TEST_F(ScopeGlTest, RaisesZoomsScansRecordsRemarksAndOpensTheJournal)
{
    // The first visit puts buns of the creature in the pack, which counts as knowing it: forget
    // that, so that the scope's scan is the first.
    ASSERT_TRUE(stepUntil([] { return saves()->getInventoryCount(kCreaturePath) == 3; }, 2.0));
    saves()->setScanned(kCreaturePath, false);
    ASSERT_FALSE(saves()->isScanned(kResidentPath));
    saves()->addInventoryCount(kJournalItem, 1);
    ASSERT_NE(pickableOf(kCreaturePath), nullptr) << "the creature is a pickable object with a definition";
    ASSERT_NE(pickableOf(kResidentPath), nullptr) << "the resident is a pickable object with a definition";

    // Raised by its key: the one screen, on.
    const float defaultFov = viewFov();
    raiseScope();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(scope()->isScopeActive());
    EXPECT_FALSE(saves()->isSavingEnabled()) << "no saving through the scope";
    probeLens();

    // Zooming in narrows the view.
    const float openFov = viewFov();
    EXPECT_LT(openFov, defaultFov) << "the scope narrows the view";
    postKey(kZoomInKey, true);
    seconds(1.0);
    postKey(kZoomInKey, false);
    seconds(0.5);
    EXPECT_LT(viewFov(), openFov - 0.01f) << "the zoom key narrows the view further";

    // The creature, never scanned: outlined and nameless. Fired at: its card, the "new" label
    // and the record.
    ASSERT_TRUE(aimAt(kCreaturePath)) << "the creature becomes the scan focus";
    auto* focus = dynamic_cast<PhysicsObject*>(scope()->getScanFocus());
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(outlined(focus)) << "the focus is outlined";
    EXPECT_EQ(textOf(scope()->getFocusNameLabel()), L"???");
    ASSERT_TRUE(fire(kCreaturePath)) << "the fire key shows the creature's card";
    EXPECT_TRUE(scope()->getNewScanLabel() && scope()->getNewScanLabel()->isVisible()) << "a first scan is news";
    EXPECT_TRUE(saves()->isScanned(kCreaturePath));
    EXPECT_EQ(scope()->getLines().size(), 1u) << "no remark of a resident not scanned yet";
    closeCard();

    // The resident scanned, the creature's card carries his remark.
    ASSERT_TRUE(aimAt(kResidentPath)) << "the resident becomes the scan focus";
    ASSERT_TRUE(fire(kResidentPath));
    EXPECT_TRUE(saves()->isScanned(kResidentPath));
    closeCard();
    ASSERT_TRUE(aimAt(kCreaturePath));
    ASSERT_TRUE(fire(kCreaturePath));
    ASSERT_GT(scope()->getLines().size(), 1u) << "the scanned resident's remark joins the card";
    EXPECT_NE(scope()->getLines()[1].text.find(L"breakfast"), std::wstring::npos);

    // The secondary key on the card: the scope goes away and the journal opens at the creature.
    press(kJournalKey);
    EXPECT_TRUE(stepUntil([] { return scope() == nullptr || !scope()->isScopeActive(); }, 4.0))
        << "the scope is put away";
    EXPECT_TRUE(stepUntil([] { return game.getLevelManager()->isSaveQueued(); }, 1.0))
        << "switched off after a first scan, the scope queues the save it could not make";
    EXPECT_TRUE(stepUntil([] { return scope() == nullptr; }, 4.0)) << "the screen goes";
    EXPECT_EQ(getVariableFloat(scopeClass(), "ScopeUp"), 0.0f) << "the lower sequence ran";
    EXPECT_FALSE(scopeBodyShown());
    ASSERT_TRUE(stepUntil([] { return ScreenManager::getInstance()->hasJournalScreen(); }, 4.0))
        << "the journal opens";
    EXPECT_EQ(JournalScreen::lastTab, journalTabForDefinitionPath(kCreaturePath)) << "at the creature's tab";
    ScreenManager::getInstance()->requestJournalClose();
    ASSERT_TRUE(stepUntil([] { return !ScreenManager::getInstance()->hasJournalScreen(); }, 4.0));

    // The level entered again once the save is written: the scanned creature shows its name.
    EXPECT_TRUE(stepUntil([] { return !game.getLevelManager()->isSaveQueued(); }, 10.0)) << "the save is written";
    ASSERT_EQ(game.getLevelManager()->getLoadingScreen()->queueLevelChange(nullptr, m_level, true, false), 0);
    steps(2);
    ASSERT_TRUE(stepUntil([this] { return settled(); }, 30.0)) << "the level loads again";
    ASSERT_TRUE(stepUntil([] { return player() && player()->hasLinkedPrefab(); }, 5.0));
    seconds(1.0);
    EXPECT_TRUE(saves()->isScanned(kCreaturePath)) << "the scan is kept";
    raiseScope();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(aimAt(kCreaturePath));
    EXPECT_EQ(textOf(scope()->getFocusNameLabel()), L"Bunlet") << "a scanned focus shows its name";
}

} // namespace
