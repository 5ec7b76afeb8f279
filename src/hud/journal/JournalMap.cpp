// The Map page: the island's discovered areas, the player's marker and the forecast strip.
#include "hud/journal/JournalScreen.h"

#include "core/util/TextUtils.h"
#include "gui/GUIButton.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/GUIMenuList.h"
#include "hud/HudInternal.h"
#include "hud/journal/JournalPagesInternal.h"
#include "levels/LevelInfo.h"
#include "levels/LevelList.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"

#include <IFileSystem.h>
#include <IGUIEnvironment.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using irr::u32;
using irr::core::position2di;
using namespace journalpages;

namespace {

constexpr u32 kBandColour = 0xFFFAA0C8;
constexpr u32 kInkColour = 0xFF7D5064;
constexpr u32 kShadowColour = 0xFF573C4B;
constexpr u32 kWhite = 0xFFFFFFFF;

constexpr const char* kMapBase = "Content/Screens/Journal/Map/MapBase.dds";
constexpr const char* kMapCompass = "Content/Screens/Journal/Map/MapCompass.dds";
constexpr const char* kMapLines = "Content/Screens/Journal/Map/MapLines.dds";
constexpr const char* kPlayerMarker = "Content/Screens/Journal/Map/PlayerMarker.dds";
constexpr const char* kSun = "Content/Screens/HUD/Sun.dds";
constexpr const char* kSunRiseSet = "Content/Screens/HUD/SunRiseSet.dds";
constexpr const char* kMoon = "Content/Screens/HUD/Moon.dds";
constexpr const char* kRain = "Content/Screens/HUD/Rain.dds";
constexpr const char* kSnow = "Content/Screens/HUD/Snow.dds";
constexpr const char* kSand = "Content/Screens/HUD/Sand.dds";
// The pictures loadMapTextures fetches besides those of the areas. Each icon mapWeatherIcon can
// return is among them; a new weather icon belongs here too.
constexpr const char* kFixedTextures[] = {kPlayerMarker, kSun, kSunRiseSet, kMoon, kRain, kSnow, kSand};

// This area counts as discovered whatever the save says. It is compared with the area definitions
// as a whole string, so it must match its entry in kAreas exactly.
constexpr const char* kAlwaysDiscovered = "Content/Definitions/Levels/Forest_Outer.xml";

struct MapArea
{
    // The key for the save's isScanned, and the source of the level path that names the button,
    // finds the label offset and is compared with the current level.
    const char* definition;
    // Must end in a placement such as "_x759_y477_w256_h256", which puts the button at (759,477)
    // with a size of 256 x 256. Another "_" in the name would make the area fail the placement
    // check.
    const char* picture;
    // Needs a placement of its own, which may differ from the picture's. The area's label and the
    // player's marker are placed from this rectangle, not from the picture's.
    const char* overlay;
    // Used as the button's icon image, and needs no placement in its name.
    const char* hotspot;
};

// In creation order, which is the order of the journal's area buttons. The picture and overlay
// names carry their rectangle on the map base.
constexpr MapArea kAreas[] = {
    {"Content/Definitions/Levels/Camp.xml", "Content/Screens/Journal/Map/MapCamp_x759_y477_w256_h256.dds",
     "Content/Screens/Journal/Map/MapCampStickers_x759_y477_w256_h256.dds",
     "Content/Screens/Journal/Map/MapCampHotspot.png"},
    {"Content/Definitions/Levels/Forest_Inner.xml",
     "Content/Screens/Journal/Map/MapForestInner_x911_y360_w256_h512.dds",
     "Content/Screens/Journal/Map/MapForestInnerStickers_x911_y519_w256_h256.dds",
     "Content/Screens/Journal/Map/MapForestInnerHotspot.png"},
    {"Content/Definitions/Levels/Forest_Outer.xml",
     "Content/Screens/Journal/Map/MapForestOuter_x1043_y351_w512_h512.dds",
     "Content/Screens/Journal/Map/MapForestOuterStickers_x1043_y537_w512_h256.dds",
     "Content/Screens/Journal/Map/MapForestOuterHotspot.png"},
    {"Content/Definitions/Levels/Beach_Inner.xml", "Content/Screens/Journal/Map/MapBeachInner_x641_y512_w512_h512.dds",
     "Content/Screens/Journal/Map/MapBeachInnerStickers_x689_y626_w256_h256.dds",
     "Content/Screens/Journal/Map/MapBeachInnerHotspot.png"},
    {"Content/Definitions/Levels/Beach_Outer.xml", "Content/Screens/Journal/Map/MapBeachOuter_x82_y512_w1024_h512.dds",
     "Content/Screens/Journal/Map/MapBeachOuterStickers_x466_y606_w256_h256.dds",
     "Content/Screens/Journal/Map/MapBeachOuterHotspot.png"},
    {"Content/Definitions/Levels/Desert_Inner.xml",
     "Content/Screens/Journal/Map/MapDesertInner_x395_y280_w512_h512.dds",
     "Content/Screens/Journal/Map/MapDesertInnerStickers_x506_y384_w256_h256.dds",
     "Content/Screens/Journal/Map/MapDesertInnerHotspot.png"},
    {"Content/Definitions/Levels/Desert_Outer.xml", "Content/Screens/Journal/Map/MapDesertOuter_x61_y0_w512_h1024.dds",
     "Content/Screens/Journal/Map/MapDesertOuterStickers_x61_y207_w512_h512.dds",
     "Content/Screens/Journal/Map/MapDesertOuterHotspot.png"},
    {"Content/Definitions/Levels/Mountain_Inner.xml",
     "Content/Screens/Journal/Map/MapMountainInner_x291_y24_w1024_h512.dds",
     "Content/Screens/Journal/Map/MapMountainInnerStickers_x588_y24_w512_h512.dds",
     "Content/Screens/Journal/Map/MapMountainInnerHotspot.png"},
    {"Content/Definitions/Levels/Mountain_Outer.xml",
     "Content/Screens/Journal/Map/MapMountainOuter_x932_y84_w512_h512.dds",
     "Content/Screens/Journal/Map/MapMountainOuterStickers_x932_y84_w512_h512.dds",
     "Content/Screens/Journal/Map/MapMountainOuterHotspot.png"},
};

// Where an area's name sits relative to its overlay, by what its level path contains.
struct LabelOffset
{
    // Searched for anywhere in the level path, and the first matching entry wins, so a part
    // contained in another must come after the longer one.
    const char* levelPart;
    // Added to the overlay's rectangle, so a negative y moves the name up. Areas without an entry,
    // such as Forest_Inner, keep the overlay's place.
    s32 x, y;
};
constexpr LabelOffset kLabelOffsets[] = {
    {"Forest_Outer", -40, 20}, {"Beach_Inner", 0, 10},     {"Camp", 0, -60},
    {"Mountain_Outer", 20, 0}, {"Mountain_Inner", 0, -10},
};

// A placement name holds exactly five "_"-separated parts: the name, then x, y, w and h.
bool hasFivePlacementParts(const char* path) { return std::count(path, path + std::strlen(path), '_') == 4; }

// "Content/Definitions/Levels/Camp.xml" -> "Content/Levels/Camp.irr".
irr::core::stringc levelPathOfDefinition(const char* definition)
{
    std::string path = definition;
    // Each edit is made only when its part is found; a path without "/Definitions" or ".xml"
    // passes through that step unchanged.
    if (const std::size_t at = path.find("/Definitions"); at != std::string::npos)
        path.erase(at, std::strlen("/Definitions"));
    if (const std::size_t at = path.rfind(".xml"); at != std::string::npos)
        path.replace(at, 4, ".irr");
    return path.c_str();
}

position2di labelOffsetFor(const irr::core::stringc& levelPath)
{
    // The string's find gives -1 for no match, and 0 is a valid position, hence the test for >= 0.
    for (const LabelOffset& entry : kLabelOffsets)
        if (levelPath.find(entry.levelPart) >= 0)
            return {entry.x, entry.y};
    return {0, 0};
}

// The driver's texture of that file, loaded when the file exists; null without a line (a
// missing map picture only leaves its element out).
irr::video::ITexture* quietTexture(irr::gui::IGUIEnvironment* env, const char* path)
{
    irr::video::IVideoDriver* driver = env ? env->getVideoDriver() : nullptr;
    irr::io::IFileSystem* files = env ? env->getFileSystem() : nullptr;
    if (!driver || !files)
        return nullptr;
    // A texture the driver already holds is returned without touching the file system. Otherwise
    // the file's existence is tested first, because getTexture logs an error for a file it cannot
    // open. The driver owns the texture, so callers do not drop it.
    if (irr::video::ITexture* cached = driver->findTexture(path))
        return cached;
    return files->existFile(path) ? driver->getTexture(path) : nullptr;
}

GUIImage* makeUnclipped(irr::gui::IGUIEnvironment* env, irr::gui::IGUIElement* parent, const char* name,
                        const recti& rect, const char* texturePath = nullptr)
{
    GUIImage* image = addImage(env, parent, name, rect, texturePath);
    // Several map elements reach beyond their parent's rectangle, such as the compass at x = -150
    // on the map base, and would be cut off with clipping on.
    image->setNotClipped(true);
    return image;
}

} // namespace

// Rain or its variants come before the time of day, so a rainy night shows the rain icon and not
// the moon. A kind other than Snow or Sandstorm falls back to plain rain.
const char* JournalScreen::mapWeatherIcon(bool raining, const irr::core::stringw& kind, s32 minute)
{
    if (raining) {
        if (kind == L"Snow")
            return kSnow;
        if (kind == L"Sandstorm")
            return kSand;
        return kRain;
    }
    // Brings any minute into 0..1439. The remainder keeps the sign in C++, so 1440 is added in
    // between: -60 becomes 1380, and 1500 becomes 60.
    switch (LevelInfo::getDayPhaseAt(((minute % 1440) + 1440) % 1440)) {
    case DAY_PHASE_NIGHT: return kMoon;
    case DAY_PHASE_TWILIGHT: return kSunRiseSet;
    default: return kSun;
    }
}

// The returned textures are ignored on purpose: loading puts them into the driver's cache, where
// buildMapPage later finds them through quietTexture. Without a GUI environment nothing is loaded.
void JournalScreen::loadMapTextures()
{
    irr::gui::IGUIEnvironment* env = hudinternal::guiEnvironment();
    if (!env)
        return;
    for (const char* path : kFixedTextures)
        quietTexture(env, path);
    for (const MapArea& area : kAreas)
        for (const char* path : {area.picture, area.overlay, area.hotspot})
            quietTexture(env, path);
}

void JournalScreen::buildMapPage()
{
    // A rebuild (rebuildLayout) makes the page again: the old one and its buttons go first.
    mapAreaButtons.clear();
    if (GUIImage* old = mapPageImage.get())
        old->remove();
    // The base is removed separately because its parent can be the map list and not the page, so
    // removing the page would leave it behind. The area buttons are its children and go with it.
    if (GUIImage* old = mapBaseImage.get())
        old->remove();
    mapPageImage.reset(nullptr);
    mapBaseImage.reset(nullptr);

    irr::gui::IGUIEnvironment* env = Environment;
    // Without a holder for the tab the page hangs on the screen itself.
    irr::gui::IGUIElement* holder = pageHolders[JournalTab::Map];
    if (!holder)
        holder = this;
    GUIImage* page = addImage(env, holder, "MapPage", recti(0, 0, scaled(1920), scaled(1080)));
    // The page spans the full 1920 x 1080 area, so it must let the pointer through to the area
    // buttons.
    page->setPointerInteractive(false);
    mapPageImage.reset(page);

    irr::gui::IGUIElement* listParent = mapList ? static_cast<irr::gui::IGUIElement*>(mapList) : holder;
    // The base is 2048 x 1024, the space the placements in the file names refer to, so they can be
    // used as child rectangles directly. The map lines cover exactly the same area.
    GUIImage* base = makeUnclipped(env, listParent, "MapBase", recti(180, 100, 180 + 2048, 100 + 1024), kMapBase);
    mapBaseImage.reset(base);
    makeUnclipped(env, base, "MapCompass", recti(-150, 700, -150 + 256, 700 + 256), kMapCompass);

    // The forecast: five icons three hours apart from the current whole hour.
    if (LevelInfo* info = LevelInfo::getCurrent()) {
        // Integer division drops the minutes: 615 becomes 10 * 60 = 600, and the five icons then
        // stand for 10:00, 13:00, 16:00, 19:00 and 22:00.
        const s32 firstMinute = info->getRunningTimeInMinutes() / 60 * 60;
        // Read once for the whole strip: only whether it rains is asked per icon, while the kind
        // of weather is the same for all five.
        const irr::core::stringw kind = info->getWeatherText();
        // Made before the icons so that it lies behind them. Its rectangle is only provisional and
        // is replaced after the loop, when the extent of icons and times is known.
        GUIImage* background =
            makeUnclipped(env, base, "WeatherBackground", recti(1060, 50, 1860, 160), kStrokeSliceable);
        background->setColor(SColor(kBandColour));
        background->setNineSlice({0.1f, 0.1f}, 0);
        recti bounds;
        for (s32 i = 0; i < 5; ++i) {
            const s32 minute = firstMinute + 180 * i;
            // Gives -110, -10, 90, 190 and 290; with icons 70 wide that leaves 30 between them.
            const s32 x = 100 * i - 110;
            const recti iconRect(x, 35, x + 70, 105);
            GUIImage* icon = makeUnclipped(env, base, "WeatherIcon", iconRect);
            icon->setImage(quietTexture(env, mapWeatherIcon(info->isRaining(minute), kind, minute)));

            GUIFreeTypeText* time = addText(env, base, "TimeText", recti(x, 95, x + 70, 165), "MenuMedium", 33);
            time->setWidth(90, 2);
            time->setNotClipped(true);
            time->setColor(SColor(kWhite));
            time->setOutlineColour(SColor(kInkColour));
            time->setOutlineThickness(scaled(2));
            time->setTextShadowColour(SColor(kShadowColour));
            time->setShadowOffset(0, scaled(4));
            time->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_UPPERLEFT);
            time->setFitWidth(1.0f, 0, 0.0f);
            time->setFitHeight(1.0f, 0, 0.0f);
            // The minute runs past midnight and has to be wrapped before it becomes an hour:
            // starting at 1320, the second icon has 1500, and 1500 % 1440 / 60 = 1.
            time->setText(LevelInfo::formatClockTime((minute % 1440) / 60, 0, false).c_str());

            // Measured after the text is set, since the text height that enters the bounds depends
            // on it.
            const recti textRect = time->getRelativePosition();
            const position2di textTop = textRect.UpperLeftCorner;
            // A default rectangle sits at (0,0), and adding points to it would keep that corner in
            // the bounds. Starting from the first icon keeps the strip's top at the icons' y of 35
            // and not at 0.
            if (i == 0)
                bounds = iconRect;
            bounds.addInternalPoint(iconRect.UpperLeftCorner);
            bounds.addInternalPoint(iconRect.LowerRightCorner);
            bounds.addInternalPoint(textTop);
            bounds.addInternalPoint(textTop + position2di(0, time->getScaledTextHeight()));
        }
        // The bounds grow by a margin of 25 left, 10 above, 30 right and 20 below. The icons alone
        // span (-110,35) to (360,105); the time texts extend this downwards.
        background->setRelativePosition(recti(bounds.UpperLeftCorner.X - 25, bounds.UpperLeftCorner.Y - 10,
                                              bounds.LowerRightCorner.X + 30, bounds.LowerRightCorner.Y + 20));
    }

    // The areas: a button per area whose picture loads, shown once the area is discovered.
    SaveManager* save = saves();
    LevelManager* levels = hudinternal::hudLevels();
    // Stays empty without a level manager, and then no area gets the player's marker.
    const irr::core::stringc currentLevel = levels ? levels->getLevelPath() : irr::core::stringc();
    // The names are collected here and created only after the map lines, so that the lines are not
    // drawn over them.
    struct Label
    {
        recti rect;
        irr::core::stringw name;
    };
    std::vector<Label> labels;
    for (const MapArea& area : kAreas) {
        // Without a save only the area named by kAlwaysDiscovered is shown.
        const bool discovered =
            std::strcmp(area.definition, kAlwaysDiscovered) == 0 || (save && save->isScanned(area.definition));
        // A missing picture or a name without a full placement drops the whole area: button,
        // stickers, marker and label. Positions in mapAreaButtons can therefore differ from those
        // in kAreas.
        irr::video::ITexture* picture = quietTexture(env, area.picture);
        if (!picture || !hasFivePlacementParts(area.picture) || !hasFivePlacementParts(area.overlay))
            continue;
        const irr::core::stringc levelPath = levelPathOfDefinition(area.definition);

        auto* button = new GUIButton(this, env, base, -1, recti(0, 0, 512, 256));
        button->drop();
        // The button carries the level path as its name, for example "Content/Levels/Camp.irr",
        // which ties it to its level without a separate id.
        button->setName(levelPath.c_str());
        button->setImage(picture);
        // The area picture is one drawing, not a sheet of state pictures.
        button->setSpriteSheet(false);
        button->setScaleImage(true);
        button->setRelativePosition(parseRectFromName(area.picture));
        button->setNotClipped(true);
        button->setIconImage(quietTexture(env, area.hotspot));
        // An undiscovered area still gets its button, only hidden, so discovery does not change
        // the order or number of buttons in mapAreaButtons.
        button->setVisible(discovered);
        mapAreaButtons.push_back(button);

        const recti overlayRect = parseRectFromName(area.overlay);
        // Tests that the overlay can be loaded before an element is made for it. Without it the
        // marker is left out too, because the marker is the overlay's child.
        if (quietTexture(env, area.overlay)) {
            GUIImage* overlay = makeUnclipped(env, base, "MapStickers", overlayRect);
            overlay->setTexturePathThreaded(area.overlay);
            overlay->setVisible(discovered);
            if (!currentLevel.empty() && levelPath == currentLevel) {
                // Relative to the overlay, so half its size is the middle and its own position is
                // not added. A 256 x 256 overlay gives (128,128) + (10,-30) = (138,98), and the 64
                // x 64 marker goes from (106,66) to (170,130).
                const position2di centre =
                    position2di(overlayRect.getWidth() / 2, overlayRect.getHeight() / 2) + position2di(10, -30);
                GUIImage* marker = addImage(env, overlay, "PlayerMarker",
                                            recti(centre.X - 32, centre.Y - 32, centre.X + 32, centre.Y + 32));
                marker->setImage(quietTexture(env, kPlayerMarker));
                marker->setNotClipped(true);
                playTitleBounce(this, marker, 0.3f, 1.2f);
            }
        }
        // Outside the overlay test on purpose of placement alone: the name needs the overlay's
        // rectangle but not its picture. For Camp the offset lifts (759,477) to (759,417).
        if (discovered) {
            const irr::core::stringw wide(levelPath.c_str());
            labels.push_back({overlayRect + labelOffsetFor(levelPath), getLevelTitle(wide)});
        }
    }

    // Added after the area pictures and stickers and before the names, which fixes the drawing
    // order: areas, lines, names.
    makeUnclipped(env, base, "MapLines", recti(0, 0, 2048, 1024), kMapLines);

    for (const Label& label : labels) {
        GUIFreeTypeText* text =
            addText(env, base, "ObjectiveTitle", label.rect, "CharacterMedium", 60, SColor(kInkColour));
        text->setNotClipped(true);
        text->setOutlineColour(SColor(kWhite));
        text->setOutlineThickness(scaled(3));
        text->setTextShadowColour(SColor(kInkColour));
        text->setShadowOffset(0, scaled(4));
        text->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
        text->setUpperCase(true);
        text->setTextScale(0.4f);
        text->moveY(-scaled(7));
        text->setText(label.name.c_str());
    }

    // The island's name over the right page.
    GUIImage* headerBackground =
        addImage(env, page, "HeaderBackground", recti(1060, 50, 1860, 160), kStrokeSliceable, SColor(kBandColour));
    headerBackground->setNineSlice({0.1f, 0.1f}, 0);
    GUIFreeTypeText* headerName = addText(env, page, "HeaderName", recti(1060, 50, 1860, 160), "CharacterMedium", 72);
    headerName->setOutlineColour(SColor(kInkColour));
    headerName->setOutlineThickness(scaled(4));
    headerName->setTextShadowColour(SColor(kShadowColour));
    headerName->setShadowOffset(0, scaled(7));
    headerName->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
    headerName->setUpperCase(true);
    headerName->setFitWidth(0.95f, 0, 0.6f);
    headerName->setText(L"$LevelRevodederIsland");
    headerName->moveY(-scaled(7));
}
