#pragma once
// The top-10 table with its file "Data/High.Score", and the options file "Data/Options".
#include <memory>
#include <string>

#include "platform/platform.h"

// Rows the table shows and the score file keeps.
constexpr int TABLE_ROWS = 10;

class THighscore : public TObject {
public:
    std::string Name;
    int Points = 0;

    static constexpr const char* FilePath = "Data/High.Score";

    std::string ToString() const;
    // Sign of other's points minus ours, without the subtraction that could overflow.
    int Compare(const TObject& other) const override;

    static void Add(const std::string& name, int points);
    static void Save();
    static void Load();
    static void Fill();
    static void Draw();

    static TListRef List;
    static std::shared_ptr<THighscore> Last;
};

constexpr const char* OPTIONS_PATH = "Data/Options";

void LoadOptions();
void SaveOptions();

// A name line of either file: bytes up to LF, NUL or the end, CRs dropped, only printable
// Latin-1 kept and at most NAME_CHARS_MAX of them; the rest of a longer line is skipped.
std::string ReadNameLine(TStream& stream);
