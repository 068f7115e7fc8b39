// The status line's texts for the frame: what the store says now, and the feed reminder once
// per feed.
#pragma once

#include <string>
#include <vector>

#include "log/event_store.h"
#include "platform/frame_host.h"
#include "stats/status_line.h"

namespace tovikka {

class StatusLineSource : public StatusSource {
 public:
  explicit StatusLineSource(EventStore& store) : store_(store) {}

  StatusReport CurrentStatus(int reminderAfterSeconds, bool readFiles) override;
  std::string DataFolderOnHost() const override;

 private:
  bool ChangedElsewhere() const;

  // Saves what other computers' logs brought into events/ (the lists show it at the next
  // action or Ctrl+N; the line at once).
  // Returns whether it saved them: the files then hold what memory shows.
  bool TakeInArrived();

  EventStore& store_;
  FeedReminder reminder_;
  bool changedElsewhere_ = false;
  // The notes that other computers' clocks are ahead, as the logs last read said.
  std::vector<std::string> clocks_;
};

}  // namespace tovikka
