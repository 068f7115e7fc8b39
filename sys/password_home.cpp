/*
 * Reads the real user's home folder from the password database, not from HOME.
 */
#include "sys/password_home.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace tovikka {

std::string PasswordHome() {
  std::vector<char> buffer(1024);
  passwd entry;
  passwd* found = nullptr;
  int error;
  // ERANGE means the entry outgrew the buffer; doubling stops at 1 MiB.
  while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) ==
             ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(2 * buffer.size());
  }
  // An unknown user gives error 0 with found null.
  if (error != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
    return std::string();
  }
  return found->pw_dir;
}

}  // namespace tovikka
