// Path questions on the demo level's navigation mesh, through NavPathQuery and through raw
// Detour calls on the same mesh with the same filter, over 256 fixed start/end pairs.
// Run from the repository root: bench/bench_navigation reads Content/NavMesh/.
#include "core/attributes/XmlReader.h"
#include "core/util/Base64.h"
#include "navigation/NavMeshData.h"
#include "navigation/NavPathQuery.h"
#include "navigation/NavTileCachePlugins.h"

#include <DetourCommon.h>
#include <DetourNavMeshQuery.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kPairs = 256;
// Detour takes these as half extents: the search reaches 2.25 to each side and 12 up and down, so
// points given at height 0 still find ground above or below.
const float kExtents[3] = {2.25f, 12.0f, 2.25f};

// The mesh and the question points shared by all benchmarks here. The allocator, compressor and
// process are declared before the data because decoding gets pointers to them; members are
// destroyed in reverse order, so the data goes first.
struct Fixture
{
    TileCacheLinearAllocator allocator{TileCacheLinearAllocator::capacityForTile(80, 80)};
    LZ4TileCompressor compressor;
    NavMeshProcess process;
    NavLoadedData data;
    std::vector<float> starts, ends;
    bool ok = false;

    Fixture()
    {
        std::unique_ptr<XmlReader> reader = XmlReader::open("Content/NavMesh/NavDemo_900_NavMesh.xml");
        std::string text;
        // Keeps the value of the last matching element. If the file does not open, the text stays
        // empty.
        while (reader && reader->read())
            if (reader->getNodeType() == irr::io::EXN_ELEMENT && std::strcmp(reader->getNodeName(), "string") == 0
                && std::strcmp(reader->getAttributeValueSafe("name"), "CompressedData") == 0)
                text = reader->getAttributeValueSafe("value");
        int size = 0;
        unsigned char* bytes = base64Decode(text.c_str(), static_cast<int>(text.size()), &size);
        std::string error;
        // Stays false if either the base64 or the navigation data fails to decode; each benchmark
        // checks it and skips with an error.
        ok = bytes
             && decodeNavigationData(bytes, static_cast<std::size_t>(size), {&allocator, &compressor, &process}, data,
                                     error);
        std::free(bytes);
        // Fixed pairs over the main ground (x and z 2..38), round the wall and up the step.
        std::mt19937 random(1234);
        // The fixed seed gives each run the same questions, so the wrapped and the raw calls
        // answer identical pairs.
        std::uniform_real_distribution<float> coordinate(2.0f, 38.0f);
        for (int i = 0; i < kPairs; ++i) {
            // Points are stored as three floats in a row, so pair i starts at i * 3: pair 5 at
            // index 15. A braced list is evaluated left to right, so x is drawn before z.
            starts.insert(starts.end(), {coordinate(random), 0.0f, coordinate(random)});
            ends.insert(ends.end(), {coordinate(random), 0.0f, coordinate(random)});
        }
    }
};

// Loaded on the first call and kept. The benchmarks call it before their loops, so loading is not
// timed.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The raw calls: a query and a filter like NavPathQuery's.
struct RawDetour
{
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    dtQueryFilter filter;
    dtPolyRef path[NavPathQuery::MaxPathPolys];
    float straight[NavPathQuery::MaxLengthCorners * 3];
    unsigned char flags[NavPathQuery::MaxLengthCorners];
    dtPolyRef refs[NavPathQuery::MaxLengthCorners];

    RawDetour()
    {
        query->init(fixture().data.mesh.get(), NavPathQuery::MaxNodes);
        // 0x10 is the one bit missing from 0xFFEF. A polygon passes if it has some included flag
        // and no excluded one, so flag 0x10 bars it whatever else it carries.
        filter.setIncludeFlags(0xFFEF);
        filter.setExcludeFlags(0x10);
    }
    ~RawDetour() { dtFreeNavMeshQuery(query); }

    // Snaps both ends to their nearest polygons, leaves the polygon path in the member array and
    // returns its length, or 0 when either end has no polygon in reach.
    int search(const float* s, const float* e, float* sp, float* ep)
    {
        dtPolyRef a = 0, b = 0;
        query->findNearestPoly(s, kExtents, &filter, &a, sp);
        query->findNearestPoly(e, kExtents, &filter, &b, ep);
        int n = 0;
        if (a && b)
            query->findPath(a, b, sp, ep, &filter, path, &n, NavPathQuery::MaxPathPolys);
        return n;
    }
    // Turns the path left by the last search() into corner points, so it must follow that search
    // with its snapped ends and count. maxCorners must not exceed MaxLengthCorners, the size of
    // the arrays.
    int corners(const float* sp, const float* ep, int pathCount, int maxCorners)
    {
        int n = 0;
        query->findStraightPath(sp, ep, path, pathCount, straight, flags, refs, &n, maxCorners);
        return n;
    }
};

void BM_NavFindPath(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("no demo navigation mesh");
    // Made once outside the loop, so setting up the query is not part of the time.
    NavPathQuery query;
    query.init(f.data.mesh.get());
    float out[3];
    for (auto _ : state)
        for (int i = 0; i < kPairs; ++i) {
            query.getNextPoint(&f.starts[i * 3], &f.ends[i * 3], kExtents, false, out);
            benchmark::DoNotOptimize(out);
        }
}

void BM_DetourFindPath(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("no demo navigation mesh");
    RawDetour raw;
    float sp[3], ep[3];
    for (auto _ : state)
        for (int i = 0; i < kPairs; ++i) {
            // The two raw steps, polygon path and then corners, are the counterpart of the single
            // getNextPoint() call above.
            const int n = raw.search(&f.starts[i * 3], &f.ends[i * 3], sp, ep);
            benchmark::DoNotOptimize(raw.corners(sp, ep, n, NavPathQuery::MaxNextCorners));
        }
}

void BM_NavPathDistance(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("no demo navigation mesh");
    NavPathQuery query;
    query.init(f.data.mesh.get());
    for (auto _ : state)
        for (int i = 0; i < kPairs; ++i)
            benchmark::DoNotOptimize(query.getPathLength(&f.starts[i * 3], &f.ends[i * 3], kExtents));
}

void BM_DetourPathDistance(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok)
        return state.SkipWithError("no demo navigation mesh");
    RawDetour raw;
    float sp[3], ep[3];
    for (auto _ : state)
        for (int i = 0; i < kPairs; ++i) {
            const int n = raw.search(&f.starts[i * 3], &f.ends[i * 3], sp, ep);
            // Without a path there are no corners and the length stays 0.
            const int c = n ? raw.corners(sp, ep, n, NavPathQuery::MaxLengthCorners) : 0;
            float length = 0.0f;
            // Adds up the straight pieces between neighbouring corners: (0,0,0), (3,0,4), (3,0,10)
            // gives 5 + 6 = 11.
            for (int k = 1; k < c; ++k)
                length += dtVdist(&raw.straight[(k - 1) * 3], &raw.straight[k * 3]);
            benchmark::DoNotOptimize(length);
        }
}

// Both raycasts start from a snapped polygon; ours goes through a NavPathQuery's own query.
void raycastPairs(benchmark::State& state, dtNavMeshQuery* query, const dtQueryFilter& filter)
{
    Fixture& f = fixture();
    dtPolyRef hits[32];
    float normal[3], t = 0.0f, snapped[3];
    int hitCount = 0;
    for (auto _ : state)
        for (int i = 0; i < kPairs; ++i) {
            // Reset for each pair: it stays 0 when no polygon is in reach, and the ray is then not
            // cast.
            dtPolyRef start = 0;
            query->findNearestPoly(&f.starts[i * 3], kExtents, &filter, &start, snapped);
            if (start)
                query->raycast(start, snapped, &f.ends[i * 3], &filter, &t, normal, hits, &hitCount, 32);
            benchmark::DoNotOptimize(t);
        }
}

void BM_NavRaycast(benchmark::State& state)
{
    if (!fixture().ok)
        return state.SkipWithError("no demo navigation mesh");
    NavPathQuery query;
    query.init(fixture().data.mesh.get());
    raycastPairs(state, query.query(), query.filter());
}

void BM_DetourRaycast(benchmark::State& state)
{
    if (!fixture().ok)
        return state.SkipWithError("no demo navigation mesh");
    RawDetour raw;
    raycastPairs(state, raw.query, raw.filter);
}

} // namespace

// One iteration of each benchmark covers all 256 pairs, so divide by 256 for one question: 512 us
// means 2 us each.
BENCHMARK(BM_NavFindPath);
BENCHMARK(BM_DetourFindPath);
BENCHMARK(BM_NavPathDistance);
BENCHMARK(BM_DetourPathDistance);
BENCHMARK(BM_NavRaycast);
BENCHMARK(BM_DetourRaycast);
