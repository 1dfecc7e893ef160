/*
 * Builds the JSON by appending to strings, with no tree of values in between. Floating-point
 * figures go through number(), alone or by way of triple(), and free text goes through
 * json_string(), which asks utf8_length() about each position, so that a stray byte in a file name
 * cannot spoil the object. The functions share no state and print nothing; each returns text
 * without a closing newline, which the caller adds. The plain-text report uses verdict() too, so
 * both forms word a truncated file alike.
 */
#include "json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <report/mesh_report_text.h>
#include <report/section_text.h>

namespace kelvra_info {
namespace {

// The shortest text that reads back as the same value.
template <class T> std::string number(T value) {
    // JSON has no NaN or infinity, so either becomes null.
    if (!std::isfinite(value)) return "null";
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    // to_chars writes no closing zero, so the end pointer bounds the text. A double needs at most
    // 24 characters in this form, well within the buffer.
    return std::string(text, end);
}

template <class T> std::string triple(const T v[3]) {
    std::string out = "[";
    for (int a = 0; a < 3; ++a) out.append(a ? "," : "").append(number(v[a]));
    return out + "]";
}

// The length of the UTF-8 sequence at text[i], 0 when there is none.
std::size_t utf8_length(const std::string& text, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = at(i);
    std::size_t n;
    uint32_t code;
    if (c < 0x80) return 1;
    // 0xC0 and 0xC1 could only begin overlong forms, and bytes from 0xF5 up would pass U+10FFFF,
    // so neither is accepted as a first byte.
    if (c >= 0xC2 && c <= 0xDF)
        n = 2, code = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3, code = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4, code = c & 0x07;
    else
        return 0;
    // A sequence cut off by the end of the text is rejected before its missing bytes are looked
    // at.
    if (i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((at(i + k) & 0xC0) != 0x80) return 0;
        // Each following byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC,
        // the euro sign.
        code = code << 6 | (at(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((n == 3 && code < 0x800) || (n == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return n;
}

} // namespace

std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t n = utf8_length(text, i);
        if (n == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out.append(text, i, n);
        }
        i += n;
    }
    return out + "\"";
}

std::string verdict(const kelvra_mesh_report& r, const Truncation* truncated) {
    if (truncated == nullptr) return viewer::mesh_verdict(r);
    return "truncated: the file holds " + std::to_string(truncated->held) + " of the " +
           std::to_string(truncated->announced) + " facets its header announces; " +
           viewer::mesh_verdict(r);
}

std::string report_json(const std::string& file, const kelvra_mesh_report& r,
                        const Truncation* truncated, int32_t units) {
    std::string o = "{\"file\":" + json_string(file);
    // The value goes in as it stands, so callers pass finished JSON, with text already quoted. The
    // leading comma relies on "file" having been written first.
    auto field = [&](const char* name, const std::string& value) {
        o += ",\"";
        o += name;
        o += "\":" + value;
    };
    auto count = [&](const char* name, int64_t n) { field(name, std::to_string(n)); };
    count("facets", r.facets);
    count("vertices", r.vertices);
    count("nan_corners", r.nan_corners);
    count("nan_facets", r.nan_facets);
    if (r.has_box) {
        field("min", triple(r.min));
        field("max", triple(r.max));
        field("size", triple(r.size));
    } else {
        field("min", "null");
        field("max", "null");
        field("size", "null");
    }
    field("area", number(r.area));
    // Without the test for edges, a report with none would count as closed, since its counts of
    // bad edges are zero too.
    field("closed",
          r.edges > 0 && r.open_edges == 0 && r.non_manifold_edges == 0 ? "true" : "false");
    field("consistently_oriented", r.edges > 0 && r.inconsistent_edges == 0 ? "true" : "false");
    // A solid whose facets face inward has a negative sum. With -1000, volume is 1000,
    // volume_estimate keeps -1000 and inside_out is true.
    field("volume", r.solid ? number(std::abs(r.volume)) : "null");
    field("volume_missing", r.solid ? "null" : json_string(viewer::missing_volume_reason(r)));
    field("volume_estimate", number(r.volume));
    field("inside_out", r.solid && r.volume < 0 ? "true" : "false");
    field("center_of_volume", r.solid && r.volume != 0 ? triple(r.center) : "null");
    count("shells", r.shells);
    count("edges", r.edges);
    count("open_edges", r.open_edges);
    count("non_manifold_edges", r.non_manifold_edges);
    count("inconsistent_edges", r.inconsistent_edges);
    count("degenerate_facets", r.degenerate_facets);
    count("duplicate_facets", r.duplicate_facets);
    field("truncated", truncated == nullptr
                           ? "null"
                           : "{\"held\":" + std::to_string(truncated->held) +
                                 ",\"announced\":" + std::to_string(truncated->announced) + "}");
    field("verdict", json_string(verdict(r, truncated)));
    field("units", json_string(viewer::units_note(units)));
    // The brace must stay the last character: main() inserts the sections just before it.
    return o + "}";
}

std::string sections_json(const std::vector<MeasuredSection>& sections) {
    std::string o = "[";
    for (const MeasuredSection& m : sections) {
        const kelvra_section_figures& f = m.figures;
        // Only the opening bracket is there before the first object, so a longer text means that a
        // comma is due.
        o += o.size() > 1 ? "," : "";
        o += "{\"axis\":" + json_string(std::string(viewer::axis_name(m.axis)));
        o += ",\"at\":" + number(m.at);
        o += ",\"area\":" + number(f.area);
        o += ",\"perimeter\":" + number(f.perimeter);
        o += ",\"loops\":" + std::to_string(f.loops);
        o += ",\"open_chains\":" + std::to_string(f.open_chains);
        o += ",\"min\":" + (f.has_box ? triple(f.min) : std::string("null"));
        o += ",\"max\":" + (f.has_box ? triple(f.max) : std::string("null")) + "}";
    }
    return o + "]";
}

std::string error_json(const std::string& file, const std::string& message) {
    return "{\"file\":" + json_string(file) + ",\"error\":" + json_string(message) + "}";
}

} // namespace kelvra_info
