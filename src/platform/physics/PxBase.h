#pragma once
// Root of every object the physics layer hands out, and the kinds of those objects.
#include "platform/physics/PxMath.h"

#include <atomic>

namespace px {

// The owner's pointer on an actor, shape or material. The pair filter reads it on the stepping
// thread while the main thread may clear it for an object it lets go, so every read and write
// is atomic. It reads as a plain pointer and takes any pointer.
class PxUserData
{
public:
    PxUserData() = default;
    PxUserData(const PxUserData& other) : m_pointer(other.get()) {}
    PxUserData& operator=(const PxUserData& other)
    {
        set(other.get());
        return *this;
    }
    PxUserData& operator=(void* pointer)
    {
        set(pointer);
        return *this;
    }
    operator void*() const { return get(); }
    void* get() const { return m_pointer.load(std::memory_order_acquire); }
    void set(void* pointer) { m_pointer.store(pointer, std::memory_order_release); }

private:
    std::atomic<void*> m_pointer{nullptr};
};

struct PxConcreteType
{
    enum Enum : PxU16
    {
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
struct PxJointConcreteType
{
    enum Enum : PxU16
    {
        eSPHERICAL = 256,
        eREVOLUTE = 257,
        ePRISMATIC = 258,
        eFIXED = 259,
        eDISTANCE = 260,
        eD6 = 261
    };
};

class PxBase
{
public:
    virtual ~PxBase() = default;
    virtual void release() = 0;
    PxU16 getConcreteType() const { return m_type; }

protected:
    explicit PxBase(PxU16 type) : m_type(type) {}
    PxU16 m_type;
};

// Objects shared by reference (meshes, materials): release drops one reference.
class PxRefCounted : public PxBase
{
public:
    void acquireReference() { m_refs.fetch_add(1); }
    PxU32 getReferenceCount() const { return m_refs.load(); }
    void release() override
    {
        if (m_refs.fetch_sub(1) == 1)
            delete this;
    }

protected:
    explicit PxRefCounted(PxU16 type) : PxBase(type) {}

private:
    std::atomic<PxU32> m_refs{1};
};

class PxMaterial : public PxRefCounted
{
public:
    PxMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution)
        : PxRefCounted(PxConcreteType::eMATERIAL), m_staticFriction(staticFriction), m_dynamicFriction(dynamicFriction),
          m_restitution(restitution)
    {}
    PxReal getStaticFriction() const { return m_staticFriction; }
    PxReal getDynamicFriction() const { return m_dynamicFriction; }
    PxReal getRestitution() const { return m_restitution; }
    void setStaticFriction(PxReal v) { m_staticFriction = v; }
    void setDynamicFriction(PxReal v) { m_dynamicFriction = v; }
    void setRestitution(PxReal v) { m_restitution = v; }
    PxUserData userData;

private:
    PxReal m_staticFriction, m_dynamicFriction, m_restitution;
};

} // namespace px
