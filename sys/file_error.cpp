#include "sys/file_error.h"

#include <cstring>
#include <utility>

namespace tovikka {
namespace {

std::string BuildMessage(FileOperation operation, const std::string& devicePath,
                         const std::string& hostPath, int errorNumber) {
  const std::string& shown = hostPath.empty() ? devicePath : hostPath;
  return std::string("Could not ") + FileOperationVerb(operation) + " " + shown + ": " +
         std::strerror(errorNumber) + ".";
}

}  // namespace

const char* FileOperationVerb(FileOperation operation) {
  switch (operation) {
    case FileOperation::kOpen: return "open";
    case FileOperation::kSeek: return "position in";
    case FileOperation::kRead: return "read";
    case FileOperation::kWrite: return "write";
    case FileOperation::kClose: return "close";
    case FileOperation::kDelete: return "delete";
  }
  return "use";
}

FileError::FileError(FileOperation operation, std::string devicePath, std::string hostPath,
                     int errorNumber)
    : std::runtime_error(BuildMessage(operation, devicePath, hostPath, errorNumber)),
      operation_(operation),
      devicePath_(std::move(devicePath)),
      hostPath_(std::move(hostPath)),
      errorNumber_(errorNumber) {}

}  // namespace tovikka
