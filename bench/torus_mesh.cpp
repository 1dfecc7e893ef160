/*
 * Builds a torus in memory as one indexed triangle mesh and writes it to disk in one of three
 * formats. The grid size follows from the wanted facet count, the shared vertices and corners are
 * generated once, and a formatter turns them into a complete string before the output is opened.
 * OBJ and PLY strings go out through a plain binary stream, while the 3MF text is packed into a
 * zip archive with two fixed companion parts. Corner numbers count from 0 in memory, and only the
 * OBJ text shifts them to 1.
 */
#include "torus_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>
#include <zip.h>

namespace bench {

namespace {

// Vertex k occupies xyz[3 * k] to xyz[3 * k + 2], and a corner stores k itself, not the float
// offset.
struct Mesh {
    std::vector<float> xyz;
    std::vector<uint32_t> corners; // three a triangle, from 0
};

// A grid of `around` by `across` quads, two triangles each, counter-clockwise
// seen from outside.
Mesh torus(int64_t facets) {
    // Makes the grid about twice as long around as across. For 1000 facets, across is 16 and
    // around is 31, which gives 2 * 31 * 16 = 992 facets; the minimum of 3 each way means at least
    // 18.
    const int64_t across = std::max<int64_t>(3, std::llround(std::sqrt(facets / 4.0)));
    const int64_t around = std::max<int64_t>(3, std::llround(facets / (2.0 * across)));
    Mesh m;
    constexpr double R = 100, r = 40;
    for (int64_t i = 0; i < around; ++i)
        for (int64_t j = 0; j < across; ++j) {
            const double u = 2 * std::numbers::pi * static_cast<double>(i) / around;
            const double v = 2 * std::numbers::pi * static_cast<double>(j) / across;
            m.xyz.push_back(static_cast<float>((R + r * std::cos(v)) * std::cos(u)));
            m.xyz.push_back(static_cast<float>((R + r * std::cos(v)) * std::sin(u)));
            m.xyz.push_back(static_cast<float>(r * std::sin(v)));
        }
    auto at = [&](int64_t i, int64_t j) {
        // Must match the order in which the vertices were pushed, with j running fastest. The
        // remainders join the last row and column to the first, so the seams reuse vertices and
        // the surface closes.
        return static_cast<uint32_t>((i % around) * across + j % across);
    };
    for (int64_t i = 0; i < around; ++i)
        for (int64_t j = 0; j < across; ++j) {
            const uint32_t a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            // Both triangles share the diagonal from a to c and run along it in opposite
            // directions, which keeps the winding consistent.
            m.corners.insert(m.corners.end(), {a, b, c, a, c, d});
        }
    return m;
}

std::string obj_text(const Mesh& m) {
    std::string out;
    char line[128];
    for (std::size_t i = 0; i < m.xyz.size(); i += 3) {
        std::snprintf(line, sizeof line, "v %.7g %.7g %.7g\n", m.xyz[i], m.xyz[i + 1],
                      m.xyz[i + 2]);
        out += line;
    }
    for (std::size_t t = 0; t < m.corners.size(); t += 3) {
        // OBJ numbers its vertices from 1, hence the added one on each corner.
        std::snprintf(line, sizeof line, "f %u %u %u\n", m.corners[t] + 1, m.corners[t + 1] + 1,
                      m.corners[t + 2] + 1);
        out += line;
    }
    return out;
}

std::string ply_bytes(const Mesh& m) {
    std::string out = "ply\nformat binary_little_endian 1.0\nelement vertex " +
                      std::to_string(m.xyz.size() / 3) +
                      "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
                      std::to_string(m.corners.size() / 3) +
                      "\nproperty list uchar int vertex_indices\nend_header\n";
    // The floats are copied in the machine's own byte order, so the header's little-endian promise
    // holds on a little-endian host.
    out.append(reinterpret_cast<const char*>(m.xyz.data()), m.xyz.size() * sizeof(float));
    for (std::size_t t = 0; t < m.corners.size(); t += 3) {
        // Each face is 13 bytes: the count 3 in one byte, then three 4-byte indices. Their
        // unsigned bits read the same as the declared int below 2^31.
        out += '\3';
        out.append(reinterpret_cast<const char*>(&m.corners[t]), 3 * sizeof(uint32_t));
    }
    return out;
}

std::string model_xml(const Mesh& m) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<model unit=\"millimeter\" "
                      "xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\">\n"
                      "<resources>\n<object id=\"1\" type=\"model\"><mesh><vertices>\n";
    char line[160];
    for (std::size_t i = 0; i < m.xyz.size(); i += 3) {
        std::snprintf(line, sizeof line, "<vertex x=\"%.7g\" y=\"%.7g\" z=\"%.7g\"/>\n", m.xyz[i],
                      m.xyz[i + 1], m.xyz[i + 2]);
        out += line;
    }
    out += "</vertices><triangles>\n";
    for (std::size_t t = 0; t < m.corners.size(); t += 3) {
        std::snprintf(line, sizeof line, "<triangle v1=\"%u\" v2=\"%u\" v3=\"%u\"/>\n",
                      m.corners[t], m.corners[t + 1], m.corners[t + 2]);
        out += line;
    }
    return out +
           "</triangles></mesh></object>\n</resources>\n<build><item objectid=\"1\"/></build>\n"
           "</model>\n";
}

bool write_3mf(const std::string& path, const std::string& model) {
    static const std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
        "Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"model\" "
        "ContentType=\"application/vnd.ms-package.3dmanufacturing-3dmodel+xml\"/></Types>\n";
    static const std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
        "Target=\"/3D/3dmodel.model\" Id=\"rel0\" "
        "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/></Relationships>\n";
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) return false;
    const std::pair<const char*, const std::string*> entries[] = {
        {"[Content_Types].xml", &types}, {"_rels/.rels", &rels}, {"3D/3dmodel.model", &model}};
    for (const auto& [name, text] : entries) {
        // The final 0 leaves the buffer with the caller. libzip reads it only in zip_close, so all
        // three strings must stay alive until then.
        zip_source_t* source = zip_source_buffer(archive, text->data(), text->size(), 0);
        if (source == nullptr || zip_file_add(archive, name, source, ZIP_FL_OVERWRITE) < 0) {
            // A source belongs to the archive only after a successful add, so here it is still
            // ours to free; discarding then drops the archive without writing it.
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

} // namespace

int64_t write_torus_mesh(const std::string& path, int64_t facets, MeshKind kind) {
    const Mesh m = torus(facets);
    const auto written = static_cast<int64_t>(m.corners.size() / 3);
    // libzip opens the path itself, so this kind returns before the stream below is created. The
    // temporary XML string lives until write_3mf has returned.
    if (kind == MeshKind::three_mf) return write_3mf(path, model_xml(m)) ? written : 0;
    const std::string bytes = kind == MeshKind::obj ? obj_text(m) : ply_bytes(m);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out ? written : 0;
}

} // namespace bench
