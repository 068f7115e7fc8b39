/*
 * Turns a failed file operation into an exception whose text is one sentence: verb, path, reason.
 * Both constructors end in the one that takes a reason, which has BuildMessage compose the text
 * once. The path passes through EscapeControlCharacters, which asks Utf8SequenceAt at each
 * printable or non-ASCII byte how much it may copy unchanged.
 */
#include "sys/file_error.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace tovikka {
namespace {

std::string BuildMessage(FileOperation operation, const std::string& devicePath,
                         const std::string& hostPath, const std::string& reason) {
  const std::string& shown = hostPath.empty() ? devicePath : hostPath;
  return std::string("Could not ") + FileOperationVerb(operation) + " " +
         EscapeControlCharacters(shown) + ": " + reason + ".";
}

}  // namespace

const char* FileOperationVerb(FileOperation operation) {
  switch (operation) {
    case FileOperation::kOpen:
      return "open";
    case FileOperation::kSeek:
      return "position in";
    case FileOperation::kRead:
      return "read";
    case FileOperation::kWrite:
      return "write";
    case FileOperation::kClose:
      return "close";
    case FileOperation::kDelete:
      return "delete";
    case FileOperation::kLock:
      return "lock";
  }
  // Reached only by a value outside the enumerators; with no default label above, a compiler can
  // warn when a new operation lacks its verb.
  return "use";
}

// `at` must be less than text.size(), since the lead byte is read before any check of the length.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length;
  std::uint32_t point;
  // 0xc0 and 0xc1 are left out because they could only start over-long forms of ASCII.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    point = lead & 0x1fu;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    point = lead & 0x0fu;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    point = lead & 0x07u;
  } else {
    return 0;
  }
  // Checked before the loop, which would otherwise read past the end of a cut sequence.
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xc0) != 0x80) return 0;
    point = point << 6 | (byte(at + i) & 0x3fu);
  }
  // The smallest code point that needs this length: e0 80 af decodes to 0x2f, below 0x800, and is
  // refused as over-long.
  const std::uint32_t least = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0x80;
  if (point < least || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) return 0;
  return length;
}

std::string EscapeControlCharacters(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7f) {
      const std::size_t length = Utf8SequenceAt(text, at);
      if (length > 0) {
        out.append(text.substr(at, length));
        at += length;
        continue;
      }
    }
    // Only one byte is passed, so the next is judged afresh: a cut e2 82 comes out as \xe2\x82.
    ++at;
    switch (c) {
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\x";
        out += kHex[u >> 4];
        out += kHex[u & 0xf];
    }
  }
  return out;
}

FileError::FileError(FileOperation operation, std::string devicePath, std::string hostPath,
                     int errorNumber)
    : FileError(operation, std::move(devicePath), std::move(hostPath), errorNumber,
                std::strerror(errorNumber)) {}

// The base is initialised before the fields, so BuildMessage reads both paths before they are
// moved from.
FileError::FileError(FileOperation operation, std::string devicePath, std::string hostPath,
                     int errorNumber, const std::string& reason)
    : std::runtime_error(BuildMessage(operation, devicePath, hostPath, reason)),
      operation_(operation),
      devicePath_(std::move(devicePath)),
      hostPath_(std::move(hostPath)),
      errorNumber_(errorNumber) {}

}  // namespace tovikka
