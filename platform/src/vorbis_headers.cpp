#include "vorbis_headers.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

namespace platform_internal {

namespace {

// Vorbis packs fields least significant bit first, from the lowest bit of each byte on.
class BitReader {
public:
    BitReader(const unsigned char* data, size_t size) : data_(data), size_(size) {}

    // The next `bits` bits (at most 32); past the end of the packet, 0 and Failed from then on.
    uint32_t Read(int bits) {
        if (bits == 0) return 0;
        if (failed_ || size_ * 8 - at_ < size_t(bits)) {
            failed_ = true;
            return 0;
        }
        uint64_t value = 0;
        for (int got = 0; got < bits;) {
            const size_t byte = at_ / 8;
            const int offset = int(at_ % 8), take = std::min(8 - offset, bits - got);
            value |= uint64_t((data_[byte] >> offset) & ((1u << take) - 1)) << got;
            got += take;
            at_ += size_t(take);
        }
        return uint32_t(value);
    }
    // Passes over `bytes` whole bytes; the fields it skips start on a byte.
    void Skip(uint64_t bytes) {
        if (failed_ || (size_ * 8 - at_) / 8 < bytes) {
            failed_ = true;
            return;
        }
        at_ += size_t(bytes) * 8;
    }
    bool Failed() const { return failed_; }

private:
    const unsigned char* data_;
    size_t size_, at_ = 0;
    bool failed_ = false;
};

// Bits needed to write v: 0 for 0.
int Bits(uint32_t v) {
    int n = 0;
    for (; v; v >>= 1) ++n;
    return n;
}

// The largest r with r^dimensions <= entries: how many values a book of lookup type 1 stores.
long Lookup1Values(long entries, int dimensions) {
    auto fits = [&](long r) {
        long long power = 1;
        for (int i = 0; i < dimensions; ++i) {
            power *= r;
            if (power > entries) return false;
        }
        return true;
    };
    long r = 1;
    while (fits(r + 1)) ++r;
    return r;
}

const std::string kDamaged = "damaged header";

// What one allocation of `bytes` takes from the C library's allocator on a 64-bit system, which is
// what the decoder's own allocations go to: an 8-byte size field before each block, blocks in
// steps of 16 bytes for alignment, and none under 32 bytes.
long long Allocated(long long bytes) { return std::max<long long>(32, (bytes + 8 + 15) / 16 * 16); }

// What the decoder allocates for one floor, residue or mapping whatever its header says: its
// description and its working state are fixed arrays sized for the largest the format allows. The
// largest is a mapping's, about 3.2 KB: a submap for each of 256 channels and both channels of 256
// coupling steps, 4 bytes each; a residue's slots for 512 books and 64 classifications come to
// 2.8 KB, a floor's 65 posts with their order and neighbour tables to 2.5 KB. 8 KB each leaves
// room for the decoder's state beside them.
constexpr long long kPartTables = 8192;

std::string AddTables(VorbisSetupCost& cost, long long bytes, const char* what) {
    cost.tables += bytes;
    if (cost.tables > kMaxSetupTables) return std::string(what) + " larger in all than a sound needs";
    return {};
}

struct BookShape {
    long entries;
    int dimensions;
};

std::string ReadBook(BitReader& in, VorbisSetupCost& cost, std::vector<BookShape>& shapes) {
    if (in.Read(24) != 0x564342) return kDamaged;
    const int dimensions = int(in.Read(16));
    const long entries = long(in.Read(24));
    if (in.Failed() || dimensions == 0 || entries == 0) return kDamaged;
    // Refused before its lengths are read: a book's size is what costs, not its bits.
    if (entries > kMaxBookEntries)
        return "a codebook of " + std::to_string(entries) + " entries is more than a sound needs";
    if (dimensions > kMaxBookDimensions)
        return "a codebook of " + std::to_string(dimensions) + " dimensions is more than a sound needs";
    shapes.push_back({entries, dimensions});
    cost.books += 1;
    cost.entries += entries;
    cost.values += entries * dimensions;
    cost.largestBook = std::max(cost.largestBook, entries);
    cost.largestDimensions = std::max(cost.largestDimensions, dimensions);
    if (cost.entries > kMaxSetupEntries || cost.values > kMaxSetupValues)
        return "codebooks larger in all than a sound needs";
    if (in.Read(1)) {  // ordered: runs of code words of growing length
        long entry = 0;
        for (uint32_t length = in.Read(5) + 1; entry < entries && !in.Failed(); ++length) {
            if (length > 32) return kDamaged;
            entry += long(in.Read(Bits(uint32_t(entries - entry))));
        }
        if (entry > entries) return kDamaged;
    } else {
        const bool sparse = in.Read(1);
        for (long i = 0; i < entries && !in.Failed(); ++i)
            if (!sparse || in.Read(1)) in.Read(5);
    }
    const uint32_t lookup = in.Read(4);
    if (lookup > 2) return kDamaged;
    if (lookup) {
        in.Read(32);  // the least value
        in.Read(32);  // the step between values
        const int valueBits = int(in.Read(4)) + 1;
        in.Read(1);  // whether the values add up along a vector
        const long values = lookup == 1 ? Lookup1Values(entries, dimensions) : entries * dimensions;
        for (long i = 0; i < values && !in.Failed(); ++i) in.Read(valueBits);
    }
    return in.Failed() ? kDamaged : std::string();
}

std::string ReadFloor(BitReader& in, long books, VorbisSetupCost& cost, std::vector<int>& points) {
    const uint32_t type = in.Read(16);
    // The first kind of floor went out of use before the format was final; no encoder writes it.
    if (type == 0 && !in.Failed()) return "floor type 0 is not supported";
    if (type != 1) return kDamaged;
    const int partitions = int(in.Read(5));
    int classOf[31], classes = 0;
    for (int i = 0; i < partitions; ++i) {
        classOf[i] = int(in.Read(4));
        classes = std::max(classes, classOf[i] + 1);
    }
    int dimensions[16];
    for (int c = 0; c < classes; ++c) {
        dimensions[c] = int(in.Read(3)) + 1;
        const int subclasses = int(in.Read(2));
        if (subclasses && long(in.Read(8)) >= books) return kDamaged;
        for (int s = 0; s < (1 << subclasses); ++s)
            if (long(in.Read(8)) - 1 >= books) return kDamaged;
    }
    in.Read(2);  // multiplier
    const int rangeBits = int(in.Read(4));
    int count = 2;  // the two ends
    for (int i = 0; i < partitions; ++i)
        for (int d = 0; d < dimensions[classOf[i]]; ++d, ++count) in.Read(rangeBits);
    points.push_back(count);
    if (in.Failed()) return kDamaged;
    return AddTables(cost, kPartTables, "floors, residues and mappings");
}

// The work of decoding one residue, a frame of one channel: every stage any classification uses
// passes over every value, a code word at a time, and one word of the group book classifies as many
// partitions as it has dimensions.
double ResidueWork(const std::array<int, 8>& stageDimensions, double partition, int groupDimensions) {
    double work = 0;
    for (int dimensions : stageDimensions)
        if (dimensions) work += kValueWork + kWordWork / dimensions;
    return work ? work + kWordWork / (partition * groupDimensions) : 0;
}

std::string ReadResidue(BitReader& in, const std::vector<BookShape>& books, VorbisSetupCost& cost,
                        std::vector<double>& work) {
    if (in.Read(16) > 2) return kDamaged;
    in.Read(24);  // begin
    in.Read(24);  // end
    const double partition = double(in.Read(24)) + 1;
    const int classifications = int(in.Read(6)) + 1;
    const size_t groupBook = in.Read(8);
    if (groupBook >= books.size()) return kDamaged;
    uint32_t cascade[64];
    for (int c = 0; c < classifications; ++c) {
        cascade[c] = in.Read(3);
        if (in.Read(1)) cascade[c] |= in.Read(5) << 3;
    }
    std::array<int, 8> stageDimensions{};  // the fewest of any book of each stage; 0: unused
    for (int c = 0; c < classifications; ++c)
        for (int stage = 0; stage < 8; ++stage) {
            if (!((cascade[c] >> stage) & 1)) continue;
            const size_t book = in.Read(8);
            if (book >= books.size()) return kDamaged;
            int& fewest = stageDimensions[size_t(stage)];
            fewest = fewest ? std::min(fewest, books[book].dimensions) : books[book].dimensions;
        }
    if (in.Failed()) return kDamaged;
    work.push_back(ResidueWork(stageDimensions, partition, books[groupBook].dimensions));
    // One code word of the group book names a classification for each of its dimensions: the
    // decoder maps every combination to its classifications, a row of them each. A book too small
    // for every combination is refused by the decoder too.
    const BookShape& group = books[groupBook];
    long long rows = 1;
    for (int d = 0; d < group.dimensions; ++d) {
        rows *= classifications;
        if (rows > group.entries) return kDamaged;
    }
    // The decoder keeps the map as a pointer a row, each row an allocation of its own of one 4-byte
    // classification a dimension.
    const long long map = rows * (static_cast<long long>(sizeof(void*)) + Allocated(4LL * group.dimensions));
    if (std::string why = AddTables(cost, map, "residue decode maps"); !why.empty()) return why;
    return AddTables(cost, kPartTables, "floors, residues and mappings");
}

// The work of one mapping: some for every frame, some for every block whatever its size.
struct MappingWork {
    double frame, block;
};

std::string ReadMapping(BitReader& in, int channels, const std::vector<int>& floorPoints,
                        const std::vector<double>& residueWork, VorbisSetupCost& cost, std::vector<MappingWork>& work) {
    if (in.Read(16) != 0) return kDamaged;
    const int submaps = in.Read(1) ? int(in.Read(4)) + 1 : 1;
    int steps = 0;
    if (in.Read(1)) {
        steps = int(in.Read(8)) + 1;
        const int bits = Bits(uint32_t(channels - 1));
        for (int i = 0; i < steps; ++i) {
            const uint32_t magnitude = in.Read(bits), angle = in.Read(bits);
            if (magnitude == angle || magnitude >= uint32_t(channels) || angle >= uint32_t(channels))
                return kDamaged;
        }
    }
    if (in.Read(2) != 0) return kDamaged;
    int submapOf[256] = {};
    if (submaps > 1)
        for (int c = 0; c < channels; ++c)
            if ((submapOf[c] = int(in.Read(4))) >= submaps) return kDamaged;
    MappingWork submapWork[16];
    for (int s = 0; s < submaps; ++s) {
        in.Read(8);  // an unused time setting
        const size_t floor = in.Read(8), residue = in.Read(8);
        if (floor >= floorPoints.size() || residue >= residueWork.size()) return kDamaged;
        submapWork[s] = {kChannelWork + residueWork[residue], kBlockWork + kPointWork * floorPoints[floor]};
    }
    if (in.Failed()) return kDamaged;
    // Each coupling step passes over a frame whatever the channels hold, and every channel is
    // transformed, whether its floor is used or not.
    MappingWork all{steps * kCouplingWork, 0};
    for (int c = 0; c < channels; ++c) {
        all.frame += submapWork[submapOf[c]].frame;
        all.block += submapWork[submapOf[c]].block;
    }
    work.push_back(all);
    return AddTables(cost, kPartTables, "floors, residues and mappings");
}

// A header packet starts with its type and the format's name.
bool IsHeader(const ogg_packet& packet, int type) {
    return packet.bytes >= 7 && packet.packet[0] == type && std::memcmp(packet.packet + 1, "vorbis", 6) == 0;
}

std::string ReadIdentification(const ogg_packet& packet, VorbisLink& link) {
    BitReader in(packet.packet + 7, size_t(packet.bytes) - 7);
    const uint32_t version = in.Read(32);
    link.channels = int(in.Read(8));
    const uint32_t rate = in.Read(32);
    in.Read(32);
    in.Read(32);
    in.Read(32);  // bit rates, a hint only
    const int small = int(in.Read(4)), large = int(in.Read(4));
    if (in.Failed() || version != 0 || link.channels == 0 || rate == 0 || small < 6 ||
        large > 13 || small > large || in.Read(1) != 1)
        return kDamaged;
    link.rate = long(rate);
    link.blockSizes[0] = 1 << small;
    link.blockSizes[1] = 1 << large;
    return {};
}

const std::string kLongComments = "comments longer in all than a sound needs";
// The most a comment header within the limits can take: the vendor's name and the comments, each
// after its length, the count and the header's type, name and last bit.
constexpr long kMaxCommentPacket = 7 + 4 * (kMaxComments + 2) + kMaxCommentBytes + 1;

// The vendor's name, then the comments, each a length and its bytes.
std::string ReadComments(const ogg_packet& packet) {
    BitReader in(packet.packet + 7, size_t(packet.bytes) - 7);
    uint64_t bytes = in.Read(32);
    in.Skip(bytes);
    const uint32_t count = in.Read(32);
    if (in.Failed() || uint64_t(count) * 4 > uint64_t(packet.bytes)) return kDamaged;
    if (count > uint32_t(kMaxComments))
        return std::to_string(count) + " comments are more than a sound needs";
    for (uint32_t i = 0; i < count && !in.Failed(); ++i) {
        const uint32_t length = in.Read(32);
        in.Skip(length);
        bytes += length;
    }
    if (in.Failed()) return kDamaged;
    if (bytes > uint64_t(kMaxCommentBytes)) return kLongComments;
    return in.Read(1) == 1 ? std::string() : kDamaged;
}

}  // namespace

std::string ReadVorbisSetup(const unsigned char* packet, size_t size, VorbisLink& link, VorbisSetupCost& cost) {
    if (size < 7 || packet[0] != 5 || std::memcmp(packet + 1, "vorbis", 6) != 0) return kDamaged;
    BitReader in(packet + 7, size - 7);
    const long books = long(in.Read(8)) + 1;
    std::vector<BookShape> shapes;
    for (long i = 0; i < books; ++i)
        if (std::string why = ReadBook(in, cost, shapes); !why.empty()) return why;
    const int times = int(in.Read(6)) + 1;
    for (int i = 0; i < times; ++i)
        if (in.Read(16) != 0) return kDamaged;
    const int floors = int(in.Read(6)) + 1;
    std::vector<int> floorPoints;
    for (int i = 0; i < floors; ++i)
        if (std::string why = ReadFloor(in, books, cost, floorPoints); !why.empty()) return why;
    const int residues = int(in.Read(6)) + 1;
    std::vector<double> residueWork;
    std::vector<MappingWork> mappingWork;
    for (int i = 0; i < residues; ++i)
        if (std::string why = ReadResidue(in, shapes, cost, residueWork); !why.empty()) return why;
    const int mappings = int(in.Read(6)) + 1;
    for (int i = 0; i < mappings; ++i)
        if (std::string why = ReadMapping(in, link.channels, floorPoints, residueWork, cost, mappingWork);
            !why.empty())
            return why;
    const int modes = int(in.Read(6)) + 1;
    double work = 0;  // of the dearest mode: a file may use it for every block
    for (int i = 0; i < modes; ++i) {
        const int longBlock = int(in.Read(1));
        if (in.Read(16) != 0 || in.Read(16) != 0) return kDamaged;
        const size_t mapping = in.Read(8);
        if (mapping >= mappingWork.size()) return kDamaged;
        // A block gives half its size in frames: the rest overlaps the next one.
        const MappingWork& m = mappingWork[mapping];
        work = std::max(work, m.frame + m.block / (link.blockSizes[longBlock] / 2));
    }
    if (in.Read(1) != 1 || in.Failed()) return kDamaged;
    link.workPerFrame = work;
    return {};
}

namespace {

// What the pages of one file tell of its streams' headers, page by page as the decoder meets them.
class HeaderScan {
public:
    using AcceptLink = std::function<std::string(const VorbisLink&)>;
    HeaderScan(std::vector<VorbisLink>& links, const AcceptLink& acceptLink) : links_(links), accept_(acceptLink) {}
    ~HeaderScan() {
        for (auto& p : pending_) ogg_stream_clear(&p.second.stream);
    }
    HeaderScan(const HeaderScan&) = delete;
    HeaderScan& operator=(const HeaderScan&) = delete;

    // Why the file cannot be a sound, as far as this page tells; empty while it can.
    std::string Take(ogg_page& page) {
        const int serial = ogg_page_serialno(&page);
        if (ogg_page_bos(&page)) {
            if (++firstPages_ > kMaxStreams) return "more than " + std::to_string(kMaxStreams) + " streams in one file";
            bool taken = false;
            if (std::string why = FirstPage(page, serial, taken); !why.empty() || !taken) return why;
        } else if (auto p = pending_.find(serial); p != pending_.end()) {
            ogg_stream_pagein(&p->second.stream, &page);
        }
        if (auto p = pending_.find(serial); p != pending_.end())
            if (std::string why = MoreHeaders(p); !why.empty()) return why;
        if (auto l = linkOf_.find(serial); l != linkOf_.end()) {
            if (ogg_page_granulepos(&page) >= 0) links_[l->second].lastGranule = ogg_page_granulepos(&page);
            if (ogg_page_eos(&page)) links_[l->second].ended = true;
        }
        return {};
    }
    bool HeadersToCome() const { return !pending_.empty(); }
    const VorbisSetupCost& Cost() const { return cost_; }

private:
    // A stream whose headers are still to come. The decoder takes a stream up when its first page
    // holds a whole identification header, and reads its next two packets as the comments and the
    // setup.
    struct Pending {
        ogg_stream_state stream;
        size_t link;
        int headers;  // read so far
    };

    // Takes up a Vorbis stream; another kind is passed over.
    std::string FirstPage(ogg_page& page, int serial, bool& taken) {
        ogg_stream_state probe;
        ogg_stream_init(&probe, serial);
        ogg_packet packet;
        VorbisLink link;
        std::string why;
        const bool vorbis = ogg_stream_pagein(&probe, &page) == 0 && ogg_stream_packetout(&probe, &packet) == 1 &&
                            IsHeader(packet, 1);
        if (vorbis) {
            why = ReadIdentification(packet, link);
            if (why.empty()) why = accept_(link);
        }
        if (!vorbis || !why.empty()) {
            ogg_stream_clear(&probe);
            return why;
        }
        if (auto old = pending_.find(serial); old != pending_.end()) {
            ogg_stream_clear(&old->second.stream);
            pending_.erase(old);
        }
        links_.push_back(link);
        linkOf_[serial] = links_.size() - 1;
        pending_[serial] = Pending{probe, links_.size() - 1, 1};  // the stream's buffers move with it
        taken = true;
        return {};
    }

    // The rest of a stream's headers, on this page or the ones after it.
    std::string MoreHeaders(std::map<int, Pending>::iterator p) {
        Pending& s = p->second;
        ogg_packet packet;
        std::string why;
        while (why.empty() && s.headers < 3) {
            const int out = ogg_stream_packetout(&s.stream, &packet);
            if (out == 0) break;
            if (out < 0 || !IsHeader(packet, s.headers == 1 ? 3 : 5)) {
                why = kDamaged;
            } else if (++s.headers == 2) {
                why = ReadComments(packet);
            } else {
                why = ReadVorbisSetup(packet.packet, size_t(packet.bytes), links_[s.link], cost_);
            }
        }
        // A header packet is gathered whole before it is read, each page's body copied once more:
        // a comment header of megabytes is refused while it comes.
        if (why.empty() && s.headers == 1 && s.stream.body_fill - s.stream.body_returned > kMaxCommentPacket)
            why = kLongComments;
        if (s.headers == 3) {
            ogg_stream_clear(&s.stream);
            pending_.erase(p);
        }
        return why;
    }

    std::vector<VorbisLink>& links_;
    const AcceptLink& accept_;
    VorbisSetupCost cost_;
    std::map<int, Pending> pending_;  // by serial number
    std::map<int, size_t> linkOf_;    // the latest link of each serial number, for its lengths
    int firstPages_ = 0;
};

}  // namespace

std::string ReadVorbisHeaders(const unsigned char* file, size_t size, std::vector<VorbisLink>& links,
                              const std::function<std::string(const VorbisLink&)>& acceptLink,
                              VorbisSetupCost* costOut) {
    links.clear();
    HeaderScan scan(links, acceptLink);
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    std::string refused;
    // Fed in pieces as the decoder reads them: a damaged page is skipped the same way.
    constexpr size_t kPiece = 65536;
    size_t fed = 0;
    ogg_page page;
    while (refused.empty()) {
        const int got = ogg_sync_pageout(&sync, &page);
        if (got > 0) {
            refused = scan.Take(page);
        } else if (got == 0) {
            if (fed == size) break;
            const size_t n = std::min(kPiece, size - fed);
            char* buffer = ogg_sync_buffer(&sync, long(n));
            std::memcpy(buffer, file + fed, n);
            ogg_sync_wrote(&sync, long(n));
            fed += n;
        }
    }
    ogg_sync_clear(&sync);
    if (refused.empty() && scan.HeadersToCome()) refused = "cut short in its headers";
    if (refused.empty() && links.empty()) refused = "not an Ogg Vorbis file";
    if (costOut) *costOut = scan.Cost();
    return refused;
}

}  // namespace platform_internal
