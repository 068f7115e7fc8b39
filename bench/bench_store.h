// What the benchmarks share: a data folder of their own, a store filled as after weeks of use,
// and the sampling of whole processes.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "log/event_store.h"
#include "sys/device_paths.h"
#include "testing/fake_clock.h"

namespace tovikka::bench {

// A mount table whose data folder is `folder`, made by the caller.
DevicePaths DataFolderAt(const std::string& folder);

// `count` entries of every kind, one every `spacing` seconds back from now.
void Fill(EventStore& store, int count, Timestamp spacing = 2700);

// One round of use through the change path: a feed, its end (breast `round % 3`) 20 minutes
// later, a pee half an hour after that and a poop an hour after the pee; `clock` moves on so.
void RoundOfUse(EventStore& store, ScopedFakeClock& clock, int round);

// Saves the three kinds, so the files hold what memory holds, and makes them the folder's view:
// the event logs start afresh with the files imported, as the first change of a folder from
// before does, outside the timed part.
void SaveAll(EventStore& store);

// The fastest of three runs of `run`, in seconds, each after an untimed `before`. Another
// process that takes the CPU for a moment only ever makes a run slower, so a sample of one run
// measures it as much as the program; ours and the floors are sampled alike.
template <typename Before, typename Run>
double FastestOfThree(Before before, Run run) {
  double fastest = 0;
  for (int i = 0; i < 3; ++i) {
    before();
    const auto start = std::chrono::steady_clock::now();
    run();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fastest = i == 0 ? seconds : std::min(fastest, seconds);
  }
  return fastest;
}

// A year of use on two computers that share events/: each made `rounds` rounds of a feed with
// its end, a pee and a poop through the change path, one computer's rounds between the other's;
// then the first took in the other's published log, so that its seen/ holds both logs (some
// 25,000 lines) and its five files the full lists. Made once per run: building it takes a while.
class TwoComputerYear {
 public:
  static TwoComputerYear& Get();
  EventStore& store() { return *store_; }
  // The first computer's data folder, and where its events/ holds the other's log.
  std::string path() const;
  std::string otherLogPath() const;
  std::uint64_t otherDevice() const { return otherDevice_; }
  std::size_t lines() const { return lines_; }

 private:
  explicit TwoComputerYear(int rounds);
  struct Folders;
  std::unique_ptr<Folders> folders_;
  std::unique_ptr<EventStore> store_;
  std::uint64_t otherDevice_ = 0;
  std::size_t lines_ = 0;
};

template <typename Run>
double FastestOfThree(Run run) {
  return FastestOfThree([] {}, run);
}

}  // namespace tovikka::bench
