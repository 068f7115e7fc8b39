#include "app/ravlo_app.h"

#include "app/main_frame.h"
#include "app/ravlo_doc.h"
#include "platform/command_dispatch.h"
#include "platform/window_system.h"
#include "res/resource_ids.h"
#include "sys/file_system.h"
#include "ui/dialogs/about_dlg.h"
#include "ui/dialogs/keyboard_shortcuts_dlg.h"
#include "ui/main/command_table.h"
#include "ui/main/ravlo_view.h"
#include "ui/main/status_line_source.h"

namespace tovikka {

CRavloApp::CRavloApp() = default;

CRavloApp::CRavloApp(FileSystem& files) : files_(&files) {}

CRavloApp::~CRavloApp() { ExitInstance(); }

bool CRavloApp::InitInstance(WindowSystem& windows, FrameHost& frame) {
  windows_ = &windows;
  frame_ = &frame;
  // A change that waits for another program's lock shows the busy cursor while it waits.
  SetLockWaitNotice([&windows](bool waiting) { windows.SetBusyCursor(waiting); });

  // The document first, with its six dialogs; then the frame with its command bar; then the
  // view inside the frame.
  document_ = files_ != nullptr ? std::make_unique<CRavloDoc>(windows, *files_)
                                : std::make_unique<CRavloDoc>(windows);
  mainFrame_ = std::make_unique<CMainFrame>(frame);
  if (mainFrame_->OnCreate() != 0) {
    ExitInstance();
    return false;
  }
  view_ = std::make_unique<CRavloView>(windows, document_->Dialogs());
  if (!frame.CreateView(*view_)) {
    ExitInstance();
    return false;
  }
  // The view handles the commands of its table; About, Exit and New come here.
  commands_ = std::make_unique<CommandTable>(*view_);
  frame.AddCommandTarget(commands_.get());
  frame.AddCommandTarget(this);
  statusSource_ = std::make_unique<StatusLineSource>(document_->store);
  frame.SetStatusSource(statusSource_.get());

  document_->OnNewDocument();
  // A data file that cannot be read is reported like any failed file operation; the window
  // still opens with what could be loaded.
  RunCommand(windows, [this] { view_->OnInitialUpdate(); });

  frame.ShowWindow();
  frame.UpdateCommandStates();
  return true;
}

void CRavloApp::ExitInstance() {
  SetLockWaitNotice(nullptr);
  if (frame_ != nullptr && statusSource_ != nullptr) frame_->SetStatusSource(nullptr);
  statusSource_.reset();
  commands_.reset();
  view_.reset();
  mainFrame_.reset();
  document_.reset();
}

bool CRavloApp::OnCommand(int commandId) {
  switch (commandId) {
    case ID_APP_ABOUT:
      OnAppAbout();
      return true;
    case ID_APP_EXIT:
      if (frame_ != nullptr) frame_->CloseWindow();
      return true;
    case ID_FILE_NEW:
      OnFileNew();
      return true;
    case ID_KEYBOARD_SHORTCUTS:
      OnKeyboardShortcuts();
      return true;
    default:
      return false;
  }
}

void CRavloApp::OnAppAbout() {
  if (windows_ == nullptr) return;
  CAboutDlg about(*windows_);
  about.DoModal();
}

void CRavloApp::OnKeyboardShortcuts() {
  if (windows_ == nullptr) return;
  CKeyboardShortcutsDlg keys(*windows_);
  keys.DoModal();
}

void CRavloApp::OnFileNew() {
  if (document_ == nullptr || view_ == nullptr) return;
  if (document_->OnNewDocument()) view_->OnInitialUpdate();
}

}  // namespace tovikka
