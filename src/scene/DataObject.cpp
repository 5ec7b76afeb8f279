/*
 * Ties a level object to a definition file by holding its own copy of the attributes found there.
 * A path arrives through setDefinitionPath or deserializeAttributes, and both end in
 * reloadDefinition, which settles the path, checks it, asks the definition cache for the
 * attributes and copies them one at a time with copyAttribute. The cache's set is only read, and
 * it is looked up again for each use. serializeAttributes uses the same lookup and the same
 * copying to show the definition's values to an editor.
 */
#include "scene/DataObject.h"

#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/attributes/TextCodec.h"
#include "core/util/FileUtils.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/ClassObject.h"
#include "scene/NodeLabels.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneObjectClone.h"
#include "scene/SceneServices.h"
#include "scene/UserLevelPaths.h"

#include <IAttributes.h>

#include <cstring>

using namespace irr;

namespace {

// The definition cache's attributes of the file, or null.
io::IAttributes* definitionAttributesOf(const core::stringc& path)
{
    // The lookup is an optional hook: while it is unset, each path gives null, which the callers
    // treat like a definition that cannot be found.
    const SceneServices& services = sceneServices();
    return services.getDefinitionAttributes ? services.getDefinitionAttributes(path.c_str()) : nullptr;
}

} // namespace

scene::ISceneNode* createDataObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new DataObject(parent, manager, -1);
}

DataObject::DataObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id)
    : SceneObject(parent, manager, id, SOT_DATA), m_definitionAttributes(createAttributeSet())
{
    // Lets the surrounding class find this object. Without an enclosing class, or with one of
    // another type, the cast gives null and nothing is registered.
    if (auto* cls = dynamic_cast<ClassObject*>(getEnclosingClass()))
        cls->setDataObject(this);
}

DataObject::~DataObject() { m_definitionAttributes->drop(); }

const PropertyTable& DataObject::properties()
{
    using D = DataObject;
    // Built on the first call and shared by all DataObjects afterwards. Writing DefinitionPath
    // through the table goes by setDefinitionPath, so it reloads the definition as well.
    static const PropertyTable table = makePropertyTable<D>(&SceneObject::properties(), [](auto& t) {
        t.add("DefinitionPath", &D::getDefinitionPathText, &D::setDefinitionPath).as(PVK_PATH);
    });
    return table;
}

void DataObject::setDefinitionPath(const c8* path)
{
    m_definitionPath = path ? path : "";
    reloadDefinition();
}

void DataObject::reloadDefinition()
{
    // While the game runs, an override wins over the path set before. It is stored in
    // m_definitionPath itself, so the getter and a later save see it too. An empty override text
    // means there is none.
    if (runState().runtimeActive)
        if (auto* cls = dynamic_cast<ClassObject*>(getEnclosingClass()))
            if (*cls->getDefinitionOverridePath())
                m_definitionPath = cls->getDefinitionOverridePath();
    if (m_definitionPath.empty())
        return;
    const core::stringc label = getSceneNodeLabel(this, false);
    if (!isAllowedLevelPath(m_definitionPath.c_str(), label.c_str(), "DefinitionPath"))
        return;
    io::IAttributes* definition = definitionAttributesOf(m_definitionPath);
    if (!definition)
        return;
    // Cleared only once the new definition is at hand, so the early returns above keep the old
    // copy. The set stays the same object, so pointers from getDefinitionCopy remain usable while
    // the contents change.
    m_definitionAttributes->clear();
    for (u32 i = 0; i < definition->getAttributeCount(); ++i)
        copyAttribute(definition, m_definitionAttributes, definition->getAttributeName(static_cast<s32>(i)));
    m_hasDefinition = true;
}

bool DataObject::copyAttribute(io::IAttributes* source, io::IAttributes* target, const c8* name)
{
    if (!source || !target || !name)
        return false;
    const s32 index = source->findAttribute(name);
    if (index < 0)
        return false;
    // kind points into kindText, so the string has to live until the last comparison.
    const core::stringc kindText = text::toStringC(source->getAttributeTypeString(index));
    const c8* kind = kindText.c_str();
    auto is = [kind](const c8* k) { return kind && std::strcmp(kind, k) == 0; };
    // Null for a target that is not an AttributeSet; expressions and paths are then written with
    // the plain string call at the end of the chain.
    auto* targetSet = dynamic_cast<AttributeSet*>(target);
    if (is("int"))
        target->setAttribute(name, source->getAttributeAsInt(index));
    else if (is("float"))
        target->setAttribute(name, source->getAttributeAsFloat(index));
    else if (is("string"))
        target->setAttribute(name, source->getAttributeAsStringW(index).c_str());
    else if (is("bool"))
        target->setAttribute(name, source->getAttributeAsBool(index));
    else if (is("enum"))
        target->setAttribute(name, source->getAttributeAsEnumeration(index), nullptr);
    else if (is("color"))
        target->setAttribute(name, source->getAttributeAsColor(index));
    else if (is("colorf"))
        target->setAttribute(name, source->getAttributeAsColorf(index));
    else if (is("vector3d"))
        target->setAttribute(name, source->getAttributeAsVector3d(index));
    else if (is("vector2d"))
        target->setAttribute(name, source->getAttributeAsVector2d(index));
    else if (is("position"))
        target->setAttribute(name, source->getAttributeAsPosition2d(index));
    else if (is("rect"))
        target->setAttribute(name, source->getAttributeAsRect(index));
    else if (is("matrix"))
        target->setAttribute(name, source->getAttributeAsMatrix(index));
    else if (is("quaternion"))
        target->setAttribute(name, source->getAttributeAsQuaternion(index));
    else if (is("box3d"))
        target->setAttribute(name, source->getAttributeAsBox3d(index));
    else if (is("plane"))
        target->setAttribute(name, source->getAttributeAsPlane3d(index));
    else if (is("triangle"))
        target->setAttribute(name, source->getAttributeAsTriangle3d(index));
    else if (is("line2d"))
        target->setAttribute(name, source->getAttributeAsLine2d(index));
    else if (is("line3d"))
        target->setAttribute(name, source->getAttributeAsLine3d(index));
    else if (is("stringwarray"))
        target->setAttribute(name, source->getAttributeAsArray(index));
    else if (is("texture"))
        target->setAttribute(name, source->getAttributeAsTexture(index), "");
    else if (is("userPointer"))
        target->setAttribute(name, source->getAttributeAsUserPointer(index));
    else if ((is("expression") || is("path")) && targetSet) {
        const core::stringc text = source->getAttributeAsString(index);
        // An attribute that is already there just gets the new text. A missing one is added with
        // the matching call, so an expression arrives as an expression and a path as a path.
        if (targetSet->existsAttribute(name))
            targetSet->setAttribute(name, text.c_str());
        else if (is("expression"))
            targetSet->addExpression(name, text.c_str());
        else
            targetSet->addPath(name, text.c_str());
    } else if (is("expression") || is("path"))
        target->setAttribute(name, source->getAttributeAsString(index).c_str());
    else
        return false;
    return true;
}

void DataObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    SceneObject::deserializeAttributes(in, options);
    reloadDefinition();
}

void DataObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    SceneObject::serializeAttributes(out, options);
    // Only an editor gets the definition's values; other saves leave them out, so they do not end
    // up fixed in the written file.
    if (!out || !hasWriteFlag(options, io::EARWF_FOR_EDITOR))
        return;
    io::IAttributes* definition = definitionAttributesOf(m_definitionPath);
    if (!definition)
        return;
    for (u32 i = 0; i < definition->getAttributeCount(); ++i)
        copyAttribute(definition, out, definition->getAttributeName(static_cast<s32>(i)));
}

scene::ISceneNode* DataObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    // m_definitionAttributes must not be copied as a pointer: both destructors would drop the same
    // set.
    return cloneAs(*this, newParent, newManager, [this](DataObject& copy) { copyAttributesThroughSet(*this, copy); });
}
