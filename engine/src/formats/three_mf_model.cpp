/*
 * Turns the XML text of 3MF model parts into one flat Model, then flattens its build into a Mesh.
 * Text enters through feed(); expat calls back into start() and end(), which keep a stack of open
 * elements and append points, corners, objects and references to the Model the parts share. Runs
 * of vertices or triangles read beforehand are spliced in by take_run(). After the parts are read,
 * build() indexes the objects by part and id, counts what each item brings in, refuses cycles and
 * oversized results, and then copies the geometry out through the composed transforms.
 */
#include "three_mf_model.h"

#include "store.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <expat.h>
#include <map>
#include <string_view>

namespace engine::formats::three_mf {

namespace {

// Names reach the handlers as namespace, '|', local name, because '|' is the separator given to
// XML_ParserCreateNS. Attributes without a prefix arrive as the bare name.
#define KELVRA_CORE_NS "http://schemas.microsoft.com/3dmanufacturing/core/2015/02|"
constexpr const char* kPathAttribute =
    "http://schemas.microsoft.com/3dmanufacturing/production/2015/06|path";

// The length leaves out the terminating zero but keeps the '|', so name + n is the local name. It
// is read only once the prefix has matched.
bool core(const char* name, const char* local) {
    constexpr std::size_t n = sizeof(KELVRA_CORE_NS) - 1;
    return std::strncmp(name, KELVRA_CORE_NS, n) == 0 && std::strcmp(name + n, local) == 0;
}

bool named(const char* attribute, char c) {
    return attribute[0] == c && attribute[1] == '\0';
}

// The whole text must be the number: from_chars skips no white space, so "1 " fails, as does a
// value beyond T's range or a minus sign when T is unsigned. A leading '+' is stepped over because
// from_chars does not take one.
template <class T> bool number(const char* text, T& out) {
    const char* end = text + std::strlen(text);
    if (text < end && *text == '+') ++text;
    const auto [stop, error] = std::from_chars(text, end, out);
    return error == std::errc() && stop == end;
}

// Both "/3D/a.model" and "3D/a.model" come out as "3D/a.model".
std::string part_name(std::string_view path) {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    return std::string(path);
}

// A unit's length in millimetres; 0 for a name 3MF does not know.
double millimetres(std::string_view unit) {
    static constexpr struct {
        std::string_view name;
        double mm;
    } units[] = {{"micron", 0.001}, {"millimeter", 1}, {"centimeter", 10},
                 {"inch", 25.4},    {"foot", 304.8},   {"meter", 1000}};
    for (const auto& u : units)
        if (unit == u.name) return u.mm;
    return 0;
}

} // namespace

// The parser keeps a plain pointer to this object as its user data, so the reader must stay at one
// address while it is fed.
PartReader::PartReader(Model& model, int index, std::string name)
    : model_(model), index_(index), name_(std::move(name)) {
    parser_ = XML_ParserCreateNS(nullptr, '|');
    if (parser_ == nullptr) throw std::bad_alloc();
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(
        parser_,
        [](void* self, const XML_Char* name, const XML_Char** atts) {
            static_cast<PartReader*>(self)->start(name, atts);
        },
        [](void* self, const XML_Char*) { static_cast<PartReader*>(self)->end(); });
}

PartReader::~PartReader() {
    XML_ParserFree(parser_);
}

std::string PartReader::here() const {
    return name_ + " line " + std::to_string(XML_GetCurrentLineNumber(parser_));
}

// The first message wins. Stopping the parser makes XML_Parse report an error, and feed() then
// keeps the message set here instead of expat's own about the stop.
void PartReader::fail(const std::string& what) {
    if (error_.empty()) error_ = here() + ": " + what;
    XML_StopParser(parser_, XML_FALSE);
}

// False means that reading has ended, either with error_ set or, after a run that did not fit,
// without a message. Empty text with `last` set is valid and closes the document.
bool PartReader::feed(const char* text, std::size_t size, bool last) {
    // expat takes an int's worth at a time.
    constexpr std::size_t kMost = std::size_t{1} << 28;
    // The pieces go in with `last` false, and the remainder below carries the caller's flag. 600
    // MiB goes in as 256, 256 and 88 MiB.
    for (; size > kMost; text += kMost, size -= kMost)
        if (!feed(text, kMost, false)) return false;
    if (!error_.empty()) return false;
    const bool parsed = XML_Parse(parser_, text, static_cast<int>(size),
                                  last ? XML_TRUE : XML_FALSE) != XML_STATUS_ERROR;
    // Leaves error_ empty: read_in_runs() takes the model back and reads the part again as a
    // whole, which finds the message.
    if (run_failed_) return false;
    if (!parsed && error_.empty())
        error_ = here() + ": " + XML_ErrorString(XML_GetErrorCode(parser_));
    if (last && error_.empty() && model_.objects.empty() && index_ == 0 && model_.items.empty())
        error_ = name_ + " holds no model";
    return error_.empty();
}

// Fails on fewer than twelve numbers, and on a thirteenth because text must then be at its end. On
// failure m may be partly overwritten.
bool PartReader::read_matrix(const char* text, Matrix& m) {
    const char* end = text + std::strlen(text);
    for (double& v : m) {
        while (text < end && (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r'))
            ++text;
        if (text < end && *text == '+') ++text;
        const auto [stop, error] = std::from_chars(text, end, v);
        // from_chars also reads "inf" and "nan", which would spread through each product of
        // transforms.
        if (error != std::errc() || !std::isfinite(v)) return false;
        text = stop;
    }
    while (text < end && (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')) ++text;
    return text == end;
}

// The part defaults to the one being read, and a path attribute replaces it whatever the attribute
// order. The position is stored as text because find() reports a missing object only in build(),
// when this parser is no longer at that place.
void PartReader::reference(const char** atts, std::vector<Reference>& to) {
    Reference& r = to.emplace_back();
    r.part = name_;
    r.where = here();
    bool has_object = false;
    for (int i = 0; atts[i]; i += 2) {
        const std::string_view a = atts[i];
        if (a == "objectid") {
            has_object = number(atts[i + 1], r.object);
        } else if (a == "transform") {
            if (!read_matrix(atts[i + 1], r.transform))
                return fail("a transform needs twelve numbers");
        } else if (a == kPathAttribute) {
            r.part = part_name(atts[i + 1]);
            // Names may repeat here; read_3mf() adds a part to its list once.
            if (r.part != name_) model_.named_parts.push_back(r.part);
        }
    }
    if (!has_object) fail("a reference without an objectid");
}

// The parent decides which children mean something. An unknown element stays Where::other, so what
// lies inside it is passed by, even if it bears a known name.
void PartReader::start(const char* name, const char** atts) {
    const Where parent = open_.empty() ? Where::other : open_.back();
    // Pushed first, so that the ends still match when a check below fails.
    open_.push_back(Where::other);
    // This reference into open_ holds for the rest of the call because nothing below pushes
    // another element.
    Where& here = open_.back();
    switch (parent) {
    case Where::vertices:
        if (core(name, "vertex")) {
            float v[3];
            if (const char* error = vertex_from(atts, v)) return fail(error);
            model_.xyz.insert(model_.xyz.end(), v, v + 3);
            ++object_->vertices;
        }
        break;
    case Where::triangles:
        if (core(name, "triangle")) {
            uint32_t v[3];
            if (const char* error = triangle_from(atts, v)) return fail(error);
            // Checked against the vertices met so far, so an object's vertices must come before
            // its triangles. The corners stay relative to the object; emit() adds the base.
            for (uint32_t c : v)
                if (c >= object_->vertices)
                    return fail("a triangle names vertex " + std::to_string(c) + ", but object " +
                                std::to_string(object_->id) + " has " +
                                std::to_string(object_->vertices) +
                                " vertices (they count from 0)");
            model_.corners.insert(model_.corners.end(), v, v + 3);
            ++object_->triangles;
        }
        break;
    case Where::mesh:
        if (core(name, "vertices")) here = Where::vertices;
        if (core(name, "triangles")) here = Where::triangles;
        if (here != Where::other) take_run(here == Where::triangles);
        break;
    case Where::components:
        if (core(name, "component")) reference(atts, object_->components);
        break;
    case Where::build:
        if (core(name, "item")) reference(atts, model_.items);
        break;
    case Where::object:
        if (core(name, "mesh")) here = Where::mesh;
        if (core(name, "components")) here = Where::components;
        break;
    case Where::resources:
        if (core(name, "object")) {
            here = Where::object;
            Object& o = model_.objects.emplace_back();
            o.part = name_;
            // The object's points and triangles follow from here without a gap, since it is closed
            // before the next one starts. Its first index and its counts are therefore enough to
            // find them.
            o.first_vertex = model_.xyz.size() / 3, o.first_triangle = model_.corners.size() / 3;
            bool has_id = false;
            for (int i = 0; atts[i]; i += 2)
                if (std::string_view(atts[i]) == "id") has_id = number(atts[i + 1], o.id);
            // Points into a vector that grows, so it holds only until the next object is added;
            // end() clears it before then.
            object_ = &o;
            if (!has_id) return fail("an object without an id");
        }
        break;
    case Where::model:
        if (core(name, "resources")) here = Where::resources;
        // Only the first part's build counts; the others supply objects.
        if (core(name, "build") && index_ == 0) here = Where::build;
        break;
    case Where::other:
        if (open_.size() == 1 && core(name, "model")) {
            here = Where::model;
            for (int i = 0; atts[i]; i += 2)
                if (std::string_view(atts[i]) == "unit" && index_ == 0) {
                    model_.millimetres_per_unit = millimetres(atts[i + 1]);
                    if (model_.millimetres_per_unit == 0)
                        return fail("unknown unit \"" + std::string(atts[i + 1]) + "\"");
                }
        } else if (open_.size() == 1) {
            return fail("the part is no 3MF model");
        }
        break;
    }
}

void PartReader::end() {
    if (open_.empty()) return;
    if (open_.back() == Where::object) object_ = nullptr;
    open_.pop_back();
}

const char* vertex_from(const char** atts, float v[3]) {
    v[0] = v[1] = v[2] = 0;
    // One bit an axis: x sets 1, y 2 and z 4, so 7 means all three were there.
    int seen = 0;
    for (int i = 0; atts[i]; i += 2)
        for (int axis = 0; axis < 3; ++axis)
            if (named(atts[i], static_cast<char>('x' + axis))) {
                if (!number(atts[i + 1], v[axis])) return "a vertex coordinate is no number";
                seen |= 1 << axis;
            }
    return seen == 7 ? nullptr : "a vertex needs x, y and z";
}

const char* triangle_from(const char** atts, uint32_t v[3]) {
    v[0] = v[1] = v[2] = 0;
    int seen = 0;
    for (int i = 0; atts[i]; i += 2)
        if (atts[i][0] == 'v' && atts[i][1] >= '1' && atts[i][1] <= '3' && !atts[i][2]) {
            const int k = atts[i][1] - '1';
            if (!number(atts[i + 1], v[k])) return "a triangle corner is no index";
            seen |= 1 << k;
        }
    return seen == 7 ? nullptr : "a triangle needs v1, v2 and v3";
}

void PartReader::use_runs(const std::vector<Run>* runs) {
    runs_ = runs, next_run_ = 0, skipped_ = 0;
}

// The text of a run read already was left out of what this parser is fed:
// the run is taken in where its start tag ends.
void PartReader::take_run(bool triangles) {
    if (runs_ == nullptr || next_run_ >= runs_->size()) return;
    const Run& run = (*runs_)[next_run_];
    // The parser counts only the bytes it was fed, so the skipped ones are added to get the place
    // in the full text. After a run from 1000 to 9000, an 11-byte tag at fed offset 1100 ends at
    // 1100 + 11 + 8000 = 9111.
    const auto at = static_cast<std::size_t>(XML_GetCurrentByteIndex(parser_)) +
                    static_cast<std::size_t>(XML_GetCurrentByteCount(parser_)) + skipped_;
    // A run that does not start right here is left waiting, and took_every_run() lets the caller
    // notice.
    if (at != run.begin || run.triangles != triangles) return;
    ++next_run_, skipped_ += run.end - run.begin;
    if (!triangles) {
        model_.xyz.insert(model_.xyz.end(), run.xyz.begin(), run.xyz.end());
        object_->vertices += run.xyz.size() / 3;
        return;
    }
    // A corner beyond the object's vertices is said with its line by the
    // reading of the whole part as a stream.
    if (run.most > object_->vertices) {
        run_failed_ = true;
        XML_StopParser(parser_, XML_FALSE);
        return;
    }
    model_.corners.insert(model_.corners.end(), run.corners.begin(), run.corners.end());
    object_->triangles += run.corners.size() / 3;
}

// ---- Putting the build together ----

namespace {

constexpr int kDeepest = 64;                     // components within components
constexpr int64_t kMostItems = int64_t{1} << 40; // counts saturate here

// Points are rows multiplied from the left, and the fourth row is the shift. With a doubling and b
// moving x by 10, x = 1 goes to 2 and then 12; the other order would give 22.
Matrix then(const Matrix& a, const Matrix& b) { // a, then b
    Matrix c;
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 3; ++col) {
            double v = r == 3 ? b[9 + col] : 0;
            for (int k = 0; k < 3; ++k) v += a[3 * r + k] * b[3 * k + col];
            c[3 * r + col] = v;
        }
    return c;
}

// Of the 3 by 3 part alone, as a shift cannot mirror.
double determinant(const Matrix& m) {
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}

struct Builder {
    const Model& model;
    // Keyed by part and id, since two parts may use the same id.
    std::map<std::pair<std::string, int64_t>, std::size_t> index;
    std::vector<int> state; // 0 not counted, 1 counting, 2 counted
    std::vector<int64_t> vertices, triangles;
    std::string error;

    const Object* find(const Reference& r) {
        const auto it = index.find({r.part, r.object});
        if (it == index.end()) {
            if (error.empty())
                error = r.where + ": object " + std::to_string(r.object) + " is not in " + r.part;
            return nullptr;
        }
        return &model.objects[it->second];
    }

    // What an object puts into the build, components included.
    bool count(const Object& o, int depth) {
        const std::size_t k = &o - model.objects.data();
        if (state[k] == 2) return true;
        if (state[k] == 1 || depth > kDeepest) {
            error = "object " + std::to_string(o.id) +
                    " contains itself, or components nest deeper than " + std::to_string(kDeepest);
            return false;
        }
        state[k] = 1;
        int64_t v = static_cast<int64_t>(o.vertices), t = static_cast<int64_t>(o.triangles);
        for (const Reference& c : o.components) {
            const Object* child = find(c);
            if (child == nullptr || !count(*child, depth + 1)) return false;
            const std::size_t ck = child - model.objects.data();
            // Nesting multiplies: forty levels that each hold the next one twice already give 2^40
            // copies. Saturating keeps the sum from overflowing, and build() refuses so large a
            // count.
            v = std::min(kMostItems, v + vertices[ck]), t = std::min(kMostItems, t + triangles[ck]);
        }
        vertices[k] = v, triangles[k] = t, state[k] = 2;
        return true;
    }

    // Needs a successful count() of the object first: that shows that each find() here succeeds
    // and that the recursion ends.
    void emit(const Object& o, const Matrix& m, Mesh& out) {
        // Taken before the points are added, so corner 0 of this copy is its first point. An
        // object used twice is written out twice.
        const auto base = static_cast<uint32_t>(out.xyz.size() / 3);
        const float* from = model.xyz.data() + 3 * o.first_vertex;
        for (std::size_t i = 0; i < o.vertices; ++i) {
            const double x = from[3 * i], y = from[3 * i + 1], z = from[3 * i + 2];
            for (int c = 0; c < 3; ++c)
                out.xyz.push_back(
                    static_cast<float>(x * m[c] + y * m[3 + c] + z * m[6 + c] + m[9 + c]));
        }
        // A mirroring transform turns the triangles inside out; their corners
        // are taken the other way round so that they face outward still.
        const bool mirrored = determinant(m) < 0;
        const uint32_t* corners = model.corners.data() + 3 * o.first_triangle;
        for (std::size_t t = 0; t < o.triangles; ++t) {
            const uint32_t* c = corners + 3 * t;
            out.corners.push_back(base + c[0]);
            out.corners.push_back(base + c[mirrored ? 2 : 1]);
            out.corners.push_back(base + c[mirrored ? 1 : 2]);
        }
        for (const Reference& r : o.components) emit(*find(r), then(r.transform, m), out);
    }
};

} // namespace

ReadResult build(const Model& model, Mesh& out) {
    Builder b{model,
              {},
              std::vector<int>(model.objects.size(), 0),
              std::vector<int64_t>(model.objects.size(), 0),
              std::vector<int64_t>(model.objects.size(), 0),
              {}};
    for (std::size_t k = 0; k < model.objects.size(); ++k)
        if (!b.index.emplace(std::pair{model.objects[k].part, model.objects[k].id}, k).second)
            return broken(model.objects[k].part + ": object " +
                          std::to_string(model.objects[k].id) + " is defined twice");
    int64_t vertices = 0, triangles = 0;
    for (const Reference& item : model.items) {
        const Object* o = b.find(item);
        // Objects that no item reaches are neither counted nor copied.
        if (o == nullptr || !b.count(*o, 0)) return broken(b.error);
        const std::size_t k = o - model.objects.data();
        vertices = std::min(kMostItems, vertices + b.vertices[k]);
        triangles = std::min(kMostItems, triangles + b.triangles[k]);
    }
    if (triangles == 0) return broken("the build holds no mesh");
    // The points, triangles and the store's records they become.
    if (vertices > INT32_MAX - 1 || triangles > INT32_MAX - 1 ||
        !fits_in_memory(static_cast<uint64_t>(vertices) * (12 + sizeof(PointRecord)) +
                        static_cast<uint64_t>(triangles) * (12 + sizeof(TriangleRecord))))
        return no_memory();
    // The counts are exact here, as saturated ones were refused above, so emit() appends without
    // reallocating.
    out.xyz.reserve(static_cast<std::size_t>(3 * vertices));
    out.corners.reserve(static_cast<std::size_t>(3 * triangles));
    const double mm = model.millimetres_per_unit;
    // Applied last, so shifts are scaled along with the points: in inches, an item moved by 2
    // lands at 50.8 mm.
    const Matrix unit = {mm, 0, 0, 0, mm, 0, 0, 0, mm, 0, 0, 0};
    for (const Reference& item : model.items)
        b.emit(*b.find(item), then(item.transform, unit), out);
    out.millimetres = true;
    return {};
}

} // namespace engine::formats::three_mf
