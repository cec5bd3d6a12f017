#include "highscore.h"

#include "shell.h"

TListRef THighscore::List;
std::shared_ptr<THighscore> THighscore::Last;

namespace {

// Only regular files are read: a directory in its place counts as missing.
TStreamRef OpenForReading(const std::string& path) {
    if (PathKind(path) != 1) return nullptr;
    return OpenStreamForReading(path);
}

int CompareEntries(const TObjectRef& a, const TObjectRef& b) { return a->Compare(*b); }

}  // namespace

std::string ReadNameLine(TStream& stream) {
    std::string name;
    int kept = 0;
    while (!stream.Eof()) {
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
    auto stream = OpenForReading(FilePath);
    if (!stream) {
        Fill();
        return;
    }
    // Each record goes in front and one stable sort follows: the order that adding them one
    // by one gives, without a sort per record.
    int added = 0;
    while (!stream->Eof()) {
        auto entry = std::make_shared<THighscore>();
        entry->Name = ReadNameLine(*stream);
        entry->Points = stream->ReadInt();
        if (stream->Failed()) break;  // a record cut short is dropped
        List->AddFirst(entry);
        ++added;
    }
    if (added) List->Sort(1, CompareEntries);
    Last = nullptr;
    stream->Close();
}

void THighscore::Save() {
    auto stream = OpenStreamForWriting(FilePath);
    if (!stream) return;
    int written = 0;
    for (const auto& entry : Each<THighscore>(*List)) {
        if (written == 10) break;
        stream->WriteLine(FilterName(entry->Name));
        stream->WriteInt(entry->Points);
        ++written;
    }
    stream->Close();
}

void THighscore::Draw() {
    int i = 0;
    for (const auto& entry : Each<THighscore>(*List)) {
        if (++i > 10) break;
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
    auto stream = OpenForReading(OPTIONS_PATH);
    if (!stream) return;
    PlayerName = ReadNameLine(*stream);
    const int sound = stream->ReadInt();
    // Without its four bytes the switch stays as it was; any stored value counts as on or off.
    if (!stream->Failed()) SoundOn = sound != 0 ? 1 : 0;
    stream->Close();
}

void SaveOptions() {
    auto stream = OpenStreamForWriting(OPTIONS_PATH);
    if (!stream) return;
    stream->WriteLine(FilterName(PlayerName));
    stream->WriteInt(SoundOn);
    stream->Close();
}
