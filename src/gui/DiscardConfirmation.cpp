/*
 * Asks the player to confirm a discard through a two-option notice box whose texts come from the
 * language literals. The path a yes applies to is settled before the box is built and stored
 * inside it. It can therefore be read back from the box pointer alone, after the definition or the
 * opener has gone. The box class is private here, so the dynamic_cast in the getter is both the
 * test for the right kind of box and the way to its path.
 */
#include "gui/DiscardConfirmation.h"

#include "content/scene/DefinitionCache.h"
#include "core/attributes/AttributeSet.h"
#include "core/language/LanguageManager.h"
#include "core/util/FileUtils.h"
#include "gui/DialogBox.h"
#include "gui/ScreenManager.h"

#include <string>
#include <vector>

namespace {

constexpr irr::s32 kYesText = 102;
constexpr irr::s32 kNoText = 103;
constexpr irr::s32 kTitleText = 1018;
constexpr irr::s32 kQuestionText = 1200;

class DiscardConfirmationBox : public NoticeDialogBox
{
public:
    DiscardConfirmationBox(irr::gui::IGUIEnvironment* environment, const wchar_t* title, const wchar_t* body,
                           const std::vector<DialogBoxOption>& options, const char* definitionPath)
        : NoticeDialogBox(nullptr, environment, title, body, options), m_definitionPath(definitionPath)
    {
        setName("DiscardConfirmation");
    }
    const std::string& getDefinitionPath() const { return m_definitionPath; }

private:
    std::string m_definitionPath;
};

irr::core::stringw literalText(irr::s32 id)
{
    LanguageManager* languages = LanguageManager::getInstance();
    // Without a LanguageManager the texts are empty and the box still opens.
    return languages ? languages->getStringLiteral(id) : irr::core::stringw();
}

// "<question> " and, with a definition, "$Emoji<file name without "_"> <FirstName>?".
irr::core::stringw questionFor(const Definition* definition)
{
    irr::core::stringw body = literalText(kQuestionText);
    body += L" ";
    // The body then ends in the space added above, with no question mark.
    if (!definition || !definition->attributes)
        return body;
    const irr::core::stringw base = getFileBaseName(irr::core::stringw(definition->path.c_str()));
    body += L"$Emoji";
    // A base name of "red_fox" is appended as "redfox", giving "$Emojiredfox".
    for (irr::u32 i = 0; i < base.size(); ++i)
        if (base[i] != L'_')
            body.append(base[i]);
    body += L" ";
    body += definition->attributes->getAttributeAsStringW("FirstName");
    body += L"?";
    return body;
}

} // namespace

NoticeDialogBox* openDiscardConfirmation(const Definition* definition, const char* definitionPath)
{
    ScreenManager* manager = ScreenManager::getInstance();
    if (!manager || !manager->getEnvironment())
        return nullptr;
    // The pointer may lead into the definition, which is enough because the constructor copies the
    // text. It is never null, as std::string requires.
    const char* path = definitionPath ? definitionPath : definition ? definition->path.c_str() : "";
    std::vector<DialogBoxOption> options(2);
    options[0].text = literalText(kYesText);
    options[0].highlightColor = irr::video::SColor(0xFF79CC64);
    options[1].text = literalText(kNoText);
    options[1].highlightColor = irr::video::SColor(0xFFDF5151);
    options[1].isBackOption = true;
    const irr::core::stringw title = literalText(kTitleText);
    const irr::core::stringw body = questionFor(definition);
    auto* box = new DiscardConfirmationBox(manager->getEnvironment(), title.c_str(), body.c_str(), options, path);
    manager->pushScreen(box, nullptr);
    // Gives up the creation reference. The returned pointer is borrowed, so the caller must not
    // drop it.
    box->drop();
    return box;
}

const char* getDiscardDefinitionPath(const DialogBox* box)
{
    // A null box also ends up here as null. The returned text belongs to the box and lives as long
    // as it does.
    const auto* confirmation = dynamic_cast<const DiscardConfirmationBox*>(box);
    return confirmation ? confirmation->getDefinitionPath().c_str() : nullptr;
}
