// The application object: its start routine builds the document with its dialogs, the frame
// with its command bar and the tracker screen, loads the store through the view's initial update
// and shows the window. It handles About, Exit, File New and the list of keys itself.
#pragma once

#include <memory>

#include "platform/application.h"
#include "platform/frame_host.h"

namespace tovikka {

class CMainFrame;
class CRavloDoc;
class CRavloView;
class CommandTable;
class FileSystem;
class StatusLineSource;

class CRavloApp : public Application, public CommandTarget {
 public:
  // Data files on this machine.
  CRavloApp();
  // Data files in `files` (tests).
  explicit CRavloApp(FileSystem& files);
  ~CRavloApp() override;

  bool InitInstance(WindowSystem& windows, FrameHost& frame) override;
  // Destroys the view, the frame and the document, in this order.
  void ExitInstance() override;

  bool OnCommand(int commandId) override;

  CRavloDoc* document() const { return document_.get(); }
  CRavloView* view() const { return view_.get(); }
  CMainFrame* mainFrame() const { return mainFrame_.get(); }

 private:
  // The About command: a fresh about box for each showing; so is the list of keys.
  void OnAppAbout();
  void OnKeyboardShortcuts();
  // File New: the framework's new-document sequence on the existing document, which ends in
  // the view's initial update, so the store is cleared and reloaded from the data files.
  void OnFileNew();

  FileSystem* files_ = nullptr;
  WindowSystem* windows_ = nullptr;
  FrameHost* frame_ = nullptr;
  // Destroyed from the bottom up: the commands and the view before the frame, the document last.
  std::unique_ptr<CRavloDoc> document_;
  std::unique_ptr<CMainFrame> mainFrame_;
  std::unique_ptr<CRavloView> view_;
  std::unique_ptr<CommandTable> commands_;
  std::unique_ptr<StatusLineSource> statusSource_;
};

}  // namespace tovikka
