#include "platform/sound/SampleDecoder.h"

#include <ogg/ogg.h>
#include <sndfile.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cstring>

namespace snd {

namespace {

struct MemoryStream
{
    const std::string* bytes;
    sf_count_t pos = 0;
};

sf_count_t vioLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryStream*>(user)->bytes->size()); }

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

sf_count_t vioWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t vioTell(void* user) { return static_cast<MemoryStream*>(user)->pos; }

enum class Container
{
    Wav,
    Flac,
    Ogg,
    Other
};

// Only the formats a bank may carry reach libsndfile: it reads many more, and each of its
// readers is more code that bytes from a bank could reach.
Container containerOf(const std::string& bytes)
{
    auto at = [&](size_t offset, const char* tag) {
        return bytes.size() >= offset + 4 && std::memcmp(bytes.data() + offset, tag, 4) == 0;
    };
    if (at(0, "RIFF") && at(8, "WAVE"))
        return Container::Wav;
    if (at(0, "fLaC"))
        return Container::Flac;
    if (at(0, "OggS"))
        return Container::Ogg;
    return Container::Other;
}

bool acceptedFormat(int format)
{
    const int type = format & SF_FORMAT_TYPEMASK;
    const int subtype = format & SF_FORMAT_SUBMASK;
    if (type == SF_FORMAT_WAV || type == SF_FORMAT_WAVEX)
        return subtype == SF_FORMAT_PCM_U8 || subtype == SF_FORMAT_PCM_16 || subtype == SF_FORMAT_PCM_24
               || subtype == SF_FORMAT_PCM_32 || subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
    if (type == SF_FORMAT_FLAC)
        return true;
    return type == SF_FORMAT_OGG && subtype == SF_FORMAT_VORBIS;
}

// libsndfile keeps the Vorbis set-up it allocated when a stream's headers fail to parse, so
// a damaged stream would leak at every load. The same libraries check the three headers
// here first, the way libsndfile reads them (the first page begins the stream; a lost
// packet is fatal), and free everything they made.
bool vorbisHeadersParse(const std::string& bytes)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    ogg_stream_state stream;
    bool haveStream = false;
    vorbis_info info;
    vorbis_comment comment;
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
    size_t fed = 0;
    int headers = 0;
    bool failed = false;
    while (headers < 3 && !failed) {
        ogg_page page;
        const int got = ogg_sync_pageout(&sync, &page);
        if (got == 0) {
            const size_t n = std::min<size_t>(4096, bytes.size() - fed);
            char* buffer = n > 0 ? ogg_sync_buffer(&sync, static_cast<long>(n)) : nullptr;
            if (!buffer) {
                failed = true; // the stream ends inside its headers
                break;
            }
            std::memcpy(buffer, bytes.data() + fed, n);
            ogg_sync_wrote(&sync, static_cast<long>(n));
            fed += n;
            continue;
        }
        if (got < 0) {
            failed = !haveStream; // bytes before the first page
            continue;
        }
        if (!haveStream) {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            haveStream = true;
        }
        if (ogg_stream_pagein(&stream, &page) != 0)
            continue; // a page of another logical stream
        ogg_packet packet;
        while (headers < 3) {
            const int out = ogg_stream_packetout(&stream, &packet);
            if (out == 0)
                break;
            if (out < 0 || vorbis_synthesis_headerin(&info, &comment, &packet) != 0) {
                failed = true;
                break;
            }
            ++headers;
        }
    }
    if (!failed) {
        vorbis_dsp_state dsp;
        if (vorbis_synthesis_init(&dsp, &info) != 0) {
            failed = true;
        } else {
            vorbis_block block;
            failed = vorbis_block_init(&dsp, &block) != 0;
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
    }
    if (haveStream)
        ogg_stream_clear(&stream);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    ogg_sync_clear(&sync);
    return !failed;
}

} // namespace

Result decodeSample(const std::string& bytes, SampleData& out, std::string& error, size_t maxValues)
{
    if (bytes.empty()) {
        error = "empty sound data";
        return Result::ErrFileBad;
    }
    const Container container = containerOf(bytes);
    if (container == Container::Other) {
        error = "not a WAV, FLAC or Ogg Vorbis stream";
        return Result::ErrFormat;
    }
    if (container == Container::Ogg && !vorbisHeadersParse(bytes)) {
        error = "not a readable Ogg Vorbis stream (its headers are damaged)";
        return Result::ErrFormat;
    }
    MemoryStream stream{&bytes};
    SF_VIRTUAL_IO io{vioLength, vioSeek, vioRead, vioWrite, vioTell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &stream);
    if (!file) {
        error = std::string("not a readable WAV, FLAC or Ogg Vorbis stream (") + sf_strerror(nullptr) + ")";
        return Result::ErrFormat;
    }
    if (!acceptedFormat(info.format)) {
        sf_close(file);
        error = "not a WAV (PCM or float), FLAC or Ogg Vorbis stream";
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
    // The frame count in the header is only a claim: reserve no more than the bytes could hold
    // at one byte a frame, and let compressed sounds grow past it as they decode.
    const sf_count_t claimed = std::min<sf_count_t>(info.frames, static_cast<sf_count_t>(bytes.size()));
    if (claimed > 0 && static_cast<size_t>(claimed) * outChannels <= maxValues)
        out.samples.reserve(static_cast<size_t>(claimed) * outChannels);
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
        if (static_cast<size_t>(total) * outChannels > maxValues) {
            sf_close(file);
            out.samples.clear();
            error = "the bank's sounds decode to more than its 1 GB limit";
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
