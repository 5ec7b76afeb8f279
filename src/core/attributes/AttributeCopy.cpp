/*
 * Copies attributes from one engine attribute set to another and looks attributes up by name with
 * a remembered index. The copy walks the source by index and picks the typed getter and adder that
 * match each attribute's type. When both sets are the program's own AttributeSet, it can also
 * carry special text kinds and number arrays, which the general interface would not keep whole.
 * The lookup changes neither set and updates only the caller's index.
 */
#include "core/attributes/AttributeCopy.h"

#include "core/attributes/AttributeSet.h"

#include <IAttributes.h>

#include <cstring>

using namespace irr;

namespace {

bool sameName(const c8* a, const c8* b)
{
    // strcmp must not receive null, so a null name matches only another null name.
    if (!a || !b)
        return a == b;
    return std::strcmp(a, b) == 0;
}

} // namespace

void copyAttributes(io::IAttributes* source, io::IAttributes* destination)
{
    if (!source || !destination || source == destination)
        return;
    // These are null for sets of another class, and the branches below that need AttributeSet's
    // own methods test both.
    auto* ownSource = dynamic_cast<AttributeSet*>(source);
    auto* ownDestination = dynamic_cast<AttributeSet*>(destination);
    const u32 count = source->getAttributeCount();
    for (u32 n = 0; n < count; ++n) {
        const s32 i = static_cast<s32>(n);
        // The name is held in a string of its own for the whole pass, and a null name turns into
        // an empty one.
        const core::stringc name = source->getAttributeName(i) ? source->getAttributeName(i) : "";
        const c8* key = name.c_str();
        switch (source->getAttributeType(i)) {
        case io::EAT_INT: destination->addInt(key, source->getAttributeAsInt(i)); break;
        case io::EAT_FLOAT: destination->addFloat(key, source->getAttributeAsFloat(i)); break;
        case io::EAT_STRING:
            // A kind other than Plain is copied as its stored text together with the kind; going
            // through the wide string would pass on the text alone and lose the kind.
            if (ownSource && ownDestination && ownSource->getTextKind(i) != TextKind::Plain) {
                const c8* stored = ownSource->getStoredText(i);
                ownDestination->addText(key, stored ? stored : "", ownSource->getTextKind(i));
            } else {
                destination->addString(key, source->getAttributeAsStringW(i).c_str());
            }
            break;
        case io::EAT_BOOL: destination->addBool(key, source->getAttributeAsBool(i)); break;
        case io::EAT_ENUM: {
            const core::stringc literal =
                source->getAttributeAsEnumeration(i) ? source->getAttributeAsEnumeration(i) : "";
            // The list handed over holds just the current literal and the closing null, so the
            // value is found at position 0. The source's other literals are not carried over.
            const c8* literals[] = {literal.c_str(), nullptr};
            destination->addEnum(key, literal.c_str(), literals);
            break;
        }
        case io::EAT_COLOR: destination->addColor(key, source->getAttributeAsColor(i)); break;
        case io::EAT_COLORF: destination->addColorf(key, source->getAttributeAsColorf(i)); break;
        case io::EAT_VECTOR3D: destination->addVector3d(key, source->getAttributeAsVector3d(i)); break;
        case io::EAT_POSITION2D: destination->addPosition2d(key, source->getAttributeAsPosition2d(i)); break;
        case io::EAT_VECTOR2D: destination->addVector2d(key, source->getAttributeAsVector2d(i)); break;
        case io::EAT_RECT: destination->addRect(key, source->getAttributeAsRect(i)); break;
        case io::EAT_MATRIX: destination->addMatrix(key, source->getAttributeAsMatrix(i)); break;
        case io::EAT_QUATERNION: destination->addQuaternion(key, source->getAttributeAsQuaternion(i)); break;
        case io::EAT_BBOX: destination->addBox3d(key, source->getAttributeAsBox3d(i)); break;
        case io::EAT_PLANE: destination->addPlane3d(key, source->getAttributeAsPlane3d(i)); break;
        case io::EAT_TRIANGLE3D: destination->addTriangle3d(key, source->getAttributeAsTriangle3d(i)); break;
        case io::EAT_LINE2D: destination->addLine2d(key, source->getAttributeAsLine2d(i)); break;
        case io::EAT_LINE3D: destination->addLine3d(key, source->getAttributeAsLine3d(i)); break;
        case io::EAT_STRINGWARRAY: destination->addArray(key, source->getAttributeAsArray(i)); break;
        case io::EAT_TEXTURE: destination->addTexture(key, source->getAttributeAsTexture(i), ""); break;
        case io::EAT_USER_POINTER: destination->addUserPointer(key, source->getAttributeAsUserPointer(i)); break;
        case io::EAT_DIMENSION2D: destination->addDimension2d(key, source->getAttributeAsDimension2d(i)); break;
        case io::EAT_FLOATARRAY:
        case io::EAT_INTARRAY:
        case io::EAT_BINARY:
            // Only our own sets can carry these whole: as the text they are stored as.
            if (ownSource && ownDestination) {
                // The callback returns pointers into these strings, so they must be named locals
                // that live until addFromXmlElement returns; temporaries inside the callback would
                // dangle. The inner count is the number of entries as text, such as "3" for three
                // integers, and hides the attribute count of the loop. If either set is of another
                // class, the attribute is skipped.
                const std::string value = ownSource->getValueText(i);
                const std::string kind = ownSource->getKindName(i);
                const std::string count = std::to_string(ownSource->getAttributeAsNumbers(i).size());
                ownDestination->addFromXmlElement(kind.c_str(), key, [&](const char* attribute) -> const char* {
                    if (std::strcmp(attribute, "name") == 0)
                        return key;
                    if (std::strcmp(attribute, "value") == 0)
                        return value.c_str();
                    if (std::strcmp(attribute, "count") == 0)
                        return count.c_str();
                    // Null answers a request for an attribute this element does not have.
                    return nullptr;
                });
            }
            break;
        default: break;
        }
    }
}

// cachedIndex is kept by the caller between calls and should start negative, which forces a search
// the first time. A true result means it is valid for this set as it is now.
bool findAttributeIndex(io::IAttributes* set, const c8* name, s32& cachedIndex)
{
    if (!set)
        return false;
    const s32 count = static_cast<s32>(set->getAttributeCount());
    // A set changes under a kept index (attributes removed, a new slot loaded): trust it only
    // while it still names the attribute.
    if (cachedIndex >= 0 && cachedIndex < count && sameName(set->getAttributeName(cachedIndex), name))
        return true;
    s32 found = -1;
    // The search runs to the end without stopping at a match, so the last of several equal names
    // wins: for a, b, a, looking up "a" gives 2.
    for (s32 i = 0; i < count; ++i)
        if (sameName(set->getAttributeName(i), name))
            found = i;
    // On a miss the old cachedIndex stays as it was; the next call checks its range and name again
    // before using it.
    if (found < 0)
        return false;
    cachedIndex = found;
    return true;
}
