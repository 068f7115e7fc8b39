/*
 * Turns log events into lists of entries: a live list for each kind, oldest first, and one
 * archived list. Apply keeps one event for each id and hands a new one to ApplyNew, which notes
 * its log's newest SEQ and then makes, ends, deletes, archives or clears. Lines can come in any
 * order, so an end, delete, archiving or clear is remembered even before its entry is made, and
 * Place consults them when it comes. A slot holds an id's places in the growing tables, counted
 * from 1, with 0 for none.
 */
#include "log/event_view.h"

#include <algorithm>
#include <atomic>
#include <tuple>
#include <utility>

namespace tovikka {
namespace {

// One counter serves every view in the process, so a number is not handed out twice, and a view
// put in the place of another cannot match a generation noted from the old one by chance.
std::uint64_t NextGeneration() {
  static std::atomic<std::uint64_t> generations{0};
  return ++generations;
}

}  // namespace

std::array<std::uint64_t, 3> EventView::NewGenerations() {
  return {NextGeneration(), NextGeneration(), NextGeneration()};
}

// Marks a change of a kind's live list. Place and Unplace skip it when only the archived list
// changes.
void EventView::Touch(EventKind kind) { generation_[Index(kind)] = NextGeneration(); }

void EventView::TouchAll() {
  for (EventKind kind : kAllKinds) Touch(kind);
}

// Imported entries come before all recorded ones, whatever their order values: an import at
// position 7 is older than a record with H 1. Ties fall through to the making line and then the
// id, so the order does not depend on which line was read first.
bool OlderInView(const ViewEntry& a, const ViewEntry& b) {
  if (a.imported != b.imported) return a.imported;
  return std::tie(a.order, a.madeBy.device, a.madeBy.seq, a.id) <
         std::tie(b.order, b.madeBy.device, b.madeBy.seq, b.id);
}

// Reading the same line again changes nothing. When two different lines carry one id, the one
// whose encoded text sorts first wins, so the choice is the same whichever arrives first.
void EventView::Apply(const Event& event) {
  Slot slot = slots_.At(event.Ref());
  if (slot.given == 0) {
    given_.push_back(event);
    slot.given = static_cast<std::uint32_t>(given_.size());
    slots_.Set(event.Ref(), slot);
    return ApplyNew(event);
  }
  const std::size_t index = slot.given - 1;
  const Event& known = given_[index];
  if (known == event || Holds(event)) return;
  if (EncodeEventLine(known) < EncodeEventLine(event)) {
    losers_.push_back(event);
    return;
  }
  // The known line was already applied and its effects cannot be taken back one by one, so the
  // view is built again with the winner in its place.
  losers_.push_back(known);
  given_[index] = event;
  Rebuild();
}

const Event* EventView::Given(const EventRef& ref) const {
  const std::uint32_t at = slots_.At(ref).given;
  return at == 0 ? nullptr : &given_[at - 1];
}

const EventView::Archiving* EventView::ArchivingOf(const EventRef& id) const {
  const std::uint32_t at = slots_.At(id).archiving;
  return at == 0 ? nullptr : &archivings_[at - 1];
}

const ViewEntry* EventView::MadeEntry(const EventRef& id) const {
  const std::uint32_t at = slots_.At(id).made;
  return at == 0 ? nullptr : &made_[at - 1];
}

// Lines that lost count as held too; otherwise reading one again would add it to the losers a
// second time.
bool EventView::Holds(const Event& event) const {
  const Event* known = Given(event.Ref());
  if (known == nullptr) return false;
  return *known == event || std::find(losers_.begin(), losers_.end(), event) != losers_.end();
}

// The view of the events given, anew: a line of an id that was applied lost to another.
void EventView::Rebuild() {
  EventView fresh;
  for (const Event& event : given_) fresh.Apply(event);
  fresh.losers_ = std::move(losers_);
  *this = std::move(fresh);
}

// Expects an event whose id was not applied before; Apply sees to that. The newest SEQ and H are
// kept as maxima, since a lower one may be read after a higher one.
void EventView::ApplyNew(const Event& event) {
  LastLog& log = LogOf(event.device);
  *log.newest = std::max(*log.newest, event.seq);
  largestH_ = std::max(largestH_, event.h);
  *log.newestH = std::max(*log.newestH, event.h);
  NoteTouched(event);
  switch (event.op) {
    case EventOp::kRecord: {
      ViewEntry entry;
      entry.id = entry.madeBy = event.Ref();
      entry.order = event.h;
      entry.kind = event.kind;
      entry.time = event.seconds;
      return ApplyMade(entry);
    }
    // An imported entry has two ids: its own, which later lines name, and that of the import line,
    // by which a clear covers it. Its order is its position, not its H.
    case EventOp::kImport: {
      importSeen_[Index(event.kind)] = true;
      importPositions_[Index(event.kind)].insert(event.pos);
      ViewEntry entry;
      entry.id = event.target;
      entry.madeBy = event.Ref();
      entry.imported = true;
      entry.order = event.pos;
      entry.kind = event.kind;
      entry.time = event.seconds;
      return ApplyMade(entry);
    }
    case EventOp::kEnd:
      return ApplyEnd(event);
    case EventOp::kDelete:
      return ApplyDelete(event.target);
    case EventOp::kArchive:
      return ApplyArchive(event);
    case EventOp::kClear:
      return ApplyClear(event);
  }
}

// Keeps pointers to the last device's values, so a run of events from one log looks them up once.
// They belong to that device alone and are forgotten before another takes their place.
EventView::LastLog& EventView::LogOf(std::uint64_t device) {
  if (last_.newest == nullptr || last_.device != device) {
    last_.Forget();
    last_.device = device;
    last_.newest = &newest_[device];
    last_.newestH = &newestH_[device];
  }
  return last_;
}

// Notes, for each kind, the highest SEQ in each log that can affect its list; TouchesBeyond
// compares these with what a caller has already seen.
void EventView::NoteTouched(const Event& event) {
  std::array<bool, 3> touches{};
  switch (event.op) {
    case EventOp::kRecord:
    case EventOp::kImport:
      touches[Index(event.kind)] = true;
      everMade_[Index(event.kind)] = true;
      // The exchange returns the old flag, so the set is reached only at the first such event
      // since this log became the cached one.
      if (!std::exchange(LogOf(event.device).madeIn[Index(event.kind)], true)) {
        madeIn_[Index(event.kind)].insert(event.device);
      }
      break;
    case EventOp::kEnd:
      touches[Index(EventKind::kFeed)] = true;
      break;
    case EventOp::kDelete:
    case EventOp::kArchive: {
      if (const ViewEntry* made = MadeEntry(event.target)) {
        touches[Index(made->kind)] = true;
      } else if (FeedOfEnd(event.target)) {
        touches[Index(EventKind::kFeed)] = true;
      } else {
        touches.fill(true);  // an entry whose record is not read yet
      }
      break;
    }
    case EventOp::kClear:
      touches.fill(true);
      // Its save wrote every kind's files anew from the events: none is a folder from before,
      // also once the lines it removed have left the logs.
      everMade_.fill(true);
      break;
  }
  for (int k = 0; k < 3; ++k) {
    if (!touches[k]) continue;
    std::uint64_t*& seq = LogOf(event.device).touched[static_cast<std::size_t>(k)];
    if (seq == nullptr) seq = &touched_[static_cast<std::size_t>(k)][event.device];
    *seq = std::max(*seq, event.seq);
  }
}

// A log missing from `newest` counts as wholly unseen. With a last touch at SEQ 12, a caller that
// has seen up to 10 gets true, and one at 12 gets false.
bool EventView::TouchesBeyond(EventKind kind,
                              const std::map<std::uint64_t, std::uint64_t>& newest) const {
  for (const auto& [device, seq] : touched_[Index(kind)]) {
    const auto it = newest.find(device);
    if (it == newest.end() || seq > it->second) return true;
  }
  return false;
}

void EventView::ApplyMade(const ViewEntry& entry) {
  Slot slot = slots_.At(entry.id);
  if (slot.made != 0) {
    // The same imported entry from two import lines: the earlier line makes it, whichever
    // was read first.
    ViewEntry& made = made_[slot.made - 1];
    if (!(entry.madeBy < made.madeBy)) return;
    // Taken out under the old kind, before the entry is overwritten, because that kind names the
    // list it stands in.
    Unplace(entry.id, made.kind);
    made = entry;
    return Place(made);
  }
  made_.push_back(entry);
  slot.made = static_cast<std::uint32_t>(made_.size());
  slots_.Set(entry.id, slot);
  Place(made_.back());
}

bool EventView::Covered(const EventRef& madeBy) const {
  for (const auto& covers : clears_) {
    const auto it = covers.find(madeBy.device);
    if (it != covers.end() && madeBy.seq <= it->second) return true;
  }
  return false;
}

bool EventView::EntryCleared(const EventRef& id) const {
  const ViewEntry* made = MadeEntry(id);
  return made != nullptr && Covered(made->madeBy);
}

// Tells whether a clear removed what the event is about. Ends, archivings and deletes follow the
// entry they name, not their own SEQ, and the delete of an end line follows that line's feed. If
// that entry is not made yet, the answer is false.
bool EventView::Cleared(const Event& event) const {
  if (clears_.empty()) return false;
  switch (event.op) {
    case EventOp::kRecord:
    case EventOp::kImport:
      return Covered(event.Ref());
    case EventOp::kEnd:
    case EventOp::kArchive:
      return EntryCleared(event.target);
    case EventOp::kDelete: {
      return EntryCleared(FeedOfEnd(event.target).value_or(event.target));
    }
    case EventOp::kClear:
      return false;
  }
  return false;
}

std::optional<EventRef> EventView::FeedOfEnd(const EventRef& line) const {
  // Every end line given is the event of its id (a rebuild follows a line that lost to another).
  const Event* event = Given(line);
  if (event == nullptr || event->op != EventOp::kEnd) return std::nullopt;
  return event->target;
}

// Walks the feed's chain of end lines, newest read first, and picks the greatest H, then the
// greatest id, among those not deleted. With ends at H 4 and H 9 it picks 9; once that one is
// deleted, it picks 4.
const EventView::EndLine* EventView::ShownLine(const EventRef& id) const {
  const EndLine* shown = nullptr;
  for (std::uint32_t at = slots_.At(id).lastEnd; at != 0; at = endLines_[at - 1].previous) {
    const EndLine& line = endLines_[at - 1];
    if (Deleted(line.ref)) continue;
    if (shown == nullptr || std::tie(line.h, line.ref) > std::tie(shown->h, shown->ref)) {
      shown = &line;
    }
  }
  return shown;
}

void EventView::ShowEnd(ViewEntry& feed) const {
  // Reset first, so that a feed whose end lines are all deleted goes back to showing none.
  feed.duration = 0;
  feed.breast = kBreastBoth;
  if (const EndLine* shown = ShownLine(feed.id)) {
    feed.duration = shown->duration;
    feed.breast = shown->breast;
  }
}

// Puts an entry where the lines read so far say it belongs: nowhere if cleared, else in the
// archive, else nowhere if deleted, else in its live list. Archiving is tested before deletion, so
// an entry with both stays archived in whichever order they came. The entry must not be in a list
// already, or it would show twice.
void EventView::Place(const ViewEntry& made) {
  if (Covered(made.madeBy)) return;
  ViewEntry entry = made;
  if (entry.kind == EventKind::kFeed) ShowEnd(entry);
  const Slot slot = slots_.At(entry.id);
  if (slot.archiving != 0) {
    const auto key = [this](const ViewEntry& e) {
      const Archiving& a = *ArchivingOf(e.id);
      return std::tie(a.h, a.line);
    };
    const auto at =
        std::upper_bound(archived_.begin(), archived_.end(), entry,
                         [&](const ViewEntry& a, const ViewEntry& b) { return key(a) < key(b); });
    archived_.insert(at, entry);
    return;
  }
  if (slot.deleted) return;
  std::deque<ViewEntry>& live = live_[Index(entry.kind)];
  Touch(entry.kind);
  // A new record of this computer is the newest: it goes at the end without a search.
  if (live.empty() || OlderInView(live.back(), entry)) {
    live.push_back(entry);
  } else {
    live.insert(std::upper_bound(live.begin(), live.end(), entry, OlderInView), entry);
  }
}

// An entry stands in one list at most, so the search ends at the first match; finding none is
// normal for a deleted or cleared entry.
void EventView::Unplace(const EventRef& id, EventKind kind) {
  std::deque<ViewEntry>& live = live_[Index(kind)];
  for (auto it = live.rbegin(); it != live.rend(); ++it) {
    if (it->id == id) {
      // A reverse iterator's base is the element after it, so it is advanced by one to erase the
      // match itself.
      live.erase(std::next(it).base());
      Touch(kind);
      return;
    }
  }
  for (auto it = archived_.begin(); it != archived_.end(); ++it) {
    if (it->id == id) {
      archived_.erase(it);
      return;
    }
  }
}

ViewEntry* EventView::FindLive(EventKind kind, const EventRef& id) {
  std::deque<ViewEntry>& live = live_[Index(kind)];
  // Most changes name one of the newest entries: search from that end.
  for (auto it = live.rbegin(); it != live.rend(); ++it) {
    if (it->id == id) {
      Touch(kind);  // its caller may change it
      return &*it;
    }
  }
  return nullptr;
}

void EventView::RefreshEnd(const EventRef& feed) {
  if (ViewEntry* entry = FindLive(EventKind::kFeed, feed)) return ShowEnd(*entry);
  // An archived feed shows its end too, whichever line came first.
  for (ViewEntry& entry : archived_) {
    if (entry.id == feed) return ShowEnd(entry);
  }
}

void EventView::ApplyEnd(const Event& event) {
  Slot feed = slots_.At(event.target);
  // The new line points to the former head of the feed's chain before the slot is moved on to it.
  endLines_.push_back(EndLine{event.Ref(), event.h, event.duration, event.breast, feed.lastEnd});
  feed.lastEnd = static_cast<std::uint32_t>(endLines_.size());
  slots_.Set(event.target, feed);
  // A feed not made yet shows its ends once its record comes (Place): no search for it now,
  // which an import (each feed's end before its import line) would make for every feed.
  if (Made(event.target)) RefreshEnd(event.target);
}

// The mark is set even when the target is unknown: Place later leaves out such an entry, and
// ShownLine such an end line.
void EventView::ApplyDelete(const EventRef& target) {
  Slot slot = slots_.At(target);
  if (slot.deleted) return;
  slot.deleted = true;
  slots_.Set(target, slot);
  if (const ViewEntry* made = MadeEntry(target)) {
    // An archived entry stays archived: only the list forgets it.
    if (slot.archiving == 0) Unplace(target, made->kind);
    return;
  }
  // Not an entry: an end line, whose feed now shows the end before it.
  if (const std::optional<EventRef> feed = FeedOfEnd(target)) RefreshEnd(*feed);
}

void EventView::ApplyArchive(const Event& event) {
  const Archiving archiving{event.Ref(), event.h};
  Slot slot = slots_.At(event.target);
  if (slot.archiving == 0) {
    archivings_.push_back(archiving);
    slot.archiving = static_cast<std::uint32_t>(archivings_.size());
    slots_.Set(event.target, slot);
  } else {
    // Archived twice (two computers pushed it out at once): the first line orders it.
    Archiving& first = archivings_[slot.archiving - 1];
    if (!(std::tie(archiving.h, archiving.line) < std::tie(first.h, first.line))) return;
    first = archiving;
  }
  const ViewEntry* made = MadeEntry(event.target);
  if (made == nullptr) return;
  // An earlier archiving line may just have changed this entry's sort key while it stood in the
  // archive, so it is taken out before Place searches that list, which must be sorted.
  Unplace(event.target, made->kind);
  Place(*made);
}

// The covers are kept for events still to be read, and then applied to the entries already listed.
// A log named twice, with 3 and 7, is covered up to 7.
void EventView::ApplyClear(const Event& event) {
  std::map<std::uint64_t, std::uint64_t> covers;
  for (const auto& [device, seq] : event.covers) {
    std::uint64_t& newest = covers[device];
    newest = std::max(newest, seq);
  }
  clears_.push_back(std::move(covers));
  TouchAll();
  newestClearH_ = std::max(newestClearH_, event.h);
  for (auto& live : live_) {
    std::erase_if(live, [this](const ViewEntry& e) { return Covered(e.madeBy); });
  }
  std::erase_if(archived_, [this](const ViewEntry& e) { return Covered(e.madeBy); });
}

// Reads every entry ever made, so the times of deleted, archived and cleared ones are included.
std::set<Timestamp> EventView::TimesMade(EventKind kind) const {
  std::set<Timestamp> times;
  for (const ViewEntry& entry : made_) {
    if (entry.kind == kind) times.insert(entry.time);
  }
  return times;
}

// Counts from the newest entry, which is 0: in a list of 5, the entry stored at place 3 has index
// 1. Gives -1 for an entry that is not live.
int EventView::IndexOf(EventKind kind, const EventRef& id) const {
  const std::deque<ViewEntry>& live = live_[Index(kind)];
  const int n = static_cast<int>(live.size());
  for (int i = 0; i < n; ++i) {
    if (live[static_cast<std::size_t>(n - 1 - i)].id == id) return i;
  }
  return -1;
}

// Names the end line whose duration and breast the feed shows, or nothing when it has no end line
// left.
std::optional<EventRef> EventView::ShownEnd(const EventRef& id) const {
  const EndLine* shown = ShownLine(id);
  if (shown == nullptr) return std::nullopt;
  return shown->ref;
}

}  // namespace tovikka
