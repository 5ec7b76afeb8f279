/*
 * Gives Detour's tile cache the hooks it calls while turning a stored layer into a navigation mesh
 * tile: scratch memory, packing, and a last pass over the polygons. After a reset, the unpacked
 * layer and the builder's working blocks come from one buffer, and process runs just before the
 * tile's data is created. Exhausted memory or a bad layer comes back as null or a failed dtStatus.
 */
#include "navigation/NavTileCachePlugins.h"

#include <DetourNavMeshBuilder.h>
#include <lz4.h>

namespace {

constexpr std::size_t kAlign = 16;

// Relies on kAlign being a power of two: 17 becomes 32, 16 stays 16.
std::size_t alignUp(std::size_t n) { return (n + kAlign - 1) & ~(kAlign - 1); }

} // namespace

// m_capacity is worked out from m_buffer, so m_buffer has to stay declared first; a failed
// allocation leaves a capacity of 0.
TileCacheLinearAllocator::TileCacheLinearAllocator(std::size_t capacity)
    : m_buffer(capacity ? new (std::nothrow) unsigned char[alignUp(capacity)] : nullptr),
      m_capacity(m_buffer ? alignUp(capacity) : 0)
{}

std::size_t TileCacheLinearAllocator::capacityForTile(int width, int height)
{
    if (width < 1 || height < 1)
        return 32000;
    // The layer (four grids) plus contours and polygons, which stay well under 28 bytes a
    // cell even for the most ragged outline, and a margin for the small fixed blocks.
    const std::size_t cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    return alignUp(cells * 32 + 65536);
}

void TileCacheLinearAllocator::reset()
{
    // The peak is taken only here, so highWater leaves out the blocks handed out since the last
    // reset.
    if (m_top > m_high)
        m_high = m_top;
    m_top = 0;
}

void* TileCacheLinearAllocator::alloc(const size_t size)
{
    if (!m_buffer)
        return nullptr;
    const std::size_t need = alignUp(size);
    // A size near the maximum wraps in alignUp and shows as need < size; m_top never passes
    // m_capacity, so the subtraction cannot wrap.
    if (need < size || need > m_capacity - m_top)
        return nullptr;
    void* p = m_buffer.get() + m_top;
    m_top += need;
    return p;
}

int LZ4TileCompressor::maxCompressedSize(const int bufferSize) { return LZ4_compressBound(bufferSize); }

dtStatus LZ4TileCompressor::compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                                     const int maxCompressedSize, int* compressedSize)
{
    const int n = LZ4_compress_default(reinterpret_cast<const char*>(buffer), reinterpret_cast<char*>(compressed),
                                       bufferSize, maxCompressedSize);
    if (n <= 0)
        return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    *compressedSize = n;
    return DT_SUCCESS;
}

dtStatus LZ4TileCompressor::decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                                       const int maxBufferSize, int* bufferSize)
{
    if (!compressed || !buffer || compressedSize <= 0 || maxBufferSize <= 0)
        return DT_FAILURE | DT_INVALID_PARAM;
    // For 48 x 48 cells the buffer holds 9216 bytes and n must be 6912: both products below are
    // then 27648.
    const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(compressed), reinterpret_cast<char*>(buffer),
                                      compressedSize, maxBufferSize);
    // The layer unpacks into four grids of its cells and the packed data fills the first
    // three (heights, areas, connections): anything shorter or longer is not this layer's.
    if (n <= 0 || static_cast<long long>(n) * 4 != static_cast<long long>(maxBufferSize) * 3)
        return DT_FAILURE | DT_INVALID_PARAM;
    *bufferSize = n;
    return DT_SUCCESS;
}

void NavMeshProcess::process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags)
{
    // An area without a case keeps its area and flags as they came in.
    for (int i = 0; i < params->polyCount; ++i) {
        switch (polyAreas[i]) {
        case DT_TILECACHE_WALKABLE_AREA:
            polyAreas[i] = 0;
            polyFlags[i] = 1;
            break;
        case 0:
        case 2:
        case 4: polyFlags[i] = 1; break;
        case 1: polyFlags[i] = 2; break;
        case 3: polyFlags[i] = 5; break;
        default: break;
        }
    }
    if (!m_connections)
        return;
    // The params only borrow these arrays, so the connections must outlive the tile creation that
    // follows.
    params->offMeshConVerts = m_connections->verts;
    params->offMeshConRad = m_connections->radius;
    params->offMeshConDir = m_connections->direction;
    params->offMeshConAreas = m_connections->areas;
    params->offMeshConFlags = m_connections->flags;
    params->offMeshConUserID = m_connections->userIds;
    params->offMeshConCount = m_connections->count;
}
