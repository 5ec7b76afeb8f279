#pragma once

#include <ISceneLoader.h>

#include <memory>
#include <string>
#include <vector>

namespace irr::scene {
class ISceneManager;
class ISceneNode;
class ISceneUserDataSerializer;
}
class AttributeSet;
class XmlReader;

struct AttributeSetDropper
{
    void operator()(AttributeSet* set) const;
};
using AttributeSetPtr = std::unique_ptr<AttributeSet, AttributeSetDropper>;

// One "node" element of a scene file read without creating anything: its attributes and
// those of its materials and animators, in file order.
struct PreloadedSceneRecord
{
    AttributeSetPtr attributes;
    std::vector<AttributeSetPtr> materials;
    std::vector<AttributeSetPtr> animators;
};

// Reads level, sub-level and class files into the scene graph: ".irr" XML scene files and
// baked ".irrblvl" binary levels. Every node is made by the scene manager's factories from its
// type name (the game's scene objects first, then the engine's own node types), scene objects
// get their load index, animators their list index. Attribute sets are reused between
// elements. In parse-only mode nothing is created: the attributes of every node are
// collected into records, for reading a level in the background.
class SceneFileLoader : public irr::scene::ISceneLoader
{
public:
    // Without a scene manager, each load takes the Game device's.
    explicit SceneFileLoader(irr::scene::ISceneManager* smgr = nullptr);
    // Parse-only: the records are appended to the list, which the caller owns.
    explicit SceneFileLoader(std::vector<PreloadedSceneRecord>* records);
    ~SceneFileLoader() override;

    // XML or binary by the path (".irrblvl" in it means binary). False when the file cannot
    // be opened or is not a scene.
    bool loadScene(const char* path, irr::scene::ISceneUserDataSerializer* serializer, irr::scene::ISceneNode* rootNode);
    bool loadBinaryScene(irr::io::IReadFile* file, irr::scene::ISceneUserDataSerializer* serializer,
                         irr::scene::ISceneNode* rootNode);
    // XML from bytes already in memory (name is used for log lines).
    bool loadXmlScene(const std::string& bytes, const std::string& name, irr::scene::ISceneUserDataSerializer* serializer,
                      irr::scene::ISceneNode* rootNode);

    // ISceneLoader: the XML form.
    bool isALoadableFileExtension(const irr::io::path& filename) const override;
    bool isALoadableFileFormat(irr::io::IReadFile* file) const override;
    bool loadScene(irr::io::IReadFile* file, irr::scene::ISceneUserDataSerializer* serializer = 0,
                   irr::scene::ISceneNode* rootNode = 0) override;

    // Drops every pooled attribute set.
    void releasePools();
    size_t pooledSetCount() const { return m_setPool.size(); }

private:
    bool refreshSceneManager();
    void readSceneNode(XmlReader& reader, irr::scene::ISceneNode* parent, irr::scene::ISceneUserDataSerializer* serializer);
    void readMaterials(XmlReader& reader, irr::scene::ISceneNode* node);
    void readAnimators(XmlReader& reader, irr::scene::ISceneNode* node);
    void readUserData(XmlReader& reader, irr::scene::ISceneNode* node, irr::scene::ISceneUserDataSerializer* serializer);
    // Reads the "attributes" element the reader stands on into a pooled (or, parse-only, a
    // fresh) set, checked against the content-path rule.
    AttributeSet* readAttributeElement(XmlReader& reader, bool fresh);
    void recycle(AttributeSet* set);
    bool isParseOnly() const { return m_records != nullptr; }

    irr::scene::ISceneManager* m_fixedSceneManager;
    irr::scene::ISceneManager* m_sceneManager = nullptr; // taken at the start of each load
    std::vector<PreloadedSceneRecord>* m_records = nullptr;
    std::vector<AttributeSet*> m_setPool; // one reference each
    irr::s32 m_loadCounter = -1;
    std::string m_fileName;
};

// Files larger than this are refused rather than read into memory.
constexpr size_t kMaxSceneFileBytes = 256u << 20;
// The scene object when the node's type id is one of the trigger family, a behaviour or a waypoint.
irr::scene::ISceneNode* isTriggerBehaviorOrWaypoint(irr::scene::ISceneNode* node);
