/*
 * Finds which targets a set of 256-bit descriptors resembles, and pairs query rows with rows of
 * one target, through hash tables keyed on drawn descriptor bits. Building runs in a fixed order:
 * Gather samples the rows, records their owners and draws each table's bits, and only then can the
 * buckets be sorted by FillTable or read from a stream. Vote and Match cut the query into small
 * batches and pick the popcount or the plain build of one shared scan. Both scans look up buckets
 * first, then rank the rows found there by Hamming distance, so a near row that shares no bucket
 * with the query is not seen.
 */
#include "tracking/descriptor_index.h"

#include "tracking/popcount_dispatch.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>

namespace folio::tracking {
namespace {

// Out of 256 bits, so a voting row may differ from its nearest neighbour in at most a quarter of
// them.
constexpr int kMaxDistance = 64;
constexpr int kIndexedPerTarget = 800;
constexpr int kMostQueries = 500;
// Rows per bucket the key length aims at.
constexpr int kBucketRows = 2;
constexpr int kMinKeyBits = 12;
// This limit also sizes the candidate array in ScanTables, through kMostCandidates.
constexpr std::uint32_t kCrowdedBucket = 64;
constexpr float kRatio = 0.8f;
// Stands for "nothing found": above the largest possible distance, 256, yet small enough that a
// float holds it exactly.
constexpr int kFar = 1 << 20;
constexpr char kTablesMagic[8] = {'F', 'O', 'L', 'I', 'O', 'T', 'X', '\n'};
// Bump when the keys, the sampling or the bucket order change.
constexpr std::uint32_t kTablesVersion = 1;

// Copying into words avoids alignment and aliasing trouble with byte pointers. It must be inlined,
// so that the popcounts are compiled for the instruction set of the calling build.
[[gnu::always_inline]] inline int Hamming(const std::uint8_t* a, const std::uint8_t* b) {
    std::uint64_t x[4];
    std::uint64_t y[4];
    std::memcpy(x, a, 32);
    std::memcpy(y, b, 32);
    return __builtin_popcountll(x[0] ^ y[0]) + __builtin_popcountll(x[1] ^ y[1]) +
           __builtin_popcountll(x[2] ^ y[2]) + __builtin_popcountll(x[3] ^ y[3]);
}

// Asked once during static initialisation; Match and Vote then only test a flag for each batch.
const bool kHasPopcount = CpuHasPopcount();

// A small generator of our own: std's distributions differ between library versions.
struct SplitMix {
    std::uint64_t state;
    std::uint64_t Next() {
        // Unsigned arithmetic wraps by definition, so a given state yields the same sequence on
        // every machine.
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
};

// Each part has 256 entries, one per value of its byte, so `parts` advances by 256 per byte. The
// parts set disjoint key bits, which is why OR is enough to join them.
template <class Table> std::uint32_t KeyOf(const Table& table, const std::uint8_t* d) {
    std::uint32_t key = 0;
    const std::uint32_t* parts = table.parts.data();
    for (int j = 0; j < table.keyBytes; ++j, parts += 256) {
        key |= parts[d[table.byteAt[j]]];
    }
    return key;
}

// Most rows one query row compares against (every table's bucket below the crowded size).
constexpr std::size_t kMostTables = 16;
// 16 * 64 = 1024 rows per query row, hence 4096 for a full batch.
constexpr std::size_t kMostCandidates = kMostTables * kCrowdedBucket;
// Query rows looked up together: the index is far larger than the caches, so the lookups of a
// batch are prefetched side by side instead of waiting for memory one after another.
constexpr int kBatch = 4;

// Half-open row ranges, indexed by position in the batch and then by table. Only the first `count`
// batch entries are filled.
struct Buckets {
    std::uint32_t begin[kBatch][kMostTables];
    std::uint32_t end[kBatch][kMostTables];
};

template <class Tables>
[[gnu::always_inline]] inline void
FindBuckets(const Tables& tables, const std::uint8_t* const* queries, int count, Buckets& found) {
    static_assert(std::tuple_size_v<Tables> <= kMostTables);
    std::uint32_t keys[kBatch][kMostTables];
    for (int b = 0; b < count; ++b) {
        for (std::size_t t = 0; t < tables.size(); ++t) {
            keys[b][t] = KeyOf(tables[t], queries[b]);
            __builtin_prefetch(&tables[t].start[keys[b][t]]);
        }
    }
    for (int b = 0; b < count; ++b) {
        for (std::size_t t = 0; t < tables.size(); ++t) {
            found.begin[b][t] = tables[t].start[keys[b][t]];
            // Reading one past the key is valid even for the last bucket, because `start` holds
            // one entry more than there are buckets.
            found.end[b][t] = tables[t].start[keys[b][t] + 1];
            __builtin_prefetch(&tables[t].rows[found.begin[b][t]]);
        }
    }
}

// Query rows against every table: a vote for the nearest row's target when it is clearly
// nearer than the nearest of any other target. Inlined into a popcount and a plain build.
template <class Tables>
[[gnu::always_inline]] inline void ScanTables(const Tables& tables, const cv::Mat& descriptors,
                                              const std::vector<std::int32_t>& owners,
                                              const std::uint8_t* const* queries, int count,
                                              std::vector<int>& votes) {
    Buckets buckets;
    FindBuckets(tables, queries, count, buckets);
    // Left uninitialised on purpose of speed being all that matters here: only the slots below `n`
    // are read. The capacity holds because a bucket of 64 rows is taken while one of 65 is
    // skipped.
    std::array<std::uint32_t, kBatch * kMostCandidates> candidates;
    std::size_t from[kBatch + 1];
    std::size_t n = 0;
    for (int b = 0; b < count; ++b) {
        // Candidates of query row b end up in candidates[from[b] .. from[b + 1]). A row reached
        // through several tables is listed several times, which does no harm below.
        from[b] = n;
        for (std::size_t t = 0; t < tables.size(); ++t) {
            // A crowded bucket holds a common pattern: slow to scan, no evidence for any target.
            if (buckets.end[b][t] - buckets.begin[b][t] > kCrowdedBucket) {
                continue;
            }
            for (std::uint32_t i = buckets.begin[b][t]; i < buckets.end[b][t]; ++i) {
                const std::uint32_t row = tables[t].rows[i];
                // Only the fetch is started here; the distances wait for the next loop, when the
                // descriptors of the whole batch are on their way.
                __builtin_prefetch(descriptors.ptr<std::uint8_t>(static_cast<int>(row)));
                candidates[n++] = row;
            }
        }
    }
    from[count] = n;
    for (int b = 0; b < count; ++b) {
        int best = kFar;
        int bestOwner = -1;
        int other = kFar;
        for (std::size_t c = from[b]; c < from[b + 1]; ++c) {
            const std::uint32_t row = candidates[c];
            const int dist =
                Hamming(queries[b], descriptors.ptr<std::uint8_t>(static_cast<int>(row)));
            const int owner = owners[row];
            if (dist < best) {
                // The old best becomes the rival only when the target changes. With A at 30 and
                // then B at 20, `other` is 30; a further B row at 15 lowers `best` and leaves
                // `other` alone. Repeats of a row have the same owner, so they cannot become their
                // own rival.
                if (owner != bestOwner) {
                    other = best;
                }
                best = dist;
                bestOwner = owner;
            } else if (owner != bestOwner && dist < other) {
                other = dist;
            }
        }
        // A best of 30 passes against 38 (limit 30.4) but not against 37 (29.6). When no other
        // target turned up, `other` is still kFar and only the distance limit decides. Two targets
        // tied for nearest give no vote.
        if (bestOwner >= 0 && best <= kMaxDistance &&
            static_cast<float>(best) < kRatio * static_cast<float>(other)) {
            ++votes[bestOwner];
        }
    }
}

} // namespace

// The rows of one target a query row shares buckets with. Rows of a target are consecutive and
// buckets list rows in order, so in each bucket they form one run found by bisection.
struct TargetRows {
    std::uint32_t first;
    std::uint32_t kept;
    std::uint32_t total;
    // Null, or one spot number per row of the target's own matrix, not per sampled row. The memory
    // belongs to the MatchRule and must outlive the scan.
    const int* spots;
    // Repeats the sampling formula of Gather, so the two must change together. With 2000 rows of
    // which 800 are kept, the row at first + 3 came from row 3 * 2000 / 800 = 7. The product is
    // taken in 64 bits to avoid overflow.
    int Source(std::uint32_t row) const {
        return static_cast<int>(static_cast<long long>(row - first) * total / kept);
    }
};

namespace {

template <class Tables>
[[gnu::always_inline]] inline void
MatchTables(const Tables& tables, const cv::Mat& descriptors, const std::uint8_t* const* queries,
            int count, int firstQuery, const TargetRows& target, const MatchRule& rule,
            std::vector<FeatureMatch>& matches) {
    Buckets buckets;
    FindBuckets(tables, queries, count, buckets);
    const std::uint32_t end = target.first + target.kept;
    for (int b = 0; b < count; ++b) {
        int best = kFar;
        int second = kFar;
        std::uint32_t bestRow = 0;
        int bestSpot = -1;
        for (std::size_t t = 0; t < tables.size(); ++t) {
            const std::uint32_t* rows = tables[t].rows.data();
            const std::uint32_t* last = rows + buckets.end[b][t];
            // Relies on ascending row numbers within a bucket, which the stable sort in FillTable
            // provides. The run ends at the first row that belongs to a later target.
            for (const std::uint32_t* at =
                     std::lower_bound(rows + buckets.begin[b][t], last, target.first);
                 at != last && *at < end; ++at) {
                const std::uint32_t row = *at;
                // The test on `best` is needed because bestRow starts at 0, which is also a real
                // row number.
                if (row == bestRow && best < kFar) {
                    continue; // the same row through another table
                }
                const int dist =
                    Hamming(queries[b], descriptors.ptr<std::uint8_t>(static_cast<int>(row)));
                // Such a row can change neither the best nor the second, so its spot need not be
                // looked up.
                if (dist >= second) {
                    continue;
                }
                // Without spots every row counts as a place of its own, and any other row of the
                // target can be the rival.
                const int spot = target.spots != nullptr ? target.spots[target.Source(row)]
                                                         : static_cast<int>(row);
                if (dist < best) {
                    // A nearer row at the same spot replaces the best without turning the old one
                    // into its rival. Otherwise several views of one page point, all matching
                    // well, would fail the ratio test against each other.
                    if (spot != bestSpot) {
                        second = best;
                    }
                    best = dist;
                    bestRow = row;
                    bestSpot = spot;
                } else if (spot != bestSpot) {
                    second = dist;
                }
            }
        }
        if (best <= rule.maxDistance &&
            static_cast<float>(best) < rule.ratio * static_cast<float>(second)) {
            // Both numbers refer to the callers' matrices: the row in the full query and the row
            // in the target before sampling.
            matches.push_back({firstQuery + b, target.Source(bestRow), best});
        }
    }
}

} // namespace

std::uint32_t DescriptorIndex::Key(const Table& table, const std::uint8_t* d) {
    return KeyOf(table, d);
}

// Picks keyBits distinct bits out of 256 and turns them into the lookup parts used by KeyOf. The
// result depends only on `state` and keyBits.
void DescriptorIndex::DrawBits(Table& table, int keyBits, std::uint64_t& state) {
    SplitMix random{state};
    std::array<std::uint16_t, 256> order{};
    for (int i = 0; i < 256; ++i) {
        order[i] = static_cast<std::uint16_t>(i);
    }
    // A partial shuffle: after step i the first i + 1 entries are settled, so no bit is drawn
    // twice for one table.
    for (int i = 0; i < keyBits; ++i) {
        std::swap(order[i], order[i + random.Next() % (256 - i)]);
    }
    // Handing the state back lets the next table continue the sequence; otherwise all tables would
    // draw the same bits.
    state = random.state;
    // Grouped by byte, one table lookup per byte replaces a shift per bit.
    std::sort(order.begin(), order.begin() + keyBits);
    table.keyBits = keyBits;
    table.keyBytes = 0;
    table.parts.clear();
    for (int i = 0; i < keyBits; ++i) {
        // Bit 77, for instance, is bit 5 of byte 9. As the bits are sorted, those of one byte are
        // adjacent and share a part.
        const int byte = order[i] >> 3;
        if (table.keyBytes == 0 || table.byteAt[table.keyBytes - 1] != byte) {
            table.byteAt[table.keyBytes++] = static_cast<std::uint8_t>(byte);
            table.parts.resize(table.parts.size() + 256, 0);
        }
        // Fetched anew for each bit, because the resize above may have moved the vector.
        std::uint32_t* part = &table.parts[table.parts.size() - 256];
        for (int v = 0; v < 256; ++v) {
            // If bit 77 is the key's bit 3, every byte value with bit 5 set gets 8 added to its
            // entry.
            part[v] |= static_cast<std::uint32_t>((v >> (order[i] & 7)) & 1) << i;
        }
    }
}

// Buckets by a stable radix sort of (key, row) pairs in passes of a cache-sized width: a direct
// scatter of a large index into its buckets would wait on memory for every row.
void DescriptorIndex::FillTable(Table& table, const cv::Mat& descriptors,
                                std::vector<std::uint64_t>& keys,
                                std::vector<std::uint64_t>& sorted) {
    // Keys have 12 to 20 bits, so two passes sort any table.
    constexpr int kPassBits = 10;
    const std::size_t rows = static_cast<std::size_t>(descriptors.rows);
    keys.resize(rows);
    sorted.resize(rows);
    for (std::size_t r = 0; r < rows; ++r) {
        const std::uint64_t key = Key(table, descriptors.ptr<std::uint8_t>(static_cast<int>(r)));
        // The key sits in the high half and the row in the low half. Rows start out ascending, and
        // stable passes keep them so within each key, as MatchTables needs.
        keys[r] = key << 32 | r;
    }
    for (int shift = 32; shift < 32 + table.keyBits; shift += kPassBits) {
        // Counts are stored one place up, so that the running sum gives where each digit starts.
        // Digits 0, 0, 2 give starts 0 for digit 0 and 2 for digit 2.
        std::array<std::size_t, (1u << kPassBits) + 1> at{};
        const auto digit = [&](std::uint64_t k) { return (k >> shift) & ((1u << kPassBits) - 1); };
        for (const std::uint64_t k : keys) {
            ++at[digit(k) + 1];
        }
        for (std::size_t d = 1; d < at.size(); ++d) {
            at[d] += at[d - 1];
        }
        for (const std::uint64_t k : keys) {
            // Placing pairs in their present order keeps the pass stable; the second pass depends
            // on that to preserve the order made by the first.
            sorted[at[digit(k)]++] = k;
        }
        keys.swap(sorted);
    }
    const std::uint32_t buckets = 1u << table.keyBits;
    table.start.assign(buckets + 1, 0);
    table.rows.resize(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        ++table.start[(keys[i] >> 32) + 1];
        // The cast drops the key and leaves the row number.
        table.rows[i] = static_cast<std::uint32_t>(keys[i]);
    }
    for (std::uint32_t k = 0; k < buckets; ++k) {
        table.start[k + 1] += table.start[k];
    }
}

void DescriptorIndex::Gather(const std::vector<const cv::Mat*>& targets) {
    targets_ = static_cast<int>(targets.size());
    owner_.clear();
    first_.assign(targets.size(), 0);
    kept_.assign(targets.size(), 0);
    total_.assign(targets.size(), 0);
    // A target of another shape keeps its index but gets no rows: it receives no votes, and Match
    // returns at once for it. The pointers themselves must not be null.
    const auto usable = [](const cv::Mat& d) {
        return !d.empty() && d.cols == 32 && d.type() == CV_8U;
    };
    std::size_t rows = 0;
    for (const cv::Mat* d : targets) {
        rows += usable(*d) ? static_cast<std::size_t>(std::min(d->rows, kIndexedPerTarget)) : 0;
    }
    // One copy of each sampled row, straight into its place.
    descriptors_.create(static_cast<int>(rows), 32, CV_8U);
    owner_.reserve(rows);
    for (std::size_t t = 0; t < targets.size(); ++t) {
        const cv::Mat& d = *targets[t];
        if (!usable(d)) {
            continue;
        }
        const int keep = std::min(d.rows, kIndexedPerTarget);
        // The size of owner_ is the next free row, which makes the rows of each target
        // consecutive.
        const int at = static_cast<int>(owner_.size());
        first_[t] = static_cast<std::uint32_t>(at);
        kept_[t] = static_cast<std::uint32_t>(keep);
        total_[t] = static_cast<std::uint32_t>(d.rows);
        for (int i = 0; i < keep; ++i) {
            std::memcpy(descriptors_.ptr(at + i),
                        d.ptr(static_cast<int>(static_cast<long long>(i) * d.rows / keep)), 32);
        }
        owner_.insert(owner_.end(), keep, static_cast<std::int32_t>(t));
    }
    int keyBits = kMinKeyBits;
    // 100 targets of 800 rows give 80000 rows: 15 bits would cover 65536 of them, so the keys get
    // 16.
    while (keyBits < kMaxKeyBits && (std::size_t{1} << keyBits) * kBucketRows < owner_.size()) {
        ++keyBits;
    }
    // The drawn bits are not stored with the tables, so a changed seed makes stored tables useless
    // and needs a new kTablesVersion.
    std::uint64_t state = 0x5EEDF0110ull;
    for (Table& table : tables_) {
        DrawBits(table, keyBits, state);
    }
}

void DescriptorIndex::Build(const std::vector<const cv::Mat*>& targets) {
    Gather(targets);
    std::vector<std::uint64_t> keys;
    std::vector<std::uint64_t> sorted;
    for (Table& table : tables_) {
        FillTable(table, descriptors_, keys, sorted);
    }
}

bool DescriptorIndex::Build(const std::vector<const cv::Mat*>& targets, std::istream& in) {
    Gather(targets);
    const std::uint64_t rows = owner_.size();
    const auto read = [&in](void* out, std::size_t size) {
        return static_cast<bool>(
            in.read(static_cast<char*>(out), static_cast<std::streamsize>(size)));
    };
    char magic[sizeof kTablesMagic] = {};
    std::uint32_t version = 0;
    std::uint64_t storedRows = 0;
    // Reading stops at the first mismatch. The row count is compared before anything is sized, so
    // the sizes below come from the gathered rows and not from the stream.
    bool ok = read(magic, sizeof magic) && std::memcmp(magic, kTablesMagic, sizeof magic) == 0 &&
              read(&version, sizeof version) && version == kTablesVersion &&
              read(&storedRows, sizeof storedRows) && storedRows == rows;
    for (std::size_t t = 0; ok && t < tables_.size(); ++t) {
        Table& table = tables_[t];
        table.start.resize((std::size_t{1} << table.keyBits) + 1);
        table.rows.resize(rows);
        // Starts that rise from 0 to `rows` keep each bucket inside the table, and the bound on
        // the row numbers keeps descriptor reads inside the matrix.
        ok = read(table.start.data(), table.start.size() * sizeof(std::uint32_t)) &&
             read(table.rows.data(), table.rows.size() * sizeof(std::uint32_t)) &&
             table.start.front() == 0 && table.start.back() == rows &&
             std::is_sorted(table.start.begin(), table.start.end()) &&
             std::all_of(table.rows.begin(), table.rows.end(),
                         [rows](std::uint32_t r) { return r < rows; });
    }
    ok = ok && in.peek() == std::char_traits<char>::eof();
    // All tables are filled again, since a failed read may have overwritten some of them. The
    // drawn bits come from Gather and are still intact, so the index is usable whichever value is
    // returned.
    if (!ok) {
        std::vector<std::uint64_t> keys;
        std::vector<std::uint64_t> sorted;
        for (Table& table : tables_) {
            FillTable(table, descriptors_, keys, sorted);
        }
    }
    return ok;
}

// Writes neither descriptors nor drawn bits nor table sizes, as the reader derives them from the
// targets. Numbers go out in the machine's own byte order; with the other order the version reads
// as 16777216 and the tables are built afresh.
void DescriptorIndex::WriteTables(std::ostream& out) const {
    const std::uint64_t rows = owner_.size();
    out.write(kTablesMagic, sizeof kTablesMagic);
    out.write(reinterpret_cast<const char*>(&kTablesVersion), sizeof kTablesVersion);
    out.write(reinterpret_cast<const char*>(&rows), sizeof rows);
    for (const Table& table : tables_) {
        out.write(reinterpret_cast<const char*>(table.start.data()),
                  static_cast<std::streamsize>(table.start.size() * sizeof(std::uint32_t)));
        out.write(reinterpret_cast<const char*>(table.rows.data()),
                  static_cast<std::streamsize>(table.rows.size() * sizeof(std::uint32_t)));
    }
}

// Call only when kHasPopcount is true; the processor may lack the instruction otherwise.
FOLIO_POPCNT_TARGET void DescriptorIndex::VoteRowsFast(const std::uint8_t* const* queries,
                                                       int count, std::vector<int>& votes) const {
    ScanTables(tables_, descriptors_, owner_, queries, count, votes);
}

void DescriptorIndex::VoteRows(const std::uint8_t* const* queries, int count,
                               std::vector<int>& votes) const {
    ScanTables(tables_, descriptors_, owner_, queries, count, votes);
}

FOLIO_POPCNT_TARGET void DescriptorIndex::MatchRowsFast(const std::uint8_t* const* queries,
                                                        int count, int firstQuery, int target,
                                                        const MatchRule& rule,
                                                        std::vector<FeatureMatch>& matches) const {
    MatchTables(tables_, descriptors_, queries, count, firstQuery, Rows(target, rule), rule,
                matches);
}

void DescriptorIndex::MatchRows(const std::uint8_t* const* queries, int count, int firstQuery,
                                int target, const MatchRule& rule,
                                std::vector<FeatureMatch>& matches) const {
    MatchTables(tables_, descriptors_, queries, count, firstQuery, Rows(target, rule), rule,
                matches);
}

// Spots are used only if there is exactly one per row of the target's own matrix; otherwise they
// are ignored and each row is its own spot.
TargetRows DescriptorIndex::Rows(int target, const MatchRule& rule) const {
    const std::uint32_t total = total_[target];
    return {first_[target], kept_[target], total,
            rule.spots != nullptr && rule.spots->size() == total ? rule.spots->data() : nullptr};
}

void DescriptorIndex::Match(const cv::Mat& query, int target, const MatchRule& rule,
                            std::vector<FeatureMatch>& matches) const {
    // The range test must come before kept_ is read.
    if (target < 0 || target >= targets_ || kept_[target] == 0 || query.cols != 32 ||
        query.type() != CV_8U) {
        return;
    }
    const std::uint8_t* batch[kBatch];
    for (int q = 0; q < query.rows; q += kBatch) {
        const int count = std::min(kBatch, query.rows - q);
        for (int b = 0; b < count; ++b) {
            batch[b] = query.ptr<std::uint8_t>(q + b);
        }
        if (kHasPopcount) {
            MatchRowsFast(batch, count, q, target, rule, matches);
        } else {
            MatchRows(batch, count, q, target, rule, matches);
        }
    }
}

void DescriptorIndex::Vote(const cv::Mat& query, std::vector<int>& votes) const {
    // Done before the early return, so `votes` has one entry per target even when nothing can be
    // scanned.
    votes.assign(targets_, 0);
    if (owner_.empty() || query.cols != 32 || query.type() != CV_8U) {
        return;
    }
    const int count = std::min(query.rows, kMostQueries);
    const std::uint8_t* batch[kBatch];
    for (int i = 0; i < count; i += kBatch) {
        const int n = std::min(kBatch, count - i);
        for (int b = 0; b < n; ++b) {
            // Spreads the sample over the whole query: 1500 rows are cut to 500 by taking every
            // third. An empty query never gets here, so `count` is not zero.
            batch[b] = query.ptr<std::uint8_t>(
                static_cast<int>(static_cast<long long>(i + b) * query.rows / count));
        }
        if (kHasPopcount) {
            VoteRowsFast(batch, n, votes);
        } else {
            VoteRows(batch, n, votes);
        }
    }
}

} // namespace folio::tracking
