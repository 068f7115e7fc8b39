#include "export/entry_text.h"

#include "export/text_cursor.h"
#include "stats/number_text.h"
#include "sys/local_time.h"

namespace tovikka {
namespace {

// "<lead> 14:07 Mar 9, 2004": the hour, day and year without padding, the minute with two
// digits.
void PutTimeAndDate(TextCursor& out, std::string_view lead, const LocalTime& local) {
  out.Put(lead);
  out.Int(local.hour);
  out.Put(':');
  out.TwoDigits(local.minute);
  out.Put(' ');
  out.Put(MonthAbbrevText(local.month + 1));
  out.Put(' ');
  out.Int(local.day);
  out.Put(std::string_view(", "));
  out.Int(local.year + 1900);
}

// Whether entry i has an older neighbour to measure from. The capacity bound only keeps a
// damaged count from reading past the array.
bool HasOlder(std::int32_t count, std::int32_t i) {
  return i < count - 1 && i + 1 < kStoreCapacity;
}

// "<lead>3h 05m": the span from the older entry to this one, read unsigned, so an older entry
// stamped later (the clock was set back) gives about 1193046 hours.
void PutElapsedClause(TextCursor& out, std::string_view lead, Timestamp newer, Timestamp older) {
  const std::uint32_t span = static_cast<std::uint32_t>(newer) - static_cast<std::uint32_t>(older);
  const std::uint32_t hours = span / 3600u;
  const std::uint32_t minutes = (span / 60u) % 60u;
  out.Put(lead);
  out.Int(static_cast<std::int32_t>(hours));
  out.Put(std::string_view("h "));
  out.TwoDigits(static_cast<std::int32_t>(minutes));
  out.Put('m');
}

std::string_view BreastWords(BreastSide side) {
  switch (side) {
    case kBreastBoth:
      return "from both breasts ";
    case kBreastRight:
      return "from right breast ";
    case kBreastLeft:
      return "from left breast ";
    default:
      return "";
  }
}

// The sentence of a pee or a poop: the time and date, "; ", then the elapsed clause when an
// older entry exists.
void PutPlainSentence(TextCursor& out, std::string_view lead, std::string_view elapsedLead,
                      Timestamp time, std::optional<Timestamp> olderTime, const LocalTime& local) {
  PutTimeAndDate(out, lead, local);
  out.Put(std::string_view("; "));
  if (olderTime) PutElapsedClause(out, elapsedLead, time, *olderTime);
}

void PutFeedSentence(TextCursor& out, Timestamp time, std::int32_t duration, BreastSide breast,
                     std::optional<Timestamp> olderTime, const LocalTime& local) {
  PutTimeAndDate(out, "Feed at ", local);
  out.Put(' ');
  // A feed whose end was never recorded has duration 0 and shows neither its breast nor its
  // length; its code is then the start button's 0 and means nothing yet.
  if (duration > 0) {
    out.Put(BreastWords(breast));
    out.Put(std::string_view("for "));
    out.Int(duration / 60);
    out.Put(std::string_view(" min; "));
  }
  if (olderTime) {
    PutElapsedClause(out, "time past from the start of last feed is: ", time, *olderTime);
  }
}

std::string FeedSentence(Timestamp time, std::int32_t duration, BreastSide breast,
                         std::optional<Timestamp> olderTime) {
  char text[kEntrySentenceMaxBytes];
  TextCursor out(text);
  PutFeedSentence(out, time, duration, breast, olderTime, ToLocalTime(time));
  return std::string(text, out.at());
}

// The time of entry i's older neighbour in its list, when there is one.
std::optional<Timestamp> OlderTime(const std::array<Timestamp, kStoreCapacity>& times,
                                   std::int32_t count, std::int32_t i) {
  if (!HasOlder(count, i)) return std::nullopt;
  return times[i + 1];
}

}  // namespace

char* WriteEntrySentence(char* at, const KindEntry& entry, std::optional<Timestamp> olderTime,
                         const LocalTime& local) {
  TextCursor out(at);
  switch (entry.kind) {
    case EventKind::kFeed:
      PutFeedSentence(out, entry.time, entry.duration, entry.breast, olderTime, local);
      return out.at();
    case EventKind::kPee:
      PutPlainSentence(out, "Pee at ", "time past from the last pee is: ", entry.time, olderTime,
                       local);
      return out.at();
    case EventKind::kPoop:
      break;
  }
  PutPlainSentence(out, "Poop at ", "time past from the last poop is: ", entry.time, olderTime,
                   local);
  return out.at();
}

void AppendEntrySentence(std::string& out, const KindEntry& entry,
                         std::optional<Timestamp> olderTime, const LocalTime& local) {
  char text[kEntrySentenceMaxBytes];
  out.append(text, WriteEntrySentence(text, entry, olderTime, local));
}

std::string EntrySentence(const KindEntry& entry, std::optional<Timestamp> olderTime) {
  std::string text;
  AppendEntrySentence(text, entry, olderTime, ToLocalTime(entry.time));
  return text;
}

std::string FeedEntryText(const EventStore& store, std::int32_t i) {
  return FeedSentence(store.feedTimes[i], store.feedDurations[i], store.feedBreasts[i],
                      OlderTime(store.feedTimes, store.feedCount, i));
}

std::string PeeEntryText(const EventStore& store, std::int32_t i) {
  return EntrySentence(KindEntry{EventKind::kPee, store.peeTimes[i], 0, kBreastNone},
                       OlderTime(store.peeTimes, store.peeCount, i));
}

std::string PoopEntryText(const EventStore& store, std::int32_t i) {
  return EntrySentence(KindEntry{EventKind::kPoop, store.poopTimes[i], 0, kBreastNone},
                       OlderTime(store.poopTimes, store.poopCount, i));
}

std::string EntryText(const EventStore& store, EventKind kind, std::int32_t i) {
  switch (kind) {
    case EventKind::kFeed:
      return FeedEntryText(store, i);
    case EventKind::kPee:
      return PeeEntryText(store, i);
    case EventKind::kPoop:
      return PoopEntryText(store, i);
  }
  return std::string();
}

}  // namespace tovikka
