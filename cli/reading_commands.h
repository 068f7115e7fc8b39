// What the reading commands of tovikka-cli print, made from a loaded store and, where a command
// reads it, the archive's snapshot, after the folder's lock is released. The outputs of one
// list's size are built as one text; those that take the archive are written as they are made,
// in blocks, so their memory stays bounded whatever the archive's size.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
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
  // The most bytes that Room gives at once.
  static constexpr std::size_t kMaxRoom = 1 << 13;

  explicit OutputSink(Write write)
      : write_(std::move(write)), block_(std::make_unique<char[]>(kBlock + kMaxRoom)) {}
  void Add(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::size_t n = std::min(bytes.size(), kMaxRoom);
      char* at = Room(n);
      std::memcpy(at, bytes.data(), n);
      Added(at + n);
      bytes.remove_prefix(n);
    }
  }
  // Where the next `n` bytes (at most kMaxRoom) may be written in place; Added(end) takes them
  // and hands the block on when it is full.
  char* Room(std::size_t n) {
    if (size_ + n > kBlock + kMaxRoom) Flush();
    return block_.get() + size_;
  }
  void Added(const char* end) {
    size_ = static_cast<std::size_t>(end - block_.get());
    if (size_ >= kBlock) Flush();
  }
  // `bytes` written as they are, after what the block holds: for blocks made elsewhere.
  void AddBlock(const char* bytes, std::size_t size) {
    Flush();
    if (size > 0) write_(bytes, size);
  }
  void Flush() {
    if (size_ == 0) return;
    write_(block_.get(), size_);
    size_ = 0;
  }

 private:
  static constexpr std::size_t kBlock = 1 << 16;
  Write write_;
  std::unique_ptr<char[]> block_;
  std::size_t size_ = 0;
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
