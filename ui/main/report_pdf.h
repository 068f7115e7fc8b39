// File > Save Report as PDF...: the report of the last seven days on one A4 page, with the
// feed-interval graph of the same days drawn by the graph window's own painting.
#pragma once

#include <string>

#include "log/event_store.h"

namespace tovikka {

class WindowSystem;

inline constexpr std::int32_t kPdfReportDays = 7;

// "Tovikka report 2026-12-22.pdf", the file name the save dialog suggests on the day of `now`.
std::string SuggestedReportFileName(Timestamp now);

// Asks for a file (the standard dialog, opened on the suggested name in the documents folder),
// then writes the page there; a file that cannot be written is said in a message box. Cancel
// writes nothing. The files of the store are only read.
void SaveReportAsPdf(EventStore& store, WindowSystem& windows);

}  // namespace tovikka
