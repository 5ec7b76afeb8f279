#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace snd {

// A strict pull reader for the bank documents: elements, attributes, text, CDATA, comments and
// the XML declaration in UTF-8. Every read is bounds-checked; a malformed document gives
// Node::Error with a reason and a byte offset instead of reading past the data.
class BankXmlReader
{
public:
    enum class Node
    {
        Element,
        ElementEnd,
        Text,
        End,
        Error
    };

    BankXmlReader(const char* data, size_t length);

    Node next();

    const std::string& name() const { return m_name; }
    // Self-closing element: no ElementEnd follows it.
    bool isEmptyElement() const { return m_empty; }
    const std::string* attribute(const char* name) const;
    const std::string& text() const { return m_text; }
    const std::string& error() const { return m_error; }

private:
    Node fail(const std::string& why);
    bool startsWith(const char* token) const;
    bool readName(std::string& out);
    bool decode(size_t begin, size_t end, std::string& out);
    void skipSpace();

    const char* m_data;
    size_t m_length;
    size_t m_pos = 0;
    std::vector<std::string> m_open;
    std::string m_name;
    bool m_empty = false;
    std::vector<std::pair<std::string, std::string>> m_attributes;
    std::string m_text;
    std::string m_error;
    bool m_failed = false;
};

} // namespace snd
