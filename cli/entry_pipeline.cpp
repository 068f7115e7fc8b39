#include "cli/entry_pipeline.h"

#include <string.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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

// What a batch holds at most: some 6000 lines, two thousand entries of a kind among them,
// enough that a batch costs its threads far more than handing it on and that the writes pass
// from core to core rarely (each pass costs the file's write some time), few enough that the
// batches in flight stay a few megabytes and the bytes of one stay in its worker's cache until
// they are written.
constexpr std::size_t kBatchEntries = 2048;
constexpr std::size_t kBatchLineBytes = 1 << 17;

// The kind that a line's first field names, as ParseArchiveLine reads it: a line without one
// of the three words is damaged whatever follows.
std::optional<EventKind> KindOfLine(std::string_view line) {
  using namespace std::string_view_literals;
  if (line.starts_with("feed\t"sv)) return EventKind::kFeed;
  if (line.starts_with("pee\t"sv)) return EventKind::kPee;
  if (line.starts_with("poop\t"sv)) return EventKind::kPoop;
  return std::nullopt;
}

// Which lines a pass of the archive parses. Every pass goes over the same lines, so one pass
// alone counts each damaged line: a line that names a kind exported is counted in the first
// pass of that kind, any other line in the first pass. A pass then skips, unparsed, the lines
// of the kinds that the other passes write and count.
struct PassPlan {
  EventKind kind = EventKind::kFeed;
  bool parses[3] = {};  // by the kind a line names
  bool parsesNoKind = false;

  static PassPlan Of(std::initializer_list<EventKind> kinds, std::size_t pass) {
    const auto firstPassOf = [&](EventKind kind) {
      std::size_t i = 0;
      for (EventKind k : kinds) {
        if (k == kind) return i;
        ++i;
      }
      return std::size_t{0};
    };
    PassPlan plan;
    plan.kind = kinds.begin()[pass];
    for (EventKind kind : {EventKind::kFeed, EventKind::kPee, EventKind::kPoop}) {
      plan.parses[static_cast<int>(kind)] = kind == plan.kind || firstPassOf(kind) == pass;
    }
    plan.parsesNoKind = pass == 0;
    return plan;
  }
  bool Parses(std::optional<EventKind> lineKind) const {
    return lineKind ? parses[static_cast<int>(*lineKind)] : parsesNoKind;
  }
};

struct Batch {
  std::uint64_t number = 0;  // the order in the output
  PassPlan pass;
  bool endsKind = false;           // the kind's last batch
  std::vector<KindEntry> entries;  // of the list, which come before the archive's
  // The archive's lines that the worker parses, as ForEachLineRunNewestFirst gives them: runs of
  // lines joined by their LFs, each to be taken the last first; each run ends at its runEnds.
  std::string lines;
  std::vector<std::size_t> runEnds;

  void Clear() {
    entries.clear();
    lines.clear();
    runEnds.clear();
    endsKind = false;
  }
};

// A batch's bytes as a worker made them, held by the worker until it is their turn to go out.
class FormattedBatch {
 public:
  // The bytes begin after room for the entry that waited for them.
  static constexpr std::size_t kFront = OutputSink::kMaxRoom;

  // Formats the entries of `batch` but its last, each after a JSON separator: its sentence is
  // measured to the first entry of a later batch.
  void Format(const Batch& batch, EntryFormatter& formatter);

  // The start of the room before the bytes, for the entry that waited for this batch's first
  // one; the bytes are [kFront, size()).
  char* Front() { return bytes_.data(); }
  std::size_t size() const { return size_; }
  // Reads a byte of each cache line of the bytes up to `end`, size() as Format left it. The
  // thread that writes the batch may meanwhile add bytes after them and before kFront, in the
  // room that Format left, and change size(): nothing that this reads.
  void Touch(std::size_t end) {
    unsigned char sum = 0;
    for (std::size_t i = kFront; i < end; i += 64) sum ^= static_cast<unsigned char>(bytes_[i]);
    touched_ = sum;
  }
  // Where an entry goes after the bytes, with room for kMaxRoom; Added(end) takes it.
  char* End() {
    Reserve(OutputSink::kMaxRoom);
    return bytes_.data() + size_;
  }
  void Added(const char* end) { size_ = static_cast<std::size_t>(end - bytes_.data()); }

  std::uint64_t number = 0;
  EventKind kind = EventKind::kFeed;
  bool endsKind = false;
  std::optional<Timestamp> firstTime;  // of the batch's first entry, none without entries
  std::optional<KindEntry> last;
  std::int64_t damagedLines = 0;

 private:
  void Reserve(std::size_t more) {
    if (bytes_.size() - size_ < more) bytes_.resize(std::max(2 * bytes_.size(), size_ + more));
  }
  std::vector<char> bytes_ = std::vector<char>(kFront + (1 << 18));
  std::size_t size_ = kFront;
  unsigned char touched_ = 0;  // what Touch read, so that it reads
};

void FormattedBatch::Format(const Batch& batch, EntryFormatter& formatter) {
  number = batch.number;
  kind = batch.pass.kind;
  endsKind = batch.endsKind;
  firstTime.reset();
  last.reset();
  damagedLines = 0;
  size_ = kFront;
  auto take = [&](const KindEntry& entry) {
    if (!last) {
      firstTime = entry.time;
    } else {
      Reserve(OutputSink::kMaxRoom);
      Added(formatter.Write(bytes_.data() + size_, *last, entry.time, false));
    }
    last = entry;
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
          lf == nullptr ? runBegin
                        : static_cast<std::size_t>(static_cast<const char*>(lf) - lines.data()) + 1;
      const std::string_view line = lines.substr(begin, end - begin);
      const std::optional<EventKind> lineKind = KindOfLine(line);
      if (batch.pass.Parses(lineKind)) {
        const std::optional<KindEntry> parsed = ParseArchiveLine(line);
        if (!parsed) {
          ++damagedLines;
        } else if (parsed->kind == kind) {
          take(*parsed);
        }
      }
      if (lf == nullptr) break;
      end = begin - 1;
    }
    runBegin = runEnd;
  }
  // Room for the entry that the writer may add after the bytes, so that adding it never moves
  // them (the worker may be reading them then).
  Reserve(OutputSink::kMaxRoom);
}

// How long a worker spins for its turn before it sleeps: longer than the write of a batch or
// two, since a wake after the turn came would add some tens of microseconds to every batch.
constexpr std::chrono::microseconds kTurnSpin{1000};
// How long the thread that wrote a batch waits for the worker of the next one, formatted, to
// take its turn before it writes that one itself. A worker that spins for its turn takes it at
// once; one that another program's thread keeps from its core may not run for milliseconds,
// and the file would wait. From another core's cache, a batch costs its write some tens of
// microseconds more, so a little of that is waited for first.
constexpr std::chrono::microseconds kTakeOverAfter{20};

// A pause in a loop that waits for another core.
void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// Thrown into the reader to end it when the output has stopped.
struct Stopped {};

// A formatted batch on its way to the sink, and who may write it. Its claim holds the batch's
// number with its state, so a claim meant for one batch never takes a later one of the same
// output.
struct Output {
  static constexpr std::uint64_t kReady = 1;  // formatted, waiting to be written
  static constexpr std::uint64_t kTaken = 2;  // being written
  static constexpr std::uint64_t kDone = 3;   // written: the worker may format into it again

  static std::uint64_t Claim(std::uint64_t number, std::uint64_t state) {
    return number * 4 + state;
  }
  // Takes the batch `number` for the one thread that writes it; false when another took it.
  bool Take(std::uint64_t number) {
    std::uint64_t ready = Claim(number, kReady);
    return claim.compare_exchange_strong(ready, Claim(number, kTaken), std::memory_order_acquire);
  }

  // Each on a cache line of its own (64 bytes here): the worker updates its batch's size with
  // every entry, while other threads read the claims of their neighbours' outputs.
  alignas(64) std::atomic<std::uint64_t> claim = Claim(0, kDone);
  std::size_t worker = 0;
  alignas(64) FormattedBatch batch;
};

// Where a worker sleeps while the batches before its own are written.
struct alignas(64) Sleeper {
  std::mutex mutex;
  std::condition_variable wake;
  std::atomic<bool> asleep = false;
};

class Pipeline {
 public:
  Pipeline(ExportFormat format, std::size_t workers)
      : format_(format), waitingFormatter_(format), sleepers_(workers), outputs_(workers) {
    // A batch for each worker and some for the reader to fill meanwhile.
    for (std::size_t i = 0; i < workers + kSpareBatches; ++i)
      free_.push_back(std::make_unique<Batch>());
    for (std::size_t i = 0; i < workers; ++i) outputs_[i].worker = i;
    for (auto& slot : slots_) slot = nullptr;
  }

  // The reader: the items of each kind in turn, the list's entries, then the archive's lines.
  void Read(const EventStore& store, std::initializer_list<EventKind> kinds,
            ArchiveSnapshot& archive) {
    std::unique_ptr<Batch> batch;
    try {
      for (std::size_t pass = 0; pass < kinds.size(); ++pass) {
        const PassPlan plan = PassPlan::Of(kinds, pass);
        batch = TakeFree(plan);
        for (std::int32_t i = 0; i < CountOf(store, plan.kind); ++i) {
          batch->entries.push_back(KindEntryAt(store, plan.kind, i));
          if (batch->entries.size() < kBatchEntries) continue;
          Submit(std::move(batch));
          batch = TakeFree(plan);
        }
        archive.ForEachLineRunNewestFirst([&](std::string_view lines) {
          batch->lines.append(lines);
          batch->runEnds.push_back(batch->lines.size());
          if (batch->lines.size() < kBatchLineBytes) return;
          Submit(std::move(batch));
          batch = TakeFree(plan);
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
  }

  // Worker `index`: takes the next batch, formats it, gives the batch back to the reader, waits
  // for the bytes before its own to be written and writes them itself, from its cache, until all
  // are written or something failed. A worker late for its turn finds its batch written by the
  // thread that wrote the one before.
  void Work(OutputSink& sink, std::size_t index) {
    EntryFormatter formatter(format_);
    Output& out = outputs_[index];
    for (;;) {
      // A batch taken by another thread may still be being written from this output.
      while (out.claim.load(std::memory_order_acquire) % 4 != Output::kDone) {
        if (stopped_.load(std::memory_order_relaxed)) return;
        Relax();
      }
      std::unique_ptr<Batch> batch;
      {
        std::unique_lock lock(mutex_);
        toFormat_.wait(lock, [&] { return stopped_ || !todo_.empty() || read_; });
        if (stopped_ || todo_.empty()) return;
        batch = std::move(todo_.front());
        todo_.pop_front();
      }
      try {
        out.batch.Format(*batch, formatter);
      } catch (...) {
        std::lock_guard lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
        StopLocked();
        return;
      }
      const std::uint64_t number = batch->number;
      batch->Clear();
      {
        std::lock_guard lock(mutex_);
        free_.push_back(std::move(batch));
        toFill_.notify_one();
      }
      const std::size_t formatted = out.batch.size();
      out.claim.store(Output::Claim(number, Output::kReady), std::memory_order_seq_cst);
      slots_[number % kSlots].store(&out, std::memory_order_seq_cst);
      if (!AwaitTurn(out, number, formatted)) return;
      if (!out.Take(number)) continue;  // written by the thread before
      if (!WriteFrom(sink, out, number)) return;
    }
  }

  // What stopped the export: a failed write first, else a failed read or format.
  std::exception_ptr failure() {
    std::lock_guard lock(mutex_);
    return writeFailure_ ? writeFailure_ : failure_;
  }
  // The lines that the workers found damaged.
  std::int64_t damagedLines() const { return damaged_; }

 private:
  // Input batches beyond one per worker: the reader fills them while the workers format.
  static constexpr std::size_t kSpareBatches = 4;
  // The slots of the published outputs, by the batch's number: more than the batches that can
  // be in flight at once (an input batch or an output each), so no two of them share a slot.
  static constexpr std::size_t kSlots = 256;

  // Waits until batch `number`, formatted in `out`, is next to be written or was taken by
  // another thread: asleep until the batch before it is next, then spinning up to kTurnSpin,
  // then asleep. False when the export stopped meanwhile.
  bool AwaitTurn(Output& out, std::uint64_t number, std::size_t formatted) {
    const std::uint64_t ready = Output::Claim(number, Output::kReady);
    auto mine = [&] {
      return stopped_.load() || written_.load() == number || out.claim.load() != ready;
    };
    if (written_.load() + 1 < number)
      Sleep(out.worker, [&] { return mine() || written_.load() + 1 >= number; });
    // Next in turn: while the batch before is written, the bytes come back into this core's
    // cache, which the sleep or other programs' threads may have taken.
    if (!mine()) out.batch.Touch(formatted);
    const auto giveUp = std::chrono::steady_clock::now() + kTurnSpin;
    for (unsigned i = 1; !mine(); ++i) {
      Relax();
      if (i % 64 == 0 && std::chrono::steady_clock::now() >= giveUp) {
        Sleep(out.worker, mine);
        break;
      }
    }
    return !stopped_.load();
  }

  template <typename Until>
  void Sleep(std::size_t worker, Until until) {
    Sleeper& sleeper = sleepers_[worker];
    std::unique_lock lock(sleeper.mutex);
    sleeper.asleep.store(true);
    sleeper.wake.wait(lock, until);
    sleeper.asleep.store(false);
  }

  // Wakes the worker of the batch `number` when it sleeps.
  void Wake(std::uint64_t number) {
    const Output* out = slots_[number % kSlots].load();
    if (out == nullptr || out->claim.load() / 4 != number) return;
    WakeWorker(out->worker);
  }
  void WakeWorker(std::size_t worker) {
    Sleeper& sleeper = sleepers_[worker];
    if (!sleeper.asleep.load()) return;
    std::lock_guard lock(sleeper.mutex);
    sleeper.wake.notify_one();
  }

  // Writes batch `number` of `out`, taken, then each next one that is formatted and whose
  // worker is late for its turn. False when a write failed.
  bool WriteFrom(OutputSink& sink, Output& taken, std::uint64_t number) {
    for (Output* out = &taken;; ++number) {
      try {
        WriteInTurn(sink, out->batch);
      } catch (...) {
        std::lock_guard lock(mutex_);
        writeFailure_ = std::current_exception();
        StopLocked();
        return false;
      }
      out->claim.store(Output::Claim(number, Output::kDone), std::memory_order_release);
      written_.store(number + 1, std::memory_order_seq_cst);
      Wake(number + 1);
      Wake(number + 2);
      out = TakeLate(number + 1);
      if (out == nullptr) return true;
    }
  }

  // The output of batch `number` when it is formatted and its worker did not take it within
  // kTakeOverAfter, taken; null when it is not formatted or its worker took it.
  Output* TakeLate(std::uint64_t number) {
    Output* out = slots_[number % kSlots].load(std::memory_order_acquire);
    const std::uint64_t ready = Output::Claim(number, Output::kReady);
    if (out == nullptr || out->claim.load(std::memory_order_acquire) != ready) return nullptr;
    const auto giveUp = std::chrono::steady_clock::now() + kTakeOverAfter;
    for (unsigned i = 1; out->claim.load(std::memory_order_relaxed) == ready; ++i) {
      Relax();
      if (i % 16 == 0 && std::chrono::steady_clock::now() >= giveUp) {
        if (!out->Take(number)) return nullptr;
        // Its worker, should it sleep, goes on to the next batch.
        WakeWorker(out->worker);
        return out;
      }
    }
    return nullptr;
  }

  std::unique_ptr<Batch> TakeFree(const PassPlan& plan) {
    std::unique_lock lock(mutex_);
    toFill_.wait(lock, [&] { return stopped_ || !free_.empty(); });
    if (stopped_) throw Stopped();
    std::unique_ptr<Batch> batch = std::move(free_.front());
    free_.pop_front();
    batch->pass = plan;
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
    for (Sleeper& sleeper : sleepers_) {
      std::lock_guard lock(sleeper.mutex);
      sleeper.wake.notify_all();
    }
  }

  // The bytes of `out` in one block: the entry that waited for its first entry before them, its
  // last entry after them when it ends its kind.
  void WriteInTurn(OutputSink& sink, FormattedBatch& out) {
    std::size_t begin = FormattedBatch::kFront;
    if (out.firstTime && waiting_) {
      char entry[OutputSink::kMaxRoom];
      const std::size_t n = static_cast<std::size_t>(
          waitingFormatter_.Write(entry, *waiting_, out.firstTime, !anyWritten_) - entry);
      begin -= n;
      std::memcpy(out.Front() + begin, entry, n);
      anyWritten_ = true;
    }
    if (out.size() > FormattedBatch::kFront) {
      // The workers put a separator before every element; the first of all has none.
      if (!anyWritten_ && format_ == ExportFormat::kJson)
        begin += std::strlen(kEntriesJsonSeparator);
      anyWritten_ = true;
    }
    if (out.last) waiting_ = out.last;
    if (out.endsKind) {
      if (waiting_) {
        out.Added(waitingFormatter_.Write(out.End(), *waiting_, std::nullopt, !anyWritten_));
        anyWritten_ = true;
      }
      waiting_.reset();
    }
    damaged_ += out.damagedLines;
    if (out.size() > begin) sink.AddBlock(out.Front() + begin, out.size() - begin);
  }

  const ExportFormat format_;
  // Written by the batch whose turn it is: the entry whose sentence waits for the next one of
  // its kind, and whether any bytes of entries went out.
  EntryFormatter waitingFormatter_;
  std::optional<KindEntry> waiting_;
  bool anyWritten_ = false;
  std::int64_t damaged_ = 0;
  std::mutex mutex_;
  // The reader waits for a free batch, the workers for one to format.
  std::condition_variable toFill_, toFormat_;
  std::deque<std::unique_ptr<Batch>> free_, todo_;
  std::uint64_t submitted_ = 0;
  bool read_ = false;
  std::vector<Sleeper> sleepers_;
  std::vector<Output> outputs_;         // by worker
  std::atomic<Output*> slots_[kSlots];  // by the batch's number
  // The number of the batch whose turn it is, apart from what the others write.
  alignas(64) std::atomic<std::uint64_t> written_ = 0;
  std::atomic<bool> stopped_ = false;
  std::exception_ptr failure_, writeFailure_;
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
  // The reader takes a core; the texts and their writes get the others, up to four, this thread
  // among them. Four make the texts faster than the file takes them; more only pass the writes
  // among more cores, each of which may be taken by another program when the machine is busy,
  // and spin in their wait for a turn.
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t workers = std::clamp<std::size_t>(cores > 1 ? cores - 1 : 1, 1, 4);
  Pipeline pipeline(format, workers);
  std::vector<std::thread> threads;
  try {
    threads.emplace_back([&] { pipeline.Read(store, kinds, archive); });
  } catch (const std::system_error&) {
    // No thread to be had (a limit of the user's processes): one thread does it all.
    WriteEntriesOnOneThread(sink, format, store, kinds, &archive);
    return;
  }
  try {
    for (std::size_t i = 1; i < workers; ++i) {
      threads.emplace_back([&pipeline, &sink, i] { pipeline.Work(sink, i); });
    }
  } catch (const std::system_error&) {
    // Fewer workers than wanted: this thread alone would do.
  }
  pipeline.Work(sink, 0);
  // This thread's work ends when no batch is left to take; the others' writes may still run.
  for (std::thread& thread : threads) thread.join();
  if (std::exception_ptr failure = pipeline.failure()) std::rethrow_exception(failure);
  // The reader counted the over-long and torn lines of the last pass; the workers the others.
  archive.AddSkippedLines(pipeline.damagedLines());
}

}  // namespace tovikka
