// Descriptors of a data folder's files, kept open from one use to the next.
//
// A tap locks the folder, checks the save journal, reads its kind afresh, writes the journal,
// the kind's files and the journal's mark: opened and closed each time, that is five opens and
// five closes, which cost more than everything else the tap does. A program that lives long
// (the window) keeps them open instead.
//
// A kept descriptor is used again only while it still names a file of the folder: before each
// use fstat tells that it is a regular file with a link left. Another program that removes the
// file or renames another one over it (tovikka-cli's clear, a sync tool, a restore) leaves the
// descriptor with no link, and the path is opened afresh, under the same rules as any open.
//
// While the folder's lock is held, no program of ours can remove or replace a file, so a
// descriptor checked once in that time is not checked again before the lock is let go.
//
// Only files on local file systems are kept: over a network file system a write's error may
// come at close(2), which a kept descriptor would never reach.
#pragma once

#include <string>
#include <unordered_map>

namespace tovikka {

class OpenFileCache {
 public:
  OpenFileCache() = default;
  OpenFileCache(const OpenFileCache&) = delete;
  OpenFileCache& operator=(const OpenFileCache&) = delete;
  ~OpenFileCache();

  // A kept descriptor of `path`, now in use until Release, or -1 when there is none to use:
  // none kept, the kept one in use, read-only when `writable` is asked for, or no longer
  // naming a file of the folder (it is closed then).
  int Take(const std::string& path, bool writable);
  // Keeps `fd`, just opened on `path` and in use until Release; returns false when it is not
  // kept (a file system that is not local, or another descriptor of the path in use): the
  // caller closes it then.
  bool Keep(const std::string& path, int fd, bool writable);
  // Ends the use of `fd`, taken or kept for `path`; closes it when it is no longer kept (the
  // process forked while it was in use).
  void Release(const std::string& path, int fd);
  // Whether `fd` is the kept descriptor of `path` in this process (in a child that fork made,
  // it is its parent's: a lock on it is the parent's lock).
  bool Owns(const std::string& path, int fd);
  // Told when this process takes the folder's lock and when it lets go of it again.
  void LockTaken();
  void LockReleased();
  // Closes the kept descriptor of `path`, when one is kept and not in use (before the path is
  // unlinked).
  void Forget(const std::string& path);

 private:
  struct Entry {
    int fd = -1;
    bool writable = false;
    bool inUse = false;
    unsigned long checkedInHold = 0;  // the lock hold in which it was last checked, 0: none
  };
  // The current lock hold, when the lock is held; 0 otherwise.
  unsigned long CurrentHold() const { return locksHeld_ > 0 ? hold_ : 0; }
  // A child process that fork(2) made shares its parent's open files, and with them their
  // locks: it keeps none of the parent's descriptors.
  void DropInheritedDescriptors();
  void CloseAll();

  std::unordered_map<std::string, Entry> entries_;
  unsigned long generation_ = 0;  // of the process the entries belong to
  unsigned long hold_ = 0;        // counts the times the lock was taken
  int locksHeld_ = 0;
};

}  // namespace tovikka
