// Writes the seed corpus of the fuzz targets: data folders with empty, short, full and absurd
// files, save journals whole, changed and cut short, folders with odd file types, and command
// lines of tovikka-cli, event logs whole, torn and damaged, and sets of events.
//
//   make_corpus OUT_DIR      (writes OUT_DIR/<target>/ for each target)
//
// A load input is the clock's time, six 16-bit lengths (DFeed, TFeed, BFeed, DPees, DPoop,
// journal; 0xffff: missing), then the files' bytes (see load_fuzzer.cpp).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "log/data_files.h"
#include "log/event_line.h"
#include "log/save_journal.h"

namespace {

using Bytes = std::string;
using tovikka::JournalFile;

constexpr std::int32_t kNow = 1'078'000'000;  // March 2004
constexpr std::int32_t kMax = 2'147'483'647;
// The negation is split because 2147483648 does not fit a 32-bit int, so the lowest value cannot
// be written as one int literal.
constexpr std::int32_t kMin = -kMax - 1;

// Packs each value into four bytes, lowest byte first. The parameter is 64 bits wide so that
// callers can pass sums beyond the int range, of which only the low 32 bits are kept: -1 becomes
// ff ff ff ff, and 1200 becomes b0 04 00 00.
Bytes Le(std::initializer_list<std::int64_t> values) {
  Bytes out;
  for (std::int64_t v : values) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int s = 0; s < 32; s += 8) out += static_cast<char>((u >> s) & 0xff);
  }
  return out;
}

Bytes Repeat(std::int32_t value, int count) {
  Bytes out;
  for (int i = 0; i < count; ++i) out += Le({value});
  return out;
}

// The defaults give a list with the newest entry first, half an hour apart: Times(3) holds kNow,
// kNow - 1800 and kNow - 3600. The product is formed in 64 bits, so a long list or a large step
// cannot overflow an int before Le cuts the sum.
Bytes Times(int count, std::int32_t start = kNow, std::int32_t step = -1800) {
  Bytes out;
  for (int i = 0; i < count; ++i) out += Le({start + static_cast<std::int64_t>(i) * step});
  return out;
}

// A list file: the count, then as many times as fit the store.
Bytes List(std::int64_t count) {
  // Only the number of times is limited, while the count is written as given. List(2001) therefore
  // claims 2001 entries but holds 2000 (8004 bytes), and List(-1) is just its four count bytes.
  const int stored = count < 0 ? 0 : count > 2000 ? 2000 : static_cast<int>(count);
  return Le({count}) + Times(stored);
}

// Encodes the files with the program's own EncodeJournal, in the order given, so a seed's journal
// follows the current format. Cases that need a damaged journal change the returned bytes
// afterwards.
Bytes Journal(const std::vector<std::pair<std::string, Bytes>>& files) {
  std::vector<JournalFile> journal;
  for (const auto& [name, bytes] : files) {
    journal.push_back({name, std::vector<unsigned char>(bytes.begin(), bytes.end())});
  }
  const std::vector<unsigned char> encoded = tovikka::EncodeJournal(journal);
  return Bytes(encoded.begin(), encoded.end());
}

using Folder = std::vector<std::optional<Bytes>>;  // six files; nullopt: missing

// Builds the 16-byte header and the bodies side by side. The folder needs exactly six entries in
// the order of the length table, because the load target starts reading bodies at offset 16.
Bytes Input(const Folder& files, std::int32_t now = kNow) {
  Bytes header = Le({now});
  Bytes body;
  for (const std::optional<Bytes>& file : files) {
    // A missing file and an empty one differ only here: 0xffff against 0. A file must stay below
    // 65535 bytes, or its length would wrap or read as missing; the largest list made here has
    // 8004.
    const std::uint16_t length = file ? static_cast<std::uint16_t>(file->size()) : 0xffff;
    header += static_cast<char>(length & 0xff);
    header += static_cast<char>(length >> 8);
    if (file) body += *file;
  }
  return header + body;
}

std::vector<std::pair<std::string, Bytes>> LoadCases() {
  const std::nullopt_t none = std::nullopt;
  std::vector<std::pair<std::string, Bytes>> cases;
  // Shorter than the 16-byte header, so the load target returns before it touches a store.
  cases.push_back({"empty-input", ""});
  cases.push_back({"all-missing", Input({none, none, none, none, none, none})});
  cases.push_back({"all-empty", Input({"", "", "", "", "", none})});
  cases.push_back({"one-of-each", Input({List(1), Le({1200}), Le({1}), List(1), List(1), none})});
  // Every list is at the store's capacity of 2000 entries, which makes 40028 bytes with the
  // header.
  cases.push_back({"full", Input({List(2000), Repeat(600, 2000), Repeat(2, 2000), List(2000),
                                  List(2000), none})});
  // Counts on both sides of each limit: negative, zero, the capacity and one above it, and the two
  // ends of the 32-bit range. The durations and breasts stay at three values, so for the large
  // counts those files are also far too short.
  for (std::int64_t count : {-1LL, 0LL, 1LL, 2LL, 2000LL, 2001LL, 2147483647LL, -2147483648LL}) {
    cases.push_back(
        {"count-" + std::to_string(count),
         Input({List(count), Le({60, 60, 60}), Le({0, 1, 2}), List(count), List(count), none})});
  }
  // The counts promise more than the files hold: five feeds with two times, three pees with one.
  // The other files end inside a 32-bit value, after one or two bytes.
  cases.push_back({"short-times", Input({Le({5, kNow, kNow - 60}), "\x01\x02", "\xff",
                                         Le({3, kNow}), "\x07", none})});
  // The length is passed because the literal contains a zero byte, at which a plain C string would
  // end.
  cases.push_back({"cut-in-count", Input({Bytes("\x03\x00", 2), "", "", "\x02", "", none})});
  // Here the files are longer than their counts: the feed list counts two entries and is followed
  // by three more values, and the poop list counts none but still has two behind it.
  cases.push_back(
      {"stale-tail", Input({Le({2, kNow, kNow - 60, 99, 98, 97}), Le({10, 20, 30, 40}),
                            Le({0, 1, 2, -1}), Le({1, kNow, 5, 6}), Le({0, 7, 8}), none})});
  // The times are out of order and one lies 400 days after the clock, so the intervals between
  // neighbours come out negative as well as positive. Durations and breasts include values below
  // zero and far too large.
  cases.push_back({"clock-set-back",
                   Input({Le({4, kNow - 3600, kNow, kNow - 7200, kNow + 86400LL * 400}),
                          Le({-5, 0, kMax, 60}), Le({7, -1, 0, 1}),
                          Le({3, kNow, kNow + 60, kNow - 60}), Le({3, 0, kMin, kMax}), none})});
  // Neighbouring times lie as far apart as 32 bits allow, from kMax to kMin, so a difference taken
  // in 32 bits would overflow. The last argument also puts the clock at kMax.
  cases.push_back({"extreme-times", Input({Le({3, kMax, 0, kMin}), Le({1, 2, 3}), Le({0, 1, 2}),
                                           Le({2, kMin, kMax}), Le({1, 0}), none},
                                          kMax)});
  cases.push_back({"now-before-entries",
                   Input({List(2), Le({0, 0}), Le({0, 0}), List(2), List(2), none}, kMin)});
  // Quarter hours around the change to summer time in Berlin, 28 March 2004.
  const Bytes dst = Le({40}) + Times(40, 1'080'435'600, -900);
  // The newest entry is 01:00 UTC, the moment the clocks change, and the other 39 reach back 9
  // hours 45 minutes. The clock stays at kNow, so all of them lie about four weeks ahead of it.
  cases.push_back({"dst-change", Input({dst, "", "", dst, "", none})});

  // A feed journal carries all three feed files together, here with two entries. The cases below
  // pair it with a folder holding a one-entry list, so the two sources give different results.
  const Bytes feeds = Journal({{tovikka::kFeedTimesFile, Le({2, kNow, kNow - 60})},
                               {tovikka::kFeedDurationsFile, Le({300, 0})},
                               {tovikka::kFeedBreastsFile, Le({1, 0})}});
  cases.push_back({"journal-feeds", Input({List(1), Le({5}), Le({2}), "", "", feeds})});
  cases.push_back({"journal-pees", Input({"", "", "", List(3), none,
                                          Journal({{tovikka::kPeeTimesFile, Le({1, kNow})}})})});
  // The last three bytes are taken off, so the journal breaks off inside its final part while its
  // beginning is intact.
  cases.push_back(
      {"journal-cut", Input({List(1), "", "", "", "", feeds.substr(0, feeds.size() - 3)})});
  Bytes changed = feeds;
  // Flips one bit and keeps the length, so the damage cannot be noticed from the size alone.
  changed[20] = static_cast<char>(changed[20] ^ 1);
  cases.push_back({"journal-bad-hash", Input({List(1), "", "", "", "", changed})});
  cases.push_back({"journal-stale-tail", Input({"", "", "", "", "", feeds + "old journal tail"})});
  // The journal itself is encoded correctly; it is the list inside that contradicts itself,
  // counting three pees and holding one time.
  cases.push_back(
      {"journal-wrong-layout",
       Input({"", "", "", "", "", Journal({{tovikka::kPeeTimesFile, Le({3, kNow})}})})});
  // The journal exists with length 0, unlike in "all-empty", where it is missing.
  cases.push_back({"journal-empty", Input({"", "", "", "", "", ""})});
  return cases;
}

Bytes Le16(int value) {
  return Bytes{static_cast<char>(value & 0xff), static_cast<char>((value >> 8) & 0xff)};
}

// A journal input (see journal_fuzzer.cpp): the mode, its 16-bit parameter, five data files,
// then the journal's bytes (mode 0) or its description.
Bytes JournalInput(int mode, int where, const Folder& dataFiles, const Bytes& journal) {
  // The fixed part is 13 bytes: one for the mode, two for the parameter and two for each of the
  // five file lengths. The journal has no length of its own, so it must come last, after the file
  // bodies.
  Bytes out = Bytes(1, static_cast<char>(mode)) + Le16(where);
  Bytes body;
  for (const std::optional<Bytes>& file : dataFiles) {
    out += file ? Le16(static_cast<int>(file->size())) : Le16(0xffff);
    if (file) body += *file;
  }
  return out + body + journal;
}

// The description of a journal for modes 1 to 3: which files, the count, the values.
Bytes JournalSpec(int which, int count, const Bytes& values) {
  // The count is stored apart from the values and is not checked against them, which lets a case
  // claim more entries than it supplies.
  return Bytes(1, static_cast<char>(which)) + Le16(count) + values;
}

std::vector<std::pair<std::string, Bytes>> JournalCases() {
  const std::nullopt_t none = std::nullopt;
  const Folder some = {List(2), Le({60, 0}), Le({1, 2}), List(1), List(3)};
  const Folder empty = {"", "", "", "", ""};
  const Folder missing = {none, none, none, none, none};
  const Bytes feeds = Journal({{tovikka::kFeedTimesFile, Le({2, kNow, kNow - 60})},
                               {tovikka::kFeedDurationsFile, Le({300, 0})},
                               {tovikka::kFeedBreastsFile, Le({1, 0})}});
  std::vector<std::pair<std::string, Bytes>> cases;
  cases.push_back({"raw-feeds", JournalInput(0, 0, some, feeds)});
  cases.push_back({"raw-empty", JournalInput(0, 0, some, "")});
  cases.push_back({"raw-garbage", JournalInput(0, 0, empty, "TVKJ\xff\xff\xff\x7f")});
  cases.push_back({"raw-stale-tail", JournalInput(0, 1, some, feeds + "older tail")});
  cases.push_back({"pees", JournalInput(1, 0, some, JournalSpec(1, 3, Times(3)))});
  cases.push_back({"poops-full", JournalInput(1, 2, missing, JournalSpec(2, 2000, Times(2000)))});
  // The values for feeds run column by column: both times, then both durations, then both breasts,
  // six values for a count of two.
  cases.push_back(
      {"feeds", JournalInput(1, 1, some, JournalSpec(0, 2, Times(2) + Le({60, 0}) + Le({2, -1})))});
  // All 2001 values are present, so the count above the capacity is the only thing wrong with this
  // list.
  cases.push_back({"count-2001", JournalInput(1, 0, empty, JournalSpec(1, 2001, Times(2001)))});
  // Five feeds would need 15 values in three columns, and only two are given.
  cases.push_back({"short-values", JournalInput(1, 0, some, JournalSpec(0, 5, Times(2)))});
  cases.push_back({"wrong-name", JournalInput(1, 0, some, JournalSpec(3, 1, Times(1)))});
  cases.push_back({"changed-byte", JournalInput(2, 20, some, JournalSpec(1, 2, Times(2)))});
  cases.push_back({"changed-length", JournalInput(2, 5, some, JournalSpec(2, 1, Times(1)))});
  // Nine values fill the three columns of three feeds, but all are times, so the durations and
  // breasts get numbers such as kNow - 5400.
  cases.push_back({"cut", JournalInput(3, 30, some, JournalSpec(0, 3, Times(9)))});
  cases.push_back({"cut-to-header", JournalInput(3, 16, some, JournalSpec(1, 1, Times(1)))});
  return cases;
}

// A folder of odd files (see folder_types_fuzzer.cpp): per file a type, and for a regular or
// sparse file its 16-bit length and bytes; then the action.
std::vector<std::pair<std::string, Bytes>> FolderTypeCases() {
  // The position of each name is the type byte in the input, and typeNames below is indexed by it.
  // The loop over odd types also relies on the order, running from kFifo to kHuge, so a new type
  // must be added in both places.
  enum { kMissing, kRegular, kFifo, kFolder, kSocket, kLinkOut, kDangling, kNull, kZero, kHuge };
  const auto regular = [](const Bytes& bytes) {
    return Bytes(1, static_cast<char>(kRegular)) + Le16(static_cast<int>(bytes.size())) + bytes;
  };
  const auto odd = [](int type) { return Bytes(1, static_cast<char>(type)); };
  // Five data files in their usual order. The two places after them are filled with kMissing, so
  // that each input describes seven places before its action byte.
  const Bytes normal = regular(List(2)) + regular(Le({60, 0})) + regular(Le({1, 2})) +
                       regular(List(1)) + regular(List(3));
  std::vector<std::pair<std::string, Bytes>> cases;
  for (int action = 0; action < 5; ++action) {
    cases.push_back({"regular-" + std::to_string(action),
                     normal + odd(kMissing) + odd(kMissing) + Bytes(1, static_cast<char>(action))});
  }
  const char* const typeNames[] = {"missing",  "regular",  "fifo", "folder", "socket",
                                   "link-out", "dangling", "null", "zero",   "huge"};
  // Each odd type in each of the seven places, the others regular, with a pee recorded.
  for (int type = kFifo; type <= kHuge; ++type) {
    // Eight odd types in seven places give 56 seeds, named for example "fifo-0" or "huge-6".
    for (int place = 0; place < 7; ++place) {
      Bytes input;
      for (int i = 0; i < 7; ++i) {
        if (i == place) {
          // A huge file is the one odd type followed by a length and bytes. The 8 must match
          // List(1), a four-byte count and one four-byte time.
          input +=
              type == kHuge ? Bytes(1, static_cast<char>(kHuge)) + Le16(8) + List(1) : odd(type);
        } else {
          input += i < 5 ? regular(List(1)) : odd(kMissing);
        }
      }
      cases.push_back({std::string(typeNames[type]) + "-" + std::to_string(place), input + "\x02"});
    }
  }
  return cases;
}

std::vector<std::pair<std::string, Bytes>> CliCases() {
  // Several lines come in pairs around a limit: 90 and 91 days, index 1999 and 2000, and
  // 2147483648, one more than a 32-bit int holds. Others leave out an argument or add one too
  // many.
  const std::vector<std::vector<std::string>> lines = {
      {"status"},
      {"--help"},
      {"--data-dir", "/d", "status"},
      {"history", "pee"},
      {"series", "feed", "1"},
      {"series", "poop", "90"},
      {"series", "pee", "91"},
      {"series", "pee", "0"},
      {"series", "pee", "-1"},
      {"series", "pee", "2147483648"},
      {"summary", "poop"},
      {"record", "feed"},
      {"record", "cat"},
      {"end-feed"},
      {"end-feed", "left"},
      {"end-feed", "middle"},
      {"delete", "pee", "0"},
      {"delete", "feed", "1999"},
      {"delete", "feed", "2000"},
      {"delete", "feed", "+1"},
      {"export", "poop"},
      {"export", "feed", "out.txt"},
      {"clear", "--yes"},
      {"clear"},
      {"--data-dir"},
      {},
      {"status", "extra"},
      {"delete", "pee", "007"},
      {"report", "--days", "7", "--json"},
      {"export", "all", "-", "--format", "csv", "--all"},
      {"history", "feed", "--all", "--data-dir", "/d"},
      {"--version"},
  };
  std::vector<std::pair<std::string, Bytes>> cases;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Bytes joined;
    // A zero byte separates the arguments, with none after the last: "history", "pee" becomes 11
    // bytes. It is built with Bytes(1, '\0') because a "\0" literal would convert to an empty
    // string. The line without arguments gives an empty input.
    for (std::size_t j = 0; j < lines[i].size(); ++j)
      joined += (j ? Bytes(1, '\0') : "") + lines[i][j];
    // The name is the position in the table, so a line inserted in the middle renames the seeds of
    // all later ones.
    cases.push_back({"line-" + std::to_string(i), joined});
  }
  return cases;
}

// The archive target: a kind byte and 12 bytes of the appended entry, then archive text.
std::vector<std::pair<std::string, Bytes>> ArchiveCases() {
  // These 13 bytes stand before every archive text, so the text always starts at offset 13.
  const Bytes entry = Bytes("\x01") + Bytes(12, '\x07');
  // "torn" ends inside its last line, without a line feed. "damaged" mixes an unknown word, an
  // empty line, a breast of 77 and the time 4294967296, which is 2 to the power 32 and one too
  // large for 32 bits.
  const std::vector<std::pair<std::string, Bytes>> archives = {
      {"empty", ""},
      {"lines", "feed\t1078841220\t1530\tleft\npee\t1078821000\t\t\npoop\t0\t\t\n"},
      {"torn", "pee\t5\t\t\npee\t11"},
      {"damaged", "garbage\nnappy\t1\t\t\npee\t4294967296\t\t\n\nfeed\t1\t2\t77\n"},
  };
  std::vector<std::pair<std::string, Bytes>> cases;
  for (const auto& [name, text] : archives) cases.push_back({name, entry + text});
  return cases;
}

// The event log target (see event_log_fuzzer.cpp): two 16-bit cut points, then the log of
// 0123456789abcdef with events of every op.
std::vector<std::pair<std::string, Bytes>> EventLogCases() {
  using tovikka::Event;
  using tovikka::EventOp;
  using tovikka::EventRef;
  constexpr std::uint64_t kDevice = 0x0123456789abcdefull;
  // Fills the fields that all ops share. The value h grows with seq, so within this log both give
  // the same order.
  const auto event = [](std::uint64_t seq, EventOp op) {
    Event e;
    e.device = kDevice;
    e.seq = seq;
    e.h = 1'700'000'000'000 + static_cast<std::int64_t>(seq);
    e.op = op;
    return e;
  };
  std::vector<Event> events;
  Event record = event(1, EventOp::kRecord);
  record.kind = tovikka::EventKind::kFeed;
  record.seconds = kNow;
  events.push_back(record);
  Event end = event(2, EventOp::kEnd);
  end.target = EventRef{kDevice, 1};
  end.duration = 1200;
  end.breast = tovikka::kBreastLeft;
  events.push_back(end);
  Event undo = event(3, EventOp::kDelete);
  // The target is event 2, the end of the feed, and not the feed record, which is event 1.
  undo.target = EventRef{kDevice, 2};
  events.push_back(undo);
  Event import = event(4, EventOp::kImport);
  import.kind = tovikka::EventKind::kPee;
  import.seconds = kNow - 60;
  import.target = tovikka::OldRef(import.kind, import.seconds, 1);
  import.pos = 3;
  events.push_back(import);
  Event archive = event(5, EventOp::kArchive);
  // Names the imported entry by the reference from OldRef that the import carries, not by the
  // import's own device and seq.
  archive.target = import.target;
  events.push_back(archive);
  // The seq jumps from 5 to 7, which leaves a gap in the log. The clear covers a second device
  // too, one with no events in this log.
  Event clear = event(7, EventOp::kClear);
  clear.covers = {{kDevice, 5}, {0xfedcba9876543210ull, 12}};
  events.push_back(clear);
  events.push_back(event(8, EventOp::kClear));

  // Header and event lines are kept apart so that the cases below can put something between them
  // or set another device's header in front.
  const Bytes header = tovikka::EncodeLogHeader(kDevice, "anna-laptop");
  Bytes lines;
  for (const Event& e : events) lines += tovikka::EncodeEventLine(e);
  const Bytes log = header + lines;
  const auto input = [](int cutA, int cutB, const Bytes& bytes) {
    return Le16(cutA) + Le16(cutB) + bytes;
  };
  Bytes damaged = log;
  // The changed byte is the sixth after the header, so the header stays intact and the damage
  // falls on the events.
  damaged[header.size() + 5] = static_cast<char>(damaged[header.size() + 5] ^ 1);
  Bytes many = header;
  for (std::uint64_t seq = 1; seq <= 60; ++seq) {
    // The copies differ in seq alone; h keeps the first record's value, so 60 events share one h.
    Event e = record;
    e.seq = seq;
    many += tovikka::EncodeEventLine(e);
  }
  std::vector<std::pair<std::string, Bytes>> cases;
  cases.push_back({"empty", input(0, 0, "")});
  cases.push_back({"header", input(10, 0, header)});
  cases.push_back({"every-op", input(static_cast<int>(header.size() + 30),
                                     static_cast<int>(log.size() - 3), log)});
  // The first cut point is the length of the whole log, seven bytes past the end of the shortened
  // one.
  cases.push_back({"torn", input(static_cast<int>(log.size()), 0, log.substr(0, log.size() - 7))});
  cases.push_back({"damaged", input(static_cast<int>(header.size()), 200, damaged)});
  cases.push_back({"crlf", input(0, 0, header + "\r\n" + lines)});
  // The header names one device while the events below it carry another.
  cases.push_back(
      {"other-device", input(5, 5, tovikka::EncodeLogHeader(0xfedcba9876543210ull, "bo") + lines)});
  cases.push_back({"long", input(1500, static_cast<int>(many.size() - 1), many)});
  return cases;
}

// The event view target (see event_view_fuzzer.cpp): four bytes per event.
std::vector<std::pair<std::string, Bytes>> EventViewCases() {
  // The first byte holds the op in its low three bits and the computer above them: kClear from
  // computer 2 is 4 | 2 << 3, which is 20. The op must therefore stay below 8.
  const auto ev = [](int op, int computer, int named, int h, int value) {
    return Bytes{static_cast<char>(op | computer << 3), static_cast<char>(named),
                 static_cast<char>(h), static_cast<char>(value)};
  };
  enum { kRecord, kEnd, kDelete, kArchive, kClear, kImport };
  std::vector<std::pair<std::string, Bytes>> cases;
  // Two computers use the same h of 1, and a later event has the smaller h of 0, so the order of
  // the input is not the order of h.
  cases.push_back({"records", ev(kRecord, 0, 0, 1, 0) + ev(kRecord, 1, 0, 1, 1) +
                                  ev(kRecord, 2, 0, 0, 2) + ev(kRecord, 0, 0, 5, 4)});
  cases.push_back({"ends", ev(kRecord, 0, 0, 1, 0) + ev(kEnd, 0, 0, 2, 41) + ev(kEnd, 1, 1, 3, 22) +
                               ev(kDelete, 0, 0, 4, 0)});
  cases.push_back({"archive-delete", ev(kRecord, 0, 0, 1, 1) + ev(kRecord, 0, 0, 2, 1) +
                                         ev(kArchive, 1, 1, 3, 0) + ev(kDelete, 2, 1, 4, 0) +
                                         ev(kArchive, 0, 1, 2, 0)});
  cases.push_back({"clear", ev(kRecord, 0, 0, 1, 0) + ev(kRecord, 1, 0, 2, 1) +
                                ev(kRecord, 0, 0, 3, 2) + ev(kClear, 2, 0x15, 4, 0) +
                                ev(kRecord, 1, 0, 5, 0)});
  cases.push_back({"imports", ev(kImport, 0, 0, 1, 0x21) + ev(kImport, 0, 0, 2, 0x01) +
                                  ev(kImport, 1, 0, 3, 0x41) + ev(kRecord, 2, 0, 0, 1) +
                                  ev(kEnd, 0, 3, 4, 0x20) + ev(kDelete, 1, 2, 5, 0)});
  cases.push_back({"archived-feed", ev(kRecord, 0, 0, 1, 0) + ev(kEnd, 0, 0, 2, 41) +
                                        ev(kArchive, 1, 1, 3, 0) + ev(kRecord, 1, 0, 4, 0)});
  return cases;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_corpus OUT_DIR\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  // The braces form one list, so all cases are built in memory before the first file is written.
  // Each name becomes a folder below OUT_DIR.
  for (const auto& [target, cases] :
       {std::pair{"load", LoadCases()}, std::pair{"journal", JournalCases()},
        std::pair{"folder_types", FolderTypeCases()}, std::pair{"cli_arguments", CliCases()},
        std::pair{"archive", ArchiveCases()}, std::pair{"event_log", EventLogCases()},
        std::pair{"event_view", EventViewCases()}}) {
    std::filesystem::create_directories(out / target);
    for (const auto& [name, bytes] : cases) {
      // Binary mode keeps line feeds and zero bytes as they are on every platform. The temporary
      // stream closes its file at the end of the statement. A seed with the same name is
      // overwritten, so names must be unique within a target, and files from earlier runs under
      // other names stay.
      std::ofstream(out / target / ("seed-" + name), std::ios::binary) << bytes;
    }
  }
  return 0;
}
