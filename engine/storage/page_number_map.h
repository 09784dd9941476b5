// A map from page numbers to values for the page cache's indexes (the shared cache and each
// session's dirty pages). It is taken on every page a storage hands out, so it is kept flat:
// open addressing with linear probing in one array of a power-of-two size, at most half full,
// with a multiplicative hash -- a lookup costs a multiplication and mostly one cache line,
// where a node-based map costs a division and a node of its own. Removal shifts the entries of
// the probe run back, so no tombstones accumulate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace krb {

template <typename Value>
class TKRBPageNumberMap {
 public:
  Value* Find(std::int32_t key) {
    if (size_ == 0) return nullptr;
    for (std::size_t i = Home(key);; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (!s.Used) return nullptr;
      if (s.Key == key) return &s.Val;
    }
  }
  const Value* Find(std::int32_t key) const { return const_cast<TKRBPageNumberMap*>(this)->Find(key); }
  bool Contains(std::int32_t key) const { return Find(key) != nullptr; }

  // Inserts the key or replaces its value.
  void Set(std::int32_t key, Value value) {
    if ((size_ + 1) * 2 > slots_.size()) Grow();
    for (std::size_t i = Home(key);; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (!s.Used) {
        s = Slot{key, true, std::move(value)};
        ++size_;
        return;
      }
      if (s.Key == key) {
        s.Val = std::move(value);
        return;
      }
    }
  }

  // Answers whether the key was there.
  bool Erase(std::int32_t key) {
    if (size_ == 0) return false;
    std::size_t hole = Home(key);
    for (;; hole = (hole + 1) & mask_) {
      if (!slots_[hole].Used) return false;
      if (slots_[hole].Key == key) break;
    }
    // Entries after the hole whose home lies at or before it move back into it.
    for (std::size_t j = (hole + 1) & mask_; slots_[j].Used; j = (j + 1) & mask_) {
      const std::size_t home = Home(slots_[j].Key);
      const bool stays = hole < j ? (home > hole && home <= j) : (home > hole || home <= j);
      if (stays) continue;
      slots_[hole] = std::move(slots_[j]);
      hole = j;
    }
    slots_[hole].Used = false;
    slots_[hole].Val = Value();
    --size_;
    return true;
  }

  std::size_t Size() const { return size_; }
  void Clear() {
    for (Slot& s : slots_) s = Slot{};
    size_ = 0;
  }

 private:
  struct Slot {
    std::int32_t Key = 0;
    bool Used = false;
    Value Val{};
  };

  std::size_t Home(std::int32_t key) const {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(key)) *
                                     0x9E3779B97F4A7C15ULL) >> shift_);
  }
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    const std::size_t capacity = old.empty() ? 16 : old.size() * 2;
    slots_.assign(capacity, Slot{});
    mask_ = capacity - 1;
    shift_ = 64;
    for (std::size_t c = capacity; c > 1; c >>= 1) --shift_;
    size_ = 0;
    for (Slot& s : old)
      if (s.Used) Set(s.Key, std::move(s.Val));
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
  std::size_t mask_ = 0;
  int shift_ = 64;
};

}  // namespace krb
