// 3MF: a zip archive whose start part (named by _rels/.rels) is an XML model
// of objects and a build. Each model part is streamed through expat, its
// meshes kept in the object's own coordinates; the build's items are then
// put together: every item's object with its components, each under the
// transforms on its way, in millimetres. Parts named by the production
// extension's "path" attributes are read the same way.
#include "readers.h"
#include "store.h"
#include "three_mf_model.h"
#include "three_mf_runs.h"
#include "zip_archive.h"

#include <expat.h>
#include <new>

namespace engine::formats {

namespace {

constexpr const char* kRelationships =
    "http://schemas.openxmlformats.org/package/2006/relationships|Relationship";
constexpr std::string_view kModelRelation =
    "http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel";

// The start part that _rels/.rels names, or the usual name.
std::string start_part(ZipArchive& archive) {
    std::string fallback = "3D/3dmodel.model";
    const std::optional<uint64_t> rels = archive.find("_rels/.rels");
    if (!rels) return fallback;
    std::string error;
    const std::optional<std::string> text = archive.read_small(*rels, 1 << 20, error);
    if (!text) return fallback;
    struct Found {
        std::string target;
    } found;
    XML_Parser parser = XML_ParserCreateNS(nullptr, '|');
    if (parser == nullptr) return fallback;
    XML_SetUserData(parser, &found);
    XML_SetStartElementHandler(parser, [](void* data, const XML_Char* name, const XML_Char** atts) {
        auto& f = *static_cast<Found*>(data);
        if (std::string_view(name) != kRelationships || !f.target.empty()) return;
        std::string_view type, target;
        for (int i = 0; atts[i]; i += 2) {
            if (std::string_view(atts[i]) == "Type") type = atts[i + 1];
            if (std::string_view(atts[i]) == "Target") target = atts[i + 1];
        }
        if (type == kModelRelation) f.target = target;
    });
    XML_Parse(parser, text->data(), static_cast<int>(text->size()), XML_TRUE);
    XML_ParserFree(parser);
    return found.target.empty() ? fallback : found.target;
}

// A part this large is inflated whole, and its long runs of vertices and
// triangles read on every core.
constexpr uint64_t kWholeFrom = uint64_t{4} << 20;

// What reading a part adds to the model, to be taken back.
struct Mark {
    std::size_t xyz, corners, objects, items, named;
};

Mark mark(const three_mf::Model& m) {
    return {m.xyz.size(), m.corners.size(), m.objects.size(), m.items.size(), m.named_parts.size()};
}

void take_back(three_mf::Model& m, const Mark& to) {
    m.xyz.resize(to.xyz), m.corners.resize(to.corners), m.objects.resize(to.objects);
    m.items.resize(to.items), m.named_parts.resize(to.named);
}

// The part's text read with its runs on every core; false, with the model
// as it was, when the text cannot be cut or the reading fails (the part is
// then read as a whole, which says what and where).
bool read_in_runs(const std::string& text, three_mf::Model& model, int index,
                  const std::string& name) {
    std::vector<three_mf::Run> runs;
    if (!three_mf::read_runs(text.data(), text.size(), runs) || runs.empty()) return false;
    const Mark before = mark(model);
    three_mf::PartReader reader(model, index, name);
    reader.use_runs(&runs);
    bool read = true;
    std::size_t at = 0;
    for (const three_mf::Run& run : runs) {
        read = read && reader.feed(text.data() + at, run.begin - at, false);
        at = run.end;
    }
    read = read && reader.feed(text.data() + at, text.size() - at, true);
    if (read && reader.took_every_run()) return true;
    take_back(model, before);
    return false;
}

} // namespace

ReadResult read_3mf(const char* data, std::size_t size, Mesh& out) {
    try {
        ZipArchive archive;
        if (std::optional<std::string> reason = archive.open(data, size))
            return broken("not a zip archive libzip can read: " + *reason);
        three_mf::Model model;
        std::vector<std::string> parts{start_part(archive)};
        for (std::size_t k = 0; k < parts.size(); ++k) {
            const std::optional<uint64_t> entry = archive.find(parts[k]);
            if (!entry)
                return broken(k == 0 ? "the archive holds no 3D model (" + parts[k] + ")"
                                     : "the archive lacks the part " + parts[k] +
                                           " that the model names");
            const int index = static_cast<int>(k);
            if (archive.inflated_size(*entry) >= kWholeFrom) {
                std::string failure;
                const std::optional<std::string> text =
                    archive.read_small(*entry, SIZE_MAX, failure);
                if (!text) return broken(failure);
                if (!read_in_runs(*text, model, index, parts[k])) {
                    three_mf::PartReader reader(model, index, parts[k]);
                    if (!reader.feed(text->data(), text->size(), true))
                        return broken(reader.error());
                }
            } else {
                three_mf::PartReader reader(model, index, parts[k]);
                const std::string failure = archive.stream(
                    *entry, [&](const char* p, std::size_t n) { return reader.feed(p, n, false); });
                if (!reader.error().empty()) return broken(reader.error());
                if (!failure.empty()) return broken(failure);
                if (!reader.feed(nullptr, 0, true)) return broken(reader.error());
            }
            // Parts the ones read so far name, each once.
            for (const std::string& named : model.named_parts)
                if (std::find(parts.begin(), parts.end(), named) == parts.end())
                    parts.push_back(named);
        }
        return three_mf::build(model, out);
    } catch (const std::bad_alloc&) {
        return no_memory();
    }
}

} // namespace engine::formats
