/*
 * Builds the store and dialogs on one file system, either the document's own or the caller's.
 */
#include "app/ravlo_doc.h"

#include "sys/device_paths.h"
#include "sys/posix_file_system.h"

namespace tovikka {

// ownFiles_ has to come first, since files_ refers to what it holds.
CRavloDoc::CRavloDoc(WindowSystem& windows)
    : ownFiles_(std::make_unique<PosixFileSystem>(DevicePaths::FromEnvironment())),
      files_(*ownFiles_),
      store(files_),
      directions(windows),
      history(windows, files_, store),
      graph(windows),
      clearAll(windows),
      calendar(windows),
      breast(windows) {}

// ownFiles_ stays null, so the caller's file system is not deleted with the document.
CRavloDoc::CRavloDoc(WindowSystem& windows, FileSystem& files)
    : files_(files),
      store(files_),
      directions(windows),
      history(windows, files_, store),
      graph(windows),
      clearAll(windows),
      calendar(windows),
      breast(windows) {}

DocumentDialogs CRavloDoc::Dialogs() {
  return DocumentDialogs{directions, history, graph, clearAll, calendar, breast};
}

}  // namespace tovikka
