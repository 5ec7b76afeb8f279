/*
 * Serves the physics layer's requests for memory, writes its errors and failed assertions to the
 * log, and passes the end of a chain step on to the manager.
 */
#include "physics/PhysicsSdkCallbacks.h"

#include "core/log/Log.h"
#include "physics/PhysicsManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

void* PhysicsAllocator::allocate(std::size_t size, const char*, const char*, int)
{
    // aligned_alloc wants a size that is a multiple of the alignment, so 20 becomes 32 and 32
    // stays 32.
    return std::aligned_alloc(16, (size + 15) & ~std::size_t(15));
}

// Memory from aligned_alloc is given back with free.
void PhysicsAllocator::deallocate(void* ptr) { std::free(ptr); }

void PhysicsErrorCallback::reportError(px::PxErrorCode::Enum code, const char* message, const char*, int)
{
    char line[1024];
    std::snprintf(line, sizeof(line), "ERROR: [Physx]: %d - %s", int(code), message ? message : "");
    logMessage(line, irr::ELL_ERROR);
}

void PhysicsAssertHandler::operator()(const char* expression, const char* file, int line, bool& ignore)
{
    char text[1024];
    std::snprintf(text, sizeof(text), "%s(%d) : Assertion failed: %s\n", file ? file : "", line,
                  expression ? expression : "");
    logMessage(text, irr::ELL_ERROR);
    if (expression && std::strcmp(expression, HarmlessExpression) == 0) {
        ignore = true;
        return;
    }
    std::fflush(stdout);
    std::abort();
}

void PhysicsStepTask::run() { m_manager.completeChainStep(); }
