/*
 * Carries each node record that a level reader hands over to one of three destinations: a live
 * scene, a list of preloaded records, or nowhere. A reader starts from top(), asks child() for a
 * node, gets a set from setFor() for a block, fills it, passes it back to the method for that
 * part, and calls finish() once the children are done. The Node value holds the decisions already
 * taken, so later calls only test its flags. The load counter and the scratch sets are shared by
 * the whole load, so the order of calls matters.
 */
#include "content/scene/LevelNodeStep.h"

#include "animators/AnimatorRoot.h"
#include "content/scene/LevelAttributeRules.h"
#include "core/attributes/AttributeSet.h"
#include "core/log/Log.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"

#include <IAttributes.h>
#include <ISceneManager.h>
#include <ISceneNode.h>
#include <ISceneNodeAnimator.h>
#include <ISceneUserDataSerializer.h>
#include <IVideoDriver.h>

using namespace irr;

namespace {

// The engine's material reader sets every field, reading 0 or false for an attribute the file
// does not name, so a level that names only a texture would switch the depth test off and
// blacken the colours. Fields whose attributes are absent keep what the node's material had.
void fillMaterialKeepingUnnamed(video::IVideoDriver* driver, video::SMaterial& material, io::IAttributes* set)
{
    // The copy has to come first: the reader overwrites the material in place, and the old values
    // could not be recovered afterwards.
    const video::SMaterial before = material;
    driver->fillMaterialStructureFromAttributes(material, set);
    auto named = [set](const char* name) { return set->existsAttribute(name); };
    // Attribute names count layers from 1 while the array counts from 0, so layer 0 looks for
    // "Texture1".
    auto namedLayer = [set](const char* prefix, u32 layer) {
        return set->existsAttribute((core::stringc(prefix) + core::stringc(layer + 1)).c_str());
    };
    if (!named("Type"))
        material.MaterialType = before.MaterialType;
    if (!named("Ambient"))
        material.AmbientColor = before.AmbientColor;
    if (!named("Diffuse"))
        material.DiffuseColor = before.DiffuseColor;
    if (!named("Emissive"))
        material.EmissiveColor = before.EmissiveColor;
    if (!named("Specular"))
        material.SpecularColor = before.SpecularColor;
    if (!named("Shininess"))
        material.Shininess = before.Shininess;
    if (!named("Param1"))
        material.MaterialTypeParam = before.MaterialTypeParam;
    if (!named("Param2"))
        material.MaterialTypeParam2 = before.MaterialTypeParam2;
    if (!named("Wireframe"))
        material.Wireframe = before.Wireframe;
    if (!named("GouraudShading"))
        material.GouraudShading = before.GouraudShading;
    if (!named("Lighting"))
        material.Lighting = before.Lighting;
    if (!named("ZWriteEnable"))
        material.ZWriteEnable = before.ZWriteEnable;
    if (!named("ZBuffer"))
        material.ZBuffer = before.ZBuffer;
    if (!named("BackfaceCulling"))
        material.BackfaceCulling = before.BackfaceCulling;
    if (!named("FrontfaceCulling"))
        material.FrontfaceCulling = before.FrontfaceCulling;
    if (!named("FogEnable"))
        material.FogEnable = before.FogEnable;
    if (!named("NormalizeNormals"))
        material.NormalizeNormals = before.NormalizeNormals;
    if (!named("UseMipMaps"))
        material.UseMipMaps = before.UseMipMaps;
    if (!named("AntiAliasing"))
        material.AntiAliasing = before.AntiAliasing;
    // A filter attribute may come without a number, meaning every layer, or with one. The old
    // value returns only if both forms are absent: with just "BilinearFilter2" in the file, layer
    // 1 keeps what was read and the other layers get their earlier setting back.
    for (u32 layer = 0; layer < video::MATERIAL_MAX_TEXTURES; ++layer) {
        video::SMaterialLayer& now = material.TextureLayer[layer];
        const video::SMaterialLayer& was = before.TextureLayer[layer];
        if (!namedLayer("Texture", layer))
            material.setTexture(layer, was.Texture);
        if (!named("BilinearFilter") && !namedLayer("BilinearFilter", layer))
            now.BilinearFilter = was.BilinearFilter;
        if (!named("TrilinearFilter") && !namedLayer("TrilinearFilter", layer))
            now.TrilinearFilter = was.TrilinearFilter;
        if (!named("AnisotropicFilter") && !namedLayer("AnisotropicFilter", layer))
            now.AnisotropicFilter = was.AnisotropicFilter;
        // The unnumbered "TextureWrap" speaks for both axes, whereas the numbered names are
        // separate for U and V, so a file can set one axis and leave the other as it was.
        if (!named("TextureWrap") && !namedLayer("TextureWrapU", layer))
            now.TextureWrapU = was.TextureWrapU;
        if (!named("TextureWrap") && !namedLayer("TextureWrapV", layer))
            now.TextureWrapV = was.TextureWrapV;
        if (!namedLayer("LODBias", layer))
            now.LODBias = was.LODBias;
    }
}

// Both handlers belong to the process and not to one step, so replacing one also affects steps
// that already exist.
LevelNodeStep::SubLevelLoadedFn subLevelLoaded = nullptr;
// The function-local static is built on first use, so a handler can be set even during the static
// initialization of another source file.
std::function<void(scene::ISceneNode*)>& nodeLoaded()
{
    static std::function<void(scene::ISceneNode*)> handler;
    return handler;
}

// The binary child() looks up a record with the first code under the second one.
constexpr u32 kUnknownCode = MAKE_IRR_ID('u', 'n', 'k', 'n');
constexpr u32 kEmptyCode = MAKE_IRR_ID('e', 'm', 't', 'y');

} // namespace

LevelNodeStep::LevelNodeStep(scene::ISceneManager* smgr, scene::ISceneNode* rootNode,
                             scene::ISceneUserDataSerializer* serializer, const LevelNodeOptions& options)
    : m_destination(Destination::Scene), m_options(options), m_sceneManager(smgr), m_rootNode(rootNode),
      m_serializer(serializer)
{
    // Collada files would make scene instances of their own while a level is read.
    if (io::IAttributes* parameters = m_sceneManager ? m_sceneManager->getParameters() : nullptr) {
        // The old value is read before it is overwritten, and the destructor puts it back. Steps
        // nested on one manager therefore have to end in reverse order: the inner one saves and
        // restores false, the outer one the real setting.
        m_colladaInstances = parameters->getAttributeAsBool(scene::COLLADA_CREATE_SCENE_INSTANCES);
        parameters->setAttribute(scene::COLLADA_CREATE_SCENE_INSTANCES, false);
    }
}

// The vector is borrowed and must outlive the step. Records are appended, so their indices match
// the load counter, which also starts at 0, only if the vector is empty at the start.
LevelNodeStep::LevelNodeStep(std::vector<PreloadedSceneRecord>& records, const LevelNodeOptions& options)
    : m_destination(Destination::Records), m_options(options), m_records(&records)
{}

LevelNodeStep::LevelNodeStep(const LevelNodeOptions& options) : m_destination(Destination::Nowhere), m_options(options)
{}

// The scene manager must still be alive here, since its parameter is written once more.
LevelNodeStep::~LevelNodeStep()
{
    // A slot is still null if no block of that part was ever asked for.
    for (AttributeSet* set : m_scratch)
        if (set)
            set->drop();
    if (io::IAttributes* parameters = m_sceneManager ? m_sceneManager->getParameters() : nullptr)
        parameters->setAttribute(scene::COLLADA_CREATE_SCENE_INSTANCES, m_colladaInstances);
}

void LevelNodeStep::setSubLevelLoadedHandler(SubLevelLoadedFn handler) { subLevelLoaded = handler; }
void LevelNodeStep::setNodeLoadedHandler(std::function<void(scene::ISceneNode*)> handler)
{
    nodeLoaded() = std::move(handler);
}

// In the record destination the result exists but keeps record -1 and takes no attributes, so
// setFor() refuses its blocks while its children are still made.
LevelNodeStep::Node LevelNodeStep::top() const
{
    Node node;
    node.exists = true;
    switch (m_destination) {
    case Destination::Scene:
        node.scene = m_rootNode ? m_rootNode : (m_sceneManager ? m_sceneManager->getRootSceneNode() : nullptr);
        node.exists = node.scene != nullptr;
        node.takesAttributes = m_rootNode == nullptr;
        node.finishes = true;
        break;
    case Destination::Records: break; // the top record has no record of its own
    case Destination::Nowhere: node.takesAttributes = true; break;
    }
    return node;
}

// Keeps the parent's scene node and record, so materials, animators and children still reach the
// parent. Clearing the finish flag stops the parent from getting its closing calls twice.
LevelNodeStep::Node LevelNodeStep::alias(const Node& parent) const
{
    Node node = parent;
    node.takesAttributes = false;
    node.finishes = false;
    return node;
}

LevelNodeStep::Node LevelNodeStep::child(const Node& parent, const char* typeName)
{
    if (!parent.exists || stopped())
        return Node();
    // The number is used up before the node is made. If the second of three sibling records in a
    // scene has an unknown type, the siblings count as 0, 1 and 2 and the last still gets 2;
    // children of the failed record return above and take no number.
    ++m_loadCounter;
    scene::ISceneNode* node = nullptr;
    if (m_destination == Destination::Scene)
        node = m_sceneManager->addSceneNode(typeName ? typeName : "", parent.scene);
    return made(node, typeName, 0);
}

LevelNodeStep::Node LevelNodeStep::child(const Node& parent, u32 typeCode)
{
    if (!parent.exists || stopped())
        return Node();
    ++m_loadCounter;
    if (typeCode == kUnknownCode)
        typeCode = kEmptyCode;
    scene::ISceneNode* node = nullptr;
    const c8* typeName = nullptr;
    if (m_destination == Destination::Scene) {
        // Type codes are four characters or small ids; anything past 31 bits names no type.
        if (typeCode <= 0x7fffffffu)
            typeName = m_sceneManager->getSceneNodeTypeName(static_cast<scene::ESCENE_NODE_TYPE>(typeCode));
        // Without a name the node stays null, and made() then reports the numeric code instead of
        // a name.
        if (typeName)
            node = m_sceneManager->addSceneNode(typeName, parent.scene);
    }
    return made(node, typeName, typeCode);
}

// Turns the result of either child() into a Node. In a scene a null sceneNode gives a missing
// Node, whose false exists flag makes the later calls for that whole subtree do nothing.
LevelNodeStep::Node LevelNodeStep::made(scene::ISceneNode* sceneNode, const char* typeName, u32 typeCode)
{
    Node node;
    node.takesAttributes = true;
    node.finishes = true;
    switch (m_destination) {
    case Destination::Scene:
        if (!sceneNode) {
            if (typeName)
                logFormat("Warning: \"%s\": no scene node of type \"%s\" can be made; its record is skipped.",
                          m_options.fileName, printableExcerpt(typeName).c_str());
            else
                logFormat("Warning: \"%s\": no scene node type has the code %u; its record is skipped.",
                          m_options.fileName, typeCode);
            return Node();
        }
        node.scene = sceneNode;
        // The index is set at creation, so the object already has it when its attributes are read.
        if (m_options.levelLoader)
            if (SceneObject* object = isSceneObjectType(sceneNode))
                object->setLoadIndex(m_loadCounter);
        break;
    case Destination::Records: {
        PreloadedSceneRecord record;
        record.attributes.reset(createAttributeSet());
        m_records->push_back(std::move(record));
        // An index is kept and not a pointer, because the vector may move its records when a later
        // one is added.
        node.record = static_cast<s32>(m_records->size()) - 1;
        break;
    }
    case Destination::Nowhere: break;
    }
    node.exists = true;
    return node;
}

// The array has one slot for each Part value and is indexed by it, so a new Part needs a larger
// array. Since a part's set is reused, a block must be handed back before the next block of the
// same part is requested, also across nested nodes.
AttributeSet* LevelNodeStep::scratch(Part part)
{
    AttributeSet*& set = m_scratch[static_cast<int>(part)];
    if (!set)
        set = createAttributeSet(m_sceneManager ? m_sceneManager->getVideoDriver() : nullptr);
    return set;
}

AttributeSet* LevelNodeStep::setFor(const Node& node, Part part)
{
    if (!node.exists || (part == Part::Attributes && !node.takesAttributes))
        return nullptr;
    switch (m_destination) {
    case Destination::Scene:
        // With no serializer to receive it, user data is not even decoded.
        if (part == Part::UserData && !m_serializer)
            return nullptr;
        return scratch(part);
    case Destination::Records: {
        // Parts of the top record have no record to go to; user data is never kept.
        if (node.record < 0 || part == Part::UserData)
            return nullptr;
        PreloadedSceneRecord& record = (*m_records)[static_cast<size_t>(node.record)];
        if (part == Part::Attributes)
            return record.attributes.get();
        // Each call adds a new set to the record, so a reader must call exactly once per block;
        // the list's order is the order of the blocks.
        std::vector<AttributeSetPtr>& list = part == Part::Material ? record.materials : record.animators;
        list.emplace_back(createAttributeSet());
        return list.back().get();
    }
    case Destination::Nowhere: return scratch(part);
    }
    return nullptr;
}

void LevelNodeStep::attributes(const Node& node, AttributeSet* set)
{
    if (!set || !node.exists || !node.takesAttributes)
        return;
    // The path rule runs ahead of the destination test, so sets kept in records have been through
    // it as well.
    applyContentPathRule(*set, m_options.fileName);
    if (m_destination != Destination::Scene || !node.scene)
        return;
    if (m_options.levelLoader && set->getAttributeCount() == 0)
        return;
    // Both steps must precede deserializeAttributes(), which reads the set. Defaults are added
    // after the bounding, so the node's own values go in unchanged.
    boundEngineNodeAttributes(*set, node.scene);
    keepEngineNodeDefaults(*set, node.scene);
    node.scene->deserializeAttributes(set);
}

void LevelNodeStep::material(const Node& node, u32 index, AttributeSet* set)
{
    if (!set || !node.exists)
        return;
    applyContentPathRule(*set, m_options.fileName);
    if (m_destination != Destination::Scene || !node.scene)
        return;
    video::IVideoDriver* driver = m_sceneManager->getVideoDriver();
    // Surplus blocks are ignored: a node with two materials takes indices 0 and 1, and a block
    // with index 2 changes nothing.
    if (driver && index < node.scene->getMaterialCount())
        fillMaterialKeepingUnnamed(driver, node.scene->getMaterial(index), set);
}

void LevelNodeStep::animator(const Node& node, AttributeSet* set)
{
    if (!set || !node.exists)
        return;
    applyContentPathRule(*set, m_options.fileName);
    if (m_destination != Destination::Scene || !node.scene)
        return;
    // The animator's type is an attribute of its own block, so the set must be filled before the
    // animator can be made. A block without "Type" asks the factory for an empty name.
    const s32 typeIndex = set->findAttribute("Type");
    const char* typeName = typeIndex >= 0 ? set->getStoredText(typeIndex) : nullptr;
    scene::ISceneNodeAnimator* animator = m_sceneManager->createSceneNodeAnimator(typeName ? typeName : "", node.scene);
    if (!animator) {
        logFormat("Warning: \"%s\": unknown animator type \"%s\" skipped.", m_options.fileName,
                  printableExcerpt(typeName).c_str());
        return;
    }
    // The new animator is taken to be the last in the node's list, so the third one gets index 2.
    if (m_options.animatorListIndex)
        if (AnimatorRoot* own = animatorRootCast(animator))
            own->setListIndex(static_cast<s32>(node.scene->getAnimators().getSize()) - 1);
    animator->deserializeAttributes(set);
    animator->drop(); // the node keeps it
}

void LevelNodeStep::userData(const Node& node, AttributeSet* set)
{
    if (!set || !node.exists)
        return;
    applyContentPathRule(*set, m_options.fileName);
    if (m_destination == Destination::Scene && node.scene && m_serializer)
        m_serializer->OnReadUserData(node.scene, set);
}

// Missing nodes have no scene pointer and aliases do not finish, so both leave here. The sub-level
// handler runs first, then the serializer, then the general handler, which therefore sees a node
// after the other two are done with it.
void LevelNodeStep::finish(const Node& node)
{
    if (m_destination != Destination::Scene || !node.scene || !node.finishes)
        return;
    if (m_options.levelLoader && subLevelLoaded
        && node.scene->getType() == static_cast<scene::ESCENE_NODE_TYPE>(SOT_SUB_LEVEL))
        subLevelLoaded(node.scene);
    if (m_serializer)
        m_serializer->OnCreateNode(node.scene);
    // Calling an empty std::function would throw, hence the test.
    if (nodeLoaded())
        nodeLoaded()(node.scene);
}
