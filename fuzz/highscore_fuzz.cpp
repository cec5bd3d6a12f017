// Zumbrell's score file: the table read must be the one that adding the file's records one by one
// gives (best first, a later record above an earlier one with the same points, a record cut short
// dropped), and what the table saves must load back to the same ten entries.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "fuzz_common.h"
#include "highscore.h"
#include "platform/headless.h"
#include "shell.h"

namespace {

using Entry = std::pair<std::string, int>;

// The file read by the rules of the format, independently of the stream code.
std::vector<Entry> Expected(const uint8_t* data, size_t size) {
    std::vector<Entry> table;
    size_t at = 0;
    while (at < size) {
        std::string name;
        int kept = 0;
        while (at < size) {
            const int b = data[at++];
            if (b == 10 || b == 0) break;
            if (kept < NAME_CHARS_MAX && IsNameChar(b)) {
                name += CharToString(b);
                ++kept;
            }
        }
        if (size - at < 4) break;
        const int points = int(uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
                               uint32_t(data[at + 3]) << 24);
        at += 4;
        auto place = std::find_if(table.begin(), table.end(), [&](const Entry& e) { return e.second <= points; });
        table.insert(place, {name, points});
    }
    return table;
}

std::vector<Entry> Loaded() {
    THighscore::List = std::make_shared<TList>();
    THighscore::Last = std::make_shared<THighscore>();
    THighscore::Load();
    if (THighscore::Last) {
        std::fprintf(stderr, "highscore_fuzz: an entry is marked as the last stored after a load\n");
        std::abort();
    }
    std::vector<Entry> table;
    for (const auto& e : Each<THighscore>(*THighscore::List)) table.emplace_back(e->Name, e->Points);
    return table;
}

// The ten entries shown must be those expected; entries beyond them may be kept or not.
void Compare(const std::vector<Entry>& table, const std::vector<Entry>& expected, const char* what) {
    const size_t shown = std::min<size_t>(10, expected.size());
    if (table.size() < shown || table.size() > expected.size() ||
        !std::equal(expected.begin(), expected.begin() + shown, table.begin())) {
        std::fprintf(stderr, "highscore_fuzz: %s: %zu entries, %zu expected\n", what, table.size(), expected.size());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchDir();
    headless::Install();
    std::filesystem::create_directory("Data");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile(THighscore::FilePath, data, size);
    const std::vector<Entry> table = Loaded();
    Compare(table, Expected(data, size), "the file read");
    headless::ClearDrawCalls();
    THighscore::Draw();

    THighscore::Save();
    std::ifstream f(THighscore::FilePath, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const std::vector<Entry> again = Loaded();
    Compare(again, Expected(reinterpret_cast<const uint8_t*>(saved.data()), saved.size()), "the file saved");
    // Saving keeps every shown entry whole; only the order of equal points may turn.
    std::vector<Entry> shown(table.begin(), table.begin() + std::min<size_t>(10, table.size()));
    std::vector<Entry> back = again;
    std::sort(shown.begin(), shown.end());
    std::sort(back.begin(), back.end());
    if (shown != back) {
        std::fprintf(stderr, "highscore_fuzz: the saved table loads back different\n");
        std::abort();
    }
    THighscore::List = nullptr;
    return 0;
}
