// JSON strings for the documents written without the JSON library (the streamed arrays of
// entries), with the bytes the library writes for the same string.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovikka {

// Appends `text` as a JSON string in double quotes: `"` and `\` get a backslash in front,
// backspace, form feed, line feed, carriage return and tab their short escapes (\b \f \n \r \t),
// the other bytes below 0x20 "\u00XX" with lower-case hex digits; every other byte, those of
// UTF-8 sequences too, goes as it is. Throws std::invalid_argument, appending nothing, when
// `text` is not valid UTF-8, which no JSON text may hold.
void AppendJsonString(std::string& out, std::string_view text);

// The same string written at `at`, which has room for JsonStringMaxBytes(text.size()); returns
// its end. Throws as AppendJsonString does, having written who knows what there.
constexpr std::size_t JsonStringMaxBytes(std::size_t textSize) { return 2 + 6 * textSize; }
char* WriteJsonString(char* at, std::string_view text);

}  // namespace tovikka
