/*
 * Provides helpers for mono float sample buffers and an Ogg Vorbis encoder. normalise scales a
 * buffer to a peak level in dBFS, and mixInto adds one buffer into another at an offset. writeOgg
 * sets up the Vorbis encoder and Ogg stream and writes the three header packets on their own
 * pages. It then feeds samples in 1024-frame chunks, ends with a zero-length write, flushes, and
 * frees the state.
 */
#include "sound.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace art {

void normalise(Samples& s, double dbfs) {
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    // Silent or empty buffers are left as they are, which avoids dividing by zero.
    if (peak <= 0) return;
    // For example, dbfs -3 gives 10^(-0.15) ≈ 0.708, so a peak of 0.5 gets a gain of about 1.416.
    float g = float(std::pow(10.0, dbfs / 20.0) / peak);
    for (float& v : s) v *= g;
}

void mixInto(Samples& dst, const Samples& src, size_t offset, double gain) {
    // dst only grows, and the new samples start at zero.
    if (dst.size() < offset + src.size()) dst.resize(offset + src.size(), 0.0f);
    for (size_t i = 0; i < src.size(); ++i) dst[offset + i] += float(src[i] * gain);
}

namespace {
void writePages(ogg_stream_state& os, FILE* f, bool flush) {
    ogg_page page;
    // Flush also forces out a partly filled page, while pageout emits only full pages.
    while (flush ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page)) {
        std::fwrite(page.header, 1, size_t(page.header_len), f);
        std::fwrite(page.body, 1, size_t(page.body_len), f);
    }
}
}  // namespace

void writeOgg(const Samples& s, const std::string& path, float quality, int serial) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);

    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, kSampleRate, quality) != 0) {
        vorbis_info_clear(&vi);
        std::fclose(f);
        throw std::runtime_error("vorbis encoder refused its settings");
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);

    ogg_packet header, headerComm, headerCode;
    vorbis_analysis_headerout(&vd, &vc, &header, &headerComm, &headerCode);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &headerComm);
    ogg_stream_packetin(&os, &headerCode);
    // Flushing here makes the audio packets begin on a fresh page.
    writePages(os, f, true);

    const size_t chunk = 1024;
    size_t pos = 0;
    for (;;) {
        // n drops to 0 once every sample has been fed.
        size_t n = std::min(chunk, s.size() - pos);
        if (n > 0) {
            float** buf = vorbis_analysis_buffer(&vd, int(n));
            // Only channel 0 is filled, because the encoder was set up for one channel.
            std::copy(s.begin() + long(pos), s.begin() + long(pos + n), buf[0]);
        }
        vorbis_analysis_wrote(&vd, int(n));  // 0 marks the end of the stream
        pos += n;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                writePages(os, f, false);
            }
        }
        if (n == 0) break;
    }
    // The last partial page is written before teardown.
    writePages(os, f, true);

    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    std::fclose(f);
}

}  // namespace art
