#pragma once

#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

#include <cstddef>
#include <memory>

// Per-tile build memory: one buffer, handed out front to back and emptied before each tile.
// Sized from the tile's cells, since the decompressed layer alone takes four bytes a cell and
// regions, contours and polygons need more on top; every block is aligned to 16 bytes.
class TileCacheLinearAllocator : public dtTileCacheAlloc
{
public:
    explicit TileCacheLinearAllocator(std::size_t capacity);
    // The capacity a tile of width x height cells needs.
    static std::size_t capacityForTile(int width, int height);

    void reset() override;
    void* alloc(const size_t size) override;
    void free(void*) override {}

    std::size_t capacity() const { return m_capacity; }
    std::size_t highWater() const { return m_high; }

private:
    std::unique_ptr<unsigned char[]> m_buffer;
    std::size_t m_capacity = 0;
    std::size_t m_top = 0;
    std::size_t m_high = 0;
};

// Compresses the height, area and connection grids of a layer with LZ4. Decompression
// succeeds only when it yields exactly the three grids the layer header promises (the buffer
// it is given holds a fourth, for regions), so a layer whose packed grids are short or long
// never reaches the region builder.
class LZ4TileCompressor : public dtTileCacheCompressor
{
public:
    int maxCompressedSize(const int bufferSize) override;
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxCompressedSize, int* compressedSize) override;
    dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                        const int maxBufferSize, int* bufferSize) override;
};

// The off-mesh connections a navigation mesh hands to every tile it builds: parallel arrays,
// as the tile creation takes them.
struct NavOffMeshConnections
{
    static constexpr int MaxConnections = 256;
    float verts[MaxConnections * 6] = {};
    float radius[MaxConnections] = {};
    unsigned char direction[MaxConnections] = {}; // 1 both ways, 0 start to end
    unsigned char areas[MaxConnections] = {};
    unsigned short flags[MaxConnections] = {};
    unsigned int userIds[MaxConnections] = {};
    int count = 0;
};

// Sets polygon areas and flags of a freshly built tile and adds the off-mesh connections.
class NavMeshProcess : public dtTileCacheMeshProcess
{
public:
    explicit NavMeshProcess(const NavOffMeshConnections* connections = nullptr) : m_connections(connections) {}
    void setConnections(const NavOffMeshConnections* connections) { m_connections = connections; }
    void process(struct dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) override;

private:
    const NavOffMeshConnections* m_connections; // owned by the navigation mesh object
};
