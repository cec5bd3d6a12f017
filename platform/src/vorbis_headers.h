#pragma once
// Reads the headers of every Vorbis stream in an Ogg file before the decoder sees any of them, so
// that a damaged or hostile file is refused before it costs memory or time: the decoder builds
// its code tables from the setup header at once, whatever their size.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform_internal {

// One chained stream ("link") of a file, as its headers and pages tell it.
struct VorbisLink {
    long rate = 0;
    int channels = 0;
    int64_t lastGranule = 0;  // of its last page that has one: its length in frames
    bool ended = false;       // its last page, marked as such, was met: the file was not cut short
    int blockSizes[2] = {0, 0};  // samples of its short and its long blocks
    double workPerFrame = 0;     // what decoding one frame of it costs at most, in the units below
};

// What the setup headers of a file ask the decoder to build, summed over its links.
struct VorbisSetupCost {
    long books = 0;
    long entries = 0;        // code words, all books together
    long values = 0;         // entries times dimensions, all books together
    long largestBook = 0;    // entries of the largest book
    int largestDimensions = 0;
    // What the decoder builds beside the books when it starts a link: a decode map for each
    // residue of a row for every combination of classifications its group book can name, and
    // fixed tables for each floor, residue and mapping. Bytes, as the allocator counts them.
    long long tables = 0;
};

// The limits: far beyond what the encoder writes at any rate, channel count and quality (its
// largest book has 6,561 entries of up to 8 dimensions; all its books together hold under 20,000
// entries and 90,000 values), far below what would cost the decoder tens of megabytes or a
// noticeable pause. The decoder builds each book in a stack array of 8 bytes an entry.
constexpr long kMaxBookEntries = 1 << 16;
constexpr long kMaxSetupEntries = 1 << 17;
constexpr long kMaxSetupValues = 1 << 20;
constexpr int kMaxBookDimensions = 64;
// The encoder's group books name at most a few hundred classifications, and each link has a few
// floors, residues and mappings: under 70 KB as counted here at any setting. A map of 2^16 rows
// costs the decoder 6 MB, and it builds one for every residue, whichever book it names.
constexpr long long kMaxSetupTables = 4 << 20;
// A game sound carries a vendor string and a few tags; the decoder keeps every comment in an
// allocation of its own, eleven times the four bytes an empty one takes in the file.
constexpr long kMaxComments = 1024;
constexpr long kMaxCommentBytes = 1 << 20;
// First pages of streams, Vorbis or not, chained or side by side: the decoder looks every serial
// number up in the list of those before it.
constexpr int kMaxStreams = 16;

// The work of decoding, counted in passes of one value through one stage of a residue (about a
// nanosecond on a desktop core), as the setup fixes it. Each frame of each channel is transformed,
// windowed and given its floor whatever it holds; each coupling step passes over a frame whatever
// its channels hold; each residue stage passes over a frame of every channel it covers, a code word
// at a time, and reading a word costs as much as five values. A file may fill every block with
// words, so every stage counts, as does the dearest of the modes. Taken from the decoder's times
// for files made of one kind of work each (platform/bench/sound_bench.cpp).
constexpr double kChannelWork = 7;  // with the mixer's share of the resampling
constexpr double kCouplingWork = 1.5;
constexpr double kValueWork = 2;
constexpr double kWordWork = 10;
// And for every block of every channel, whatever its size: setting the block up, and working out
// each point of its floor, the two ends included; blocks of 64 samples give only 32 frames each.
constexpr double kBlockWork = 50;
constexpr double kPointWork = 14;
// What a sound may cost, all its frames together: at worst 0.1-0.2 s of CPU, what 17 s of stereo
// at 96 kHz from the encoder at its highest quality cost; 70 times what the longest of the games'
// sounds asks for (1.7 million). The encoder's files ask for 29-35 a frame for one channel, 59-72
// for two and 170-290 for six or eight: one or two channels at up to 48 kHz are taken up to the
// 20 s cap, more channels or higher rates up to a length that costs as much.
constexpr double kMaxDecodeWork = 120e6;

// The links of `file`, or why it cannot be a sound (empty when it can). Pages are found and
// packets assembled as the decoder's own reading finds them; every setup header is read in full.
// `acceptLink` judges each link's rate and channels as soon as they are known, before its setup.
std::string ReadVorbisHeaders(const unsigned char* file, size_t size, std::vector<VorbisLink>& links,
                              const std::function<std::string(const VorbisLink&)>& acceptLink,
                              VorbisSetupCost* cost = nullptr);

// One setup packet's books, floors, residues, mappings and modes, for a link of the channels and
// block sizes its identification gave; adds what it asks for to `cost`, and sets the link's work a
// frame in its dearest mode. Empty when it is well formed and within the limits.
std::string ReadVorbisSetup(const unsigned char* packet, size_t size, VorbisLink& link, VorbisSetupCost& cost);

}  // namespace platform_internal
