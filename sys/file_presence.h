// Whether a regular file is at a path, asked again and again (the tap sound, at every tap).
//
// The file found last time is still there while it keeps a link: one fstat of a descriptor kept
// for it (O_PATH, which opens nothing for reading), no walk along the path. A file removed or
// renamed over is looked for along its path afresh. A symbolic link is looked at along its path
// every time, since removing the link leaves its target in place.
#pragma once

#include <string>
#include <utility>

namespace tovikka {

class FilePresence {
 public:
  explicit FilePresence(std::string path) : path_(std::move(path)) {}
  FilePresence(const FilePresence&) = delete;
  FilePresence& operator=(const FilePresence&) = delete;
  ~FilePresence();

  const std::string& path() const { return path_; }
  bool RegularFileThere();

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace tovikka
