// Zumbrell's options file: the name line and the sound switch read by the rules of the format,
// and what is read saved and read back unchanged.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_common.h"
#include "highscore.h"
#include "platform/headless.h"
#include "shell.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "options_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchDir();
    headless::Install();
    std::filesystem::create_directory("Data");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile(OPTIONS_PATH, data, size);
    // The values before start-up reads the file.
    PlayerName = "Start";
    SoundOn = 1;
    LoadOptions();

    std::string name;
    size_t at = 0;
    int kept = 0;
    while (at < size) {
        const int b = data[at++];
        if (b == 10 || b == 0) break;
        if (kept < NAME_CHARS_MAX && IsNameChar(b)) {
            name += CharToString(b);
            ++kept;
        }
    }
    int sound = 1;
    if (size - at >= 4) sound = (data[at] | data[at + 1] | data[at + 2] | data[at + 3]) != 0 ? 1 : 0;
    if (PlayerName != name) Fail("the name read differs");
    if (SoundOn != sound) Fail("the sound switch read differs");

    SaveOptions();
    PlayerName = "Other";
    SoundOn = 1 - sound;
    LoadOptions();
    if (PlayerName != name || SoundOn != sound) Fail("the options saved load back different");
    return 0;
}
