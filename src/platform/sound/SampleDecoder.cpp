#include "platform/sound/SampleDecoder.h"

#include <sndfile.h>

#include <cstring>

namespace snd {

namespace {

struct MemoryStream
{
    const std::string* bytes;
    sf_count_t pos = 0;
};

sf_count_t vioLength(void* user)
{
    return static_cast<sf_count_t>(static_cast<MemoryStream*>(user)->bytes->size());
}

sf_count_t vioSeek(sf_count_t offset, int whence, void* user)
{
    auto* s = static_cast<MemoryStream*>(user);
    sf_count_t size = static_cast<sf_count_t>(s->bytes->size());
    sf_count_t target = offset;
    if (whence == SEEK_CUR)
        target = s->pos + offset;
    else if (whence == SEEK_END)
        target = size + offset;
    if (target < 0 || target > size)
        return -1;
    s->pos = target;
    return s->pos;
}

sf_count_t vioRead(void* ptr, sf_count_t count, void* user)
{
    auto* s = static_cast<MemoryStream*>(user);
    sf_count_t size = static_cast<sf_count_t>(s->bytes->size());
    sf_count_t n = count;
    if (s->pos + n > size)
        n = size - s->pos;
    if (n <= 0)
        return 0;
    std::memcpy(ptr, s->bytes->data() + s->pos, static_cast<size_t>(n));
    s->pos += n;
    return n;
}

sf_count_t vioWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t vioTell(void* user)
{
    return static_cast<MemoryStream*>(user)->pos;
}

} // namespace

Result decodeSample(const std::string& bytes, SampleData& out, std::string& error)
{
    if (bytes.empty()) {
        error = "empty sound data";
        return Result::ErrFileBad;
    }
    MemoryStream stream{&bytes};
    SF_VIRTUAL_IO io{vioLength, vioSeek, vioRead, vioWrite, vioTell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &stream);
    if (!file) {
        error = std::string("not a readable WAV, FLAC or Ogg Vorbis stream (") + sf_strerror(nullptr) + ")";
        return Result::ErrFormat;
    }
    int channels = info.channels;
    if (channels < 1 || channels > 64 || info.samplerate < 1000 || info.samplerate > 384000 || info.frames < 0) {
        sf_close(file);
        error = "unsupported channel count or sample rate";
        return Result::ErrFormat;
    }
    // Decoders may report an unknown length for streams; read in chunks up to the cap.
    int outChannels = channels >= 2 ? 2 : 1;
    out.channels = outChannels;
    out.sampleRate = info.samplerate;
    out.samples.clear();
    if (info.frames > 0 && info.frames <= kMaxSampleFrames)
        out.samples.reserve(static_cast<size_t>(info.frames) * outChannels);
    std::vector<float> chunk(4096 * static_cast<size_t>(channels));
    long long total = 0;
    for (;;) {
        sf_count_t got = sf_readf_float(file, chunk.data(), 4096);
        if (got <= 0)
            break;
        total += got;
        if (total > kMaxSampleFrames) {
            sf_close(file);
            out.samples.clear();
            error = "sound is longer than the ten-minute limit";
            return Result::ErrFormat;
        }
        for (sf_count_t f = 0; f < got; ++f) {
            const float* frame = chunk.data() + f * channels;
            if (outChannels == 1) {
                out.samples.push_back(frame[0]);
            } else if (channels == 2) {
                out.samples.push_back(frame[0]);
                out.samples.push_back(frame[1]);
            } else {
                // Even channels to the left, odd to the right.
                float l = 0.f, r = 0.f;
                for (int c = 0; c < channels; ++c)
                    (c % 2 == 0 ? l : r) += frame[c];
                out.samples.push_back(l / ((channels + 1) / 2));
                out.samples.push_back(r / (channels / 2));
            }
        }
    }
    int err = sf_error(file);
    sf_close(file);
    if (err != SF_ERR_NO_ERROR && total == 0) {
        error = "decoding failed";
        return Result::ErrFileBad;
    }
    if (total == 0) {
        error = "sound has no frames";
        return Result::ErrFileBad;
    }
    out.frameCount = total;
    out.samples.shrink_to_fit();
    return Result::Ok;
}

} // namespace snd
