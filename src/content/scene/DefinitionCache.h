#pragma once

#include <irrArray.h>
#include <irrString.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>

class AttributeSet;

// One definition file: its attributes ("Path" first, then the file's own in file order), the
// path it was requested by and its file name without folders and extension.
struct Definition
{
    Definition();
    ~Definition();
    Definition(const Definition&) = delete;
    Definition& operator=(const Definition&) = delete;

    AttributeSet* attributes; // one reference
    irr::core::stringc path;
    irr::core::stringc name;
};

// Loads each definition file once, on its first request, and shares it by path (exact, case
// sensitive) and by name until cleared. A path whose file cannot be read is remembered as
// missing and not tried again until then.
class DefinitionCache
{
public:
    static constexpr const char* kDefinitionsListPath = "Content/Config/DefinitionsList.xml";

    DefinitionCache() = default;
    ~DefinitionCache() = default;
    DefinitionCache(const DefinitionCache&) = delete;
    DefinitionCache& operator=(const DefinitionCache&) = delete;

    // Null for an empty path or a missing file. A path already asked for is found without
    // copying it: objects ask every frame.
    Definition* get(std::string_view path);
    Definition* get(const char* path) { return get(std::string_view(path ? path : "")); }
    Definition* get(const irr::core::stringc& path) { return get(std::string_view(path.c_str(), path.size())); }
    Definition* getByName(const char* text);
    // Among the loaded definitions only: first the one whose lower-cased path holds
    // "/" + name + ".", then one whose path holds the name. Pass names in lower case.
    Definition* findByName(const char* name) const;
    // Empties the list, then appends the text of every attribute but "Path".
    void getStringList(const irr::core::stringc& path, irr::core::array<irr::core::stringc>& list);
    void getWideStringList(const irr::core::stringc& path, irr::core::array<irr::core::stringw>& list);
    // Forgets every definition, then loads those of the definitions list again.
    void clear();
    // Loads every definition that the list file names (an attribute file whose values are
    // paths). A missing list file loads nothing.
    void preloadDefinitions(const char* listPath = kDefinitionsListPath);

    size_t size() const { return m_entries.size(); }
    // How often a file was opened for reading, for telling cached from fresh.
    size_t fileReadCount() const { return m_fileReads; }

private:
    void load(const irr::core::stringc& path);

    std::map<std::string, std::unique_ptr<Definition>, std::less<>> m_entries; // null: the file is missing
    size_t m_fileReads = 0;
};
