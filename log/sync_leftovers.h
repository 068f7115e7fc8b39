// What a sync tool leaves beside the files it copies: conflict copies
// (NAME.sync-conflict-YYYYMMDD-HHMMSS-XXXXXXX.EXT) and temporary files (.syncthing.NAME.tmp,
// ~syncthing~NAME.tmp). They hold the baby's data too, so Clear All removes those of this
// program's own names; they are never read as data files.
#pragma once

#include <string_view>

#include "log/event_store.h"

namespace tovikka {

// Whether `name` in the data folder is a leftover of one of the data folder's own files.
bool IsLeftoverOfDataFile(std::string_view name);
// Whether `name` in events/ or seen/ is a leftover of a log.
bool IsLeftoverOfLog(std::string_view name);

// Whether a sync tool's temporary file for the data file `name` lies in the data folder: the
// tool is replacing that file (it writes the temporary file, removes the file and renames the
// temporary one onto it), so the file missing or new now is the tool's, not a deletion.
bool SyncToolReplacing(const EventStore& store, const char* name);

// Deletes the leftovers of this program's files in the data folder, events/ and seen/. Under
// the exclusive lock. Throws FileError.
void RemoveSyncLeftovers(EventStore& store);

}  // namespace tovikka
