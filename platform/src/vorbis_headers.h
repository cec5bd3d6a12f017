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

// The links of `file`, or why it cannot be a sound (empty when it can). Pages are found and
// packets assembled as the decoder's own reading finds them; every setup header is read in full.
// `acceptLink` judges each link's rate and channels as soon as they are known, before its setup.
std::string ReadVorbisHeaders(const unsigned char* file, size_t size, std::vector<VorbisLink>& links,
                              const std::function<std::string(const VorbisLink&)>& acceptLink,
                              VorbisSetupCost* cost = nullptr);

// One setup packet's books, floors, residues, mappings and modes, for a stream of `channels`;
// adds what it asks for to `cost`. Empty when it is well formed and within the limits.
std::string ReadVorbisSetup(const unsigned char* packet, size_t size, int channels, VorbisSetupCost& cost);

}  // namespace platform_internal
