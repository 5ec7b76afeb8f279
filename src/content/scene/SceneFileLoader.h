#pragma once

#include "content/scene/LevelNodeStep.h"

#include <ISceneLoader.h>

#include <atomic>

#include <string>
#include <string_view>
#include <vector>

namespace irr::scene {
class ISceneManager;
class ISceneNode;
class ISceneUserDataSerializer;
} // namespace irr::scene
class XmlReader;

// Reads level, sub-level and class files into the scene graph: ".irr" XML scene files and
// baked ".irrblvl" binary levels. Both forms go through one LevelNodeStep: every node is made
// by the scene manager's factories from its type (the game's scene objects first, then the
// engine's own node types) and scene objects get their load index; animators read from XML
// also get their list index. In parse-only mode nothing is created: the attributes of every
// node are collected into records, for reading a level in the background.
class SceneFileLoader : public irr::scene::ISceneLoader
{
public:
    // Without a scene manager, each load takes the Game device's.
    explicit SceneFileLoader(irr::scene::ISceneManager* smgr = nullptr);
    // Parse-only: the records are appended to the list, which the caller owns. The form read
    // is the path's own (binary for ".irrblvl"). Once stop (when given) is set, the rest of the
    // file makes no more records.
    explicit SceneFileLoader(std::vector<PreloadedSceneRecord>* records, const std::atomic<bool>* stop = nullptr);
    ~SceneFileLoader() override = default;

    // XML or binary by the path (".irrblvl" in it means binary). False when the file cannot
    // be opened or is not a scene.
    bool loadScene(const char* path, irr::scene::ISceneUserDataSerializer* serializer,
                   irr::scene::ISceneNode* rootNode);
    bool loadBinaryScene(irr::io::IReadFile* file, irr::scene::ISceneUserDataSerializer* serializer,
                         irr::scene::ISceneNode* rootNode);
    // XML from bytes already in memory (name is used for log lines).
    bool loadXmlScene(const std::string& bytes, const std::string& name,
                      irr::scene::ISceneUserDataSerializer* serializer, irr::scene::ISceneNode* rootNode);

    // ISceneLoader: the XML form.
    bool isALoadableFileExtension(const irr::io::path& filename) const override;
    bool isALoadableFileFormat(irr::io::IReadFile* file) const override;
    bool loadScene(irr::io::IReadFile* file, irr::scene::ISceneUserDataSerializer* serializer = 0,
                   irr::scene::ISceneNode* rootNode = 0) override;

private:
    bool refreshSceneManager();
    // Reads the document into the step; false when the bytes hold no scene.
    bool readXml(std::string_view bytes, const std::string& name, LevelNodeStep& step);
    bool isParseOnly() const { return m_records != nullptr; }

    irr::scene::ISceneManager* m_fixedSceneManager;
    irr::scene::ISceneManager* m_sceneManager = nullptr; // taken at the start of each load
    std::vector<PreloadedSceneRecord>* m_records = nullptr;
    const std::atomic<bool>* m_stop = nullptr;
};

// The scene object when the node's type id is one of the trigger family, a behaviour or a waypoint.
irr::scene::ISceneNode* isTriggerBehaviorOrWaypoint(irr::scene::ISceneNode* node);
