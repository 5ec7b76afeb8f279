/*
 * Moves settings between an Irrlicht attribute list and the variables of the caller. Most read
 * helpers test for the name first and leave the target alone when it is absent, so defaults must
 * be set before reading and a partial list changes just what it names. The write helpers for ids,
 * paths and expressions all go through addTextOfKind, which tags the text with its kind where the
 * list can hold one.
 */
#include "triggers/AttributeReading.h"

#include "core/attributes/AttributeSet.h"
#include "core/util/TextUtils.h"
#include "scene/ObjectReference.h"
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
    // A negative index means the text matched no literal, and the old value stays.
    if (index >= 0)
        value = index;
}

s32 readLiteralIndex(io::IAttributes* in, const c8* name, const c8* const* literals, s32 fallback)
{
    if (!in->existsAttribute(name))
        return fallback;
    const s32 index = findLiteralIndex(in->getAttributeAsString(name).c_str(), literals);
    // An unknown literal ends like an absent one: with a fallback of 2, both return 2.
    return index < 0 ? fallback : index;
}

void readFiniteFloat(io::IAttributes* in, const c8* name, SceneObject* owner, f32& value)
{
    // Reading into a copy keeps a rejected number out of the caller's value.
    f32 read = value;
    if (readFloatAttribute(name, in, read) && acceptFiniteAttribute(owner, name, read))
        value = read;
}

void readBool(io::IAttributes* in, const c8* name, bool& value)
{
    if (in->existsAttribute(name))
        value = in->getAttributeAsBool(name);
}

void readReference(io::IAttributes* in, const c8* name, ObjectReference& reference)
{
    if (in->existsAttribute(name))
        reference.parse(in->getAttributeAsString(name).c_str());
}

void addObjectSet(io::IAttributes* out, const c8* idsName, const Expression& ids, const Expression& excluded,
                  bool perObject)
{
    out->addString(idsName, ids.getText());
    // With ids text and perObject false the exclusions are not written, and readObjectSet then
    // keeps whatever the expression already held.
    if (perObject || !ids.hasText())
        out->addString("ExcludedObjectIDs", excluded.getText());
    out->addBool("ApplyEventPerObject", perObject);
}

void readObjectSet(io::IAttributes* in, const c8* idsName, Expression& ids, Expression& excluded, bool& perObject)
{
    readExpressionText(in, idsName, ids);
    readExpressionText(in, "ExcludedObjectIDs", excluded);
    readBool(in, "ApplyEventPerObject", perObject);
}

void addTextOfKind(io::IAttributes* out, const c8* name, const c8* text, TextKind kind)
{
    // Any other attribute list gets a plain string, and the kind is lost.
    if (auto* set = dynamic_cast<AttributeSet*>(out))
        set->addText(name, text, kind);
    else
        out->addString(name, text);
}

void addIdsText(io::IAttributes* out, const c8* name, const c8* text) { addTextOfKind(out, name, text, TextKind::Ids); }

void addPathText(io::IAttributes* out, const c8* name, const c8* text)
{
    addTextOfKind(out, name, text, TextKind::Path);
}

void addExpressionText(io::IAttributes* out, const c8* name, const c8* text)
{
    addTextOfKind(out, name, text, TextKind::Expression);
}
