/*
 * Runs OpenRegularFile against a table of things that can stand at a path: nothing, a FIFO, a
 * socket, a folder, links and devices. For each row a small function builds the scene in a
 * temporary folder, the file is opened under the row's flags and rule, and the result is compared
 * with the expected outcome. Afterwards the neighbour "outside" is examined, because an open that
 * went through a link would show there and not in the returned descriptor.
 */
#include "sys/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "testing/test_environment.h"

namespace tovikka {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, as an empty file does.
std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Binding is what creates the socket's file, so nothing has to listen on it. A failed ASSERT
// leaves only this helper, and the row that called it goes on.
void MakeSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // Strictly less, so that the terminating zero written by strcpy fits too; a very long temporary
  // folder path fails here.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);  // the socket file stays
}

// Each row puts something at "file" (beside it, "outside" holds a link's target with the bytes
// "keep") and opens it; the open must come back at once with a regular file or say why not, and
// never change or create anything outside.
TEST(RegularFileTest, OnlyARegularFileOpensAndNothingElseIsTouched) {
  // kNotRegular expects error 0, which tells a file of the wrong type from a failure with an errno
  // (kErrno).
  enum Outcome { kOpens, kNotRegular, kErrno };
  struct Case {
    const char* name;
    std::function<void(const std::string& file, const std::string& outside)> make;
    int flags;
    WhenMissing missing;
    PathRule rule;
    Outcome outcome;
    int error;  // for kErrno
    // The target's bytes afterwards; nullptr: it must not exist; "/": it is still a folder.
    const char* outsideAfter;
  };
  const auto nothing = [](const std::string&, const std::string&) {};
  const auto fifo = [](const std::string& file, const std::string&) {
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
  };
  // The temporary stream is closed at the end of its statement, so "keep" is on disk before the
  // link is made.
  const auto linkOut = [](const std::string& file, const std::string& outside) {
    std::ofstream(outside) << "keep";
    fs::create_symlink(outside, file);
  };
  // The target is left unmade, so an "outside" that exists later was created through the link.
  const auto dangling = [](const std::string& file, const std::string& outside) {
    fs::create_symlink(outside, file);
  };
  const auto linkTo = [](const char* target) {
    return
        [target](const std::string& file, const std::string&) { fs::create_symlink(target, file); };
  };
  const auto folder = [](const std::string& file, const std::string&) {
    fs::create_directory(file);
  };
  const auto linkToFolder = [](const std::string& file, const std::string& outside) {
    fs::create_directory(outside);
    fs::create_symlink(outside, file);
  };
  const auto socket = [](const std::string& file, const std::string&) { MakeSocket(file); };
  constexpr auto kCreate = WhenMissing::kCreate;
  constexpr auto kFail = WhenMissing::kFail;
  constexpr auto kOwn = PathRule::kRegularFileNoLink;
  constexpr auto kUser = PathRule::kRegularFile;
  constexpr auto kAny = PathRule::kAnyFile;
  // The rule decides what a dangling link does. Under kOwn, O_NOFOLLOW fails with ELOOP, not
  // ENOENT, so creation is never tried, and lstat finds a link: error 0. Under kUser the first
  // open gives ENOENT, and the second, with O_CREAT, makes an empty "outside".
  const Case cases[] = {
      {"missing, created", nothing, O_WRONLY, kCreate, kOwn, kOpens, 0, nullptr},
      {"missing, not created", nothing, O_RDONLY, kFail, kOwn, kErrno, ENOENT, nullptr},
      {"FIFO read", fifo, O_RDONLY, kCreate, kOwn, kNotRegular, 0, nullptr},
      {"FIFO write, no reader", fifo, O_WRONLY, kCreate, kOwn, kNotRegular, 0, nullptr},
      {"FIFO read and write", fifo, O_RDWR, kCreate, kOwn, kNotRegular, 0, nullptr},
      {"FIFO for the user", fifo, O_RDWR | O_TRUNC, kCreate, kUser, kNotRegular, 0, nullptr},
      {"socket", socket, O_RDONLY, kCreate, kOwn, kNotRegular, 0, nullptr},
      {"socket write", socket, O_WRONLY, kCreate, kOwn, kNotRegular, 0, nullptr},
      {"folder read", folder, O_RDONLY, kCreate, kOwn, kErrno, EISDIR, nullptr},
      {"folder write", folder, O_WRONLY, kCreate, kOwn, kErrno, EISDIR, nullptr},
      {"link to a file outside", linkOut, O_RDWR | O_TRUNC, kCreate, kOwn, kNotRegular, 0, "keep"},
      {"link to a file outside, read", linkOut, O_RDONLY, kFail, kOwn, kNotRegular, 0, "keep"},
      {"dangling link", dangling, O_WRONLY, kCreate, kOwn, kNotRegular, 0, nullptr},
      {"dangling link, read", dangling, O_RDONLY, kCreate, kOwn, kNotRegular, 0, nullptr},
      {"link to /dev/zero", linkTo("/dev/zero"), O_RDONLY, kCreate, kOwn, kNotRegular, 0, nullptr},
      {"link to /dev/null", linkTo("/dev/null"), O_WRONLY, kCreate, kOwn, kNotRegular, 0, nullptr},
      {"link to a folder", linkToFolder, O_RDONLY, kCreate, kOwn, kNotRegular, 0, "/"},
      {"user's link to /dev/null", linkTo("/dev/null"), O_RDWR, kCreate, kUser, kNotRegular, 0,
       nullptr},
      // A link the user made is followed to its regular file, even a dangling one (as a shell's
      // redirection would).
      {"user's link to a file", linkOut, O_RDWR | O_TRUNC, kCreate, kUser, kOpens, 0, ""},
      {"user's dangling link", dangling, O_WRONLY, kCreate, kUser, kOpens, 0, ""},
      {"device where devices are allowed", linkTo("/dev/null"), O_WRONLY, kCreate, kAny, kOpens, 0,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    const std::string file = tmp.path() + "/file";
    const std::string outside = tmp.path() + "/outside";
    c.make(file, outside);

    const OpenedFile opened = OpenRegularFile(file, c.flags, c.missing, c.rule);
    switch (c.outcome) {
      case kOpens:
        // Ends the whole test on failure, later rows included, because the checks below need a
        // valid descriptor.
        ASSERT_GE(opened.fd, 0) << std::strerror(opened.error);
        // O_NONBLOCK served the open only; reads and writes block as they always did.
        EXPECT_EQ(::fcntl(opened.fd, F_GETFL) & O_NONBLOCK, 0);
        EXPECT_EQ(::fcntl(opened.fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
        // The kAny row opens /dev/null, a character device, so the type is checked only under the
        // other rules.
        if (c.rule != kAny) {
          EXPECT_TRUE(S_ISREG(opened.status.st_mode));
        }
        ::close(opened.fd);
        break;
      case kNotRegular:
        EXPECT_EQ(opened.fd, -1);
        EXPECT_TRUE(opened.NotRegular()) << std::strerror(opened.error);
        break;
      case kErrno:
        EXPECT_EQ(opened.fd, -1);
        EXPECT_EQ(opened.error, c.error) << std::strerror(opened.error);
        break;
    }
    if (c.outsideAfter == nullptr) {
      // symlink_status does not follow links, so even a dangling link at this path would count as
      // existing.
      EXPECT_FALSE(fs::exists(fs::symlink_status(outside)));
    } else if (std::string(c.outsideAfter) == "/") {
      EXPECT_TRUE(fs::is_directory(outside));
    } else {
      // For the user's link to a file, O_TRUNC went through the link and cut "keep" to nothing,
      // hence "" in that row; under kOwn the same flags must leave "keep" whole.
      EXPECT_EQ(ReadHostFile(outside), c.outsideAfter);
    }
  }
}

}  // namespace
}  // namespace tovikka
