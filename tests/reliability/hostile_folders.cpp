/*
 * Puts odd entries into fresh temporary folders and describes folder trees so that two moments can
 * be compared. A row's `make` gets a HostileRoot whose three folders exist already, and adds its
 * entry with the small helpers. The temporary path is known only at run time, so the rows write
 * placeholders such as {data}, which Expand fills in. Take the first Snapshot after `make` and the
 * second after the program has ended; Changed then names the paths that differ.
 */
#include "tests/reliability/hostile_folders.h"

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "sys/coding.h"

namespace tovikka {
namespace {

namespace fs = std::filesystem;

// The text comes from errno, so call this right after the system call it judges. The exception
// leaves `make`, so the program does not run on a folder that lacks its odd entry.
void Require(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what + ": " + std::strerror(errno));
}

// A plain open of a FIFO blocks until the other end is opened, which nobody does in these rows: a
// program that opens it without care hangs until the deadline.
void Fifo(const std::string& path) { Require(::mkfifo(path.c_str(), 0644) == 0, "mkfifo " + path); }

void Socket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  Require(fd >= 0, "socket");
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // sun_path is a short fixed array, 108 bytes on Linux, and strcpy does not check its size. The
  // strict comparison leaves room for the closing null: 107 bytes pass, 108 throw.
  Require(path.size() < sizeof address.sun_path, "socket path " + path);
  std::strcpy(address.sun_path, path.c_str());
  Require(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind " + path);
  ::close(fd);  // the socket file stays
}

// The target comes first. It is stored as text and need not exist, which is what the rows with
// dangling links rely on.
void Link(const std::string& target, const std::string& path) { fs::create_symlink(target, path); }

// A pee file of one entry: a count of 1 and a time.
void PeeFileOfOne(const std::string& path) {
  unsigned char bytes[8];
  EncodeFixed32(bytes, 1);
  EncodeFixed32(bytes + 4, 1'700'000'000);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// truncate needs an existing file, so an empty one is made first. Growing it writes no data: the
// added range reads as zeros and, where the file system supports sparse files, takes almost no
// space.
void Sparse(const std::string& path, long long size) {
  std::ofstream(path, std::ios::binary).flush();
  Require(::truncate(path.c_str(), size) == 0, "truncate " + path);
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that holds `from` is not
  // replaced again: a match at index 1 with a two-character `to` continues at index 3. `from` must
  // not be empty, or the loop would not end.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// For regular files: opening a FIFO here would block the test itself. A file that cannot be opened
// gives an empty string.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const char* const kStatusOfNothing = "0:00\n0\n0:00\n0\n0:00\n0\n";

}  // namespace

// tmp_ is declared before the three paths, so it is ready when they are built from it; keep that
// order in the class.
HostileRoot::HostileRoot(const std::string& dataName)
    : data_(tmp_.path() + "/" + dataName),
      outside_(tmp_.path() + "/outside"),
      documents_(tmp_.path() + "/documents") {
  fs::create_directory(data_);
  fs::create_directory(outside_);
  fs::create_directory(documents_);
}

std::string HostileRoot::Expand(const std::string& text, bool shown) const {
  // Escapes the inserted path, not the rest of the text. For the folder with a line feed in its
  // name, the expected message shows a backslash and an n inside the path, while the line feed
  // that ends the message stays real. Arguments keep the real path.
  const auto show = [shown](const std::string& path) { return shown ? Visible(path) : path; };
  std::string out = Replace(text, "{data}", show(data_));
  out = Replace(out, "{outside}", show(outside_));
  out = Replace(out, "{documents}", show(documents_));
  return Replace(out, "{nobody-home}", show(NobodyHome()));
}

std::string NobodyHome() {
  // The result lies in static storage that a later call may overwrite, so the return copies the
  // folder into a string. An unknown user gives an empty string.
  const passwd* entry = ::getpwnam(kNobody);
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// Replaces the line feed, the one control character that a row puts into a path; a backslash stays
// as it is.
std::string Visible(const std::string& text) { return Replace(text, "\n", "\\n"); }

const std::vector<HostileRow>& HostileRows() {
  using R = const HostileRoot&;
  // Built on the first call and kept until the program ends, so references to rows stay valid. The
  // values follow the order of HostileRow's fields: a new field in the middle needs a value at the
  // same place in each row.
  static const std::vector<HostileRow> rows = {
      {"DPees.rvk is a FIFO",
       "data",
       [](R r) { Fifo(r.data() + "/DPees.rvk"); },
       {"status"},
       false,
       1,
       "Could not open {data}/DPees.rvk: not a regular file.\n",
       "",
       WindowTap::kPee,
       "Could not open {data}/DPees.rvk: not a regular file.",
       "Could not open {data}/DPees.rvk: not a regular file.",
       nullptr},
      {"tovikka.journal is a FIFO",
       "data",
       [](R r) { Fifo(r.data() + "/tovikka.journal"); },
       {"status"},
       false,
       1,
       "Could not open {data}/tovikka.journal: not a regular file.\n",
       "",
       WindowTap::kPee,
       "Could not open {data}/tovikka.journal: not a regular file.",
       "Could not open {data}/tovikka.journal: not a regular file.",
       nullptr},
      {"tovikka.lock is a FIFO",
       "data",
       [](R r) { Fifo(r.data() + "/tovikka.lock"); },
       {"record", "pee"},
       false,
       1,
       "Could not lock {data}/tovikka.lock: not a regular file.\n",
       "",
       WindowTap::kPee,
       "Could not lock {data}/tovikka.lock: not a regular file.",
       "Could not lock {data}/tovikka.lock: not a regular file.",
       nullptr},
      {"DPees.rvk is a socket",
       "data",
       [](R r) { Socket(r.data() + "/DPees.rvk"); },
       {"status"},
       false,
       1,
       "Could not open {data}/DPees.rvk: not a regular file.\n",
       "",
       WindowTap::kPee,
       "Could not open {data}/DPees.rvk: not a regular file.",
       "Could not open {data}/DPees.rvk: not a regular file.",
       nullptr},
      {"DPees.rvk links to a file outside",
       "data",
       [](R r) {
         // The target is a well-formed file, so the link alone is the reason for the refusal. A
         // record written through the link would change the target's content, which the snapshots
         // compare.
         PeeFileOfOne(r.outside() + "/pees");
         Link(r.outside() + "/pees", r.data() + "/DPees.rvk");
       },
       {"record", "pee"},
       false,
       1,
       "Could not open {data}/DPees.rvk: not a regular file.\n",
       "",
       WindowTap::kPee,
       "Could not open {data}/DPees.rvk: not a regular file.",
       "Could not open {data}/DPees.rvk: not a regular file.",
       nullptr},
      {"DPoop.rvk is a dangling link",
       "data",
       [](R r) { Link(r.outside() + "/poops", r.data() + "/DPoop.rvk"); },
       {"record", "poop"},
       false,
       1,
       "Could not open {data}/DPoop.rvk: not a regular file.\n",
       "",
       WindowTap::kPoop,
       "Could not open {data}/DPoop.rvk: not a regular file.",
       "Could not open {data}/DPoop.rvk: not a regular file.",
       nullptr},
      {"tovikka.lock is a dangling link",
       "data",
       [](R r) { Link(r.outside() + "/lock", r.data() + "/tovikka.lock"); },
       {"record", "pee"},
       false,
       1,
       "Could not lock {data}/tovikka.lock: not a regular file.\n",
       "",
       WindowTap::kPee,
       "Could not lock {data}/tovikka.lock: not a regular file.",
       "Could not lock {data}/tovikka.lock: not a regular file.",
       nullptr},
      {"tovikka.journal is a dangling link",
       "data",
       [](R r) { Link(r.outside() + "/journal", r.data() + "/tovikka.journal"); },
       {"record", "pee"},
       false,
       1,
       "Could not open {data}/tovikka.journal: not a regular file.\n",
       "",
       WindowTap::kPee,
       "Could not open {data}/tovikka.journal: not a regular file.",
       "Could not open {data}/tovikka.journal: not a regular file.",
       nullptr},
      // The window reads the archive only for its report, which no row opens.
      {"tovikka-archive.tsv is a FIFO",
       "data",
       [](R r) { Fifo(r.data() + "/tovikka-archive.tsv"); },
       {"history", "pee", "--all"},
       false,
       1,
       "Could not open {data}/tovikka-archive.tsv: not a regular file.\n",
       "",
       WindowTap::kNone,
       "",
       "",
       nullptr},
      {"tovikka-archive.tsv is a dangling link",
       "data",
       [](R r) { Link(r.outside() + "/archive", r.data() + "/tovikka-archive.tsv"); },
       {"history", "pee", "--all"},
       false,
       1,
       "Could not open {data}/tovikka-archive.tsv: not a regular file.\n",
       "",
       WindowTap::kNone,
       "",
       "",
       nullptr},
      {"DPees.rvk links to /dev/zero",
       "data",
       [](R r) { Link("/dev/zero", r.data() + "/DPees.rvk"); },
       {"record", "pee"},
       false,
       1,
       "Could not open {data}/DPees.rvk: not a regular file.\n",
       "",
       WindowTap::kPee,
       "Could not open {data}/DPees.rvk: not a regular file.",
       "Could not open {data}/DPees.rvk: not a regular file.",
       nullptr},
      {"DPees.rvk links to /dev/null",
       "data",
       [](R r) { Link("/dev/null", r.data() + "/DPees.rvk"); },
       {"record", "pee"},
       false,
       1,
       "Could not open {data}/DPees.rvk: not a regular file.\n",
       "",
       WindowTap::kPee,
       "Could not open {data}/DPees.rvk: not a regular file.",
       "Could not open {data}/DPees.rvk: not a regular file.",
       nullptr},
      {"DPees.rvk is a folder",
       "data",
       [](R r) { fs::create_directory(r.data() + "/DPees.rvk"); },
       {"record", "pee"},
       false,
       1,
       "Could not open {data}/DPees.rvk: Is a directory.\n",
       "",
       WindowTap::kPee,
       "Could not open {data}/DPees.rvk: Is a directory.",
       "Could not open {data}/DPees.rvk: Is a directory.",
       nullptr},
      {"DPoop.rvk is a sparse file of 1 TB",
       "data",
       [](R r) { Sparse(r.data() + "/DPoop.rvk", 1LL << 40); },
       {"status"},
       false,
       0,
       "",
       kStatusOfNothing,
       WindowTap::kPoop,
       "",
       "",
       nullptr},
      {"a poop recorded into a sparse file of 1 TB",
       "data",
       [](R r) { Sparse(r.data() + "/DPoop.rvk", 1LL << 40); },
       {"record", "poop"},
       false,
       0,
       "",
       "",
       WindowTap::kPoop,
       "",
       "",
       nullptr},
      // "nobody" has no home folder that it may write: the report names where the data would
      // be, in its home from the password database, not under "/".
      {"HOME unset",
       "data",
       [](R) {},
       {"status"},
       true,
       1,
       "Could not open {nobody-home}/.local/share/tovikka/DFeed.rvk: No such file or "
       "directory.\n",
       "",
       WindowTap::kPee,
       "Could not open {nobody-home}/.local/share/tovikka/DFeed.rvk: No such file or directory.",
       "Could not lock {nobody-home}/.local/share/tovikka/tovikka.lock: No such file or directory.",
       nullptr},
      {"a data folder whose name holds a line feed",
       "da\nta",
       [](R r) { Fifo(r.data() + "/DPees.rvk"); },
       {"status"},
       false,
       1,
       "Could not open {data}/DPees.rvk: not a regular file.\n",
       "",
       WindowTap::kPee,
       "Could not open {data}/DPees.rvk: not a regular file.",
       "Could not open {data}/DPees.rvk: not a regular file.",
       nullptr},
      {"export into a FIFO",
       "data",
       [](R r) { Fifo(r.outside() + "/fifo"); },
       {"export", "pee", "{outside}/fifo"},
       false,
       1,
       "Could not open {outside}/fifo: not a regular file.\n",
       "",
       WindowTap::kNone,
       "",
       "",
       nullptr},
      // The user named the file: a link to a regular file is the user's choice.
      {"export into a link to a regular file",
       "data",
       [](R r) { Link(r.outside() + "/export.txt", r.outside() + "/link"); },
       {"export", "pee", "{outside}/link"},
       false,
       0,
       "",
       nullptr,
       WindowTap::kNone,
       "",
       "",
       "outside/export.txt"},
      {"the documents' export file is a FIFO",
       "data",
       [](R r) { Fifo(r.documents() + "/ZuRorezovOzav.txt"); },
       {"export", "pee"},
       false,
       1,
       "Could not open {documents}/ZuRorezovOzav.txt: not a regular file.\n",
       "",
       WindowTap::kExport,
       "",
       "Could not open {documents}/ZuRorezovOzav.txt: not a regular file.",
       nullptr},
  };
  return rows;
}

std::map<std::string, std::string> Snapshot(const std::string& root, const std::string& skipped) {
  std::map<std::string, std::string> entries;
  std::error_code error;
  // The error_code forms end the walk on an error instead of throwing. Links to folders are not
  // followed, so the walk stays below `root`.
  for (auto it = fs::recursive_directory_iterator(root, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::path& path = it->path();
    // `skipped` must be spelled as the walk spells it, starting with the same root: the paths are
    // compared by their parts, not looked up.
    if (path == skipped) {
      it.disable_recursion_pending();
      continue;
    }
    // status would follow a link and describe its target, so a dangling link would appear as not
    // found; symlink_status describes the link itself.
    const fs::file_status status = it->symlink_status();
    std::string& entry = entries[path.string()];
    switch (status.type()) {
      case fs::file_type::symlink:
        entry = "link to " + fs::read_symlink(path).string();
        break;
      case fs::file_type::regular:
        // With the content in the entry, a rewrite of the same length is noticed too. Times and
        // permissions are not compared.
        entry = "file: " + ReadAll(path);
        break;
      case fs::file_type::directory:
        entry = "folder";
        break;
      case fs::file_type::fifo:
        entry = "FIFO";
        break;
      case fs::file_type::socket:
        entry = "socket";
        break;
      default:
        entry = "other";
    }
  }
  return entries;
}

// The first pass finds entries that are gone or differ, the second those that are new. From {a:
// folder, b: FIFO} to {b: socket, c: folder} the result is a, b, c. New paths come last, so the
// whole list need not be sorted.
std::vector<std::string> Changed(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
  std::vector<std::string> changed;
  for (const auto& [path, entry] : before) {
    auto it = after.find(path);
    if (it == after.end() || it->second != entry) changed.push_back(path);
  }
  for (const auto& [path, entry] : after) {
    // In the row that exports into a link, the link's own entry stays equal and its target is new,
    // so outside/export.txt is the one path reported.
    if (before.count(path) == 0) changed.push_back(path);
  }
  return changed;
}

}  // namespace tovikka
