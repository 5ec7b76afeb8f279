#pragma once

#include <irrXML.h>

#include <memory>
#include <string>
#include <string_view>

// Reads XML in UTF-8, UTF-16 or UTF-32 (with byte-order mark) through the engine's parser.
// Whatever the file's encoding, names and values come out as UTF-8. The parser only ever sees
// well-formed UTF-8 and never a piece of markup cut off at the end, which it would read past
// its buffer for; every XML file the game reads comes through here.
class XmlReader
{
public:
    // Null (with a log line naming the file) when the file cannot be read or is too large.
    static std::unique_ptr<XmlReader> open(const std::string& path);
    static std::unique_ptr<XmlReader> fromBytes(std::string_view bytes, const std::string& name = "");
    ~XmlReader();

    bool read() { return m_reader->read(); }
    irr::io::EXML_NODE getNodeType() const { return m_reader->getNodeType(); }
    const char* getNodeName() const { return m_reader->getNodeName(); }
    const char* getNodeData() const { return m_reader->getNodeData(); }
    bool isEmptyElement() const { return m_reader->isEmptyElement(); }
    // The element's XML attribute, or null when it has none of that name.
    const char* getAttributeValue(const char* name) const { return m_reader->getAttributeValue(name); }
    const char* getAttributeValueSafe(const char* name) const { return m_reader->getAttributeValueSafe(name); }
    int getAttributeCount() const { return m_reader->getAttributeCount(); }
    // The element's XML attributes by position, 0 to getAttributeCount() - 1.
    const char* getAttributeName(int index) const { return m_reader->getAttributeName(index); }
    const char* getAttributeValue(int index) const { return m_reader->getAttributeValue(index); }
    // The file name given when opening, for log lines.
    const std::string& name() const { return m_name; }

    // Skips to the end tag of the element the reader stands on (nothing for an empty one).
    void skipElement();
    // Moves to the first element (the root); false when there is none.
    bool readToRoot();

    // Whether the whole text is one well-formed document: one root element (named rootName
    // when given), every element closed in order, every attribute value quoted, every
    // comment, declaration and character section closed, only blanks outside the root.
    // Files a damaged copy must not be half-read from (settings) ask this before reading.
    bool isWellFormed(const char* rootName = nullptr) const;

private:
    XmlReader() = default;

    std::string m_name;
    std::string m_text;
    bool m_cut = false;                        // an incomplete piece of markup was cut off the end
    irr::io::IrrXMLReader* m_reader = nullptr; // deleted in the destructor
};
