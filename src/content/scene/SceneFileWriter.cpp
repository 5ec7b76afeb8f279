/*
 * Serializes a node and its descendants to XML by a depth-first walk. writeXmlScene opens the
 * document and calls writeNode for the top node, which then calls itself for each child it keeps.
 * Within a node the order is attributes, materials, animators, user data, children, under the
 * element names that the XML loader looks for. The top node gets no <node> element or materials,
 * so its attributes sit directly in <irr_scene>.
 */
#include "content/scene/SceneFileWriter.h"

#include "content/scene/LevelMaterial.h"

#include "scene/SubLevelObject.h"

#include "core/attributes/AttributeSet.h"
#include "core/attributes/AttributeXml.h"
#include "core/attributes/TextCodec.h"
#include "core/attributes/XmlWriter.h"
#include "core/util/TextUtils.h"

#include <IAttributes.h>
#include <ISceneManager.h>
#include <ISceneNode.h>
#include <ISceneNodeAnimator.h>
#include <ISceneUserDataSerializer.h>
#include <IVideoDriver.h>

using namespace irr;

namespace {

// Texture names below an absolute "Content" folder are kept from that folder on.
void relativeTextureNames(io::IAttributes& set)
{
    // Only texture attributes whose name starts with '/' change. They are set by name with a null
    // texture, so no texture has to be loaded for it.
    for (u32 i = 0; i < set.getAttributeCount(); ++i) {
        if (set.getAttributeType(static_cast<s32>(i)) != io::EAT_TEXTURE)
            continue;
        const core::stringw name = set.getAttributeAsStringW(static_cast<s32>(i));
        if (!name.empty() && name[0] == L'/')
            set.setAttribute(static_cast<s32>(i), static_cast<video::ITexture*>(nullptr),
                             text::wideToUtf8(getContentRelativePath(name).c_str()).c_str());
    }
}

// Needs a non-null manager and node: writeXmlScene checks both before the first call.
void writeNode(XmlWriter& writer, scene::ISceneManager* smgr, scene::ISceneNode* node,
               scene::ISceneUserDataSerializer* serializer, bool top)
{
    if (!top) {
        const c8* typeName = smgr->getSceneNodeTypeName(node->getType());
        writer.writeElement("node", {{"type", typeName ? typeName : ""}});
        writer.writeLineBreak();
    }
    video::IVideoDriver* driver = smgr->getVideoDriver();
    // This one set carries the node's attributes and then each animator's in turn, so it is
    // dropped only after the animator loop.
    AttributeSet* set = createAttributeSet(driver);
    node->serializeAttributes(set, nullptr);
    writeAttributesXml(writer, *set);

    // Without a video driver the materials are left out, and a node that has none gets no empty
    // element.
    if (!top && driver && node->getMaterialCount() > 0) {
        writer.writeElement("materials");
        writer.writeLineBreak();
        for (u32 i = 0; i < node->getMaterialCount(); ++i) {
            io::IAttributes* material = createLevelMaterialAttributes(driver, node->getMaterial(i));
            if (!material)
                continue;
            relativeTextureNames(*material);
            writeAttributesXml(writer, *material);
            material->drop();
        }
        writer.writeClosingTag("materials");
        writer.writeLineBreak();
    }

    // An animator whose type no factory names could not be made again on reading: only the
    // named ones are written.
    bool opened = false;
    for (scene::ISceneNodeAnimator* animator : node->getAnimators()) {
        const c8* typeName = smgr->getAnimatorTypeName(animator->getType());
        if (!typeName || !*typeName)
            continue;
        // Opened at the first animator that can be written, so a node without any gets no
        // <animators> element.
        if (!opened) {
            writer.writeElement("animators");
            writer.writeLineBreak();
            opened = true;
        }
        // Cleared for each animator, or the node's or previous animator's values would be written
        // again. "Type" is added before the animator's own values and therefore leads the block.
        set->clear();
        set->addString("Type", typeName);
        animator->serializeAttributes(set, nullptr);
        writeAttributesXml(writer, *set);
    }
    if (opened) {
        writer.writeClosingTag("animators");
        writer.writeLineBreak();
    }
    set->drop();

    if (serializer) {
        // The returned set belongs to this method, which drops it after writing. Null means no
        // user data, and no element is written.
        if (io::IAttributes* userData = serializer->createUserData(node)) {
            writer.writeElement("userData");
            writer.writeLineBreak();
            writeAttributesXml(writer, *userData);
            writer.writeClosingTag("userData");
            writer.writeLineBreak();
            userData->drop();
        }
    }

    // An enabled sub-level or class instance takes its contents from its own file.
    auto* subLevel = top ? nullptr : dynamic_cast<SubLevelObject*>(node);
    // For the top node subLevel is null, so saving a sub-level as the top does write its contents.
    // A disabled one below it keeps its children in this file. A debug child is left out together
    // with everything under it.
    if (!subLevel || !subLevel->isEnabled())
        for (scene::ISceneNode* child : node->getChildren())
            if (!child->isDebugObject())
                writeNode(writer, smgr, child, serializer, false);

    if (!top) {
        writer.writeClosingTag("node");
        writer.writeLineBreak();
    }
}

} // namespace

std::string writeXmlScene(scene::ISceneManager* smgr, scene::ISceneNode* node,
                          scene::ISceneUserDataSerializer* serializer)
{
    XmlWriter writer;
    writer.writeHeader();
    writer.writeElement("irr_scene");
    writer.writeLineBreak();
    // With a null manager or node the result is still a complete document, with an empty
    // <irr_scene>.
    if (smgr && node)
        writeNode(writer, smgr, node, serializer, true);
    writer.writeClosingTag("irr_scene");
    writer.writeLineBreak();
    return writer.bytes();
}
