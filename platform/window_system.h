// The framework's services that the screens use: modal dialogs, the main window's title,
// message boxes and the tap sound. One implementation runs on Qt (platform/qt), one is scripted
// for tests (platform/fake).
#pragma once

#include <optional>
#include <string>

namespace tovikka {

class Dialog;
struct ReportPage;

inline constexpr int MB_OK = 0;
inline constexpr int MB_ICONINFORMATION = 64;

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // Builds the dialog's window from its template, runs OnInitDialog, and loops until the dialog
  // ends; returns its result (1 OK, 2 Cancel). Handlers run through RunCommand.
  virtual int RunModal(Dialog& dialog) = 0;

  virtual void SetMainTitle(const std::string& title) = 0;
  virtual std::string MainTitle() const = 0;

  // Type 0 shows an OK button only; 64 adds the information icon. Returns when dismissed.
  virtual void MessageBox(const std::string& text, int type) = 0;

  // Plays a wave file asynchronously; returns at once. A missing or unplayable file, or no audio
  // device, is silently ignored.
  virtual void PlaySoundAsync(const std::string& devicePath) = 0;

  // The busy cursor over the program's windows while `busy` (the program waits for another
  // one to let go of the data folder), the normal cursor again afterwards.
  virtual void SetBusyCursor(bool busy) = 0;

  // The desktop's standard dialog that asks where to save a file, opened on `suggestedPath` (a
  // host path) and showing the files that match `filter` ("PDF files (*.pdf)"). Returns the
  // chosen host path, or nullopt when the user cancelled.
  virtual std::optional<std::string> AskSaveFileName(const std::string& caption,
                                                     const std::string& suggestedPath,
                                                     const std::string& filter) = 0;

  // Writes `page` as a PDF of one A4 page to the host path `path`. Returns false when the file
  // could not be written, with a message that names it in `error`.
  virtual bool WriteReportPdf(const std::string& path, const ReportPage& page,
                              std::string* error) = 0;
};

}  // namespace tovikka
