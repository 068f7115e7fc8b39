// The one failure that crosses module boundaries: a file operation that did not succeed.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tovikka {

enum class FileOperation { kOpen, kSeek, kRead, kWrite, kClose, kDelete, kLock };

// The reason of a failure that no error number names: a FIFO, socket, device or symbolic link
// stands where a file of the data folder belongs (errorNumber() is 0 then).
inline constexpr const char* kNotRegularFile = "not a regular file";

// Thrown by every file operation of the platform. The framework's command dispatcher (and the
// CLI's top level) is the only place that catches it; it shows Message() to the user.
class FileError : public std::runtime_error {
 public:
  FileError(FileOperation operation, std::string devicePath, std::string hostPath, int errorNumber);
  // The same, with a reason of the program's own instead of the errno text ("the data folder is
  // in use by another program").
  FileError(FileOperation operation, std::string devicePath, std::string hostPath, int errorNumber,
            const std::string& reason);

  FileOperation operation() const { return operation_; }
  const std::string& devicePath() const { return devicePath_; }
  // Empty when the device path has no place on this machine.
  const std::string& hostPath() const { return hostPath_; }
  int errorNumber() const { return errorNumber_; }

  // "Could not write /home/ana/.local/share/tovikka/DPees.rvk: No space left on device."
  // Always one line: control characters of the path are shown escaped.
  std::string Message() const { return what(); }

 private:
  FileOperation operation_;
  std::string devicePath_;
  std::string hostPath_;
  int errorNumber_;
};

const char* FileOperationVerb(FileOperation operation);

// `text` with every control character written as an escape ("\n", "\t", "\r", else "\x1b"), so
// a folder name holding a line feed cannot make one report read as two; so is every byte that is
// not part of a valid UTF-8 sequence ("\xff"), so a message is always valid UTF-8.
std::string EscapeControlCharacters(std::string_view text);

// The length of the valid UTF-8 sequence that starts at `text[at]` (1 for ASCII), or 0 when the
// byte there starts none (a stray continuation byte, an over-long form, a surrogate, a code
// point beyond U+10FFFF, or a cut sequence).
std::size_t Utf8SequenceAt(std::string_view text, std::size_t at);

}  // namespace tovikka
