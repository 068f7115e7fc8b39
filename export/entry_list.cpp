/*
 * Joins a kind's list with its archived entries, newest first, either as a whole vector that
 * SentencesOf can word or as a stream of visits that holds one entry at a time. Both must keep the
 * same order, since each sentence is measured to the entry that follows.
 */
#include "export/entry_list.h"

#include "export/entry_text.h"

namespace tovikka {

std::vector<KindEntry> EntriesNewestFirst(const EventStore& store, EventKind kind,
                                          const std::vector<KindEntry>* archive) {
  const std::int32_t count = CountOf(store, kind);
  std::vector<KindEntry> entries;
  entries.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) entries.push_back(KindEntryAt(store, kind, i));
  if (archive == nullptr) return entries;
  for (auto it = archive->rbegin(); it != archive->rend(); ++it) {
    if (it->kind == kind) entries.push_back(*it);
  }
  return entries;
}

std::vector<std::string> SentencesOf(const std::vector<KindEntry>& newestFirst) {
  std::vector<std::string> sentences;
  sentences.reserve(newestFirst.size());
  for (std::size_t i = 0; i < newestFirst.size(); ++i) {
    const std::optional<Timestamp> older = i + 1 < newestFirst.size()
                                               ? std::optional<Timestamp>(newestFirst[i + 1].time)
                                               : std::nullopt;
    sentences.push_back(EntrySentence(newestFirst[i], older));
  }
  return sentences;
}

void ForEachEntryNewestFirst(const EventStore& store, EventKind kind, ArchiveSnapshot* archive,
                             const EntryVisit& visit) {
  // An entry waits here until the next one supplies its older time. For times 300, 200, 100 the
  // visits are (300, 200), (200, 100) and, from the last line, (100, none).
  std::optional<KindEntry> held;
  auto next = [&](const KindEntry& entry) {
    if (held) visit(*held, entry.time);
    held = entry;
  };
  for (std::int32_t i = 0; i < CountOf(store, kind); ++i) next(KindEntryAt(store, kind, i));
  // The same callback goes on into the archive, so the list's oldest entry is measured to the
  // newest archived one.
  if (archive != nullptr) archive->ForEachNewestFirst(next, kind);
  if (held) visit(*held, std::nullopt);
}

}  // namespace tovikka
