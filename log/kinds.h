// The three kinds of event and the facts that belong to each, in one table.
#pragma once

#include <array>
#include <cstdint>

namespace tovikka {

inline constexpr int kStoreCapacity = 2000;

// The breast code stored per feed.
using BreastSide = std::int32_t;
inline constexpr BreastSide kBreastNone = -1;  // the value of a reset slot
inline constexpr BreastSide kBreastBoth = 0;
inline constexpr BreastSide kBreastRight = 1;
inline constexpr BreastSide kBreastLeft = 2;

enum class EventKind { kFeed, kPee, kPoop };
inline constexpr std::array<EventKind, 3> kAllKinds = {EventKind::kFeed, EventKind::kPee,
                                                       EventKind::kPoop};

// In memory only: a handle given to each entry when it is recorded or loaded, which moves with
// the entry; the event log's id (DEVICE:SEQ) stands behind it once the entry is in the log
// (log/event_sync.h). It tells "the entry the last tap made" from another with the same time.
using EntryId = std::uint64_t;

inline constexpr const char* kFeedTimesFile = "DFeed.rvk";
inline constexpr const char* kFeedDurationsFile = "TFeed.rvk";
inline constexpr const char* kFeedBreastsFile = "BFeed.rvk";
inline constexpr const char* kPeeTimesFile = "DPees.rvk";
inline constexpr const char* kPoopTimesFile = "DPoop.rvk";

struct KindFacts {
  EventKind kind;
  // "feed", "pee" or "poop": the word tovikka-cli takes for the kind.
  const char* name;
  // The files of the kind in the order a save writes them: the list file (count and times)
  // first; feeds also have their durations and breast codes, each without a header.
  int fileCount;
  std::array<const char*, 3> files;
};

inline constexpr std::array<KindFacts, 3> kKindFacts = {{
    {EventKind::kFeed, "feed", 3, {kFeedTimesFile, kFeedDurationsFile, kFeedBreastsFile}},
    {EventKind::kPee, "pee", 1, {kPeeTimesFile, nullptr, nullptr}},
    {EventKind::kPoop, "poop", 1, {kPoopTimesFile, nullptr, nullptr}},
}};

// "both", "right" or "left": the word for a breast code in the archive, CSV, JSON and the status
// line; nullptr for a code that names no breast.
constexpr const char* BreastWord(BreastSide breast) {
  switch (breast) {
    case kBreastBoth:
      return "both";
    case kBreastRight:
      return "right";
    case kBreastLeft:
      return "left";
    default:
      return nullptr;
  }
}

constexpr const KindFacts& FactsOf(EventKind kind) { return kKindFacts[static_cast<int>(kind)]; }
constexpr const char* KindName(EventKind kind) { return FactsOf(kind).name; }

}  // namespace tovikka
