#include "highscore.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "shell.h"

TListRef THighscore::List;
std::shared_ptr<THighscore> THighscore::Last;

namespace {

int CompareEntries(const TObjectRef& a, const TObjectRef& b) { return a->Compare(*b); }

// Either file is read as if it ended here: far past the longest the game writes (ten records of
// at most 261 bytes) or anyone would write by hand, and read in a few milliseconds, whatever the
// file's size. A sparse file of gigabytes froze the start for twenty seconds.
constexpr int64_t kReadLimit = 1 << 20;

// What was read of a damaged file stays; the player learns why the rest went.
void SayDamaged(const char* path, const char* why) { std::fprintf(stderr, "\"%s\" is damaged: %s\n", path, why); }

}  // namespace

std::string ReadNameLine(TStream& stream) {
    std::string name;
    int kept = 0;
    while (!stream.Eof() && stream.Position() < kReadLimit) {
        const int b = stream.ReadByte();
        if (stream.Failed() || b == 10 || b == 0) break;
        if (kept < NAME_CHARS_MAX && IsNameChar(b)) {
            name += CharToString(b);
            ++kept;
        }
    }
    return name;
}

std::string THighscore::ToString() const { return Name + " ~ " + IntToString(Points); }

int THighscore::Compare(const TObject& other) const {
    const int theirs = static_cast<const THighscore&>(other).Points;
    return (theirs > Points) - (theirs < Points);
}

void THighscore::Add(const std::string& name, int points) {
    auto entry = std::make_shared<THighscore>();
    entry->Name = name;
    entry->Points = points;
    List->AddFirst(entry);
    List->Sort(1, CompareEntries);
    Last = entry;
}

void THighscore::Fill() {
    for (int i = 0; i < 10; ++i) Add("Pavok", 15 * i * i + 10 * i + 10);
    Last = nullptr;
}

void THighscore::Load() {
    // Anything but a regular file in its place is refused by the stream, which says so.
    auto stream = OpenStreamForReading(FilePath);
    if (!stream) {
        Fill();
        return;
    }
    // Only the records the table can ever show are kept, ranked as adding them one by one ranks
    // them (more points first; of equal points the later record): however long the file, the
    // rest could only sink further. Then each kept record goes in front, in file order, and one
    // stable sort follows, as it would for all of them.
    struct Record {
        std::string name;
        int points;
        int64_t order;
    };
    std::vector<Record> best;  // best first
    int64_t order = 0;
    const char* const cutShort = "it ends inside a record; the records before it are kept";
    const char* const tooLong = "it runs on past 1 MB; the records before that are kept";
    const char* damage = nullptr;
    while (!stream->Eof() && stream->Position() < kReadLimit) {
        Record record;
        record.name = ReadNameLine(*stream);
        if (stream->Position() + 4 > kReadLimit) {  // cut short by the limit, as by the end
            damage = stream->Eof() ? cutShort : tooLong;
            break;
        }
        record.points = stream->ReadInt();
        if (stream->Failed()) {  // a record cut short is dropped
            damage = cutShort;
            break;
        }
        record.order = order++;
        auto at = std::find_if(best.begin(), best.end(), [&](const Record& r) { return r.points <= record.points; });
        if (at - best.begin() >= TABLE_ROWS) continue;
        best.insert(at, std::move(record));
        if (int(best.size()) > TABLE_ROWS) best.pop_back();
    }
    if (!damage && !stream->Eof()) damage = tooLong;
    if (damage) SayDamaged(FilePath, damage);
    std::sort(best.begin(), best.end(), [](const Record& a, const Record& b) { return a.order < b.order; });
    for (Record& record : best) {
        auto entry = std::make_shared<THighscore>();
        entry->Name = std::move(record.name);
        entry->Points = record.points;
        List->AddFirst(entry);
    }
    if (!best.empty()) List->Sort(1, CompareEntries);
    Last = nullptr;
    stream->Close();
}

void THighscore::Save() {
    auto stream = OpenStreamForWriting(FilePath);
    if (!stream) return;
    int written = 0;
    for (const auto& entry : Each<THighscore>(*List)) {
        if (written == TABLE_ROWS) break;
        stream->WriteLine(FilterName(entry->Name));
        stream->WriteInt(entry->Points);
        ++written;
    }
    stream->Close();
}

void THighscore::Draw() {
    int i = 0;
    for (const auto& entry : Each<THighscore>(*List)) {
        if (++i > TABLE_ROWS) break;
        const int y = DoubleToInt(FH(0.025f) + FH(0.07f) * i);
        if (entry == Last) {
            SetColor(64, 200, 64);
            DrawRect(FW(0.2f), y - 16, FW(0.6f), 32);
            SetColor(0, 0, 0);
        } else {
            SetColor(255, 255, 255);
        }
        DrawTextAligned(IntToString(i) + ".", float(FW(0.25f)), y, 1, 0.5f);
        DrawTextAligned(entry->Name, float(FW(0.5f)), y, 0.5f, 0.5f);
        DrawTextAligned(IntToString(entry->Points), float(FW(0.77f)), y, 1, 0.5f);
    }
    SetColor(255, 255, 255);
}

void LoadOptions() {
    auto stream = OpenStreamForReading(OPTIONS_PATH);
    if (!stream) return;
    PlayerName = ReadNameLine(*stream);
    // Without its four bytes the switch stays as it was; any stored value counts as on or off.
    const bool pastLimit = stream->Position() + 4 > kReadLimit;
    const int sound = pastLimit ? 0 : stream->ReadInt();
    if (!pastLimit && !stream->Failed())
        SoundOn = sound != 0 ? 1 : 0;
    else if (stream->Eof())
        SayDamaged(OPTIONS_PATH, "it ends before its sound switch, which stays as it was");
    else
        SayDamaged(OPTIONS_PATH, "its name runs on past 1 MB; the sound switch stays as it was");
    stream->Close();
}

void SaveOptions() {
    auto stream = OpenStreamForWriting(OPTIONS_PATH);
    if (!stream) return;
    stream->WriteLine(FilterName(PlayerName));
    stream->WriteInt(SoundOn);
    stream->Close();
}
