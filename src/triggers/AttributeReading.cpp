#include "triggers/AttributeReading.h"

#include "core/util/TextUtils.h"
#include "scene/PropertyDescriptor.h"
#include "scene/SceneLog.h"
#include "scene/SceneObject.h"
#include "triggers/Expression.h"

#include <IAttributes.h>

using namespace irr;

void readExpressionText(io::IAttributes* in, const c8* name, Expression& expression)
{
    if (in->existsAttribute(name))
        expression.setText(in->getAttributeAsString(name).c_str());
}

void readEnumLiteral(io::IAttributes* in, const c8* name, const c8* const* literals, s32& value)
{
    if (!in->existsAttribute(name))
        return;
    const s32 index = findStringIndex(in->getAttributeAsString(name).c_str(), literals);
    if (index >= 0)
        value = index;
}

void readFiniteFloat(io::IAttributes* in, const c8* name, SceneObject* owner, f32& value)
{
    f32 read = value;
    if (readFloatAttribute(name, in, read) && acceptFiniteAttribute(owner, name, read))
        value = read;
}
