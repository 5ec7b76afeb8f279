// The Blorvin page: the residents' cards on the left, the focused resident with portrait,
// likes and interview notes on the right.
#include "hud/journal/JournalScreen.h"

#include "content/scene/DefinitionCache.h"
#include "core/attributes/AttributeSet.h"
#include "core/language/LanguageManager.h"
#include "core/util/FileUtils.h"
#include "gameplay/Quest.h"
#include "gameplay/QuestManager.h"
#include "gui/GUIButton.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/GUIScrollList.h"
#include "hud/HudServices.h"
#include "hud/journal/JournalCards.h"
#include "hud/journal/JournalPagesInternal.h"
#include "levels/SaveManager.h"

#include <algorithm>
#include <vector>

using namespace journalpages;
using namespace journalcards;

namespace {

// Used as the path of the list and also, when a resident is loaded, as the name of the place that
// refers to it.
constexpr const char* kResidentListPath = "Content/Definitions/Blorvin.xml";
constexpr const char* kPortraitFolder = "Content/Screens/Journal/PortraitsCropped/";
constexpr const char* kMysterySticker = "Content/Screens/Stickers/Bugs/MysterySticker.dds";
constexpr irr::u32 kBlorvinBand = 0xFFAA52BA;
constexpr irr::u32 kBlorvinText = 0xFF55325A;
// The side of a card. buildBlorvinList places the card images for this size, the sticker from 5 to
// 185 and the outline from 0 to 190, so the two have to change together.
constexpr s32 kCard = 190;
// Without the Pedia's photograph the likes panel sits where that photograph's would.
constexpr s32 kLikesTopWithoutPhotograph = 245;
// Added to the top edge of the Pedia's photograph. An edge at 160 gives 245, the same as the fixed
// value above.
constexpr s32 kLikesBelowPhotograph = 85;

// A square of that size centred on a point.
recti squareAround(s32 x, s32 y, s32 size) { return recti(x - size / 2, y - size / 2, x + size / 2, y + size / 2); }

// Null when the services have no getter or the getter returns null, so callers need a single
// check.
QuestManager* questManager()
{
    const HudServices& services = hudServices();
    return services.getQuestManager ? services.getQuestManager() : nullptr;
}

// The notes of a text: its non-empty pieces between ";", each without one leading blank and
// with a dash in front.
std::vector<irr::core::stringw> notePieces(const irr::core::stringw& text)
{
    std::vector<irr::core::stringw> pieces;
    s32 start = 0;
    const s32 size = static_cast<s32>(text.size());
    // Runs one step past the last character so that the end of the text closes a piece just as ";"
    // does. "Likes tea; Sings;;" gives "- Likes tea" and "- Sings": the blank before Sings is cut,
    // and the empty stretches after it are skipped because i equals start.
    for (s32 i = 0; i <= size; ++i) {
        if (i < size && text[i] != L';')
            continue;
        if (i > start) {
            irr::core::stringw piece = text.subString(static_cast<irr::u32>(start), static_cast<irr::u32>(i - start));
            if (piece[0] == L' ')
                piece = piece.subString(1, piece.size() - 1);
            pieces.push_back(irr::core::stringw(L"- ") + piece);
        }
        start = i + 1;
    }
    return pieces;
}

// The vertical centring matters to the notes: with the top fixed, a taller rectangle moves its
// text down.
GUIFreeTypeText* addCardText(irr::gui::IGUIEnvironment* env, irr::gui::IGUIElement* parent, const char* name,
                             const recti& rect)
{
    GUIFreeTypeText* text = addText(env, parent, name, rect, "MenuMedium", 42, SColor(kBlorvinText));
    text->setOutlineThickness(0);
    text->setTextAlignment(irr::gui::EGUIA_UPPERLEFT, irr::gui::EGUIA_CENTER);
    return text;
}

} // namespace

// Creates the right page once for all residents; showBlorvinDetails fills it through the pointers
// in blorvinRightPage. The former page is removed and the struct reset first, so that no pointer
// to a removed element remains.
void JournalScreen::buildBlorvinPage()
{
    irr::gui::IGUIElement* holder = pageHolders[JournalTab::Blorvin];
    if (!holder)
        holder = this;
    BlorvinRightPage& p = blorvinRightPage;
    if (p.page)
        p.page->remove();
    p = BlorvinRightPage();
    irr::gui::IGUIEnvironment* env = Environment;

    p.page = addImage(env, holder, "BlorvinRightPage", recti(960, 0, 1920, 1080));
    // Blank card and written card share one rectangle. showBlorvinDetails shows one or the other,
    // depending on whether the resident's interview is completed.
    p.indexCardBlank = addImage(env, p.page, "IndexCardBlank", recti(80, 690, 900, 1050),
                                "Content/Screens/Journal/IndexCard01_dots.dds", SColor(0xFFDCA0E1));
    p.indexCard =
        addImage(env, p.page, "IndexCard", recti(80, 690, 900, 1050), "Content/Screens/Journal/IndexCard01.dds");
    p.indexCard->setVisible(false);
    addCardText(env, p.indexCard, "IndexTitle", recti(40, 0, 800, 115))->setText(hudinternal::languageString(410));
    static const char* const kNoteNames[4] = {"IndexNote1", "IndexNote2", "IndexNote3", "IndexNote4"};
    for (int i = 0; i < 4; ++i) {
        // All four rectangles start at 0 and differ in height. As the text is centred, the lines
        // lie at half of 294, 382, 470 and 558, that is at 147, 191, 235 and 279, or 44 apart.
        p.notes[i] = addCardText(env, p.indexCard, kNoteNames[i], recti(40, 0, 780, 294 + 88 * i));
        p.notes[i]->setFitWidth(1.0f, 0, 0.6f);
        p.notes[i]->setText(hudinternal::languageString(135));
    }

    GUIImage* band =
        addImage(env, p.page, "HeaderBackground", recti(85, 60, 885, 170), kStrokeSliceable, SColor(kBlorvinBand));
    band->setNineSlice({0.1f, 0.1f}, 0);
    p.headerName = addText(env, band, "HeaderName", recti(0, -7, 800, 103), "CharacterMedium", 72);
    p.headerName->setOutlineColour(SColor(kBlorvinText));
    p.headerName->setOutlineThickness(4);
    p.headerName->setShadowOffset(0, 7);
    p.headerName->setTextShadowColour(SColor(0xFF4C2D51));
    p.headerName->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
    p.headerName->setUpperCase(true);
    p.headerName->setFitWidth(0.95f, 0, 0.6f);

    // Photograph, backing and portrait are added from back to front, since later children are
    // drawn over earlier ones.
    GUIImage* photograph = addImage(env, p.page, "BackgroundImage", squareAround(650, 445, 450),
                                    "Content/Screens/Journal/Photograph02.dds", SColor(0xFFFAF5EB));
    GUIImage* portraitBack = addImage(env, p.page, "ObjectImageBg", squareAround(655, 405, 310),
                                      "Content/Models/Editor/White.dds", SColor(0xFFBAADAD));
    p.objectImage = addImage(env, p.page, "ObjectImage", squareAround(655, 405, 310));
    // The three layers take the same angle, so that the portrait stays in line with the frame
    // around it.
    for (GUIImage* tilted : {photograph, portraitBack, p.objectImage})
        tilted->setRotation(5.0f);

    p.description =
        addText(env, p.page, "Description", recti(70, 235, 450, 635), "MenuMedium", 42, SColor(kBlorvinText));
    p.description->setLineSpacingFromHeight(42);
    p.description->setWordWrap(true);
    p.description->setBalancedWrap(true);
    p.description->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_UPPERLEFT);
    p.description->setFitWidth(1.0f, 0);
    p.description->setFitHeight(1.0f, 0);
    p.description->setText(hudinternal::languageString(135));
}

// Builds the grid of cards from the resident list, with a sticker that depends on what the save
// knows. If the list can't be loaded, the count is 0 and the grid stays empty.
void JournalScreen::buildBlorvinList()
{
    GUIScrollList* list = replaceCardGrid(this, blorvinList, {recti(50, 160, 550, 660), 4, 5, 0, 0, 0, 0});
    SaveManager* save = saves();
    Definition* residents = loadDefinition(kResidentListPath, "the journal", "resident list");
    const s32 entries = residents ? static_cast<s32>(residents->attributes->getAttributeCount()) : 0;
    // Attribute 0 names the list itself: it has no sticker and so gets no card.
    for (s32 i = 0; i < entries; ++i) {
        const irr::core::stringc path = residents->attributes->getAttributeAsString(i);
        Definition* resident = loadDefinition(path, kResidentListPath, "resident");
        if (!resident || resident->attributes->getAttributeAsString("StickerPath").empty())
            continue;
        AttributeSet* attributes = resident->attributes;
        const char* key = path.c_str();
        const bool captured = save && save->isCaptured(key);
        // The sticker shows as much as the player has found out: the real one after a scan or
        // capture, the resident's mystery sticker when merely sensed, and the common one otherwise
        // or without a save.
        irr::core::stringc sticker = kMysterySticker;
        if (captured || (save && save->isScanned(key)))
            sticker = checkedPath(attributes->getAttributeAsString("StickerPath"), key, "StickerPath");
        else if (save && save->isSensed(key))
            sticker = checkedPath(attributes->getAttributeAsString("StickerMysteryPath"), key, "StickerMysteryPath");

        // The card is named after the resident's definition path. showBlorvinDetails reads that
        // name back and uses it both to load the definition and to ask the save.
        GUIButton* card = makeCard(this, list, kCard, key);
        addCardImage(card, "Sticker", recti(5, 5, 185, 185), sticker.c_str(), true);
        addCardImage(card, "Outline", recti(0, 0, 190, 190), kCardOutline, false)->setVisible(false);
        addCardImage(card, "Unread", recti(140, -10, 200, 60), kUnreadMark, false)
            ->setVisible(save && save->hasNewInfo(key));
        addCardImage(card, "Checkmark", recti(130, 130, 200, 200), "Content/Screens/Journal/PediaCheckmark.dds", false)
            ->setVisible(captured);
        list->addItem(card);
        // Moving onto a card and clicking it do the same thing, so the details follow the focus
        // without a click.
        card->onSelected = showOnJournal<&JournalScreen::showBlorvinDetails>;
        card->onClick = showOnJournal<&JournalScreen::showBlorvinDetails>;
        card->onStateChanged = [](GUIScreen*, GUIButton* button) {
            setListButtonStateColour(button, SColor(kBlorvinBand));
        };
    }
    list->columnSpacing = 20;
    list->rowSpacing = 20;
    list->linkItemNeighbours();
    list->setFocusedItem(0);
}

// Shows the card's resident on the right page and clears the card's unread mark. Cards that are
// not in the present list are turned away. The mark is cleared even when the right page doesn't
// exist or the resident isn't scanned.
void JournalScreen::showBlorvinDetails(GUIButton* card)
{
    if (!card || !blorvinList || blorvinList->indexOfItem(card) < 0)
        return;
    if (!loadDefinition(kResidentListPath, "the journal", "resident list"))
        return;
    const irr::core::stringc path = card->getName();
    // The base name links the resident to other data: for "Fern" the quest is "FernInterview" and
    // the notes are "$InterviewNotesFern".
    const irr::core::stringc base = getFileBaseNameNarrow(path);
    SaveManager* save = saves();
    const bool scanned = save && save->isScanned(path.c_str());
    for (s32 i = 0; i < blorvinList->getItemCount(); ++i)
        if (auto* item = dynamic_cast<GUIButton*>(blorvinList->getItem(i)); item && path == item->getName()) {
            markRead(item, path.c_str());
            break;
        }

    const Quest* interview = nullptr;
    if (QuestManager* quests = questManager())
        interview = quests->findQuestByName((base + "Interview").c_str());
    // A missing manager or quest counts as an interview not done, which leaves the blank card
    // showing.
    const bool done = interview && interview->state == QS_Completed;

    std::vector<irr::core::stringw> pieces;
    if (LanguageManager* language = LanguageManager::getInstance())
        pieces =
            notePieces(language->getLocalizedText((irr::core::stringw(L"$InterviewNotes") + base.c_str()).c_str()));

    BlorvinRightPage& p = blorvinRightPage;
    irr::gui::IGUIElement* holder = pageHolders[JournalTab::Blorvin];
    if (!holder)
        holder = this;
    if (p.page) {
        p.indexCardBlank->setVisible(!done);
        p.indexCard->setVisible(done);
        // Every shown note takes the smallest scale that one of them needed to fit its line.
        float shared = 1.0f;
        for (size_t i = 0; i < 4; ++i) {
            GUIFreeTypeText* note = p.notes[i];
            // The last resident's shared scale is still set on the note, so it goes back to 1 with
            // fitting on before the new text is measured. Notes without a piece are emptied, and
            // pieces after the fourth are not shown.
            note->setTextScale(1.0f);
            note->setFitWidth(1.0f, 0, 0.3f);
            note->setText(L"");
            if (i < pieces.size()) {
                note->setText(pieces[i].c_str());
                shared = std::min(shared, note->getTextScale());
            }
        }
        for (GUIFreeTypeText* note : p.notes) {
            // Fitting is set to 0 before the shared scale is applied, so that the scale is the
            // common one: notes that needed 1.0, 0.8 and 0.65 all end at 0.65.
            note->setFitWidth(0.0f, 0, 0.0f);
            note->setTextScale(shared);
        }
    }
    // Comes before the early returns below, so that the likes of the resident shown before don't
    // stay beside one who isn't scanned.
    removeChildNamed(holder, "LikesInfo");

    // The definition is loaded only for a scanned resident; null then stands for both "not
    // scanned" and "could not be loaded", and the page treats them alike.
    Definition* resident = scanned ? loadDefinition(path, kResidentListPath, "resident") : nullptr;
    if (!p.page)
        return;
    if (!resident) {
        // A resident not scanned yet, or one whose definition is gone, shows nothing of another.
        p.headerName->setText(L"? ? ?");
        p.description->setText(L"");
        p.objectImage->setTexturePath("");
        return;
    }
    AttributeSet* attributes = resident->attributes;
    irr::core::stringw name = attributes->getAttributeAsStringW("FirstName");
    const irr::core::stringw lastName = attributes->getAttributeAsStringW("LastName");
    // The blank is added together with a last name, so a resident with a first name alone gets no
    // trailing blank.
    if (!lastName.empty()) {
        name += L" ";
        name += lastName;
    }
    p.headerName->setText(name.c_str());
    irr::core::stringw description = attributes->getAttributeAsStringW("Info1");
    const irr::core::stringw more = attributes->getAttributeAsStringW("Info2");
    if (!more.empty()) {
        description += L"\n\n";
        description += more;
    }
    p.description->setText(description.c_str());
    // The portrait has the same base name as the definition file. An empty result clears the image
    // instead of starting a threaded load.
    const irr::core::stringc portrait =
        pathFromName(kPortraitFolder, getFileBaseNameNarrow(resident->path.c_str()), ".dds", path.c_str());
    if (portrait.empty())
        p.objectImage->setTexturePath("");
    else
        p.objectImage->setTexturePathThreaded(portrait.c_str());
    // Lines the likes up with the Pedia page when that has a photograph, and takes the fixed
    // height otherwise.
    const s32 top = pediaRightPage.background
                        ? kLikesBelowPhotograph + pediaRightPage.background->getRelativePosition().UpperLeftCorner.Y
                        : kLikesTopWithoutPhotograph;
    buildLikesPage(this, holder, attributes, top);
}
