#include "content/texture/TextureAnimation.h"

#include "content/texture/TextureAtlas.h"
#include "core/DeviceAccess.h"
#include "core/attributes/XmlReader.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "core/util/TextUtils.h"

#include <ITexture.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>

namespace {

constexpr const char* kTestAtlas = "Content/Models/Editor/TestAtlas.xml";
// A frame time of 0 would make the total 0 and stop the clock for good.
constexpr irr::f32 kMinFrameTime = 1e-7f;

std::map<std::string, std::unique_ptr<TextureAnimation>>& cache()
{
    static std::map<std::string, std::unique_ptr<TextureAnimation>> prototypes;
    return prototypes;
}

// Comma-separated pieces with their blanks removed; empty pieces are skipped.
std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> pieces;
    std::string piece;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ',') {
            if (!piece.empty())
                pieces.push_back(piece);
            piece.clear();
        } else if (text[i] != ' ') {
            piece += text[i];
        }
    }
    return pieces;
}

// No texture the game can load is wider or taller (the DDS decoder's cap), so no position or
// size inside one is larger; and no sheet holds more cells than this. Within these bounds the
// frame and rectangle arithmetic below cannot leave the int range.
constexpr irr::s32 kMaxSize = 16384;
constexpr irr::s32 kMaxFrames = 1 << 20;
constexpr irr::s32 kMaxFps = 10000;

// An attribute read as a whole number inside [low, high] (0 when absent). Anything else (out of
// range, not a number) logs a line naming the file and the attribute and answers false.
bool boundedAttribute(const XmlReader& reader, const char* name, irr::s32 low, irr::s32 high, const std::string& path,
                      irr::s32& out)
{
    out = 0;
    const char* value = reader.getAttributeValue(name);
    if (!value || !*value)
        return true;
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(value, &end, 10);
    if (end != value && errno == 0 && number >= low && number <= high) {
        out = static_cast<irr::s32>(number);
        return true;
    }
    logFormat("ERROR: Texture animation %s: \"%s\" is \"%.32s\", not a whole number from %d to %d; not loaded.",
              path.c_str(), name, value, low, high);
    return false;
}

irr::s32 clampToInt(long long value)
{
    return static_cast<irr::s32>(
        std::clamp<long long>(value, std::numeric_limits<irr::s32>::min(), std::numeric_limits<irr::s32>::max()));
}

bool advanceTo(XmlReader& reader, const char* name)
{
    while (reader.read())
        if (reader.getNodeType() == irr::io::EXN_ELEMENT && std::strcmp(reader.getNodeName(), name) == 0)
            return true;
    return false;
}

} // namespace

TextureAnimation& TextureAnimation::operator=(const TextureAnimation& other)
{
    if (this == &other)
        return *this;
    m_x = other.m_x;
    m_y = other.m_y;
    m_itemX = other.m_itemX;
    m_itemY = other.m_itemY;
    m_cellWidth = other.m_cellWidth;
    m_cellHeight = other.m_cellHeight;
    m_overallWidth = other.m_overallWidth;
    m_overallHeight = other.m_overallHeight;
    m_frameCount = other.m_frameCount;
    frameTime = other.frameTime;
    m_playing = other.m_playing;
    m_time = other.m_time;
    m_columns = other.m_columns;
    m_rows = other.m_rows;
    m_totalTime = other.m_totalTime;
    m_frameList = other.m_frameList;
    m_reversed = other.m_reversed;
    m_looping = other.m_looping;
    m_path = other.m_path;
    m_fileList = other.m_fileList;
    m_firstFrame = other.m_firstFrame;
    m_lastFrame = other.m_lastFrame;
    splitFileList();
    if (getGameDevice() && !m_fileList.empty())
        loadTextures();
    else
        m_textures = other.m_textures;
    return *this;
}

void TextureAnimation::splitFileList() { m_fileNames = splitList(m_fileList); }

void TextureAnimation::loadTextures()
{
    m_textures.clear();
    irr::IrrlichtDevice* device = getGameDevice();
    for (const std::string& name : m_fileNames)
        m_textures.push_back(device ? device->getVideoDriver()->getTexture(name.c_str()) : nullptr);
}

void TextureAnimation::recalculateTotal()
{
    m_totalTime = frameSpan() * (frameTime == 0.0f ? kMinFrameTime : frameTime);
}

void TextureAnimation::load(const std::string& path)
{
    if (path.empty())
        return;
    std::unique_ptr<XmlReader> reader = XmlReader::open(path);
    if (!reader) {
        logFormat("Could not load texture animation: %s", path.c_str());
        return;
    }
    m_path = path;
    // A refused file leaves nothing of what was read: no frames, no grid, no textures.
    const auto forget = [this, &path] {
        *this = TextureAnimation();
        m_path = path;
    };
    std::string atlasPath, itemName, files;
    if (advanceTo(*reader, "SpriteAnimation")) {
        atlasPath = reader->getAttributeValueSafe("atlas");
        itemName = reader->getAttributeValueSafe("name");
        files = reader->getAttributeValueSafe("file");
    }
    // The file names textures like any other content file does: each passes the path rule.
    if (atlasPath.size() >= 2 && !isAllowedContentPath(atlasPath.c_str(), path.c_str(), "atlas"))
        return;
    for (const std::string& file : splitList(files))
        if (!isAllowedContentPath(file.c_str(), path.c_str(), "file"))
            return;
    TextureAtlas atlas;
    if (atlasPath.size() >= 2) {
        atlas.load(atlasPath);
        m_textures = {atlas.texture()};
        m_fileList = atlas.textureFile();
        splitFileList();
    }
    std::string frameList;
    if (advanceTo(*reader, "Sprite")) {
        irr::s32 fps = 0;
        const bool ok = boundedAttribute(*reader, "x", 0, kMaxSize, path, m_x)
                        && boundedAttribute(*reader, "y", 0, kMaxSize, path, m_y)
                        && boundedAttribute(*reader, "width", 0, kMaxSize, path, m_cellWidth)
                        && boundedAttribute(*reader, "height", 0, kMaxSize, path, m_cellHeight)
                        && boundedAttribute(*reader, "overallWidth", 0, kMaxSize, path, m_overallWidth)
                        && boundedAttribute(*reader, "overallHeight", 0, kMaxSize, path, m_overallHeight)
                        && boundedAttribute(*reader, "frameCount", 0, kMaxFrames, path, m_frameCount)
                        && boundedAttribute(*reader, "fps", 0, kMaxFps, path, fps);
        if (!ok)
            return forget();
        if (fps)
            frameTime = 1.0f / static_cast<irr::f32>(fps);
        frameList = reader->getAttributeValueSafe("frameList");
    }
    irr::core::recti item = atlas.findItem(itemName);
    // An atlas item outside any texture is a damaged atlas: the grid starts at the corner.
    const auto inTexture = [](irr::s32 v) { return v >= 0 && v <= kMaxSize; };
    if (!inTexture(item.UpperLeftCorner.X) || !inTexture(item.UpperLeftCorner.Y) || !inTexture(item.LowerRightCorner.X)
        || !inTexture(item.LowerRightCorner.Y)) {
        logFormat("ERROR: Texture animation %s: atlas item \"%s\" lies outside any texture; not used.", path.c_str(),
                  itemName.c_str());
        item = {0, 0, 0, 0};
    }
    m_itemX = item.UpperLeftCorner.X;
    m_itemY = item.UpperLeftCorner.Y;
    m_x += m_itemX;
    m_y += m_itemY;
    if (m_overallWidth == 0)
        m_overallWidth = item.LowerRightCorner.X;
    if (m_overallHeight == 0)
        m_overallHeight = item.LowerRightCorner.Y;
    m_columns = m_cellWidth != 0 ? m_overallWidth / m_cellWidth : 0;
    m_rows = m_cellHeight != 0 ? m_overallHeight / m_cellHeight : 0;

    if (!files.empty()) {
        m_fileList = files;
        splitFileList();
        loadTextures();
    } else {
        TextureAtlas testAtlas;
        testAtlas.load(kTestAtlas);
        m_textures = {testAtlas.texture()};
        m_fileList = testAtlas.textureFile();
        splitFileList();
        const irr::core::recti testItem = testAtlas.findItem(itemName);
        if (inTexture(testItem.UpperLeftCorner.X) && inTexture(testItem.UpperLeftCorner.Y)) {
            m_x += testItem.UpperLeftCorner.X;
            m_y += testItem.UpperLeftCorner.Y;
        }
    }
    if (m_textures.size() <= 1 && static_cast<long long>(m_rows) * m_columns < m_frameCount) {
        logFormat("Texture animation frame count incorrect:%s", path.c_str());
        return;
    }
    irr::core::array<int> cells;
    parseIntList(frameList.c_str(), cells);
    if (cells.size() > static_cast<irr::u32>(kMaxFrames)) {
        logFormat("ERROR: Texture animation %s: \"frameList\" lists more than %d frames; not loaded.", path.c_str(),
                  kMaxFrames);
        return forget();
    }
    for (irr::u32 i = 0; i < cells.size(); ++i)
        if (cells[i] < 1 || cells[i] > kMaxFrames) {
            logFormat("ERROR: Texture animation %s: \"frameList\" names cell %d, not one from 1 to %d; not loaded.",
                      path.c_str(), cells[i], kMaxFrames);
            return forget();
        }
    m_frameList.assign(cells.const_pointer(), cells.const_pointer() + cells.size());
    if (m_frameList.empty() && m_frameCount > 0)
        for (irr::s32 cell = 1; cell <= m_frameCount; ++cell)
            m_frameList.push_back(cell);
    if (!m_frameList.empty()) {
        m_firstFrame = 0;
        m_lastFrame = static_cast<irr::s32>(m_frameList.size()) - 1;
    }
    recalculateTotal();
    logFormat("Loaded texture animation: %s", path.c_str());
}

void TextureAnimation::loadCached(const std::string& path)
{
    std::unique_ptr<TextureAnimation>& prototype = cache()[path];
    if (!prototype) {
        // Kept also when loading failed, so later users get the same copy without another try.
        prototype = std::make_unique<TextureAnimation>();
        prototype->load(path);
    }
    *this = *prototype;
}

void TextureAnimation::clearCache() { cache().clear(); }

void TextureAnimation::wrapLooping()
{
    // One wrap however many periods were skipped, by a floating modulo: repeated subtraction
    // would take time in proportion to the jump and loses the remainder for huge steps.
    if (m_time > m_totalTime) {
        m_time = std::fmod(m_time, m_totalTime);
        endReached.fire();
    } else if (m_time < 0.0f) {
        m_time = std::fmod(m_time, m_totalTime) + m_totalTime;
        if (m_time > m_totalTime)
            m_time = m_totalTime;
        endReached.fire();
    }
    if (!std::isfinite(m_time))
        m_time = 0.0f;
}

void TextureAnimation::update(irr::f32 seconds)
{
    if (m_totalTime == 0.0f || !m_playing)
        return;
    const irr::f32 d = m_reversed ? -seconds : seconds;
    if (m_looping) {
        m_time += d;
        wrapLooping();
        return;
    }
    const irr::f32 old = m_time;
    m_time += d;
    if ((m_time <= 0.0f || m_time >= m_totalTime) && old != 0.0f && old != m_totalTime)
        endReached.fire();
    m_time = m_time < 0.0f ? 0.0f : (m_time > m_totalTime ? m_totalTime : m_time);
}

void TextureAnimation::setTime(irr::f32 seconds)
{
    if (m_totalTime == 0.0f)
        return;
    const irr::f32 t = m_reversed ? m_totalTime - seconds : seconds;
    if (m_looping) {
        m_time = t;
        wrapLooping();
    } else {
        m_time = t < 0.0f ? 0.0f : (t > m_totalTime ? m_totalTime : t);
    }
}

void TextureAnimation::setFrame(irr::s32 position)
{
    const irr::f32 span = frameSpan();
    m_time = static_cast<irr::f32>(static_cast<long long>(position) - m_firstFrame) / span * m_totalTime;
    // The frame look-up subtracts a small bias so that the end time shows the last frame; a
    // time exactly on a frame's start would show the frame before it. Step past the bias (or
    // into the middle of a very short frame) so the frame asked for is the one shown.
    const irr::f32 halfFrame = span > 0.0f ? m_totalTime / span * 0.5f : 0.0f;
    m_time += halfFrame < 0.0002f ? halfFrame : 0.0002f;
    update(0.0f);
}

void TextureAnimation::setFrameRange(irr::s32 first, irr::s32 last)
{
    m_firstFrame = first;
    m_lastFrame = last;
    recalculateTotal();
}

void TextureAnimation::setFrameTime(irr::f32 secondsPerFrame)
{
    const irr::f32 frames = frameSpan();
    if (secondsPerFrame == 0.0f) {
        m_time = 0.0f;
        recalculateTotal();
        return;
    }
    irr::f32 ratio = m_totalTime != 0.0f ? m_time / m_totalTime : 0.0f;
    ratio = ratio < 0.0f ? 0.0f : (ratio > 1.0f ? 1.0f : ratio);
    frameTime = secondsPerFrame;
    m_totalTime = frames * secondsPerFrame;
    m_time = m_totalTime * ratio;
}

irr::s32 TextureAnimation::getCurrentFrame() const
{
    if (m_totalTime == 0.0f)
        return 0;
    const irr::f32 span = frameSpan();
    const irr::f32 position = static_cast<irr::f32>(m_firstFrame) + span * ((m_time - 0.0001f) / m_totalTime);
    // Out-of-range floats (a damaged file's huge frame range) would make the cast undefined.
    if (!(position > -2147483520.0f && position < 2147483520.0f))
        return 0;
    const irr::s32 p = static_cast<irr::s32>(position);
    if (p >= 0 && p < static_cast<irr::s32>(m_frameList.size()))
        return m_frameList[p] - 1;
    return p;
}

irr::video::ITexture* TextureAnimation::getCurrentTexture() const
{
    if (m_textures.empty())
        return nullptr;
    if (m_textures.size() == 1)
        return m_textures[0];
    const irr::s32 frame = getCurrentFrame();
    return frame >= 0 && frame < static_cast<irr::s32>(m_textures.size()) ? m_textures[frame] : m_textures[0];
}

irr::core::recti TextureAnimation::getFrameRect(irr::s32 cell) const
{
    // Wide: a cell is any int a caller or a frame range gives, and the sizes are bounded only
    // by what a texture holds; the corners saturate instead of wrapping.
    long long left = 0, top = 0, c = cell;
    if (m_columns > 0) {
        if (c > 0) {
            top = (c / m_columns) * m_cellHeight;
            c %= m_columns;
        }
        left = c * m_cellWidth;
    }
    if (m_itemX > 0)
        left += m_itemX;
    if (m_itemY > 0)
        top += m_itemY;
    return {clampToInt(left), clampToInt(top), clampToInt(left + m_cellWidth), clampToInt(top + m_cellHeight)};
}

irr::core::rectf TextureAnimation::getCurrentUVRect() const
{
    if (m_textures.empty() || !m_textures[0])
        return {0.0f, 0.0f, 0.0f, 0.0f};
    if (m_textures.size() > 1)
        return {0.0f, 0.0f, 1.0f, 1.0f};
    const irr::core::dimension2du size = m_textures[0]->getOriginalSize();
    if (size.Width == 0 || size.Height == 0)
        return {0.0f, 0.0f, 0.0f, 0.0f};
    // Row and column as getFrameRect splits them; without columns, the first cell.
    const long long cell = getCurrentFrame();
    long long column = 0, row = 0;
    if (m_columns > 0) {
        row = cell > 0 ? cell / m_columns : 0;
        column = cell > 0 ? cell % m_columns : cell;
    }
    const irr::f32 left = static_cast<irr::f32>(m_x + column * m_cellWidth);
    const irr::f32 top = static_cast<irr::f32>(m_y + row * m_cellHeight);
    const irr::f32 w = static_cast<irr::f32>(size.Width), h = static_cast<irr::f32>(size.Height);
    return {left / w, top / h, (left + static_cast<irr::f32>(m_cellWidth)) / w,
            (top + static_cast<irr::f32>(m_cellHeight)) / h};
}
