#pragma once
// Reading and writing the attributes that conditions and actions share: expression texts, enum
// literals, finite numbers, switches, references and texts of the system's kinds. Each read
// changes only what an attribute that is present gives.

#include <irrTypes.h>

namespace irr::io {
class IAttributes;
}
class Expression;
class ObjectReference;
class SceneObject;
enum class TextKind : unsigned char;

// The text becomes the expression's (compiled on its next use).
void readExpressionText(irr::io::IAttributes* in, const irr::c8* name, Expression& expression);
// The literal's index; an unknown literal keeps the value.
void readEnumLiteral(irr::io::IAttributes* in, const irr::c8* name, const irr::c8* const* literals, irr::s32& value);
// The literal's index, or the fallback when the attribute is absent; an unknown literal gives
// the first.
irr::s32 readLiteralIndex(irr::io::IAttributes* in, const irr::c8* name, const irr::c8* const* literals,
                          irr::s32 fallback);
// A finite number only; anything else is logged with the owner and the attribute, and the old
// value stays.
void readFiniteFloat(irr::io::IAttributes* in, const irr::c8* name, SceneObject* owner, irr::f32& value);
void readBool(irr::io::IAttributes* in, const irr::c8* name, bool& value);
void readReference(irr::io::IAttributes* in, const irr::c8* name, ObjectReference& reference);

// The object set of a condition that can fire once per object: the ids under idsName,
// "ExcludedObjectIDs" and "ApplyEventPerObject". The exclusions are written only where they
// narrow anything: per object, or over all objects (no ids).
void addObjectSet(irr::io::IAttributes* out, const irr::c8* idsName, const Expression& ids, const Expression& excluded,
                  bool perObject);
void readObjectSet(irr::io::IAttributes* in, const irr::c8* idsName, Expression& ids, Expression& excluded,
                   bool& perObject);

// Writes a text of one of the system's kinds (ids, a path, an expression); engine attribute sets
// take it as a plain string.
void addTextOfKind(irr::io::IAttributes* out, const irr::c8* name, const irr::c8* text, TextKind kind);
void addIdsText(irr::io::IAttributes* out, const irr::c8* name, const irr::c8* text);
void addPathText(irr::io::IAttributes* out, const irr::c8* name, const irr::c8* text);
void addExpressionText(irr::io::IAttributes* out, const irr::c8* name, const irr::c8* text);
