/*
 * Builds a fresh setting for each gallery test and a few helpers to drive and inspect it. SetUp
 * gives each test its own temp folder holding Data/gfx, copied from opaque PNGs of fixed sizes
 * that are made once per process. It makes that folder the working directory until TearDown
 * restores the old one, and resets the headless platform to a fixed start clock with no exit
 * handlers. Start runs Startup and then assigns short silent sounds. The frame helpers clear
 * recorded draw calls before each Frame, so the draw queries see one frame only.
 */
#include "fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/testing/png_file.h"

namespace fs = std::filesystem;

namespace {

// The top byte is alpha in the ARGB words Picture stores, so FF makes every pixel fully opaque.
constexpr uint32_t kOpaque = 0xFF808080u;

struct Picture {
    int w, h;
    std::vector<uint32_t> argb;
    // Pixels are row-major, width * height of them, and the size is computed in size_t.
    Picture(int width, int height, uint32_t fill) : w(width), h(height), argb(size_t(width) * height, fill) {}
    // Row-major index y * w + x; callers keep x < w and y < h.
    void Set(int x, int y, uint32_t v) { argb[size_t(y) * w + x] = v; }
};

void WritePng(const fs::path& path, const Picture& pic) {
    // Throws so that a failed write stops fixture creation instead of leaving Startup a missing
    // picture.
    if (!fixture::WriteArgbPng(path.string(), pic.w, pic.h, pic.argb))
        throw std::runtime_error("cannot write " + path.string());
}

// Removes its folder when the test program ends.
struct ScratchDir {
    fs::path path;
    ~ScratchDir() {
        // The error_code overload keeps the destructor from throwing at program exit, even if the
        // folder is already gone.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// The pictures are made once per run and copied into every test's folder.
const fs::path& FixtureGfx() {
    // A function-local static is built on the first call and destroyed at program end, which
    // removes the folder; the pid keeps concurrent test processes apart.
    static const ScratchDir dir{[] {
        fs::path d = fs::temp_directory_path() / ("gallery_fixture_" + std::to_string(getpid()));
        fs::create_directories(d);
        WritePng(d / "Title.png", Picture(64, 32, kOpaque));
        WritePng(d / "zorv.png", Picture(64, 32, kOpaque));
        WritePng(d / "cur.png", Picture(16, 16, kOpaque));
        WritePng(d / "Sky.png", Picture(64, 64, kOpaque));
        WritePng(d / "MenuButtons.png", Picture(256, 640, kOpaque));
        WritePng(d / "SndButton.png", Picture(64, 128, kOpaque));
        WritePng(d / "Cross.png", Picture(256, 64, kOpaque));
        WritePng(d / "Cherry.png", Picture(32, 32, kOpaque));
        for (const char* name : {"Pilz.png", "Kirsch.png", "Apfel.png", "Rübe.png", "Huhn.png"})
            WritePng(d / name, Picture(64, 64, kOpaque));
        // The terrain is three 1536 x 512 cells stacked, far at rows 0..511, middle at 512..1023
        // and near at 1024..1535, and everything starts transparent.
        Picture terrain(1536, 1536, 0);
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 1536; ++x) {
                terrain.Set(x, y, kOpaque);
                // Cell rows map by offset: for example, middle row 470 is written at picture row
                // 982.
                if (y >= kMiddleSolidFrom) terrain.Set(x, 512 + y, kOpaque);
                // The near cell is solid from row 440 left of column 1200, and also over the full
                // height of columns 1000..1009.
                if ((y >= kNearSolidFrom && x < kNearSolidRightEnd) || (x >= kNearBandLeft && x < kNearBandLeft + kNearBandWidth))
                    terrain.Set(x, 1024 + y, kOpaque);
            }
        WritePng(d / "Terrain.png", terrain);
        return d;
    }()};
    return dir.path;
}

TSoundRef FakeSound(const std::string& name) {
    auto sound = std::make_shared<TSound>();
    sound->path = name;
    sound->samples.assign(64, 0);
    return sound;
}

}  // namespace

void GalleryTest::SetUp() {
    // With the pid, the serial gives every test in the process a distinct folder, for example
    // gallery_test_4242_3; the remove_all clears any leftover.
    static int serial = 0;
    oldDir_ = fs::current_path();
    dir_ = fs::temp_directory_path() /
           ("gallery_test_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Data");
    // The recursive copy needs Data/gfx to be absent, which the remove_all above ensures.
    fs::copy(FixtureGfx(), dir_ / "Data" / "gfx", fs::copy_options::recursive);
    // The program's relative Data/... paths now resolve inside this test's folder.
    fs::current_path(dir_);
    unsetenv("USERNAME");
    headless::Install(kStartClock);
    headless::ClearExitHandlers();
}

void GalleryTest::TearDown() {
    headless::ClearExitHandlers();
    // The old directory is restored before dir_ is removed, so the process never sits in a deleted
    // folder.
    fs::current_path(oldDir_);
    fs::remove_all(dir_);
}

void GalleryTest::Start() {
    // The sounds are assigned after Startup, so these are the values the frames see.
    Startup();
    GiveSounds();
}

void GalleryTest::GiveSounds() {
    SndHigh = FakeSound("high");
    SndKlick = FakeSound("klick");
    SndNoshot = FakeSound("noshot");
    SndPeng = FakeSound("peng");
    SndReload = FakeSound("reload");
    SndVote = FakeSound("vote");
}

void GalleryTest::RunFrame() {
    // Cleared first, so DrawCalls holds only this frame's draws.
    headless::ClearDrawCalls();
    Frame();
}

void GalleryTest::ClickFrame(int x, int y, int button) {
    headless::Click(x, y, button);
    RunFrame();
}

void GalleryTest::IdleFrames(int n) {
    headless::SetMouse(512, 300);
    for (int i = 0; i < n; ++i) RunFrame();
}

void GalleryTest::StartRound(int recipe) {
    // The queued number is the next random draw, which picks the first recipe when the click
    // starts the round.
    headless::QueueRandom({double(recipe)});
    ClickFrame(512, 128);
}

std::vector<std::string> GalleryTest::PlayedSounds() const {
    std::vector<std::string> names;
    // Channels without a sound are skipped.
    for (const auto& channel : headless::PlayedChannels())
        if (channel && channel->sound) names.push_back(channel->sound->path);
    return names;
}

std::vector<headless::DrawCall> GalleryTest::ImageDraws(const TImageRef& image) const {
    std::vector<headless::DrawCall> out;
    // Images are matched by pointer identity.
    for (const auto& call : headless::DrawCalls())
        if (call.kind == headless::DrawCall::IMAGE && call.image == image) out.push_back(call);
    return out;
}

std::vector<headless::DrawCall> GalleryTest::TextDraws() const {
    std::vector<headless::DrawCall> out;
    for (const auto& call : headless::DrawCalls())
        if (call.kind == headless::DrawCall::TEXT) out.push_back(call);
    return out;
}

int GalleryTest::TargetCount() const {
    int n = 0;
    for (const auto& layer : TEnemy::Layers) n += layer->Count();
    return n;
}

void GalleryTest::EmptyLayers() { TEnemy::Clear(); }

std::string GalleryTest::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // A file that cannot be opened yields an empty string.
    out << in.rdbuf();
    return out.str();
}

void GalleryTest::WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// For example, Record("Pavok", 1315) gives "Pavok\r\n" followed by 23 05 00 00, since 1315 is
// 0x523; a negative value wraps to its two's complement bytes.
std::string GalleryTest::Record(const std::string& latin1Name, int value) {
    std::string bytes = latin1Name + "\r\n";
    const uint32_t v = uint32_t(value);
    for (int i = 0; i < 4; ++i) bytes += char((v >> (8 * i)) & 0xFF);
    return bytes;
}
