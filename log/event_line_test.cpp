/*
 * Pins the text format from both sides: events must encode to lines written out by hand and parse
 * back to equal events, and malformed lines must be refused. Small builders give events a fixed
 * SEQ and H, so that the expected text can be literal. The Sealed helper computes the CRC field
 * apart from the writer's own sealing, which lets a malformed body carry a correct CRC and get as
 * far as the field checks.
 */
#include "log/event_line.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "sys/crc32.h"

namespace tovikka {
namespace {

constexpr std::uint64_t kDevice = 0x0123456789abcdefull;
constexpr std::uint64_t kOther = 0xfedcba9876543210ull;

// `body` sealed as a writer seals it: a TAB, the CRC-32 of `body` in 8 lowercase hex digits.
// Without the LF, as ParseEventLine takes a line.
std::string Sealed(const std::string& body) {
  // Eight digits and the NUL that snprintf adds.
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(Crc32(body)));
  return body + "\t" + crc;
}

// The other builders start from this one and set only the fields of their op. The rest keep their
// defaults, as they do in a parsed event, so whole events can be compared.
Event Base(std::uint64_t seq, std::int64_t h, EventOp op) {
  Event event;
  event.device = kDevice;
  event.seq = seq;
  event.h = h;
  event.op = op;
  return event;
}

// SEQ 7 and this H are the "7" and "1700000000123" that open the expected record lines.
Event Record(EventKind kind, Timestamp seconds) {
  Event event = Base(7, 1'700'000'000'123, EventOp::kRecord);
  event.kind = kind;
  event.seconds = seconds;
  return event;
}

Event End(EventRef target, std::int32_t duration, BreastSide breast) {
  Event event = Base(8, 1'700'000'000'456, EventOp::kEnd);
  event.target = target;
  event.duration = duration;
  event.breast = breast;
  return event;
}

// For delete and archive, whose only operand is the target. The H of 5 shows that numbers are
// written without padding.
Event Targeting(EventOp op, EventRef target) {
  Event event = Base(9, 5, op);
  event.target = target;
  return event;
}

// The order of the covers matters: they are written as given and compared as a vector after
// parsing.
Event Clear(std::vector<std::pair<std::uint64_t, std::uint64_t>> covers) {
  Event event = Base(10, 1'700'000'001'000, EventOp::kClear);
  event.covers = std::move(covers);
  return event;
}

// Kind and seconds are passed beside the target because the line holds them as fields of their
// own, next to the id.
Event Import(EventRef target, EventKind kind, Timestamp seconds, std::int64_t pos) {
  Event event = Base(1, 1'700'000'000'000, EventOp::kImport);
  event.target = target;
  event.kind = kind;
  event.seconds = seconds;
  event.pos = pos;
  return event;
}

TEST(EventLineTest, EveryOpRoundTripsInTheFormatOtherComputersRead) {
  // The target lies in another device's log than the event itself, so a mix-up of the two devices
  // would show in the text.
  const EventRef feed{kOther, 42};
  const EventRef oldPee = OldRef(EventKind::kPee, 1'700'000'000, 3);
  struct Case {
    Event event;
    // The line before its CRC field.
    std::string body;
  };
  // The values sit at the edges of their fields: the smallest and largest 32-bit seconds and
  // durations, the largest SEQ, ordinal 65535, and negative seconds inside an old: id. The clear
  // without covers has to keep its last TAB, or its line would be one field short.
  const Case cases[] = {
      {Record(EventKind::kFeed, 1'700'000'000), "7\t1700000000123\trecord\tfeed\t1700000000"},
      {Record(EventKind::kPee, 0), "7\t1700000000123\trecord\tpee\t0"},
      {Record(EventKind::kPoop, INT_MIN), "7\t1700000000123\trecord\tpoop\t-2147483648"},
      {Record(EventKind::kPoop, INT_MAX), "7\t1700000000123\trecord\tpoop\t2147483647"},
      {End(feed, 1200, kBreastLeft), "8\t1700000000456\tend\tfedcba9876543210:42\t1200\t2"},
      {End(feed, -5, kBreastNone), "8\t1700000000456\tend\tfedcba9876543210:42\t-5\t-1"},
      {End(feed, INT_MAX, kBreastBoth),
       "8\t1700000000456\tend\tfedcba9876543210:42\t2147483647\t0"},
      {End(OldRef(EventKind::kFeed, -100, 0), INT_MIN, kBreastRight),
       "8\t1700000000456\tend\told:feed:-100:0\t-2147483648\t1"},
      {Targeting(EventOp::kDelete, feed), "9\t5\tdelete\tfedcba9876543210:42"},
      {Targeting(EventOp::kDelete, oldPee), "9\t5\tdelete\told:pee:1700000000:3"},
      {Targeting(EventOp::kArchive, EventRef{kDevice, UINT64_MAX}),
       "9\t5\tarchive\t0123456789abcdef:18446744073709551615"},
      {Targeting(EventOp::kArchive, OldRef(EventKind::kPoop, INT_MIN, 65535)),
       "9\t5\tarchive\told:poop:-2147483648:65535"},
      {Clear({{kDevice, 12}, {kOther, 3}, {0x1ull, 1}}),
       "10\t1700000001000\tclear\t0123456789abcdef:12,fedcba9876543210:3,0000000000000001:1"},
      {Clear({}), "10\t1700000001000\tclear\t"},
      {Import(OldRef(EventKind::kFeed, 1'600'000'000, 1), EventKind::kFeed, 1'600'000'000, 0),
       "1\t1700000000000\timport\told:feed:1600000000:1\tfeed\t1600000000\t0"},
      {Import(oldPee, EventKind::kPee, 1'700'000'000, 1999),
       "1\t1700000000000\timport\told:pee:1700000000:3\tpee\t1700000000\t1999"},
  };
  // A writer appends its lines one after the other to one buffer: each is sealed over its own
  // bytes only.
  std::string appended = "tovikka-events\t1\n";
  // Starts with the same foreign text as the buffer, so the final comparison also fails if
  // appending changes what was there before.
  std::string expected = appended;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    AppendEventLine(appended, c.event);
    expected += Sealed(c.body) + "\n";
    const std::string line = EncodeEventLine(c.event);
    // Comparing with fixed text catches what a round trip alone would miss: a change made alike in
    // writer and reader would still read back, but no longer match existing logs.
    ASSERT_EQ(line, Sealed(c.body) + "\n");
    // Drops the LF, which the parser does not take. The view points into `line`, which outlives
    // the call.
    const std::optional<Event> parsed =
        ParseEventLine(std::string_view(line).substr(0, line.size() - 1), kDevice);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, c.event);
  }
  EXPECT_EQ(appended, expected);

  // An event's own id and the entry ids it names print the same way.
  EXPECT_EQ(RefText(feed), "fedcba9876543210:42");
  EXPECT_EQ(ParseRef("fedcba9876543210:42"), feed);
  EXPECT_EQ(ParseRef("old:pee:1700000000:3"), oldPee);
  // These ids differ only in kind, and the next pair only in ordinal; overlapping bits in the
  // packed form could make them equal.
  EXPECT_NE(OldRef(EventKind::kPee, 1'700'000'000, 3), OldRef(EventKind::kPoop, 1'700'000'000, 3));
  EXPECT_NE(OldRef(EventKind::kPee, 1'700'000'000, 3), OldRef(EventKind::kPee, 1'700'000'000, 4));
  EXPECT_TRUE(IsOldRef(oldPee));
  EXPECT_FALSE(IsOldRef(feed));
}

TEST(EventLineTest, LinesThatAreNoEventAreRejected) {
  const std::string good = EncodeEventLine(Record(EventKind::kPee, 1'700'000'000));
  const std::string goodLine = good.substr(0, good.size() - 1);
  // The unchanged line has to parse, otherwise the refusals below would prove nothing about the
  // changes made to it.
  ASSERT_TRUE(ParseEventLine(goodLine, kDevice).has_value());
  std::string flippedBody = goodLine;
  // Index 3 is the 7 of "1700000000123"; flipping its lowest bit makes it a 6. H is still a valid
  // number, so only the CRC can give the change away.
  flippedBody[3] ^= 0x01;  // a digit of H
  std::string flippedCrc = goodLine;
  // The replacement is a hex digit too, so the field stays well formed and fails by its value
  // alone.
  flippedCrc.back() = flippedCrc.back() == '0' ? '1' : '0';

  struct Case {
    const char* why;
    std::string line;
  };
  // The rows without Sealed fail at the CRC field. The sealed ones have a correct CRC, so their
  // refusal has to come from the check of the fields, and a row that starts to pass points at the
  // check that was lost.
  const Case cases[] = {
      {"a byte of the event flipped", flippedBody},
      {"a digit of the CRC changed", flippedCrc},
      {"no CRC field", "7\t1\trecord\tpee\t100"},
      {"a CRC of 7 digits", goodLine.substr(0, goodLine.size() - 1)},
      {"a line ending in CR LF", goodLine + "\r"},
      {"an empty line", ""},
      {"an unknown op", Sealed("7\t1\trename\tpee\t100")},
      {"an op in capitals", Sealed("7\t1\tRECORD\tpee\t100")},
      {"a record without its seconds", Sealed("7\t1\trecord\tpee")},
      {"a record with an extra field", Sealed("7\t1\trecord\tpee\t100\t0")},
      {"a record of an unknown kind", Sealed("7\t1\trecord\tnap\t100")},
      {"an end without its breast", Sealed("7\t1\tend\t0123456789abcdef:1\t60")},
      {"an end with an extra field", Sealed("7\t1\tend\t0123456789abcdef:1\t60\t1\t1")},
      {"a delete with an extra field", Sealed("7\t1\tdelete\t0123456789abcdef:1\t")},
      {"a delete without its id", Sealed("7\t1\tdelete")},
      {"a clear without its vector", Sealed("7\t1\tclear")},
      {"only SEQ and H", Sealed("7\t1")},
      {"an import without its POS", Sealed("7\t1\timport\told:pee:100:0\tpee\t100")},
      {"SEQ 0", Sealed("0\t1\trecord\tpee\t100")},
      {"a negative SEQ", Sealed("-7\t1\trecord\tpee\t100")},
      {"a SEQ that is no number", Sealed("x\t1\trecord\tpee\t100")},
      {"an empty H", Sealed("7\t\trecord\tpee\t100")},
      {"an H with a letter after it", Sealed("7\t12a\trecord\tpee\t100")},
      {"seconds written with an exponent", Sealed("7\t1\trecord\tpee\t1e9")},
      {"seconds beyond 32 bits", Sealed("7\t1\trecord\tpee\t2147483648")},
      {"seconds with a plus sign", Sealed("7\t1\trecord\tpee\t+100")},
      {"a duration with a space before it", Sealed("7\t1\tend\t0123456789abcdef:1\t 60\t1")},
      {"a device id of 15 digits", Sealed("7\t1\tdelete\t123456789abcdef:1")},
      {"a device id of 17 digits", Sealed("7\t1\tdelete\t00123456789abcdef:1")},
      {"device 0", Sealed("7\t1\tdelete\t0000000000000000:1")},
      {"an id of SEQ 0", Sealed("7\t1\tdelete\t0123456789abcdef:0")},
      {"an id without its SEQ", Sealed("7\t1\tdelete\t0123456789abcdef")},
      {"an id with a device that is no hex", Sealed("7\t1\tdelete\t0123456789abcdeg:1")},
      {"an old: id of an unknown kind", Sealed("7\t1\tdelete\told:nap:100:0")},
      {"an old: id without its N", Sealed("7\t1\tdelete\told:pee:100")},
      {"an old: id whose N is past 16 bits", Sealed("7\t1\tdelete\told:pee:100:65536")},
      {"an import of an id that is not old:",
       Sealed("7\t1\timport\t0123456789abcdef:1\tpee\t100\t0")},
      {"an import at a negative POS", Sealed("7\t1\timport\told:pee:100:0\tpee\t100\t-1")},
      {"a clear that covers an old: id", Sealed("7\t1\tclear\told:pee:100:0")},
      {"a clear with an empty cover", Sealed("7\t1\tclear\t0123456789abcdef:1,")},
  };
  // The reason and the line are printed on failure, since the rows share this one expectation.
  for (const Case& c : cases) {
    EXPECT_FALSE(ParseEventLine(c.line, kDevice).has_value()) << c.why << ": " << c.line;
  }
}

TEST(EventLineTest, TheHeaderNamesItsDeviceVersionAndHost) {
  const std::string header = EncodeLogHeader(kDevice, "anna\tlaptop\n");
  // The TAB and the final LF each became a space, so the name ends in one, and parsing does not
  // trim it.
  EXPECT_EQ(header, Sealed("tovikka-events\t1\t0123456789abcdef\tanna laptop ") + "\n");
  const std::optional<LogHeader> parsed =
      ParseLogHeader(std::string_view(header).substr(0, header.size() - 1));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->version, kEventFormatVersion);
  EXPECT_EQ(parsed->device, kDevice);
  EXPECT_EQ(parsed->hostName, "anna laptop ");

  // A later version still parses as a header, so the caller can see which version it met.
  const std::optional<LogHeader> newer =
      ParseLogHeader(Sealed("tovikka-events\t2\t0123456789abcdef\thost"));
  ASSERT_TRUE(newer.has_value());
  EXPECT_EQ(newer->version, 2);

  // Sealed correctly and wrong in one point each: the leading word, a device of 15 digits, device
  // 0, a version that is no number, and a missing host field.
  const char* const rejected[] = {
      "tovikka-event\t1\t0123456789abcdef\thost",  "tovikka-events\t1\t123456789abcdef\thost",
      "tovikka-events\t1\t0000000000000000\thost", "tovikka-events\tone\t0123456789abcdef\thost",
      "tovikka-events\t1\t0123456789abcdef",
  };
  for (const char* body : rejected) {
    EXPECT_FALSE(ParseLogHeader(Sealed(body)).has_value()) << body;
  }
  // The CRC still belongs to the old bytes, so the changed letter is refused.
  std::string flipped = header.substr(0, header.size() - 1);
  flipped[0] = 'T';
  EXPECT_FALSE(ParseLogHeader(flipped).has_value());
}

}  // namespace
}  // namespace tovikka
