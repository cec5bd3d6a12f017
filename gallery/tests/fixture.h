#pragma once
// A gallery started on the headless platform in a fresh folder with small pictures of known
// shape: targets 64 x 64 and the magazine's cherry 32 x 32, all opaque; the terrain's far cell
// is solid all over, the middle cell from row 470 down, the near cell from row 440 down left of
// its column 1200 (screen x 944 at the untouched view) and in its column band 1000..1009.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "enemy.h"
#include "gun.h"
#include "highscore.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "shell.h"

constexpr int64_t kStartClock = 100000;
constexpr int kNearSolidFrom = 440;
constexpr int kMiddleSolidFrom = 470;
constexpr int kNearBandLeft = 1000, kNearBandWidth = 10;
constexpr int kNearSolidRightEnd = 1200;
constexpr int kNearSolidScreenEnd = kNearSolidRightEnd - 256;

class GalleryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program; files put in Data/ before this are read by it.
    void Start();
    // One pass of the frame loop, with only its own draw calls recorded.
    void RunFrame();
    // A left click at (x, y) taken by the next frame, which is run.
    void ClickFrame(int x, int y, int button = 1);
    // Frames with the mouse at rest in the middle of the view (no panning).
    void IdleFrames(int n);
    // From the menu into a round, with the first recipe chosen by index.
    void StartRound(int recipe);

    // Sound effects are not part of the fixture's files; these stand in for them.
    void GiveSounds();
    std::vector<std::string> PlayedSounds() const;

    std::vector<headless::DrawCall> ImageDraws(const TImageRef& image) const;
    std::vector<headless::DrawCall> TextDraws() const;
    int TargetCount() const;
    // Removes every target and resets the chicken count, for tests that place their own.
    void EmptyLayers();

    static std::string ReadFile(const std::string& path);
    static void WriteFile(const std::string& path, const std::string& bytes);
    // One record of either file: name bytes, CR LF, little-endian int.
    static std::string Record(const std::string& latin1Name, int value);

    std::filesystem::path dir_, oldDir_;
};
