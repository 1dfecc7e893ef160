// The facet records are read in parallel pieces, each into its thread's
// buffer, and twice: the first time to fold the far point and the limits, the
// second to write every field of every record, colours included, in one pass
// over the store. The model is finished on the way rather than in passes of
// its own.
#include "binary.h"

#include "declared_count.h"
#include "store.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <omp.h>
#include <vector>

namespace engine::stl {

namespace {

constexpr int64_t kPieceFacets = 8192;

// The three vertices of a facet record: nine floats at byte 12.
struct Corners {
    float v[9];
};

inline Corners corners_of(const unsigned char* record) {
    Corners c;
    std::memcpy(c.v, record + 12, sizeof c.v);
    return c;
}

// Runs body(first, last, records) on pieces of the n facet records, in
// parallel, each piece read into the thread's own buffer (bytes beyond the end
// of the file zero). False on a read error.
template <class Body> bool for_each_piece(const File& file, int64_t n, Body body) {
    const int64_t pieces = (n + kPieceFacets - 1) / kPieceFacets;
    std::atomic<bool> failed{false};
#pragma omp parallel if (pieces > 1)
    {
        std::vector<unsigned char> records(kRecordBytes * kPieceFacets);
#pragma omp for schedule(monotonic : dynamic, 2)
        for (int64_t k = 0; k < pieces; ++k) {
            const int64_t first = k * kPieceFacets, last = std::min(n, first + kPieceFacets);
            const uint64_t begin = kHeaderBytes + kRecordBytes * static_cast<uint64_t>(first);
            const auto length = static_cast<std::size_t>(kRecordBytes * (last - first));
            if (begin >= file.size)
                std::memset(records.data(), 0, length);
            else if (!read_at(file.fd, records.data(), length, begin))
                failed.store(true, std::memory_order_relaxed);
            body(k, first, last, records.data());
        }
    }
    return !failed.load();
}

// The first read: each piece's points and triangle centres folded. False on
// a read error.
bool fold_records(const File& file, int64_t n, std::vector<FinishPiece>& folded) {
    folded.assign((n + kPieceFacets - 1) / kPieceFacets, FinishPiece{});
    return for_each_piece(
        file, n, [&](int64_t k, int64_t first, int64_t last, const unsigned char* records) {
            FinishPiece piece;
            for (int64_t f = first; f < last; ++f) {
                const Corners c = corners_of(records + kRecordBytes * (f - first));
                for (int v = 0; v < 3; ++v)
                    piece.add_point(c.v[3 * v], c.v[3 * v + 1], c.v[3 * v + 2],
                                    static_cast<int32_t>(3 * f + 1 + v));
                piece.add_triangle(mid_of(c.v[0], c.v[3], c.v[6]), mid_of(c.v[1], c.v[4], c.v[7]),
                                   mid_of(c.v[2], c.v[5], c.v[8]));
            }
            folded[k] = piece;
        });
}

// The second read: every field of every record into the store, sized
// already, coloured by `gradient_dir`. False on a read error.
bool write_records(Store& s, const File& file, int64_t n, int32_t gradient_dir) {
    PointRecord* points = s.points.data();
    TriangleRecord* triangles = s.triangles.data();
    PointRecord* draw = matching_draw_points(s);
    // One set of colours a thread, so that what it remembers carries over
    // from piece to piece.
    std::vector<std::unique_ptr<ModelColors>> thread_colors(omp_get_max_threads());
    return for_each_piece(
        file, n, [&](int64_t, int64_t first, int64_t last, const unsigned char* records) {
            std::unique_ptr<ModelColors>& mine = thread_colors[omp_get_thread_num()];
            if (!mine)
                mine =
                    std::make_unique<ModelColors>(gradient_dir, s.point_limits, s.triangle_limits);
            ModelColors& colors = *mine;
            for (int64_t f = first; f < last; ++f) {
                const Corners c = corners_of(records + kRecordBytes * (f - first));
                const auto index = static_cast<int32_t>(3 * f + 1);
                for (int v = 0; v < 3; ++v) {
                    PointRecord& p = points[index + v];
                    p.X = p.X0 = c.v[3 * v], p.Y = p.Y0 = c.v[3 * v + 1],
                    p.Z = p.Z0 = c.v[3 * v + 2];
                    if (colors.active()) p.Color = colors.of_point(p.X0, p.Y0, p.Z0);
                    if (draw)
                        draw[index + v].X = p.X, draw[index + v].Y = p.Y, draw[index + v].Z = p.Z,
                                     draw[index + v].Color = p.Color;
                }
                TriangleRecord& t = triangles[f + 1];
                t.P1 = index, t.P2 = index + 1, t.P3 = index + 2;
                set_mid(t, points[index], points[index + 1], points[index + 2]);
                if (colors.active()) t.Color = colors.of_triangle(t.MidX, t.MidY, t.MidZ);
            }
        });
}

// Fills the store, sized already, from the n facet records, and finishes the
// model. False on a read error.
bool decode_binary(Store& s, const File& file, int64_t n, int32_t gradient_dir) {
    std::vector<FinishPiece> folded;
    if (!fold_records(file, n, folded)) return false;

    unsigned char head[kRecordBytes];
    if (!read_at(file.fd, head, sizeof head, kHeaderBytes)) return false;
    const Corners c = corners_of(head);
    const float first_mid[3] = {mid_of(c.v[0], c.v[3], c.v[6]), mid_of(c.v[1], c.v[4], c.v[7]),
                                mid_of(c.v[2], c.v[5], c.v[8])};
    // Until the model is finished its far point and limits are the old ones.
    const Limits point_limits = s.point_limits, triangle_limits = s.triangle_limits;
    const int32_t far_point = s.far_point;
    settle_extremes(s, folded.data(), folded.size(), c.v, first_mid);

    if (!write_records(s, file, n, gradient_dir)) {
        s.point_limits = point_limits, s.triangle_limits = triangle_limits, s.far_point = far_point;
        return false;
    }
    set_markers(s);
    return true;
}

} // namespace

LoadResult read_binary(Store& s, File& file, const ModelInputs& inputs) {
    unsigned char head[kHeaderBytes];
    if (!read_at(file.fd, head, sizeof head, 0))
        return fail(file, KELVRA_LOAD_FILE_ERROR, kBinaryPrefix, kDeviceError);
    // The store holds what the file holds, whatever its count says.
    LoadResult judged = judge_declared_count(file.size, head);
    // A text file is left before the store is touched; a file too short for
    // its header becomes the empty model its missing count reads as.
    if (judged.status == KELVRA_LOAD_NOT_A_MODEL && file.size >= kHeaderBytes)
        return file.close(), judged;
    const int64_t n = judged.held;
    if (!resize_store(s, 3 * n, n, inputs.notify_window))
        return fail(file, KELVRA_LOAD_NO_MEMORY, kBinaryPrefix, kOutOfMemory);
    if (!store_still_holds(s, n)) return file.close(), judged;
    const bool read = decode_binary(s, file, n, inputs.gradient_dir);
    file.close();
    if (!read) return failed(KELVRA_LOAD_FILE_ERROR, kBinaryPrefix, kDeviceError);
    return judged;
}

LoadResult read_binary(Store& s, std::string_view path, const ModelInputs& inputs) {
    File file;
    if (const char* error = open_model(path, file))
        return fail(file, KELVRA_LOAD_FILE_ERROR, kBinaryPrefix, error);
    return read_binary(s, file, inputs);
}

} // namespace engine::stl
