#include "sys/program_location.h"

#include <unistd.h>

#include <vector>

namespace tovikka {
namespace {

// Appends the components of `path` to `parts`, applying "." and "..".
void Walk(const std::string& path, std::vector<std::string>& parts) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
}

}  // namespace

std::string ProgramLocation() {
  // The link holds the path of the executable itself, symbolic links resolved, so a program
  // started through a link in another folder still finds the files installed beside it.
  std::vector<char> buffer(4096);
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return std::string();
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::string FolderBesideProgram(const std::string& executable, const std::string& relative) {
  if (executable.empty() || executable.front() != '/') return std::string();
  std::vector<std::string> parts;
  Walk(executable, parts);
  if (!parts.empty()) parts.pop_back();  // the executable's own name
  Walk(relative, parts);
  std::string folder;
  for (const std::string& part : parts) folder += "/" + part;
  return folder.empty() ? std::string("/") : folder;
}

}  // namespace tovikka
