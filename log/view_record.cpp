/*
 * Keeps two files: a two-slot binary record of the last save of the view, and a text line that
 * ties the data folder to its DEVICE. WriteViewRecord numbers a record one past the previous,
 * encodes it with a checksum and writes it over one slot; ReadViewRecord decodes both slots and
 * returns the valid one with the higher generation, marking all kinds behind when its boot
 * differs. EncodeSlot and DecodeSlot must walk the fields in the same order, since a slot carries
 * no offsets.
 */
#include "log/view_record.h"

#include <random>

#include "log/data_paths.h"
#include "log/event_line.h"
#include "log/kind_bytes.h"
#include "sys/coding.h"
#include "sys/crc32.h"
#include "sys/file_system.h"
#include "sys/hash64.h"

namespace tovikka {
namespace {

constexpr unsigned char kMagic[4] = {'T', 'V', 'K', 'V'};
// Saves write this version, while DecodeSlot reads 1 to 4; a new one needs a branch there for
// whatever older slots lack.
constexpr std::uint32_t kVersion = 4;
// Kinds (bit 1 << kind): all three.
constexpr std::uint32_t kAllKindBits = 0b111;

class SlotWriter {
 public:
  explicit SlotWriter(unsigned char* out) : out_(out) {}
  void U32(std::uint32_t v) {
    EncodeFixed32(out_ + at_, static_cast<std::int32_t>(v));
    at_ += 4;
  }
  // Low half first, so the eight bytes are little-endian as a whole.
  void U64(std::uint64_t v) {
    U32(static_cast<std::uint32_t>(v));
    U32(static_cast<std::uint32_t>(v >> 32));
  }
  std::size_t at() const { return at_; }

 private:
  unsigned char* out_;
  std::size_t at_ = 0;
};

class SlotReader {
 public:
  explicit SlotReader(const unsigned char* in) : in_(in) {}
  std::uint32_t U32() {
    const auto v = static_cast<std::uint32_t>(DecodeFixed32(in_ + at_));
    at_ += 4;
    return v;
  }
  std::uint64_t U64() {
    // Read in its own statement because the operands of | have no fixed order; in one expression
    // the halves could swap.
    const std::uint64_t low = U32();
    return low | static_cast<std::uint64_t>(U32()) << 32;
  }
  std::size_t at() const { return at_; }

 private:
  const unsigned char* in_;
  std::size_t at_ = 0;
};

// Needs at most kViewMaxLogs entries in `newest`: with 24 logs the fields end at byte 500 and the
// CRC at 504, within the 512 of a slot.
std::array<unsigned char, kViewSlotBytes> EncodeSlot(const ViewRecord& record) {
  std::array<unsigned char, kViewSlotBytes> slot{};
  std::copy(std::begin(kMagic), std::end(kMagic), slot.begin());
  SlotWriter w(slot.data() + 4);
  w.U32(kVersion);
  w.U64(record.generation);
  w.U64(record.device);
  w.U32(record.kindsBehind);
  w.U32(static_cast<std::uint32_t>(record.newest.size()));
  for (const auto& [device, seq] : record.newest) {
    w.U64(device);
    w.U64(seq);
  }
  for (int k = 0; k < 3; ++k) {
    w.U32(static_cast<std::uint32_t>(record.counts[k]));
    w.U64(record.hashes[k]);
  }
  w.U64(record.archiveBytes);
  w.U64(record.archivedEntries);
  w.U64(record.boot);
  for (std::uint64_t identity : record.identities) w.U64(identity);
  // The writer started after the magic, so its count is 4 short of the offset in the slot.
  const std::size_t end = 4 + w.at();
  EncodeFixed32(slot.data() + end, static_cast<std::int32_t>(Crc32(slot.data(), end)));
  return slot;
}

std::optional<ViewRecord> DecodeSlot(const unsigned char* slot) {
  if (!std::equal(std::begin(kMagic), std::end(kMagic), slot)) return std::nullopt;
  SlotReader r(slot + 4);
  ViewRecord record;
  const std::uint32_t version = r.U32();
  if (version < 1 || version > kVersion) return std::nullopt;
  record.generation = r.U64();
  record.device = r.U64();
  record.kindsBehind = r.U32();
  const std::uint32_t logs = r.U32();
  // Checked before the loop because the CRC is not verified yet: a damaged count would otherwise
  // drive the reader past the slot.
  if (logs > kViewMaxLogs) return std::nullopt;
  for (std::uint32_t i = 0; i < logs; ++i) {
    // Taken before the assignment below, which evaluates its right side first and would read SEQ
    // as DEVICE.
    const std::uint64_t device = r.U64();
    record.newest[device] = r.U64();
  }
  for (int k = 0; k < 3; ++k) {
    record.counts[k] = static_cast<std::int32_t>(r.U32());
    record.hashes[k] = r.U64();
  }
  record.archiveBytes = r.U64();
  record.archivedEntries = r.U64();
  // A version 1 slot leaves boot at 0, which BootOf never returns, so ReadViewRecord marks its
  // kinds behind.
  if (version >= 2) record.boot = r.U64();
  if (version >= 3) {
    for (std::uint64_t& identity : record.identities) identity = r.U64();
  }
  // The CRC follows the last field this version has: with no logs it is at 84 in version 1, 92 in
  // version 2 and 116 from version 3.
  const std::size_t end = 4 + r.at();
  if (static_cast<std::uint32_t>(DecodeFixed32(slot + end)) != Crc32(slot, end)) {
    return std::nullopt;
  }
  // Its hashes are of another function: no file would match them, and every kind would be
  // diffed as another program's change. It vouches for nothing; the files are rebuilt.
  if (version == 3) record.kindsBehind |= kAllKindBits;
  return record;
}

const std::string& DevicePath(const EventStore& store, const char* name) {
  return KeptDataFilePath(store, name);
}

std::string FolderIdentityOf(const EventStore& store) {
  return store.files().FolderIdentity(store.dataFolder);
}

// The DEVICE that tovikka.device gives for this folder here; 0 when none fits.
std::uint64_t ReadDevice(const EventStore& store, const std::string& identity) {
  auto file = store.files().OpenBinary(DevicePath(store, kDeviceFile), FileAccess::kReadExisting);
  if (file == nullptr) return 0;
  // The whole line must fit in 256 bytes: 16 of DEVICE, a tab, at most 238 of identity and the LF.
  // Without an LF in that range nothing fits.
  std::string text(256, '\0');
  file->Seek(0);
  text.resize(file->Read(text.data(), text.size()));
  file->Close();
  const std::size_t tab = text.find('\t');
  const std::size_t lf = text.find('\n');
  if (tab != 16 || lf == std::string::npos || text.substr(tab + 1, lf - tab - 1) != identity) {
    return 0;
  }
  // ParseRef takes an event reference, so a dummy SEQ completes the text; only the device part is
  // used.
  const std::optional<EventRef> ref = ParseRef(text.substr(0, 16) + ":1");
  return ref ? ref->device : 0;
}

}  // namespace

std::optional<ViewRecord> ReadViewRecord(const EventStore& store) {
  auto file = store.files().OpenBinary(DevicePath(store, kViewFile), FileAccess::kReadExisting);
  if (file == nullptr) return std::nullopt;
  std::array<unsigned char, 2 * kViewSlotBytes> bytes{};
  file->Seek(0);
  const std::size_t got = file->Read(bytes.data(), bytes.size());
  file->Close();
  std::optional<ViewRecord> best;
  for (std::size_t slot = 0; slot < 2; ++slot) {
    // A short file can still give its first slot; a partly read slot is not decoded.
    if (got < (slot + 1) * kViewSlotBytes) break;
    std::optional<ViewRecord> record = DecodeSlot(bytes.data() + slot * kViewSlotBytes);
    if (record && (!best || record->generation > best->generation)) best = std::move(record);
  }
  if (best && best->boot != BootOf(store)) best->kindsBehind |= kAllKindBits;
  return best;
}

// The generation passed in is overwritten. `previous` must be the newest record, or the write
// could land on the slot that holds it.
ViewRecord WriteViewRecord(EventStore& store, ViewRecord record,
                           const std::optional<ViewRecord>& previous) {
  record.generation = previous ? previous->generation + 1 : 1;
  const std::array<unsigned char, kViewSlotBytes> slot = EncodeSlot(record);
  auto file = store.files().OpenBinary(DevicePath(store, kViewFile), FileAccess::kWrite);
  // Generation 1 goes to offset 512, 2 to offset 0, 3 to 512 again, so the slot of the previous
  // generation stays untouched.
  file->Seek(static_cast<std::int64_t>((record.generation % 2) * kViewSlotBytes));
  file->Write(slot.data(), slot.size());
  // The first record of this DEVICE is flushed, its name too: without one, a view rebuilt
  // after a power cut could not tell how much of the archive it wrote. Later ones need not be
  // (a reboot rebuilds from the events, the record before them at hand).
  if (!previous || previous->device != record.device) {
    file->Sync();
    file->Close();
    store.files().SyncFolder(store.dataFolder);
    return record;
  }
  file->Close();
  return record;
}

std::uint64_t BootOf(const EventStore& store) {
  const std::string& id = store.files().BootId();
  const std::uint64_t hash =
      Hash64(kHash64Start, reinterpret_cast<const unsigned char*>(id.data()), id.size());
  return hash == 0 ? 1 : hash;  // 0 is a record of no boot
}

std::uint64_t KindFilesHash(const EventStore& store, EventKind kind) {
  return HashOfFiles(KindFilesOf(store, kind));
}

std::uint64_t KindFilesIdentity(const EventStore& store, EventKind kind) {
  const KindFacts& facts = FactsOf(kind);
  std::uint64_t identity = kHash64Start;
  // Each hash starts from the one before, so the result depends on the order of the files as well
  // as on their identities.
  for (int i = 0; i < facts.fileCount; ++i) {
    const std::uint64_t file = store.files().FileIdentity(KeptDataFilePath(store, facts.files[i]));
    if (file == 0) return 0;
    unsigned char bytes[8];
    // Split by shifts, so the hash does not depend on the byte order of the machine.
    for (int b = 0; b < 8; ++b) bytes[b] = static_cast<unsigned char>(file >> (8 * b));
    identity = Hash64(identity, bytes, sizeof bytes);
  }
  // 0 is kept for an identity that cannot be told.
  return identity == 0 ? 1 : identity;
}

std::uint64_t ExistingDeviceOfFolder(const EventStore& store) {
  return ReadDevice(store, FolderIdentityOf(store));
}

std::uint64_t DeviceOfFolder(EventStore& store) {
  const std::string identity = FolderIdentityOf(store);
  if (const std::uint64_t device = ReadDevice(store, identity)) return device;
  std::random_device random;
  std::uint64_t device = 0;
  // 0 means no DEVICE to the readers, so it is drawn again.
  while (device == 0) {
    device = static_cast<std::uint64_t>(random()) << 32 | random();
  }
  const std::string text = DeviceText(device) + "\t" + identity + "\n";
  const std::string path = DevicePath(store, kDeviceFile);
  // The new line is appended, and ReadDevice looks at the first line only, so an old one must be
  // gone first.
  store.files().Delete(path);
  auto file = store.files().OpenAppend(path, FileAccess::kWrite);
  file->Append(text.data(), text.size());
  // Lost in a power cut, it would give the folder a new DEVICE and its log a twin.
  file->Sync();
  file->Close();
  store.files().SyncFolder(store.dataFolder);
  return device;
}

}  // namespace tovikka
