#include "sys/file_error.h"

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
  return "use";
}

std::string EscapeControlCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7f) {
      out += c;
      continue;
    }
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
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        out += "\\x";
        out += kHex[u >> 4];
        out += kHex[u & 0xf];
      }
    }
  }
  return out;
}

FileError::FileError(FileOperation operation, std::string devicePath, std::string hostPath,
                     int errorNumber)
    : FileError(operation, std::move(devicePath), std::move(hostPath), errorNumber,
                std::strerror(errorNumber)) {}

FileError::FileError(FileOperation operation, std::string devicePath, std::string hostPath,
                     int errorNumber, const std::string& reason)
    : std::runtime_error(BuildMessage(operation, devicePath, hostPath, reason)),
      operation_(operation),
      devicePath_(std::move(devicePath)),
      hostPath_(std::move(hostPath)),
      errorNumber_(errorNumber) {}

}  // namespace tovikka
