/*
 * Gives the level tests a null device with the game's factories, a fixture that sets up and clears
 * the game's global state around each test, and ways to look at the result. Scenes can be written
 * out as indented text for comparison or counted, and LogLines collects what the device logs while
 * it exists.
 */
#include "LevelSceneSupport.h"

#include "animators/AnimatorFactory.h"
#include "common/NullDeviceTest.h"
#include "content/scene/SceneLoading.h"
#include "core/DeviceAccess.h"
#include "core/attributes/AttributeSet.h"
#include "core/attributes/TextCodec.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"

#include <IAttributes.h>
#include <ILogger.h>
#include <ISceneManager.h>
#include <ISceneNode.h>
#include <ISceneNodeAnimator.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

using namespace irr;

namespace test {

// The manager keeps its own reference to each factory, so the ones from new are given up at once.
void addGameFactories(scene::ISceneManager* smgr)
{
    (new SceneObjectFactory(smgr))->drop();
    (new AnimatorFactory(smgr, true))->drop();
}

IrrlichtDevice* createLevelDevice()
{
    IrrlichtDevice* device = createNullDevice();
    if (device)
        addGameFactories(device->getSceneManager());
    return device;
}

namespace {

void dumpAttributes(std::string& out, const std::string& indent, io::IAttributes& set)
{
    // The game's own set supplies kind names and value texts directly. Other implementations, such
    // as the driver may return for materials, go through the engine's wide strings, converted to
    // UTF-8.
    auto* own = dynamic_cast<AttributeSet*>(&set);
    for (u32 i = 0; i < set.getAttributeCount(); ++i) {
        const s32 index = static_cast<s32>(i);
        out += indent + "  ";
        out += own ? own->getKindName(index) : text::wideToUtf8(set.getAttributeTypeString(index));
        out += " ";
        out += set.getAttributeName(index);
        out += " = ";
        out += own ? own->getValueText(index) : text::wideToUtf8(set.getAttributeAsStringW(index).c_str());
        out += "\n";
    }
}

// The flag withAttributes applies to this node alone; children are always written with theirs.
// Types without a name appear as "?".
void dumpNode(std::string& out, scene::ISceneManager* smgr, scene::ISceneNode* node, int depth, bool withAttributes)
{
    const std::string indent(static_cast<size_t>(depth) * 2, ' ');
    const c8* typeName = smgr->getSceneNodeTypeName(node->getType());
    out += indent + "node " + (typeName ? typeName : "?") + "\n";
    AttributeSet* set = createAttributeSet(smgr->getVideoDriver());
    if (withAttributes) {
        node->serializeAttributes(set);
        dumpAttributes(out, indent, *set);
    }
    for (u32 m = 0; m < node->getMaterialCount(); ++m) {
        out += indent + " material\n";
        io::IAttributes* material = smgr->getVideoDriver()->createAttributesFromMaterial(node->getMaterial(m));
        dumpAttributes(out, indent, *material);
        material->drop();
    }
    for (scene::ISceneNodeAnimator* animator : node->getAnimators()) {
        const c8* name = smgr->getAnimatorTypeName(animator->getType());
        out += indent + " animator " + (name ? name : "?") + "\n";
        // The set is shared by the node and all its animators, so without clearing it each
        // animator would repeat the attributes written before it.
        set->clear();
        animator->serializeAttributes(set);
        dumpAttributes(out, indent, *set);
    }
    set->drop();
    // A debug object is left out together with everything below it.
    for (scene::ISceneNode* child : node->getChildren())
        if (!child->isDebugObject())
            dumpNode(out, smgr, child, depth + 1, true);
}

} // namespace

// A null node means the whole scene. With withRoot false only the top node's attributes are left
// out; its type, materials and animators still appear.
std::string dumpSceneTree(scene::ISceneManager* smgr, scene::ISceneNode* node, bool withRoot)
{
    std::string out;
    dumpNode(out, smgr, node ? node : smgr->getRootSceneNode(), 0, withRoot);
    return out;
}

// The node itself is not counted: a root holding A, which holds B, gives 2. Debug objects count
// here, unlike in the dump.
int countDescendants(scene::ISceneNode* node)
{
    int count = 0;
    for (scene::ISceneNode* child : node->getChildren())
        count += 1 + countDescendants(child);
    return count;
}

// Takes over the device's event receiver, so only one LogLines can listen to a device at a time.
// The level is lowered so that information and warnings arrive as well as errors.
LogLines::LogLines(IrrlichtDevice* device) : m_device(device)
{
    m_device->setEventReceiver(this);
    m_device->getLogger()->setLogLevel(ELL_INFORMATION);
}

// Sets fixed values and does not restore earlier ones: errors only, and no receiver.
LogLines::~LogLines()
{
    m_device->getLogger()->setLogLevel(ELL_ERROR);
    m_device->setEventReceiver(nullptr);
}

bool LogLines::OnEvent(const SEvent& event)
{
    if (event.EventType != EET_LOG_TEXT_EVENT)
        return false;
    // The text is copied because the event's pointer need not outlive the call. Returning true
    // marks the event as handled.
    m_lines.emplace_back(event.LogEvent.Text);
    return true;
}

void LevelSceneTest::SetUp()
{
    NullDeviceTest::SetUp();
    // The services are shared by all tests in the process, so each test starts from default
    // values.
    sceneServices() = SceneServices();
    addGameFactories(smgr());
    setGameDevice(device());
}

void LevelSceneTest::TearDown()
{
    // The game's loader is made again for the next test's device.
    releaseSceneLoader();
    setGameDevice(nullptr);
    NullDeviceTest::TearDown();
}

irr::scene::ISceneNode* LevelSceneTest::root() const { return smgr()->getRootSceneNode(); }

} // namespace test
