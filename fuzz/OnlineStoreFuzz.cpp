// The online store file as the settings folder holds it: reading any bytes is safe, a refused
// file leaves nothing half-read, and what is read writes back to a file that reads the same.
#include "platform/online/LocalStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    online::StoreData store;
    std::string error;
    if (!online::parseStore(bytes, store, error)) {
        if (!store.productUserId.empty() || !store.unlocks.empty() || error.empty())
            std::abort();
        return 0;
    }
    const std::string written = online::formatStore(store);
    online::StoreData again;
    if (!online::parseStore(written, again, error) || online::formatStore(again) != written)
        std::abort();
    if (again.productUserId != store.productUserId || again.unlocks.size() != store.unlocks.size())
        std::abort();
    return 0;
}
