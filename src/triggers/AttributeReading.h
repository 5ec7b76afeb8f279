#pragma once
// Reading the attributes that conditions and actions share: expression texts, enum literals
// and finite numbers. Each reads only an attribute that is present.

#include <irrTypes.h>

namespace irr::io {
class IAttributes;
}
class Expression;
class SceneObject;

// The text becomes the expression's (compiled on its next use).
void readExpressionText(irr::io::IAttributes* in, const irr::c8* name, Expression& expression);
// The literal's index; an unknown literal keeps the value.
void readEnumLiteral(irr::io::IAttributes* in, const irr::c8* name, const irr::c8* const* literals, irr::s32& value);
// A finite number only; anything else is logged with the owner and the attribute, and the old
// value stays.
void readFiniteFloat(irr::io::IAttributes* in, const irr::c8* name, SceneObject* owner, irr::f32& value);
