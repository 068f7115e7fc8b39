#include "cli/entry_pipeline.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "log/data_files.h"
#include "testing/fault_file_system.h"
#include "testing/memory_file_system.h"
#include "testing/test_time_zone.h"

namespace tovikka {
namespace {

const std::string kArchive = std::string(kFallbackDataFolder) + kArchiveFile;

// The bytes of the entries written on one thread, and the damaged lines of the last kind's
// pass.
std::string OneThread(const EventStore& store, std::initializer_list<EventKind> kinds,
                      ExportFormat format, std::int64_t& skipped) {
  ArchiveSnapshot archive = OpenArchiveSnapshot(store);
  std::string out;
  OutputSink sink([&](const char* data, std::size_t size) { out.append(data, size); });
  WriteEntriesOnOneThread(sink, format, store, kinds, &archive);
  sink.Flush();
  skipped = archive.skippedLines();
  return out;
}

std::string Threads(const EventStore& store, std::initializer_list<EventKind> kinds,
                    ExportFormat format, std::int64_t& skipped) {
  ArchiveSnapshot archive = OpenArchiveSnapshot(store);
  std::string out;
  OutputSink sink([&](const char* data, std::size_t size) { out.append(data, size); });
  WriteEntriesInParallel(sink, format, store, kinds, archive);
  sink.Flush();
  skipped = archive.skippedLines();
  return out;
}

// An archive of many batches: stretches where a kind is missing for several batches (their
// last entry waits for a later batch), damaged lines, an over-long run and a torn last line,
// in a zone whose clocks change.
std::string LongArchive() {
  std::string text;
  Timestamp t = 1'600'000'000;
  auto add = [&](const std::string& line) { text += line + "\n"; };
  for (int i = 0; i < 60'000; ++i, t += 97) {
    const std::string time = std::to_string(t);
    if (i >= 20'000 && i < 40'000) {
      add("pee\t" + time + "\t\t");  // no feed and no poop for some three batches
    } else if (i % 3 == 0) {
      add("feed\t" + time + "\t" + std::to_string(i % 4000) + "\t" + std::to_string(i % 4));
    } else if (i % 3 == 1) {
      add("pee\t" + time + "\t\t");
    } else {
      add("poop\t" + time + "\t\t");
    }
    if (i % 997 == 0) add("pee\tgarbage\t\t");
    if (i == 30'000) add(std::string(500, 'x'));
  }
  return text + "poop\t12";
}

// The kinds that an export of all writes.
const std::initializer_list<EventKind> kAllExported = {EventKind::kFeed, EventKind::kPee,
                                                       EventKind::kPoop};

// A data folder in memory whose archive is LongArchive(), and a store on it.
struct LongArchiveFolder {
  LongArchiveFolder() {
    const std::string archive = LongArchive();
    files.SetContents(kArchive, MemoryFileSystem::Bytes(archive.begin(), archive.end()));
    store.dataFolder = kFallbackDataFolder;
  }
  MemoryFileSystem files;
  EventStore store{files};
};

TEST(WriteEntriesInParallelTest, WritesTheBytesOfOneThread) {
  ScopedTimeZone tz("Europe/Berlin");
  struct Case {
    const char* name;
    std::string archive;
    bool withList;
  };
  const Case cases[] = {
      {"long archive and lists", LongArchive(), true},
      {"long archive alone", LongArchive(), false},
      {"no archive", "", true},
      {"only damaged lines", "garbage\nfeed\t1\n" + std::string(100, 'y') + "\n", false},
      {"nothing at all", "", false},
  };
  for (const Case& c : cases) {
    MemoryFileSystem files;
    auto store = std::make_unique<EventStore>(files);
    store->dataFolder = kFallbackDataFolder;
    if (!c.archive.empty()) {
      files.SetContents(kArchive, MemoryFileSystem::Bytes(c.archive.begin(), c.archive.end()));
    }
    if (c.withList) {
      store->feedCount = store->peeCount = 3;
      for (int i = 0; i < 3; ++i) {
        store->feedTimes[i] = store->peeTimes[i] = 1'700'000'000 - 3600 * i;
        store->feedDurations[i] = 600 * i;
        store->feedBreasts[i] = kBreastRight;
      }
    }
    for (ExportFormat format : {ExportFormat::kText, ExportFormat::kCsv, ExportFormat::kJson}) {
      for (std::initializer_list<EventKind> kinds :
           {std::initializer_list<EventKind>{EventKind::kFeed, EventKind::kPee, EventKind::kPoop},
            {EventKind::kFeed},
            {EventKind::kPoop}}) {
        SCOPED_TRACE(std::string(c.name) + ", format " + std::to_string(static_cast<int>(format)) +
                     ", " + std::to_string(kinds.size()) + " kinds");
        std::int64_t oneSkipped = -1, threadsSkipped = -2;
        const std::string one = OneThread(*store, kinds, format, oneSkipped);
        const std::string threads = Threads(*store, kinds, format, threadsSkipped);
        EXPECT_EQ(threads.size(), one.size());
        EXPECT_TRUE(threads == one);
        EXPECT_EQ(threadsSkipped, oneSkipped);
      }
    }
  }
}

// A sink that stalls now and then (a slow disk) leaves the workers whose turn comes next
// asleep past it, and the thread that wrote the batch before then writes theirs: the bytes
// stay those of one thread.
TEST(WriteEntriesInParallelTest, ASinkThatStallsStillGetsTheBytesOfOneThread) {
  ScopedTimeZone tz("Europe/Berlin");
  LongArchiveFolder folder;
  EventStore& store = folder.store;
  const std::initializer_list<EventKind> kinds = kAllExported;
  for (ExportFormat format : {ExportFormat::kText, ExportFormat::kJson}) {
    SCOPED_TRACE("format " + std::to_string(static_cast<int>(format)));
    std::int64_t oneSkipped = -1;
    const std::string one = OneThread(store, kinds, format, oneSkipped);
    ArchiveSnapshot snapshot = OpenArchiveSnapshot(store);
    std::string out;
    int calls = 0;
    OutputSink sink([&](const char* data, std::size_t size) {
      // Longer than a worker spins for its turn before it sleeps.
      if (++calls % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(3));
      out.append(data, size);
    });
    WriteEntriesInParallel(sink, format, store, kinds, snapshot);
    sink.Flush();
    EXPECT_EQ(out.size(), one.size());
    EXPECT_TRUE(out == one);
    EXPECT_EQ(snapshot.skippedLines(), oneSkipped);
  }
}

// A read of the archive that fails in the second kind's pass: the entries read before it are
// written as one thread writes them, then the FileError comes out.
TEST(WriteEntriesInParallelTest, AFailedReadWritesWhatOneThreadWroteAndThrows) {
  MemoryFileSystem memory;
  const std::string archive = LongArchive();
  memory.SetContents(kArchive, MemoryFileSystem::Bytes(archive.begin(), archive.end()));
  const std::initializer_list<EventKind> kinds = {EventKind::kFeed, EventKind::kPee,
                                                  EventKind::kPoop};
  auto run = [&](bool threads) {
    FaultFileSystem files(memory);
    files.FailStep(FileOperation::kRead, 30, EIO, kArchiveFile);
    EventStore store(files);
    store.dataFolder = kFallbackDataFolder;
    ArchiveSnapshot snapshot = OpenArchiveSnapshot(store);
    std::string out;
    OutputSink sink([&](const char* data, std::size_t size) { out.append(data, size); });
    EXPECT_THROW(threads
                     ? WriteEntriesInParallel(sink, ExportFormat::kJson, store, kinds, snapshot)
                     : WriteEntriesOnOneThread(sink, ExportFormat::kJson, store, kinds, &snapshot),
                 FileError);
    sink.Flush();
    return out;
  };
  const std::string one = run(false);
  EXPECT_NE(one.find("\"kind\":\"pee\""), std::string::npos);  // the failure came among the pees
  EXPECT_TRUE(run(true) == one);
}

// A sink that fails (a full disk) stops the workers wherever they are: its error comes out,
// every thread ends, and what went out before it is the start of the bytes of one thread.
TEST(WriteEntriesInParallelTest, AFailedWriteStopsTheWorkersAndComesOut) {
  LongArchiveFolder folder;
  EventStore& store = folder.store;
  const std::initializer_list<EventKind> kinds = kAllExported;
  std::int64_t skipped = 0;
  const std::string whole = OneThread(store, kinds, ExportFormat::kJson, skipped);
  for (const int failingCall : {1, 2, 7, 20}) {
    SCOPED_TRACE("write " + std::to_string(failingCall) + " fails");
    ArchiveSnapshot snapshot = OpenArchiveSnapshot(store);
    std::string out;
    int calls = 0;
    OutputSink sink([&](const char* data, std::size_t size) {
      if (++calls == failingCall) throw FileError(FileOperation::kWrite, "out", "out", ENOSPC);
      out.append(data, size);
    });
    try {
      WriteEntriesInParallel(sink, ExportFormat::kJson, store, kinds, snapshot);
      ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
      EXPECT_EQ(error.Message(), FileError(FileOperation::kWrite, "out", "out", ENOSPC).Message());
    }
    EXPECT_EQ(calls, failingCall);
    EXPECT_TRUE(whole.compare(0, out.size(), out) == 0);
  }
}

}  // namespace
}  // namespace tovikka
