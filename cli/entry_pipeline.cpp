#include "cli/entry_pipeline.h"

#include <string.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "export/csv_export.h"
#include "export/entry_list.h"
#include "export/entry_text.h"
#include "export/export_writer.h"
#include "export/text_cursor.h"

namespace tovikka {

char* EntryFormatter::Write(char* at, const KindEntry& entry, std::optional<Timestamp> olderTime,
                            bool first) {
  static_assert(EntryJsonWriter::kMaxBytes + 1 <= OutputSink::kMaxRoom);
  static_assert(kEntrySentenceMaxBytes + 1 <= OutputSink::kMaxRoom);
  static_assert(kCsvRowMaxBytes <= OutputSink::kMaxRoom);
  switch (format_) {
    case ExportFormat::kText:
      return EndExportLine(at,
                           WriteEntrySentence(at, entry, olderTime, times_.Convert(entry.time)));
    case ExportFormat::kCsv:
      return WriteCsvRow(at, entry, times_.Convert(entry.time));
    case ExportFormat::kJson:
      break;
  }
  if (!first) {
    TextCursor separator(at);
    separator.Put(kEntriesJsonSeparator);
    at = separator.at();
  }
  return json_.Write(at, entry, olderTime);
}

namespace {

// What a batch holds at most: some 3000 lines, a thousand entries of a kind among them, enough
// that a batch costs its threads far more than handing it on, few enough that the batches in
// flight stay a few megabytes.
constexpr std::size_t kBatchEntries = 2048;
constexpr std::size_t kBatchLineBytes = 1 << 16;

struct Batch {
  // Filled by the reader.
  std::uint64_t number = 0;  // the order in the output
  EventKind kind = EventKind::kFeed;
  bool endsKind = false;           // the kind's last batch
  std::vector<KindEntry> entries;  // of the list, which come before the archive's
  // The archive's lines that the worker parses, as ForEachLineRunNewestFirst gives them: runs of
  // lines joined by their LFs, each to be taken the last first; each run ends at its runEnds.
  std::string lines;
  std::vector<std::size_t> runEnds;
  // Filled by a worker: the bytes of the batch's entries but its last, each after a JSON
  // separator, whose sentence is measured to the first entry of a later batch.
  std::vector<char> bytes;
  std::size_t size = 0;
  std::optional<Timestamp> firstTime;  // of the batch's first entry, none without entries
  std::optional<KindEntry> last;
  std::int64_t damagedLines = 0;
};

// Thrown into the reader to end it when the output has stopped.
struct Stopped {};

class Pipeline {
 public:
  Pipeline(ExportFormat format, std::size_t workers) : format_(format), lastWritten_(format) {
    // A batch for each worker, one the reader fills, one the writer takes, two to spare.
    for (std::size_t i = 0; i < workers + 4; ++i) free_.push_back(std::make_unique<Batch>());
  }

  // The reader: the items of each kind in turn, the list's entries, then the archive's lines.
  void Read(const EventStore& store, std::initializer_list<EventKind> kinds,
            ArchiveSnapshot& archive) {
    std::unique_ptr<Batch> batch;
    try {
      for (EventKind kind : kinds) {
        batch = TakeFree(kind);
        for (std::int32_t i = 0; i < CountOf(store, kind); ++i) {
          batch->entries.push_back(KindEntryAt(store, kind, i));
          if (batch->entries.size() < kBatchEntries) continue;
          Submit(std::move(batch));
          batch = TakeFree(kind);
        }
        archive.ForEachLineRunNewestFirst([&](std::string_view lines) {
          batch->lines.append(lines);
          batch->runEnds.push_back(batch->lines.size());
          if (batch->lines.size() < kBatchLineBytes) return;
          Submit(std::move(batch));
          batch = TakeFree(kind);
        });
        batch->endsKind = true;
        Submit(std::move(batch));
      }
    } catch (const Stopped&) {
    } catch (...) {
      std::lock_guard lock(mutex_);
      failure_ = std::current_exception();
      // The entries read before the failure are still written, as on one thread: all but the
      // last, whose sentence waits for the next one.
      if (batch != nullptr) SubmitLocked(std::move(batch));
    }
    std::lock_guard lock(mutex_);
    read_ = true;
    toFormat_.notify_all();
    toWrite_.notify_one();
  }

  void Work() {
    EntryFormatter formatter(format_);
    for (;;) {
      std::unique_ptr<Batch> batch;
      {
        std::unique_lock lock(mutex_);
        toFormat_.wait(lock, [&] { return stopped_ || !todo_.empty() || read_; });
        if (stopped_ || todo_.empty()) return;
        batch = std::move(todo_.front());
        todo_.pop_front();
      }
      try {
        Format(*batch, formatter);
      } catch (...) {
        std::lock_guard lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
        StopLocked();
        return;
      }
      std::lock_guard lock(mutex_);
      const bool next = batch->number == written_;
      done_.emplace(batch->number, std::move(batch));
      if (next) toWrite_.notify_one();
    }
  }

  // The writer: each batch's bytes to `sink` in order, until all are written or something
  // failed; the last entry of a batch once the next entry of its kind is known. Says how many
  // lines of the last kind's pass the workers found damaged.
  std::int64_t Write(OutputSink& sink) {
    std::optional<KindEntry> pending;  // the last entry seen, not yet written
    std::int64_t damaged = 0;          // by the workers, in the pass of `passKind`
    EventKind passKind = EventKind::kFeed;
    for (std::uint64_t next = 0;; ++next) {
      std::unique_ptr<Batch> batch;
      {
        std::unique_lock lock(mutex_);
        toWrite_.wait(lock, [&] {
          return stopped_ || done_.count(next) != 0 || (read_ && submitted_ == next);
        });
        const auto found = done_.find(next);
        if (stopped_ || found == done_.end()) return damaged;
        batch = std::move(found->second);
        done_.erase(found);
      }
      if (batch->firstTime && pending) WriteLast(sink, *pending, batch->firstTime);
      if (batch->size > 0) {
        // The workers put a separator before every element; the first of all has none.
        const std::size_t skip =
            !anyWritten_ && format_ == ExportFormat::kJson ? std::strlen(kEntriesJsonSeparator) : 0;
        sink.AddBlock(batch->bytes.data() + skip, batch->size - skip);
        anyWritten_ = true;
      }
      if (batch->last) pending = batch->last;
      if (next == 0 || batch->kind != passKind) damaged = 0;  // a pass of another kind
      passKind = batch->kind;
      damaged += batch->damagedLines;
      if (batch->endsKind) {
        if (pending) WriteLast(sink, *pending, std::nullopt);
        pending.reset();
      }
      batch->entries.clear();
      batch->lines.clear();
      batch->runEnds.clear();
      batch->firstTime.reset();
      batch->last.reset();
      batch->damagedLines = 0;
      batch->endsKind = false;
      std::lock_guard lock(mutex_);
      written_ = next + 1;
      free_.push_back(std::move(batch));
      toFill_.notify_one();
    }
  }

  void Stop() {
    std::lock_guard lock(mutex_);
    StopLocked();
  }

  std::exception_ptr failure() {
    std::lock_guard lock(mutex_);
    return failure_;
  }

 private:
  std::unique_ptr<Batch> TakeFree(EventKind kind) {
    std::unique_lock lock(mutex_);
    toFill_.wait(lock, [&] { return stopped_ || !free_.empty(); });
    if (stopped_) throw Stopped();
    std::unique_ptr<Batch> batch = std::move(free_.front());
    free_.pop_front();
    batch->kind = kind;
    return batch;
  }

  void Submit(std::unique_ptr<Batch> batch) {
    std::lock_guard lock(mutex_);
    SubmitLocked(std::move(batch));
  }
  void SubmitLocked(std::unique_ptr<Batch> batch) {
    batch->number = submitted_++;
    todo_.push_back(std::move(batch));
    toFormat_.notify_one();
  }

  void StopLocked() {
    stopped_ = true;
    toFill_.notify_all();
    toFormat_.notify_all();
    toWrite_.notify_all();
  }

  // The entry whose sentence waited for the next one of its kind.
  void WriteLast(OutputSink& sink, const KindEntry& entry, std::optional<Timestamp> older) {
    sink.Added(lastWritten_.Write(sink.Room(OutputSink::kMaxRoom), entry, older, !anyWritten_));
    anyWritten_ = true;
  }

  static void Format(Batch& batch, EntryFormatter& formatter) {
    batch.size = 0;
    std::optional<KindEntry> held;
    auto take = [&](const KindEntry& entry) {
      if (!held) {
        batch.firstTime = entry.time;
      } else {
        if (batch.bytes.size() - batch.size < OutputSink::kMaxRoom) {
          batch.bytes.resize(std::max(2 * batch.bytes.size(), batch.size + OutputSink::kMaxRoom));
        }
        char* end = formatter.Write(batch.bytes.data() + batch.size, *held, entry.time, false);
        batch.size = static_cast<std::size_t>(end - batch.bytes.data());
      }
      held = entry;
    };
    for (const KindEntry& entry : batch.entries) take(entry);
    const std::string_view lines = batch.lines;
    std::size_t runBegin = 0;
    for (const std::size_t runEnd : batch.runEnds) {
      // The run's lines, the last first.
      for (std::size_t end = runEnd;;) {
        const void* lf =
            end > runBegin ? ::memrchr(lines.data() + runBegin, '\n', end - runBegin) : nullptr;
        const std::size_t begin =
            lf == nullptr
                ? runBegin
                : static_cast<std::size_t>(static_cast<const char*>(lf) - lines.data()) + 1;
        const std::optional<KindEntry> parsed = ParseArchiveLine(lines.substr(begin, end - begin));
        if (!parsed) {
          ++batch.damagedLines;
        } else if (parsed->kind == batch.kind) {
          take(*parsed);
        }
        if (lf == nullptr) break;
        end = begin - 1;
      }
      runBegin = runEnd;
    }
    batch.last = held;
  }

  const ExportFormat format_;
  EntryFormatter lastWritten_;  // the writer's, for the entries that wait
  bool anyWritten_ = false;
  std::mutex mutex_;
  // Each kind of thread waits on its own: the reader for a free batch, the workers for one to
  // format, the writer for the next one in order.
  std::condition_variable toFill_, toFormat_, toWrite_;
  std::deque<std::unique_ptr<Batch>> free_, todo_;
  std::map<std::uint64_t, std::unique_ptr<Batch>> done_;
  std::uint64_t submitted_ = 0;
  std::uint64_t written_ = 0;  // the number of the batch the writer waits for
  bool read_ = false;
  bool stopped_ = false;
  std::exception_ptr failure_;
};

}  // namespace

void WriteEntriesOnOneThread(OutputSink& sink, ExportFormat format, const EventStore& store,
                             std::initializer_list<EventKind> kinds, ArchiveSnapshot* archive) {
  EntryFormatter formatter(format);
  bool first = true;
  // Each kind's sentences are measured within that kind.
  for (EventKind kind : kinds) {
    ForEachEntryNewestFirst(
        store, kind, archive, [&](const KindEntry& entry, std::optional<Timestamp> older) {
          sink.Added(formatter.Write(sink.Room(OutputSink::kMaxRoom), entry, older, first));
          first = false;
        });
  }
}

void WriteEntriesInParallel(OutputSink& sink, ExportFormat format, const EventStore& store,
                            std::initializer_list<EventKind> kinds, ArchiveSnapshot& archive) {
  // The reader and the writer take a core each; the texts get the others, up to six.
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t workers = std::clamp<std::size_t>(cores > 2 ? cores - 2 : 1, 1, 6);
  Pipeline pipeline(format, workers);
  std::vector<std::thread> threads;
  try {
    threads.emplace_back([&] { pipeline.Read(store, kinds, archive); });
    for (std::size_t i = 0; i < workers; ++i) threads.emplace_back([&] { pipeline.Work(); });
  } catch (const std::system_error&) {
    // No more threads to be had (a limit of the user's processes): nothing is written yet, so
    // one thread does it all.
    pipeline.Stop();
    for (std::thread& thread : threads) thread.join();
    WriteEntriesOnOneThread(sink, format, store, kinds, &archive);
    return;
  }
  std::exception_ptr writeFailure;
  std::int64_t damaged = 0;
  try {
    damaged = pipeline.Write(sink);
  } catch (...) {
    writeFailure = std::current_exception();
  }
  pipeline.Stop();
  for (std::thread& thread : threads) thread.join();
  if (writeFailure) std::rethrow_exception(writeFailure);
  if (std::exception_ptr failure = pipeline.failure()) std::rethrow_exception(failure);
  // The reader counted the over-long and torn lines of the last pass; these are its others.
  archive.AddSkippedLines(damaged);
}

}  // namespace tovikka
