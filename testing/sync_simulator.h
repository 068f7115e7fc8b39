// A deterministic simulation of several computers that share their event logs through a file
// sync tool: one seed drives the clocks, the programs' changes, the tool's copies and the
// faults, so a failing seed replays exactly.
//
// Each computer is a data folder of real files in its own temporary folder (so the programs run
// the POSIX code paths and each folder gets a device id of its own), with one or two programs on
// it: EventStores that change the data the way the window and tovikka-cli do, through the one
// change path. The sync tool copies files between computers the way Syncthing does:
//   - each computer keeps an index of the shared files with a version vector; a scan that finds
//     a file changed since the last scan counts a new version of this computer's;
//   - a delivery writes `.syncthing.NAME.tmp` beside NAME, gives it the sender's mtime, removes
//     NAME and renames the temporary file onto it (for a moment NAME does not exist);
//   - a version that neither side's version contains is a clash: the newer mtime keeps the name
//     and the other becomes `STEM.sync-conflict-YYYYMMDD-HHMMSS-XXXXXXX.EXT` beside it, which is
//     then shared like any file; copies beyond ten of one file are deleted, oldest first; a
//     changed file wins over a deletion;
//   - by default only events/ is shared; without .stignore, the five files, the archive, the
//     journal and tovikka.view of the data folder's root travel too.
// Faults: deliveries held back for a while, partitions between two computers, a delivery given
// twice, a copy read while the file was being written (a prefix of it, cut anywhere, a line
// too), a program killed at a file step of a change (in a child process, as SIGKILL ends it),
// two programs on one computer, clocks set apart.
//
// Every record whose change returned success is acknowledged and tracked by its time, which the
// simulator keeps unique across all computers. After a final full sync, in which every program
// runs one change that changes nothing (it takes in what the logs brought), Check() tells:
// every computer's five files and archive are byte-identical; every acknowledged record is there
// once (list or archive) unless a deletion or a clear that had seen it removed it, and no entry
// is there twice or from nowhere; every feed shows its own duration and breast; no entry is both
// archived and in a list.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "log/kinds.h"
#include "log/stored_entry.h"

namespace tovikka {

struct SimulatorOptions {
  std::uint64_t seed = 1;
  int computers = 2;
  // Without .stignore: the five files, archive, journal and tovikka.view are shared as well.
  bool shareWholeFolder = false;
  // Each computer's clock, in seconds ahead of the simulation's time (missing ones: 0).
  std::vector<std::int32_t> clockOffsets;
};

class SyncSimulator {
 public:
  explicit SyncSimulator(SimulatorOptions options);
  ~SyncSimulator();
  SyncSimulator(const SyncSimulator&) = delete;
  SyncSimulator& operator=(const SyncSimulator&) = delete;

  int computers() const;

  // The programs' actions. `program` 1 is a second program on the same computer, started when
  // first used. Each returns whether its change returned success (acknowledged).
  bool Tap(int computer, EventKind kind, int program = 0);
  bool EndFeed(int computer, BreastSide side, int program = 0);
  // The history's Delete of the entry at `index` of memory's list.
  bool DeleteAt(int computer, EventKind kind, int index, int program = 0);
  // The window's Undo of its last tap or end.
  bool Undo(int computer, int program = 0);
  bool ClearAll(int computer, int program = 0);
  // Ctrl+N: the program reloads.
  void Reload(int computer, int program = 0);
  // A reading command of tovikka-cli: a new program loads and goes.
  void Read(int computer);
  // A change that changes nothing: it takes in what the logs and files brought and saves the
  // view when they brought something.
  void Refresh(int computer, int program = 0);
  // A tap, end or clear (by `what`: 0-2 taps of each kind, 3 end, 4 delete, 5 clear) in a
  // child process that ends at its `step`-th file step, the write there torn in half; the
  // program then starts again.
  void KillDuringChange(int computer, int what, int step, int program = 0);

  // The sync tool. A scan of `from` and a delivery of each of its changed shared files to `to`,
  // now or, with `delaySteps` > 0, that many steps later. `tornPrefix`: the copy of each file
  // is read while a write is still going on: only a prefix of it, cut at a random byte.
  void Sync(int from, int to, int delaySteps = 0, bool tornPrefix = false);
  // Both ways between every pair that is not partitioned, until nothing changes.
  void SyncEverything();
  // Deliveries of the last Sync given again (a duplicate delivery).
  void RedeliverLast();
  void SetPartitioned(int a, int b, bool partitioned);
  // While a delivery to `computer` has removed NAME and not yet renamed the temporary file
  // onto it, `during` runs (the replacement gap); once.
  void OnNextReplacementGap(int computer, std::function<void()> during);

  // The user's hands.
  // Deletes events/ with everything in it.
  void DeleteEventsFolder(int computer);
  // A new computer whose data folder is a copy of `computer`'s; returns its index.
  int CopyComputer(int computer);
  // Puts a copy of `fromComputer`'s log of `logOwner`'s device, cut to its first `bytes`,
  // into `toComputer`'s events/ as a conflict copy.
  void PlantConflictCopyOfLog(int fromComputer, int toComputer, int logOwner, std::size_t bytes);
  // A file of a computer's data folder (relative to it, "/" separated), or nullopt.
  std::optional<std::string> ReadFile(int computer, const std::string& relative) const;
  void WriteFile(int computer, const std::string& relative, const std::string& bytes);
  // Writes `times` (newest first) as `kind`'s files in a computer's folder, as a program
  // without events would (a folder from before); each time is tracked as acknowledged.
  void WriteFolderFromBefore(int computer, EventKind kind, const std::vector<Timestamp>& times);

  // A complete save journal as an earlier version left it, holding `kind`'s files of this
  // computer as they are now.
  void WriteJournalFromBefore(int computer, EventKind kind);

  // This computer's device id as its own log names it (0 before its first change).
  std::uint64_t DeviceOf(int computer) const;
  // The simulation's time (each computer's clock adds its offset).
  void AdvanceClock(std::int32_t seconds);
  Timestamp now() const { return now_; }
  // Memory's entries of a program, for scenarios that look.
  std::vector<StoredEntry> EntriesOf(int computer, EventKind kind, int program = 0);

  // One action of the seeded workload.
  void RandomStep();
  // Runs random steps until `steps` actions were taken; stops early at a failure.
  void RunRandom(int steps);

  // The final full sync (all partitions healed, every delivery given, a Refresh of every
  // program, again until nothing changes), then the invariants. Returns the faults found,
  // each with the seed and the step; empty when all hold.
  std::vector<std::string> FinishAndCheck();

  // Figures for the notes: steps run, acknowledged records, kills, conflict copies made,
  // changes that failed with a FileError (kept pending).
  std::string Summary() const;
  // The last actions, one a line, for a failure message.
  std::string RecentTrace() const;
  int step() const { return step_; }

 private:
  struct Computer;
  struct Program;
  struct Delivery;
  struct Tracked;

  Computer& At(int computer) const;
  Program& ProgramOf(int computer, int program);
  void SetClockFor(int computer);
  Timestamp FreshTime(int computer);
  void Note(const std::string& what);
  void Fail(const std::string& what);
  void Restart(int computer, int program);

  // The sync tool's steps.
  std::vector<std::string> SharedFiles(int computer) const;
  std::int64_t ModificationTime(int computer);
  std::vector<std::string> StableOrder(std::vector<std::string> names) const;
  void Scan(int computer, bool tornPrefix);
  void Deliver(const Delivery& delivery);
  void Replace(int computer, const std::string& relative, const std::string& bytes,
               std::int64_t mtimeNs);
  void MakeConflictCopy(int computer, const std::string& relative, const std::string& bytes);
  void FlushDeliveries(bool all);

  // Tracking.
  void TrackRecord(EventKind kind, Timestamp time, bool acknowledged);
  void Removed(EventKind kind, Timestamp time, bool acknowledged);
  void ClearedBy(int computer, const std::set<std::pair<int, Timestamp>>& shown, bool acked);
  void CheckComputers(std::vector<std::string>& faults);

  SimulatorOptions options_;
  std::mt19937_64 random_;
  Timestamp now_;
  int step_ = 0;
  std::vector<std::unique_ptr<Computer>> computers_;
  std::vector<Delivery> queued_;
  std::vector<Delivery> lastDelivered_;
  std::set<std::pair<int, int>> partitions_;
  std::map<std::pair<int, Timestamp>, Tracked> tracked_;
  std::set<Timestamp> usedTimes_;
  std::vector<std::string> trace_;
  std::vector<std::string> failures_;
  int kills_ = 0;
  int conflictCopies_ = 0;
  int plantedCopies_ = 0;
  int failedChanges_ = 0;
  int acknowledged_ = 0;
  int deliveries_ = 0;
  std::int64_t ticks_ = 0;
};

}  // namespace tovikka
