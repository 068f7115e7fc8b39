// Fuzz target: the data folder on the real file system with a random type per file. Each of the
// five data files, the save journal and the lock file is missing, a regular file of random
// bytes, a FIFO, a folder, a socket, a link to a file outside, a dangling link, a link to
// /dev/null or /dev/zero, or a sparse file of a terabyte; then tovikka-cli's steps run on it
// (the load, then a record or a clear through the change path). Never a crash or a hang
// (libFuzzer's -timeout), never a count outside the store's range, and nothing outside the folder
// read into a kind, written or created.
//
// Input: per file (DFeed, TFeed, BFeed, DPees, DPoop, journal, lock) a type byte (modulo 10, in
// the order above), and for a regular or sparse file a 16-bit length and that many bytes; then
// the action (modulo 5: load only, record a feed, a pee or a poop, clear all).
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "fuzz/fresh_store.h"
#include "log/change_path.h"
#include "log/data_files.h"
#include "log/event_store.h"
#include "log/save_journal.h"
#include "sys/clock.h"
#include "sys/device_paths.h"
#include "sys/file_error.h"
#include "sys/posix_file_system.h"

namespace tovikka {
namespace {

const char* const kNames[] = {kFeedTimesFile, kFeedDurationsFile, kFeedBreastsFile, kPeeTimesFile,
                              kPoopTimesFile, kSaveJournalFile,   kLockFile};
constexpr int kFileCount = 7;
// A pee list of one entry, the content of the file outside that links point at.
constexpr unsigned char kOutsideBytes[] = {1, 0, 0, 0, 0x40, 0x42, 0x0f, 0};

enum Type { kMissing, kRegular, kFifo, kFolder, kSocket, kLinkOut, kDangling, kNull, kZero, kHuge };

// The folders and the file system, made once: like the window program, the file system keeps
// the folder's files open from one input to the next while the harness, another program to it,
// replaces them. The store is made anew for each input (fuzz/fresh_store.h).
struct Harness {
  std::string root;
  std::string folder;
  std::string outside;
  std::unique_ptr<PosixFileSystem> files;
  std::optional<EventStore> store;
};

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void WriteFile(const std::string& path, const unsigned char* bytes, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Check(fd >= 0);
  Check(size == 0 || ::write(fd, bytes, size) == static_cast<ssize_t>(size));
  ::close(fd);
}

Harness& TheHarness() {
  static Harness* harness = [] {
    auto* h = new Harness;
    // Under $TMPDIR when set, as mktemp(1) does (fuzz/run points it at a memory file system).
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tovikka-fuzz-XXXXXX";
    Check(::mkdtemp(pattern.data()) != nullptr);
    h->root = pattern;
    h->folder = h->root + "/data";
    h->outside = h->root + "/outside";
    Check(::mkdir(h->folder.c_str(), 0755) == 0 && ::mkdir(h->outside.c_str(), 0755) == 0);
    WriteFile(h->outside + "/pees", kOutsideBytes, sizeof kOutsideBytes);
    h->files = std::make_unique<PosixFileSystem>(
        DevicePaths({Mount{kFallbackDataFolder, h->folder, false}}));
    SetTimeSourceForTesting([] { return Timestamp{1'078'000'000}; });
    // A run that ends normally leaves no folder behind; after a crash it stays to be looked at.
    std::atexit([] { std::filesystem::remove_all(TheHarness().root); });
    return h;
  }();
  return *harness;
}

void Clear(const std::string& path) {
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0) return;
  Check((S_ISDIR(status.st_mode) ? ::rmdir(path.c_str()) : ::unlink(path.c_str())) == 0);
}

void MakeSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  Check(fd >= 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  Check(path.size() < sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  Check(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
  ::close(fd);
}

// Puts a file of `type` at `path`; returns the input bytes it took.
std::size_t Make(const Harness& h, int index, Type type, const std::uint8_t* data,
                 std::size_t size) {
  const std::string path = h.folder + "/" + kNames[index];
  switch (type) {
    case kMissing:
      return 0;
    case kRegular:
    case kHuge: {
      if (size < 2) {
        WriteFile(path, nullptr, 0);
        return size;
      }
      const std::size_t n = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
      WriteFile(path, data + 2, n);
      if (type == kHuge) Check(::truncate(path.c_str(), 1LL << 40) == 0);
      return 2 + n;
    }
    case kFifo:
      Check(::mkfifo(path.c_str(), 0644) == 0);
      return 0;
    case kFolder:
      Check(::mkdir(path.c_str(), 0755) == 0);
      return 0;
    case kSocket:
      MakeSocket(path);
      return 0;
    case kLinkOut:
      Check(::symlink((h.outside + "/pees").c_str(), path.c_str()) == 0);
      return 0;
    case kDangling:
      Check(::symlink((h.outside + "/gone-" + std::to_string(index)).c_str(), path.c_str()) == 0);
      return 0;
    case kNull:
      Check(::symlink("/dev/null", path.c_str()) == 0);
      return 0;
    case kZero:
      Check(::symlink("/dev/zero", path.c_str()) == 0);
      return 0;
  }
  return 0;
}

void CheckCounts(const EventStore& store) {
  for (std::int32_t count : {store.feedCount, store.peeCount, store.poopCount}) {
    Check(count >= 0 && count <= kStoreCapacity);
  }
}

// The file outside kept its bytes, and no link's target was created.
void CheckOutside(const Harness& h) {
  unsigned char bytes[sizeof kOutsideBytes + 1];
  const int fd = ::open((h.outside + "/pees").c_str(), O_RDONLY | O_CLOEXEC);
  Check(fd >= 0);
  Check(::read(fd, bytes, sizeof bytes) == sizeof kOutsideBytes);
  ::close(fd);
  Check(std::memcmp(bytes, kOutsideBytes, sizeof kOutsideBytes) == 0);
  for (int i = 0; i < kFileCount; ++i) {
    Check(::access((h.outside + "/gone-" + std::to_string(i)).c_str(), F_OK) != 0);
  }
}

}  // namespace
}  // namespace tovikka

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("TZ", "Europe/Berlin", 1);
  ::tzset();
  tovikka::TheHarness();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovikka;
  Harness& h = TheHarness();
  std::size_t at = 0;
  bool linkedOut = false;  // a data file links to the outside list (a count of 1)
  for (int i = 0; i < kFileCount; ++i) {
    Clear(h.folder + "/" + kNames[i]);
    const auto type = static_cast<Type>(at < size ? data[at++] % 10 : kMissing);
    linkedOut |= type == kLinkOut && i < 5;
    at += Make(h, i, type, data + at, size - at);
  }
  const int action = at < size ? data[at] % 5 : 0;

  const FreshStore fresh(h.store, *h.files);
  EventStore& store = *fresh;
  bool failed = false;
  try {
    LoadStore(store);
    CheckCounts(store);
    switch (action) {
      case 1:
        RecordThroughChangePath(store, EventKind::kFeed);
        break;
      case 2:
        RecordThroughChangePath(store, EventKind::kPee);
        break;
      case 3:
        RecordThroughChangePath(store, EventKind::kPoop);
        break;
      case 4:
        ClearAllThroughChangePath(store);
        break;
    }
  } catch (const FileError&) {
    failed = true;
  }
  CheckCounts(store);
  CheckOutside(h);
  // A load that went through read no file outside the folder.
  Check(failed || !linkedOut);
  return 0;
}
