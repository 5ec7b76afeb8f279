// The HUD's capture card: a banner with the creature's name, a tilted photograph with its
// sticker and doodles, and the sticker's copy flying into the pack.
#include "hud/GUIHud.h"

#include "content/scene/DefinitionCache.h"
#include "core/attributes/AttributeSet.h"
#include "core/util/FileUtils.h"
#include "core/util/ScreenUtils.h"
#include "gameplay/QuestManager.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/GUITween.h"
#include "gui/GUITweenCallbacks.h"
#include "hud/HudInternal.h"
#include "hud/HudTweens.h"
#include "levels/SaveManager.h"
#include "scene/SceneServices.h"

#include <IGUIEnvironment.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

using namespace irr;
using namespace hudinternal;
using core::recti;
using video::SColor;

namespace {

constexpr const char* kFreshBanner = "Content/Screens/NewZorb/NewZorb_Fresh.dds";
constexpr const char* kExistingBanner = "Content/Screens/NewZorb/NewZorb_Existing.dds";
constexpr const char* kPolaroid = "Content/Screens/NewZorb/Polaroid.dds";
constexpr const char* kPolaroidBackground = "Content/Screens/NewZorb/PolaroidBG.dds";
constexpr const char* kHeaderDoodle = "Content/Screens/Inventory/DoodlesHeader.dds";
constexpr const char* kStarDoodle = "Content/Screens/NewZorb/DoodleStar.dds";
constexpr const char* kSmallStarDoodle = "Content/Screens/NewZorb/DoodleStarSmall.dds";
// showCaptureCard appends the level's file name and ".dds" directly to this folder, so the value
// has to keep its final slash.
constexpr const char* kBlurredFolder = "Content/Screens/Journal/LevelsBlurred/";
constexpr const char* kBlurredFallback = "Content/Screens/Journal/LevelsBlurred/Forest_Inner.dds";
constexpr const char* kCreatureCategory = "Munchkits";
// The range of accepted changes is 1 to 89 inclusive; for 0, a negative number or 90 and above,
// showCaptureCard returns before touching the card.
constexpr s32 kMaxCardChange = 89;
constexpr s32 kFreshSound = 18;
constexpr s32 kExistingSound = 17;
constexpr float kScreenCopyStrength = 2.0f;
// Irrlicht's alpha-channel transparency, the existing look's doodle material.
constexpr video::E_MATERIAL_TYPE kPlainDoodleMaterial = video::EMT_TRANSPARENT_ALPHA_CHANNEL;

// The two looks of the card.
struct CardLook
{
    const char* banner;
    // Colours are written as 0xAARRGGBB, the order SColor takes from a single u32, so the leading
    // FF is what makes them opaque.
    u32 nameOutline;
    u32 nameShadow;
    // Language string id of the label. If the lookup gives null or an empty text, showCaptureCard
    // uses string 405 instead.
    s32 labelString;
    u32 labelColour;
    u32 headerColour;
    // Also picks the stars' colour: yellow when they are shown, white when they are hidden.
    bool starsShown;
    bool photoBackgroundShown;
    // Times the whole exit, counted from the moment the card is shown. At this delay the sticker
    // vanishes and the holder's slide begins; the flying copy starts 1.0 later. With 4.0 the slide
    // runs from 4.0 to 4.5 and the flight from 5.0 to 6.0.
    float leaveDelay;
    s32 sound;
};

constexpr CardLook kFreshLook{kFreshBanner,     0xFFF69242, 0xFFDB7512, 430,  0xFFDB7512,
                              HudColor::Yellow, true,       true,       4.0f, kFreshSound};
// The shorter delay moves the whole exit forward: slide from 3.0 to 3.5, flight from 4.0 to 5.0.
constexpr CardLook kExistingLook{kExistingBanner, 0xFF2986BC, 0xFF0D4C85, 431,  0xFF2986BC,
                                 HudColor::White, false,      false,      3.0f, kExistingSound};

// A picture of the card: stretched, unclipped by its parent, not a pointer target.
GUIImage* makeCardImage(gui::IGUIEnvironment* env, gui::IGUIElement* parent, const char* name, const recti& rect,
                        const char* texture)
{
    GUIImage* image = makeHudImage(env, parent, name, rect);
    // Several pieces lie outside their parent, such as the header doodle at x 470 on a photograph
    // 250 wide, and would be cut away if they were clipped.
    image->setNotClipped(true);
    image->setPointerInteractive(false);
    if (texture)
        image->setTexturePath(texture);
    return image;
}

GUIFreeTypeText* makeCardText(gui::IGUIEnvironment* env, gui::IGUIElement* parent, const char* name, const recti& rect)
{
    GUIFreeTypeText* text = makeHudText(env, parent, name, rect);
    text->setNotClipped(true);
    text->setPointerInteractive(false);
    text->setWordWrap(false);
    text->setTextAlignment(gui::EGUIA_CENTER, gui::EGUIA_CENTER);
    return text;
}

// The path of a definition's picture when it follows the content-path rule; a refused path
// is reported once and answers empty from then on.
std::string allowedPicture(const core::stringc& path, const char* definitionPath, const char* attribute)
{
    // Shared by all callers while the program runs and keyed by the path alone: a path refused for
    // one definition or attribute answers empty for the others too, without a second check.
    static std::set<std::string> refused;
    if (path.empty() || refused.count(path.c_str()) != 0)
        return {};
    if (!isAllowedContentPath(path.c_str(), definitionPath, attribute)) {
        refused.insert(path.c_str());
        return {};
    }
    return path.c_str();
}

// The element's texture from the video driver's cache; null when the path names nothing.
video::ITexture* cardTexture(gui::IGUIEnvironment* env, const std::string& path)
{
    return findOrLoadTexture(env, path);
}

bool isUserLevel()
{
    // The service is an optional hook. When it is not set the level counts as not user-made, so
    // captures are marked and saved.
    const auto& userLevel = sceneServices().isUserLevel;
    return userLevel && userLevel();
}

// Alpha 0 now, then the shared fade-in after the delay.
void fadeIn(GUIImage* element, float duration, float delay)
{
    if (!element)
        return;
    // Text has its own alpha setter, and a text element also arrives here as a GUIImage pointer,
    // so the text class has to be tested before the plain branch.
    if (auto* text = dynamic_cast<GUIFreeTypeText*>(element))
        text->setTextAlpha(0);
    else
        element->setAlpha(0);
    if (GUITween* tween = GUITween::create("onFadeIn", element, fadeInColorTween, duration))
        tween->setStartDelay(delay);
}

// Holds an element for a deferred step that may outlive it in the GUI tree.
struct HeldElement
{
    // Takes one Irrlicht reference, which the destructor gives back, so the pointer stays valid
    // even if the tree has let the element go. The element must not be null.
    explicit HeldElement(gui::IGUIElement* held) : element(held) { element->grab(); }
    ~HeldElement() { element->drop(); }
    // A copy would drop the same reference twice, so the hold is shared through a shared_ptr
    // instead.
    HeldElement(const HeldElement&) = delete;
    HeldElement& operator=(const HeldElement&) = delete;
    gui::IGUIElement* element;
};

// Takes the element out of the GUI at its parent's next animator walk, which runs before the
// parent walks its children: never while the element's own animators still run.
void removeAfterFlight(GUIImage* element)
{
    auto* parent = dynamic_cast<GUIImage*>(element->getParent());
    if (!parent)
        return;
    auto held = std::make_shared<HeldElement>(element);
    GUITween::create(
        "", parent,
        [held](GUITween*) {
            // The element may have left the tree by some other way before the tween runs; the hold
            // keeps it alive for this test, and the removal is then skipped.
            if (held->element->getParent())
                held->element->remove();
        },
        0.0f);
}

} // namespace

// Builds the card as a hidden tree. The holder carries banner, photograph, sticker and label; the
// name sits on the banner and the doodles on the photograph. Siblings are drawn in the order they
// are added, so the sticker is made after the photograph to lie on top of it. showCaptureCard
// reuses these elements and takes a non-null holder as the sign that the others exist.
void GUIHud::buildCaptureCard()
{
    gui::IGUIEnvironment* env = Environment;
    const recti area = getRelativePosition();
    // Every number of the 1080-line layout is scaled on its own.
    auto box = [this](s32 width, s32 height, s32 x, s32 y) {
        // Scales the size alone. The position has to arrive already scaled, or the piece lands in
        // the wrong place at other resolutions.
        return recti(x, y, x + scaled(width), y + scaled(height));
    };

    const s32 holderW = scaled(1024);
    const s32 holderH = scaled(512);
    // A quarter of the way down, which centres the holder in the upper half of the HUD.
    const core::position2di centre(area.getWidth() / 2, area.getHeight() / 4);
    // The far edges are the near edge plus the full size, not the centre plus half. An odd width
    // of 683 halves to 341, and twice 341 would lose a pixel.
    m_captureHolder = makeCardImage(env, this, "BugCaptureHolder",
                                    recti(centre.X - holderW / 2, centre.Y - holderH / 2,
                                          centre.X - holderW / 2 + holderW, centre.Y - holderH / 2 + holderH),
                                    nullptr);
    m_captureHolder->setVisible(false);
    // showCaptureCard goes back to the stored base rectangles before it starts its tweens, so
    // store them while the element still has its built position.
    m_captureHolder->storeBaseRect();

    m_captureBanner = makeCardImage(env, m_captureHolder, "BugCaptureBackground",
                                    box(512, 128, scaled(180) + scaled(200), scaled(100) + scaled(135)), kFreshBanner);
    m_captureBanner->storeBaseRect();

    m_captureName =
        makeCardText(env, m_captureBanner, "BugCaptureName", recti(scaled(65), scaled(25), scaled(485), scaled(85)));
    m_captureName->setColor(SColor(HudColor::White));
    m_captureName->setOutlineThickness(6);
    m_captureName->setOutlineColour(SColor(0xFF62A7CF));
    m_captureName->setShadowOffset(0, scaled(12));
    m_captureName->setTextShadowColour(SColor(0xFF0D4C85));
    m_captureName->setFitWidth(0.95f, 0, 0.1f);
    m_captureName->setFitHeight(1.0f, 0, 0.1f);
    m_captureName->setOverrideFont(getNamedFont("CharacterLarge"));
    m_captureName->storeBaseRect();

    m_capturePhoto = makeCardImage(env, m_captureHolder, "BugCaptureBackground",
                                   box(250, 250, scaled(180), scaled(100) + scaled(50)), kPolaroid);
    m_capturePhoto->setRotation(-10.0f);

    const recti photoSize(0, 0, m_capturePhoto->getRelativePosition().getWidth(),
                          m_capturePhoto->getRelativePosition().getHeight());
    // The picture area leaves a 7.5% border on each side. For a photograph 250 wide that is 18.75,
    // cut to 18, which leaves 214 for the picture.
    const s32 insetX = static_cast<s32>(static_cast<float>(photoSize.getWidth()) * 0.075f);
    const s32 insetY = static_cast<s32>(static_cast<float>(photoSize.getHeight()) * 0.075f);
    m_capturePhotoArea =
        makeCardImage(env, m_capturePhoto, "BugCaptureBackground",
                      recti(insetX, insetY, photoSize.getWidth() - insetX, photoSize.getHeight() - insetY), nullptr);
    m_capturePhotoArea->setRotation(-10.0f);

    const recti& areaRect = m_capturePhotoArea->getRelativePosition();
    m_capturePhotoBackground =
        makeCardImage(env, m_capturePhotoArea, "BugCaptureBackground",
                      recti(0, 0, areaRect.getWidth(), areaRect.getHeight()), kPolaroidBackground);
    m_capturePhotoBackground->setRotation(-10.0f);

    struct Doodle
    {
        // Sizes and offsets are unscaled layout units relative to the photograph's corner;
        // makeDoodle scales them.
        const char* name;
        const char* texture;
        s32 width, height, x, y;
        float rotation;
    };
    const Doodle headers[2] = {{"BugCaptureBackground", kHeaderDoodle, 100, 40, -70, 160, -110.0f},
                               {"BugCaptureBackground", kHeaderDoodle, 80, 32, 470, 60, 70.0f}};
    const Doodle stars[2] = {{"StarDoodle", kStarDoodle, 80, 80, -70, 0, 0.0f},
                             {"StarDoodle", kSmallStarDoodle, 30, 30, 700, 180, 0.0f}};
    auto makeDoodle = [&](const Doodle& d) {
        GUIImage* image =
            makeCardImage(env, m_capturePhoto, d.name, box(d.width, d.height, scaled(d.x), scaled(d.y)), d.texture);
        image->setRotation(d.rotation);
        image->useScreenCopyTexture(kScreenCopyStrength);
        return image;
    };
    for (int i = 0; i < 2; ++i)
        m_captureHeaderDoodles[i] = makeDoodle(headers[i]);
    for (int i = 0; i < 2; ++i)
        m_captureStarDoodles[i] = makeDoodle(stars[i]);

    // The sticker is a child of the holder, so it is placed from the photograph's rectangle in
    // holder coordinates. At full scale the photograph spans 180 to 430 across, its centre is 305
    // and the sticker runs from 205 to 405.
    const core::position2di photoCentre = m_capturePhoto->getRelativePosition().getCenter();
    const s32 sticker = scaled(200);
    m_captureSticker =
        makeCardImage(env, m_captureHolder, "BugCaptureImage",
                      recti(photoCentre.X - sticker / 2, photoCentre.Y - sticker / 2,
                            photoCentre.X - sticker / 2 + sticker, photoCentre.Y - sticker / 2 + sticker),
                      nullptr);
    m_captureSticker->storeBaseRect();

    const s32 half = holderH / 2;
    // At full scale this comes to 370 to 770 across and 211 to 271 down, measured in the holder.
    m_captureLabel =
        makeCardText(env, m_captureHolder, "BugCaptureNew",
                     recti(scaled(300) - scaled(110) + scaled(180), half - scaled(90) - scaled(55) + scaled(100),
                           scaled(700) - scaled(110) + scaled(180), half - scaled(30) - scaled(55) + scaled(100)));
    m_captureLabel->setOutlineColour(SColor(HudColor::White));
    m_captureLabel->setTextShadowColour(SColor(0));
    m_captureLabel->setOutlineThickness(4);
    m_captureLabel->setTextScale(0.8f);
    m_captureLabel->setOverrideFont(getNamedFont("CharacterMedium"));
    m_captureLabel->setFitWidth(0.8f, 0);
    m_captureLabel->setText(languageString(1102));
}

// Fills the card and starts its tweens for one capture. The tests that can refuse come first, so a
// call that is turned away changes neither the card nor the save. After them the order matters:
// base rectangles go back before positions are measured, and the quests and the save request come
// after the capture is marked.
void GUIHud::showCaptureCard(const char* definitionPath, s32 change, s32 count)
{
    (void)count; // the new count; the card speaks of the number added
    if (!m_captureHolder || !definitionPath || !*definitionPath || change < 1 || change > kMaxCardChange)
        return;
    LevelManager* levels = hudLevels();
    DefinitionCache* cache = levels ? levels->getDefinitionCache() : nullptr;
    Definition* definition = cache ? cache->get(definitionPath) : nullptr;
    AttributeSet* attributes = definition ? definition->attributes : nullptr;
    if (!attributes || attributes->getAttributeAsString("Category") != kCreatureCategory)
        return;

    // A change of 1 reads the singular name, 2 to 89 the plural.
    const core::stringw name = attributes->getAttributeAsStringW(change == 1 ? "FirstName" : "PluralName");
    const std::string stickerPath =
        allowedPicture(attributes->getAttributeAsString("StickerPath"), definitionPath, "StickerPath");
    m_captureSticker->setImage(cardTexture(Environment, stickerPath));

    m_captureHolder->setVisible(true);
    m_captureName->restoreBaseRect();

    // The level's blurred picture, or the forest's.
    video::ITexture* blurred = nullptr;
    if (levels) {
        core::stringc levelName = levels->getLevelFileName();
        // Cuts the ending in any letter case, so "Meadow.irr" becomes "Meadow" and the picture
        // "Meadow.dds". The size test comes first because the subtraction is unsigned and would
        // wrap for a name shorter than four characters.
        if (levelName.size() >= 4 && levelName.subString(levelName.size() - 4, 4).equals_ignore_case(".irr"))
            levelName = levelName.subString(0, levelName.size() - 4);
        const std::string path = allowedPicture(core::stringc(kBlurredFolder) + levelName + ".dds", levelName.c_str(),
                                                "blurred level picture");
        blurred = cardTexture(Environment, path);
    }
    // Covers a missing level manager, a refused path and a level that has no blurred picture.
    if (!blurred)
        blurred = cardTexture(Environment, kBlurredFallback);
    m_capturePhotoArea->setImage(blurred);

    // Fresh is read before the mark below.
    SaveManager* saves = hudSaves();
    // Without a save manager nothing counts as captured yet, so the fresh look is used.
    const bool fresh = !(saves && saves->isCaptured(definitionPath));
    const CardLook& look = fresh ? kFreshLook : kExistingLook;
    m_captureBanner->setTexturePath(look.banner);

    // A user-made level shows the card but marks, checks and saves nothing.
    const bool userLevel = isUserLevel();
    if (!userLevel) {
        if (saves)
            saves->setCaptured(definitionPath);
        // Runs after setCaptured so that the checks can take the new capture into account.
        if (sceneServices().rerunChallengeChecks)
            sceneServices().rerunChallengeChecks(0);
    }

    m_captureName->setOverrideFont(getNamedFont("CharacterLarge"));
    m_captureName->setUpperCase(true);
    m_captureName->setText(name.c_str());

    // The slide of an earlier showing may have moved the holder. It has to be home before the
    // flight's starting rectangle is measured further down.
    m_captureHolder->restoreBaseRect();
    const float leaveDelay = look.leaveDelay;
    m_captureSticker->setAlpha(255);

    if (GUITween* slide = GUITween::create("onSlideOffScreen", m_captureHolder, slideUpTween, 0.5f))
        slide->setStartDelay(leaveDelay);
    // Lasts exactly as long as the card's stay plus its slide: 4.5 for the fresh look, 3.5 for the
    // existing one.
    GUITween::create("onAnimAlert", m_captureHolder, hud::animAlertTween, leaveDelay + 0.5f);

    fadeIn(m_captureBanner, 0.2f, 0.0f);

    // The sticker's copy that flies into the pack.
    m_captureSticker->restoreBaseRect();
    const core::position2di origin = getAbsolutePosition().UpperLeftCorner;
    const recti travelRect = m_captureSticker->getAbsolutePosition() - origin;
    GUIImage* travel = makeCardImage(Environment, this, "BugCaptureImageTravel", travelRect, nullptr);
    if (GUITween* flight = GUITween::create("onTravelImage", travel, &GUIHud::flyToInventory, 1.0f)) {
        flight->setStartDelay(leaveDelay + 1.0f);
        // The path travels as the tween's text because flyToInventory loads the picture itself;
        // the copy is created without one.
        flight->setText(stickerPath);
    }

    // A fade of zero length, so the sticker disappears in one step as the slide begins.
    if (GUITween* hide = GUITween::create("onFadeOut", m_captureSticker, fadeOutColorTween, 0.0f))
        hide->setStartDelay(leaveDelay);
    if (GUITween* grow = GUITween::create("onScaleIn", m_captureSticker, bounceGrowTween, 0.4f))
        grow->setStartDelay(0.2f);
    m_captureSticker->clearRect();

    // The look.
    m_captureLabel->setText(L"");
    m_captureName->setOutlineColour(SColor(look.nameOutline));
    m_captureName->setTextShadowColour(SColor(look.nameShadow));
    const wchar_t* label = languageString(look.labelString);
    m_captureLabel->setText(label && *label ? label : languageString(405));
    m_captureLabel->setColor(SColor(look.labelColour));
    const s32 shaderMaterial = GUIImage::builtInShaderMaterial(1);
    // The shader material is for the fresh look alone, and a negative index means there is none to
    // use; both other cases take the plain transparent material.
    const video::E_MATERIAL_TYPE headerMaterial =
        fresh && shaderMaterial >= 0 ? static_cast<video::E_MATERIAL_TYPE>(shaderMaterial) : kPlainDoodleMaterial;
    for (GUIImage* doodle : m_captureHeaderDoodles) {
        doodle->setColor(SColor(look.headerColour));
        doodle->setMaterialType(headerMaterial);
        doodle->setForceQuad(true);
    }
    for (GUIImage* star : m_captureStarDoodles) {
        star->setVisible(look.starsShown);
        star->setColor(SColor(look.starsShown ? HudColor::Yellow : HudColor::White));
    }
    m_capturePhotoBackground->setVisible(look.photoBackgroundShown);
    const recti& labelRect = m_captureLabel->getRelativePosition();
    // The label is measured in the holder but the doodle in the photograph, whose left edge is at
    // 180. At full scale a text 200 wide centred on 570 ends at 670; the doodle gets 570 + 100 -
    // 110 = 560, which is 740 in the holder. This needs the text already set and its scale not yet
    // zeroed.
    m_captureHeaderDoodles[1]->setPositionX(labelRect.getCenter().X + m_captureLabel->getScaledTextWidth() / 2
                                            - scaled(110));

    fadeIn(m_captureName, 0.2f, 0.0f);
    fadeIn(m_captureHeaderDoodles[0], 0.4f, 0.3f);
    fadeIn(m_captureHeaderDoodles[1], 0.4f, 1.0f);
    for (GUIImage* star : m_captureStarDoodles)
        fadeIn(star, 0.4f, 0.6f);

    // Read before the scale is set to 0 below, because slot 0 hands the pop the size it grows to.
    const float labelScale = m_captureLabel->getTextScale();
    if (GUITween* pop = GUITween::create("onScaleIn", m_captureLabel, bounceScaleTween, 0.6f)) {
        pop->setStartDelay(0.5f);
        pop->setValue(0, labelScale);
    }
    m_captureLabel->setTextScale(0.0f);

    playUISound(look.sound);

    if (GUITween* cry =
            GUITween::create("onBugCry", m_captureHolder, hud::bugCryTween, fresh ? m_newCryWaitTime : m_cryWaitTime)) {
        const core::stringc cryEvent = attributes->getAttributeAsString("CrySoundEvent");
        // A name that fails the test is not passed on, and the tween then runs with no event text.
        if (hud::isSoundEventName(cryEvent.c_str(), definitionPath))
            cry->setText(cryEvent.c_str());
    }

    if (const HudServices& services = hudServices(); services.getQuestManager)
        if (QuestManager* quests = services.getQuestManager())
            quests->refresh();
    // Asked for last, so the queued save follows the mark made above.
    if (levels && !userLevel)
        levels->queueSave();
}

// One step of the flight. It is handed to the tween as a plain function, so it reaches the HUD
// through GUIHud::instance. The goal is worked out anew at each step, which lets the copy follow
// the pack's icon while the corner panel moves.
void GUIHud::flyToInventory(GUITween* tween)
{
    auto* owner = dynamic_cast<GUIImage*>(tween->getOwner());
    if (!owner)
        return;
    // The picture is looked up once: a path that names nothing is not asked again each step.
    if (!owner->getImage() && !tween->hasValue(1)) {
        tween->setValue(1, 1.0f);
        owner->setTexturePath(tween->getText());
    }
    recti target(0, 0, 0, 0);
    if (GUIHud* hud = GUIHud::instance; hud && hud->m_inventoryIcon) {
        target = hud->m_inventoryIcon->getAbsolutePosition();
        if (const gui::IGUIElement* parent = owner->getParent())
            target -= parent->getAbsolutePosition().UpperLeftCorner;
    }
    const recti home = owner->getBaseRect();
    const float f = tweenEaseInOutQuad(tweenProgress(tween));
    const recti direct = lerpRect(home, target, f);
    // The goal moved up or down until its bottom edge is level with the starting one.
    const recti level = target + core::position2di(0, home.LowerRightCorner.Y - target.LowerRightCorner.Y);
    // The pull towards that level rectangle is 0 at both ends and 0.3 halfway, so the path bends
    // yet still ends exactly on the goal. With bottoms at 400 and 1000, the straight path is at
    // 700 halfway; the pull takes it 0.3 of the way back to 400, to 610.
    const float bow = 0.3f * (1.0f - (2.0f * f - 1.0f) * (2.0f * f - 1.0f));
    owner->setRelativePosition(lerpRect(direct, level, bow));
    if (!tween->isRunning()) {
        // The copy is emptied and hidden at once because its removal waits for the parent's next
        // walk.
        owner->setImage(nullptr);
        owner->setVisible(false);
        removeAfterFlight(owner);
    }
}
