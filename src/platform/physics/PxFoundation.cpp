/*
 * Holds the process-wide foundation pointer and assertion handler, and implements the event that
 * threads wait on. Creation publishes the foundation, release withdraws it, and error reports look
 * it up on each call, so they reach the user's callback only between the two. The assertion
 * handler is independent of the foundation and works without one.
 */
#include "platform/physics/PxFoundation.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace px {
namespace {

std::atomic<PxFoundation*> gFoundation{nullptr};

class DefaultAssertHandler : public PxAssertHandler
{
public:
    void operator()(const char* expression, const char* file, int line, bool& ignore) override
    {
        std::fprintf(stderr, "%s(%d) : Assertion failed: %s\n", file, line, expression);
        std::abort();
    }
};
DefaultAssertHandler gDefaultAssertHandler;
// Starts at the default handler so that a failed assertion has a handler before one is set.
std::atomic<PxAssertHandler*> gAssertHandler{&gDefaultAssertHandler};

} // namespace

PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errors)
{
    if (version != PX_PHYSICS_VERSION) {
        // Goes straight to the caller's callback, since detail::reportError drops messages while
        // no foundation is registered.
        errors.reportError(PxErrorCode::eINVALID_PARAMETER,
                           "Wrong version: foundation version does not match the layer", __FILE__, __LINE__);
        return nullptr;
    }
    if (gFoundation.load()) {
        errors.reportError(PxErrorCode::eINVALID_OPERATION,
                           "Foundation object exists already. Only one instance per process can be created.", __FILE__,
                           __LINE__);
        return nullptr;
    }
    auto* f = new PxFoundation(allocator, errors);
    gFoundation = f;
    return f;
}

PxFoundation* PxGetFoundation() { return gFoundation.load(); }

void PxFoundation::release()
{
    PxFoundation* expected = this;
    // Clears the global pointer only if it still refers to this object, and does so before the
    // delete so that later lookups get null.
    gFoundation.compare_exchange_strong(expected, nullptr);
    delete this;
}

PxU32 PxFoundation::getNbPhysicalCores() const
{
    // The standard lets this return 0 when the count is unknown; callers get at least 1.
    const unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

void* PxFoundation::allocate(std::size_t size, const char* typeName)
{
    return m_allocator.allocate(size, m_reportAllocationNames ? typeName : "<allocation names disabled>", __FILE__,
                                __LINE__);
}

void PxFoundation::deallocate(void* ptr) { m_allocator.deallocate(ptr); }

// Keeps only the address, so the handler must outlive its use.
void PxSetAssertHandler(PxAssertHandler& handler) { gAssertHandler = &handler; }
PxAssertHandler& PxGetAssertHandler() { return *gAssertHandler.load(); }

void PxSync::set()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = true;
    m_signal.notify_all();
}

void PxSync::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = false;
}

bool PxSync::wait(PxU32 milliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (milliseconds == waitForever) {
        // The predicate covers spurious wake-ups and a set that came before the wait, which
        // returns at once.
        m_signal.wait(lock, [this] { return m_set; });
        return true;
    }
    // On timeout the result is the flag's state, so a wait of 0 milliseconds just polls it.
    return m_signal.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_set; });
}

namespace detail {

void reportError(PxErrorCode::Enum code, const char* file, int line, const char* format, ...)
{
    PxFoundation* f = gFoundation.load();
    if (!f)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 511 characters plus the terminator.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    f->getErrorCallback().reportError(code, text, file, line);
}

void assertFailed(const char* expression, const char* file, int line, bool& ignore)
{
    (*gAssertHandler.load())(expression, file, line, ignore);
}

} // namespace detail
} // namespace px
