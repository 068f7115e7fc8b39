// The report page as a PDF: one A4 page written by QPdfWriter.
#pragma once

#include <QString>
#include <string>

#include "platform/report_page.h"

namespace tovikka {

// Writes `page` to `path`: the title, the table in the fixed-pitch font, then the picture
// painted through a QtPaintSurface and scaled to the width of the text. Returns false with
// "Could not write PATH: REASON." in `error` when the file cannot be written.
bool WriteReportPdfFile(const QString& path, const ReportPage& page, std::string* error);

}  // namespace tovikka
