/*
 * Reads tie records from an XML file into a lookup by id and a list in file order, both holding
 * their own copies. A successful open replaces the former contents.
 */
#include "gameplay/TieRegistry.h"

#include "core/attributes/TextCodec.h"
#include "core/attributes/XmlReader.h"
#include "core/util/MathUtils.h"

#include <cstring>

void TieRegistry::load(const char* path)
{
    std::unique_ptr<XmlReader> reader = XmlReader::open(path ? path : "");
    if (!reader)
        return;
    m_tiesById.clear();
    m_ties.clear();
    while (reader->read()) {
        if (reader->getNodeType() != irr::io::EXN_ELEMENT || std::strcmp(reader->getNodeName(), "Tie") != 0)
            continue;
        Tie tie;
        tie.tieID = parseIntSaturated(reader->getAttributeValue("tieID"));
        tie.name = text::toStringW(reader->getAttributeValueSafe("name"));
        tie.description = text::toStringW(reader->getAttributeValueSafe("description"));
        tie.levelOwner = reader->getAttributeValueSafe("levelOwner");
        tie.path = reader->getAttributeValueSafe("path");
        m_tiesById[tie.tieID] = tie;
        m_ties.push_back(tie);
    }
}

const Tie* TieRegistry::findTie(int id) const
{
    const auto found = m_tiesById.find(id);
    // The pointer leads into the map and dies at the next successful load, which clears it; an
    // unknown id gives null.
    return found == m_tiesById.end() ? nullptr : &found->second;
}
