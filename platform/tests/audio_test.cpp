#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/audio.h"
#include "platform/headless.h"

namespace {

// Encodes frames of sample(channel, frame) into an Ogg Vorbis file.
void WriteOgg(const std::string& path, int channels, int rate, int frames,
              const std::function<float(int, int)>& sample) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    vorbis_info vi;
    vorbis_info_init(&vi);
    ASSERT_EQ(vorbis_encode_init_vbr(&vi, channels, rate, 0.5f), 0);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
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
