#include "content/scene/SceneFileLoader.h"

#include "animators/AnimatorRoot.h"
#include "content/scene/BinaryLevelFormat.h"
#include "core/DeviceAccess.h"
#include "core/attributes/AttributeSet.h"
#include "core/attributes/AttributeXml.h"
#include "core/attributes/XmlReader.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"

#include <IFileSystem.h>
#include <IReadFile.h>
#include <ISceneManager.h>
#include <ISceneNode.h>
#include <ISceneNodeAnimator.h>
#include <ISceneUserDataSerializer.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <cstring>

using namespace irr;

namespace {

// Stands for every node while parsing only; never dereferenced.
scene::ISceneNode* const kParsePlaceholder = reinterpret_cast<scene::ISceneNode*>(static_cast<uintptr_t>(0x10));

bool named(const XmlReader& reader, const char* name) { return std::strcmp(reader.getNodeName(), name) == 0; }

// Remembers "COLLADA_CreateSceneInstances", turns it off for the load and restores it.
class ColladaInstancesOff
{
public:
    explicit ColladaInstancesOff(scene::ISceneManager* smgr) : m_smgr(smgr)
    {
        io::IAttributes* p = m_smgr->getParameters();
        m_value = p->getAttributeAsBool(scene::COLLADA_CREATE_SCENE_INSTANCES);
        p->setAttribute(scene::COLLADA_CREATE_SCENE_INSTANCES, false);
    }
    ~ColladaInstancesOff() { m_smgr->getParameters()->setAttribute(scene::COLLADA_CREATE_SCENE_INSTANCES, m_value); }

private:
    scene::ISceneManager* m_smgr;
    bool m_value = false;
};

} // namespace

void AttributeSetDropper::operator()(AttributeSet* set) const
{
    if (set)
        set->drop();
}

scene::ISceneNode* isTriggerBehaviorOrWaypoint(scene::ISceneNode* node)
{
    if (!node)
        return nullptr;
    switch (static_cast<s32>(node->getType())) {
    case SOT_CHECKPOINT:
    case SOT_FORCE_VOLUME:
    case SOT_TRIGGER:
    case SOT_CONDITIONAL_TRIGGER:
    case SOT_CAMERA_TRIGGER_VOLUME:
    case SOT_CHARACTER_BEHAVIOR:
    case SOT_WAYPOINT: return node;
    default: return nullptr;
    }
}

SceneFileLoader::SceneFileLoader(scene::ISceneManager* smgr) : m_fixedSceneManager(smgr) {}

SceneFileLoader::SceneFileLoader(std::vector<PreloadedSceneRecord>* records)
    : m_fixedSceneManager(nullptr), m_records(records)
{
}

SceneFileLoader::~SceneFileLoader() { releasePools(); }

void SceneFileLoader::releasePools()
{
    for (AttributeSet* set : m_setPool)
        set->drop();
    m_setPool.clear();
}

bool SceneFileLoader::refreshSceneManager()
{
    m_sceneManager = m_fixedSceneManager;
    if (!m_sceneManager) {
        IrrlichtDevice* device = getGameDevice();
        m_sceneManager = device ? device->getSceneManager() : nullptr;
    }
    return m_sceneManager != nullptr;
}

bool SceneFileLoader::loadScene(const char* path, scene::ISceneUserDataSerializer* serializer, scene::ISceneNode* rootNode)
{
    std::string filePath = path ? path : "";
    if (isParseOnly()) {
        // The background reader parses the XML form of a baked level, from a plain file.
        const size_t at = filePath.find(".irrblvl");
        if (at != std::string::npos)
            filePath.replace(at, 8, ".irr");
        auto reader = XmlReader::open(filePath);
        if (!reader) {
            logMessage("Unable to open scene file");
            return false;
        }
        m_fileName = filePath;
        m_loadCounter = -1;
        while (reader->read())
            if (reader->getNodeType() == io::EXN_ELEMENT)
                readSceneNode(*reader, kParsePlaceholder, nullptr);
        return true;
    }

    if (!refreshSceneManager())
        return false;
    io::IFileSystem* fs = m_sceneManager->getFileSystem();
    io::IReadFile* file = fs ? fs->createAndOpenFile(filePath.c_str()) : nullptr;
    if (!file) {
        logConcat("Unable to open scene file", (" " + filePath).c_str());
        return false;
    }
    bool result;
    if (filePath.find(".irrblvl") != std::string::npos) {
        result = loadBinaryScene(file, serializer, rootNode);
    } else {
        std::string bytes;
        result = readWholeFile(file, bytes, kMaxSceneFileBytes, "level") && loadXmlScene(bytes, filePath, serializer, rootNode);
    }
    file->drop();
    return result;
}

bool SceneFileLoader::loadBinaryScene(io::IReadFile* file, scene::ISceneUserDataSerializer* serializer, scene::ISceneNode* rootNode)
{
    if (!file || (!m_sceneManager && !refreshSceneManager()))
        return false;
    std::string bytes;
    if (!readWholeFile(file, bytes, kMaxSceneFileBytes, "level"))
        return false;
    const std::string name = file->getFileName().c_str();
    ColladaInstancesOff colladaOff(m_sceneManager);
    binlevel::ReadOptions options;
    options.levelLoaderForm = true;
    options.fileName = name.c_str();
    return binlevel::readBinaryScene(bytes.data(), bytes.size(), m_sceneManager, rootNode, serializer, options);
}

bool SceneFileLoader::isALoadableFileExtension(const io::path& filename) const
{
    const s32 dot = filename.findLast('.');
    if (dot < 0)
        return false;
    return filename.subString(static_cast<u32>(dot + 1), filename.size()).equals_ignore_case("irr");
}

bool SceneFileLoader::isALoadableFileFormat(io::IReadFile*) const { return true; }

bool SceneFileLoader::loadScene(io::IReadFile* file, scene::ISceneUserDataSerializer* serializer, scene::ISceneNode* rootNode)
{
    if (!file) {
        logMessage("Unable to open scene file");
        return false;
    }
    if (!refreshSceneManager())
        return false;
    std::string bytes;
    if (!readWholeFile(file, bytes, kMaxSceneFileBytes, "level"))
        return false;
    return loadXmlScene(bytes, file->getFileName().c_str(), serializer, rootNode);
}

bool SceneFileLoader::loadXmlScene(const std::string& bytes, const std::string& name,
                                   scene::ISceneUserDataSerializer* serializer, scene::ISceneNode* rootNode)
{
    if (!m_sceneManager && !refreshSceneManager())
        return false;
    auto reader = XmlReader::fromBytes(bytes, name);
    if (!reader) {
        logConcat("Scene is not a valid XML file", name.c_str());
        return false;
    }
    m_fileName = name;
    ColladaInstancesOff colladaOff(m_sceneManager);
    m_loadCounter = -1;
    bool sawScene = false;
    while (reader->read()) {
        if (reader->getNodeType() != io::EXN_ELEMENT)
            continue;
        sawScene = sawScene || named(*reader, "irr_scene");
        readSceneNode(*reader, rootNode, serializer);
    }
    if (!sawScene) {
        logConcat("Scene is not a valid XML file", name.c_str());
        return false;
    }
    return true;
}

AttributeSet* SceneFileLoader::readAttributeElement(XmlReader& reader, bool fresh)
{
    AttributeSet* set;
    if (fresh || m_setPool.empty()) {
        set = createAttributeSet(isParseOnly() || !m_sceneManager ? nullptr : m_sceneManager->getVideoDriver());
    } else {
        set = m_setPool.back();
        m_setPool.pop_back();
        set->clear();
    }
    readAttributesXml(reader, *set);
    binlevel::applyContentPathRule(*set, m_fileName.c_str());
    return set;
}

void SceneFileLoader::recycle(AttributeSet* set)
{
    set->clear();
    m_setPool.push_back(set);
}

void SceneFileLoader::readSceneNode(XmlReader& reader, scene::ISceneNode* parent, scene::ISceneUserDataSerializer* serializer)
{
    scene::ISceneNode* node = nullptr;
    bool inherited = false;
    const bool parseOnly = isParseOnly();
    std::string elementName = reader.getNodeName();
    if (parent && elementName == "node") {
        ++m_loadCounter;
        const char* typeName = reader.getAttributeValueSafe("type");
        if (parseOnly) {
            node = kParsePlaceholder;
        } else {
            node = m_sceneManager->addSceneNode(typeName, parent);
            if (!node)
                logConcat("Could not create scene node of unknown type", typeName);
            else if (SceneObject* object = isSceneObjectType(node))
                object->setLoadIndex(m_loadCounter);
        }
    } else if (!parent && elementName == "irr_scene") {
        node = m_sceneManager->getRootSceneNode();
    } else {
        node = parent;
        inherited = true;
    }

    bool closed = reader.isEmptyElement();
    while (!closed && reader.read()) {
        const io::EXML_NODE type = reader.getNodeType();
        if (type == io::EXN_ELEMENT_END && (named(reader, "node") || named(reader, "irr_scene"))) {
            closed = true;
            break;
        }
        if (type != io::EXN_ELEMENT)
            continue;
        if (named(reader, "attributes")) {
            if (parseOnly) {
                AttributeSetPtr set(readAttributeElement(reader, true));
                if (!inherited) {
                    PreloadedSceneRecord record;
                    record.attributes = std::move(set);
                    m_records->push_back(std::move(record));
                }
            } else {
                AttributeSet* set = readAttributeElement(reader, false);
                if (node && !inherited) {
                    binlevel::boundEngineNodeAttributes(*set, node);
                    node->deserializeAttributes(set);
                }
                recycle(set);
            }
        } else if (named(reader, "materials")) {
            readMaterials(reader, node);
        } else if (named(reader, "animators")) {
            readAnimators(reader, node);
        } else if (named(reader, "userData")) {
            readUserData(reader, node, serializer);
        } else if (named(reader, "node") || named(reader, "irr_scene")) {
            readSceneNode(reader, node, serializer);
        } else {
            logConcat("Found unknown element in irrlicht scene file", reader.getNodeName());
        }
    }
    if (!closed)
        logFormat("Warning: \"%s\": the file ends inside <%s>.", m_fileName.c_str(), elementName.c_str());

    if (node && node != kParsePlaceholder) {
        if (node->getType() == static_cast<scene::ESCENE_NODE_TYPE>(SOT_SUB_LEVEL))
            binlevel::notifySubLevelLoaded(node);
        if (serializer)
            serializer->OnCreateNode(node);
    }
}

void SceneFileLoader::readMaterials(XmlReader& reader, scene::ISceneNode* node)
{
    if (reader.isEmptyElement())
        return;
    u32 index = 0;
    while (reader.read()) {
        if (reader.getNodeType() == io::EXN_ELEMENT_END && named(reader, "materials"))
            return;
        if (reader.getNodeType() != io::EXN_ELEMENT || !named(reader, "attributes"))
            continue;
        if (isParseOnly()) {
            AttributeSetPtr set(readAttributeElement(reader, true));
            if (!m_records->empty())
                m_records->back().materials.push_back(std::move(set));
        } else {
            AttributeSet* set = readAttributeElement(reader, false);
            video::IVideoDriver* driver = m_sceneManager->getVideoDriver();
            if (node && driver && node->getMaterialCount() > index)
                driver->fillMaterialStructureFromAttributes(node->getMaterial(index), set);
            recycle(set);
        }
        ++index;
    }
}

void SceneFileLoader::readAnimators(XmlReader& reader, scene::ISceneNode* node)
{
    if (reader.isEmptyElement())
        return;
    while (reader.read()) {
        if (reader.getNodeType() == io::EXN_ELEMENT_END && named(reader, "animators"))
            return;
        if (reader.getNodeType() != io::EXN_ELEMENT || !named(reader, "attributes"))
            continue;
        if (isParseOnly()) {
            AttributeSetPtr set(readAttributeElement(reader, true));
            if (!m_records->empty())
                m_records->back().animators.push_back(std::move(set));
            continue;
        }
        AttributeSet* set = readAttributeElement(reader, false);
        if (node) {
            const core::stringc typeName = set->getAttributeAsString("Type");
            scene::ISceneNodeAnimator* animator = m_sceneManager->createSceneNodeAnimator(typeName.c_str(), node);
            if (animator) {
                if (AnimatorRoot* own = animatorRootCast(animator))
                    own->setListIndex(static_cast<s32>(node->getAnimators().getSize()) - 1);
                animator->deserializeAttributes(set);
                animator->drop(); // the node keeps it
            } else {
                logFormat("Warning: \"%s\": unknown animator type \"%s\" skipped.", m_fileName.c_str(), typeName.c_str());
            }
        }
        recycle(set);
    }
}

void SceneFileLoader::readUserData(XmlReader& reader, scene::ISceneNode* node, scene::ISceneUserDataSerializer* serializer)
{
    if (reader.isEmptyElement())
        return;
    while (reader.read()) {
        if (reader.getNodeType() == io::EXN_ELEMENT_END && named(reader, "userData"))
            return;
        if (reader.getNodeType() != io::EXN_ELEMENT || !named(reader, "attributes"))
            continue;
        AttributeSet* set = readAttributeElement(reader, isParseOnly());
        if (!isParseOnly() && node && serializer)
            serializer->OnReadUserData(node, set);
        if (isParseOnly())
            set->drop();
        else
            recycle(set);
    }
}
