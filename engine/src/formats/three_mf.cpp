// 3MF: a zip archive whose start part (named by _rels/.rels) is an XML model
// of objects and a build. Each model part is streamed through expat, its
// meshes kept in the object's own coordinates; the build's items are then
// put together: every item's object with its components, each under the
// transforms on its way, in millimetres. Parts named by the production
// extension's "path" attributes are read the same way.
#include "readers.h"
#include "store.h"
#include "three_mf_model.h"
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
            three_mf::PartReader reader(model, static_cast<int>(k), parts[k]);
            const std::string failure = archive.stream(
                *entry, [&](const char* p, std::size_t n) { return reader.feed(p, n, false); });
            if (!reader.error().empty()) return broken(reader.error());
            if (!failure.empty()) return broken(failure);
            if (!reader.feed(nullptr, 0, true)) return broken(reader.error());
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
