/*
 * Feeds hand-built log text to the log readers and checks which lines come back as events. The
 * helpers build sealed headers and event lines, then tear or damage them, and the cases join the
 * pieces into whole logs. ParseLog gets such text directly, while ReadLog and NewestSeqOfLog read
 * it through an in-memory file. The last test needs no log text: it checks the naming of log files
 * in both directions.
 */
#include "log/event_log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sys/crc32.h"
#include "sys/file_system.h"
#include "testing/memory_file_system.h"

namespace tovikka {
namespace {

// The top digit is 0, so the file name comes out right only if the number is padded to sixteen
// digits.
constexpr std::uint64_t kDevice = 0x0123456789abcdefull;
constexpr std::uint64_t kOther = 0xfedcba9876543210ull;

// The CRC covers the body alone, neither the tab before it nor itself, and is written as eight
// lowercase hex digits. A test can thus build a line that is wrong in its content but right in its
// checksum.
std::string Sealed(const std::string& body) {
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(Crc32(body)));
  return body + "\t" + crc + "\n";
}

std::string Header(std::uint64_t device = kDevice) { return EncodeLogHeader(device, "anna"); }

// A record of a pee at SEQ `seq` (H and seconds follow from it).
std::string Pee(std::uint64_t seq) {
  // SEQ 3 gives H 1'700'000'000'003 and seconds 1'700'000'003, so both grow with SEQ.
  Event event;
  event.device = kDevice;
  event.seq = seq;
  event.h = 1'700'000'000'000 + static_cast<std::int64_t>(seq);
  event.op = EventOp::kRecord;
  event.kind = EventKind::kPee;
  event.seconds = 1'700'000'000 + static_cast<Timestamp>(seq);
  return EncodeEventLine(event);
}

std::string WithoutLf(std::string line) {
  line.pop_back();
  return line;
}

// Changes the last CRC digit, which stands just before the LF: 0 becomes 1 and anything else
// becomes 0, so the digit always differs. The line keeps its length and its LF and thus still
// counts as complete.
std::string BadCrc(std::string line) {
  line[line.size() - 2] = line[line.size() - 2] == '0' ? '1' : '0';
  return line;
}

std::vector<std::uint64_t> Seqs(const LogChunk& chunk) {
  std::vector<std::uint64_t> seqs;
  for (const Event& event : chunk.events) seqs.push_back(event.seq);
  return seqs;
}

TEST(EventLogTest, ParseLogTakesCompleteLinesOfItsOwnLogOnly) {
  const std::string h = Header();
  // This line and the next carry a right CRC, so the version and the op alone are the reason to
  // turn them down.
  const std::string version2 = Sealed("tovikka-events\t2\t0123456789abcdef\tanna");
  const std::string unknownOp = Sealed("2\t5\trename\tpee\t100");
  const std::uint64_t second = (h + Pee(1)).size();  // where the second event starts
  struct Case {
    const char* what;
    std::string bytes;
    std::uint64_t offset;
    std::vector<std::uint64_t> seqs;
    std::size_t torn;  // bytes after the last complete line
    bool headerOk;
    std::int64_t skipped;
  };
  // clang-format off
  const Case cases[] = {
      {"three events",                     h + Pee(1) + Pee(2) + Pee(3),      0, {1, 2, 3}, 0, true, 0},
      {"an empty log",                     "",                                0, {},        0, false, 0},
      {"the header alone",                 h,                                 0, {},        0, true, 0},
      {"a torn header",                    WithoutLf(h),                      0, {},        h.size() - 1, false, 0},
      {"a torn last line",                 h + Pee(1) + Pee(2).substr(0, 9),  0, {1},       9, true, 0},
      {"a last line whole but for its LF", h + Pee(1) + WithoutLf(Pee(2)),    0, {1},       Pee(2).size() - 1, true, 0},
      {"a wrong CRC in the middle",        h + Pee(1) + BadCrc(Pee(2)) + Pee(3), 0, {1, 3}, 0, true, 1},
      {"an unknown op",                    h + Pee(1) + unknownOp + Pee(3),   0, {1, 3},    0, true, 1},
      {"an empty line",                    h + Pee(1) + "\n" + Pee(3),        0, {1, 3},    0, true, 1},
      {"gaps in SEQ",                      h + Pee(1) + Pee(5) + Pee(9),      0, {1, 5, 9}, 0, true, 0},
      {"a first SEQ other than 1",         h + Pee(7) + Pee(8),               0, {7, 8},    0, true, 0},
      {"a header of format version 2",     version2 + Pee(1),                 0, {},        0, false, 0},
      {"the header of another DEVICE",     Header(kOther) + Pee(1),           0, {},        0, false, 0},
      {"a header with a wrong CRC",        BadCrc(h) + Pee(1),                0, {},        0, false, 0},
      {"no header",                        Pee(1) + Pee(2),                   0, {},        0, false, 0},
      // Read on from where an earlier read stopped: no header there.
      {"from the second event on",         Pee(2) + Pee(3),                   second, {2, 3}, 0, true, 0},
      {"from the second event on, torn",   Pee(2) + Pee(3).substr(0, 4),      second, {2},  4, true, 0},
      {"from the end",                     "",                                second, {},   0, true, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LogChunk chunk = ParseLog(c.bytes, c.offset, kDevice);
    EXPECT_EQ(Seqs(chunk), c.seqs);
    // Positions count from the start of the log, not of the bytes passed in: for the torn read
    // from the second event on, size is second + Pee(2).size() + 4 and completeEnd is 4 less.
    EXPECT_EQ(chunk.size, c.offset + c.bytes.size());
    EXPECT_EQ(chunk.completeEnd, chunk.size - c.torn);
    // A read from a later offset sees no header and still reports true.
    EXPECT_EQ(chunk.headerOk, c.headerOk);
    // Lines below a refused header are not counted as skipped: Pee(1) under the header of another
    // DEVICE gives no event and a count of 0.
    EXPECT_EQ(chunk.skippedLines, c.skipped);
    for (const Event& event : chunk.events) EXPECT_EQ(event.device, kDevice);
  }
  EXPECT_EQ(ParseLog(h + Pee(1), 0, kDevice).hostName, "anna");
}

TEST(EventLogTest, ReadLogReadsTheFileFromAnOffsetAndNewestSeqLooksAtItsTail) {
  MemoryFileSystem files;
  const std::string path = "\\seen\\" + LogFileName(kDevice);
  const auto put = [&](const std::string& text) {
    files.SetContents(path, MemoryFileSystem::Bytes(text.begin(), text.end()));
  };
  const std::string h = Header();
  put(h + Pee(1) + Pee(2) + Pee(3).substr(0, 10));
  auto file = files.OpenAppend(path, FileAccess::kRead);
  ASSERT_NE(file, nullptr);
  const LogChunk whole = ReadLog(*file, 0, kDevice);
  EXPECT_EQ(Seqs(whole), (std::vector<std::uint64_t>{1, 2}));
  // Starts right behind event 1. completeEnd must equal that of the whole read, since both leave
  // out the same 10 torn bytes.
  const LogChunk rest = ReadLog(*file, (h + Pee(1)).size(), kDevice);
  EXPECT_EQ(Seqs(rest), (std::vector<std::uint64_t>{2}));
  EXPECT_EQ(rest.completeEnd, whole.completeEnd);
  EXPECT_EQ(rest.size, whole.size);
  file->Close();

  std::string many = h;
  for (std::uint64_t seq = 1; seq <= 100; ++seq) many += Pee(seq);
  struct Case {
    const char* what;
    std::string bytes;
    std::uint64_t newest;
  };
  // A torn or damaged last line must not hide the one before it: with event 3 spoiled, the answer
  // is 2.
  const Case cases[] = {
      {"the header alone", h, 0},
      {"three events", h + Pee(1) + Pee(2) + Pee(3), 3},
      {"a torn last line", h + Pee(1) + Pee(2) + Pee(3).substr(0, 10), 2},
      {"a last line with a wrong CRC", h + Pee(1) + Pee(2) + BadCrc(Pee(3)), 2},
      {"a log longer than the tail it reads", many, 100},
  };
  for (const Case& c : cases) {
    put(c.bytes);
    auto log = files.OpenAppend(path, FileAccess::kRead);
    EXPECT_EQ(NewestSeqOfLog(*log, kDevice), c.newest) << c.what;
    log->Close();
  }
}

TEST(EventLogTest, OnlyTheWritersFileNameIsALog) {
  EXPECT_EQ(LogFileName(kDevice), "0123456789abcdef.tsv");
  EXPECT_EQ(DeviceOfLogName("0123456789abcdef.tsv"), kDevice);
  EXPECT_EQ(DeviceOfLogName("0000000000000001.tsv"), 1u);
  EXPECT_EQ(DeviceOfLogName("ffffffffffffffff.tsv"), UINT64_MAX);
  // A device has one accepted spelling: sixteen lowercase hex digits and a lowercase suffix.
  // Fifteen or seventeen digits fail, and so does 0, though it has the right form.
  const char* const rejected[] = {
      ".syncthing.0123456789abcdef.tsv.tmp",
      "0123456789abcdef.sync-conflict-20261225-062651-ABCDEFG.tsv",
      "0123456789ABCDEF.tsv",
      "0123456789abcdef.TSV",
      "0123456789abcdef.tsv.tmp",
      "0123456789abcdef",
      "123456789abcdef.tsv",
      "00123456789abcdef.tsv",
      "0000000000000000.tsv",
      "-123456789abcdef.tsv",
      "0123456789abcdeg.tsv",
      // the characters either side of the digits' and the letters' ranges
      "0123456789abcde/.tsv",
      "0123456789abcde:.tsv",
      "0123456789abcde`.tsv",
      ".tsv",
      "",
  };
  for (const char* name : rejected) {
    EXPECT_FALSE(DeviceOfLogName(name).has_value()) << name;
  }
}

}  // namespace
}  // namespace tovikka
