#pragma once

#include "core/jobs/ScenePreload.h"

#include <irrTypes.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace irr::scene {
class ISceneManager;
class ISceneNode;
class ISceneUserDataSerializer;
} // namespace irr::scene

// How deeply node records may nest in either form; deeper ones are refused (binary) or
// skipped (XML) rather than read by ever deeper recursion.
constexpr int kMaxLevelNodeDepth = 256;

// What differs between the readers that share the step.
struct LevelNodeOptions
{
    // Names the file in log lines; content paths are checked against it.
    const char* fileName = "";
    // The level loader's reading of levels, sub-levels and class files: every record that
    // asks for a node is counted from 0 and a created scene object takes its count as load
    // index, a record without attributes leaves its node as created, and a sub-level object
    // gets its load-finished call after its children. The engine's own scene loader
    // (checkpoint scenes) does none of that and hands every attribute block to its node.
    bool levelLoader = true;
    // Each animator learns its position in its node's animator list before it reads its
    // attributes. The XML form sets it; baked binary levels never have, and an animator read
    // from one finds it unset (-1).
    bool animatorListIndex = false;
    // Records only: once set (by another thread), no further record is made, and the reader
    // only reads past the rest of the file. For a background parse that nobody waits for any
    // more.
    const std::atomic<bool>* stop = nullptr;
};

// The one step from a level's node records to their destination, shared by the XML and
// the binary reader: a reader walks its file's syntax and hands each record's parts over in
// file order (the node by type name or code, its attribute block, materials, animators,
// user data, then its children, then finish). The step makes the node, keeps the load
// index, applies the content-path rule and the engine bounds to every block, and puts the
// parts where they belong: into the scene, into records (parse-only reading, nothing
// created), or nowhere (the blocks are only decoded). One step serves one load.
class LevelNodeStep
{
public:
    enum class Part
    {
        Attributes,
        Material,
        Animator,
        UserData
    };

    // The node a reader is filling. A node that could not be made is missing: the reader
    // reads its parts and children past it, and nothing of that subtree is made.
    struct Node
    {
        irr::scene::ISceneNode* scene = nullptr; // the scene destination's node
        irr::s32 record = -1;                    // the record destination's record
        bool exists = false;
        // The file's top record with a given root, and elements that stand for their parent,
        // give their attributes to no node.
        bool takesAttributes = false;
        bool finishes = false; // gets the sub-level and serializer calls after its children
    };

    // Into the scene under rootNode (null: the scene root, which then also takes the top
    // record's attributes). While the step lives, the scene manager's
    // "COLLADA_CreateSceneInstances" parameter is off.
    LevelNodeStep(irr::scene::ISceneManager* smgr, irr::scene::ISceneNode* rootNode,
                  irr::scene::ISceneUserDataSerializer* serializer, const LevelNodeOptions& options);
    // Into records, one per record that asks for a node, in file order: a record's index is
    // the load index its node would get.
    LevelNodeStep(std::vector<PreloadedSceneRecord>& records, const LevelNodeOptions& options);
    // Nowhere: every block is decoded and dropped.
    explicit LevelNodeStep(const LevelNodeOptions& options);
    ~LevelNodeStep();
    LevelNodeStep(const LevelNodeStep&) = delete;
    LevelNodeStep& operator=(const LevelNodeStep&) = delete;

    // The file's top record: the scene root or the given root.
    Node top() const;
    // A child record that asks for a node by type name (XML) or type code (binary).
    Node child(const Node& parent, const char* typeName);
    Node child(const Node& parent, irr::u32 typeCode);
    // An element that stands for its parent (a scene element nested in a node).
    Node alias(const Node& parent) const;

    // The set a reader fills with one block of the node, or null when nothing takes it
    // (a missing node, the attributes of a node that takes none): the reader then only reads
    // past the block. In the scene destination the set is the part's scratch set and still
    // holds the previous block, so that a reader can fill a block of the same layout in
    // place; a reader that appends clears it first.
    AttributeSet* setFor(const Node& node, Part part);
    // The filled set of setFor goes back, checked against the content-path rule and, for a
    // node's own attributes, the engine bounds; then it is applied, kept or dropped.
    void attributes(const Node& node, AttributeSet* set);
    void material(const Node& node, irr::u32 index, AttributeSet* set);
    void animator(const Node& node, AttributeSet* set);
    void userData(const Node& node, AttributeSet* set);
    // After the node's children.
    void finish(const Node& node);

    const char* fileName() const { return m_options.fileName; }
    const LevelNodeOptions& options() const { return m_options; }

    // Called with every sub-level object (type 2003) that the level loader read, after its children.
    using SubLevelLoadedFn = void (*)(irr::scene::ISceneNode* subLevel);
    static void setSubLevelLoadedHandler(SubLevelLoadedFn handler);
    // Called with every node read into the scene, after its attributes and its children.
    static void setNodeLoadedHandler(std::function<void(irr::scene::ISceneNode* node)> handler);

private:
    enum class Destination
    {
        Scene,
        Records,
        Nowhere
    };

    Node made(irr::scene::ISceneNode* node, const char* typeName, irr::u32 typeCode);
    bool stopped() const
    {
        return m_destination == Destination::Records && m_options.stop
               && m_options.stop->load(std::memory_order_relaxed);
    }
    AttributeSet* scratch(Part part);

    Destination m_destination;
    LevelNodeOptions m_options;
    irr::scene::ISceneManager* m_sceneManager = nullptr;
    irr::scene::ISceneNode* m_rootNode = nullptr;
    irr::scene::ISceneUserDataSerializer* m_serializer = nullptr;
    std::vector<PreloadedSceneRecord>* m_records = nullptr;
    AttributeSet* m_scratch[4] = {}; // one reference each, made on first use
    irr::s32 m_loadCounter = -1;
    bool m_colladaInstances = false; // the parameter's value before the step turned it off
};
