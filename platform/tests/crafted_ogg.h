#pragma once
// Ogg Vorbis files built field by field, shaped to cost the decoder as much work a second of sound
// as their headers allow: every channel transformed in every block, coupling steps that run whether
// or not a channel holds anything, and residues of many stages over books of long vectors.
#include <ogg/ogg.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace fixture {

struct CraftedOgg {
    int channels = 2;
    uint32_t rate = 44100;
    int blockBits = 11;         // both block sizes: 2^blockBits samples
    int couplingSteps = 0;      // 0-256, between channels 0 and 1
    int stages = 1;             // 1-8 residue stages, each with a book of its own
    int dimensions = 1;         // of the residue books: values a code word adds
    uint32_t partition = 64;    // samples of a residue partition
    bool data = false;          // packets carry a code word for every partition and stage, not just a byte
    double seconds = 20;
    bool granules = true;       // pages tell the length so far; without, nothing says how long it is
    int floorPosts = 0;         // 0-63 points of the floor between its ends, worked out every block
};

// Fields packed least significant bit first, as the format packs them.
struct OggBits {
    std::string bytes;
    int used = 8;
    void Put(uint32_t value, int bits) {
        for (int i = 0; i < bits; ++i) {
            if (used == 8) bytes += '\0', used = 0;
            bytes.back() = char(uint8_t(bytes.back()) | (((value >> i) & 1u) << used++));
        }
    }
};

inline int OggBitsFor(uint32_t v) {
    int n = 0;
    for (; v; v >>= 1) ++n;
    return n;
}

inline std::string CraftedOggFile(const CraftedOgg& c) {
    OggBits id;
    id.bytes = "\x01vorbis";
    id.Put(0, 32), id.Put(uint32_t(c.channels), 8), id.Put(c.rate, 32), id.Put(0, 32), id.Put(0, 32), id.Put(0, 32);
    id.Put(uint32_t(c.blockBits), 4), id.Put(uint32_t(c.blockBits), 4), id.Put(1, 1);
    OggBits comments;
    comments.bytes = std::string("\x03vorbis", 7) + std::string(8, '\0');  // no vendor, no comments
    comments.Put(1, 1);
    OggBits setup;
    setup.bytes = "\x05vorbis";
    // Book 0 names the one classification; books 1 on hold the residue's values, one a stage. Two
    // code words of one bit each.
    setup.Put(uint32_t(c.stages), 8);
    for (int b = 0; b <= c.stages; ++b) {
        const int dimensions = b == 0 ? 1 : c.dimensions;
        setup.Put(0x564342, 24), setup.Put(uint32_t(dimensions), 16), setup.Put(2, 24);
        setup.Put(1, 1), setup.Put(0, 5), setup.Put(2, 2);  // ordered: two words of length 1
        setup.Put(b > 0, 4);                                 // values for residue books only: all 0
        if (b > 0) {
            setup.Put(0, 32), setup.Put(0, 32), setup.Put(0, 4), setup.Put(0, 1);
            setup.Put(0, dimensions == 1 ? 2 : 1);  // one value a word for one dimension, else one
        }
    }
    setup.Put(0, 6), setup.Put(0, 16);                                                     // time
    // The floor: its points in partitions of seven and one of the rest, none with a book, so that
    // every point costs the decoder its work and the packet no bits.
    const int full = c.floorPosts / 7, rest = c.floorPosts % 7, partitions = full + (rest > 0);
    setup.Put(0, 6), setup.Put(1, 16), setup.Put(uint32_t(partitions), 5);
    for (int i = 0; i < partitions; ++i) setup.Put(i < full ? 0 : 1, 4);
    for (int k = 0; k < (rest > 0 ? 2 : partitions > 0 ? 1 : 0); ++k)
        setup.Put(k == 0 ? 6 : uint32_t(rest - 1), 3), setup.Put(0, 2), setup.Put(0, 8);
    setup.Put(0, 2), setup.Put(8, 4);  // multiplier 1, points at 8 bits
    for (int x = 1; x <= c.floorPosts; ++x) setup.Put(uint32_t(x * 4), 8);
    setup.Put(0, 6);                                                                        // residue
    setup.Put(2, 16), setup.Put(0, 24), setup.Put(0xffffff, 24), setup.Put(c.partition - 1, 24);
    setup.Put(0, 6), setup.Put(0, 8);
    const uint32_t cascade = (1u << c.stages) - 1;
    setup.Put(cascade & 7, 3), setup.Put(cascade > 7, 1);
    if (cascade > 7) setup.Put(cascade >> 3, 5);
    for (int s = 0; s < c.stages; ++s) setup.Put(uint32_t(s + 1), 8);
    setup.Put(0, 6), setup.Put(0, 16), setup.Put(0, 1);  // mapping
    const int channelBits = OggBitsFor(uint32_t(c.channels - 1));
    setup.Put(c.couplingSteps > 0, 1);
    if (c.couplingSteps > 0) {
        setup.Put(uint32_t(c.couplingSteps - 1), 8);
        for (int i = 0; i < c.couplingSteps; ++i) setup.Put(0, channelBits), setup.Put(1, channelBits);
    }
    setup.Put(0, 2), setup.Put(0, 8), setup.Put(0, 8), setup.Put(0, 8);
    setup.Put(0, 6), setup.Put(0, 1), setup.Put(0, 16), setup.Put(0, 16), setup.Put(0, 8);  // mode
    setup.Put(1, 1);

    // An audio packet: every floor used (two posts of 8 bits), then zero bits, which decode as the
    // first word of every book, for every partition and stage.
    OggBits audio;
    audio.Put(0, 1);
    if (c.data) {
        for (int ch = 0; ch < c.channels; ++ch) audio.Put(1, 1), audio.Put(100, 8), audio.Put(100, 8);
        const uint64_t values = uint64_t(c.channels) << (c.blockBits - 1);
        const uint64_t partitions = (values + c.partition - 1) / c.partition;
        const uint64_t words = partitions * (1 + uint64_t(c.stages) * std::max<uint32_t>(1, c.partition / uint32_t(c.dimensions)));
        audio.bytes.append(size_t((words + 7) / 8), '\0');
    }

    ogg_stream_state os;
    ogg_stream_init(&os, 7);
    std::string file;
    ogg_page og;
    auto take = [&](bool flush) {
        while (flush ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
            file.append(reinterpret_cast<char*>(og.header), size_t(og.header_len));
            file.append(reinterpret_cast<char*>(og.body), size_t(og.body_len));
        }
    };
    auto put = [&](const std::string& bytes, int64_t number, int64_t granule, bool last) {
        ogg_packet p{};
        p.packet = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
        p.bytes = long(bytes.size());
        p.b_o_s = number == 0;
        p.e_o_s = last;
        p.packetno = number;
        p.granulepos = granule;
        ogg_stream_packetin(&os, &p);
    };
    put(id.bytes, 0, 0, false);
    take(true);
    put(comments.bytes, 1, 0, false);
    put(setup.bytes, 2, 0, false);
    take(true);
    // The first block only primes the overlap; each after it gives half a block.
    const int64_t half = int64_t(1) << (c.blockBits - 1);
    const int64_t frames = int64_t(c.seconds * c.rate);
    const int64_t packets = 1 + (frames + half - 1) / half;
    for (int64_t i = 0; i < packets; ++i) {
        put(audio.bytes, 3 + i, c.granules ? std::min(frames, i * half) : -1, i + 1 == packets);
        take(false);
    }
    take(true);
    ogg_stream_clear(&os);
    return file;
}

}  // namespace fixture
