// The English sentence of one stored event, shared by the history list and the text export.
//
// For example "Pee at 8:30 Mar 9, 2004; time past from the last pee is: 1h 15m", or for a feed
// with its end recorded "Feed at 14:07 Mar 9, 2004 from left breast for 25 min; time past from
// the start of last feed is: 3h 05m".
//
// The time and date are local. The elapsed clause (the span back to the next older event of the
// same kind) is left out for the oldest entry, whose sentence then ends in its separator: a blank
// after the year for a feed, "; " for a pee or a poop. No line end is added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "log/archive.h"
#include "log/event_store.h"
#include "sys/local_time.h"

namespace tovikka {

// Index 0 is the newest entry; the caller keeps 0 <= i < the kind's count. Any stored time gives
// a sentence, however absurd its date.
std::string FeedEntryText(const EventStore& store, std::int32_t i);
std::string PeeEntryText(const EventStore& store, std::int32_t i);
std::string PoopEntryText(const EventStore& store, std::int32_t i);

// The sentence of any entry, a list's or the archive's, measured back to `olderTime`, the time
// of the next older entry of its kind (none for the oldest).
std::string EntrySentence(const KindEntry& entry, std::optional<Timestamp> olderTime);

// EntrySentence appended to `out`; `local` is the local time of entry.time, as ToLocalTime or a
// LocalTimeCache gives it, so that an export of millions of entries converts each time once.
void AppendEntrySentence(std::string& out, const KindEntry& entry,
                         std::optional<Timestamp> olderTime, const LocalTime& local);

// The same sentence written at `at`, which has room for kEntrySentenceMaxBytes; returns its end.
// The longest has some 170 bytes, every number at its widest.
inline constexpr std::size_t kEntrySentenceMaxBytes = 256;
char* WriteEntrySentence(char* at, const KindEntry& entry, std::optional<Timestamp> olderTime,
                         const LocalTime& local);

// The sentence of entry i of `kind`.
std::string EntryText(const EventStore& store, EventKind kind, std::int32_t i);

}  // namespace tovikka
