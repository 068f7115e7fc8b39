// What the reading commands of tovikka-cli print, made from a loaded store and, where a command
// reads it, the archive's snapshot, after the folder's lock is released. The outputs of one
// list's size are built as one text; those that take the archive are written as they are made,
// in blocks, so their memory stays bounded whatever the archive's size.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_arguments.h"
#include "export/report.h"
#include "log/archive.h"
#include "log/event_store.h"

namespace tovikka {

// Output gathered into blocks of some 64 KB, each handed to `write` when full and by Flush.
class OutputSink {
 public:
  using Write = std::function<void(const char* data, std::size_t size)>;
  explicit OutputSink(Write write) : write_(std::move(write)) {}
  void Add(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kBlock) Flush();
  }
  // Where the next bytes may be appended in place; Added() hands the block on when it is full.
  std::string& buffer() { return buffer_; }
  void Added() {
    if (buffer_.size() >= kBlock) Flush();
  }
  void Flush() {
    if (buffer_.empty()) return;
    write_(buffer_.data(), buffer_.size());
    buffer_.clear();
  }

 private:
  static constexpr std::size_t kBlock = 1 << 16;
  Write write_;
  std::string buffer_;
};

std::string StatusOutput(const EventStore& store, bool json);
// `archive` is null unless the command reads it (--all).
void WriteHistory(OutputSink& sink, const EventStore& store, EventKind kind,
                  ArchiveSnapshot* archive, bool json);
std::string SeriesOutput(const EventStore& store, EventKind kind, std::int32_t days, bool json);
std::string SummaryOutput(const EventStore& store, EventKind kind, bool json);
std::string ReportOutput(const Report& report, bool json);
// One line per event log: DEVICE<TAB>HOST<TAB>EVENTS<TAB>NEWEST[<TAB>this computer], NEWEST the
// newest event's local time ("-" without events).
std::string DevicesOutput(const EventStore& store, bool json);

// The bytes of an export: of `kind`, or of every kind in turn when `allKinds`, each newest first
// and with the archive after its list when `archive` is given. The text format is the text
// export's lines; CSV gets its header row first.
void WriteExport(OutputSink& sink, const EventStore& store, const CliCommand& command,
                 ArchiveSnapshot* archive);

}  // namespace tovikka
