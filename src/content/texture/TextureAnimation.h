#pragma once

#include "core/Event.h"

#include <irrTypes.h>
#include <rect.h>

#include <string>
#include <vector>

namespace irr::video {
class ITexture;
}

// A flip-book: a run of frames, each a cell of a grid inside one texture (optionally inside a
// named rectangle of an atlas) or each a texture of its own, read from a sprite animation file.
// The owner advances its clock with the frame delta and asks which texture and rectangle show
// now. Loaded files are kept as prototypes in a cache by path; users copy them. Main thread.
class TextureAnimation
{
public:
    TextureAnimation() = default;
    TextureAnimation(const TextureAnimation& other) { *this = other; }
    // Copies everything but the endReached handlers, which stay the destination's own.
    TextureAnimation& operator=(const TextureAnimation& other);

    // Fired when a looping animation wraps, or a one-shot animation reaches an end.
    Event<> endReached;

    void load(const std::string& path);
    // Fills this object from the cached prototype of the path, loading it on first use.
    void loadCached(const std::string& path);
    // Deletes every cached prototype (at shutdown, before the driver goes).
    static void clearCache();

    void update(irr::f32 seconds);
    void setTime(irr::f32 seconds);
    void setFrame(irr::s32 position);
    void setFrameRange(irr::s32 first, irr::s32 last);
    void setFrameTime(irr::f32 secondsPerFrame);
    void play() { m_playing = true; }
    void stop() { m_playing = false; }
    void rewind() { m_time = 0.0f; }
    void setLooping(bool looping) { m_looping = looping; }
    void setReversed(bool reversed) { m_reversed = reversed; }

    // The 0-based cell of the current moment.
    irr::s32 getCurrentFrame() const;
    irr::video::ITexture* getCurrentTexture() const;
    irr::core::recti getFrameRect(irr::s32 cell) const;
    irr::core::recti getCurrentFrameRect() const { return getFrameRect(getCurrentFrame()); }
    // Upper-left and lower-right corners in texture coordinates (0 to 1).
    irr::core::rectf getCurrentUVRect() const;
    // Asks the driver again for every texture file.
    void loadTextures();

    irr::f32 getTime() const { return m_time; }
    irr::f32 getTotalTime() const { return m_totalTime; }
    irr::f32 frameTime = 0.0167f; // seconds per frame; particles read it directly
    const std::vector<irr::s32>& getFrameList() const { return m_frameList; }
    const std::string& getPath() const { return m_path; }
    bool isPlaying() const { return m_playing; }

private:
    void splitFileList();
    void wrapLooping();
    // Frames from first to last, counted wide so that no range of ints overflows.
    irr::f32 frameSpan() const { return static_cast<irr::f32>(static_cast<long long>(m_lastFrame) - m_firstFrame + 1); }
    void recalculateTotal();

    std::vector<irr::video::ITexture*> m_textures; // the driver's texture cache owns them
    std::vector<std::string> m_fileNames;
    std::vector<irr::s32> m_frameList; // 1-based cells in play order
    std::string m_path;
    std::string m_fileList;
    irr::f32 m_time = 0.0f;
    irr::f32 m_totalTime = 0.0f;
    irr::s32 m_x = 0, m_y = 0;
    irr::s32 m_itemX = 0, m_itemY = 0;
    irr::s32 m_cellWidth = 0, m_cellHeight = 0;
    irr::s32 m_overallWidth = 0, m_overallHeight = 0;
    irr::s32 m_frameCount = 0;
    irr::s32 m_firstFrame = 0, m_lastFrame = 1;
    irr::s32 m_columns = 0, m_rows = 0;
    bool m_playing = true;
    bool m_reversed = false;
    bool m_looping = true;
};
