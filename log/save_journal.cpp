#include "log/save_journal.h"

#include <bit>
#include <cstring>

#include "log/data_files.h"
#include "log/kind_bytes.h"
#include "log/kind_list.h"
#include "sys/coding.h"
#include "sys/file_error.h"
#include "sys/file_system.h"
#include "sys/hash64.h"

namespace tovikka {
namespace {

constexpr unsigned char kMagic[4] = {'T', 'V', 'K', 'J'};
constexpr std::size_t kHeaderSize = 16;
// Three files of one kind: names and lengths, a count and 2000 values each. Anything longer
// cannot be a journal of ours.
constexpr std::size_t kMaxJournalSize = kHeaderSize + 3 * (4 + 16 + 4 + 4 + 4 * kStoreCapacity);

void Append32(std::vector<unsigned char>& out, std::int32_t value) {
  unsigned char bytes[4];
  EncodeFixed32(bytes, value);
  out.insert(out.end(), bytes, bytes + 4);
}

std::vector<std::string> KindFileNames(EventKind kind) {
  const KindFacts& facts = FactsOf(kind);
  return std::vector<std::string>(facts.files.begin(), facts.files.begin() + facts.fileCount);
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
  for (EventKind kind : kAllKinds) {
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

// A journal stays in its file between saves; it is marked empty by zeros over its header, so
// that nothing of it decodes any more (a later journal written over it and cut short cannot
// bring back an older one behind it: the header it needs is gone).
constexpr unsigned char kEmptyHeader[kHeaderSize] = {};

void MarkEmpty(BinaryFile& journal) {
  journal.Seek(0);
  journal.Write(kEmptyHeader, sizeof kEmptyHeader);
}

void MarkJournalEmpty(EventStore& store) {
  auto journal =
      store.files().OpenBinary(DataFilePath(store, kSaveJournalFile), FileAccess::kWrite);
  MarkEmpty(*journal);
  journal->Close();
}

}  // namespace

std::vector<unsigned char> EncodeJournal(const std::vector<JournalFile>& files) {
  // One buffer: the header, whose hash is filled in last, then the payload.
  std::vector<unsigned char> journal(kMagic, kMagic + 4);
  std::size_t payloadSize = 0;
  for (const JournalFile& file : files) payloadSize += 8 + file.name.size() + file.bytes.size();
  journal.reserve(kHeaderSize + payloadSize);
  Append32(journal, static_cast<std::int32_t>(payloadSize));
  Append32(journal, 0);
  Append32(journal, 0);
  for (const JournalFile& file : files) {
    Append32(journal, static_cast<std::int32_t>(file.name.size()));
    journal.insert(journal.end(), file.name.begin(), file.name.end());
    Append32(journal, static_cast<std::int32_t>(file.bytes.size()));
    journal.insert(journal.end(), file.bytes.begin(), file.bytes.end());
  }
  const std::uint64_t hash = Hash64(kHash64Start, journal.data() + kHeaderSize, payloadSize);
  EncodeFixed32(journal.data() + 8, static_cast<std::int32_t>(hash & 0xffffffffu));
  EncodeFixed32(journal.data() + 12, static_cast<std::int32_t>(hash >> 32));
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
  if (Hash64(kHash64Start, payload, payloadSize) != hash) return std::nullopt;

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

namespace {

// The journal's bytes, up to one byte more than any journal of ours can hold; empty when the
// data folder has none (or on files that no other program sees, which keep no journal).
std::vector<unsigned char> ReadJournalBytes(const EventStore& store) {
  if (!store.files().Shared()) return {};
  auto journal =
      store.files().OpenBinary(DataFilePath(store, kSaveJournalFile), FileAccess::kReadExisting);
  if (journal == nullptr) return {};
  // Between saves the journal is marked empty: its header says so, and nothing more is read.
  unsigned char header[kHeaderSize];
  journal->Seek(0);
  const std::size_t got = journal->Read(header, sizeof header);
  if (got < sizeof header || std::memcmp(header, kMagic, 4) != 0) {
    journal->Close();
    return {};
  }
  std::vector<unsigned char> bytes(kMaxJournalSize + 1);
  std::memcpy(bytes.data(), header, sizeof header);
  bytes.resize(kHeaderSize + journal->Read(bytes.data() + kHeaderSize, bytes.size() - kHeaderSize));
  journal->Close();
  return bytes;
}

}  // namespace

void RecoverSaveJournal(EventStore& store) {
  const std::vector<unsigned char> bytes = ReadJournalBytes(store);
  // An empty or cut journal is none: the save that wrote it never touched the files.
  const auto complete = DecodeJournal(bytes.data(), bytes.size());
  if (!complete) return;
  // A complete journal is rolled forward even when the files already hold its content (the
  // save was killed after its last write): writing the same bytes again changes nothing.
  for (const JournalFile& file : *complete) {
    WriteWhole(store.files(), DataFilePath(store, file.name.c_str()), file.bytes);
  }
  MarkJournalEmpty(store);
}

std::optional<std::vector<FileBytes>> ReadCompleteJournal(const EventStore& store) {
  const std::vector<unsigned char> bytes = ReadJournalBytes(store);
  return DecodeJournal(bytes.data(), bytes.size());
}

void DiscardSaveJournal(EventStore& store) {
  if (!store.files().Shared()) return;
  store.files().Delete(DataFilePath(store, kSaveJournalFile));
}

}  // namespace tovikka
