#pragma once

// The XML elements of a content file in order, each one's name and attributes, for the demo
// tests that check what a content script wrote.

#include "core/attributes/XmlReader.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace test {

struct XmlElement
{
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string get(const char* key) const { return attributes.count(key) ? attributes.at(key) : ""; }
    int getInt(const char* key, int otherwise) const
    {
        const std::string text = get(key);
        return text.empty() ? otherwise : std::atoi(text.c_str());
    }
};

// Empty when the file cannot be read.
inline std::vector<XmlElement> xmlElements(const std::string& path)
{
    std::vector<XmlElement> found;
    std::unique_ptr<XmlReader> reader = XmlReader::open(path);
    if (!reader)
        return found;
    while (reader->read()) {
        if (reader->getNodeType() != irr::io::EXN_ELEMENT)
            continue;
        XmlElement element{reader->getNodeName(), {}};
        for (int a = 0; a < reader->getAttributeCount(); ++a)
            element.attributes[reader->getAttributeName(a)] = reader->getAttributeValue(a);
        found.push_back(element);
    }
    return found;
}

} // namespace test
