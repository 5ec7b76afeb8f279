#pragma once
// Root of every object the physics layer hands out, and the kinds of those objects.
#include "platform/physics/PxMath.h"

#include <atomic>

namespace px {

struct PxConcreteType {
    enum Enum : PxU16 {
        eUNDEFINED,
        eHEIGHTFIELD,
        eCONVEX_MESH,
        eTRIANGLE_MESH,
        eCLOTH_FABRIC,
        eRIGID_DYNAMIC,
        eRIGID_STATIC,
        eSHAPE,
        eMATERIAL,
        eCONSTRAINT,
        eCLOTH,
        ePARTICLE_SYSTEM,
        ePARTICLE_FLUID,
        eCORE_COUNT,
    };
};

// Joint kinds, numbered after the core kinds.
struct PxJointConcreteType {
    enum Enum : PxU16 { eSPHERICAL = 256, eREVOLUTE = 257, ePRISMATIC = 258, eFIXED = 259, eDISTANCE = 260, eD6 = 261 };
};

class PxBase {
public:
    virtual ~PxBase() = default;
    virtual void release() = 0;
    PxU16 getConcreteType() const { return type_; }

protected:
    explicit PxBase(PxU16 type) : type_(type) {}
    PxU16 type_;
};

// Objects shared by reference (meshes, materials): release drops one reference.
class PxRefCounted : public PxBase {
public:
    void acquireReference() { refs_.fetch_add(1); }
    PxU32 getReferenceCount() const { return refs_.load(); }
    void release() override {
        if (refs_.fetch_sub(1) == 1) delete this;
    }

protected:
    explicit PxRefCounted(PxU16 type) : PxBase(type) {}

private:
    std::atomic<PxU32> refs_{1};
};

class PxMaterial : public PxRefCounted {
public:
    PxMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution)
        : PxRefCounted(PxConcreteType::eMATERIAL), staticFriction_(staticFriction), dynamicFriction_(dynamicFriction),
          restitution_(restitution) {}
    PxReal getStaticFriction() const { return staticFriction_; }
    PxReal getDynamicFriction() const { return dynamicFriction_; }
    PxReal getRestitution() const { return restitution_; }
    void setStaticFriction(PxReal v) { staticFriction_ = v; }
    void setDynamicFriction(PxReal v) { dynamicFriction_ = v; }
    void setRestitution(PxReal v) { restitution_ = v; }
    void* userData = nullptr;

private:
    PxReal staticFriction_, dynamicFriction_, restitution_;
};

} // namespace px
