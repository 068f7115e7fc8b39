// The floor of the cli_status_process row: the least a program does that answers from one data
// file. Built by the same compiler with the same flags as tovikka-cli and linked the same way
// (dynamically, against the C library and the C++ runtime), it opens and reads the file named on
// its command line and prints one line: the file's entry count.
//   status_floor FILE
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <iostream>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  unsigned char bytes[4 + 4 * 2000];
  const ssize_t got = ::read(fd, bytes, sizeof bytes);
  ::close(fd);
  if (got < 4) return 1;
  const std::uint32_t count =
      bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  std::cout << count << '\n';
  return 0;
}
