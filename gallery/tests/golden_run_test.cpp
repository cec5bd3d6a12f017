// A scripted round from a fixed clock, its every draw call and the score compared with a recording
// made earlier: a change to what the round shows or counts shows up here. The recording holds one
// line per frame (score, draw count, a digest of the draws) and every draw of each 30th frame in
// full. A change that is meant to alter the round re-records it: RECORD_GOLDEN=1 ctest -R GoldenRun
// (see DEVELOPERS.md).
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "fixture.h"

namespace {

namespace fs = std::filesystem;

fs::path goldenFile() { return fs::path(__FILE__).parent_path() / "golden" / "zumbrell_round.txt"; }

bool recording() {
    const char* v = std::getenv("RECORD_GOLDEN");
    return v && *v && std::string(v) != "0";
}

// Names images and fonts by the order they are first drawn in, so the text does not depend on
// where they sit in memory.
class DrawWriter {
public:
    std::string line(const headless::DrawCall& c) {
        char buf[512];
        std::snprintf(buf, sizeof buf, "%d img%d cell%d x%.17g y%.17g w%.17g h%.17g rgb%d,%d,%d a%.17g b%d s%.17g,%.17g",
                      int(c.kind), index(images_, c.image.get()), c.cell, c.x, c.y, c.w, c.h, c.r, c.g, c.b, c.alpha,
                      c.blend, c.sx, c.sy);
        std::string s = buf;
        if (c.kind == headless::DrawCall::TEXT) s += " font" + std::to_string(index(fonts_, c.font.get())) + " '" + c.text + "'";
        return s;
    }

private:
    template <class T>
    static int index(std::map<const T*, int>& seen, const T* p) {
        if (!p) return -1;
        auto [it, added] = seen.emplace(p, int(seen.size()));
        return it->second;
    }
    std::map<const TImage*, int> images_;
    std::map<const TFont*, int> fonts_;
};

uint64_t fnv1a(const std::string& s, uint64_t h) {
    for (unsigned char ch : s) {
        h ^= ch;
        h *= 0x100000001b3ull;
    }
    return h;
}

class GoldenRound : public GalleryTest {
protected:
    DrawWriter writer_;
    std::vector<std::string> record_;
    std::vector<std::vector<std::string>> frames_;  // every frame's draws, for the failure message
    int frameNo_ = 0;

    // Runs the frame and adds its summary line and, every 30th frame, its draws.
    void Step() {
        RunFrame();
        std::vector<std::string> draws;
        uint64_t h = 0xcbf29ce484222325ull;
        for (const auto& call : headless::DrawCalls()) {
            draws.push_back(writer_.line(call));
            h = fnv1a(draws.back() + "\n", h);
        }
        char buf[128];
        std::snprintf(buf, sizeof buf, "frame %d state %d score %d draws %zu digest %016" PRIx64, frameNo_,
                      int(GameState), Score, draws.size(), h);
        record_.push_back(buf);
        if (frameNo_ % 30 == 0)
            for (const std::string& d : draws) record_.push_back("  " + d);
        frames_.push_back(std::move(draws));
        ++frameNo_;
    }
};

}  // namespace

TEST_F(GoldenRound, ScriptedRoundDrawsAndScoresAsRecorded) {
    Start();
    Step();  // the menu
    StartRound(1);
    // Shots on a fixed sweep over the view, panning at the edges between them, a reload whenever
    // the magazine runs dry, until the clock runs out.
    int shot = 0;
    while (GameState == STATE_PLAY && frameNo_ < 20000) {
        const int k = frameNo_ % 97;
        if (k == 0) {
            headless::SetMouse(frameNo_ % 2 ? 2 : 1021, 256);  // pan one way, then the other
        } else if (k == 40) {
            headless::SetMouse(512, 260);
        } else if (k % 7 == 3) {
            if (CurrentGun->Mag == 0) {
                headless::Click(512, 260, 2);
            } else {
                const int x = 40 + (shot * 173) % 944, y = 200 + (shot * 61) % 300;
                ++shot;
                headless::Click(x, y, 1);
            }
        }
        Step();
    }
    ASSERT_EQ(GameState, STATE_NAME) << "the round never ended";
    headless::TypeText("Golden");
    for (int i = 0; i < 4; ++i) Step();
    headless::TapKey(KEY_ENTER);
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(GameState, STATE_TABLE);

    if (recording()) {
        fs::create_directories(goldenFile().parent_path());
        std::ofstream out(goldenFile(), std::ios::trunc);
        for (const std::string& l : record_) out << l << "\n";
        GTEST_SKIP() << "recorded " << goldenFile();
    }
    std::ifstream in(goldenFile());
    ASSERT_TRUE(in) << "no recording at " << goldenFile();
    std::vector<std::string> want;
    for (std::string l; std::getline(in, l);) want.push_back(l);
    for (size_t i = 0; i < record_.size() || i < want.size(); ++i) {
        const std::string now = i < record_.size() ? record_[i] : "(nothing)";
        const std::string was = i < want.size() ? want[i] : "(nothing)";
        if (now == was) continue;
        // The first differing line: a frame's summary, or one of its draws when the frame was kept whole.
        std::string frame;
        int frameIndex = -1;
        for (size_t j = i + 1; j-- > 0;)
            if (j < record_.size() && record_[j].rfind("frame", 0) == 0) {
                frame = record_[j];
                std::sscanf(frame.c_str(), "frame %d", &frameIndex);
                break;
            }
        std::string drawsNow;
        if (now.rfind("frame", 0) == 0 && frameIndex >= 0 && frameIndex < int(frames_.size()))
            for (const std::string& d : frames_[frameIndex]) drawsNow += "\n    " + d;
        ADD_FAILURE() << "the round differs from the recording at line " << i + 1 << " (in " << frame
                      << ")\n  now:      " << now << "\n  recorded: " << was
                      << (drawsNow.empty() ? "" : "\n  the frame's draws now:" + drawsNow);
        return;
    }
}
