#include "log/save_journal.h"

#include <cstring>

#include "log/coding.h"
#include "log/data_files.h"
#include "sys/file_error.h"
#include "sys/file_system.h"

namespace tovikka {
namespace {

constexpr unsigned char kMagic[4] = {'T', 'V', 'K', 'J'};
constexpr std::size_t kHeaderSize = 16;
// Three files of one kind: names and lengths, a count and 2000 values each. Anything longer
// cannot be a journal of ours.
constexpr std::size_t kMaxJournalSize = kHeaderSize + 3 * (4 + 16 + 4 + 4 + 4 * kStoreCapacity);

constexpr std::uint64_t kHashStart = 0xcbf29ce484222325ULL;

std::uint64_t HashBytes(std::uint64_t hash, const unsigned char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::uint64_t HashValue(std::uint64_t hash, std::uint64_t value) {
  unsigned char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
  return HashBytes(hash, bytes, sizeof bytes);
}

void Append32(std::vector<unsigned char>& out, std::int32_t value) {
  unsigned char bytes[4];
  EncodeFixed32(bytes, value);
  out.insert(out.end(), bytes, bytes + 4);
}

template <typename Array>
std::vector<unsigned char> ValueBytes(const Array& values, int count, bool withCount) {
  std::vector<unsigned char> bytes;
  bytes.reserve(4 * static_cast<std::size_t>(count) + 4);
  if (withCount) Append32(bytes, count);
  for (int i = 0; i < count; ++i) Append32(bytes, values[i]);
  return bytes;
}

std::vector<std::string> KindFileNames(EventKind kind) {
  switch (kind) {
    case EventKind::kFeed:
      return {kFeedTimesFile, kFeedDurationsFile, kFeedBreastsFile};
    case EventKind::kPee:
      return {kPeeTimesFile};
    case EventKind::kPoop:
      return {kPoopTimesFile};
  }
  return {};
}

// The count at the start of a list file's content, when the content is exactly a count in
// range and that many times.
std::optional<std::int32_t> ListCount(const std::vector<unsigned char>& bytes) {
  if (bytes.size() < 4) return std::nullopt;
  const std::int32_t count = DecodeFixed32(bytes.data());
  if (count < 0 || count > kStoreCapacity) return std::nullopt;
  if (bytes.size() != 4 + 4 * static_cast<std::size_t>(count)) return std::nullopt;
  return count;
}

// Whether `files` is what KindFileBytes gives for some store: the files of one kind, in order,
// with lengths that agree with the count.
bool IsKindContent(const std::vector<JournalFile>& files) {
  for (EventKind kind : {EventKind::kFeed, EventKind::kPee, EventKind::kPoop}) {
    const std::vector<std::string> names = KindFileNames(kind);
    if (files.size() != names.size()) continue;
    bool sameNames = true;
    for (std::size_t i = 0; i < names.size(); ++i) sameNames &= files[i].name == names[i];
    if (!sameNames) continue;
    const std::optional<std::int32_t> count = ListCount(files[0].bytes);
    if (!count) return false;
    for (std::size_t i = 1; i < files.size(); ++i) {
      if (files[i].bytes.size() != 4 * static_cast<std::size_t>(*count)) return false;
    }
    return true;
  }
  return false;
}

void WriteWhole(FileSystem& files, const std::string& path,
                const std::vector<unsigned char>& bytes) {
  auto file = files.OpenBinary(path, FileAccess::kWrite);
  file->Seek(0);
  file->Write(bytes.data(), bytes.size());
  file->Close();
}

// Removes the journal and swallows a failure: used where the save's own outcome is what the
// caller must hear about.
void RemoveJournalQuietly(EventStore& store) {
  try {
    store.files().Delete(DataFilePath(store, kSaveJournalFile));
  } catch (const FileError&) {
  }
}

}  // namespace

std::vector<JournalFile> KindFileBytes(const EventStore& store, EventKind kind) {
  switch (kind) {
    case EventKind::kFeed:
      return {{kFeedTimesFile, ValueBytes(store.feedTimes, store.feedCount, true)},
              {kFeedDurationsFile, ValueBytes(store.feedDurations, store.feedCount, false)},
              {kFeedBreastsFile, ValueBytes(store.feedBreasts, store.feedCount, false)}};
    case EventKind::kPee:
      return {{kPeeTimesFile, ValueBytes(store.peeTimes, store.peeCount, true)}};
    case EventKind::kPoop:
      return {{kPoopTimesFile, ValueBytes(store.poopTimes, store.poopCount, true)}};
  }
  return {};
}

std::vector<unsigned char> EncodeJournal(const std::vector<JournalFile>& files) {
  std::vector<unsigned char> payload;
  for (const JournalFile& file : files) {
    Append32(payload, static_cast<std::int32_t>(file.name.size()));
    payload.insert(payload.end(), file.name.begin(), file.name.end());
    Append32(payload, static_cast<std::int32_t>(file.bytes.size()));
    payload.insert(payload.end(), file.bytes.begin(), file.bytes.end());
  }
  std::vector<unsigned char> journal(kMagic, kMagic + 4);
  Append32(journal, static_cast<std::int32_t>(payload.size()));
  const std::uint64_t hash = HashBytes(kHashStart, payload.data(), payload.size());
  Append32(journal, static_cast<std::int32_t>(hash & 0xffffffffu));
  Append32(journal, static_cast<std::int32_t>(hash >> 32));
  journal.insert(journal.end(), payload.begin(), payload.end());
  return journal;
}

std::optional<std::vector<JournalFile>> DecodeJournal(const unsigned char* bytes,
                                                      std::size_t size) {
  if (size < kHeaderSize || size > kMaxJournalSize) return std::nullopt;
  if (std::memcmp(bytes, kMagic, 4) != 0) return std::nullopt;
  const auto payloadSize = static_cast<std::uint32_t>(DecodeFixed32(bytes + 4));
  // Bytes after the payload are a longer, older journal's tail: the file is never truncated.
  if (payloadSize > size - kHeaderSize) return std::nullopt;
  const unsigned char* payload = bytes + kHeaderSize;
  const std::uint64_t hash =
      static_cast<std::uint32_t>(DecodeFixed32(bytes + 8)) |
      (static_cast<std::uint64_t>(static_cast<std::uint32_t>(DecodeFixed32(bytes + 12))) << 32);
  if (HashBytes(kHashStart, payload, payloadSize) != hash) return std::nullopt;

  std::vector<JournalFile> files;
  std::size_t at = 0;
  auto take32 = [&](std::uint32_t& value) {
    if (payloadSize - at < 4) return false;
    value = static_cast<std::uint32_t>(DecodeFixed32(payload + at));
    at += 4;
    return true;
  };
  while (at < payloadSize) {
    std::uint32_t nameSize = 0;
    std::uint32_t contentSize = 0;
    if (!take32(nameSize) || nameSize > payloadSize - at) return std::nullopt;
    std::string name(reinterpret_cast<const char*>(payload + at), nameSize);
    at += nameSize;
    if (!take32(contentSize) || contentSize > payloadSize - at) return std::nullopt;
    files.push_back(
        {std::move(name), std::vector<unsigned char>(payload + at, payload + at + contentSize)});
    at += contentSize;
  }
  if (!IsKindContent(files)) return std::nullopt;
  return files;
}

std::optional<std::uint64_t> KindStamp(const EventStore& store, EventKind kind) {
  std::uint64_t hash = kHashStart;
  for (const std::string& name : KindFileNames(kind)) {
    const std::optional<FileStamp> stamp = store.files().Stamp(DataFilePath(store, name.c_str()));
    if (!stamp) return std::nullopt;
    hash = HashValue(hash, stamp->exists ? 1 : 0);
    hash = HashValue(hash, stamp->size);
    hash = HashValue(hash, stamp->hash);
  }
  return hash;
}

void RecoverSaveJournal(EventStore& store) {
  FileSystem& files = store.files();
  const std::string path = DataFilePath(store, kSaveJournalFile);
  const std::optional<FileStamp> stamp = files.Stamp(path);
  if (!stamp || !stamp->exists) return;

  std::vector<unsigned char> bytes(kMaxJournalSize + 1);
  auto journal = files.OpenBinary(path, FileAccess::kRead);
  journal->Seek(0);
  const std::size_t size = journal->Read(bytes.data(), bytes.size());
  journal->Close();
  // A complete journal is rolled forward even when the files already hold its content (the
  // save was killed after its last write): writing the same bytes again changes nothing.
  if (const auto complete = DecodeJournal(bytes.data(), size)) {
    for (const JournalFile& file : *complete) {
      WriteWhole(files, DataFilePath(store, file.name.c_str()), file.bytes);
    }
  }
  files.Delete(path);
}

JournaledSave::JournaledSave(EventStore& store, EventKind kind) : store_(store), kind_(kind) {
  store.FilesState(kind).unsaved = true;
  stampBefore_ = KindStamp(store, kind);
  if (!stampBefore_) return;
  const std::string path = DataFilePath(store, kSaveJournalFile);
  try {
    WriteWhole(store.files(), path, EncodeJournal(KindFileBytes(store, kind)));
    journaled_ = true;
  } catch (const FileError& error) {
    // The save goes on without a journal, but not beside a stale one, which the next lock
    // holder would roll forward over this save.
    try {
      store.files().Delete(path);
    } catch (const FileError&) {
      throw error;
    }
  }
}

JournaledSave::~JournaledSave() {
  if (completed_ || !journaled_) return;
  // The save failed. When it had not yet changed the files, they hold the old content whole
  // and the journal must go, or the next lock holder would carry out the failed save. When it
  // had, the journal stays: completing the save is the only way back to whole files.
  if (KindStamp(store_, kind_) == stampBefore_) RemoveJournalQuietly(store_);
}

void JournaledSave::Completed() {
  // A journal that cannot be removed holds what the files now hold, so rolling it forward
  // later changes nothing; the save has succeeded either way.
  if (journaled_) RemoveJournalQuietly(store_);
  completed_ = true;
  KindFilesState& state = store_.FilesState(kind_);
  state.stamp = KindStamp(store_, kind_);
  state.unsaved = false;
}

void NoteKindRead(EventStore& store, EventKind kind) {
  KindFilesState& state = store.FilesState(kind);
  state.stamp = KindStamp(store, kind);
  state.unsaved = false;
}

}  // namespace tovikka
