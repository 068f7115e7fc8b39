#include "log/event_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "log/archive.h"
#include "log/change_path.h"
#include "log/data_files.h"
#include "log/event_log.h"
#include "log/event_sync.h"
#include "log/kind_list.h"
#include "log/store_actions.h"
#include "testing/fake_clock.h"
#include "testing/fault_file_system.h"
#include "testing/memory_file_system.h"

namespace tovikka {
namespace {

// Devices A, B and C; ids print as "A:1".
constexpr std::uint64_t kA = 0xa;
constexpr std::uint64_t kB = 0xb;
constexpr std::uint64_t kC = 0xc;

std::string Name(const EventRef& ref) {
  if (IsOldRef(ref)) return RefText(ref);
  const char letter = ref.device == kA   ? 'A'
                      : ref.device == kB ? 'B'
                      : ref.device == kC ? 'C'
                                         : '?';
  return std::string(1, letter) + ":" + std::to_string(ref.seq);
}

std::string Describe(const ViewEntry& e) {
  std::string text = Name(e.id) + "@" + std::to_string(e.time);
  if (e.kind == EventKind::kFeed) {
    text += "/" + std::to_string(e.duration) + "/" + std::to_string(e.breast);
  }
  return text;
}

// Each kind's live entries oldest first, then the archive: "feed: ... | pee: ... | poop: ... |
// archived: ...".
std::string Describe(const EventView& view) {
  std::string text;
  for (EventKind kind : kAllKinds) {
    text += KindName(kind);
    text += ":";
    for (const ViewEntry& e : view.Live(kind)) text += " " + Describe(e);
    text += " | ";
  }
  text += "archived:";
  for (const ViewEntry& e : view.Archived()) text += " " + Describe(e);
  return text;
}

Event At(std::uint64_t device, std::uint64_t seq, std::int64_t h, EventOp op) {
  Event event;
  event.device = device;
  event.seq = seq;
  event.h = h;
  event.op = op;
  return event;
}

Event Rec(std::uint64_t device, std::uint64_t seq, std::int64_t h, EventKind kind,
          Timestamp seconds) {
  Event event = At(device, seq, h, EventOp::kRecord);
  event.kind = kind;
  event.seconds = seconds;
  return event;
}
Event Feed(std::uint64_t device, std::uint64_t seq, std::int64_t h, Timestamp seconds) {
  return Rec(device, seq, h, EventKind::kFeed, seconds);
}
Event Pee(std::uint64_t device, std::uint64_t seq, std::int64_t h, Timestamp seconds) {
  return Rec(device, seq, h, EventKind::kPee, seconds);
}
Event End(std::uint64_t device, std::uint64_t seq, std::int64_t h, EventRef feed,
          std::int32_t duration, BreastSide breast) {
  Event event = At(device, seq, h, EventOp::kEnd);
  event.target = feed;
  event.duration = duration;
  event.breast = breast;
  return event;
}
Event Del(std::uint64_t device, std::uint64_t seq, std::int64_t h, EventRef target) {
  Event event = At(device, seq, h, EventOp::kDelete);
  event.target = target;
  return event;
}
Event Arc(std::uint64_t device, std::uint64_t seq, std::int64_t h, EventRef target) {
  Event event = At(device, seq, h, EventOp::kArchive);
  event.target = target;
  return event;
}
Event Clr(std::uint64_t device, std::uint64_t seq, std::int64_t h,
          std::vector<std::pair<std::uint64_t, std::uint64_t>> covers) {
  Event event = At(device, seq, h, EventOp::kClear);
  event.covers = std::move(covers);
  return event;
}
Event Imp(std::uint64_t device, std::uint64_t seq, std::int64_t h, EventKind kind,
          Timestamp seconds, std::uint32_t n, std::int64_t pos) {
  Event event = At(device, seq, h, EventOp::kImport);
  event.target = OldRef(kind, seconds, n);
  event.kind = kind;
  event.seconds = seconds;
  event.pos = pos;
  return event;
}

EventView ViewOf(const std::vector<Event>& events) {
  EventView view;
  for (const Event& event : events) view.Apply(event);
  return view;
}

TEST(EventViewTest, TheViewOfASetOfEventsInEveryOrder) {
  const EventRef a1{kA, 1}, a2{kA, 2}, a3{kA, 3}, b1{kB, 1}, b2{kB, 2};
  const EventRef oldFeed = OldRef(EventKind::kFeed, 50, 0);
  struct Case {
    const char* what;
    std::vector<Event> events;
    std::string view;
  };
  const Case cases[] = {
      {"records in the order of (H, DEVICE, SEQ), whatever their seconds",
       {Pee(kA, 1, 100, 10), Pee(kB, 1, 100, 20), Pee(kA, 2, 50, 30), Pee(kB, 2, 200, 5),
        Pee(kC, 1, 100, 1)},
       "feed: | pee: A:2@30 A:1@10 B:1@20 C:1@1 B:2@5 | poop: | archived:"},
      {"a clock set back: the later record has the smaller seconds and stays newest",
       {Pee(kA, 1, 1'700'000'000'000, 1'700'000'000), Pee(kA, 2, 1'700'000'000'001, 1'699'996'400)},
       "feed: | pee: A:1@1700000000 A:2@1699996400 | poop: | archived:"},
      {"imports below every record, in their POS order",
       {Imp(kA, 1, 900, EventKind::kPee, 500, 0, 1), Imp(kA, 2, 901, EventKind::kPee, 400, 0, 0),
        Pee(kB, 1, 5, 600), Imp(kA, 3, 902, EventKind::kPee, 500, 1, 2)},
       "feed: | pee: old:pee:400:0@400 old:pee:500:0@500 old:pee:500:1@500 B:1@600 | poop: | "
       "archived:"},
      {"one imported entry from two import lines is one entry",
       {Imp(kA, 1, 900, EventKind::kPee, 500, 0, 3), Imp(kB, 1, 800, EventKind::kPee, 500, 0, 0),
        Imp(kB, 2, 801, EventKind::kPee, 400, 0, 1)},
       "feed: | pee: old:pee:400:0@400 old:pee:500:0@500 | poop: | archived:"},
      {"the end with the largest H shows, whatever its SEQ",
       {Feed(kA, 1, 100, 1000), End(kA, 5, 200, a1, 600, kBreastLeft),
        End(kB, 1, 300, a1, 900, kBreastRight), End(kA, 2, 150, a1, 60, kBreastBoth)},
       "feed: A:1@1000/900/1 | pee: | poop: | archived:"},
      {"two ends with one H: the larger DEVICE shows",
       {Feed(kA, 1, 100, 1000), End(kB, 1, 200, a1, 900, kBreastRight),
        End(kA, 2, 200, a1, 600, kBreastLeft)},
       "feed: A:1@1000/900/1 | pee: | poop: | archived:"},
      {"a deleted end line: the end before it shows again",
       {Feed(kA, 1, 100, 1000), End(kA, 2, 200, a1, 600, kBreastLeft),
        End(kA, 3, 300, a1, 900, kBreastRight), Del(kA, 4, 400, a3)},
       "feed: A:1@1000/600/2 | pee: | poop: | archived:"},
      {"every end line deleted: duration 0 and breast 0, as a new feed has",
       {Feed(kA, 1, 100, 1000), End(kA, 2, 200, a1, 600, kBreastLeft), Del(kA, 3, 300, a2)},
       "feed: A:1@1000/0/0 | pee: | poop: | archived:"},
      {"the end of an imported feed",
       {Imp(kA, 1, 100, EventKind::kFeed, 50, 0, 0), End(kA, 2, 101, oldFeed, 300, kBreastNone)},
       "feed: old:feed:50:0@50/300/-1 | pee: | poop: | archived:"},
      {"a deletion of one entry of two with one time",
       {Pee(kA, 1, 100, 10), Pee(kA, 2, 200, 10), Del(kB, 1, 300, a1)},
       "feed: | pee: A:2@10 | poop: | archived:"},
      {"a deletion of an entry of another computer, of an imported entry",
       {Pee(kB, 1, 100, 10), Imp(kA, 1, 50, EventKind::kPee, 5, 0, 0), Pee(kA, 2, 200, 20),
        Del(kA, 3, 300, b1), Del(kA, 4, 301, OldRef(EventKind::kPee, 5, 0))},
       "feed: | pee: A:2@20 | poop: | archived:"},
      {"archived, then deleted: it stays archived",
       {Feed(kA, 1, 100, 1000), Feed(kA, 3, 200, 2000), Arc(kA, 4, 300, a1), Del(kB, 1, 400, a1)},
       "feed: A:3@2000/0/0 | pee: | poop: | archived: A:1@1000/0/0"},
      {"archived by two computers: the first archive line orders it",
       {Pee(kA, 1, 100, 10), Pee(kA, 2, 101, 20), Arc(kB, 2, 300, a1), Arc(kA, 3, 250, a2),
        Arc(kA, 4, 260, a1)},
       "feed: | pee: | poop: | archived: A:2@20 A:1@10"},
      {"a clear covers what its vector covers, and no more",
       {Pee(kA, 1, 100, 10), Pee(kA, 2, 110, 11), Pee(kB, 1, 120, 12), Pee(kB, 2, 130, 13),
        Clr(kA, 3, 200, {{kA, 2}, {kB, 1}}), Pee(kA, 4, 210, 14)},
       "feed: | pee: B:2@13 A:4@14 | poop: | archived:"},
      {"a clear removes archived and imported entries it covers",
       {Imp(kA, 1, 100, EventKind::kPee, 5, 0, 0), Pee(kA, 2, 110, 11), Arc(kA, 3, 120, a2),
        Pee(kB, 1, 130, 12), Clr(kA, 4, 200, {{kA, 3}})},
       "feed: | pee: B:1@12 | poop: | archived:"},
      {"a clear with an empty vector removes nothing",
       {Pee(kA, 1, 100, 10), Clr(kB, 1, 200, {})},
       "feed: | pee: A:1@10 | poop: | archived:"},
      {"a clear's own SEQ is not what it covers",
       {Pee(kA, 1, 100, 10), Clr(kA, 2, 200, {{kA, 1}}), Pee(kA, 3, 300, 30), Pee(kB, 1, 150, 15),
        Clr(kB, 2, 400, {{kA, 1}, {kB, 1}})},
       "feed: | pee: A:3@30 | poop: | archived:"},
      {"the kinds keep their own lists",
       {Feed(kA, 1, 100, 1), Pee(kA, 2, 101, 2), Rec(kA, 3, 102, EventKind::kPoop, 3),
        Del(kA, 4, 103, a2), Feed(kB, 1, 99, 4)},
       "feed: B:1@4/0/0 A:1@1/0/0 | pee: | poop: A:3@3 | archived:"},
      {"an end of an entry that is gone, or not a feed, shows nowhere",
       {Pee(kA, 1, 100, 10), End(kA, 2, 110, a1, 600, kBreastLeft), Feed(kA, 3, 120, 20),
        Del(kA, 4, 130, a3), End(kB, 1, 140, a3, 300, kBreastRight), Feed(kB, 2, 150, 30)},
       "feed: B:2@30/0/0 | pee: A:1@10 | poop: | archived:"},
      {"an end applied to the deleted end's feed after a later one",
       {Feed(kA, 1, 100, 1000), End(kA, 2, 200, a1, 600, kBreastLeft), Del(kB, 1, 250, a2),
        End(kB, 2, 260, a1, 700, kBreastRight), Del(kB, 3, 270, b2)},
       "feed: A:1@1000/0/0 | pee: | poop: | archived:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Event> events = c.events;
    EXPECT_EQ(Describe(ViewOf(events)), c.view);
    // Any other order, and every event given twice, give the same view.
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
      std::shuffle(events.begin(), events.end(), random);
      std::vector<Event> twice = events;
      twice.insert(twice.end(), c.events.begin(), c.events.end());
      const std::string got = Describe(ViewOf(twice));
      ASSERT_EQ(got, c.view) << "in the order of round " << round;
    }
  }
}

// An archived feed keeps the end it shows: an end line, or the deletion of one, read after the
// archive line that pushed the feed out changes the archived entry as it would have changed it
// before. Two computers that read the same lines in another order (one ended the feed while the
// other's full list pushed it out) must write the same archive.
TEST(EventViewTest, AnArchivedFeedShowsItsEndWhateverTheOrder) {
  const EventRef a1{kA, 1}, a2{kA, 2};
  const Event feed = Feed(kA, 1, 100, 1000);
  const Event end = End(kA, 2, 110, a1, 600, kBreastLeft);
  const Event archive = Arc(kB, 1, 300, a1);
  EXPECT_EQ(Describe(ViewOf({feed, end, archive})),
            "feed: | pee: | poop: | archived: A:1@1000/600/2");
  EXPECT_EQ(Describe(ViewOf({feed, archive, end})),
            "feed: | pee: | poop: | archived: A:1@1000/600/2");
  EXPECT_EQ(Describe(ViewOf({archive, end, feed})),
            "feed: | pee: | poop: | archived: A:1@1000/600/2");
  const Event undo = Del(kA, 3, 120, a2);
  EXPECT_EQ(Describe(ViewOf({feed, end, undo, archive})),
            "feed: | pee: | poop: | archived: A:1@1000/0/0");
  EXPECT_EQ(Describe(ViewOf({feed, end, archive, undo})),
            "feed: | pee: | poop: | archived: A:1@1000/0/0");
}

// Two computers that share a DEVICE (cloned from one disk image, machine id and all) write
// different lines with one DEVICE:SEQ; the sync tool keeps both, one in a conflict copy, and
// both reach seen/. The view must still not depend on which was read first.
TEST(EventViewTest, TwoLinesWithOneIdGiveOneViewInEitherOrder) {
  const Event here = Pee(kA, 1, 100, 10);
  const Event there = Rec(kA, 1, 100, EventKind::kPoop, 20);
  EXPECT_EQ(Describe(ViewOf({here, there})), Describe(ViewOf({there, here})));
}

TEST(EventViewTest, NewestIndexAndShownEndFollowTheEvents) {
  const EventRef a1{kA, 1}, a3{kA, 3};
  const EventView view = ViewOf({Feed(kA, 1, 100, 1000), Feed(kB, 4, 200, 2000),
                                 End(kA, 3, 300, a1, 60, kBreastLeft), Pee(kA, 2, 150, 5)});
  EXPECT_EQ(view.Newest(), (std::map<std::uint64_t, std::uint64_t>{{kA, 3}, {kB, 4}}));
  EXPECT_EQ(view.LargestH(), 300);
  EXPECT_FALSE(view.Empty());
  EXPECT_TRUE(EventView().Empty());
  EXPECT_EQ(view.IndexOf(EventKind::kFeed, EventRef{kB, 4}), 0);
  EXPECT_EQ(view.IndexOf(EventKind::kFeed, a1), 1);
  EXPECT_EQ(view.IndexOf(EventKind::kPee, a1), -1);
  EXPECT_EQ(view.ShownEnd(a1), a3);
  EXPECT_EQ(view.ShownEnd(EventRef{kB, 4}), std::nullopt);
}

// The store's own operations on plain lists, newest first: what every program must show after
// each change when it runs alone, whatever the events underneath. An end of feed keeps the
// pair it replaced, so that its undo brings that back; with two programs, the pair of the end
// made before it that is still there, as when the other program ended the feed in between.
struct Model {
  struct End {
    int id = 0;
    std::int32_t duration = 0;
    BreastSide breast = kBreastBoth;
  };
  struct Entry {
    Timestamp time = 0;
    std::int32_t duration = 0;
    BreastSide breast = kBreastNone;
    int id = 0;
    End base;               // what the feed showed when it came: 0 and 0, or the files' pair
    std::vector<End> ends;  // oldest first

    void Show() {
      const End& shown = ends.empty() ? base : ends.back();
      duration = shown.duration;
      breast = shown.breast;
    }
  };
  std::array<std::vector<Entry>, 3> lists;
  std::vector<KindEntry> archive;  // oldest first
  int lastId = 0;

  std::vector<Entry>& Of(EventKind kind) { return lists[static_cast<std::size_t>(kind)]; }
  int IndexOf(EventKind kind, int id) {
    std::vector<Entry>& list = Of(kind);
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i].id == id) return static_cast<int>(i);
    }
    return -1;
  }
  // Insert at index 0; a full list drops index 1999 into the archive.
  int Record(EventKind kind, Timestamp now) {
    std::vector<Entry>& list = Of(kind);
    Entry entry;
    entry.time = now;
    entry.id = ++lastId;
    if (kind == EventKind::kFeed) entry.Show();
    list.insert(list.begin(), entry);
    if (list.size() > static_cast<std::size_t>(kStoreCapacity)) {
      const Entry& dropped = list.back();
      archive.push_back(KindEntry{kind, dropped.time, dropped.duration, dropped.breast});
      list.pop_back();
    }
    return lastId;
  }
  // The end of the newest feed: the time since it started when that is positive, else the
  // duration it had. Returns the end's id; 0 with no feed.
  int EndNewest(Timestamp now, BreastSide side) {
    std::vector<Entry>& feeds = Of(EventKind::kFeed);
    if (feeds.empty()) return 0;
    Entry& newest = feeds.front();
    const std::int32_t span = static_cast<std::int32_t>(static_cast<std::uint32_t>(now) -
                                                        static_cast<std::uint32_t>(newest.time));
    newest.ends.push_back(End{++lastId, span > 0 ? span : newest.duration, side});
    newest.Show();
    return lastId;
  }
  void UndoEnd(int feedId, int endId) {
    const int index = IndexOf(EventKind::kFeed, feedId);
    if (index < 0) return;
    Entry& feed = Of(EventKind::kFeed)[static_cast<std::size_t>(index)];
    std::erase_if(feed.ends, [endId](const End& end) { return end.id == endId; });
    feed.Show();
  }
  void RemoveAt(EventKind kind, int index) {
    std::vector<Entry>& list = Of(kind);
    if (index >= 0 && index < static_cast<int>(list.size())) list.erase(list.begin() + index);
  }
  void Clear() {
    for (auto& list : lists) list.clear();
    archive.clear();
  }
};

std::string ListText(EventKind kind, const std::vector<Model::Entry>& list) {
  std::string text = std::string(KindName(kind)) + "[" + std::to_string(list.size()) + "]";
  for (const Model::Entry& e : list) {
    text += " " + std::to_string(e.time);
    if (kind == EventKind::kFeed) {
      text += "/" + std::to_string(e.duration) + "/" + std::to_string(e.breast);
    }
  }
  return text;
}

std::vector<Model::Entry> FromStore(const EventStore& store, EventKind kind) {
  std::vector<Model::Entry> list;
  for (const StoredEntry& e : ListOfKind(store, kind)) {
    Model::Entry entry;
    entry.time = e.time;
    entry.duration = e.duration;
    entry.breast = e.breast;
    list.push_back(entry);
  }
  return list;
}

std::vector<Model::Entry> FromView(const EventView& view, EventKind kind) {
  std::vector<Model::Entry> list;
  const std::deque<ViewEntry>& live = view.Live(kind);
  for (auto it = live.rbegin(); it != live.rend(); ++it) {
    Model::Entry entry;
    entry.time = it->time;
    entry.duration = it->duration;
    entry.breast = it->breast;
    list.push_back(entry);
  }
  return list;
}

// What differs between `got` and the model's lists; empty when nothing does. Pees and poops
// compare by time only: their durations and breast codes are never stored.
std::string Mismatch(const char* where, EventKind kind, const std::vector<Model::Entry>& got,
                     const std::vector<Model::Entry>& want) {
  bool same = got.size() == want.size();
  for (std::size_t i = 0; same && i < got.size(); ++i) {
    same = got[i].time == want[i].time &&
           (kind != EventKind::kFeed ||
            (got[i].duration == want[i].duration && got[i].breast == want[i].breast));
  }
  if (same) return "";
  const std::size_t shown = 12;  // the newest entries are where a change shows
  auto head = [&](const std::vector<Model::Entry>& list) {
    return ListText(
        kind, std::vector<Model::Entry>(list.begin(), list.begin() + std::min(shown, list.size())));
  };
  return std::string(where) + ": " + head(got) + "\n  expected " + head(want);
}

std::string ArchiveText(const std::vector<KindEntry>& entries, bool withEnds) {
  std::string text = "[" + std::to_string(entries.size()) + "]";
  for (const KindEntry& e : entries) {
    text += std::string(" ") + KindName(e.kind) + "@" + std::to_string(e.time);
    if (withEnds && e.kind == EventKind::kFeed) {
      text += "/" + std::to_string(e.duration) + "/" + std::to_string(e.breast);
    }
  }
  return text;
}

// The store driven as the window program drives it, through the one change path, beside the
// model of its own operations; with two programs of this computer on one folder (the window
// program and tovikka-cli), each step is one program's.
class StoreRun {
 public:
  // With `faults`, a change now and then meets a failing file step (log/change_path.h says
  // what then stays).
  // With `olderProgram`, an older Tovikka now and then writes the files directly.
  StoreRun(unsigned seed, int programs, bool faults = false, bool olderProgram = false)
      : random_(seed),
        faults_(faults),
        olderProgram_(olderProgram),
        programs_(static_cast<std::size_t>(programs)) {}

  // The data folder as a program from before left it (no events): `counts` entries per kind,
  // a few with one time so that imports count them apart.
  void FolderFromBefore(const std::array<int, 3>& counts) {
    EventStore scratch(files_);
    scratch.dataFolder = kFallbackDataFolder;
    for (EventKind kind : kAllKinds) {
      const int n = counts[static_cast<std::size_t>(kind)];
      if (n == 0) continue;
      KindList list;
      for (int i = 0; i < n; ++i) {
        StoredEntry entry;
        entry.time = 1'699'000'000 - 60 * (i / 2) - static_cast<Timestamp>(Pick(2) * 30);
        if (kind == EventKind::kFeed) {
          entry.duration = static_cast<std::int32_t>(Pick(3) * 300);
          entry.breast = static_cast<BreastSide>(Pick(4)) - 1;
        }
        list.push_back(entry);
        Model::Entry modelled;
        modelled.time = entry.time;
        modelled.id = ++model_.lastId;
        modelled.base = Model::End{0, entry.duration, entry.breast};
        modelled.Show();
        model_.Of(kind).push_back(modelled);
      }
      SetKindList(scratch, kind, list);
      SaveKind(scratch, kind);
    }
  }

  void Start() {
    for (Program& program : programs_) Start(program);
  }

  // One random step of one program; returns what it did.
  std::string Step() {
    acting_ = programs_.size() > 1 && Pick(3) == 0 ? 1 : 0;
    const std::string who = programs_.size() > 1 ? "program " + std::to_string(acting_) + ": " : "";
    idle_ = false;
    failed_.clear();
    const std::string done = who + StepOf(programs_[acting_]);
    return failed_.empty() ? done : done + " (" + failed_ + ")";
  }

  // What differs between the acting program's memory, the files, the archive, the log and the
  // model.
  std::string Check(bool shuffledRebuild) {
    // An Undo with nothing to take back does not touch the store: with two programs, its
    // memory may then be behind the other's changes, as the window is until its next action.
    const EventStore& store = *programs_[acting_].store;
    for (EventKind kind : kAllKinds) {
      if (idle_) break;
      const std::string m = Mismatch("memory", kind, FromStore(store, kind), model_.Of(kind));
      if (!m.empty()) return m;
    }
    // Files that a failed change left behind are the next change's to mend.
    if (!filesCurrent_) return "";
    EventStore reader(files_);
    reader.dataFolder = kFallbackDataFolder;
    LoadStore(reader);
    for (EventKind kind : kAllKinds) {
      const std::string m = Mismatch("files", kind, FromStore(reader, kind), model_.Of(kind));
      if (!m.empty()) return m;
    }
    const std::vector<KindEntry> archive = ReadArchive(reader).entries;
    if (archive != model_.archive) {
      return "archive file: " + ArchiveText(archive, true) + "\n  expected " +
             ArchiveText(model_.archive, true);
    }
    if (!shuffledRebuild) return "";

    // The logs' lines applied in a shuffled order.
    const std::string seen = std::string(kFallbackDataFolder) + kSeenFolder;
    std::vector<Event> events;
    for (const std::string& name : files_.ListFolder(seen)) {
      const std::optional<std::uint64_t> device = DeviceOfLogName(name);
      if (!device) continue;
      const MemoryFileSystem::Bytes bytes = files_.Contents(seen + name);
      const LogChunk chunk = ParseLog(std::string(bytes.begin(), bytes.end()), 0, *device);
      events.insert(events.end(), chunk.events.begin(), chunk.events.end());
    }
    // A folder from before that no change touched yet has no events: its files are all there is.
    if (events.empty()) return "";
    std::shuffle(events.begin(), events.end(), random_);
    EventView view;
    for (const Event& event : events) view.Apply(event);
    for (EventKind kind : kAllKinds) {
      // A kind of a folder from before is imported at its own first change: until then its
      // files are all there is.
      if (!view.EverMade(kind)) continue;
      const std::string m = Mismatch("shuffled log", kind, FromView(view, kind), model_.Of(kind));
      if (!m.empty()) return m;
    }
    // The ends of archived feeds are left out here: see AnArchivedFeedShowsItsEndWhateverTheOrder.
    std::vector<KindEntry> archived;
    for (const ViewEntry& e : view.Archived()) archived.push_back(KindEntry{e.kind, e.time});
    if (ArchiveText(archived, false) != ArchiveText(model_.archive, false)) {
      return "shuffled log's archive: " + ArchiveText(archived, false) + "\n  expected " +
             ArchiveText(model_.archive, false);
    }
    return "";
  }

 private:
  // The tap that Undo takes back, as the window program keeps it.
  struct Last {
    enum Type { kNone, kRecord, kEnd } type = kNone;
    EventKind kind = EventKind::kPee;
    FeedEndUndo undo;   // an end's
    EntryId entry = 0;  // the store's handle of the entry the tap made or ended
    int modelId = 0;
    int modelEnd = 0;
  };
  struct Program {
    std::unique_ptr<EventStore> store;
    Last last;
  };

  unsigned Pick(unsigned n) { return n == 0 ? 0 : static_cast<unsigned>(random_() % n); }

  void Start(Program& program) {
    program.store = std::make_unique<EventStore>(faulty_);
    program.store->dataFolder = kFallbackDataFolder;
    LoadStore(*program.store);
    program.last = Last{};
  }

  // Runs a change; with faults, one of its file steps may fail first.
  void Run(const std::function<void()>& change) {
    if (faults_ && Pick(4) == 0) {
      static constexpr FileOperation kSteps[] = {FileOperation::kOpen, FileOperation::kRead,
                                                 FileOperation::kWrite, FileOperation::kDelete,
                                                 FileOperation::kClose};
      const unsigned which = Pick(6);
      if (which == 5) {
        faulty_.FailLocks(EAGAIN);
      } else {
        faulty_.FailStep(kSteps[which], 1 + static_cast<int>(Pick(8)), EIO);
      }
    }
    faulty_.ClearSteps();
    try {
      change();
      // A change kept by a failed one waits for the next change of its kind to reach the files.
      filesCurrent_ = true;
      for (const auto& program : programs_) {
        if (!LogState(*program.store).pending.empty()) filesCurrent_ = false;
      }
    } catch (const FileError&) {
      filesCurrent_ = false;
      failed_ = "the lock";
      for (const std::string& step : faulty_.StepNames()) {
        if (step.ends_with(" failed")) failed_ = step;
      }
    }
    faulty_.ClearFaults();
  }

  std::string StepOf(Program& program) {
    EventStore& store = *program.store;
    Last& last = program.last;
    // The clock moves on between taps, and is now and then set back an hour.
    const unsigned move = Pick(20);
    if (move == 0) {
      clock_.Advance(-3600);
    } else if (move >= 4) {  // else two taps in one second
      clock_.Advance(static_cast<std::int32_t>(Pick(900)));
    }
    const unsigned op = Pick(100);
    if (op < 36) {
      const EventKind kind = kAllKinds[Pick(3)];
      Run([&] { ChangeKind(store, kind, [](KindChange& change) { change.Record(); }); });
      last = Last{};
      last.type = Last::kRecord;
      last.kind = kind;
      last.entry = ListOf(store, kind).ids[0];
      last.modelId = model_.Record(kind, clock_.now());
      return std::string("record ") + KindName(kind);
    }
    if (op < 52) {
      const BreastSide side = static_cast<BreastSide>(Pick(3));
      last = Last{};
      last.type = Last::kEnd;
      last.kind = EventKind::kFeed;
      last.undo = BeginFeedEnd(store);
      Run([&] {
        ChangeKind(store, EventKind::kFeed,
                   [&](KindChange& change) { last.undo.endId = change.EndFeed(last.undo, side); });
      });
      last.entry = last.undo.feedId;
      const std::vector<Model::Entry>& feeds = model_.Of(EventKind::kFeed);
      last.modelId = feeds.empty() ? 0 : feeds.front().id;
      last.modelEnd = model_.EndNewest(clock_.now(), side);
      return "end feed " + std::to_string(side);
    }
    if (op < 66) {
      const EventKind kind = kAllKinds[Pick(3)];
      const int count = static_cast<int>(model_.Of(kind).size());
      // Mostly one of the newest entries, as the history shows them; sometimes the oldest, or
      // an index past the end.
      const int index = Pick(5) == 0 ? count - 1 + static_cast<int>(Pick(2))
                                     : static_cast<int>(Pick(static_cast<unsigned>(count) + 1));
      Run([&] { RemoveThroughChangePath(store, kind, index); });
      model_.RemoveAt(kind, index);
      return std::string("delete ") + KindName(kind) + " " + std::to_string(index);
    }
    if (op < 84) {
      const Last undone = last;
      last = Last{};
      if (undone.type == Last::kRecord) {
        Run([&] {
          ChangeKind(store, undone.kind, [&](KindChange& change) { change.Remove(undone.entry); });
        });
        const int index = model_.IndexOf(undone.kind, undone.modelId);
        if (index >= 0) model_.RemoveAt(undone.kind, index);
        return std::string("undo record ") + KindName(undone.kind);
      }
      if (undone.type == Last::kEnd) {
        Run([&] {
          ChangeKind(store, EventKind::kFeed, [&](KindChange& change) {
            change.UndoEnd(undone.undo.feedId, undone.undo.endId, undone.undo);
          });
        });
        model_.UndoEnd(undone.modelId, undone.modelEnd);
        return "undo end";
      }
      idle_ = true;
      return "undo (nothing)";
    }
    if (op < 87) {
      // With two programs, the user clears what the window shows after Ctrl+N: a clear covers
      // only what its program had read (AClearCoversWhatItsProgramHadRead).
      if (programs_.size() > 1) LoadStore(store);
      Run([&] { ClearAllThroughChangePath(store); });
      model_.Clear();
      return "clear all";
    }
    if (!LogState(store).pending.empty()) {
      // A restart or Ctrl+N would drop the taps a failed change kept: the user makes another
      // change of their kind first, which appends them.
      const EventKind kind = LogState(store).pending.front().kind;
      Run([&] { RemoveThroughChangePath(store, kind, -1); });
      return std::string("a change of ") + KindName(kind) + " that changes nothing";
    }
    if (op < 93) {
      Start(program);  // the program quits and starts again: Undo forgets its tap
      return "restart";
    }
    if (olderProgram_ && filesCurrent_ && op < 97) return OlderProgramThenRecord(store, last);
    LoadStore(store);  // Ctrl+N
    return "reload";
  }

  // An older Tovikka, which writes the five files directly, records, deletes or ends an entry
  // of one kind; then this program records one of that kind, whose change takes the older
  // one's in first. Undo then forgets its tap in every program: the older program names no
  // entry, so of two with one time the files cannot tell which one it deleted.
  std::string OlderProgramThenRecord(EventStore& store, Last& last) {
    const EventKind kind = kAllKinds[Pick(3)];
    EventStore older(files_);
    older.dataFolder = kFallbackDataFolder;
    LoadAll(older);
    KindList list = ListOfKind(older, kind);
    std::vector<Model::Entry>& modelled = model_.Of(kind);
    std::string what;
    const unsigned action = Pick(3);
    if (action == 0 && list.size() < static_cast<std::size_t>(kStoreCapacity)) {
      StoredEntry entry;
      entry.time = clock_.now();
      if (kind == EventKind::kFeed) entry.breast = kBreastBoth;
      list.insert(list.begin(), entry);
      model_.Record(kind, clock_.now());
      what = "records";
    } else if (action == 2 && kind == EventKind::kFeed && !list.empty()) {
      list[0].duration = 60 + static_cast<std::int32_t>(Pick(3)) * 300;
      list[0].breast = static_cast<BreastSide>(Pick(3));
      modelled.front().ends.push_back(Model::End{-1, list[0].duration, list[0].breast});
      modelled.front().Show();
      what = "ends the newest";
    } else if (!list.empty()) {
      const int index = static_cast<int>(Pick(static_cast<unsigned>(list.size())));
      list.erase(list.begin() + index);
      model_.RemoveAt(kind, index);
      what = "deletes " + std::to_string(index);
    } else {
      what = "finds nothing to change";
    }
    SetKindList(older, kind, list);
    SaveKind(older, kind);
    for (Program& program : programs_) program.last = Last{};
    clock_.Advance(static_cast<std::int32_t>(Pick(120)));
    Run([&] { ChangeKind(store, kind, [](KindChange& change) { change.Record(); }); });
    last.type = Last::kRecord;
    last.kind = kind;
    last.entry = ListOf(store, kind).ids[0];
    last.modelId = model_.Record(kind, clock_.now());
    return std::string("an older program ") + what + " of " + KindName(kind) + ", then record";
  }

  std::mt19937 random_;
  ScopedFakeClock clock_{1'700'000'000};
  SharedMemoryFileSystem files_;
  FaultFileSystem faulty_{files_};
  bool faults_ = false;
  bool olderProgram_ = false;
  bool filesCurrent_ = true;
  Model model_;
  std::vector<Program> programs_;
  std::size_t acting_ = 0;
  bool idle_ = false;
  std::string failed_;  // the step that failed in this step's change
};

// Runs `seeds` seeds of `steps` steps each; a failure names its seed, its step and the steps
// before it. Every 50th seed starts with a full list of feeds and one short of full of pees, so
// that records push entries out; every third other one with a few entries from before.
void RunSeeds(unsigned seeds, int steps, bool twoPrograms, bool faults, bool olderProgram = false) {
  int failures = 0;
  for (unsigned seed = 1; seed <= seeds && failures < 3; ++seed) {
    StoreRun run(seed, twoPrograms && seed % 4 == 2 ? 2 : 1, faults, olderProgram);
    const bool full = seed % 50 == 0;
    if (full) {
      run.FolderFromBefore({kStoreCapacity, kStoreCapacity - 1, 3});
    } else if (seed % 3 == 0) {
      run.FolderFromBefore({static_cast<int>(seed % 5), static_cast<int>(seed % 4), 2});
    }
    run.Start();
    const int n = full ? 40 : steps;
    std::vector<std::string> done;
    for (int step = 0; step < n; ++step) {
      done.push_back(run.Step());
      const std::string mismatch = run.Check(!full || step == n - 1 || step % 10 == 0);
      if (!mismatch.empty()) {
        std::string recent;
        const std::size_t from = done.size() > 12 ? done.size() - 12 : 0;
        for (std::size_t i = from; i < done.size(); ++i) recent += "\n    " + done[i];
        ADD_FAILURE() << "seed " << seed << ", step " << step << ": " << mismatch
                      << "\n  the last steps:" << recent;
        ++failures;
        break;
      }
    }
  }
}

// Records, ends, deletions, undos and clears through the change path give, after every step,
// in memory, in the files and in the archive, exactly what the store's own operations give;
// the log's lines in any order give the same lists. Every fourth seed has two programs.
TEST(EventChangePathTest, TheChangePathShowsWhatTheStoresOwnOperationsShow) {
  RunSeeds(300, 60, /*twoPrograms=*/true, /*faults=*/false);
}

// An older Tovikka's record, deletion or end of feed in the files is taken in by the next
// change of its kind, in whichever program of this computer makes it.
TEST(EventChangePathTest, AnOlderProgramsChangeOfTheFilesIsTakenIn) {
  RunSeeds(300, 60, /*twoPrograms=*/true, /*faults=*/false, /*olderProgram=*/true);
}

// A change that meets a failing file step keeps its tap in memory; the next change that gets
// through appends it once, and the files, the archive and the log then show what the store's
// own operations give.
TEST(EventChangePathTest, AFailedChangeKeepsItsTapForTheNextChange) {
  RunSeeds(150, 60, /*twoPrograms=*/false, /*faults=*/true);
}

class FailedChangeTest : public ::testing::Test {
 protected:
  FailedChangeTest() { store.dataFolder = kFallbackDataFolder; }

  // The store as a new program loads it from the files.
  std::int32_t CountOnDisk(EventKind kind) {
    EventStore reader(files);
    reader.dataFolder = kFallbackDataFolder;
    LoadStore(reader);
    return CountOf(reader, kind);
  }

  // The live entries of the view of every log of seen/.
  std::size_t CountInLogs(EventKind kind) {
    const std::string seen = std::string(kFallbackDataFolder) + kSeenFolder;
    EventView view;
    for (const std::string& name : files.ListFolder(seen)) {
      const MemoryFileSystem::Bytes bytes = files.Contents(seen + name);
      for (const Event& event :
           ParseLog(std::string(bytes.begin(), bytes.end()), 0, *DeviceOfLogName(name)).events) {
        view.Apply(event);
      }
    }
    return view.Live(kind).size();
  }

  ScopedFakeClock clock{1'700'000'000};
  SharedMemoryFileSystem files;
  FaultFileSystem faulty{files};
  EventStore store{faulty};
};

// An Undo whose lock failed waits for the next change of its kind: a change of another kind
// leaves it pending (tovikka.view never vouches for files that lack an event), and the next
// change of its own kind writes it.
TEST_F(FailedChangeTest, AKeptChangeReachesItsFilesAtTheNextChangeOfItsKind) {
  LoadStore(store);
  RecordThroughChangePath(store, EventKind::kPoop);
  const EntryId poop = store.poopIds[0];
  faulty.FailLocks(EAGAIN);
  EXPECT_THROW(ChangeKind(store, EventKind::kPoop, [&](KindChange& c) { c.Remove(poop); }),
               FileError);
  faulty.ClearFaults();
  EXPECT_EQ(store.poopCount, 0);

  RecordThroughChangePath(store, EventKind::kFeed);
  EXPECT_EQ(store.poopCount, 0);
  EXPECT_EQ(CountOnDisk(EventKind::kPoop), 1);

  ChangeKind(store, EventKind::kPoop, [](KindChange&) {});
  EXPECT_EQ(store.poopCount, 0);
  EXPECT_EQ(CountOnDisk(EventKind::kPoop), 0);
  EXPECT_EQ(CountInLogs(EventKind::kPoop), 0u);
}

// Whichever close of this computer's log fails, the tap is in the log once.
TEST_F(FailedChangeTest, ACloseThatFailsAfterTheAppendDoesNotAppendTheTapTwice) {
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE("close " + std::to_string(n));
    files = SharedMemoryFileSystem();
    EventStore s(faulty);
    s.dataFolder = kFallbackDataFolder;
    LoadStore(s);
    RecordThroughChangePath(s, EventKind::kPee);
    const std::string ownLog = std::string(kSeenFolder) + LogFileName(LogState(s).device);
    faulty.FailStep(FileOperation::kClose, n, EIO, ownLog);
    try {
      RecordThroughChangePath(s, EventKind::kPee);
    } catch (const FileError&) {
    }
    faulty.ClearFaults();
    RecordThroughChangePath(s, EventKind::kPoop);
    EXPECT_EQ(s.peeCount, 2);
    EXPECT_EQ(CountInLogs(EventKind::kPee), 2u);
  }
}

// A tap kept by a failed change stays in memory when the next change first rebuilds files that
// a cut save left behind.
TEST_F(FailedChangeTest, AKeptTapSurvivesTheRebuildOfFilesBehindTheLog) {
  LoadStore(store);
  RecordThroughChangePath(store, EventKind::kFeed);
  // The next feed is in the log, its save cut at the first file.
  faulty.FailStep(FileOperation::kWrite, 1, EIO, kFeedTimesFile);
  EXPECT_THROW(RecordThroughChangePath(store, EventKind::kFeed), FileError);
  faulty.ClearFaults();
  // A pee whose lock failed: kept in memory, to be appended.
  faulty.FailLocks(EAGAIN);
  EXPECT_THROW(RecordThroughChangePath(store, EventKind::kPee), FileError);
  faulty.ClearFaults();
  ASSERT_EQ(store.peeCount, 1);

  RecordThroughChangePath(store, EventKind::kPoop);
  EXPECT_EQ(store.feedCount, 2);
  EXPECT_EQ(store.peeCount, 1);
  EXPECT_EQ(store.poopCount, 1);
  EXPECT_EQ(CountOnDisk(EventKind::kFeed), 2);

  // The pee waits for the next change of its kind, which writes it with its own.
  RecordThroughChangePath(store, EventKind::kPee);
  EXPECT_EQ(store.peeCount, 2);
  EXPECT_EQ(CountOnDisk(EventKind::kPee), 2);
}

// The window asks whether another program changed the data since it last read or wrote it.
TEST(EventChangePathTest, AnotherProgramsChangeIsNoticedAndOnesOwnIsNot) {
  ScopedFakeClock clock(1'700'000'000);
  SharedMemoryFileSystem files;
  EventStore window(files);
  EventStore cli(files);
  window.dataFolder = cli.dataFolder = kFallbackDataFolder;
  LoadStore(window);
  EXPECT_FALSE(ChangedByAnotherProgram(window)) << "an empty folder";
  RecordThroughChangePath(window, EventKind::kPee);
  EXPECT_FALSE(ChangedByAnotherProgram(window)) << "after its own change";

  LoadStore(cli);
  RecordThroughChangePath(cli, EventKind::kFeed);
  EXPECT_TRUE(ChangedByAnotherProgram(window)) << "after tovikka-cli's record";
  EXPECT_FALSE(ChangedByAnotherProgram(cli));
  LoadStore(window);  // Ctrl+N
  EXPECT_FALSE(ChangedByAnotherProgram(window)) << "after Ctrl+N";

  // An older program writes the pee file: no log changes, the files do.
  {
    EventStore older(files);
    older.dataFolder = kFallbackDataFolder;
    SetKindList(older, EventKind::kPee, {});
    SaveKind(older, EventKind::kPee);
  }
  EXPECT_TRUE(ChangedByAnotherProgram(window)) << "after an older program's change";
  // A change of another kind leaves the pee file to the next change of pees.
  clock.Advance(60);
  RecordThroughChangePath(window, EventKind::kPoop);
  EXPECT_TRUE(ChangedByAnotherProgram(window)) << "the pee file still differs from memory";
  RecordThroughChangePath(window, EventKind::kPee);
  EXPECT_FALSE(ChangedByAnotherProgram(window)) << "after its own change took the file in";
  ASSERT_EQ(window.peeCount, 1);
  EXPECT_EQ(window.peeTimes[0], 1'700'000'060);
  EXPECT_EQ(window.feedCount, 1);
  EXPECT_EQ(window.poopCount, 1);
}

// Clear All removes what its program had read: an entry that the other program recorded since
// survives, in both programs and in the files.
TEST(EventChangePathTest, AClearCoversWhatItsProgramHadRead) {
  ScopedFakeClock clock(1'700'000'000);
  SharedMemoryFileSystem files;
  EventStore window(files);
  EventStore cli(files);
  window.dataFolder = cli.dataFolder = kFallbackDataFolder;
  LoadStore(window);
  RecordThroughChangePath(window, EventKind::kPee);
  RecordThroughChangePath(window, EventKind::kFeed);
  clock.Advance(60);
  LoadStore(cli);
  RecordThroughChangePath(cli, EventKind::kPee);  // the window has not read this one

  ClearAllThroughChangePath(window);

  const auto expectOnlyTheCliPee = [&](const EventStore& store, const char* who) {
    EXPECT_EQ(store.feedCount, 0) << who;
    ASSERT_EQ(store.peeCount, 1) << who;
    EXPECT_EQ(store.peeTimes[0], 1'700'000'060) << who;
  };
  expectOnlyTheCliPee(window, "the window after its clear");
  EventStore reader(files);
  reader.dataFolder = kFallbackDataFolder;
  LoadStore(reader);
  expectOnlyTheCliPee(reader, "the files");
  clock.Advance(60);
  RecordThroughChangePath(cli, EventKind::kPoop);
  expectOnlyTheCliPee(cli, "tovikka-cli at its next change");
  EXPECT_EQ(cli.poopCount, 1);
}

// The log of another computer in seen/, as the sync brings it, that a test appends to.
class OtherComputerLog {
 public:
  static constexpr std::uint64_t kDevice = 0xfffffffffffffff0ull;

  explicit OtherComputerLog(MemoryFileSystem& files)
      : files_(files),
        path_(std::string(kFallbackDataFolder) + kSeenFolder + LogFileName(kDevice)),
        bytes_(EncodeLogHeader(kDevice, "bo-laptop")) {}

  void Append(const Event& event) {
    bytes_ += EncodeEventLine(event);
    files_.SetContents(path_, MemoryFileSystem::Bytes(bytes_.begin(), bytes_.end()));
  }

 private:
  MemoryFileSystem& files_;
  std::string path_;
  std::string bytes_;
};

// The archive file holds the archived entries in the view's order. An archive line of another
// computer that sorts before this computer's (its clock was behind) arrives after those were
// written: the archive is then rewritten, never appended with an entry it already holds.
TEST(EventChangePathTest, AnEarlierArchiveLineOfAnotherComputerKeepsTheArchiveInViewOrder) {
  constexpr Timestamp kT = 1'700'000'000;
  constexpr std::uint64_t kOther = OtherComputerLog::kDevice;
  ScopedFakeClock clock(kT);
  SharedMemoryFileSystem files;
  OtherComputerLog other(files);
  // The other computer recorded 2001 pees, one a minute up to a day ago, with a clock a day
  // behind.
  constexpr Timestamp kFirst = kT - 86'400 - 60 * kStoreCapacity;
  for (std::uint64_t seq = 1; seq <= kStoreCapacity + 1; ++seq) {
    const Timestamp at = kFirst + 60 * static_cast<Timestamp>(seq);
    other.Append(Pee(kOther, seq, std::int64_t{at} * 1000, at));
  }
  EventStore store(files);
  store.dataFolder = kFallbackDataFolder;
  LoadStore(store);
  RecordThroughChangePath(store, EventKind::kPee);  // 2002 entries: the two oldest go
  ASSERT_EQ(store.peeCount, kStoreCapacity);
  ASSERT_EQ(ReadArchive(store).entries.size(), 2u);

  // Then the sync brings an archive line that the other computer wrote before this one's, by
  // its clock, for its oldest pee that is still in the list.
  other.Append(
      Arc(kOther, kStoreCapacity + 2, std::int64_t{kT - 86'400} * 1000, EventRef{kOther, 3}));
  clock.Advance(60);
  RecordThroughChangePath(store, EventKind::kPee);

  std::vector<KindEntry> expected;
  for (const ViewEntry& e : LogState(store).view.Archived()) {
    expected.push_back(KindEntry{e.kind, e.time, 0, kBreastNone});
  }
  ASSERT_EQ(expected.size(), 3u);
  EXPECT_EQ(expected[0].time, kFirst + 3 * 60);
  EXPECT_EQ(ArchiveText(ReadArchive(store).entries, true), ArchiveText(expected, true));
}

// The first change imports the five files of a folder from before, also when the logs of
// seen/ already hold another computer's events (the sync brought them before this computer
// made its first change).
TEST(EventChangePathTest, AFolderFromBeforeIsImportedBesideAnotherComputersLog) {
  constexpr Timestamp kT = 1'700'000'000;
  ScopedFakeClock clock(kT);
  SharedMemoryFileSystem files;
  OtherComputerLog other(files);
  other.Append(Pee(OtherComputerLog::kDevice, 1, std::int64_t{kT - 60} * 1000, kT - 60));
  {
    EventStore older(files);
    older.dataFolder = kFallbackDataFolder;
    SetKindList(older, EventKind::kPee,
                {StoredEntry{kT - 3000}, StoredEntry{kT - 4000}, StoredEntry{kT - 5000}});
    SaveKind(older, EventKind::kPee);
  }
  EventStore store(files);
  store.dataFolder = kFallbackDataFolder;
  LoadStore(store);
  RecordThroughChangePath(store, EventKind::kPee);

  EXPECT_EQ(std::vector<Timestamp>(store.peeTimes.begin(), store.peeTimes.begin() + store.peeCount),
            (std::vector<Timestamp>{kT, kT - 60, kT - 3000, kT - 4000, kT - 5000}));
}

}  // namespace
}  // namespace tovikka
