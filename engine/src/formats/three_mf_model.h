// The XML of 3MF model parts, and the build they describe put together.
#pragma once

#include "mesh.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef struct XML_ParserStruct* XML_Parser;

namespace engine::formats::three_mf {

// m00 m01 m02 m10 m11 m12 m20 m21 m22 m30 m31 m32: a point (x, y, z) goes to
// (x m00 + y m10 + z m20 + m30, x m01 + ..., x m02 + ...).
using Matrix = std::array<double, 12>;
inline constexpr Matrix kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

// A build item or a component: an object, in a part, under a transform.
struct Reference {
    std::string part; // the part of the object; its own part's name when no path names one
    int64_t object = 0;
    Matrix transform = kIdentity;
    std::string where; // part and line, for messages
};

struct Object {
    std::string part;
    int64_t id = 0;
    std::size_t first_vertex = 0, vertices = 0;    // in Model::xyz, three floats a vertex
    std::size_t first_triangle = 0, triangles = 0; // in Model::corners, three a triangle
    std::vector<Reference> components;
};

struct Model {
    std::vector<float> xyz;        // each object's vertices in its own coordinates
    std::vector<uint32_t> corners; // each object's triangles, on its own vertices
    std::vector<Object> objects;
    std::vector<Reference> items;         // of the start part's build
    std::vector<std::string> named_parts; // parts that paths name
    double millimetres_per_unit = 1;      // from the start part's unit
};

// The attributes of a vertex (x, y, z) and of a triangle (v1, v2, v3): the
// values, or what is wrong with them.
const char* vertex_from(const char** attributes, float v[3]);
const char* triangle_from(const char** attributes, uint32_t v[3]);

// A run of a part's text, the inside of a <vertices> or <triangles> element,
// read on its own (three_mf_runs.h).
struct Run {
    bool triangles = false;
    std::size_t begin = 0, end = 0; // from the end of its start tag to its end tag
    std::vector<float> xyz;         // of a vertices run
    std::vector<uint32_t> corners;  // of a triangles run
    uint32_t most = 0;              // the largest corner + 1
};

// Reads one part into the model, a piece of its text at a time.
class PartReader {
  public:
    PartReader(Model& model, int index, std::string name);
    ~PartReader();
    PartReader(const PartReader&) = delete;
    PartReader& operator=(const PartReader&) = delete;

    // False once the part is found wrong (error() says what and where).
    bool feed(const char* text, std::size_t size, bool last);
    const std::string& error() const { return error_; }

    // Runs read already, in the order of the text; the text fed leaves out
    // each run's inside. A run that does not fit its object stops the reading
    // (run_failed), and the part is read again as a whole.
    void use_runs(const std::vector<Run>* runs);
    bool run_failed() const { return run_failed_; }
    bool took_every_run() const { return runs_ == nullptr || next_run_ == runs_->size(); }

    // For the expat handlers.
    void start(const char* name, const char** attributes);
    void end();

  private:
    enum class Where {
        other,
        model,
        resources,
        object,
        mesh,
        vertices,
        triangles,
        components,
        build
    };
    void fail(const std::string& what);
    std::string here() const;
    bool read_matrix(const char* text, Matrix& m);
    void reference(const char** attributes, std::vector<Reference>& to);
    void take_run(bool triangles);

    Model& model_;
    int index_;
    std::string name_;
    XML_Parser parser_ = nullptr;
    std::vector<Where> open_;
    Object* object_ = nullptr; // the object being read
    std::string error_;
    const std::vector<Run>* runs_ = nullptr;
    std::size_t next_run_ = 0, skipped_ = 0; // the next run, and the bytes of those taken
    bool run_failed_ = false;
};

// The build put together into `out`, in millimetres.
ReadResult build(const Model& model, Mesh& out);

} // namespace engine::formats::three_mf
