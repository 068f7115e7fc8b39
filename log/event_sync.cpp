#include "log/event_sync.h"

#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <set>
#include <span>
#include <tuple>

#include "log/archive.h"
#include "log/data_files.h"
#include "log/event_log.h"
#include "log/file_diff.h"
#include "log/kind_list.h"
#include "log/save_journal.h"
#include "log/sync_ignore.h"
#include "log/sync_leftovers.h"
#include "sys/file_error.h"
#include "sys/file_system.h"

namespace tovikka {
namespace {

std::string SeenPath(const EventStore& store, std::uint64_t device) {
  return store.dataFolder + kSeenFolder + LogFileName(device);
}

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
  return name;
}

void Bind(EventLogState& st, EntryId handle, const EventRef& ref) {
  st.handleOf.Set(ref, handle);
  st.refOf.Set(handle, ref);
  ++st.binds;
}

std::uint64_t NewestOf(const EventLogState& st, std::uint64_t device) {
  const auto it = st.view.Newest().find(device);
  return it == st.view.Newest().end() ? 0 : it->second;
}

void ApplyOne(EventLogState& st, const Event& event) {
  st.view.Apply(event);
  if (event.op == EventOp::kClear) st.compactDue = true;
}

void ApplyAll(EventLogState& st, const std::vector<Event>& events) {
  for (const Event& event : events) ApplyOne(st, event);
  if (!events.empty()) st.memoryBehind = true;
}

// Lines that a reader of this program took from events/ and that seen/ now holds (another
// program of this computer appended them): the next change need not append them again.
void ForgetUnseen(EventLogState& st, const std::vector<Event>& events) {
  if (st.unseenLines.empty()) return;
  for (const Event& event : events) {
    const auto it = st.unseenLines.find(event.device);
    if (it == st.unseenLines.end()) continue;
    it->second.erase(event.seq);
    if (it->second.empty()) st.unseenLines.erase(it);
  }
}

// Every log of seen/, whole.
void BuildFromLogs(EventStore& store, EventLogState& st) {
  st.view = EventView();
  st.lastAppendedLine.clear();
  st.logBytes.clear();
  st.published.clear();
  st.publishedLookDone = false;
  st.unseenLines.clear();
  const std::string folder = store.dataFolder + kSeenFolder;
  for (const std::string& name : store.files().ListFolder(folder)) {
    const std::optional<std::uint64_t> device = DeviceOfLogName(name);
    if (!device) continue;  // a sync tool's temporary file or conflict copy, a stray file
    auto file = store.files().OpenAppend(folder + name, FileAccess::kRead);
    if (file == nullptr) continue;
    const LogChunk chunk = ReadLog(*file, 0, *device);
    file->Close();
    ApplyAll(st, chunk.events);
    if (!chunk.hostName.empty()) st.hostNames[*device] = chunk.hostName;
    st.logBytes[*device] = chunk.headerOk ? chunk.completeEnd : 0;
  }
  st.built = true;
  st.memoryBehind = true;
}

// Whether the first `bytes` of the log of `device` still end with a line that the view holds
// (or the header): a log that was rewritten since has other bytes there.
bool EndsWithKnownLine(AppendFile& file, std::uint64_t bytes, std::uint64_t device,
                       const EventView& view) {
  constexpr std::uint64_t kTail = 1024;
  const std::uint64_t from = bytes > kTail ? bytes - kTail : 0;
  std::string tail(static_cast<std::size_t>(bytes - from), '\0');
  tail.resize(file.ReadAt(from, tail.data(), tail.size()));
  if (tail.size() != bytes - from || tail.empty() || tail.back() != '\n') return false;
  const std::size_t start = tail.rfind('\n', tail.size() - 2);
  if (start == std::string::npos && from > 0) return true;  // a line longer than the tail
  const std::string_view line =
      std::string_view(tail).substr(start == std::string::npos ? 0 : start + 1);
  const std::string_view text = line.substr(0, line.size() - 1);
  if (start == std::string::npos) return ParseLogHeader(text).has_value();
  const std::optional<Event> event = ParseEventLine(text, device);
  return event && view.Holds(*event);
}

// Whether the first `bytes` of this computer's log end with the line that this program appended
// last, which the view holds: told by comparing bytes, without the 1 KB read and the parse of
// EndsWithKnownLine, on every change of a program that appended the log's last line itself.
bool EndsWithOwnLastLine(AppendFile& file, std::uint64_t bytes, const EventLogState& st) {
  const std::string& line = st.lastAppendedLine;
  if (line.empty() || bytes < line.size() + 1) return false;
  char tail[256];
  if (line.size() + 1 > sizeof tail) return false;
  const std::size_t size = line.size() + 1;
  if (file.ReadAt(bytes - size, tail, size) != size) return false;
  return tail[0] == '\n' && std::string_view(tail + 1, line.size()) == line;
}

// Whether events/ (its file names) holds a log of a computer whose copy in seen/ this program
// has not read, or lines of one wait to be appended: another program of this computer may have
// begun that copy.
bool NewLogIn(const EventLogState& st, const std::vector<std::string>& names) {
  for (const auto& [device, lines] : st.unseenLines) {
    if (st.logBytes.count(device) == 0) return true;
  }
  for (const std::string& name : names) {
    std::optional<std::uint64_t> device = DeviceOfLogName(name);
    if (!device) device = DeviceOfConflictCopy(name);
    if (device && st.logBytes.count(*device) == 0) return true;
  }
  return false;
}

// What the logs of seen/ gained since they were read; the whole of them when one shrank. With
// `list`, seen/ is looked at for logs new here too.
void ReadLogs(EventStore& store, EventLogState& st, bool list = true) {
  if (!st.built) return BuildFromLogs(store, st);
  // The logs as read so far, by DEVICE (a copy: the loop below changes `logBytes`), in a buffer
  // that every change reuses.
  std::vector<std::pair<std::uint64_t, std::uint64_t>>& known = st.logsToRead;
  known.assign(st.logBytes.begin(), st.logBytes.end());
  const auto add = [&known](std::uint64_t device) {
    const auto at =
        std::lower_bound(known.begin(), known.end(), device,
                         [](const auto& log, std::uint64_t d) { return log.first < d; });
    if (at == known.end() || at->first != device) known.insert(at, {device, 0});
  };
  add(st.device);
  if (list) {
    for (const std::string& name : store.files().ListFolder(store.dataFolder + kSeenFolder)) {
      if (const std::optional<std::uint64_t> device = DeviceOfLogName(name)) add(*device);
    }
  }
  for (const auto& [device, bytes] : known) {
    std::unique_ptr<AppendFile> other;
    AppendFile* file = device == st.device ? st.ownLog.get() : nullptr;
    if (file == nullptr) {
      other = store.files().OpenAppend(SeenPath(store, device), FileAccess::kRead);
      file = other.get();
    }
    const std::uint64_t size = file == nullptr ? 0 : file->Size();
    if (file != nullptr && file == st.ownLog.get()) st.ownLogSize = size;
    // Shorter, or rewritten without the lines a clear removed: read whole.
    const bool known = bytes == 0 ||
                       (device == st.device && EndsWithOwnLastLine(*file, bytes, st)) ||
                       EndsWithKnownLine(*file, bytes, device, st.view);
    if (size < bytes || !known) {
      return BuildFromLogs(store, st);
    }
    if (size == bytes || file == nullptr) continue;
    // A log never read yet starts with its header.
    const LogChunk chunk = ReadLog(*file, bytes, device);
    ApplyAll(st, chunk.events);
    ForgetUnseen(st, chunk.events);
    if (!chunk.hostName.empty()) st.hostNames[device] = chunk.hostName;
    st.logBytes[device] = chunk.headerOk ? chunk.completeEnd : bytes;
  }
}

// The own log ready for an append: its header written when it is new, a torn tail cut back.
// Returns false when the file there is no log of this format (a newer program's): this
// computer then needs a new DEVICE.
bool PrepareOwnLog(EventLogState& st) {
  AppendFile& file = *st.ownLog;
  // Under the lock only this program changes its own log: the size that the catch-up read is
  // still the size.
  const std::uint64_t size = st.ownLogSize ? *st.ownLogSize : file.Size();
  st.ownLogSize.reset();
  std::uint64_t& bytes = st.logBytes[st.device];
  if (size == 0) {
    const std::string header = EncodeLogHeader(st.device, HostName());
    file.Append(header.data(), header.size());
    bytes = header.size();
    st.ownLogUnsynced = true;
    st.ownLogMade = true;
  } else if (bytes == 0) {
    return false;
  } else if (size > bytes) {
    file.Truncate(bytes);
  }
  return true;
}

// The device path of this computer's log in seen/ (`published` false) or in events/, made once
// per data folder and DEVICE: every change opens both.
const std::string& OwnLogPath(const EventStore& store, EventLogState& st, bool published) {
  OwnLogPaths& paths = st.ownLogPaths;
  if (paths.device != st.device || paths.dataFolder != store.dataFolder) {
    const std::string name = LogFileName(st.device);
    paths.seen = store.dataFolder + kSeenFolder + name;
    paths.published = store.dataFolder + kPublishedFolder + name;
    paths.dataFolder = store.dataFolder;
    paths.device = st.device;
  }
  return published ? paths.published : paths.seen;
}

// Opens the log at `path` in `folder` for appending; the folder is made when it is missing.
std::unique_ptr<AppendFile> OpenLogForAppend(EventStore& store, const char* folder,
                                             const std::string& path) {
  try {
    return store.files().OpenAppend(path, FileAccess::kWrite);
  } catch (const FileError& error) {
    if (error.errorNumber() != ENOENT) throw;
  }
  store.files().MakeFolder(store.dataFolder + folder);
  return store.files().OpenAppend(path, FileAccess::kWrite);
}

void OpenOwnLog(EventStore& store, EventLogState& st) {
  st.ownLog.reset();
  st.ownLogSize.reset();
  st.ownLog = OpenLogForAppend(store, kSeenFolder, OwnLogPath(store, st, false));
}

// The DEVICE whose log a file of events/ holds: another computer's published log, or a conflict
// copy of any log (this computer's own included: only two computers with one DEVICE make one).
// nullopt for this computer's own published log, a sync tool's temporary file, a stray file.
std::optional<std::uint64_t> DeviceOfPublished(const EventLogState& st, const std::string& name) {
  if (const std::optional<std::uint64_t> device = DeviceOfLogName(name)) {
    if (*device == st.device) return std::nullopt;
    return device;
  }
  return DeviceOfConflictCopy(name);
}

// The complete lines of the file `name` of events/ that were not read yet: from where the last
// read ended while the file still holds that last line there, else from its start.
LogChunk ReadPublishedFile(EventStore& store, EventLogState& st, const std::string& name,
                           std::uint64_t device) {
  LogChunk chunk;
  auto file =
      store.files().OpenAppend(store.dataFolder + kPublishedFolder + name, FileAccess::kRead);
  if (file == nullptr) return chunk;  // gone for a moment, or deleted: seen/ keeps its lines
  PublishedRead& read = st.published[name];
  std::uint64_t from = 0;
  const std::uint64_t size = file->Size();
  if (read.end > 0 && size >= read.end) {
    std::string last(read.lastLine.size(), '\0');
    const std::uint64_t at = read.end - last.size();
    last.resize(file->ReadAt(at, last.data(), last.size()));
    if (last == read.lastLine) from = read.end;
  }
  if (from == size) return chunk;
  chunk = ReadLog(*file, from, device);
  if (chunk.headerOk && chunk.completeEnd > from) {
    // The last bytes of the last complete line, for the next read to find in place.
    std::string tail(static_cast<std::size_t>(std::min<std::uint64_t>(chunk.completeEnd, 64)),
                     '\0');
    tail.resize(file->ReadAt(chunk.completeEnd - tail.size(), tail.data(), tail.size()));
    read.end = chunk.completeEnd;
    read.lastLine = tail;
  }
  file->Close();
  if (!chunk.headerOk) return LogChunk();
  if (!chunk.hostName.empty()) st.hostNames[device] = chunk.hostName;
  return chunk;
}

// Appends lines to this computer's copy in seen/ of `device`'s log: its header first when the
// copy is new, after cutting back a torn tail.
void AppendToSeen(EventStore& store, EventLogState& st, std::uint64_t device,
                  const std::string& lines) {
  if (lines.empty()) return;
  std::unique_ptr<AppendFile> other;
  AppendFile* file = device == st.device ? st.ownLog.get() : nullptr;
  if (file == nullptr) {
    other = OpenLogForAppend(store, kSeenFolder, SeenPath(store, device));
    file = other.get();
  }
  std::uint64_t& bytes = st.logBytes[device];
  std::string text;
  if (bytes == 0 && file->Size() > 0) {
    // A copy this program has not read, or no log of this format: never written over. The
    // lines stay in the view; the published log still holds them.
    if (other != nullptr) other->Close();
    return;
  }
  if (bytes == 0) {
    const auto host = st.hostNames.find(device);
    text = EncodeLogHeader(device, host == st.hostNames.end() ? "" : host->second);
  } else if (file->Size() > bytes) {
    file->Truncate(bytes);
  }
  text += lines;
  file->Append(text.data(), text.size());
  bytes += text.size();
  if (other != nullptr) other->Close();
}

// Takes in the lines of events/ that seen/ lacks: other computers' logs and conflict copies.
// A change (`write`) appends them to seen/ (the lines a reader of this program took before
// first); a reader keeps them in memory for the next change.
void ReadPublished(EventStore& store, EventLogState& st, bool write,
                   const std::vector<std::string>& names) {
  std::map<std::uint64_t, std::string> toSeen;
  if (write) {
    for (const auto& [device, lines] : st.unseenLines) {
      for (const auto& [seq, line] : lines) toSeen[device] += line;
    }
    st.unseenLines.clear();
  }
  for (const std::string& name : names) {
    const std::optional<std::uint64_t> device = DeviceOfPublished(st, name);
    if (!device) continue;
    const LogChunk chunk = ReadPublishedFile(store, st, name, *device);
    for (const Event& event : chunk.events) {
      if (st.view.Holds(event)) continue;
      // A line that a clear removed stays out of seen/; the view still learns what it names.
      const bool cleared = st.view.Cleared(event);
      ApplyOne(st, event);
      if (cleared) continue;
      st.memoryBehind = true;
      // Another computer's Clear All: this computer's files are written anew, as its own.
      if (event.op == EventOp::kClear && write) st.clearUnsaved = true;
      if (write) {
        toSeen[*device] += EncodeEventLine(event);
      } else {
        st.unseenLines[*device][event.seq] = EncodeEventLine(event);
      }
    }
  }
  for (const auto& [device, lines] : toSeen) AppendToSeen(store, st, device, lines);
}

// The names in events/. `asLeft` is set when its watch vouches that no file there that a look
// reads changed since the last full look read them all (this computer's own published log is
// none of them: a change looks at it when it appends): nothing there needs reading then. They
// are `st.publishedNames`, which the next look replaces.
const std::vector<std::string>& PublishedNames(EventStore& store, EventLogState& st, bool* asLeft) {
  *asLeft = false;
  if (st.publishedWatch != nullptr) {
    const std::optional<std::vector<std::string>> changes = st.publishedWatch->Changes();
    const auto read = [&st](const std::string& name) {
      return DeviceOfPublished(st, name).has_value();
    };
    if (!changes) {
      st.publishedWatch.reset();
    } else if (st.publishedLookDone && st.unseenLines.empty() &&
               std::none_of(changes->begin(), changes->end(), read)) {
      *asLeft = true;
      return st.publishedNames;
    }
  }
  st.publishedLookDone = false;
  // The watch is made before the listing, so that no change after the look escapes it; where
  // none can be made (a network file system, no events/ yet), it is tried again now and then.
  constexpr std::uint64_t kLooksBeforeWatch = 3;
  constexpr std::uint64_t kLooksBetweenTries = 64;
  const std::string folder = store.dataFolder + kPublishedFolder;
  const std::uint64_t looks = ++st.publishedLooks;
  if (st.publishedWatch == nullptr && looks >= kLooksBeforeWatch &&
      (looks - kLooksBeforeWatch) % kLooksBetweenTries == 0) {
    st.publishedWatch = store.files().WatchFolder(folder);
  }
  st.publishedNames = store.files().ListFolder(folder);
  return st.publishedNames;
}

// A new DEVICE, for a folder whose own log cannot take appends.
void RenewDevice(EventStore& store, EventLogState& st) {
  store.files().Delete(DataFilePath(store, kDeviceFile));
  st.device = DeviceOfFolder(store);
  st.built = false;
  st.publishedLookDone = false;  // another computer's log may be this one's own now, and back
  OpenOwnLog(store, st);
  ReadLogs(store, st);
}

// Puts what this change appended to its own log on the disk: the one flush a change waits for.
// A log made in this hold has its name flushed too (seen/, then the folder that holds seen/).
// Everything else a change writes (the view, tovikka.view) need not be flushed: a reboot
// rebuilds it from the events (log/view_record.h).
void SyncOwnLog(EventStore& store, EventLogState& st) {
  if (!st.ownLogUnsynced || st.ownLog == nullptr) return;
  st.ownLog->Sync();
  if (st.ownLogMade) {
    store.files().SyncFolder(store.dataFolder + kSeenFolder);
    store.files().SyncFolder(store.dataFolder);
  }
  st.ownLogUnsynced = false;
  st.ownLogMade = false;
}

// Copies what the published log lacks of the private one (a sync tool deleted it, a user
// emptied the folder). A failure leaves it for the next change: seen/ holds the truth.
void Republish(EventStore& store, EventLogState& st) {
  try {
    auto published = OpenLogForAppend(store, kPublishedFolder, OwnLogPath(store, st, true));
    auto seen = store.files().OpenAppend(OwnLogPath(store, st, false), FileAccess::kRead);
    const std::uint64_t have = published->Size();
    const std::uint64_t want = seen == nullptr ? 0 : seen->Size();
    if (have < want) {
      std::string bytes(static_cast<std::size_t>(want - have), '\0');
      bytes.resize(seen->ReadAt(have, bytes.data(), bytes.size()));
      published->Append(bytes.data(), bytes.size());
    }
    published->Close();
    // A published log made now keeps its name through a power cut; its lines may wait (a
    // shorter copy is republished from seen/).
    if (have == 0) {
      store.files().SyncFolder(store.dataFolder + kPublishedFolder);
      store.files().SyncFolder(store.dataFolder);
    }
    if (seen != nullptr) seen->Close();
  } catch (const FileError&) {
    st.publishedBehind = true;
    return;
  }
  st.publishedBehind = false;
}

// Appends events to the own log in one write and takes them into the view. An H below 0 is
// given by the hybrid clock.
void AppendEvents(EventStore& store, EventLogState& st, std::span<Event> events) {
  if (events.empty()) return;
  // The lines are built in one buffer that every change reuses.
  std::string& line = st.appendBuffer;
  line.clear();
  std::size_t lastStart = 0;
  std::uint64_t seq = NewestOf(st, st.device);
  std::int64_t h = st.view.LargestH();
  for (Event& event : events) {
    event.device = st.device;
    event.seq = ++seq;
    if (event.h < 0) event.h = std::max<std::int64_t>(std::int64_t{CurrentTime()} * 1000, h + 1);
    h = std::max(h, event.h);
    lastStart = line.size();
    AppendEventLine(line, event);
  }
  st.lastAppendedLine.assign(line, lastStart);
  if (st.ownLog == nullptr) OpenOwnLog(store, st);
  // Until the view holds the lines, no later change may take the last one for a known line.
  std::string last = std::move(st.lastAppendedLine);
  st.lastAppendedLine.clear();
  st.ownLog->Append(line.data(), line.size());
  st.ownLogUnsynced = true;
  st.logBytes[st.device] += line.size();
  for (const Event& event : events) ApplyOne(st, event);
  st.lastAppendedLine = std::move(last);
  if (!st.publishedBehind) {
    try {
      auto published = OpenLogForAppend(store, kPublishedFolder, OwnLogPath(store, st, true));
      // A sync tool may have deleted or shortened it since: what it lacks of seen/ goes first.
      const std::uint64_t before = st.logBytes[st.device] - line.size();
      const std::uint64_t have = published->Size();
      if (have < before) {
        std::string missing(static_cast<std::size_t>(before - have), '\0');
        missing.resize(st.ownLog->ReadAt(have, missing.data(), missing.size()));
        published->Append(missing.data(), missing.size());
      }
      published->Append(line.data(), line.size());
      published->Close();
    } catch (const FileError&) {
      st.publishedBehind = true;  // republished from seen/ at the next change
    }
  }
  // A buffer that an import of whole lists grew is not kept for the taps after it.
  constexpr std::size_t kKeptBufferBytes = 64 * 1024;
  if (line.capacity() > kKeptBufferBytes) std::string().swap(line);
}

// Appends one event. `h` < 0: the hybrid clock.
Event AppendEvent(EventStore& store, EventLogState& st, Event event, std::int64_t h = -1) {
  event.h = h;
  AppendEvents(store, st, std::span<Event>(&event, 1));
  return event;
}

// Replaces a log by `text` (a new file renamed over it).
void ReplaceLog(EventStore& store, const std::string& path, const std::string& text) {
  std::unique_ptr<TextStream> stream = store.files().OpenReplacing(path);
  stream->Write(text.data(), text.size());
  stream->Close();
}

// The lines of `device`'s copy in seen/ that no clear removed, with the header; nullopt when
// none was removed (or the copy is no log).
std::optional<std::string> CompactedLog(EventStore& store, const EventLogState& st,
                                        std::uint64_t device, bool* lastCleared) {
  auto file = store.files().OpenAppend(SeenPath(store, device), FileAccess::kRead);
  if (file == nullptr) return std::nullopt;
  const LogChunk chunk = ReadLog(*file, 0, device);
  file->Close();
  if (!chunk.headerOk) return std::nullopt;
  std::string text = EncodeLogHeader(device, chunk.hostName);
  bool any = false;
  std::uint64_t newest = 0;
  for (const Event& event : chunk.events) {
    const bool cleared = st.view.Cleared(event);
    if (event.seq >= newest) {
      newest = event.seq;
      *lastCleared = cleared;
    }
    if (cleared) {
      any = true;
    } else {
      text += EncodeEventLine(event);
    }
  }
  if (!any) return std::nullopt;
  return text;
}

// Leaves the lines that a clear removed out of the logs of seen/, and out of this computer's
// published log: no cleared entry stays on this computer's disk, nor, once the sync tool copied
// the published log, on another's. This computer's own newest line stays, so that its SEQs go
// on growing: when a clear removed it, a deletion of it is appended first. Under the lock.
void CompactLogs(EventStore& store, EventLogState& st) {
  if (!st.compactDue || !st.view.HasClear()) return;
  for (const std::string& name : store.files().ListFolder(store.dataFolder + kSeenFolder)) {
    const std::optional<std::uint64_t> device = DeviceOfLogName(name);
    if (!device) continue;
    bool lastCleared = false;
    std::optional<std::string> text = CompactedLog(store, st, *device, &lastCleared);
    if (!text) continue;
    const bool own = *device == st.device;
    if (own && lastCleared) {
      Event tombstone;
      tombstone.op = EventOp::kDelete;
      tombstone.target = EventRef{st.device, NewestOf(st, st.device)};
      AppendEvent(store, st, tombstone);
      text = CompactedLog(store, st, *device, &lastCleared);
      if (!text) continue;
    }
    if (own) st.ownLog.reset();
    ReplaceLog(store, SeenPath(store, *device), *text);
    st.logBytes[*device] = text->size();
    if (own) {
      ReplaceLog(store, store.dataFolder + kPublishedFolder + LogFileName(st.device), *text);
    }
  }
  st.compactDue = false;
}

// The live entry that a pending change named by its time and place, among those that no handle
// of memory stands for yet: the nearest to its place first.
std::optional<EventRef> FindShown(const EventLogState& st, const PendingEvent& pending) {
  if (pending.targetIndex < 0) return std::nullopt;
  const std::deque<ViewEntry>& live = st.view.Live(pending.kind);
  const int n = static_cast<int>(live.size());
  for (int distance = 0; distance < n; ++distance) {
    for (int i : {pending.targetIndex - distance, pending.targetIndex + distance}) {
      if (i < 0 || i >= n || (distance == 0 && i != pending.targetIndex)) continue;
      const ViewEntry& e = live[static_cast<std::size_t>(n - 1 - i)];
      if (e.time == pending.targetTime && !st.handleOf.Contains(e.id)) return e.id;
    }
  }
  return std::nullopt;
}

// Appends a pending event; false when the entry it names is not in the log (never was, or a
// clear of this program's went before it).
bool AppendPending(EventStore& store, EventLogState& st, const PendingEvent& pending) {
  Event event = pending.event;
  if (pending.target != 0) {
    if (const EventRef* bound = st.refOf.Find(pending.target)) {
      event.target = *bound;
    } else if (const std::optional<EventRef> found = FindShown(st, pending)) {
      Bind(st, pending.target, *found);
      event.target = *found;
    } else {
      return false;
    }
  }
  // Where the view decides what memory shows, memory is brought to it: the end before an undone
  // one, the entries a clear did not cover.
  const bool viewDecides =
      event.op == EventOp::kClear || (event.op == EventOp::kDelete && !st.view.Made(event.target));
  const Event appended = AppendEvent(store, st, std::move(event));
  // Memory showed this change: a clear of this program's covers it, whatever fails after.
  st.shown[st.device] = appended.seq;
  if (pending.made != 0) Bind(st, pending.made, appended.Ref());
  if (appended.op == EventOp::kClear) st.clearUnsaved = true;
  if (viewDecides) st.memoryBehind = true;
  return true;
}

bool Contains(const std::vector<EventKind>& kinds, EventKind kind) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Appends, in order, the pending events of `kinds` and every pending clear; the others wait for
// a change of their kind.
// Returns whether it appended any.
bool AppendPendingOf(EventStore& store, EventLogState& st, const std::vector<EventKind>& kinds) {
  bool any = false;
  for (auto it = st.pending.begin(); it != st.pending.end();) {
    if (it->event.op != EventOp::kClear && !Contains(kinds, it->kind)) {
      ++it;
      continue;
    }
    AppendPending(store, st, *it);
    it = st.pending.erase(it);
    any = true;
  }
  return any;
}

// Whether changes of `kind` wait to be appended.
bool HasPendingOf(const EventLogState& st, EventKind kind) {
  for (const PendingEvent& pending : st.pending) {
    if (pending.kind == kind || pending.event.op == EventOp::kClear) return true;
  }
  return false;
}

// Whether `handle` is the entry of a record not appended yet.
bool MadeByPending(const EventLogState& st, EntryId handle) {
  for (const PendingEvent& pending : st.pending) {
    if (pending.made == handle) return true;
  }
  return false;
}

// The view's list of `kind`, newest first, as the files hold it (at most kStoreCapacity): the
// values only, without handles.
KindList ViewList(const EventLogState& st, EventKind kind) {
  const std::deque<ViewEntry>& live = st.view.Live(kind);
  const std::size_t n = std::min<std::size_t>(live.size(), kStoreCapacity);
  KindList list(n);
  for (std::size_t i = 0; i < n; ++i) {
    const ViewEntry& e = live[live.size() - 1 - i];
    list[i].time = e.time;
    if (kind == EventKind::kFeed) {
      list[i].duration = e.duration;
      list[i].breast = e.breast;
    }
  }
  return list;
}

// The entries of memory's list of a kind that no id is bound to yet (shown from the files), by
// value, each given to one entry of the view: the one at the same place when it has that value,
// else the nearest with it, so entries keep their handles when lines of another computer's log
// moved them. Built on first use.
class UnboundEntries {
 public:
  UnboundEntries(const EventStore& store, const EventLogState& st, EventKind kind)
      : store_(store), st_(st), kind_(kind) {}

  // The handle for a view entry of `value` at `index`; 0 when memory shows none free. A feed
  // whose end another computer changed meanwhile is found by its time.
  EntryId Take(const StoredEntry& value, int index) {
    if (index < CountOf(store_, kind_) && Free(index) &&
        EntryOfKind(store_, kind_, index).SameValue(value)) {
      return Use(index);
    }
    if (!built_) Build();
    int best = Nearest(byValue_, Key(value), index);
    if (best < 0) best = Nearest(byTime_, value.time, index);
    return best < 0 ? 0 : Use(best);
  }

 private:
  using ValueKey = std::tuple<Timestamp, std::int32_t, BreastSide>;
  static ValueKey Key(const StoredEntry& e) { return {e.time, e.duration, e.breast}; }

  template <typename Map, typename Key>
  int Nearest(const Map& map, const Key& key, int index) const {
    const auto found = map.find(key);
    if (found == map.end()) return -1;
    int best = -1;
    for (int i : found->second) {
      if (Free(i) && (best < 0 || std::abs(i - index) < std::abs(best - index))) best = i;
    }
    return best;
  }
  bool Free(int index) const {
    const EntryId id = ListOf(const_cast<EventStore&>(store_), kind_).ids[index];
    return id != 0 && used_.count(id) == 0 && st_.refOf.Find(id) == nullptr &&
           !MadeByPending(st_, id);
  }
  EntryId Use(int index) {
    const EntryId id = ListOf(const_cast<EventStore&>(store_), kind_).ids[index];
    used_.insert(id);
    return id;
  }
  void Build() {
    built_ = true;
    for (int i = 0; i < CountOf(store_, kind_); ++i) {
      const StoredEntry entry = EntryOfKind(store_, kind_, i);
      byValue_[Key(entry)].push_back(i);
      byTime_[entry.time].push_back(i);
    }
  }

  const EventStore& store_;
  const EventLogState& st_;
  EventKind kind_;
  bool built_ = false;
  std::map<ValueKey, std::vector<int>> byValue_;
  std::map<Timestamp, std::vector<int>> byTime_;
  std::set<EntryId> used_;
};

template <typename Value>
bool SameAs(const std::vector<Value>& kept, const std::array<Value, kStoreCapacity>& now) {
  return std::equal(kept.begin(), kept.end(), now.begin());
}

template <typename Value>
void Keep(std::vector<Value>& kept, const std::array<Value, kStoreCapacity>& now, int count) {
  kept.assign(now.begin(), now.begin() + count);
}

// Whether memory's list of `kind` is what it was when it last showed the view.
bool MemoryAsShown(EventStore& store, const EventLogState& st, EventKind kind) {
  const MemoryShown& shown = st.memoryShown[static_cast<std::size_t>(kind)];
  const EventListRef list = ListOf(store, kind);
  if (shown.generation == 0 || shown.ids.size() != static_cast<std::size_t>(list.count)) {
    return false;
  }
  const bool feeds = kind == EventKind::kFeed;
  return SameAs(shown.ids, list.ids) && SameAs(shown.times, list.times) &&
         (!feeds || (SameAs(shown.durations, store.feedDurations) &&
                     SameAs(shown.breasts, store.feedBreasts)));
}

// Whether memory's list of `kind` still shows the view, both unchanged since it last did.
bool StillShown(EventStore& store, const EventLogState& st, EventKind kind) {
  return st.memoryShown[static_cast<std::size_t>(kind)].generation == st.view.Generation(kind) &&
         MemoryAsShown(store, st, kind);
}

// Memory's list of `kind` shows the view, whose entries at its places are `refs`.
void NoteShown(EventStore& store, EventLogState& st, EventKind kind, std::vector<EventRef> refs) {
  MemoryShown& shown = st.memoryShown[static_cast<std::size_t>(kind)];
  shown.refs = std::move(refs);
  const EventListRef list = ListOf(store, kind);
  shown.generation = st.view.Generation(kind);
  Keep(shown.ids, list.ids, list.count);
  Keep(shown.times, list.times, list.count);
  const bool feeds = kind == EventKind::kFeed;
  Keep(shown.durations, store.feedDurations, feeds ? list.count : 0);
  Keep(shown.breasts, store.feedBreasts, feeds ? list.count : 0);
}

// The view's list of `kind` in memory, keeping the handles of entries memory already shows.
// Memory that already holds the view is left as it is.
void MemoryFromView(EventStore& store, EventLogState& st, EventKind kind) {
  // A kind of a folder from before that no change imported whole yet: memory shows its files.
  const bool imported = (st.importedKinds & (1u << static_cast<int>(kind))) != 0;
  if (((!st.view.EverMade(kind) && !imported) || st.view.ImportCut(kind)) &&
      CountOf(store, kind) > 0) {
    return;
  }
  // Memory holds changes of this kind that wait for its next change: it shows them until then.
  // A clear still pending empties every kind.
  if (HasPendingOf(st, kind)) return;
  // A kind whose list neither memory nor the view changed since (another kind's events came).
  if (StillShown(store, st, kind)) return;
  // Memory as it last showed the view tells the handles of the entries that it showed, in their
  // order: an entry is looked for where the one before it was found, then one place on either
  // side (an entry came or went above it), and only then by its id.
  const MemoryShown& before = st.memoryShown[static_cast<std::size_t>(kind)];
  const bool asShown = MemoryAsShown(store, st, kind);
  const int shownCount = asShown ? static_cast<int>(before.refs.size()) : 0;
  int next = 0;
  const std::deque<ViewEntry>& live = st.view.Live(kind);
  KindList list = ViewList(st, kind);
  const int n = static_cast<int>(list.size());
  const int count = CountOf(store, kind);
  bool same = n == count;
  std::vector<EventRef> refs(static_cast<std::size_t>(n));
  UnboundEntries unbound(store, st, kind);
  for (int i = 0; i < n; ++i) {
    const EventRef& id = live[live.size() - 1 - static_cast<std::size_t>(i)].id;
    refs[static_cast<std::size_t>(i)] = id;
    StoredEntry& entry = list[static_cast<std::size_t>(i)];
    int at = -1;
    for (int j : {next, next + 1, next - 1}) {
      if (j >= 0 && j < shownCount && before.refs[static_cast<std::size_t>(j)] == id) {
        at = j;
        break;
      }
    }
    const EntryId* known = at >= 0 ? nullptr : st.handleOf.Find(id);
    if (at >= 0) {
      // Bound when memory showed it there, and never bound again since: memory is as it was.
      entry.id = before.ids[static_cast<std::size_t>(at)];
      next = at + 1;
    } else if (known != nullptr) {
      entry.id = *known;
    } else {
      // An entry that memory shows from the files, whose id was not known yet: at its place,
      // or moved by entries that another computer's log brought in around it. Memory as it
      // last showed the view shows no such entry (each one it showed was bound): the entry is
      // new to it.
      const EntryId shown = asShown ? 0 : unbound.Take(entry, i);
      entry.id = shown != 0 ? shown : store.NewEntryId();
      Bind(st, entry.id, id);
    }
    if (same)
      same = i < count && EntryOfKind(store, kind, i).SameValue(entry) &&
             EntryOfKind(store, kind, i).id == entry.id;
  }
  if (!same) {
    SetKindList(store, kind, list);
    st.memoryHash[static_cast<std::size_t>(kind)].reset();
  }
  NoteShown(store, st, kind, std::move(refs));
}

void AllMemoryFromView(EventStore& store, EventLogState& st) {
  for (EventKind kind : kAllKinds) MemoryFromView(store, st, kind);
  st.memoryBehind = false;
}

// A kind of a folder from before (files, no events of it): its entries as read, with old: ids,
// in one append. The lines go newest first, each feed's end before its import line, so an
// import that a kill cut is told by its missing entry of POS 0 and done again: the ids come
// from the files, which the import leaves as they are, and an entry already there is skipped.
void ImportKind(EventStore& store, EventLogState& st, EventKind kind) {
  const KindList list = FreshKind(store, kind).List();
  const int n = static_cast<int>(list.size());
  std::map<Timestamp, std::uint32_t> seen;
  std::vector<EventRef> ids(static_cast<std::size_t>(n));
  for (int pos = 0; pos < n; ++pos) {
    const Timestamp time = list[static_cast<std::size_t>(n - 1 - pos)].time;
    ids[static_cast<std::size_t>(pos)] = OldRef(kind, time, seen[time]++);
  }
  // Files that a sync tool brought from another computer show its entries, which its log
  // holds already: each one equal to a live entry of another log is imported and deleted at
  // once, so the import stays whole and nothing shows twice.
  std::map<Timestamp, int> elsewhere;
  for (const ViewEntry& e : st.view.Live(kind)) {
    if (e.madeBy.device != st.device) ++elsewhere[e.time];
  }
  std::vector<Event> lines;
  for (int pos = n - 1; pos >= 0; --pos) {
    const StoredEntry& entry = list[static_cast<std::size_t>(n - 1 - pos)];
    const EventRef id = ids[static_cast<std::size_t>(pos)];
    if (st.view.Made(id)) continue;
    bool twice = false;
    if (const auto same = elsewhere.find(entry.time); same != elsewhere.end()) {
      if (--same->second == 0) elsewhere.erase(same);
      twice = true;
    }
    if (kind == EventKind::kFeed && (entry.duration != 0 || entry.breast != kBreastBoth)) {
      Event end;
      end.op = EventOp::kEnd;
      end.target = id;
      end.duration = entry.duration;
      end.breast = entry.breast;
      end.h = -1;
      lines.push_back(end);
    }
    Event import;
    import.op = EventOp::kImport;
    import.kind = kind;
    import.seconds = entry.time;
    import.pos = pos;
    import.target = id;
    import.h = -1;
    lines.push_back(import);
    if (twice) {
      Event drop;
      drop.op = EventOp::kDelete;
      drop.target = id;
      drop.h = -1;
      lines.push_back(drop);
    }
  }
  AppendEvents(store, st, lines);
  if (lines.empty()) return;
  // Memory showed these entries: a clear of this program's covers them.
  for (PendingEvent& pending : st.pending) {
    if (pending.event.op == EventOp::kClear) {
      pending.event.covers.emplace_back(st.device, NewestOf(st, st.device));
    }
  }
}

// The list of `kind` as the view leaves it in the files (newest first, at most the capacity):
// the base that the files as read are compared with.
std::vector<ViewEntry> ViewListInFiles(const EventLogState& st, EventKind kind) {
  const std::deque<ViewEntry>& live = st.view.Live(kind);
  const std::size_t n = std::min<std::size_t>(live.size(), kStoreCapacity);
  std::vector<ViewEntry> base(n);
  for (std::size_t i = 0; i < n; ++i) base[i] = live[live.size() - 1 - i];
  return base;
}

// A record found in the files (no event of ours made it) becomes this computer's record at the
// place the files put it, and a feed's duration and breast there its end. With the H of the
// entry below it, it sorts above that one only with a larger (DEVICE, SEQ); else one
// millisecond more keeps it there.
void AppendFoundRecord(EventStore& store, EventLogState& st, EventKind kind,
                       const FileChange& change) {
  Event event;
  event.op = EventOp::kRecord;
  event.kind = kind;
  event.seconds = change.entry.time;
  const EventRef next{st.device, NewestOf(st, st.device) + 1};
  const bool tieBelow = change.belowMadeBy.device != 0 && next < change.belowMadeBy;
  const Event made = AppendEvent(store, st, event, change.h + (tieBelow ? 1 : 0));
  if (kind == EventKind::kFeed &&
      (change.entry.duration != 0 || change.entry.breast != kBreastBoth)) {
    Event end;
    end.op = EventOp::kEnd;
    end.target = made.Ref();
    end.duration = change.entry.duration;
    end.breast = change.entry.breast;
    AppendEvent(store, st, end);
  }
}

// Another program wrote `kind`'s files directly: the difference between the view and the
// files becomes events of this computer's.
void TakeInFileChange(EventStore& store, EventLogState& st, EventKind kind, const KindList& files) {
  const std::vector<ViewEntry> base = ViewListInFiles(st, kind);
  // The older program knows nothing of other computers: an entry recorded on one stays, and a
  // record equal to it is that entry, not a new one.
  std::map<Timestamp, int> elsewhere;
  for (const ViewEntry& e : base) {
    if (e.madeBy.device != st.device) ++elsewhere[e.time];
  }
  for (const FileChange& change : DiffWithFiles(base, files)) {
    Event event;
    switch (change.type) {
      case FileChange::Type::kDeleted: {
        const auto it = std::find_if(base.begin(), base.end(),
                                     [&](const ViewEntry& e) { return e.id == change.id; });
        if (it != base.end() && it->madeBy.device != st.device) break;
        event.op = EventOp::kDelete;
        event.target = change.id;
        AppendEvent(store, st, event);
        break;
      }
      case FileChange::Type::kRecorded: {
        if (const auto same = elsewhere.find(change.entry.time); same != elsewhere.end()) {
          if (--same->second == 0) elsewhere.erase(same);
          break;
        }
        AppendFoundRecord(store, st, kind, change);
        break;
      }
      case FileChange::Type::kEnded:
        event.op = EventOp::kEnd;
        event.target = change.id;
        event.duration = change.entry.duration;
        event.breast = change.entry.breast;
        AppendEvent(store, st, event);
        break;
    }
  }
  st.memoryBehind = true;
}

// Whether this computer knows of another computer's log: in seen/, or in events/ (a published
// log or a conflict copy), read or not.
bool OtherComputersKnown(const EventLogState& st, const std::vector<std::string>& published) {
  for (const auto& [device, bytes] : st.logBytes) {
    if (device != st.device) return true;
  }
  for (const std::string& name : published) {
    if (DeviceOfPublished(st, name)) return true;
  }
  return false;
}

// `kind`'s files were replaced whole (a new file renamed over one of ours), so they are no
// change of the view that this computer left there: nothing they lack is deleted and no end is
// taken from them (a sync tool may have brought each of a kind's files from another version).
// Beside another computer's log they are that computer's view, whose entries its log brings:
// nothing is taken from them. On a computer alone they are an older program's files (copied off
// the handheld device by a tool that renames): their entries whose time no event of the kind
// ever made, and that no clear known here can have removed (they are newer than it), become
// records of this computer's, each where the files put it.
void TakeInReplacedFiles(EventStore& store, EventLogState& st, EventKind kind,
                         const std::vector<std::string>& published) {
  if (OtherComputersKnown(st, published)) return;
  const std::vector<ViewEntry> base = ViewListInFiles(st, kind);
  const std::set<Timestamp> known = st.view.TimesMade(kind);
  const std::int64_t clearedBefore = st.view.NewestClearH();
  for (const FileChange& change : DiffWithFiles(base, FreshKind(store, kind).List())) {
    if (change.type != FileChange::Type::kRecorded || known.count(change.entry.time) != 0 ||
        std::int64_t{change.entry.time} * 1000 < clearedBefore) {
      continue;
    }
    AppendFoundRecord(store, st, kind, change);
  }
  st.memoryBehind = true;
}

// Whether `kind`'s files were replaced whole since `record` was written, or are being replaced
// by a sync tool now (its temporary file is there). A list file that is missing, or holds no
// byte (a read of ours made it after it vanished), was deleted: on a computer alone that is
// another program's change, whose entries are gone, as they always were; beside another
// computer's log (`othersKnown`) it may be a sync tool's copy of a deletion there (a Clear All
// cut between its deletion and its writes), which never deletes anything here either.
// `othersKnown` is asked only when the files' identity changed: on most changes it is not.
template <typename OthersKnown>
bool KindReplaced(const EventStore& store, EventLogState& st, const ViewRecord& record,
                  EventKind kind, const OthersKnown& othersKnown, std::uint64_t* seen = nullptr) {
  const std::uint64_t then = record.identities[static_cast<int>(kind)];
  if (then == 0) return false;
  const std::uint64_t now = st.kindIdentities.Of(store, kind);
  if (seen != nullptr) *seen = now;
  if (now == then) return false;
  const KindFacts& facts = FactsOf(kind);
  for (int i = 0; i < facts.fileCount; ++i) {
    if (SyncToolReplacing(store, facts.files[i])) return true;
  }
  if (now == 0) return othersKnown();
  auto list = store.files().OpenAppend(DataFilePath(store, facts.files[0]), FileAccess::kRead);
  if (list == nullptr) return othersKnown();
  const bool holdsBytes = list->Size() > 0;
  list->Close();
  return holdsBytes || othersKnown();
}

bool AnyKindReplaced(const EventStore& store, EventLogState& st, const ViewRecord& record,
                     bool othersKnown) {
  for (EventKind kind : kAllKinds) {
    if (KindReplaced(store, st, record, kind, [othersKnown] { return othersKnown; })) return true;
  }
  return false;
}

// The archive as the view has it: the lines of the entries archived since `before` appended,
// after cutting back what a cut save of ours may have appended beyond it.
void CatchUpArchive(EventStore& store, EventLogState& st, ViewRecord& record,
                    const std::optional<ViewRecord>& before, bool cutBack) {
  const std::vector<ViewEntry>& archived = st.view.Archived();
  // Without a record of this DEVICE, the folder's record (a folder copied here) says how much of
  // the archive was written; without any, none of the view's archived entries is there yet.
  const std::optional<ViewRecord>& known = before ? before : st.record;
  std::uint64_t from = known ? known->archivedEntries : 0;
  if (before && archived.size() < before->archivedEntries) {
    // A clear that a cut left unsaved: the archive goes, as the clear's own save removes it.
    DeleteArchive(store);
    from = 0;
  } else if (before && cutBack) {
    // After a save of ours that was cut, the lines it appended beyond the record go first.
    TruncateArchive(store, before->archiveBytes);
  }
  from = std::min<std::uint64_t>(from, archived.size());
  const auto line = [](const ViewEntry& e) {
    return KindEntry{e.kind, e.time, e.kind == EventKind::kFeed ? e.duration : 0,
                     e.kind == EventKind::kFeed ? e.breast : kBreastNone};
  };
  // The archive holds the view's first `from` entries while its last line is the view's entry
  // there; an entry archived on another computer that sorts before them (its clock was behind)
  // has the archive rewritten in the view's order.
  const bool shorter = before && archived.size() < before->archivedEntries;
  if (before &&
      (shorter || (from > 0 && from < archived.size() &&
                   !ArchiveEndsWith(store, before->archiveBytes,
                                    line(archived[static_cast<std::size_t>(from - 1)]))))) {
    std::vector<KindEntry> all;
    for (const ViewEntry& e : archived) all.push_back(line(e));
    record.archiveBytes = RewriteArchive(store, all);
    record.archivedEntries = archived.size();
    return;
  }
  std::vector<KindEntry> lines;
  for (std::size_t i = static_cast<std::size_t>(from); i < archived.size(); ++i) {
    lines.push_back(line(archived[i]));
  }
  // With nothing to add, the archive is where the view last left it.
  record.archiveBytes =
      lines.empty() && before && !cutBack ? before->archiveBytes : AppendArchiveLines(store, lines);
  record.archivedEntries = archived.size();
}

std::uint32_t Bit(EventKind kind) { return 1u << static_cast<int>(kind); }

// Every kind, as the list that a save of all of them is given (made once, not per change).
const std::vector<EventKind>& AllKindsList() {
  static const std::vector<EventKind> all(kAllKinds.begin(), kAllKinds.end());
  return all;
}

// tovikka.view of this computer, as the base of this change; nullopt when there is none. It is
// `st.record` itself (no copy of its map): valid until the record is read or written anew.
const std::optional<ViewRecord>& OwnRecord(const EventLogState& st) {
  static const std::optional<ViewRecord> none;
  return st.record && st.record->device == st.device ? st.record : none;
}

// Whether `kind`'s files may lack events of the logs: a save of ours that was cut, or left for
// later. They are rebuilt from the events then, never diffed.
bool KindBehind(const EventLogState& st, const std::optional<ViewRecord>& base, EventKind kind) {
  // A kind of a folder from before that no event made yet: its files are all there is, even
  // when the record cannot vouch for them (another boot).
  if (!st.view.EverMade(kind)) return false;
  if (!base) return st.view.TouchesBeyond(kind, {});
  return (base->kindsBehind & Bit(kind)) != 0 || st.view.TouchesBeyond(kind, base->newest);
}

// The record of a save of `saved` kinds on top of `base`.
ViewRecord NextRecord(const EventStore& store, EventLogState& st,
                      const std::optional<ViewRecord>& base, const std::vector<EventKind>& saved,
                      const std::array<std::optional<std::uint64_t>, 3>& hashes) {
  ViewRecord next = base ? *base : ViewRecord();
  next.device = st.device;
  next.boot = BootOf(store);
  next.newest = st.view.Newest();
  for (EventKind kind : kAllKinds) {
    const int k = static_cast<int>(kind);
    if (Contains(saved, kind)) {
      next.kindsBehind &= ~Bit(kind);
      next.counts[k] = CountOf(store, kind);
      next.hashes[k] = hashes[k] ? *hashes[k] : KindFilesHash(store, kind);
      // The files that are really there now: a save made them when they were missing, a clear
      // wrote them anew, and a file that a sync tool renamed over ours was written in place.
      const std::uint64_t seen = st.identitiesSeen[static_cast<std::size_t>(k)];
      next.identities[k] = seen != 0 ? seen : st.kindIdentities.Of(store, kind);
    } else if (KindBehind(st, base, kind)) {
      next.kindsBehind |= Bit(kind);
    }
  }
  return next;
}

// The hash of memory's lists of `kind`: the one kept, else computed in full and kept.
std::uint64_t MemoryHash(const EventStore& store, EventLogState& st, EventKind kind) {
  std::optional<KindHash>& kept = st.memoryHash[static_cast<std::size_t>(kind)];
  if (!kept || kept->count() != CountOf(store, kind)) kept = KindHash::Of(store, kind);
  // A kept hash that memory changed under would vouch for files that differ from it.
  assert(kept->Value() == KindFilesHash(store, kind));
  return kept->Value();
}

// Writes `kind`'s files; returns the hash of what they now hold. Memory holds the view but for
// changes still pending, which no file may show before their events are in the log: the view's
// own bytes are written then. With `onlyWhenDifferent`, files that hold them already are left.
std::uint64_t SaveKindOfView(EventStore& store, EventLogState& st, EventKind kind,
                             bool onlyWhenDifferent) {
  if (!HasPendingOf(st, kind) && !onlyWhenDifferent) {
    WriteKind(store, kind);
    return MemoryHash(store, st, kind);
  }
  EventStore view(store.files());
  view.dataFolder = store.dataFolder;
  SetKindList(view, kind, ViewList(st, kind));
  const std::uint64_t hash = KindFilesHash(view, kind);
  if (onlyWhenDifferent && FreshKind(store, kind).Hash() == hash) return hash;
  return SaveKind(view, kind);
}

// `kind`'s files rebuilt in place from the events where they differ from the view: the very
// bytes the cut save would have written, stale tails included. Memory is left alone (it may
// show changes still pending); it follows the view afterwards.
std::uint64_t RebuildKind(EventStore& store, EventLogState& st, EventKind kind) {
  if (st.pending.empty()) {
    // Nothing pending: memory can show the view first, and the files be compared with it.
    if (st.memoryBehind) AllMemoryFromView(store, st);
    if (!FreshKind(store, kind).SameAsMemory(store)) WriteKind(store, kind);
    return MemoryHash(store, st, kind);
  }
  st.memoryBehind = true;
  return SaveKindOfView(store, st, kind, true);
}

// Saves the view of `saved` kinds (all five files anew after a clear) and the archive, then the
// record that vouches for them. `filesWritten`: the kinds' files hold their view already (they
// were rebuilt), only the rest is saved.
void SaveView(EventStore& store, EventLogState& st, const std::vector<EventKind>& kinds,
              bool filesWritten = false,
              const std::array<std::optional<std::uint64_t>, 3>& written = {}) {
  // The events this view shows are on the disk before any of it is written: a record that
  // survives a power cut never names an event that did not.
  SyncOwnLog(store, st);
  // Read until the new record is written, below.
  const std::optional<ViewRecord>& base = OwnRecord(st);
  const bool cleared = st.clearUnsaved && !filesWritten;
  const std::vector<EventKind>& saved = cleared ? AllKindsList() : kinds;
  // This program's own changes made memory what the view is; anything else brings it there.
  if (st.memoryBehind) AllMemoryFromView(store, st);
  std::array<std::optional<std::uint64_t>, 3> hashes = written;
  ViewRecord next;
  if (cleared) {
    // As Clear All always did: the five files deleted and written anew, so no cleared time
    // stays in a stale tail, then the archive.
    DiscardSaveJournal(store);
    st.identitiesSeen = {};
    DeleteDataFiles(store);
    for (EventKind kind : kAllKinds) {
      hashes[static_cast<int>(kind)] = SaveKindOfView(store, st, kind, false);
    }
    DeleteArchive(store);
    next = NextRecord(store, st, base, saved, hashes);
    CatchUpArchive(store, st, next, ViewRecord(), false);
  } else {
    if (!filesWritten) {
      for (EventKind kind : saved) {
        hashes[static_cast<int>(kind)] = SaveKindOfView(store, st, kind, false);
      }
    }
    next = NextRecord(store, st, base, saved, hashes);
    CatchUpArchive(store, st, next, base, filesWritten);
  }
  // A save that changed nothing the record says leaves it: its generation stays the one that
  // the other programs of this computer read last.
  next.generation = st.record ? st.record->generation : 0;
  if (!st.record || !(next == *st.record)) {
    st.record = WriteViewRecord(store, std::move(next), st.record);
  }
  if (cleared) st.clearUnsaved = false;
}

// Appends `archive` for the oldest live entries beyond a full list: those a record pushed out
// (the record and its archive line may be parted by a power cut), or two computers' records.
void ArchiveExtras(EventStore& store, EventLogState& st, EventKind kind) {
  while (st.view.Live(kind).size() > static_cast<std::size_t>(kStoreCapacity)) {
    Event archive;
    archive.op = EventOp::kArchive;
    archive.target = st.view.Live(kind).front().id;
    AppendEvent(store, st, archive);
  }
}

// The newest SEQ of each log of seen/ that holds an event, from the logs' tails.
std::map<std::uint64_t, std::uint64_t> NewestOfLogs(const EventStore& store) {
  const std::string folder = store.dataFolder + kSeenFolder;
  std::map<std::uint64_t, std::uint64_t> newest;
  for (const std::string& name : store.files().ListFolder(folder)) {
    const std::optional<std::uint64_t> device = DeviceOfLogName(name);
    if (!device) continue;
    auto file = store.files().OpenAppend(folder + name, FileAccess::kRead);
    if (file == nullptr) continue;
    const std::uint64_t seq = NewestSeqOfLog(*file, *device);
    file->Close();
    if (seq != 0) newest[*device] = seq;
  }
  return newest;
}

// Whether events/ holds lines that the logs of seen/ (whose newest SEQs are `newest`) lack:
// another computer's log newer at its tail, or a conflict copy, which is read whole.
bool PublishedHasMore(const EventStore& store, const EventLogState& st,
                      const std::map<std::uint64_t, std::uint64_t>& newest) {
  const std::string folder = store.dataFolder + kPublishedFolder;
  for (const std::string& name : store.files().ListFolder(folder)) {
    if (DeviceOfConflictCopy(name)) return true;
    const std::optional<std::uint64_t> device = DeviceOfLogName(name);
    if (!device || *device == st.device) continue;
    auto file = store.files().OpenAppend(folder + name, FileAccess::kRead);
    if (file == nullptr) continue;
    const std::uint64_t seq = NewestSeqOfLog(*file, *device);
    file->Close();
    const auto it = newest.find(*device);
    if (seq > (it == newest.end() ? 0 : it->second)) return true;
  }
  return false;
}

// The newest SEQ of each log, of seen/ and of other computers' published logs.
std::map<std::uint64_t, std::uint64_t> NewestOfAllLogs(const EventStore& store,
                                                       const EventLogState& st) {
  std::map<std::uint64_t, std::uint64_t> newest = NewestOfLogs(store);
  const std::string folder = store.dataFolder + kPublishedFolder;
  for (const std::string& name : store.files().ListFolder(folder)) {
    const std::optional<std::uint64_t> device = DeviceOfPublished(st, name);
    if (!device) continue;
    auto file = store.files().OpenAppend(folder + name, FileAccess::kRead);
    if (file == nullptr) continue;
    const std::uint64_t seq = NewestSeqOfLog(*file, *device);
    file->Close();
    if (seq != 0) newest[*device] = std::max(newest[*device], seq);
  }
  return newest;
}

}  // namespace

EventLogState& LogState(EventStore& store) { return store.events(); }
const EventLogState& LogState(const EventStore& store) { return store.events(); }

std::optional<EventRef> RefOfHandle(const EventStore& store, EntryId handle) {
  const EventLogState& st = LogState(store);
  const EventRef* ref = st.refOf.Find(handle);
  if (ref == nullptr) return std::nullopt;
  return *ref;
}

bool CatchUp(EventStore& store, const std::vector<EventKind>& kinds) {
  EventLogState& st = LogState(store);
  st.identitiesSeen = {};
  // Memory's hashes as the last save left them: each is kept only for a kind found below as
  // that save left it.
  std::array<std::optional<KindHash>, 3> saved;
  saved.swap(st.memoryHash);
  // The safety net is looked at by a program's first change, then at most once a minute.
  const Timestamp now = CurrentTime();
  if (st.syncIgnoreCheckedAt == 0 || now - st.syncIgnoreCheckedAt >= 60 ||
      now < st.syncIgnoreCheckedAt) {
    st.syncIgnoreCheckedAt = now;
    try {
      if (KeepSyncIgnoreBlock(store)) st.shareOnlyEventsNotice = true;
    } catch (const FileError&) {
      st.syncIgnoreCheckedAt = 0;  // the change goes on; the next one tries again
    }
  }
  if (st.device == 0 || !st.built) {
    const std::uint64_t device = DeviceOfFolder(store);
    if (device != st.device) {
      st.device = device;
      st.built = false;
      st.record.reset();
    }
  }
  const std::uint64_t ownBefore = st.logBytes.count(st.device) ? st.logBytes[st.device] : 0;
  const bool wasBuilt = st.built;
  OpenOwnLog(store, st);
  bool publishedAsLeft = false;
  // The names the last look found, renewed by the look below in place.
  const std::vector<std::string>& published = PublishedNames(store, st, &publishedAsLeft);
  ReadLogs(store, st, NewLogIn(st, published));
  if (!PrepareOwnLog(st)) {
    RenewDevice(store, st);
    PrepareOwnLog(st);
  }
  // A view built again from seen/ (or a new DEVICE) forgot what events/ brought: looked at again.
  if (publishedAsLeft && !st.publishedLookDone) {
    PublishedNames(store, st, &publishedAsLeft);
  }
  if (!publishedAsLeft) {
    ReadPublished(store, st, true, published);
    st.publishedLookDone = true;
  }
  if (st.publishedBehind || !wasBuilt) Republish(store, st);
  // Another program of this computer that appended may have saved a view since.
  if (!wasBuilt || !st.record || st.logBytes[st.device] != ownBefore) {
    st.record = ReadViewRecord(store);
  }
  // A save of an earlier version that was cut: its journal is the truth for its kind.
  if (st.view.Empty()) RecoverSaveJournal(store);
  for (EventKind kind : kinds) {
    // Files that no view of ours ever wrote, beside logs where this computer made nothing of
    // their kind, are a folder from before too: another computer's log may have come first.
    const bool fromBefore = !st.record && !st.view.EverMadeBy(kind, st.device);
    if (!st.view.EverMade(kind) || st.view.ImportCut(kind) || fromBefore) {
      ImportKind(store, st, kind);
      st.importedKinds |= 1u << static_cast<int>(kind);
      st.memoryBehind = true;
    }
  }
  // Entries that a cut change left beyond a full list go to the archive now: the files are then
  // behind and rebuilt below.
  for (EventKind kind : kAllKinds) {
    if (!st.view.ImportCut(kind)) ArchiveExtras(store, st, kind);
  }
  // Nothing below writes the record until the save of what was rebuilt, its last use.
  const std::optional<ViewRecord>& base = OwnRecord(st);
  std::vector<EventKind> rebuilt;
  std::array<std::optional<std::uint64_t>, 3> rebuiltHashes;
  for (EventKind kind : kAllKinds) {
    // A cut import of a kind that this change does not touch waits for that kind's change.
    if (st.view.ImportCut(kind)) continue;
    const auto othersKnown = [&st, &published] { return OtherComputersKnown(st, published); };
    const bool replaced = base && KindReplaced(store, st, *base, kind, othersKnown,
                                               &st.identitiesSeen[static_cast<std::size_t>(kind)]);
    if (replaced || KindBehind(st, base, kind)) {
      try {
        if (replaced) TakeInReplacedFiles(store, st, kind, published);
        rebuiltHashes[static_cast<int>(kind)] = RebuildKind(store, st, kind);
        rebuilt.push_back(kind);
      } catch (const FileError&) {
        // Left behind for its own next change, which reports it; this change goes on.
        if (Contains(kinds, kind)) throw;
      }
    } else if (base && Contains(kinds, kind)) {
      const FreshKind fresh(store, kind);
      // Files that hold what memory shows, where memory is the view as last saved, are as this
      // program left them: one memcmp instead of a hash on most changes.
      const bool asLeft = !st.memoryBehind && !HasPendingOf(st, kind) && fresh.SameAsMemory(store);
      const int k = static_cast<int>(kind);
      if (!asLeft && fresh.Hash() != base->hashes[k]) {
        TakeInFileChange(store, st, kind, fresh.List());
      }
      // The files as this program left them, and tovikka.view names the hash of that save.
      std::optional<KindHash>& hash = saved[static_cast<std::size_t>(k)];
      if (asLeft && hash && hash->Value() == base->hashes[k]) {
        st.memoryHash[static_cast<std::size_t>(k)] = std::move(hash);
      }
    }
  }
  if (!rebuilt.empty()) SaveView(store, st, rebuilt, true, rebuiltHashes);
  // Changes that waited (their lock or append failed) go after what the logs and the files
  // brought: memory then shows the view, which holds both.
  const bool appended = AppendPendingOf(store, st, kinds);
  if (appended) st.memoryBehind = true;
  if (st.memoryBehind) AllMemoryFromView(store, st);
  st.shown = st.view.Newest();
  return appended;
}

void Commit(EventStore& store, const std::vector<EventKind>& kinds) {
  EventLogState& st = LogState(store);
  AppendPendingOf(store, st, kinds);
  const std::vector<EventKind>& saved = st.clearUnsaved ? AllKindsList() : kinds;
  // A full list pushes its oldest entries out, into the archive, in the same change.
  for (EventKind kind : saved) ArchiveExtras(store, st, kind);
  SaveView(store, st, saved);
  st.shown = st.view.Newest();
  try {
    CompactLogs(store, st);
  } catch (const FileError&) {
    // The change itself is in: the next change leaves the cleared lines out.
  }
  ReleaseOwnLog(store);
}

void ReleaseOwnLog(EventStore& store) {
  EventLogState& st = LogState(store);
  st.identitiesSeen = {};
  if (st.ownLog == nullptr) return;
  SyncOwnLog(store, st);
  std::unique_ptr<AppendFile> file = std::move(st.ownLog);
  file->Close();
}

void LoadView(EventStore& store) {
  EventLogState& st = LogState(store);
  st.pending.clear();
  st.memoryBehind = false;
  st.memoryHash = {};
  st.built = false;
  st.shown.clear();
  st.record.reset();
  if (st.device == 0) st.device = ExistingDeviceOfFolder(store);
  const std::map<std::uint64_t, std::uint64_t> newest = NewestOfLogs(store);
  const bool published = PublishedHasMore(store, st, newest);
  // A save journal is of a version without event logs: beside the logs it is none of this
  // computer's saves (a sync tool may have brought another computer's), and never the truth.
  LoadAll(store, newest.empty() && !published);
  if (newest.empty() && !published) return;  // a folder from before: the files are all there is
  const std::optional<ViewRecord> record = ReadViewRecord(store);
  const bool othersKnown = std::any_of(newest.begin(), newest.end(),
                                       [&](const auto& log) { return log.first != st.device; });
  if (record && record->newest == newest && record->kindsBehind == 0 && !published &&
      !AnyKindReplaced(store, st, *record, othersKnown)) {
    // The files show the events, or another program's change of them, which the next change
    // takes in: either way they are what the load reads.
    st.record = record;
    st.shown = newest;
    return;
  }
  BuildFromLogs(store, st);
  ReadPublished(store, st, false, store.files().ListFolder(store.dataFolder + kPublishedFolder));
  AllMemoryFromView(store, st);
  st.shown = st.view.Newest();
}

// The host name in a log's header; empty when its first line is none.
std::string HostInHeader(AppendFile& file) {
  std::string first(256, '\0');
  first.resize(file.ReadAt(0, first.data(), first.size()));
  const std::size_t lf = first.find('\n');
  if (lf == std::string::npos) return std::string();
  const std::optional<LogHeader> header = ParseLogHeader(std::string_view(first).substr(0, lf));
  return header ? header->hostName : std::string();
}

std::string HostOf(const EventLogState& st, std::uint64_t device) {
  const auto it = st.hostNames.find(device);
  return it == st.hostNames.end() || it->second.empty() ? DeviceText(device) : it->second;
}

std::vector<std::string> ArrivedFrom(const EventStore& store) {
  const EventLogState& st = LogState(store);
  std::vector<std::string> hosts;
  try {
    const std::string folder = store.dataFolder + kPublishedFolder;
    for (const std::string& name : store.files().ListFolder(folder)) {
      const std::optional<std::uint64_t> device = DeviceOfPublished(st, name);
      if (!device || *device == st.device) continue;
      auto file = store.files().OpenAppend(folder + name, FileAccess::kRead);
      if (file == nullptr) continue;
      const std::uint64_t seq = NewestSeqOfLog(*file, *device);
      file->Close();
      if (seq == 0) continue;
      const auto shown = st.shown.find(*device);
      const bool memoryBehind = shown == st.shown.end() || shown->second < seq;
      // A load after the lines arrived shows them from the logs while the five files do not
      // (tovikka.view names an older SEQ, or does not vouch for the files): they are saved too.
      const bool filesBehind =
          !st.record || !st.record->newest.contains(*device) || st.record->newest.at(*device) < seq;
      if (memoryBehind || filesBehind) hosts.push_back(HostOf(st, *device));
    }
  } catch (const FileError&) {
    return {};
  }
  return hosts;
}

std::vector<std::pair<std::string, std::int64_t>> ClocksAhead(const EventStore& store,
                                                              std::int64_t nowMs,
                                                              std::int64_t slackMs,
                                                              bool viewHoldsAll) {
  const EventLogState& st = LogState(store);
  std::map<std::uint64_t, std::int64_t> newest = st.view.NewestH();
  std::map<std::uint64_t, std::string> hosts;
  try {
    for (const char* folder : {kSeenFolder, kPublishedFolder}) {
      if (viewHoldsAll && st.built) break;
      const std::string path = store.dataFolder + folder;
      for (const std::string& name : store.files().ListFolder(path)) {
        const std::optional<std::uint64_t> device = DeviceOfLogName(name);
        if (!device || *device == st.device) continue;
        auto file = store.files().OpenAppend(path + name, FileAccess::kRead);
        if (file == nullptr) continue;
        const std::optional<Event> last = NewestEventOfLog(*file, *device);
        if (last && st.hostNames.count(*device) == 0) hosts[*device] = HostInHeader(*file);
        file->Close();
        if (last) newest[*device] = std::max(newest[*device], last->h);
      }
    }
  } catch (const FileError&) {
    // What the view holds stands.
  }
  std::vector<std::pair<std::string, std::int64_t>> ahead;
  for (const auto& [device, h] : newest) {
    if (device == st.device || h - nowMs <= slackMs) continue;
    const auto host = hosts.find(device);
    ahead.emplace_back(
        host != hosts.end() && !host->second.empty() ? host->second : HostOf(st, device),
        h - nowMs);
  }
  return ahead;
}

bool ViewChangedElsewhere(const EventStore& store) {
  const EventLogState& st = LogState(store);
  try {
    if (NewestOfAllLogs(store, st) != st.shown) return true;
    // Memory shows what the files do not yet: changes still pending, lines of events/ that
    // only the next change saves.
    if (!st.pending.empty() || !st.unseenLines.empty()) return false;
    for (EventKind kind : kAllKinds) {
      if (!FreshKind(store, kind).SameAsMemory(store)) return true;
    }
  } catch (const FileError&) {
    return false;  // what cannot be read now tells nothing; the next change reports it
  }
  return false;
}

}  // namespace tovikka
