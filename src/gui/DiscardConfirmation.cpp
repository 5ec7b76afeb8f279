#include "gui/DiscardConfirmation.h"

#include "content/scene/DefinitionCache.h"
#include "core/attributes/AttributeSet.h"
#include "core/language/LanguageManager.h"
#include "gui/DialogBox.h"
#include "gui/ScreenManager.h"

#include <string>
#include <vector>

namespace {

constexpr irr::s32 kYesText = 102;
constexpr irr::s32 kNoText = 103;

class DiscardConfirmationBox : public NoticeDialogBox
{
public:
    DiscardConfirmationBox(irr::gui::IGUIEnvironment* environment, const wchar_t* title,
                           const std::vector<DialogBoxOption>& options, const char* definitionPath)
        : NoticeDialogBox(nullptr, environment, title, L"", options), m_definitionPath(definitionPath)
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
    return languages ? languages->getStringLiteral(id) : irr::core::stringw();
}

} // namespace

NoticeDialogBox* openDiscardConfirmation(const char* definitionPath,
                                         const Callback<const DialogBoxOption*, DialogBox*>& onResult)
{
    ScreenManager* manager = ScreenManager::getInstance();
    if (!manager || !manager->getEnvironment())
        return nullptr;
    const char* path = definitionPath ? definitionPath : "";
    // The creature's own name heads the question; its path stands in without a definition.
    irr::core::stringw title = irr::core::stringw(path);
    if (DefinitionCache* cache = manager->getServices().definitions)
        if (Definition* definition = cache->get(path); definition && definition->attributes)
            if (definition->attributes->existsAttribute("FirstName"))
                title = definition->attributes->getAttributeAsStringW("FirstName");
    std::vector<DialogBoxOption> options(2);
    options[0].text = literalText(kYesText);
    options[0].highlightColor = irr::video::SColor(0xFF79CC64);
    options[1].text = literalText(kNoText);
    options[1].highlightColor = irr::video::SColor(0xFFDF5151);
    auto* box = new DiscardConfirmationBox(manager->getEnvironment(), title.c_str(), options, path);
    box->optionChosenCallback = onResult;
    manager->pushScreen(box, nullptr);
    box->drop();
    return box;
}

const char* getDiscardDefinitionPath(const DialogBox* box)
{
    const auto* confirmation = dynamic_cast<const DiscardConfirmationBox*>(box);
    return confirmation ? confirmation->getDefinitionPath().c_str() : nullptr;
}
