#pragma once
// Foundation of the physics layer: the user's allocator, error and assertion reporting,
// and the synchronisation object the game waits on between ticks.
#include "platform/physics/PxMath.h"

#include <condition_variable>
#include <mutex>

namespace px {

struct PxErrorCode
{
    enum Enum
    {
        eNO_ERROR = 0,
        eDEBUG_INFO = 1,
        eDEBUG_WARNING = 2,
        eINVALID_PARAMETER = 4,
        eINVALID_OPERATION = 8,
        eOUT_OF_MEMORY = 16,
        eINTERNAL_ERROR = 32,
        eABORT = 64,
        ePERF_WARNING = 128,
    };
};

class PxAllocatorCallback
{
public:
    virtual ~PxAllocatorCallback() = default;
    // Must return 16-byte aligned memory.
    virtual void* allocate(std::size_t size, const char* typeName, const char* filename, int line) = 0;
    virtual void deallocate(void* ptr) = 0;
};

class PxErrorCallback
{
public:
    virtual ~PxErrorCallback() = default;
    virtual void reportError(PxErrorCode::Enum code, const char* message, const char* file, int line) = 0;
};

class PxAssertHandler
{
public:
    virtual ~PxAssertHandler() = default;
    // Setting ignore silences this assertion site from then on.
    virtual void operator()(const char* expression, const char* file, int line, bool& ignore) = 0;
};

class PxFoundation
{
public:
    PxFoundation(PxAllocatorCallback& allocator, PxErrorCallback& errors) : m_allocator(allocator), m_errors(errors) {}
    void release();
    PxErrorCallback& getErrorCallback() const { return m_errors; }
    PxAllocatorCallback& getAllocatorCallback() const { return m_allocator; }
    void setReportAllocationNames(bool value) { m_reportAllocationNames = value; }
    bool getReportAllocationNames() const { return m_reportAllocationNames; }
    // Cores the machine has (hardware threads when the count of physical cores is unknown).
    PxU32 getNbPhysicalCores() const;
    void* allocate(std::size_t size, const char* typeName);
    void deallocate(void* ptr);

private:
    PxAllocatorCallback& m_allocator;
    PxErrorCallback& m_errors;
    bool m_reportAllocationNames = true;
};

// Null when a foundation already exists or the version is not the one this layer provides.
PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errors);
PxFoundation* PxGetFoundation();
void PxSetAssertHandler(PxAssertHandler& handler);
PxAssertHandler& PxGetAssertHandler();

// A manual-reset event: wait returns once set, until reset.
class PxSync
{
public:
    static constexpr PxU32 waitForever = 0xffffffffu;
    void set();
    void reset();
    // Milliseconds; returns whether the object was set.
    bool wait(PxU32 milliseconds = waitForever);

private:
    std::mutex m_mutex;
    std::condition_variable m_signal;
    bool m_set = false;
};

namespace detail {
// Reports through the foundation's error callback; silent without a foundation.
void reportError(PxErrorCode::Enum code, const char* file, int line, const char* format, ...);
// Runs the assertion handler for the failed expression, once per site unless it says to go on.
void assertFailed(const char* expression, const char* file, int line, bool& ignore);
} // namespace detail

#define PX_REPORT(code, ...) ::px::detail::reportError(::px::PxErrorCode::code, __FILE__, __LINE__, __VA_ARGS__)
#define PX_CHECK_ASSERT(cond, text)                                                                                    \
    do {                                                                                                               \
        static bool pxIgnore_ = false;                                                                                 \
        if (!(cond) && !pxIgnore_)                                                                                     \
            ::px::detail::assertFailed(text, __FILE__, __LINE__, pxIgnore_);                                           \
    } while (0)

} // namespace px
