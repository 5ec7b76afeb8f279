#pragma once

#include <irrString.h>

// The text of a reference to another object as level files store it ("ids" attributes): an
// id, an id path through class instances, an "@" path or a variable name. Resolution is
// added with the object registries; property binding only needs the text.
class ObjectReference
{
public:
    ObjectReference() = default;
    explicit ObjectReference(const irr::c8* text) { parse(text); }

    void parse(const irr::c8* text) { m_text = text ? text : ""; }
    const irr::c8* getText() const { return m_text.c_str(); }
    bool operator==(const ObjectReference& other) const { return m_text == other.m_text; }

private:
    irr::core::stringc m_text;
};
