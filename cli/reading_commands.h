// What the reading commands of tovikka-cli print, made from a loaded store and, where a command
// reads it, the archive. Each builds its whole output as one text, so the caller can print it
// once the folder's lock is released.
#pragma once

#include <string>
#include <vector>

#include "cli/cli_arguments.h"
#include "export/report.h"
#include "log/archive.h"
#include "log/event_store.h"

namespace tovikka {

std::string StatusOutput(const EventStore& store, bool json);
// `archive` is null unless the command reads it (--all).
std::string HistoryOutput(const EventStore& store, EventKind kind,
                          const std::vector<KindEntry>* archive, bool json);
std::string SeriesOutput(const EventStore& store, EventKind kind, std::int32_t days, bool json);
std::string SummaryOutput(const EventStore& store, EventKind kind, bool json);
std::string ReportOutput(const Report& report, bool json);

// The bytes of an export: of `kind`, or of every kind in turn when `allKinds`, each newest first
// and with the archive after its list when `archive` is given. The text format is the text
// export's lines; CSV gets its header row first.
std::string ExportOutput(const EventStore& store, const CliCommand& command,
                         const std::vector<KindEntry>* archive);

}  // namespace tovikka
