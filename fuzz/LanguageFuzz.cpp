// The language files as a modder may leave them: any bytes read as Languages.xml,
// StringLiterals.xml or SubstituteLiterals.xml give records without a crash, fonts whose three
// lists stay parallel, and folder names that are only accepted as one plain folder.
#include "core/attributes/XmlReader.h"
#include "core/language/LanguageManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto reader = XmlReader::fromBytes(bytes, "Languages.xml")) {
        while (reader->read()) {
            if (reader->getNodeType() != irr::io::EXN_ELEMENT)
                continue;
            Language language;
            const bool accepted = LanguageManager::readLanguageNode(*reader, language);
            if (language.fontNames.size() != language.fontFiles.size()
                || language.fontNames.size() != language.fontSizes.size())
                std::abort();
            if (accepted
                && (language.folderName.empty() || language.folderName.find(L"/") >= 0
                    || language.folderName.find(L"\\") >= 0 || language.folderName == L".."))
                std::abort();
        }
    }
    if (auto reader = XmlReader::fromBytes(bytes, "StringLiterals.xml")) {
        std::map<irr::s32, irr::core::stringw> table;
        LanguageManager::readStringLiterals(*reader, table);
    }
    if (auto reader = XmlReader::fromBytes(bytes, "SubstituteLiterals.xml")) {
        SubstitutionTable table;
        LanguageManager::readSubstituteLiterals(*reader, table);
    }
    return 0;
}
