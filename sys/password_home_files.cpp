// PasswordHome for a statically linked program: the user's line of /etc/passwd, parsed by
// fgetpwent_r (which reads a stream and needs no name-service module). A user known only to a
// network directory has no home here; such a user's sessions set HOME.
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "sys/password_home.h"

namespace tovikka {

std::string PasswordHome() {
  std::FILE* file = std::fopen("/etc/passwd", "re");
  if (file == nullptr) return std::string();
  const uid_t uid = ::getuid();
  std::vector<char> buffer(4096);
  std::string home;
  for (;;) {
    passwd entry;
    passwd* found = nullptr;
    const int error = ::fgetpwent_r(file, &entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(2 * buffer.size());  // the line is read again with the larger buffer
      continue;
    }
    if (error != 0 || found == nullptr) break;
    if (found->pw_uid == uid) {
      if (found->pw_dir != nullptr && found->pw_dir[0] == '/') home = found->pw_dir;
      break;
    }
  }
  std::fclose(file);
  return home;
}

}  // namespace tovikka
