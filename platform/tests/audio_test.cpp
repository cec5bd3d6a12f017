#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/headless.h"
#include "platform/testing/peak_memory.h"
#include "crafted_ogg.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Encodes frames of sample(channel, frame) into an Ogg Vorbis file.
void WriteOgg(const std::string& path, int channels, int rate, int frames,
              const std::function<float(int, int)>& sample, float quality = 0.5f, int serial = 1) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    vorbis_info vi;
    vorbis_info_init(&vi);
    ASSERT_EQ(vorbis_encode_init_vbr(&vi, channels, rate, quality), 0);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    ogg_page og;
    ogg_packet op, h1, h2, h3;
    auto writePage = [&] {
        std::fwrite(og.header, 1, og.header_len, f);
        std::fwrite(og.body, 1, og.body_len, f);
    };
    vorbis_analysis_headerout(&vd, &vc, &h1, &h2, &h3);
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    ogg_stream_packetin(&os, &h3);
    while (ogg_stream_flush(&os, &og)) writePage();
    auto drain = [&] {
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) writePage();
            }
        }
    };
    for (int done = 0; done < frames;) {
        int n = std::min(1024, frames - done);
        float** buf = vorbis_analysis_buffer(&vd, n);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i) buf[c][i] = sample(c, done + i);
        vorbis_analysis_wrote(&vd, n);
        drain();
        done += n;
    }
    vorbis_analysis_wrote(&vd, 0);
    drain();
    while (ogg_stream_flush(&os, &og)) writePage();
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    std::fclose(f);
}

float Sine(int frame, int rate) { return 0.5f * std::sin(2 * 3.14159265f * 440.0f * frame / rate); }

int Peak(const TSound& s, int channel) {
    int peak = 0;
    for (size_t i = 0; i < s.Frames(); ++i) peak = std::max(peak, std::abs(int(s.samples[i * 2 + channel])));
    return peak;
}

TEST(Sound, DecodesOggToStereoAt44100) {
    char dir[] = "/tmp/audio_test_XXXXXX";
    ASSERT_TRUE(::mkdtemp(dir));
    const std::string mono = std::string(dir) + "/peng.ogg", stereo = std::string(dir) + "/klick.ogg";
    WriteOgg(mono, 1, 22050, 11025, [](int, int i) { return Sine(i, 22050); });
    WriteOgg(stereo, 2, 44100, 4410, [](int c, int i) { return c == 0 ? Sine(i, 44100) : 0.0f; });

    auto m = LoadSoundFile(mono);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Frames(), 22050u);  // half a second, resampled to 44100 Hz
    EXPECT_EQ(m->rate, 44100);
    bool same = true;
    for (size_t i = 0; i < m->Frames(); ++i) same = same && m->samples[i * 2] == m->samples[i * 2 + 1];
    EXPECT_TRUE(same);
    EXPECT_NEAR(Peak(*m, 0), 16384, 1600);

    auto s = LoadSoundFile(stereo);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Frames(), 4410u);
    EXPECT_NEAR(Peak(*s, 0), 16384, 1600);
    EXPECT_LT(Peak(*s, 1), 1000);

    std::FILE* junk = std::fopen((std::string(dir) + "/junk.ogg").c_str(), "wb");
    std::fputs("not a sound", junk);
    std::fclose(junk);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadSoundFile(std::string(dir) + "/missing.ogg"));
    EXPECT_FALSE(LoadSoundFile(std::string(dir) + "/junk.ogg"));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("missing.ogg"), std::string::npos);
    EXPECT_NE(err.find("junk.ogg"), std::string::npos);
    std::filesystem::remove_all(dir);
}

// A sound decoded in the background loads as it would in place: the same samples, or the same
// message at the moment of loading; the preload is used once.
TEST(Sound, PreloadedSoundsLoadAsTheyWouldInPlace) {
    char dir[] = "/tmp/audio_test_XXXXXX";
    ASSERT_TRUE(::mkdtemp(dir));
    const std::string good = std::string(dir) + "/vote.ogg", junk = std::string(dir) + "/junk.ogg";
    WriteOgg(good, 1, 22050, 5000, [](int, int i) { return Sine(i, 22050); });
    std::FILE* f = std::fopen(junk.c_str(), "wb");
    std::fputs("not a sound", f);
    std::fclose(f);
    for (const std::string& path : {good, junk, std::string(dir) + "/missing.ogg"}) {
        SCOPED_TRACE(path);
        testing::internal::CaptureStderr();
        const TSoundRef direct = LoadSoundFile(path);
        const std::string directErr = testing::internal::GetCapturedStderr();
        PreloadSoundFile(path);
        PreloadSoundFile(path);  // asked twice, decoded once
        testing::internal::CaptureStderr();
        const TSoundRef early = LoadSoundFile(path);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), directErr);
        ASSERT_EQ(early == nullptr, direct == nullptr);
        if (direct) {
            EXPECT_EQ(early->samples, direct->samples);
        }
    }
    PreloadSoundFile(good);
    EXPECT_TRUE(LoadSoundFile(good));
    std::filesystem::copy_file(junk, good, std::filesystem::copy_options::overwrite_existing);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadSoundFile(good)) << "a changed file is read afresh";
    testing::internal::GetCapturedStderr();
    std::filesystem::remove_all(dir);
}

// The checksum of the page at bytes [begin, end), written into it.
void SetPageCrc(std::string& bytes, size_t begin, size_t end) {
    static const auto table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    for (size_t i = begin + 22; i < begin + 26; ++i) bytes[i] = 0;
    uint32_t crc = 0;
    for (size_t i = begin; i < end; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ uint8_t(bytes[i])) & 0xff];
    for (int i = 0; i < 4; ++i) bytes[begin + 22 + i] = char(crc >> (8 * i));
}

// The first page of a file holds the identification header alone; its sample rate and channel
// count are rewritten and the page's checksum made to match again.
void PatchHeader(const std::string& path, uint32_t rate, int channels) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const size_t body = 27 + uint8_t(bytes[26]);  // after the page header and its segment table
    bytes[body + 11] = char(channels);
    for (int i = 0; i < 4; ++i) bytes[body + 12 + i] = char(rate >> (8 * i));
    size_t pageEnd = body;
    for (int i = 0; i < uint8_t(bytes[26]); ++i) pageEnd += uint8_t(bytes[27 + i]);
    SetPageCrc(bytes, 0, pageEnd);
    std::ofstream(path, std::ios::binary) << bytes;
}

// Sounds outside what real files hold are refused, each with one line that gives the reason,
// before they cost memory; playing the missing sound does nothing.
TEST(Sound, DamagedHeadersAndEndlessSoundsAreRefusedWithTheirReason) {
    char dir[] = "/tmp/audio_test_XXXXXX";
    ASSERT_TRUE(::mkdtemp(dir));
    const std::string path = std::string(dir) + "/high.ogg";
    struct Case {
        const char* what;
        uint32_t rate;
        int channels;
        int seconds;  // of silence at 8000 Hz, when the header stays as written
        const char* reason;
    } cases[] = {
        {"a rate of 1 Hz", 1, 1, 0, "sample rate 1 Hz is outside 8000-192000"},
        {"just below the lowest rate", 7999, 1, 0, "sample rate 7999 Hz is outside 8000-192000"},
        {"above the highest rate", 384000, 1, 0, "sample rate 384000 Hz is outside 8000-192000"},
        {"a header of no channels", 44100, 0, 0, "damaged header"},
        {"longer than the cap", 0, 0, 21, "longer than 20 seconds"},
    };
    headless::Install();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.seconds) {
            WriteOgg(path, 1, 8000, c.seconds * 8000, [](int, int) { return 0.0f; });
        } else {
            WriteOgg(path, 1, 44100, 100, [](int, int i) { return Sine(i, 44100); });
            PatchHeader(path, c.rate, c.channels);
        }
        TSoundRef sound;
        testing::internal::CaptureStderr();
        long long growth = fixture::PeakGrowth([&] { sound = LoadSoundFile(path); });
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(sound);
        EXPECT_EQ(err, "cannot load sound \"" + path + "\": " + c.reason + "\n");
        if (growth >= 0) {
            EXPECT_LT(growth, 6 << 20) << "bytes";
        }
        EXPECT_EQ(TSound::Play(sound), nullptr);
    }
    EXPECT_TRUE(headless::PlayedChannels().empty());
    // The lowest and highest rates themselves are taken.
    for (uint32_t rate : {8000u, 192000u}) {
        WriteOgg(path, 1, 44100, 4410, [](int, int i) { return Sine(i, 44100); });
        PatchHeader(path, rate, 1);
        auto sound = LoadSoundFile(path);
        ASSERT_TRUE(sound) << rate;
        EXPECT_EQ(sound->Frames(), size_t(4410.0 * 44100 / rate)) << rate;
    }
    std::filesystem::remove_all(dir);
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

using fixture::OggBits;

// The one page of a stream that holds nothing: a first page (flag 2) with no segments.
std::string EmptyFirstPage(uint32_t serial) {
    std::string page("OggS\0\x02", 6);
    page.append(8, '\xff');  // no granule position
    for (int i = 0; i < 4; ++i) page += char(serial >> (8 * i));
    page.append(4, '\0');  // sequence number
    page.append(4, '\0');  // checksum
    page += '\0';          // no segments
    SetPageCrc(page, 0, page.size());
    return page;
}

// A file of the least a decoder takes (one floor, mapping and mode, an empty audio packet) around
// what a hostile file makes big: `books` books of `entries` code words of `dimensions` each, all
// of one length or (`unused`) none used; `residues` residues of `classifications` each, whose group
// book is the first; `comments` empty comments and one of `commentBytes`; first pages of
// `otherStreams` other streams right after the sound's own.
struct Hostile {
    uint32_t rate = 44100;
    int books = 1;
    uint32_t entries = 4;
    int dimensions = 1;
    bool unused = false;
    int residues = 1;
    int classifications = 1;
    uint32_t comments = 0;
    uint32_t commentBytes = 0;  // of one more comment, when not 0
    int otherStreams = 0;
};

std::string HostileOgg(const Hostile& h) {
    auto packet = [](const std::string& bytes, int number) {
        ogg_packet p{};
        p.packet = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
        p.bytes = long(bytes.size());
        p.b_o_s = number == 0;
        p.packetno = number;
        return p;
    };
    OggBits id;
    id.bytes = "\x01vorbis";
    id.Put(0, 32), id.Put(1, 8), id.Put(h.rate, 32), id.Put(0, 32), id.Put(0, 32), id.Put(0, 32);
    id.Put(8, 4), id.Put(11, 4), id.Put(1, 1);
    OggBits comments;
    comments.bytes = std::string("\x03vorbis", 7) + std::string(4, '\0');  // no vendor
    comments.Put(h.comments + (h.commentBytes ? 1 : 0), 32);
    comments.bytes.append(size_t(h.comments) * 4, '\0');
    if (h.commentBytes) {
        comments.Put(h.commentBytes, 32);
        comments.bytes.append(h.commentBytes, 'x');
    }
    comments.Put(1, 1);
    OggBits setup;
    setup.bytes = "\x05vorbis";
    setup.Put(uint32_t(h.books - 1), 8);
    int length = 0;
    while ((1u << length) < h.entries) ++length;
    for (int b = 0; b < h.books; ++b) {
        setup.Put(0x564342, 24), setup.Put(uint32_t(h.dimensions), 16), setup.Put(h.entries, 24);
        if (h.unused) {
            setup.Put(0, 1), setup.Put(1, 1);  // lengths one by one, each flagged unused
            for (uint32_t e = 0; e < h.entries; ++e) setup.Put(0, 1);
        } else {
            setup.Put(1, 1), setup.Put(uint32_t(std::max(length, 1) - 1), 5), setup.Put(h.entries, length + 1);
        }
        setup.Put(0, 4);  // no values
    }
    setup.Put(0, 6), setup.Put(0, 16);                                      // time
    setup.Put(0, 6), setup.Put(1, 16), setup.Put(0, 5), setup.Put(0, 2), setup.Put(4, 4);  // floor
    setup.Put(uint32_t(h.residues - 1), 6);
    for (int r = 0; r < h.residues; ++r) {
        setup.Put(2, 16), setup.Put(0, 24), setup.Put(0, 24), setup.Put(0, 24);
        setup.Put(uint32_t(h.classifications - 1), 6), setup.Put(0, 8);
        for (int c = 0; c < h.classifications; ++c) setup.Put(0, 3), setup.Put(0, 1);  // no stages
    }
    setup.Put(0, 6), setup.Put(0, 16), setup.Put(0, 1), setup.Put(0, 1), setup.Put(0, 2);
    setup.Put(0, 8), setup.Put(0, 8), setup.Put(0, 8);                      // mapping
    setup.Put(0, 6), setup.Put(0, 1), setup.Put(0, 16), setup.Put(0, 16), setup.Put(0, 8);  // mode
    setup.Put(1, 1);
    ogg_stream_state os;
    ogg_stream_init(&os, 7);
    std::string file;
    ogg_page og;
    auto flush = [&] {
        while (ogg_stream_flush(&os, &og)) {
            file.append(reinterpret_cast<char*>(og.header), size_t(og.header_len));
            file.append(reinterpret_cast<char*>(og.body), size_t(og.body_len));
        }
    };
    ogg_packet p = packet(id.bytes, 0);
    ogg_stream_packetin(&os, &p);
    flush();
    for (int s = 0; s < h.otherStreams; ++s) file += EmptyFirstPage(uint32_t(1000 + s));
    for (const auto* bytes : {&comments.bytes, &setup.bytes}) {
        p = packet(*bytes, bytes == &comments.bytes ? 1 : 2);
        ogg_stream_packetin(&os, &p);
    }
    flush();
    const std::string audio(1, '\0');
    p = packet(audio, 3);
    p.e_o_s = 1;
    ogg_stream_packetin(&os, &p);
    flush();
    ogg_stream_clear(&os);
    return file;
}

void WriteHostileOgg(const std::string& path, uint32_t rate, int books, uint32_t entries, int dimensions) {
    Hostile h;
    h.rate = rate, h.books = books, h.entries = entries, h.dimensions = dimensions;
    std::ofstream(path, std::ios::binary) << HostileOgg(h);
}

// A setup header that asks the decoder for code tables no sound needs is refused before the
// decoder sees it: one book of a million entries overflowed its stack; hundreds of big books cost
// over a gigabyte. Any bad header in a chained file is refused as the first one is.
TEST(Sound, HeadersNoSoundNeedsAreRefusedBeforeDecoding) {
    char dir[] = "/tmp/audio_test_XXXXXX";
    ASSERT_TRUE(::mkdtemp(dir));
    const std::string path = std::string(dir) + "/peng.ogg", link = std::string(dir) + "/link.ogg";
    auto chain = [&](uint32_t secondRate, int secondChannels) {
        WriteOgg(path, 1, 44100, 4410, [](int, int i) { return Sine(i, 44100); }, 0.5f, 1);
        WriteOgg(link, 1, 44100, 4410, [](int, int i) { return Sine(i, 44100); }, 0.5f, 2);
        PatchHeader(link, secondRate, secondChannels);
        std::ofstream(path, std::ios::binary | std::ios::app) << ReadAll(link);
    };
    struct Case {
        const char* what;
        std::function<void()> write;
        const char* reason;
    } cases[] = {
        {"4000 Hz and big books", [&] { WriteHostileOgg(path, 4000, 256, 1u << 19, 1); },
         "sample rate 4000 Hz is outside 8000-192000"},
        {"one book of 2^20 entries", [&] { WriteHostileOgg(path, 44100, 1, 1u << 20, 1); },
         "a codebook of 1048576 entries is more than a sound needs"},
        {"256 books of 2^19 entries", [&] { WriteHostileOgg(path, 44100, 256, 1u << 19, 1); },
         "a codebook of 524288 entries is more than a sound needs"},
        {"256 books of 2^16 entries", [&] { WriteHostileOgg(path, 44100, 256, 1u << 16, 1); },
         "codebooks larger in all than a sound needs"},
        {"a book of 2^15 entries of 64 values", [&] { WriteHostileOgg(path, 44100, 1, 1u << 15, 64); },
         "codebooks larger in all than a sound needs"},
        {"a book of 65 dimensions", [&] { WriteHostileOgg(path, 44100, 1, 4, 65); },
         "a codebook of 65 dimensions is more than a sound needs"},
        {"a second link at 1 Hz", [&] { chain(1, 1); }, "sample rate 1 Hz is outside 8000-192000"},
        {"a second link of 9 channels", [&] { chain(44100, 9); }, "9 channels are outside 1-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.write();
        TSoundRef sound;
        testing::internal::CaptureStderr();
        const long long growth = fixture::PeakGrowth([&] { sound = LoadSoundFile(path); });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot load sound \"" + path + "\": " + c.reason + "\n");
        EXPECT_FALSE(sound);
        if (growth >= 0) {
            EXPECT_LT(growth, 4 << 20) << "bytes";
        }
    }
    std::filesystem::remove_all(dir);
}

// What the decoder builds as it starts, beside its code books, and what it keeps of the headers
// it reads, is bounded too: files of a few kilobytes cost it hundreds of megabytes, and a file of
// many first pages seconds, growing as the square of their count. Each is refused at its header;
// as much of each that a sound could need still loads.
TEST(Sound, SetupsCommentsAndStreamsTheDecoderWouldExpandAreRefused) {
    char dir[] = "/tmp/audio_test_XXXXXX";
    ASSERT_TRUE(::mkdtemp(dir));
    const std::string path = std::string(dir) + "/klick.ogg";
    auto residues = [](int count, int classifications, uint32_t entries, int dimensions) {
        Hostile h;
        h.entries = entries, h.dimensions = dimensions, h.unused = true;
        h.residues = count, h.classifications = classifications;
        return h;
    };
    auto comments = [](uint32_t count) {
        Hostile h;
        h.comments = count;
        return h;
    };
    auto comment = [](uint32_t bytes) {
        Hostile h;
        h.commentBytes = bytes;
        return h;
    };
    auto streams = [](int others) {
        Hostile h;
        h.otherStreams = others;
        return h;
    };
    struct Case {
        const char* what;
        Hostile file;
        const char* reason;  // none: it loads
    } cases[] = {
        // 9,476 bytes: a map of 2^16 rows of 16 classifications for each of 64 residues.
        {"64 residues mapping a book of 2^16 entries of 16 dimensions", residues(64, 2, 1u << 16, 16),
         "residue decode maps larger in all than a sound needs"},
        {"one residue mapping it", residues(1, 2, 1u << 16, 16), "residue decode maps larger in all than a sound needs"},
        {"a group book too small for its classifications", residues(1, 3, 8, 2), "damaged header"},
        {"64 residues of 100 classifications each", residues(64, 10, 100, 2), nullptr},
        {"2,080,768 empty comments", comments(2080768), "comments longer in all than a sound needs"},
        {"1025 comments", comments(1025), "1025 comments are more than a sound needs"},
        {"1024 comments", comments(1024), nullptr},
        {"a comment of a megabyte and a byte", comment((1 << 20) + 1), "comments longer in all than a sound needs"},
        {"a comment of a megabyte", comment(1 << 20), nullptr},
        {"310,526 first pages of other streams", streams(310526), "more than 16 streams in one file"},
        {"16 other streams", streams(16), "more than 16 streams in one file"},
        {"15 other streams", streams(15), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = HostileOgg(c.file);
        ASSERT_LE(bytes.size(), size_t(8) << 20);
        std::ofstream(path, std::ios::binary) << bytes;
        TSoundRef sound;
        testing::internal::CaptureStderr();
        const long long growth = fixture::PeakGrowth([&] { sound = LoadSoundFile(path); });
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.reason) {
            EXPECT_EQ(err, "cannot load sound \"" + path + "\": " + c.reason + "\n");
            EXPECT_FALSE(sound);
        } else {
            EXPECT_EQ(err, "");
            EXPECT_TRUE(sound);
        }
        // The file itself is read whole: up to 8 MB. The sanitizer build holds freed memory back
        // for a while and pads every allocation: its peak says nothing of a game's.
        if (growth >= 0 && !kSanitized) {
            EXPECT_LT(growth, 4 * (1 << 20) + 2 * (long long)bytes.size()) << "bytes";
        }
    }
    std::filesystem::remove_all(dir);
}

// The work of decoding is bounded by what the headers ask for, as their memory is: files of a few
// kilobytes made every block cost hundreds of coupling steps, every channel eight residue stages or
// the shortest blocks a floor of 65 points each, and took seconds to decode. Each is refused with one line, before decoding when its pages give its
// length, and where the work passes the bound when they do not; a short sound of the same build,
// and a long real one of the encoder's dearest settings, still load.
TEST(Sound, SoundsThatCostTooMuchToDecodeAreRefused) {
    char dir[] = "/tmp/audio_test_XXXXXX";
    ASSERT_TRUE(::mkdtemp(dir));
    const std::string path = std::string(dir) + "/klick.ogg";
    auto crafted = [](int channels, uint32_t rate, int steps, int stages, int dimensions, bool data, double seconds) {
        fixture::CraftedOgg c;
        c.channels = channels, c.rate = rate, c.couplingSteps = steps, c.stages = stages, c.dimensions = dimensions;
        c.data = data, c.seconds = seconds;
        return c;
    };
    fixture::CraftedOgg unclaimed = crafted(2, 44100, 256, 1, 1, false, 20);
    unclaimed.granules = false;
    auto pointsInShortBlocks = [&](double seconds) {
        fixture::CraftedOgg c = crafted(8, 192000, 0, 1, 64, true, seconds);
        c.blockBits = 6, c.floorPosts = 63;
        return c;
    };
    constexpr const char* kRefused = "more work to decode than a sound needs";
    struct Case {
        const char* what;
        fixture::CraftedOgg file;
        const char* reason;  // none: it loads
    } cases[] = {
        {"2 channels at 44.1 kHz, 256 coupling steps, 20 s", crafted(2, 44100, 256, 1, 1, false, 20), kRefused},
        {"8 channels at 192 kHz, 256 coupling steps, 20 s", crafted(8, 192000, 256, 1, 1, false, 20), kRefused},
        {"8 channels at 48 kHz, 8 full stages of 8 values a word, 20 s", crafted(8, 48000, 0, 8, 8, true, 20),
         kRefused},
        {"no length on its pages", unclaimed, kRefused},
        {"8 channels at 192 kHz, 63 floor points in blocks of 64, 8 s", pointsInShortBlocks(8), kRefused},
        {"8 channels at 192 kHz, 256 coupling steps, 1 s", crafted(8, 192000, 256, 1, 1, false, 1), nullptr},
        {"8 channels at 48 kHz, 8 full stages, 2 s", crafted(8, 48000, 0, 8, 8, true, 2), nullptr},
        {"8 channels at 192 kHz, 63 floor points in blocks of 64, 1.5 s", pointsInShortBlocks(1.5), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = fixture::CraftedOggFile(c.file);
        ASSERT_LE(bytes.size(), size_t(8) << 20);
        std::ofstream(path, std::ios::binary) << bytes;
        testing::internal::CaptureStderr();
        const TSoundRef sound = LoadSoundFile(path);
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.reason) {
            EXPECT_EQ(err, "cannot load sound \"" + path + "\": " + c.reason + "\n");
            EXPECT_FALSE(sound);
        } else {
            EXPECT_EQ(err, "");
            ASSERT_TRUE(sound);
            EXPECT_EQ(sound->Frames(), size_t(std::lround(c.file.seconds * 44100)));
        }
    }
    // Twenty seconds of noise, stereo at the encoder's highest quality: the dearest of real game sounds.
    WriteOgg(path, 2, 44100, 20 * 44100, [](int, int i) { return float(int(uint32_t(i) * 7919u % 2001) - 1000) / 2000; }, 1.0f);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(LoadSoundFile(path));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::filesystem::remove_all(dir);
}

// The pages of a file, each as its bytes.
std::vector<std::string> Pages(const std::string& file) {
    std::vector<std::string> pages;
    for (size_t at = 0; at + 27 <= file.size();) {
        size_t length = 27 + uint8_t(file[at + 26]);
        for (int i = 0; i < uint8_t(file[at + 26]); ++i) length += uint8_t(file[at + 27 + i]);
        pages.push_back(file.substr(at, length));
        at += length;
    }
    return pages;
}

// A sound cut short plays what came before the cut and says so in one line; cut in its headers,
// it is refused with one line.
TEST(Sound, ASoundCutShortSaysSo) {
    char dir[] = "/tmp/audio_test_XXXXXX";
    ASSERT_TRUE(::mkdtemp(dir));
    const std::string path = std::string(dir) + "/reload.ogg";
    // Noise at the highest quality: many pages.
    WriteOgg(path, 1, 44100, 44100, [](int, int i) { return float((i * 7919) % 2001 - 1000) / 2000; }, 1.0f);
    const std::string whole = ReadAll(path);
    const std::vector<std::string> pages = Pages(whole);
    ASSERT_GE(pages.size(), 5u);
    std::string withoutLast;
    for (size_t i = 0; i + 1 < pages.size(); ++i) withoutLast += pages[i];
    const std::string headers = pages[0] + pages[1];
    struct Case {
        const char* what;
        std::string bytes;
        bool loads;
        const char* says;  // after the file's name; none: nothing
    } cases[] = {
        {"whole", whole, true, nullptr},
        {"cut inside a page", whole.substr(0, whole.size() * 2 / 3), true, "cut short: only its first "},
        {"its last page missing", withoutLast, true, "cut short: only its first "},
        {"cut inside its headers", headers.substr(0, headers.size() - 10), false, "cut short in its headers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(path, std::ios::binary) << c.bytes;
        testing::internal::CaptureStderr();
        const TSoundRef sound = LoadSoundFile(path);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(bool(sound), c.loads);
        if (!c.says) {
            EXPECT_EQ(err, "");
            continue;
        }
        const std::string named = c.loads ? "sound \"" + path + "\": " : "cannot load sound \"" + path + "\": ";
        EXPECT_EQ(err.rfind(named + c.says, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        if (sound) {
            EXPECT_GT(sound->Frames(), 0u);
            EXPECT_LT(sound->Frames(), 44100u);
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%.2f", double(sound->Frames()) / 44100);
            EXPECT_EQ(err, named + c.says + seconds + " seconds play\n");
        }
    }
    std::filesystem::remove_all(dir);
}

// Every encoder setting a sound could be written with stays within the limits, and links of
// different rates follow one another, each resampled on its own.
TEST(Sound, EveryEncoderSettingAndMixedRateChainsLoad) {
    char dir[] = "/tmp/audio_test_XXXXXX";
    ASSERT_TRUE(::mkdtemp(dir));
    const std::string path = std::string(dir) + "/s.ogg";
    struct Setting {
        int channels, rate;
        float quality;
    } settings[] = {{1, 8000, -0.1f}, {1, 44100, 1.0f}, {2, 44100, 1.0f}, {2, 96000, 0.5f}, {6, 48000, 1.0f},
                    {8, 192000, 1.0f}};
    for (const Setting& s : settings) {
        SCOPED_TRACE(std::to_string(s.channels) + " channels at " + std::to_string(s.rate));
        WriteOgg(path, s.channels, s.rate, s.rate / 10, [&](int, int i) { return Sine(i, s.rate); }, s.quality);
        auto sound = LoadSoundFile(path);
        ASSERT_TRUE(sound);
        EXPECT_EQ(sound->Frames(), 4410u);
    }
    const std::string link = std::string(dir) + "/link.ogg";
    WriteOgg(path, 1, 22050, 11025, [](int, int i) { return Sine(i, 22050); }, 0.5f, 1);
    WriteOgg(link, 2, 44100, 4410, [](int, int) { return 0.0f; }, 0.5f, 2);
    std::ofstream(path, std::ios::binary | std::ios::app) << ReadAll(link);
    auto sound = LoadSoundFile(path);
    ASSERT_TRUE(sound);
    ASSERT_EQ(sound->Frames(), 22050u + 4410u);
    int firstPeak = 0, secondPeak = 0;
    for (size_t i = 0; i < sound->Frames(); ++i) {
        int& peak = i < 22050 ? firstPeak : secondPeak;
        peak = std::max(peak, std::abs(int(sound->samples[i * 2])));
    }
    EXPECT_NEAR(firstPeak, 16384, 1600);
    EXPECT_LT(secondPeak, 100);
    std::filesystem::remove_all(dir);
}

// Resampling as the sound arrives gives the frames that interpolating the whole decoded sound
// at once gives, across every block the decoder hands out.
TEST(Sound, StreamedResamplingMatchesTheWholeSound) {
    char dir[] = "/tmp/audio_test_XXXXXX";
    ASSERT_TRUE(::mkdtemp(dir));
    for (int rate : {22050, 48000, 44100}) {
        SCOPED_TRACE(rate);
        const std::string path = std::string(dir) + "/s.ogg";
        WriteOgg(path, 2, rate, 20000, [rate](int c, int i) { return c ? Sine(i, rate) : 0.3f * Sine(i * 3, rate); });
        std::vector<float> in;
        {
            OggVorbis_File vf;
            ASSERT_EQ(ov_fopen(path.c_str(), &vf), 0);
            float** pcm;
            int link;
            for (long n; (n = ov_read_float(&vf, &pcm, 4096, &link)) > 0;)
                for (long i = 0; i < n; ++i) {
                    in.push_back(pcm[0][i]);
                    in.push_back(pcm[1][i]);
                }
            ov_clear(&vf);
        }
        const size_t frames = in.size() / 2;
        const size_t outFrames = size_t(double(frames) * 44100 / rate);
        const double step = double(rate) / 44100;
        std::vector<int16_t> expected;
        for (size_t i = 0; i < outFrames; ++i) {
            double pos = double(i) * step;
            size_t a = size_t(pos), b = std::min(a + 1, frames - 1);
            float t = float(pos - double(a));
            for (int c = 0; c < 2; ++c) {
                float v = std::round((in[a * 2 + c] * (1 - t) + in[b * 2 + c] * t) * 32767.0f);
                expected.push_back(int16_t(std::clamp(v, -32768.0f, 32767.0f)));
            }
        }
        auto sound = LoadSoundFile(path);
        ASSERT_TRUE(sound);
        EXPECT_EQ(sound->samples, expected);
    }
    std::filesystem::remove_all(dir);
}

TSoundRef Constant(size_t frames, int16_t left, int16_t right) {
    auto s = std::make_shared<TSound>();
    for (size_t i = 0; i < frames; ++i) {
        s->samples.push_back(left);
        s->samples.push_back(right);
    }
    return s;
}

TChannelRef Channel(const TSoundRef& sound, double volume) {
    auto ch = std::make_shared<TChannel>();
    ch->sound = sound;
    ch->volume = volume;
    return ch;
}

TEST(Sound, MixerSumsChannelsAtTheirVolumesClipsAndDropsFinishedOnes) {
    std::vector<TChannelRef> channels = {Channel(Constant(4, 10000, -10000), 1.0),
                                         Channel(Constant(2, 20000, -20000), 0.5)};
    auto first = channels[0];
    int16_t out[6];
    MixChannels(channels, out, 3);
    EXPECT_EQ(std::vector<int16_t>(out, out + 6), (std::vector<int16_t>{20000, -20000, 20000, -20000, 10000, -10000}));
    ASSERT_EQ(channels.size(), 1u);  // the short one ended
    EXPECT_EQ(first->position, 3u);
    MixChannels(channels, out, 3);
    EXPECT_EQ(std::vector<int16_t>(out, out + 6), (std::vector<int16_t>{10000, -10000, 0, 0, 0, 0}));
    EXPECT_TRUE(channels.empty());

    auto loud = Constant(2, 20000, -20000);
    auto stopped = Channel(loud, 1.0);
    stopped->stopped = true;
    channels = {Channel(loud, 1.0), Channel(loud, 1.0), stopped};
    MixChannels(channels, out, 1);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], -32768);
    EXPECT_EQ(channels.size(), 2u);
}

TEST(Sound, HeadlessPlayRecordsTheChannel) {
    headless::Install();
    auto sound = Constant(10, 1, 1);
    auto ch = TSound::Play(sound);
    ASSERT_TRUE(ch);
    TChannel::SetVolume(ch, 0.75);
    EXPECT_EQ(TSound::Play(nullptr), nullptr);
    ASSERT_EQ(headless::PlayedChannels().size(), 1u);
    EXPECT_EQ(headless::PlayedChannels()[0], ch);
    EXPECT_EQ(ch->volume, 0.75);
    EXPECT_EQ(ch->sound, sound);
}

}  // namespace
