#pragma once
// A dynamic array whose used elements run from 1 to Count(). Element 0 exists
// as soon as the array has been sized and is never used, so the array's upper
// bound and its count are one and the same number: sizing the array is the
// only way to change the count.
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace zurozi {

template <class T, class Index>
class OneBasedArray {
 public:
  static constexpr Index MaxCount = std::numeric_limits<Index>::max();

  // Number of used elements (the upper bound); 0 while unsized.
  Index Count() const noexcept {
    return items_.size() > 1 ? Index(items_.size() - 1) : Index(0);
  }
  bool IsEmpty() const noexcept { return Count() == 0; }
  // True for 1..Count().
  bool Contains(std::int64_t i) const noexcept { return i >= 1 && i <= Count(); }

  // Sizes the array to elements 0..n, keeping every element already there;
  // new elements are default-constructed. A negative n counts as 0.
  void Resize(Index n) {
    if (n < 0) n = 0;
    items_.resize(std::size_t(n) + 1);
  }
  // Makes room for elements up to n without sizing the array, so that
  // appending up to n elements moves nothing.
  void Reserve(Index n) {
    if (n > 0) items_.reserve(std::size_t(n) + 1);
  }
  // The storage reserved so far, element 0 included (for memory hints).
  std::span<const std::byte> ReservedBytes() const noexcept {
    return std::as_bytes(std::span<const T>(items_.data(), items_.capacity()));
  }
  // Adds one element after the last and returns it; nullptr (nothing added)
  // when the count is already at the largest value its index type holds.
  T* Append(T value = T()) {
    if (Count() == MaxCount) return nullptr;
    if (items_.empty()) items_.emplace_back();
    items_.push_back(std::move(value));
    return &items_.back();
  }

  // Element i, 1..Count() (checked in debug builds only; use Find where i
  // comes from outside).
  T& operator[](Index i) {
    Q_ASSERT(Contains(i));
    return items_[std::size_t(i)];
  }
  const T& operator[](Index i) const {
    Q_ASSERT(Contains(i));
    return items_[std::size_t(i)];
  }
  // Element i, or nullptr when i is not 1..Count().
  T* Find(std::int64_t i) noexcept { return Contains(i) ? &items_[std::size_t(i)] : nullptr; }
  const T* Find(std::int64_t i) const noexcept {
    return Contains(i) ? &items_[std::size_t(i)] : nullptr;
  }

  // The used elements 1..Count() as a contiguous range.
  std::span<T> Items() noexcept {
    return IsEmpty() ? std::span<T>() : std::span<T>(items_).subspan(1);
  }
  std::span<const T> Items() const noexcept {
    return IsEmpty() ? std::span<const T>() : std::span<const T>(items_).subspan(1);
  }
  auto begin() noexcept { return Items().begin(); }
  auto end() noexcept { return Items().end(); }
  auto begin() const noexcept { return Items().begin(); }
  auto end() const noexcept { return Items().end(); }

 private:
  std::vector<T> items_;
};

}  // namespace zurozi
