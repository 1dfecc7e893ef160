/*
 * Tests how text is cut to fit a byte field of fixed size without splitting a UTF-8 sequence. The
 * first test takes the cutting rule alone, with valid and malformed bytes. The others copy text
 * into fields and read it back, checking the ending NUL, the zeroed rest and the smallest sizes.
 */
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <platform/text_field.h>
#include <string>

namespace {

using platform::utf8_prefix_length;

TEST(Utf8Prefix, NeverEndsInsideASequence) {
    struct Case {
        std::string text;
        std::size_t max, expected;
    };
    const std::string smile = "\xF0\x9F\x98\x80"; // four bytes
    // Limits count bytes. Two four-byte characters with a limit of 7 give 4, as the second does
    // not fit whole. A sequence cut short, E2 82 before "a", is one character of two bytes: limit
    // 1 gives 0, limit 2 gives 2. Some literals are split because a following "a" or "b" would be
    // read as part of the hex escape.
    const Case cases[] = {
        {"abc", 5, 3},
        {"abc", 3, 3},
        {"abcdef", 3, 3},
        {"abc", 0, 0},
        {"a\xC3\xA9", 2, 1},
        {"a\xC3\xA9", 3, 3}, // two bytes
        {"a\xE2\x82\xAC"
         "b",
         1, 1},
        {"a\xE2\x82\xAC"
         "b",
         2, 1},
        {"a\xE2\x82\xAC"
         "b",
         3, 1},
        {"a\xE2\x82\xAC"
         "b",
         4, 4}, // three bytes
        {smile, 1, 0},
        {smile, 3, 0},
        {smile, 4, 4},
        {smile + smile, 5, 4},
        {smile + smile, 7, 4},
        {smile + smile, 8, 8},
        // An invalid byte is a character of its own.
        {"\xFF\xFF"
         "a",
         1, 1},
        {"\xC0\x80", 1, 1},
        {"a\xF8\x80\x80\x80", 2, 2},
        // Continuation bytes without a lead stand alone too.
        {"a\x80\x80"
         "b",
         2, 2},
        {"a\x80\x80"
         "b",
         3, 3},
        // A lead keeps only the continuation bytes it announces...
        {"\xC3\xA9\xA9"
         "x",
         1, 0},
        {"\xC3\xA9\xA9"
         "x",
         2, 2},
        {"\xC3\xA9\xA9"
         "x",
         3, 3},
        // ...and a sequence cut short is still one character.
        {"\xE2\x82"
         "a",
         1, 0},
        {"\xE2\x82"
         "a",
         2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(c.text) << " max " << c.max);
        EXPECT_EQ(utf8_prefix_length(c.text, c.max), c.expected);
    }
}

// A 260-byte field filled with 0xAA first, so that unzeroed bytes show.
struct Field {
    char bytes[260];
    Field() { std::memset(bytes, 0xAA, sizeof bytes); }
    // True if every byte from i to the end is zero. With i at 259 this is just the last byte, the
    // ending NUL.
    bool zero_from(std::size_t i) const {
        return std::all_of(bytes + i, bytes + sizeof bytes, [](char b) { return b == 0; });
    }
};

TEST(TextField, HoldsAtMost259BytesAndZeroesTheRest) {
    struct Case {
        std::string text;
        std::size_t kept;
    };
    const Case cases[] = {
        {"stl_models/ship.stla", 20},
        {"", 0},
        {std::string(259, 'a'), 259},
        {std::string(300, 'a'), 259},
        {std::string(258, 'a') + "\xC3\xA9", 258}, // the sequence would end at 260
        {std::string(257, 'a') + "\xC3\xA9"
                                 "b",
         259}, // it ends at 259: kept
        {std::string(256, 'a') + "\xF0\x9F\x98\x80", 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        Field f;
        platform::copy_to_field(f.bytes, c.text);
        // The length is given, so this compares the stored bytes themselves and does not depend on
        // where a NUL stands.
        EXPECT_EQ(std::string(f.bytes, c.kept), c.text.substr(0, c.kept));
        EXPECT_TRUE(f.zero_from(c.kept));
        EXPECT_EQ(platform::field_text(f.bytes), c.text.substr(0, c.kept));
    }
}

TEST(TextField, TinyFields) {
    // One byte has room for the NUL only, so the field becomes an empty string.
    char one[1] = {'x'};
    platform::copy_to_field(one, "abc");
    EXPECT_EQ(one[0], '\0');
    char none = 'x';
    // With size 0 nothing may be written, not even the NUL, so the byte keeps its old value.
    platform::copy_to_field(&none, 0, "abc");
    EXPECT_EQ(none, 'x');
}

TEST(TextField, TextEndsAtFirstNulOrFieldEnd) {
    const char with_nul[8] = {'a', 'b', 'c', '\0', 'd', 'e', 'f', 'g'};
    EXPECT_EQ(platform::field_text(with_nul), "abc");
    // A field filled to its end has no NUL, so the array size must stop the reading after four
    // bytes.
    const char full[4] = {'w', 'x', 'y', 'z'};
    EXPECT_EQ(platform::field_text(full), "wxyz");
}

} // namespace
