// Odd and hostile data folders, made by the tests: a data folder that was synced, shared,
// restored from a backup or tampered with holds a FIFO, a socket, a folder, a link to a file
// elsewhere, a dangling link, a link to a device or a sparse file of a terabyte where one of its
// files belongs, or is reached without HOME, or has a line feed in its name.
//
// One table for both programs: each row makes its folder, runs one tovikka-cli command and
// names what it must give (exit status, stderr), and what the window program must show at its
// start and at one tap. Every run has a deadline, and nothing outside the data folder may
// change, except the one file a row names (an export the user asked for).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "testing/test_environment.h"

namespace tovikka {

// A fresh temporary root holding the data folder, "outside" (targets of the links) and
// "documents" (the documents folder).
class HostileRoot {
 public:
  explicit HostileRoot(const std::string& dataName = "data");
  const std::string& root() const { return tmp_.path(); }
  const std::string& data() const { return data_; }
  const std::string& outside() const { return outside_; }
  const std::string& documents() const { return documents_; }
  // `text` with {data}, {outside}, {documents} and {nobody-home} replaced; with `shown`, control
  // characters appear as a report shows them ("\n" for a line feed).
  std::string Expand(const std::string& text, bool shown = false) const;

 private:
  ScopedTempDir tmp_;
  std::string data_;
  std::string outside_;
  std::string documents_;
};

// What a window row taps after the start.
enum class WindowTap { kNone, kPee, kPoop, kExport };

struct HostileRow {
  const char* name;
  const char* dataName;  // the data folder's name in the root
  std::function<void(const HostileRoot&)> make;
  // tovikka-cli: its arguments; with `withoutHome` run as "nobody" with HOME and every data
  // folder variable unset, else with --data-dir {data} first.
  std::vector<std::string> args;
  bool withoutHome;
  int exitStatus;
  const char* err;  // stderr exactly ("" when none)
  const char* out;  // stdout exactly; nullptr: not checked
  // The window program on the same folder: the message box of its start and of the tap ("":
  // none).
  WindowTap tap;
  const char* startMessage;
  const char* tapMessage;
  // The one file outside the data folder that may change (relative to the root), or nullptr.
  const char* changes;
};

const std::vector<HostileRow>& HostileRows();

// The name of the user that rows without HOME run as, and its home in the password database.
inline constexpr const char* kNobody = "nobody";
std::string NobodyHome();

// Type, size, content and link target of everything below `root` except `skipped` and what
// lies below it, by path: equal before and after a run when nothing was touched there.
std::map<std::string, std::string> Snapshot(const std::string& root, const std::string& skipped);
// The paths whose entries differ between two snapshots.
std::vector<std::string> Changed(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after);

// Text for a report line: control characters shown as escapes.
std::string Visible(const std::string& text);

}  // namespace tovikka
