/*
 * Turns a scene document, XML or binary, into calls on a LevelNodeStep, which either builds nodes
 * or fills records. XML runs through readXml: the bytes are decoded to UTF-8, checked for an
 * <irr_scene> start and parsed, then XmlSceneWalker recurses through the elements and hands each
 * node's attribute sets to the step. Binary levels go to the binlevel reader instead. Loads into
 * the scene need a scene manager first, while a parse-only load returns before one is looked up.
 */
#include "content/scene/SceneFileLoader.h"

#include "content/scene/BinaryLevelFormat.h"
#include "content/scene/LevelAttributeRules.h"
#include "core/DeviceAccess.h"
#include "core/attributes/AttributeSet.h"
#include "core/attributes/AttributeXml.h"
#include "core/attributes/TextCodec.h"
#include "core/attributes/XmlReader.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "scene/SceneObjectTypes.h"

#include <IFileSystem.h>
#include <IReadFile.h>
#include <ISceneManager.h>
#include <ISceneNode.h>
#include <IrrlichtDevice.h>

#include <cstring>

using namespace irr;

namespace {

bool named(const XmlReader& reader, const char* name) { return std::strcmp(reader.getNodeName(), name) == 0; }

// Compares with XML's four white-space characters directly, so neither the locale nor a negative
// char value can affect the result.
bool isMarkupSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Why the text cannot be a scene document, or null when its first element is <irr_scene>.
// Looked at before the text is parsed, so that a file of any other kind is refused in one
// line and never reaches the parser's (or the log's) handling of its bytes.
const char* notASceneDocument(std::string_view text)
{
    size_t i = 0;
    // A UTF-8 byte-order mark is stepped over; substr clamps, so texts shorter than three bytes
    // are fine here.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        i = 3;
    // Each pass skips white space and one declaration, comment or document type. The loop is left
    // by break only with i on the '<' of the first real element.
    for (;;) {
        while (i < text.size() && isMarkupSpace(text[i]))
            ++i;
        if (i >= text.size())
            return "it holds no XML element";
        if (text[i] != '<')
            return "it does not begin with XML markup";
        const std::string_view rest = text.substr(i);
        // Declarations, comments and a document type may come before the document element.
        const char* close = rest.substr(0, 4) == "<!--"                                ? "-->"
                            : (rest.substr(0, 2) == "<?" || rest.substr(0, 2) == "<!") ? ">"
                                                                                       : nullptr;
        if (!close)
            break;
        const size_t end = rest.find(close, 2);
        if (end == std::string_view::npos)
            return "it ends inside its XML declaration";
        // end counts from rest, not from text, so it is added to i. For <?xml version="1.0"?> the
        // '>' is at 20, and i moves on by 20 + 1 = 21, just past it.
        i += end + std::strlen(close);
    }
    const std::string_view element = text.substr(i + 1);
    constexpr std::string_view kScene = "irr_scene";
    // The name has to end where kScene ends: <irr_scene> and <irr_scene/> pass, <irr_scenes> does
    // not. Text that stops right after the name passes too and is left to the parser.
    if (element.substr(0, kScene.size()) != kScene
        || (element.size() > kScene.size() && !isMarkupSpace(element[kScene.size()]) && element[kScene.size()] != '>'
            && element[kScene.size()] != '/'))
        return "its first element is not <irr_scene>";
    return nullptr;
}

// A mark of UTF-16 or UTF-32 (either byte order): the text is decoded before it is looked at.
bool hasWideMark(std::string_view bytes)
{
    // The last mark begins with zero bytes, so its length is given: built from the bare literal,
    // the view would be empty. Little-endian UTF-32 needs no test of its own, as its mark also
    // starts with FF FE.
    return bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF"
           || bytes.substr(0, 4) == std::string_view("\0\0\xFE\xFF", 4);
}

// Walks the elements of a scene document and hands every node's parts to the step.
class XmlSceneWalker
{
public:
    // Both are held by reference and must outlive the walker.
    XmlSceneWalker(XmlReader& reader, LevelNodeStep& step) : m_reader(reader), m_step(step) {}

    // The reader stands on the start of a "node" or "irr_scene" element.
    void node(const LevelNodeStep::Node& node, const char* elementName, int depth)
    {
        // An empty element has no end event. Without this start value the loop would take the
        // following siblings as this node's contents.
        bool closed = m_reader.isEmptyElement();
        while (!closed && m_reader.read()) {
            const io::EXML_NODE type = m_reader.getNodeType();
            // Nested nodes consume their own end tags in the recursive call or in skipElement, so
            // an end tag seen here closes the current element.
            if (type == io::EXN_ELEMENT_END && (named(m_reader, "node") || named(m_reader, "irr_scene"))) {
                closed = true;
                break;
            }
            if (type != io::EXN_ELEMENT)
                continue;
            if (named(m_reader, "attributes")) {
                part(node, LevelNodeStep::Part::Attributes, 0);
            } else if (named(m_reader, "materials")) {
                parts(node, "materials", LevelNodeStep::Part::Material);
            } else if (named(m_reader, "animators")) {
                parts(node, "animators", LevelNodeStep::Part::Animator);
            } else if (named(m_reader, "userData")) {
                parts(node, "userData", LevelNodeStep::Part::UserData);
            } else if (named(m_reader, "node") || named(m_reader, "irr_scene")) {
                // The document element has depth 0, so elements at depth kMaxLevelNodeDepth are
                // still read and those below are skipped whole. This bounds the recursion, and
                // with it the stack a damaged file can use.
                if (depth >= kMaxLevelNodeDepth) {
                    if (!m_tooDeep)
                        logFormat("Warning: \"%s\": nodes nested deeper than %d levels are skipped.", m_step.fileName(),
                                  kMaxLevelNodeDepth);
                    m_tooDeep = true;
                    m_reader.skipElement();
                } else if (named(m_reader, "node")) {
                    // The step supplies the child before any of its contents are read, and the
                    // recursion then passes it on as the current node. The this-> is needed
                    // because the parameter hides the method's name.
                    this->node(m_step.child(node, m_reader.getAttributeValueSafe("type")), "node", depth + 1);
                } else {
                    this->node(m_step.alias(node), "irr_scene", depth + 1);
                }
            } else {
                // Only the start is skipped: what the element holds is read as the node's.
                if (m_unknownElements++ == 0)
                    logFormat("Warning: \"%s\": unknown element <%s> in a scene node.", m_step.fileName(),
                              printableExcerpt(m_reader.getNodeName()).c_str());
            }
        }
        if (!closed)
            logFormat("Warning: \"%s\": the file ends inside <%s>.", m_step.fileName(), elementName);
        // Runs after the calls for all nested nodes have returned, so children finish before their
        // parent. It also runs when the file was cut short.
        m_step.finish(node);
    }

    // Reported once per file, not once per element, whatever a damaged file holds.
    void finish() const
    {
        // The first unknown element was logged by name when it was met, hence the minus one: five
        // of them give that line and then "4 more".
        if (m_unknownElements > 1)
            logFormat("Warning: \"%s\": %d more unknown elements.", m_step.fileName(), m_unknownElements - 1);
    }

private:
    // The reader stands on an "attributes" element.
    void part(const LevelNodeStep::Node& node, LevelNodeStep::Part part, u32 index)
    {
        // Null means the step does not want this part. The element must still be skipped, or its
        // contents would be read as the node's own elements.
        AttributeSet* set = m_step.setFor(node, part);
        if (!set) {
            m_reader.skipElement();
            return;
        }
        // Emptied first so that values from an earlier use of the set cannot mix with this
        // element's.
        set->clear();
        readAttributesXml(m_reader, *set);
        // Comes before the switch so that the step receives the set with boundNumbers already
        // applied.
        boundNumbers(*set);
        switch (part) {
        case LevelNodeStep::Part::Attributes: m_step.attributes(node, set); break;
        case LevelNodeStep::Part::Material: m_step.material(node, index, set); break;
        case LevelNodeStep::Part::Animator: m_step.animator(node, set); break;
        case LevelNodeStep::Part::UserData: m_step.userData(node, set); break;
        }
    }

    // One "attributes" element per material, animator or user-data block, in order.
    void parts(const LevelNodeStep::Node& node, const char* listName, LevelNodeStep::Part kind)
    {
        // An empty list has no end tag to stop at; the loop below would read on into the elements
        // after it.
        if (m_reader.isEmptyElement())
            return;
        u32 index = 0;
        while (m_reader.read()) {
            if (m_reader.getNodeType() == io::EXN_ELEMENT_END && named(m_reader, listName))
                return;
            // The index advances even when the step refuses a set, so a material's index is its
            // position in the list: the third block is 2.
            if (m_reader.getNodeType() == io::EXN_ELEMENT && named(m_reader, "attributes"))
                part(node, kind, index++);
        }
    }

    XmlReader& m_reader;
    LevelNodeStep& m_step;
    // One walker serves the whole recursion, so this counts over the document, not per node.
    int m_unknownElements = 0;
    bool m_tooDeep = false;
};

} // namespace

// Returns the node itself or null, so it serves as both test and filter. The cast lets the game's
// own type ids stand as case labels beside the engine's enum.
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

// The manager is not grabbed, so it must outlive the loader. m_records stays null, which is what
// makes this a loader into the scene.
SceneFileLoader::SceneFileLoader(scene::ISceneManager* smgr) : m_fixedSceneManager(smgr) {}

SceneFileLoader::SceneFileLoader(std::vector<PreloadedSceneRecord>* records, const std::atomic<bool>* stop)
    : m_fixedSceneManager(nullptr), m_records(records), m_stop(stop)
{}

// Looks the manager up anew on each call unless one was fixed at construction, so a load does not
// rely on the device of an earlier one. False when there is no device or it has no manager.
bool SceneFileLoader::refreshSceneManager()
{
    m_sceneManager = m_fixedSceneManager;
    if (!m_sceneManager) {
        IrrlichtDevice* device = getGameDevice();
        m_sceneManager = device ? sceneManagerOf(device) : nullptr;
    }
    return m_sceneManager != nullptr;
}

bool SceneFileLoader::loadScene(const char* path, scene::ISceneUserDataSerializer* serializer,
                                scene::ISceneNode* rootNode)
{
    std::string filePath = path ? path : "";
    // This branch touches neither the device nor the scene manager, which lets a job thread run it
    // with a loader of its own.
    if (isParseOnly()) {
        // The background reader parses the very form that was loaded, from a plain file: the
        // records must match the load indices the objects got, and a baked level need not
        // match its XML source record for record.
        std::string bytes;
        if (!readWholeFile(filePath, bytes, binlevel::kMaxLevelFileBytes, "level"))
            return false;
        LevelNodeOptions options;
        options.fileName = filePath.c_str();
        options.stop = m_stop;
        if (filePath.find(".irrblvl") != std::string::npos) {
            LevelNodeStep step(*m_records, options);
            return binlevel::readLevel(bytes.data(), bytes.size(), step);
        }
        // loadXmlScene sets the same option, so animators are numbered alike in the records and in
        // the live scene.
        options.animatorListIndex = true;
        LevelNodeStep step(*m_records, options);
        return readXml(bytes, filePath, step);
    }

    if (!refreshSceneManager())
        return false;
    io::IFileSystem* fs = m_sceneManager->getFileSystem();
    io::IReadFile* file = fs ? fs->createAndOpenFile(filePath.c_str()) : nullptr;
    if (!file) {
        logConcat("Unable to open scene file", (" " + filePath).c_str());
        return false;
    }
    // The result is kept rather than returned at once, because the reference from
    // createAndOpenFile has to be dropped on success and failure alike.
    bool result;
    if (filePath.find(".irrblvl") != std::string::npos) {
        result = loadBinaryScene(file, serializer, rootNode);
    } else {
        std::string bytes;
        result = readWholeFile(file, bytes, binlevel::kMaxLevelFileBytes, "level")
                 && loadXmlScene(bytes, filePath, serializer, rootNode);
    }
    file->drop();
    return result;
}

bool SceneFileLoader::loadBinaryScene(io::IReadFile* file, scene::ISceneUserDataSerializer* serializer,
                                      scene::ISceneNode* rootNode)
{
    // loadScene has set the manager by now; the look-up serves a direct call on a loader that has
    // none yet.
    if (!file || (!m_sceneManager && !refreshSceneManager()))
        return false;
    return binlevel::readLevelFile(file, m_sceneManager, rootNode, serializer, true);
}

bool SceneFileLoader::isALoadableFileExtension(const io::path& filename) const
{
    // Only what follows the last dot counts, in either case: "a.b.IRR" is accepted, "a.irrblvl"
    // and a name without a dot are not.
    const s32 dot = filename.findLast('.');
    if (dot < 0)
        return false;
    return filename.subString(static_cast<u32>(dot + 1), filename.size()).equals_ignore_case("irr");
}

// Accepts everything because the contents are judged later, when readXml refuses and logs whatever
// is not a scene.
bool SceneFileLoader::isALoadableFileFormat(io::IReadFile*) const { return true; }

bool SceneFileLoader::loadScene(io::IReadFile* file, scene::ISceneUserDataSerializer* serializer,
                                scene::ISceneNode* rootNode)
{
    if (!file) {
        logMessage("Unable to open scene file");
        return false;
    }
    if (!refreshSceneManager())
        return false;
    std::string bytes;
    if (!readWholeFile(file, bytes, binlevel::kMaxLevelFileBytes, "level"))
        return false;
    // The file stays the caller's: it is read here but not dropped.
    return loadXmlScene(bytes, file->getFileName().c_str(), serializer, rootNode);
}

bool SceneFileLoader::loadXmlScene(const std::string& bytes, const std::string& name,
                                   scene::ISceneUserDataSerializer* serializer, scene::ISceneNode* rootNode)
{
    if (!m_sceneManager && !refreshSceneManager())
        return false;
    LevelNodeOptions options;
    options.fileName = name.c_str();
    options.animatorListIndex = true;
    LevelNodeStep step(m_sceneManager, rootNode, serializer, options);
    return readXml(bytes, name, step);
}

bool SceneFileLoader::readXml(std::string_view bytes, const std::string& name, LevelNodeStep& step)
{
    // Decoded before anything looks at it: levels the game writes are UTF-16LE.
    std::string utf8;
    // text views either the caller's bytes or utf8, which is why utf8 is declared outside the if
    // and lives until the walk ends.
    std::string_view text = bytes;
    if (hasWideMark(bytes)) {
        utf8 = text::decodeToUtf8(bytes);
        text = utf8;
    }
    if (const char* problem = notASceneDocument(text)) {
        logFormat("ERROR: \"%s\" is not a scene file (%s); not loaded.", name.c_str(), problem);
        return false;
    }
    auto reader = XmlReader::fromBytes(text, name);
    if (!reader)
        return false;
    bool atElement = false;
    while (!atElement && reader->read())
        atElement = reader->getNodeType() == io::EXN_ELEMENT;
    // Checks again with the parser's own view, since the earlier test looks only at raw characters
    // and lets through a text that breaks off after the name.
    if (!atElement || !named(*reader, "irr_scene")) {
        logFormat("ERROR: \"%s\" is not a scene file (its first element is not <irr_scene>); not loaded.",
                  name.c_str());
        return false;
    }
    XmlSceneWalker walker(*reader, step);
    walker.node(step.top(), "irr_scene", 0);
    walker.finish();
    // Also true for a document that ends too early: what was read is kept, and the walker has
    // logged the missing ends.
    return true;
}
