// The small panels of a right page: the column of creatures a kind loves, hates and fears,
// and the row of its type tags. The likes panel also serves screens other than the journal.
#include "hud/journal/JournalScreen.h"

#include "content/scene/DefinitionCache.h"
#include "core/attributes/AttributeSet.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "hud/HudInternal.h"
#include "hud/journal/JournalPagesInternal.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace journalpages;

namespace {

struct Relation
{
    const char* listAttribute;
    const char* tabTexture;
    s32 labelText;
    irr::u32 labelColour;
};

// buildLikesPage walks the rows in this order with one slot counter for the whole table, so moving
// a row here moves its creatures up or down the column.
constexpr Relation kRelations[3] = {
    {"Likes", "Content/Screens/Journal/Tab_Loves.dds", 436, 0xFF6EAA5D},
    {"Hates", "Content/Screens/Journal/Tab_Hates.dds", 437, 0xFFD36262},
    {"Fears", "Content/Screens/Journal/Tab_Fears.dds", 438, 0xFF3E68B3},
};

// The names of a comma-separated list, blanks removed, empty pieces skipped.
std::vector<irr::core::stringc> splitNames(irr::core::stringc text)
{
    // A blank inside a name goes too: "Big Bug,Ant" gives "BigBug" and "Ant".
    text.remove(' ');
    text.remove('\t');
    std::vector<irr::core::stringc> names;
    s32 start = 0;
    // With "A,,B" the pieces are "A" at 0, nothing at 2 and "B" at 3. The test admits start equal
    // to the length, so an empty text or a trailing comma takes one more turn that finds no piece
    // and ends.
    while (start <= static_cast<s32>(text.size())) {
        s32 comma = text.findNext(',', static_cast<irr::u32>(start));
        if (comma < 0)
            comma = static_cast<s32>(text.size());
        if (comma > start)
            names.push_back(text.subString(static_cast<irr::u32>(start), comma - start));
        start = comma + 1;
    }
    return names;
}

// A panel over the right page: the screen's rectangle with its left edge at 960.
GUIImage* addPanel(GUIScreen* screen, irr::gui::IGUIElement* parent, const char* name)
{
    const recti screenRect = screen ? screen->getRelativePosition() : parent->getRelativePosition();
    // Adding a point shifts both corners, so the size stays: a screen from x 100 to 1060 is moved
    // by 860 and becomes 960 to 1920. Without a screen the parent's rectangle is used.
    GUIImage* panel = addImage(guiEnvironment(), parent, name,
                               screenRect + irr::core::position2di(960 - screenRect.UpperLeftCorner.X, 0));
    panel->setPointerInteractive(false);
    return panel;
}

irr::u32 colourChannel(float x)
{
    // Rounds to the nearest step: 0.5 gives 128 and 1.0 gives 255. The clamp comes before the
    // cast, since a negative float has no valid unsigned value.
    return static_cast<irr::u32>(std::clamp(std::floor(x * 255.0f + 0.5f), 0.0f, 255.0f));
}

} // namespace

// Replaces the panel of an earlier call, so it can run again whenever another creature is chosen.
// The panel is made before the definition is tested: with no definition the old column is gone and
// an empty panel stands in its place.
void JournalScreen::buildLikesPage(GUIScreen* screen, irr::gui::IGUIElement* parent, AttributeSet* definition, s32 top)
{
    loadFonts();
    if (!parent || !guiEnvironment())
        return;
    removeChildNamed(parent, "LikesInfo");
    GUIImage* panel = addPanel(screen, parent, "LikesInfo");
    DefinitionCache* cache = definitions();
    if (!definition || !cache)
        return;
    irr::gui::IGUIEnvironment* env = guiEnvironment();
    s32 placed = 0;
    for (const Relation& relation : kRelations) {
        for (irr::core::stringc name : splitNames(definition->getAttributeAsString(relation.listAttribute))) {
            // The look-up gets the name in lower case, so the case used in the list makes no
            // difference.
            name.make_lower();
            Definition* creature = cache->findByName(name.c_str());
            if (!creature || !creature->attributes)
                continue;
            irr::core::stringc sticker = checkedPath(creature->attributes->getAttributeAsString("StickerPath"),
                                                     creature->path.c_str(), "StickerPath");
            // The path is checked as the content wrote it and only then turned to the small
            // picture: "A/Bug.dds" becomes "A/Bug_128x128.dds". A refused or missing path stays
            // empty and is skipped below.
            sticker.replace(".dds", "_128x128.dds");
            if (sticker.size() < 2)
                continue;
            const bool resident = creature->attributes->getAttributeAsString("Category") == "Blorvin";
            const s32 size = resident ? 100 : 80;
            // Rows are 110 apart, counted over the whole column: with top 200 the third sticker
            // stands at y 420. Names that are skipped do not raise the count and leave no gap.
            const irr::core::position2di at(855, top + 110 * placed);
            const recti stickerRect(at, irr::core::dimension2di(size, size));
            // For an 80 pixel sticker at (855, 200) the centre is (895, 240), the tab's centre
            // (855, 250) and the tab spans 705 to 1005 by 175 to 325. It is added before the
            // sticker, which is therefore drawn over it.
            const irr::core::position2di centre = stickerRect.getCenter() + irr::core::position2di(-40, 10);
            GUIImage* tab =
                addImage(env, panel, "", recti(centre.X - 150, centre.Y - 75, centre.X + 150, centre.Y + 75),
                         relation.tabTexture);
            tab->setNotClipped(true);
            GUIImage* image = addImage(env, panel, "", stickerRect);
            image->setTexturePathThreaded(sticker.c_str());
            const s32 lx = (size - 80) / 2 - 90;
            const s32 ly = (size - 50) / 2 + 5;
            GUIFreeTypeText* label = addText(env, image, "TypeName", recti(lx, ly, lx + 80, ly + 50), "CharacterMedium",
                                             60, SColor(relation.labelColour));
            label->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
            label->setUpperCase(true);
            label->setFitWidth(0.9f, 0);
            label->setFitHeight(0.95f, 0);
            label->setMaximumScale(0.8f);
            // The label lies left of its parent, from x -90 to -10 on an 80 pixel sticker, so
            // clipping to the sticker would hide it.
            label->setNotClipped(true);
            label->setText(hudinternal::languageString(relation.labelText));
            ++placed;
        }
    }
}

void JournalScreen::buildTypesPanel(GUIScreen* screen, irr::gui::IGUIElement* parent, AttributeSet* definition)
{
    if (!parent || !guiEnvironment())
        return;
    GUIImage* panel = addPanel(screen, parent, "TypesInfo");
    DefinitionCache* cache = definitions();
    Definition* colours = cache ? cache->get(kColorsPath) : nullptr;
    if (!colours || !colours->attributes || !definition)
        return;
    const std::vector<irr::core::stringc> types = splitNames(definition->getAttributeAsString("Types"));
    const s32 n = static_cast<s32>(types.size());
    if (n == 0)
        return;
    // Up to four tags get the full 180; five get 160. The return above keeps n from being zero in
    // this division.
    const s32 w = std::min(800 / n, 180);
    // Centres the row on 480: three tags of 180 with gaps of 15 take 570, so the first starts at
    // 195 and the last ends at 765.
    s32 x = 480 - (n * (w + 15) - 15) / 2;
    irr::gui::IGUIEnvironment* env = guiEnvironment();
    for (const irr::core::stringc& type : types) {
        SColor colour(0xFFFFFFFF);
        // A type the colour definition does not list keeps the white set above.
        if (colours->attributes->existsAttribute(type.c_str())) {
            const irr::video::SColorf c = colours->attributes->getAttributeAsColorf(type.c_str());
            colour = SColor(colourChannel(c.a), colourChannel(c.r), colourChannel(c.g), colourChannel(c.b));
        }
        // The outline is the tag's colour darkened by the same amount in each channel. The
        // smallest channel limits that amount, so the unsigned subtraction cannot wrap: (200, 40,
        // 90) gives 40 and an outline of (160, 0, 50).
        const irr::u32 m = std::min({colour.getRed(), colour.getGreen(), colour.getBlue(), 60u});
        const SColor outline(colour.getAlpha(), colour.getRed() - m, colour.getGreen() - m, colour.getBlue() - m);
        GUIImage* background =
            addImage(env, panel, "TypeBackground", recti(x, 180, x + w, 215), kStrokeSliceable, colour);
        background->setNineSlice({0.1f, 0.1f}, 0);
        const s32 tx = (w - (w - 5)) / 2;
        const s32 ty = (35 - 26) / 2;
        GUIFreeTypeText* tag =
            addText(env, background, "TypeName", recti(tx, ty, tx + w - 5, ty + 26), "CharacterMedium", 24);
        tag->setOutlineColour(outline);
        tag->setOutlineThickness(3);
        tag->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
        tag->setUpperCase(true);
        tag->setFitWidth(0.9f, 0);
        tag->setFitHeight(0.95f, 0);
        tag->setNotClipped(true);
        // The type keeps the spelling of the definition: Fire gives "$TypeFire".
        tag->setText((irr::core::stringw(L"$Type") + irr::core::stringw(type.c_str())).c_str());
        x += w + 15;
    }
}
