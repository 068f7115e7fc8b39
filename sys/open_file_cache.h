// Descriptors of a data folder's files, kept open from one use to the next.
//
// A tap locks the folder, checks the save journal, reads its kind afresh, writes the journal,
// the kind's files and the journal's mark: opened and closed each time, that is five opens and
// five closes, which cost more than everything else the tap does. A program that lives long
// (the window) keeps them open instead.
//
// A kept descriptor is used again only while it still names a file of the folder. Another
// program that removes the file or renames another one over it (tovikka-cli's clear, a sync
// tool, a restore) leaves the descriptor with no link, and the path is opened afresh, under the
// same rules as any open. Whether that happened is seen in one of two ways:
// - The folder is watched (inotify): while it reports no file created, removed, renamed or
//   linked, every descriptor checked since is still good, and a tap costs one read of the watch
//   for all of its files. The data folder's subfolders that hold kept files (the event logs)
//   are watched with it, and so is the folder's parent, for the folder's own name: a folder that
//   a process holds open sends no IN_DELETE_SELF when it is removed, but its parent tells. A
//   watch of a subfolder's names that the program asks for (WatchNamesIn) is read in the same
//   read.
// - Without a watch, fstat tells before a use that the file is regular and has a link left.
//   While the folder's lock is held no program of ours can remove or replace a file, so a
//   descriptor checked once in that time is not checked again before the lock is let go.
//
// Only files on local file systems are kept: over a network file system a write's error may
// come at close(2), which a kept descriptor would never reach (and no watch sees another
// machine's changes).
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tovikka {

// The file system of `fd`: a local one (kDisk, kMemory) is one whose close(2) reports nothing
// that the writes before it did not, and whose changes all pass through this machine's kernel,
// where a watch sees them. kMemory holds its files in memory only (tmpfs): nothing there reaches
// a disk, and a power cut takes all of it.
enum class FileSystemKind { kOther, kDisk, kMemory };
FileSystemKind FileSystemOf(int fd);
inline bool OnLocalFileSystem(int fd) { return FileSystemOf(fd) != FileSystemKind::kOther; }

class OpenFileCache {
 public:
  OpenFileCache();
  OpenFileCache(const OpenFileCache&) = delete;
  OpenFileCache& operator=(const OpenFileCache&) = delete;
  ~OpenFileCache();

  // A path's number in this cache: the same for the same path for the cache's whole life, so
  // that a caller that keeps it (an open file, the path's mapping) finds the path's entry by an
  // index instead of a lookup by name. Every call below names its path so.
  using Key = std::uint32_t;
  static constexpr Key kNoKey = ~Key{0};
  // The number of `path`, given now when it has none.
  Key KeyOf(const std::string& path);

  // A kept descriptor of `path`, now in use until Release, or -1 when there is none to use:
  // none kept, the kept one in use, read-only when `writable` is asked for, or no longer
  // naming a file of the folder (it is closed then). With `check` false the descriptor is not
  // looked at (the lock file's, which is checked once it is locked: StillGood).
  int Take(Key path, bool writable, bool check = true);
  // Whether the kept descriptor `fd` of `path`, in use, still names a file of the folder.
  bool StillGood(Key path, int fd);
  // Whether the kept descriptor `fd` of `path`, in use, is the very file that `path` names:
  // `look` tells (given the descriptor and the path), and is asked again only when the folder's
  // watch reported a file made, removed or renamed since it last said yes (without a watch, at
  // every call).
  using NameLook = bool (*)(int fd, const std::string& path);
  bool StillNamedBy(Key path, int fd, NameLook look);
  // The identity of the file at `path` (FileSystem::FileIdentity) that `look` gives, asked
  // again only when the folder's watch reported a change since it was last asked (without a
  // watch, or outside the watched folder, at every call). Only a file made, removed or renamed
  // gives a path another inode; a write in place does not.
  using IdentityLook = std::uint64_t (*)(const std::string& path);
  std::uint64_t Identity(Key path, IdentityLook look);
  // The watch's round for `folder` (the watch read first, once per lock hold): it moves when
  // the watch reports a file made, removed, renamed or linked there, or ends; while it stays,
  // every Identity of a file in `folder` given since still holds. 0 when `folder` is not the
  // watched one, or no watch is there.
  std::uint64_t NamesRound(std::string_view folder) {
    DropInheritedDescriptors();
    return Watching(folder) ? watchRound_ : 0;
  }
  // The watched folder's own descriptor, in use until ReleaseFolder, or -1 when there is none
  // to use: `folder` is not the watched one, or the kept descriptor is in use. It is kept only
  // while the watch lasts: the watch ends when the folder is removed or moved, after which the
  // path may name another folder.
  int TakeFolder(std::string_view folder);
  // Ends the use of `fd` from TakeFolder, letting go of a lock the caller took on it (not in a
  // child that fork made, where the lock is its parent's).
  void ReleaseFolder(int fd);
  // Keeps `fd`, just opened on `path` and in use until Release; returns false when it is not
  // kept (a file system that is not local, or another descriptor of the path in use): the
  // caller closes it then.
  bool Keep(Key path, int fd, bool writable);
  // Ends the use of `fd`, taken or kept for `path`; closes it when it is no longer kept (the
  // process forked while it was in use).
  void Release(Key path, int fd);
  // Whether `fd` is the kept descriptor of `path` in this process (in a child that fork made,
  // it is its parent's: a lock on it is the parent's lock).
  bool Owns(Key path, int fd);
  // The folder that a watch may be made on (the data folder, whose lock file this is), and on
  // its subfolders then.
  void WatchOnly(std::string_view folder) {
    if (folder != watchOnly_) watchOnly_ = folder;  // the same at every lock: no new string
  }
  // Told when this process takes the folder's lock and when it lets go of it again.
  void LockTaken();
  void LockReleased();
  // Told before this process may make, remove or rename a file of the folder: the watch is read
  // again before a check relies on it, even within one lock hold.
  void NamesMayChange() { watchReadInHold_ = 0; }
  // Closes the kept descriptor of `path`, when one is kept and not in use (before the path is
  // unlinked). By name, a path that has no number yet has nothing kept, and gets none.
  void Forget(Key path);
  void Forget(const std::string& path);
  // Where the file of the kept descriptor `fd` of `path` ended when its last user let go of it,
  // as that user told (NoteEnd): a hint for the next one, which looks before it believes it.
  std::optional<std::uint64_t> EndOf(Key path, int fd);
  void NoteEnd(Key path, int fd, std::optional<std::uint64_t> end);
  // Whether the kept descriptor `fd` of `path` is of a file held in memory only (kMemory).
  bool InMemory(Key path, int fd);

  // The names that a watch of one subfolder is owed: those the shared watch reported for it
  // since it last asked, or that the watch ended.
  struct NamesOwed {
    int wd = -1;
    std::uint32_t events = 0;  // the inotify events it asked for
    std::vector<std::string> names;
    bool ended = false;
  };
  // A watch of the names made, removed, renamed or changed (`events`) in `folder`, a subfolder
  // of the watched data folder, that shares this cache's watch: a tap reads one watch for both.
  // Null when this cache does not watch the data folder of `folder` (the caller makes a watch of
  // its own then).
  std::shared_ptr<NamesOwed> WatchNamesIn(std::string_view folder, std::uint32_t events);
  // The names reported for `owed` since the last call, in no order and maybe more than once;
  // nullopt once the watch ended. Reads the watch unless this lock hold already did: what
  // happens after that read is told at the next one.
  std::optional<std::vector<std::string>> NamesChanged(NamesOwed& owed);

 private:
  struct Entry {
    int fd = -1;  // -1: no descriptor kept
    bool writable = false;
    bool inUse = false;
    bool watched = false;         // in the watched folder
    unsigned long checkedIn = 0;  // the round in which it was last known good; 0: none
    unsigned long namedIn = 0;    // the round in which the path was last seen to name it
    // Where its last user told the file ended (EndOf).
    std::optional<std::uint64_t> end = std::nullopt;
    bool inMemory = false;  // on a file system that keeps its files in memory only
  };
  struct KnownIdentity {
    std::uint64_t identity = 0;
    unsigned long round = 0;  // the watch's round it was looked at in; 0: none
  };
  // What the cache knows of one path, at the path's number.
  struct Path {
    std::string name;
    Entry entry;
    KnownIdentity identity;
  };
  struct KeptFolder {
    int fd = -1;
    bool inUse = false;
    bool stale = false;  // the watch ended while it was in use: closed when released
  };
  // The round in which a check of `entry` still holds, 0 when none does: it ends when the
  // watch reports a change, or (without the watch) when the lock is let go. Reads the watch
  // first (once per lock hold) unless `readWatch` is false.
  unsigned long CurrentRound(const Entry& entry, bool readWatch = true);
  // Reads what the watch reports; a change of the folder starts a new round. A watch that ends
  // (the folder went away) or overflowed is closed.
  void ReadWatch();
  // Reads the watch unless this lock hold already did (outside a hold: always).
  void ReadWatchOncePerHold();
  // Whether a watch of `folder` is there to vouch for what it saw (read first).
  bool Watching(std::string_view folder);
  void CloseKeptFolder();
  // Watches the folder of `path` once the program has shown that it lives long enough, or, once
  // the data folder is watched, the subfolder of it that holds `path`. True when the watch of
  // that folder began now.
  bool MaybeWatchFolderOf(const std::string& path);
  bool WatchSubfolderOf(const std::string& path);
  // Starts the watch of `folder` and of its parent; false when the system would not.
  bool StartWatch(const std::string& folder);
  // Watches the parent of the watched folder for the folder's name. Where it cannot tell of the
  // folder's removal (the parent cannot be watched, or the folder's path ends in a link), the
  // kept folder's link count does.
  void WatchParent();
  // Adds `folder` (a subfolder of the watched one) to the watch, with `extra` events beside
  // those that make a descriptor stale; its watch descriptor, or -1.
  int AddSubfolder(std::string_view folder, std::uint32_t extra);
  // What one event of the watch means: a change for the kept descriptors (true), the end of the
  // watch (`ended`), and names owed to a watch of names.
  bool TakeEvent(int wd, std::uint32_t mask, std::string_view name, bool& ended);
  // Whether the watch sees the files made, removed and renamed in `folder`.
  bool Watches(std::string_view folder) const;
  void CloseWatch();
  // A child process that fork(2) made shares its parent's open files, and with them their
  // locks and the watch's events: it keeps none of the parent's descriptors.
  // Asked at every call, so only a fork makes it cost more than a load and a compare.
  void DropInheritedDescriptors() {
    const unsigned long generation = processGeneration_.load(std::memory_order_relaxed);
    if (generation != generation_) DropInheritedDescriptorsOf(generation);
  }
  // Apart from its callers, so that the common path of each stays a few instructions.
  [[gnu::cold, gnu::noinline]] void DropInheritedDescriptorsOf(unsigned long generation);
  void CloseAll();
  // Checks `entry` (fstat) unless the current round already did; false when it is stale.
  bool CheckEntry(Entry& entry);

  unsigned long NewRound() { return ++rounds_; }

  // The entry of `path` whose descriptor is `fd`, or null (DropInheritedDescriptors first).
  Entry* KeptEntry(Key path, int fd);

  // Counts the fork(2)s that made this process: a child sees another number than its parent
  // did when it kept its descriptors.
  static std::atomic<unsigned long> processGeneration_;

  // Every path given a number, and what is known of it at its number. A path keeps its number
  // while the cache lives (a program names a few dozen paths of its data folder), so a number
  // kept by a caller never comes to name another path.
  std::unordered_map<std::string, Key> keys_;
  std::vector<Path> paths_;
  KeptFolder folder_;
  unsigned long generation_ = 0;  // of the process the entries belong to
  // Rounds are numbered from one sequence, so a check made under the watch never passes for
  // one made under the lock, or the other way round.
  unsigned long rounds_ = 0;
  unsigned long holdRound_ = 0;   // of the current lock hold
  unsigned long watchRound_ = 0;  // since the watch last reported a change
  unsigned long watchReadInHold_ = 0;
  int locksHeld_ = 0;
  unsigned long holds_ = 0;  // lock holds so far
  static constexpr unsigned long kHoldsBeforeWatch = 3;
  int watch_ = -1;             // the inotify descriptor, -1 when the folder is not watched
  bool watchRefused_ = false;  // the system would not watch: fstat does it from then on
  std::string watchedFolder_;
  std::vector<std::string> subfolders_;  // of watchedFolder_, watched too (the event logs')
  int parentWd_ = -1;                    // the watch of watchedFolder_'s parent, or -1
  bool parentVouches_ = false;           // the parent's watch tells of the folder's removal
  std::string_view folderName_;          // watchedFolder_'s last part, as its parent names it
  std::vector<std::weak_ptr<NamesOwed>> namesOwed_;
  std::string watchOnly_;
};

// A descriptor in use by one open file: a kept one goes back to its cache, any other is closed.
class Descriptor {
 public:
  // `keeper` null: `fd` is the file's own. Otherwise it is the kept descriptor of `key`.
  Descriptor(int fd, std::shared_ptr<OpenFileCache> keeper, OpenFileCache::Key key)
      : fd_(fd), keeper_(std::move(keeper)), key_(key) {}
  // A moved-from Descriptor holds no descriptor.
  Descriptor(Descriptor&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)), keeper_(std::move(other.keeper_)), key_(other.key_) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Close(); }

  int fd() const { return fd_; }
  bool kept() const { return keeper_ != nullptr; }
  // Where the file ended for the last user of a kept descriptor (OpenFileCache::EndOf), and
  // where it ends for this one, told before the use ends.
  std::optional<std::uint64_t> KeptEnd() const {
    return keeper_ == nullptr || fd_ < 0 ? std::nullopt : keeper_->EndOf(key_, fd_);
  }
  void KeepEnd(std::optional<std::uint64_t> end) {
    if (keeper_ != nullptr && fd_ >= 0) keeper_->NoteEnd(key_, fd_, end);
  }
  // Whether a kept descriptor is of a file held in memory only (OpenFileCache::InMemory).
  bool InMemoryOnly() const {
    return keeper_ != nullptr && fd_ >= 0 && keeper_->InMemory(key_, fd_);
  }
  // Whether a kept descriptor is this process's own; in a child that fork made it is its
  // parent's, and so is a lock on it (OpenFileCache::Owns).
  bool OwnedHere() const { return keeper_ != nullptr && keeper_->Owns(key_, fd_); }
  // Ends the use. Returns what close(2) returned for a descriptor of its own; 0 for a kept one,
  // and once the use has ended.
  int Close() {
    const int fd = fd_;
    fd_ = -1;
    if (fd < 0) return 0;
    if (keeper_ == nullptr) return ::close(fd);
    keeper_->Release(key_, fd);
    return 0;
  }

 private:
  int fd_;
  std::shared_ptr<OpenFileCache> keeper_;
  OpenFileCache::Key key_;
};

}  // namespace tovikka
