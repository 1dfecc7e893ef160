// One polygon mesh written in every format Kelvra reads and in the habits of
// the programs that write them, for the tests of the readers, kelvra-info,
// kelvra-render and the viewer.
#pragma once

#include "mesh_fixtures.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include <zip.h>

namespace writers {

using fixtures::Facets;
using fixtures::Vec;

struct PolyMesh {
    std::vector<Vec> vertices;
    std::vector<std::vector<uint32_t>> polygons; // 0-based, counter-clockwise seen from outside
};

// An L-shaped prism of height `h` on the L (0,0) (20,0) (20,10) (10,10) (10,20)
// (0,20), from `at`: two caps of six corners that are not convex, and six
// quads. Each cap starts at (20,0), from where a fan would leave the L: only
// a true cut of the polygon gives the right area. 12 vertices, 20 facets,
// area 1400, volume 3000 for h = 10.
inline PolyMesh l_prism(Vec at = {0, 0, 0}, float h = 10) {
    const float ring[6][2] = {{20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}, {0, 0}};
    PolyMesh m;
    for (float z : {0.0f, h})
        for (const auto& r : ring) m.vertices.push_back({at.x + r[0], at.y + r[1], at.z + z});
    m.polygons.push_back({5, 4, 3, 2, 1, 0});   // bottom, seen from below
    m.polygons.push_back({6, 7, 8, 9, 10, 11}); // top
    for (uint32_t a = 0; a < 6; ++a) {
        const uint32_t b = (a + 1) % 6;
        m.polygons.push_back({a, b, b + 6, a + 6});
    }
    return m;
}

// The same prism's facets, each cap cut as a fan from (0,0), which sees all of it.
inline Facets l_prism_facets(Vec at = {0, 0, 0}, float h = 10) {
    const PolyMesh m = l_prism(at, h);
    const auto& v = m.vertices;
    Facets f;
    for (uint32_t i : {4u, 3u, 2u, 1u}) f.push_back({v[5], v[i], v[i - 1]});
    for (uint32_t i : {0u, 1u, 2u, 3u}) f.push_back({v[11], v[6 + i], v[7 + i]});
    for (uint32_t a = 0; a < 6; ++a) {
        const uint32_t b = (a + 1) % 6;
        f.push_back({v[a], v[b], v[b + 6]});
        f.push_back({v[a], v[b + 6], v[a + 6]});
    }
    return f;
}

// The facets as triangles on shared vertices (corners at the same position
// are one), in the same order and turning the same way.
inline PolyMesh from_facets(const Facets& facets) {
    PolyMesh m;
    auto index = [&](const Vec& v) {
        for (std::size_t i = 0; i < m.vertices.size(); ++i)
            if (std::memcmp(&m.vertices[i], &v, sizeof v) == 0) return static_cast<uint32_t>(i);
        m.vertices.push_back(v);
        return static_cast<uint32_t>(m.vertices.size() - 1);
    };
    for (const auto& f : facets) m.polygons.push_back({index(f[0]), index(f[1]), index(f[2])});
    return m;
}

inline PolyMesh joined(PolyMesh a, const PolyMesh& b) {
    const auto base = static_cast<uint32_t>(a.vertices.size());
    a.vertices.insert(a.vertices.end(), b.vertices.begin(), b.vertices.end());
    for (auto p : b.polygons) {
        for (uint32_t& c : p) c += base;
        a.polygons.push_back(p);
    }
    return a;
}

inline std::string number(float v) {
    std::ostringstream s;
    s.precision(9);
    s << v;
    return s.str();
}

// ---- OBJ ----

enum class ObjHabit {
    plain,    // "v x y z", "f 1 2 3"
    negative, // corners counted back from the last vertex, each face after its vertices
    slashed,  // "f 1/1/1 2/2/1 ..." and "f 1//1 ...", with texture and normal records
    cluttered // comments, groups, materials, lines and points, CR LF, blank lines
};

inline std::string obj(const PolyMesh& m, ObjHabit habit = ObjHabit::plain) {
    std::string out;
    const char* eol = habit == ObjHabit::cluttered ? "\r\n" : "\n";
    if (habit == ObjHabit::cluttered)
        out += std::string("# made by hand") + eol + "mtllib parts.mtl" + eol + eol + "o part" +
               eol + "g side" + eol;
    if (habit == ObjHabit::negative) {
        // Each polygon's corners as fresh vertices just before it, named by
        // negative indices.
        for (const auto& p : m.polygons) {
            for (uint32_t c : p) {
                const Vec& v = m.vertices[c];
                out += "v " + number(v.x) + " " + number(v.y) + " " + number(v.z) + eol;
            }
            out += "f";
            for (std::size_t i = 0; i < p.size(); ++i)
                out.append(" ").append(
                    std::to_string(static_cast<long>(i) - static_cast<long>(p.size())));
            out += eol;
        }
        return out;
    }
    for (const Vec& v : m.vertices)
        out += (habit == ObjHabit::cluttered ? "  v\t" : "v ") + number(v.x) + " " + number(v.y) +
               " " + number(v.z) + (habit == ObjHabit::cluttered ? " 1.0" : "") + eol;
    if (habit == ObjHabit::slashed) out += std::string("vt 0 0") + eol + "vn 0 0 1" + eol;
    if (habit == ObjHabit::cluttered)
        out += std::string("vn 0 0 1") + eol + "usemtl red" + eol + "s 1" + eol + "l 1 2" + eol +
               "p 3" + eol + eol;
    for (std::size_t f = 0; f < m.polygons.size(); ++f) {
        out += "f";
        for (uint32_t c : m.polygons[f]) {
            out.append(" ").append(std::to_string(c + 1));
            if (habit == ObjHabit::slashed) out += f % 2 ? "//1" : "/1/1";
        }
        out += eol;
    }
    return out;
}

// ---- PLY ----

enum class PlyForm { ascii, little_endian, big_endian };

template <class T> void put(std::string& out, T v, bool big) {
    auto bits = std::bit_cast<std::conditional_t<sizeof(T) == 4, uint32_t, uint8_t>>(v);
    if (big && sizeof(T) == 4) bits = __builtin_bswap32(bits);
    out.append(reinterpret_cast<const char*>(&bits), sizeof bits);
}

// With a colour on every vertex and a flag on every face after the corners,
// properties a reader must pass by.
inline std::string ply(const PolyMesh& m, PlyForm form) {
    const char* format = form == PlyForm::ascii           ? "ascii"
                         : form == PlyForm::little_endian ? "binary_little_endian"
                                                          : "binary_big_endian";
    std::string out = std::string("ply\nformat ") + format + " 1.0\ncomment made by hand\n" +
                      "element vertex " + std::to_string(m.vertices.size()) + "\n" +
                      "property float x\nproperty float y\nproperty float z\n" +
                      "property uchar red\n" + "element face " + std::to_string(m.polygons.size()) +
                      "\n" +
                      "property list uchar int vertex_indices\nproperty uchar flags\nend_header\n";
    const bool big = form == PlyForm::big_endian;
    for (const Vec& v : m.vertices) {
        if (form == PlyForm::ascii) {
            out += number(v.x) + " " + number(v.y) + " " + number(v.z) + " 255\n";
        } else {
            put(out, v.x, big), put(out, v.y, big), put(out, v.z, big);
            put(out, uint8_t{255}, big);
        }
    }
    for (const auto& p : m.polygons) {
        if (form == PlyForm::ascii) {
            out += std::to_string(p.size());
            for (uint32_t c : p) out.append(" ").append(std::to_string(c));
            out += " 0\n";
        } else {
            put(out, static_cast<uint8_t>(p.size()), big);
            for (uint32_t c : p) put(out, static_cast<int32_t>(c), big);
            put(out, uint8_t{0}, big);
        }
    }
    return out;
}

// ---- OFF ----

// "OFF" plain, "COFF" with vertex colours, "NOFF" with normals; comments and
// a colour after each face's corners either way.
inline std::string off(const PolyMesh& m, const std::string& header = "OFF") {
    std::string out = header + "\n# made by hand\n" + std::to_string(m.vertices.size()) + " " +
                      std::to_string(m.polygons.size()) + " 0\n\n";
    for (const Vec& v : m.vertices) {
        out += number(v.x) + " " + number(v.y) + " " + number(v.z);
        if (header == "COFF") out += " 255 0 0 255";
        if (header == "NOFF") out += " 0 0 1";
        out += "\n";
    }
    for (const auto& p : m.polygons) {
        out += std::to_string(p.size());
        for (uint32_t c : p) out.append(" ").append(std::to_string(c));
        out += " 0.5 0.5 0.5\n";
    }
    return out;
}

// ---- 3MF ----

// A mesh object's XML.
inline std::string mf_object(int id, const PolyMesh& m) {
    std::string out = "<object id=\"" + std::to_string(id) + "\" type=\"model\"><mesh><vertices>\n";
    for (const Vec& v : m.vertices)
        out += "<vertex x=\"" + number(v.x) + "\" y=\"" + number(v.y) + "\" z=\"" + number(v.z) +
               "\"/>\n";
    out += "</vertices><triangles>\n";
    // 3MF holds triangles only: fans from each polygon's corner nearest the
    // L's inner corner (0, 0), which sees the whole of every polygon of the prism.
    for (const auto& p : m.polygons) {
        std::size_t first = 0;
        // A triangle keeps its corners as they are.
        for (std::size_t i = 1; p.size() > 3 && i < p.size(); ++i)
            if (m.vertices[p[i]].x + m.vertices[p[i]].y <
                m.vertices[p[first]].x + m.vertices[p[first]].y)
                first = i;
        for (std::size_t i = 1; i + 1 < p.size(); ++i)
            out += "<triangle v1=\"" + std::to_string(p[first]) + "\" v2=\"" +
                   std::to_string(p[(first + i) % p.size()]) + "\" v3=\"" +
                   std::to_string(p[(first + i + 1) % p.size()]) + "\"/>\n";
    }
    return out + "</triangles></mesh></object>\n";
}

inline std::string mf_model(const std::string& resources, const std::string& build,
                            const std::string& unit = "millimeter") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<model unit=\"" + unit +
           "\" xml:lang=\"en-US\" "
           "xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\">\n<resources>\n" +
           resources + "</resources>\n<build>\n" + build + "</build>\n</model>\n";
}

inline const char* kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Types "
    "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
    "Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default "
    "Extension=\"model\" ContentType=\"application/vnd.ms-package.3dmanufacturing-3dmodel+xml\"/>"
    "</Types>\n";

inline std::string mf_rels(const std::string& target = "/3D/3dmodel.model") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
           "Target=\"" +
           target +
           "\" Id=\"rel0\" "
           "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/>"
           "</Relationships>\n";
}

// A zip archive of the named entries, deflated, at `path`.
inline bool write_zip(const std::string& path,
                      const std::vector<std::pair<std::string, std::string>>& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) return false;
    for (const auto& [name, text] : entries) {
        zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
        if (source == nullptr ||
            zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

// A whole 3MF file around a model part.
inline bool write_3mf(const std::string& path, const std::string& model) {
    return write_zip(path, {{"[Content_Types].xml", kContentTypes},
                            {"_rels/.rels", mf_rels()},
                            {"3D/3dmodel.model", model}});
}

inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

} // namespace writers
