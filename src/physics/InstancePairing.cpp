#include "physics/InstancePairing.h"

#include "physics/PhysicsObject.h"
#include "physics/PhysicsObjectLook.h"

#include <IAnimatedMeshSceneNode.h>
#include <SMaterial.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>

using namespace irr;

namespace {

// The flag words whose object-shader materials may be merged: plain, alpha-tested, and wind
// and grass foliage with and without the alpha test.
constexpr u32 kInstancableFlagWords[] = {
    0,        OSF_TRANSPARENCY_REF, OSF_WIND | OSF_TRANSPARENCY_REF,
    OSF_WIND, OSF_WIND | OSF_GRASS, OSF_WIND | OSF_GRASS | OSF_TRANSPARENCY_REF,
};

// value x 100 cut to its integer part, as 32 bits; 0 when that is no 32-bit integer (the
// conversion of such a float would be undefined).
u32 hundredths(f32 value)
{
    const f32 product = value * 100.0f;
    if (!(product >= -2147483648.0f && product < 2147483648.0f))
        return 0;
    return static_cast<u32>(static_cast<s32>(product));
}

std::vector<s32> instancableMaterialTypes()
{
    std::vector<s32> types;
    const ObjectLookServices& services = objectLookServices();
    if (!services.materialTypeForFlags)
        return types;
    for (u32 word : kInstancableFlagWords) {
        const int type = services.materialTypeForFlags(word);
        if (type >= 0 && type != video::EMT_ONETEXTURE_BLEND)
            types.push_back(type);
    }
    return types;
}

struct Candidate
{
    PhysicsObject* object;
    scene::IAnimatedMeshSceneNode* node; // null: nothing to pair
};

bool canPair(const Candidate& a, const Candidate& b, const std::vector<s32>& types)
{
    PhysicsObject* first = a.object;
    PhysicsObject* second = b.object;
    if (a.node->getMaterialCount() != 1 || b.node->getMaterialCount() != 1)
        return false;
    const video::SMaterial& ma = a.node->getMaterial(0);
    const video::SMaterial& mb = b.node->getMaterial(0);
    if (ma.MaterialType != mb.MaterialType
        || std::find(types.begin(), types.end(), static_cast<s32>(ma.MaterialType)) == types.end())
        return false;
    if (ma.BackfaceCulling != mb.BackfaceCulling || ma.FrontfaceCulling != mb.FrontfaceCulling)
        return false;
    if (first->getID() > 1 || second->getID() > 1)
        return false;
    if (first->getSkinningJointCount() > 0 || second->getSkinningJointCount() > 0)
        return false;
    if (first->getInstancedMeshNode() || second->getInstanceCount() > 0 || first->isInstance() || second->isInstance())
        return false;
    const PhysicsUserData* da = first->getPhysicsUserData();
    const PhysicsUserData* db = second->getPhysicsUserData();
    if (!da || !db || da->physicsParent || db->physicsParent)
        return false;
    if (!first->allowsInstancing() || !second->allowsInstancing())
        return false;
    const c8* meshFile = first->getMeshFileName();
    if (!*meshFile || std::strcmp(meshFile, second->getMeshFileName()) != 0)
        return false;
    if ((first->getActor() != nullptr) != (second->getActor() != nullptr))
        return false;
    return materialSignature(ma) == materialSignature(mb) && ma.getTexture(0) == mb.getTexture(0);
}

} // namespace

u32 materialSignature(const video::SMaterial& material)
{
    // The stock engine's material has three floats after the shininess where two more are
    // read here: those two count as 0.
    const f32 p1 = material.MaterialTypeParam, p2 = material.MaterialTypeParam2, p3 = material.Thickness;
    const f32 p4 = 0.0f, p5 = 0.0f;
    u32 signature = hundredths(p1 + p2);
    signature += hundredths(p3 + p4);
    if (material.FrontfaceCulling)
        signature += 1000;
    if (material.BackfaceCulling)
        signature += 100;
    signature += hundredths(p5);
    signature += static_cast<u32>(reinterpret_cast<std::uintptr_t>(material.getTexture(0)));
    signature += material.EmissiveColor.color;
    signature += material.DiffuseColor.color;
    signature += material.AmbientColor.color;
    return signature;
}

int mergeInstancedObjects(const std::vector<PhysicsObject*>& list)
{
    const std::vector<s32> types = instancableMaterialTypes();
    // A copy: a mesh load must not move the run's list under this loop.
    const std::vector<PhysicsObject*> objects = list;
    std::vector<Candidate> candidates;
    candidates.reserve(objects.size());
    // Only objects that show one mesh are compared: the pairing stays quadratic per mesh, not
    // over the level.
    std::unordered_map<scene::IAnimatedMesh*, std::vector<size_t>> byMesh;
    for (PhysicsObject* object : objects) {
        if (!object)
            continue;
        object->loadPendingMesh();
        object->updateMaterials(true);
        auto* node = dynamic_cast<scene::IAnimatedMeshSceneNode*>(object->getMeshNode());
        if (node && !node->getMesh())
            node = nullptr;
        if (node)
            byMesh[node->getMesh()].push_back(candidates.size());
        candidates.push_back({object, node});
    }
    int joined = 0;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const Candidate& a = candidates[i];
        PhysicsObject* owner = a.object;
        if (!a.node || owner->getInstanceCount() > 0 || !owner->isTrulyVisible())
            continue;
        for (size_t j : byMesh[a.node->getMesh()]) {
            const Candidate& b = candidates[j];
            if (j == i || !canPair(a, b, types))
                continue;
            if (!owner->exceedsInstanceBudget()) {
                owner->addInstanceUser();
                owner->addInstance(b.object);
                ++joined;
            }
            owner->updateMaterials(true);
            b.object->updateMaterials(true);
        }
    }
    return joined;
}

int mergeInstancedObjects() { return mergeInstancedObjects(PhysicsObject::runModeObjects()); }
