/*
 * Checks the byte layout of a BSTR: a four-byte length stored lowest byte first, the content, then
 * two NUL bytes. The tests allocate a text, hand it to expect_layout, which checks the prefix and
 * content against the expected string, and then free it. Refused lengths and null arguments are
 * covered separately.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <kelvra/platform.h>
#include <string>

namespace {

// The length prefix as the layout defines it, read byte by byte.
uint32_t stored_length(BSTR text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text) - 4;
    // 70000 is 0x11170, so its bytes read 0x70, 0x11, 0x01 and 0x00 from the lowest up.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void expect_layout(BSTR text, const std::string& content) {
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(stored_length(text), content.size());
    EXPECT_EQ(SysStringByteLen(text), content.size());
    EXPECT_EQ(std::string(text, content.size()), content);
    EXPECT_EQ(text[content.size()], '\0');
    EXPECT_EQ(text[content.size() + 1], '\0');
}

TEST(Bstr, KeepsBytesBetweenLengthAndTwoNuls) {
    const std::string cases[] = {
        "",
        "2.0",
        std::string("a\0b", 3),        // NUL bytes are content, not an end
        "stl_models/sch\xC3\xB6n.stl", // UTF-8 passes through as bytes
        std::string(70000, 'x'),       // length bytes beyond the lowest
    };
    for (const std::string& content : cases) {
        SCOPED_TRACE(content.size());
        BSTR text = SysAllocStringByteLen(content.data(), uint32_t(content.size()));
        expect_layout(text, content);
        SysFreeString(text);
    }
}

TEST(Bstr, NullBytesGiveZeroedContent) {
    BSTR text = SysAllocStringByteLen(nullptr, 4096);
    expect_layout(text, std::string(4096, '\0'));
    SysFreeString(text);
}

TEST(Bstr, TextsAreIndependent) {
    BSTR a = SysAllocStringByteLen("2.0", 3);
    BSTR b = SysAllocStringByteLen("2.0", 3);
    ASSERT_NE(a, b);
    // Freeing one of two equal texts must leave the other intact.
    SysFreeString(a);
    expect_layout(b, "2.0");
    SysFreeString(b);
}

TEST(Bstr, LengthsNear4GiBFailCleanly) {
    const char small[8] = "abcdefg"; // must not be read past its end
    // Prefix and terminator add 6 bytes, so in 32 bits 0xFFFFFFFA + 6 wraps to 0 and 0xFFFFFFFF +
    // 6 to 5.
    for (uint32_t length : {0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFBu, 0xFFFFFFFAu}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(SysAllocStringByteLen(nullptr, length), nullptr);
        EXPECT_EQ(SysAllocStringByteLen(small, length), nullptr);
    }
}

TEST(Bstr, NullIsAnEmptyText) {
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr);
}

} // namespace
