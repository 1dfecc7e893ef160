/*
 * Finds the long vertex and triangle lists in a part's XML text and turns them into number arrays
 * in parallel. read_runs locates them by their literal tags, sorts them, cuts them into pieces and
 * gives each piece to read_piece, whose expat handlers fill a PieceReader of its own. The results
 * are appended in piece order, so the arrays follow the text whichever thread finishes first. One
 * failed piece makes the whole call return false.
 */
#include "three_mf_runs.h"

#include <algorithm>
#include <cstring>
#include <expat.h>
#include <new>
#include <omp.h>
#include <string_view>

namespace engine::formats::three_mf {

namespace {

constexpr std::string_view kCore = "http://schemas.microsoft.com/3dmanufacturing/core/2015/02";
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

bool holds(std::string_view text, std::string_view what) {
    return text.find(what) != std::string_view::npos;
}

// No markup whose inside may hold a '<' that opens nothing, and no default
// namespace but the core one.
bool safe_to_cut(std::string_view text) {
    if (holds(text, "<!--") || holds(text, "<![CDATA[") || holds(text, "<!DOCTYPE") ||
        holds(text, "xmlns='"))
        return false;
    const std::size_t first = text.find("<?");
    if (first != std::string_view::npos && (first != 0 || holds(text.substr(2), "<?")))
        return false;
    // The closing quote is part of the comparison, so a longer namespace that merely begins with
    // the core one is refused. Prefixed declarations such as xmlns:p= do not match and do not
    // prevent cutting.
    for (std::size_t at = text.find("xmlns=\""); at != std::string_view::npos;
         at = text.find("xmlns=\"", at + 1))
        if (text.substr(at + 7, kCore.size() + 1) != std::string(kCore) + "\"") return false;
    return true;
}

struct Piece {
    std::size_t run, begin, end;
};

struct PieceReader {
    bool triangles;
    std::vector<float> xyz;
    std::vector<uint32_t> corners;
    uint32_t most = 0;
    // Elements now open: the wrapper makes it 1, an element directly inside it 2; anything deeper
    // is ignored.
    int depth = 0;
    bool failed = false;
};

void start(void* user, const XML_Char* name, const XML_Char** atts) {
    auto& r = *static_cast<PieceReader*>(user);
    // The wrapper is depth 0; only its children are the run's elements.
    if (++r.depth != 2 || r.failed) return;
    const std::string_view n(name);
    // Expat joins namespace and local name with '|'. The min keeps substr from throwing on a name
    // shorter than the namespace, which the next test then drops.
    const std::string_view local = n.substr(std::min(n.size(), kCore.size() + 1));
    if (n.substr(0, kCore.size()) != kCore || n.size() <= kCore.size() || n[kCore.size()] != '|')
        return;
    if (!r.triangles && local == "vertex") {
        float v[3];
        if (vertex_from(atts, v) != nullptr) r.failed = true;
        r.xyz.insert(r.xyz.end(), v, v + 3);
    } else if (r.triangles && local == "triangle") {
        uint32_t v[3];
        if (triangle_from(atts, v) != nullptr) r.failed = true;
        // Corners 0, 4 and 2 raise most to 5, the fewest vertices their object must have.
        for (uint32_t c : v) r.most = std::max(r.most, c + 1);
        r.corners.insert(r.corners.end(), v, v + 3);
    }
}

void end(void* user, const XML_Char*) {
    --static_cast<PieceReader*>(user)->depth;
}

// Wrapper start, piece and wrapper end are fed as one document, so the piece gets the core default
// namespace. A prefix bound only outside the piece is an error to expat and fails it.
bool read_piece(const char* text, const Piece& p, PieceReader& r) {
    XML_Parser parser = XML_ParserCreateNS(nullptr, '|');
    if (parser == nullptr) return false;
    XML_SetUserData(parser, &r);
    XML_SetElementHandler(parser, start, end);
    const std::string open = "<w xmlns=\"" + std::string(kCore) + "\">";
    const bool read = XML_Parse(parser, open.data(), static_cast<int>(open.size()), XML_FALSE) !=
                          XML_STATUS_ERROR &&
                      XML_Parse(parser, text + p.begin, static_cast<int>(p.end - p.begin),
                                XML_FALSE) != XML_STATUS_ERROR &&
                      XML_Parse(parser, "</w>", 4, XML_TRUE) != XML_STATUS_ERROR;
    XML_ParserFree(parser);
    return read && !r.failed;
}

// Where the next element start at or after `from` lies, before `end`.
std::size_t next_start(const char* text, std::size_t from, std::size_t end) {
    while (from < end) {
        const void* lt = std::memchr(text + from, '<', end - from);
        if (lt == nullptr) return end;
        const std::size_t at = static_cast<const char*>(lt) - text;
        // Closing tags are passed over: in "</vertex><vertex" the cut lands on the second '<'.
        if (at + 1 < end &&
            (std::isalpha(static_cast<unsigned char>(text[at + 1])) || text[at + 1] == '_'))
            return at;
        from = at + 1;
    }
    return end;
}

} // namespace

bool read_runs(const char* text, std::size_t size, std::vector<Run>& runs, std::size_t least) {
    const std::string_view all(text, size);
    if (!safe_to_cut(all)) return false;
    for (const bool triangles : {false, true}) {
        const std::string_view open = triangles ? "<triangles>" : "<vertices>";
        const std::string_view close = triangles ? "</triangles>" : "</vertices>";
        for (std::size_t at = all.find(open); at != std::string_view::npos;
             at = all.find(open, at + 1)) {
            const std::size_t begin = at + open.size(), end = all.find(close, begin);
            if (end == std::string_view::npos) return false;
            if (end - begin >= least) runs.push_back({triangles, begin, end, {}, {}, 0});
        }
    }
    // Every vertices run was found before the first triangles run, but use_runs expects the order
    // of the text.
    std::sort(runs.begin(), runs.end(),
              [](const Run& a, const Run& b) { return a.begin < b.begin; });
    for (std::size_t k = 1; k < runs.size(); ++k)
        if (runs[k].begin < runs[k - 1].end) return false;

    std::vector<Piece> pieces;
    for (std::size_t k = 0; k < runs.size(); ++k)
        for (std::size_t b = runs[k].begin; b < runs[k].end;) {
            // A run from 100 to 3000000 is first cut at the next element start from 1048676 on;
            // with none left, the piece takes the rest of the run.
            const std::size_t e =
                next_start(text, std::min(runs[k].end, b + kPieceBytes), runs[k].end);
            pieces.push_back({k, b, e});
            b = e;
        }
    std::vector<PieceReader> read(pieces.size());
    // One char a piece, not vector<bool>, whose packed bits would make threads write to the same
    // byte.
    std::vector<char> ok(pieces.size(), 0);
    const auto count = static_cast<int64_t>(pieces.size());
#pragma omp parallel for schedule(monotonic : dynamic) if (count > 1)
    for (int64_t i = 0; i < count; ++i) {
        read[i].triangles = runs[pieces[i].run].triangles;
        // An exception may not leave an OpenMP loop body, so running out of memory becomes a
        // failed piece.
        try {
            ok[i] = read_piece(text, pieces[i], read[i]);
        } catch (const std::bad_alloc&) {
            ok[i] = 0;
        }
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // Earlier pieces may already be appended here, so after false the contents of runs are
        // incomplete.
        if (!ok[i]) return false;
        Run& run = runs[pieces[i].run];
        run.xyz.insert(run.xyz.end(), read[i].xyz.begin(), read[i].xyz.end());
        run.corners.insert(run.corners.end(), read[i].corners.begin(), read[i].corners.end());
        run.most = std::max(run.most, read[i].most);
    }
    return true;
}

} // namespace engine::formats::three_mf
