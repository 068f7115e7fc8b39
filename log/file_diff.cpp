#include "log/file_diff.h"

#include <cstdint>

namespace tovikka {
namespace {

// Pairs of (base index, files index) of a longest common subsequence of the two lists' times,
// after their common start and end are taken off (most changes touch a few entries).
std::vector<std::pair<int, int>> MatchByTime(const std::vector<ViewEntry>& a, const KindList& b) {
  const int n = static_cast<int>(a.size());
  const int m = static_cast<int>(b.size());
  std::vector<std::pair<int, int>> pairs;
  int lo = 0;
  while (lo < n && lo < m && a[lo].time == b[lo].time) {
    pairs.emplace_back(lo, lo);
    ++lo;
  }
  int hiA = n;
  int hiB = m;
  std::vector<std::pair<int, int>> tail;
  while (hiA > lo && hiB > lo && a[hiA - 1].time == b[hiB - 1].time) {
    --hiA;
    --hiB;
    tail.emplace_back(hiA, hiB);
  }
  const int rows = hiA - lo;
  const int cols = hiB - lo;
  if (rows > 0 && cols > 0) {
    // lengths[i][j]: the longest common subsequence of a[lo+i..] and b[lo+j..].
    std::vector<std::uint16_t> lengths(static_cast<std::size_t>(rows + 1) * (cols + 1), 0);
    const auto at = [cols](int i, int j) { return static_cast<std::size_t>(i) * (cols + 1) + j; };
    for (int i = rows - 1; i >= 0; --i) {
      for (int j = cols - 1; j >= 0; --j) {
        lengths[at(i, j)] = a[lo + i].time == b[lo + j].time
                                ? static_cast<std::uint16_t>(lengths[at(i + 1, j + 1)] + 1)
                                : std::max(lengths[at(i + 1, j)], lengths[at(i, j + 1)]);
      }
    }
    for (int i = 0, j = 0; i < rows && j < cols;) {
      if (a[lo + i].time == b[lo + j].time) {
        pairs.emplace_back(lo + i, lo + j);
        ++i;
        ++j;
      } else if (lengths[at(i + 1, j)] >= lengths[at(i, j + 1)]) {
        ++i;
      } else {
        ++j;
      }
    }
  }
  pairs.insert(pairs.end(), tail.rbegin(), tail.rend());
  return pairs;
}

}  // namespace

std::vector<FileChange> DiffWithFiles(const std::vector<ViewEntry>& base, const KindList& files) {
  const std::vector<std::pair<int, int>> pairs = MatchByTime(base, files);
  std::vector<int> matchOfFile(files.size(), -1);
  std::vector<bool> baseKept(base.size(), false);
  for (const auto& [i, j] : pairs) {
    matchOfFile[static_cast<std::size_t>(j)] = i;
    baseKept[static_cast<std::size_t>(i)] = true;
  }
  std::vector<FileChange> changes;
  for (std::size_t i = 0; i < base.size(); ++i) {
    if (!baseKept[i]) changes.push_back({FileChange::Type::kDeleted, base[i].id, {}, 0, {}});
  }
  // From the oldest up: an added entry takes the H of the entry just below it in the files.
  std::int64_t below = 0;
  EventRef belowMadeBy;
  for (std::size_t k = files.size(); k-- > 0;) {
    const int i = matchOfFile[k];
    if (i < 0) {
      changes.push_back({FileChange::Type::kRecorded, {}, files[k], below, belowMadeBy});
      continue;
    }
    const ViewEntry& kept = base[static_cast<std::size_t>(i)];
    below = kept.imported ? 0 : kept.order;
    belowMadeBy = kept.imported ? EventRef{} : kept.madeBy;
    if (kept.kind == EventKind::kFeed &&
        (kept.duration != files[k].duration || kept.breast != files[k].breast)) {
      changes.push_back({FileChange::Type::kEnded, kept.id, files[k], 0, {}});
    }
  }
  return changes;
}

}  // namespace tovikka
