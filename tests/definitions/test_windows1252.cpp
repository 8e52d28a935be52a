// The code page of the log files and of users' older definitions files, and
// the test that tells UTF-8 from it.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "definitions/TextEncoding.h"
#include "definitions/Windows1252.h"

namespace {

TEST(Windows1252, BytesBecomeTheirCharacters)
{
    EXPECT_EQ(Windows1252ToUnicode(0xB0), U'\u00B0');  // the degree sign
    EXPECT_EQ(Windows1252ToUnicode(0x80), U'\u20AC');
    EXPECT_EQ(Windows1252ToUnicode(0x81), U'\u0081');  // undefined: the C1 control
    EXPECT_EQ(Windows1252ToUtf8("25\xB0"
                                "C \x93x\x94"),
              "25\xC2\xB0"
              "C \xE2\x80\x9Cx\xE2\x80\x9D");
}

TEST(TextEncoding, TellsUtf8FromOtherBytes)
{
    const std::pair<const char*, bool> cases[] = {
        {"plain", true},          {"\xC2\xB0", true},      {"\xE2\x82\xAC", true}, {"\xF0\x9F\x9A\x97", true},
        {"\xB0", false},          {"\xC2", false},         {"\xC0\xB0", false},    {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false}, {"\xE2\x82", false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(IsUtf8(text), valid) << text;
}

TEST(Windows1252, WideTextBecomesTheCodePage)
{
    struct Case {
        std::u16string wide;
        std::string ansi;
    };
    const Case cases[] = {
        {u"Engine Speed \"x\"", "Engine Speed \"x\""},  // nothing is escaped
        {u"°C", "\xB0" "C"},
        {u"ÿ", "\xFF"},
        {u"€‰", "\x80\x89"},
        {u"\u0081", "\x81"},  // undefined in the code page: kept as its byte
        {u"Ω", "?"},
        {u"\U0001F600x", "?x"},  // one character, one '?'
        {u"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf16ToWindows1252(c.wide), c.ansi);
}

}  // namespace
