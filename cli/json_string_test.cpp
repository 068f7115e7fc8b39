#include "cli/json_string.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace tovikka {
namespace {

// What the JSON library writes for `text` (the documents' other strings go through it).
std::string LibraryString(const std::string& text) { return nlohmann::ordered_json(text).dump(); }

struct Case {
  std::string text;
  std::string json;  // empty: refused, not valid UTF-8
};

TEST(AppendJsonStringTest, WritesTheBytesOfTheJsonLibrary) {
  const Case cases[] = {
      {"", R"("")"},
      {"Feed at 8:47 Dec 25, 2026 ", R"("Feed at 8:47 Dec 25, 2026 ")"},
      {"a\"b\\c/d", R"("a\"b\\c/d")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"\x7f", "\"\x7f\""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf",
       "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf\""},
      // Specials beyond the first eight bytes, and in the bytes after the last whole eight.
      {"0123456789abcdef\"", R"("0123456789abcdef\"")"},
      {"01234567\n89", R"("01234567\n89")"},
      {"0123456789abcde\xc3\xa9", "\"0123456789abcde\xc3\xa9\""},
      // Not UTF-8: a stray continuation byte, over-long forms, a surrogate, beyond U+10FFFF,
      // sequences cut short (also by the end), bytes that never occur.
      {"abc\x80", ""},
      {"\xc0\xaf", ""},
      {"\xe0\x80\xaf", ""},
      {"\xf0\x8f\xbf\xbf", ""},
      {"\xed\xa0\x80", ""},
      {"\xf4\x90\x80\x80", ""},
      {"\xe2\x82", ""},
      {"\xe2\x82x", ""},
      {"0123456789\xf0\x9f\x98", ""},
      {"\xfe\xff", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    std::string out = "[";
    if (c.json.empty()) {
      EXPECT_THROW(AppendJsonString(out, c.text), std::invalid_argument);
      EXPECT_EQ(out, "[");
      EXPECT_THROW(LibraryString(c.text), nlohmann::json::type_error);
      continue;
    }
    AppendJsonString(out, c.text);
    EXPECT_EQ(out, "[" + c.json);
    EXPECT_EQ(c.json, LibraryString(c.text));
  }
}

// Every byte that needs care, at every place of a text as long as three blocks of eight.
TEST(AppendJsonStringTest, FindsASpecialByteWhereverItStands) {
  const std::string specials[] = {"\"", "\\", "\n", "\x01", "\x1f", "\xc3\xa9", "\x80"};
  for (const std::string& special : specials) {
    for (std::size_t at = 0; at < 24; ++at) {
      std::string text(24, 'a');
      text.replace(at, 1, special);
      SCOPED_TRACE(::testing::PrintToString(text));
      std::string out;
      if (special == "\x80") {
        EXPECT_THROW(AppendJsonString(out, text), std::invalid_argument);
      } else {
        AppendJsonString(out, text);
        EXPECT_EQ(out, LibraryString(text));
      }
    }
  }
}

}  // namespace
}  // namespace tovikka
