// The view of a set of events: each kind's live entries in their order, the feeds' ends, and the
// archived entries. It depends only on which events it was given, never on the order it was
// given them in, and an event given twice changes nothing, so every program that has read the
// same lines shows the same lists.
//
// Live entries are those that no delete, archive or clear removed. They are ordered by the
// (H, DEVICE, SEQ) of the event that recorded them; imported entries sort below all recorded
// ones, in the order of their POS. A feed shows its live end line with the largest
// (H, DEVICE, SEQ), else duration 0 and breast 0, as a new feed has. An entry that an archive
// event names is archived (a later deletion leaves it there); a clear removes every entry whose
// record or import it covers, archived ones too.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "log/event_line.h"
#include "log/ref_table.h"

namespace tovikka {

struct ViewEntry {
  EventRef id;
  // The event that made the entry: the record itself, or for an imported entry its import line.
  EventRef madeBy;
  bool imported = false;
  std::int64_t order = 0;  // H of the record; POS of an import
  EventKind kind = EventKind::kPee;
  Timestamp time = 0;
  std::int32_t duration = 0;
  BreastSide breast = kBreastBoth;
};

// Whether `a` sorts below (is older than) `b`.
bool OlderInView(const ViewEntry& a, const ViewEntry& b);

class EventView {
 public:
  // Takes in one event.
  void Apply(const Event& event);

  // The kind's live entries, oldest first. More than kStoreCapacity only when two computers
  // filled a list at once: the next change archives the oldest extras.
  const std::deque<ViewEntry>& Live(EventKind kind) const { return live_[Index(kind)]; }
  // A number that changes whenever Live(kind) may have changed, its entries' ends included, and
  // that no view with other entries ever had (a later one, another one's copy): while it stays
  // the same, so does the list.
  std::uint64_t Generation(EventKind kind) const { return generation_[Index(kind)]; }
  // The archived entries of every kind, in the order of the archive lines that made them.
  const std::vector<ViewEntry>& Archived() const { return archived_; }
  // The newest SEQ read from each log (by DEVICE), and the largest H of any event.
  const std::map<std::uint64_t, std::uint64_t>& Newest() const { return newest_; }
  std::int64_t LargestH() const { return largestH_; }
  // The largest H of each log's events (by DEVICE).
  const std::map<std::uint64_t, std::int64_t>& NewestH() const { return newestH_; }
  // Whether no event was given yet.
  bool Empty() const { return newest_.empty(); }
  // The index (newest first) of the live entry `id` of `kind`; -1 when it is not live.
  int IndexOf(EventKind kind, const EventRef& id) const;
  // The end line that feed `id` shows, if any.
  std::optional<EventRef> ShownEnd(const EventRef& id) const;
  // Whether an event ever made an entry of `kind` (a record or an import), or a clear was given.
  bool EverMade(EventKind kind) const { return everMade_[Index(kind)]; }
  // The same, by an event of the log of `device`.
  bool EverMadeBy(EventKind kind, std::uint64_t device) const {
    return madeIn_[Index(kind)].count(device) != 0;
  }
  // Whether the import of `kind`'s files from before was cut: a whole one has every POS from 0
  // to its last, whatever part of its write a kill or a power cut kept.
  bool ImportCut(EventKind kind) const {
    const std::set<std::int64_t>& positions = importPositions_[Index(kind)];
    return importSeen_[Index(kind)] &&
           (positions.empty() || *positions.begin() != 0 ||
            *positions.rbegin() + 1 != static_cast<std::int64_t>(positions.size()));
  }
  // Whether a clear removed everything `event` stands for, so that the view without it is the
  // same: a record or import it covers, an end, archive or deletion of an entry it covers (or
  // of an end of one). A clear line itself never is; a line naming what the view does not know
  // is kept.
  bool Cleared(const Event& event) const;
  // Whether any clear was given.
  bool HasClear() const { return !clears_.empty(); }
  // The largest H of any clear given; 0 for none. Every entry a clear covers was recorded before
  // it (its H is larger than any event its computer had read).
  std::int64_t NewestClearH() const { return newestClearH_; }
  // The times of every entry of `kind` that an event made, whatever became of it since (live,
  // deleted, archived, or cleared while its line is still in a log).
  std::set<Timestamp> TimesMade(EventKind kind) const;
  // The event of `ref` that the view holds; nullptr when it was given none.
  const Event* Given(const EventRef& ref) const;
  // Whether the view was given this very event (also one that lost to another line of its id).
  bool Holds(const Event& event) const;
  // Whether `id` is an entry that some event made.
  bool Made(const EventRef& id) const { return slots_.At(id).made != 0; }
  // Whether an event that touches `kind`'s list lies beyond `newest` (DEVICE -> SEQ): the
  // kind's files, saved when the logs held `newest`, do not show it.
  bool TouchesBeyond(EventKind kind, const std::map<std::uint64_t, std::uint64_t>& newest) const;

 private:
  struct EndLine {
    EventRef ref;
    std::int64_t h = 0;
    std::int32_t duration = 0;
    BreastSide breast = kBreastBoth;
    std::uint32_t previous = 0;  // 1 + the index of its feed's end line given before it
  };
  struct Archiving {
    EventRef line;  // the archive event
    std::int64_t h = 0;
  };

  static int Index(EventKind kind) { return static_cast<int>(kind); }
  void ApplyNew(const Event& event);
  void Rebuild();
  void ApplyMade(const ViewEntry& entry);
  void ApplyEnd(const Event& event);
  void ApplyDelete(const EventRef& target);
  void ApplyArchive(const Event& event);
  void ApplyClear(const Event& event);
  bool Covered(const EventRef& madeBy) const;
  bool EntryCleared(const EventRef& id) const;
  // Places a made entry where it now belongs: live, archived or nowhere.
  void Place(const ViewEntry& entry);
  void Unplace(const EventRef& id, EventKind kind);
  void ShowEnd(ViewEntry& feed) const;
  void NoteTouched(const Event& event);
  void RefreshEnd(const EventRef& feed);
  ViewEntry* FindLive(EventKind kind, const EventRef& id);
  const ViewEntry* MadeEntry(const EventRef& id) const;

  // Every event given, once per id, and where it is in `given_`. Two different lines with one
  // id (two computers that share a DEVICE) give the view of the smaller line, whichever came
  // first: the other is kept in `losers_`.
  std::vector<Event> given_;
  std::vector<Event> losers_;
  // Every entry that an event made.
  std::vector<ViewEntry> made_;
  // By an id: the event of that id (1 + its index in given_), the entry of that id (1 + its
  // index in made_), its archiving (1 + its index in archivings_), and whether a delete named
  // it (an entry or an end line). A record's entry has the record's id, so they share one slot.
  struct Slot {
    std::uint32_t given = 0;
    std::uint32_t made = 0;
    std::uint32_t archiving = 0;
    std::uint32_t lastEnd = 0;  // a feed's: 1 + the index in endLines_ of its last end line
    bool deleted = false;
    friend bool operator==(const Slot&, const Slot&) = default;
  };
  bool Deleted(const EventRef& id) const { return slots_.At(id).deleted; }
  const Archiving* ArchivingOf(const EventRef& id) const;
  // The feed that end line `line` ends; nullopt when `line` is no end line given.
  std::optional<EventRef> FeedOfEnd(const EventRef& line) const;
  // The live end line with the largest (H, DEVICE, SEQ) of feed `id`; nullptr for none.
  const EndLine* ShownLine(const EventRef& id) const;
  RefTable<Slot> slots_;
  // The first archive line of each archived entry.
  std::vector<Archiving> archivings_;
  // Every end line given; each feed's form a chain from the last one given (its slot's lastEnd).
  std::vector<EndLine> endLines_;
  std::vector<std::map<std::uint64_t, std::uint64_t>> clears_;
  std::array<std::deque<ViewEntry>, 3> live_;
  // Taken from one count of every view of the process.
  void Touch(EventKind kind);
  void TouchAll();
  std::array<std::uint64_t, 3> generation_ = NewGenerations();
  static std::array<std::uint64_t, 3> NewGenerations();
  std::vector<ViewEntry> archived_;
  std::map<std::uint64_t, std::uint64_t> newest_;
  std::array<std::map<std::uint64_t, std::uint64_t>, 3> touched_;
  std::array<bool, 3> everMade_{};
  std::array<std::set<std::uint64_t>, 3> madeIn_;
  std::array<bool, 3> importSeen_{};
  // The POS of each import line of a kind: the import is whole when they run from 0 without a
  // gap (a power cut may keep the end of its write and lose the middle).
  std::array<std::set<std::int64_t>, 3> importPositions_{};
  std::int64_t largestH_ = 0;
  std::int64_t newestClearH_ = 0;
  std::map<std::uint64_t, std::int64_t> newestH_;
  // The log of the last event given and where its values sit in the maps above: events mostly
  // come in runs of one log, which then find them without a walk of each tree. A copy of the
  // view, or a move, forgets it: it points into the maps of the view it was made from.
  struct LastLog {
    LastLog() = default;
    LastLog(const LastLog&) {}
    LastLog& operator=(const LastLog&) {
      Forget();
      return *this;
    }
    void Forget() {
      newest = nullptr;
      newestH = nullptr;
      touched = {};
      madeIn = {};
    }
    std::uint64_t device = 0;
    std::uint64_t* newest = nullptr;  // nullptr: no log remembered
    std::int64_t* newestH = nullptr;
    std::array<std::uint64_t*, 3> touched{};
    std::array<bool, 3> madeIn{};
  };
  LastLog& LogOf(std::uint64_t device);
  LastLog last_;
};

}  // namespace tovikka
