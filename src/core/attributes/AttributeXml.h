#pragma once

#include <string>

namespace irr::io {
class IAttributes;
}
class AttributeSet;
class XmlReader;
class XmlWriter;

// The attribute XML of levels, saves and settings: one element per attribute, named after its
// kind, with "name" and "value" (a "stringwarray" has "count" and "value0" ...).

// Reads the attribute elements inside the element the reader stands on (its name is
// elementName) up to its end tag, appending them to out. Unknown element names are skipped
// with a warning naming the file. False when the reader is not on such an element.
bool readAttributesXml(XmlReader& reader, AttributeSet& out, const char* elementName = "attributes");

// Writes the set as an element of that name holding one element per attribute.
void writeAttributesXml(XmlWriter& writer, irr::io::IAttributes& attributes, const char* elementName = "attributes");

// A file whose root element is the attribute element. Null (logged) when it cannot be read.
AttributeSet* loadAttributeFile(const std::string& path, const char* elementName = "attributes");
bool saveAttributeFile(const std::string& path, irr::io::IAttributes& attributes,
                       const char* elementName = "attributes");
