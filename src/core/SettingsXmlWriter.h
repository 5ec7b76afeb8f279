#pragma once

// An XML writer that produces UTF-16LE text with a byte-order mark in memory, the encoding
// of the XML files the game writes (the engine's own writer would write wchar_t, which is
// 32 bits here).

#include <IXMLWriter.h>

#include <string>

class Utf16XmlWriter : public irr::io::IXMLWriter
{
public:
    void writeXMLHeader() override;
    void writeElement(const wchar_t* name, bool empty = false,
                      const wchar_t* attr1Name = 0, const wchar_t* attr1Value = 0,
                      const wchar_t* attr2Name = 0, const wchar_t* attr2Value = 0,
                      const wchar_t* attr3Name = 0, const wchar_t* attr3Value = 0,
                      const wchar_t* attr4Name = 0, const wchar_t* attr4Value = 0,
                      const wchar_t* attr5Name = 0, const wchar_t* attr5Value = 0) override;
    void writeElement(const wchar_t* name, bool empty, irr::core::array<irr::core::stringw>& names,
                      irr::core::array<irr::core::stringw>& values) override;
    void writeComment(const wchar_t* comment) override;
    void writeClosingTag(const wchar_t* name) override;
    void writeText(const wchar_t* text) override;
    void writeLineBreak() override;

    // The bytes written so far (BOM included once the header was written).
    const std::string& bytes() const { return out; }

private:
    void put(const wchar_t* text);
    void putEscaped(const wchar_t* text);
    void putAttribute(const wchar_t* name, const wchar_t* value);

    std::string out;
    int depth = 0;
    bool textWrittenInElement = false;
};
