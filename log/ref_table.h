// Tables keyed by the numbers that a data folder hands out in order: the SEQs of each log
// (dense from 1, gaps rare) and the handles of memory's entries (a counter). A value sits in a
// vector indexed by its key, so a lookup or an insert is an index instead of a hash map's node
// and its cache miss; a key far beyond the others (a huge SEQ, an imported entry's old: id, the
// handles of a long-lived program's later loads) goes to a hash map instead, so that no key can
// make the vector large while it holds little.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <unordered_map>
#include <utility>
#include <vector>

#include "log/event_line.h"

namespace tovikka {

// Values by a number. `Value{}` stands for "none": it is never stored.
template <typename Value>
class DenseTable {
 public:
  // The value of `key`; nullptr when there is none.
  const Value* Find(std::uint64_t key) const {
    if (key < dense_.size()) return dense_[key] == Value{} ? nullptr : &dense_[key];
    const auto it = sparse_.find(key);
    return it == sparse_.end() ? nullptr : &it->second;
  }
  // Sets the value of `key` (not Value{}).
  void Set(std::uint64_t key, const Value& value) {
    if (key >= dense_.size() && Fits(key)) Grow(key);
    if (key < dense_.size()) {
      if (dense_[key] == Value{}) ++denseCount_;
      dense_[key] = value;
    } else {
      sparse_[key] = value;
    }
  }
  void Erase(std::uint64_t key) {
    if (key >= dense_.size()) {
      sparse_.erase(key);
    } else if (dense_[key] != Value{}) {
      dense_[key] = Value{};
      --denseCount_;
    }
  }
  std::size_t Size() const { return denseCount_ + sparse_.size(); }

 private:
  // Keys below twice the number of values held, plus a start, go to the vector: when it grows,
  // at least one slot in two past the start holds a value, whatever keys were given.
  // The start is more than the lines of an import of full lists (2000 entries of each kind and
  // the feeds' ends), so that the records after one are dense in a table of records alone.
  static constexpr std::uint64_t kFreeSlots = 16384;
  bool Fits(std::uint64_t key) const { return key < kFreeSlots + 2 * Size(); }

  // Grows the vector over `key` (which Fits), by half its size at least, so that a run of
  // growing keys moves it a few times only.
  void Grow(std::uint64_t key) {
    const std::uint64_t from = dense_.size();
    const std::uint64_t to = std::min<std::uint64_t>(std::max<std::uint64_t>(key + 1, from * 3 / 2),
                                                     kFreeSlots + 2 * Size());
    dense_.resize(static_cast<std::size_t>(to));
    // A key that the vector now covers must be found there: it moves from the map.
    if (sparse_.empty()) return;
    if (sparse_.size() < to - from) {
      for (auto it = sparse_.begin(); it != sparse_.end();) {
        it = it->first < to ? MoveToDense(it) : std::next(it);
      }
    } else {
      for (std::uint64_t k = from; k < to; ++k) {
        const auto it = sparse_.find(k);
        if (it != sparse_.end()) MoveToDense(it);
      }
    }
  }
  using Sparse = std::unordered_map<std::uint64_t, Value>;
  typename Sparse::iterator MoveToDense(typename Sparse::iterator it) {
    dense_[static_cast<std::size_t>(it->first)] = it->second;
    ++denseCount_;
    return sparse_.erase(it);
  }

  std::vector<Value> dense_;
  std::size_t denseCount_ = 0;
  Sparse sparse_;
};

// Values by an event's or an entry's id: a DenseTable by SEQ for each log, the last one used
// remembered (a data folder has few logs, and a run of lookups mostly names one).
template <typename Value>
class RefTable {
 public:
  const Value* Find(const EventRef& ref) const {
    const DenseTable<Value>* log = LogOf(ref.device);
    return log == nullptr ? nullptr : log->Find(ref.seq);
  }
  bool Contains(const EventRef& ref) const { return Find(ref) != nullptr; }
  // The value of `ref`; Value{} when there is none.
  Value At(const EventRef& ref) const {
    const Value* value = Find(ref);
    return value == nullptr ? Value{} : *value;
  }
  void Set(const EventRef& ref, const Value& value) { MakeLog(ref.device).Set(ref.seq, value); }
  void Erase(const EventRef& ref) {
    if (const DenseTable<Value>* log = LogOf(ref.device)) {
      const_cast<DenseTable<Value>*>(log)->Erase(ref.seq);
    }
  }

 private:
  const DenseTable<Value>* LogOf(std::uint64_t device) const {
    if (last_ < logs_.size() && logs_[last_].first == device) return &logs_[last_].second;
    for (std::size_t i = 0; i < logs_.size(); ++i) {
      if (logs_[i].first == device) {
        last_ = i;
        return &logs_[i].second;
      }
    }
    return nullptr;
  }
  DenseTable<Value>& MakeLog(std::uint64_t device) {
    if (const DenseTable<Value>* log = LogOf(device)) return *const_cast<DenseTable<Value>*>(log);
    last_ = logs_.size();
    return logs_.emplace_back(device, DenseTable<Value>{}).second;
  }

  std::vector<std::pair<std::uint64_t, DenseTable<Value>>> logs_;
  mutable std::size_t last_ = 0;
};

}  // namespace tovikka
