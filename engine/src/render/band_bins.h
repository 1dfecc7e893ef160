// The frame's primitives sorted into horizontal bands, so that each band can
// be drawn on its own core and still see its primitives in painter's order.
//
// The draw order is cut into pieces, filled in parallel; each piece groups
// its primitives by the bands they touch. A band then draws, piece after
// piece, its group of each: every pixel gets the primitives that cover it in
// the order a single painter would draw them.
//
//   BandBins<Entry> bins;
//   bins.reset(pieces, bands.count, threads);
//   // in parallel, for each piece p of items begin..end-1:
//   bins.fill(p, begin, end, [&](std::size_t i, Staged<Entry>& s) { ...; return shows; });
//   // then in parallel, for each band b:
//   bins.draw_band(b, [&](const Entry& e) { ... });
//
// An Entry holds what its primitive draws and a uint32_t `pos`, and
// same_picture(a, b) says whether two entries draw the same pixels alike.
#pragma once

#include "prefetch.h"
#include "scratch.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <omp.h>
#include <vector>

namespace engine {

// Rows a band holds. Small enough that every core gets several bands to
// balance uneven models, large enough that few primitives straddle two.
inline constexpr int32_t kBandRows = 16;
// A primitive over more bands than this is kept once per piece rather than
// copied into every band it touches, so that huge primitives cannot multiply
// the memory a frame needs.
inline constexpr int32_t kTallBands = 4;

// An entry with the bands it touches.
template <class Entry> struct Staged {
    Entry e;
    int32_t lo, hi;
};

// The frame's horizontal bands.
struct Bands {
    int32_t width, height, count;

    Bands(int32_t w, int32_t h) : width(w), height(h), count((h + kBandRows - 1) / kBandRows) {}

    // The bands rows top..bottom fall in; false when none is on the frame.
    bool of(int64_t top, int64_t bottom, int32_t& lo, int32_t& hi) const {
        if (bottom < 0 || top >= height) return false;
        lo = static_cast<int32_t>(std::max<int64_t>(top, 0) / kBandRows);
        hi = static_cast<int32_t>(std::min<int64_t>(bottom, height - 1) / kBandRows);
        return true;
    }
};

// For every piece of the draw order, its primitives grouped by band, each
// group in painter's order: a band draws the pieces one after the other.
template <class Entry> class BandBins {
    // How many pieces ahead a band's run is fetched while it draws, and
    // how many cache lines of it.
    static constexpr std::size_t kRunsAhead = 4;
    static constexpr int kRunLines = 8;

  public:
    // Before a frame's pieces are filled by up to `threads` threads, outside
    // any parallel region.
    void reset(std::size_t pieces, int32_t bands, int threads) {
        if (pieces_.size() < pieces) pieces_.resize(pieces);
        used_ = pieces;
        bands_ = bands;
        failed_ = false;
        if (stage_.size() < static_cast<std::size_t>(threads))
            stage_.resize(static_cast<std::size_t>(threads));
    }

    // Fills piece p from items begin..end-1: make(i, staged) stages item i
    // and says whether it shows at all. Within a parallel region nothing may
    // be thrown: a piece that cannot get its memory marks the frame failed()
    // instead, and may then have left items unmade.
    template <class Make>
    void fill(std::size_t p, std::size_t begin, std::size_t end, Make make) noexcept {
        try {
            fill_piece(p, begin, end, make);
        } catch (...) {
            pieces_[p].kept = 0;
            failed_.store(true, std::memory_order_relaxed);
        }
    }

    // Gives back the memory of every piece.
    void release() {
        std::vector<Piece>().swap(pieces_);
        std::vector<Scratch<Staged<Entry>>>().swap(stage_);
        used_ = 0;
        failed_ = false;
    }

    // Whether a piece of this frame went without the memory it needed; the
    // bins then hold no usable picture.
    bool failed() const { return failed_.load(std::memory_order_relaxed); }

    // How many primitives the frame's pieces keep.
    std::size_t kept() const {
        std::size_t n = 0;
        for (std::size_t p = 0; p < used_; ++p) n += pieces_[p].kept;
        return n;
    }

    // How many primitives band b draws (tall ones not counted).
    std::size_t band_size(int32_t b) const {
        std::size_t n = 0;
        for (std::size_t p = 0; p < used_; ++p) n += pieces_[p].start[b + 1] - pieces_[p].start[b];
        return n;
    }

    // Calls draw(entry) for band b's primitives in painter's order.
    template <class Draw> void draw_band(int32_t b, Draw draw) const {
        walk_band(b, [&](const Entry& e, const Piece&) { draw(e); });
    }

    // The same with each entry's item: draw(entry, i) for item i of the
    // draw order that fill() made it from.
    template <class Draw> void draw_band_items(int32_t b, Draw draw) const {
        walk_band(b, [&](const Entry& e, const Piece& piece) { draw(e, piece.begin + e.pos); });
    }

  private:
    template <class Draw> void walk_band(int32_t b, Draw draw) const {
        for (std::size_t p = 0; p < used_; ++p) {
            // A band's entries in each piece are a short run, too short for
            // the processor to see coming: the run a few pieces on is asked
            // for while this one is drawn.
            if (p + kRunsAhead < used_) {
                const Piece& later = pieces_[p + kRunsAhead];
                const char* run =
                    reinterpret_cast<const char*>(later.entries.data() + later.start[b]);
                const char* run_end =
                    reinterpret_cast<const char*>(later.entries.data() + later.start[b + 1]);
                for (int k = 0; k < kRunLines && run < run_end; ++k, run += 64)
                    drawing::prefetch(run);
            }
            const Piece& piece = pieces_[p];
            const Entry* e = piece.entries.data() + piece.start[b];
            const Entry* const e_end = piece.entries.data() + piece.start[b + 1];
            if (piece.tall.empty()) {
                for (; e < e_end; ++e) draw(*e, piece);
                continue;
            }
            // Merge the band's own entries with the tall ones crossing it.
            auto t = piece.tall.begin();
            const auto t_end = piece.tall.end();
            for (;;) {
                while (t != t_end && (t->lo > b || t->hi < b)) ++t;
                if (e < e_end && (t == t_end || e->pos < t->e.pos)) {
                    draw(*e++, piece);
                } else if (t != t_end) {
                    draw((t++)->e, piece);
                } else {
                    break;
                }
            }
        }
    }

    template <class Make>
    void fill_piece(std::size_t p, std::size_t begin, std::size_t end, Make& make) {
        Piece& piece = pieces_[p];
        piece.begin = begin;
        Staged<Entry>* staged =
            stage_[static_cast<std::size_t>(omp_get_thread_num())].get(end - begin);
        std::vector<std::size_t>& start = piece.start;
        start.assign(static_cast<std::size_t>(bands_) + 1, 0);
        piece.tall.clear();
        std::size_t k = 0;
        const Entry* last = nullptr; // the entry just before, in painter's order
        for (std::size_t i = begin; i < end; ++i) {
            Staged<Entry>& s = staged[k];
            if (!make(i, s)) continue;
            // Drawing a primitive again right after itself changes no pixel.
            // Models repeat points (a corner of six facets is six points) and
            // the depth sort keeps such copies together.
            if (last && same_picture(*last, s.e)) continue;
            s.e.pos = static_cast<uint32_t>(i - begin);
            if (s.hi - s.lo >= kTallBands) {
                piece.tall.push_back(s);
                last = &piece.tall.back().e;
                continue;
            }
            last = &s.e;
            for (int32_t b = s.lo; b <= s.hi; ++b) ++start[static_cast<std::size_t>(b) + 1];
            ++k;
        }
        piece.kept = k + piece.tall.size();
        for (int32_t b = 0; b < bands_; ++b) start[b + 1] += start[b];
        Entry* out = piece.entries.get(start[bands_]);
        std::vector<std::size_t>& next = piece.next;
        next.assign(start.begin(), start.end() - 1);
        for (std::size_t j = 0; j < k; ++j)
            for (int32_t b = staged[j].lo; b <= staged[j].hi; ++b) out[next[b]++] = staged[j].e;
    }

    struct Piece {
        Scratch<Entry> entries; // band b's are start[b] .. start[b + 1]
        std::vector<std::size_t> start, next;
        std::vector<Staged<Entry>> tall; // over more than kTallBands bands, in order
        std::size_t kept = 0;            // entries and tall ones
        std::size_t begin = 0;           // the first item of the draw order it was filled from
    };
    std::vector<Piece> pieces_;
    std::size_t used_ = 0;
    int32_t bands_ = 0;
    std::atomic<bool> failed_{false};
    std::vector<Scratch<Staged<Entry>>> stage_; // one per thread
};

} // namespace engine
