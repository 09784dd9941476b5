/*
 * Encodes each row's sort values as a fixed number of unsigned 64-bit words and sorts row numbers
 * by them with a byte-wise radix sort. Add appends a row's words, leaving a placeholder for each
 * text; Finish replaces the placeholders with ranks, and StableOrder may run only once the words
 * are complete. Clear makes the object ready for a new set of rows with the same columns. The
 * large buffers are passed on from one object to the next on the same thread.
 */
#include "engine/sql/sort_keys.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "platform/rtl/collator.h"

namespace krb {

namespace {

// One past the largest one-number value: DESC maps n to kReversed - n.
constexpr std::uint64_t kReversed = (std::uint64_t{1} << 32) + 1;
// Flipping the sign bit makes unsigned order follow signed order: the smallest value becomes 0, -1
// becomes 2^63 - 1 and 0 becomes 2^63.
constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;

template <typename T>
bool ReadInt(const TKRBSortKeys::Value& value, std::int64_t& out) {
  T v = 0;
  // Missing or short data is refused before the copy; memcpy also spares the bytes from having to
  // be aligned.
  if (value.Data == nullptr || value.Size < static_cast<std::int32_t>(sizeof v)) return false;
  std::memcpy(&v, value.Data, sizeof v);
  out = v;
  return true;
}

// The buffers of this thread's last sort keys, spared (emptied) for the next: a sorted result
// does not fault in fresh memory for its numbers every time. Only up to kMostSpared bytes are
// spared.
struct TKRBSpareSortBuffers {
  static constexpr std::size_t kMostSpared = std::size_t{16} << 20;
  std::vector<std::uint64_t> Words;
  std::vector<std::uint32_t> Order;
  std::vector<std::uint32_t> Next;

  // A swap, so the spare is left with the caller's buffers. A second object made while the first
  // still lives finds no room here and allocates its own.
  void HandTo(std::vector<std::uint64_t>& words, std::vector<std::uint32_t>& order, std::vector<std::uint32_t>& next) {
    words.swap(Words);
    order.swap(Order);
    next.swap(Next);
  }
  void TakeFrom(std::vector<std::uint64_t>& words, std::vector<std::uint32_t>& order,
                std::vector<std::uint32_t>& next) {
    const std::size_t bytes = words.capacity() * sizeof(std::uint64_t) +
                              (order.capacity() + next.capacity()) * sizeof(std::uint32_t);
    // Room is measured by capacity, not by use. Buffers already held are kept, and those of the
    // later object are simply freed with it.
    if (bytes > kMostSpared || Words.capacity() + Order.capacity() + Next.capacity() > 0) return;
    // Add counts from the size of words_, so the next owner must get the buffers empty; clearing
    // keeps their capacity.
    words.clear();
    order.clear();
    next.clear();
    HandTo(words, order, next);
  }
};

// Fixed and variable texts both order up to their terminator by the collation, as an index does.
bool IsText(TKRBBaseFieldType type) { return type == bftString || type == bftFixedChar; }

TKRBSpareSortBuffers& SpareSortBuffers() {
  thread_local TKRBSpareSortBuffers spare;
  return spare;
}

}  // namespace

// A text column needs a declared size because Add measures each text against it.
bool TKRBSortKeys::TakesColumn(TKRBBaseFieldType type, std::int32_t size) {
  switch (type) {
    case bftSmallInt:
    case bftInteger:
    case bftInt64:
    case bftDate:
    case bftTime: return true;
    case bftFixedChar:
    case bftString: return size > 0;
    default: return false;
  }
}

TKRBSortKeys::TKRBSortKeys(std::vector<Column> columns, std::size_t expected_rows) : columns_(std::move(columns)) {
  SpareSortBuffers().HandTo(words_, order_, next_);
  for (const Column& column : columns_) {
    // The width so far is where this column starts. Columns Integer, LargeInt and String start at
    // words 0, 1 and 3 of a row 4 words wide.
    word_of_column_.push_back(width_);
    width_ += column.BaseType == bftInt64 ? 2 : 1;
    if (IsText(column.BaseType)) {
      text_list_of_column_.push_back(static_cast<std::int32_t>(text_refs_.size()));
      text_refs_.emplace_back().reserve(expected_rows);
    } else {
      text_list_of_column_.push_back(-1);
    }
  }
  words_.reserve(expected_rows * width_);
}

TKRBSortKeys::~TKRBSortKeys() { SpareSortBuffers().TakeFrom(words_, order_, next_); }

bool TKRBSortKeys::Add(std::span<const Value> values) {
  // The row limit holds because order_ stores row numbers in 32 bits.
  if (finished_ || values.size() != columns_.size() || rows_ >= UINT32_MAX) return false;
  const std::size_t first_word = words_.size();
  const std::size_t text_bytes = texts_.size();
  std::size_t texts_added = 0;
  // Restores the state before this row. Only the first texts_added text columns have received an
  // entry, so the walk stops after removing that many; popping every list would take entries of
  // earlier rows.
  auto undo = [&] {
    words_.resize(first_word);
    texts_.resize(text_bytes);
    for (std::size_t c = 0, list = 0; c < columns_.size() && list < texts_added; ++c)
      if (text_list_of_column_[c] >= 0) {
        text_refs_[static_cast<std::size_t>(text_list_of_column_[c])].pop_back();
        ++list;
      }
    return false;
  };
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    const Column& column = columns_[c];
    const Value& value = values[c];
    // A NULL is accepted whatever type it carries.
    if (!value.Null && value.Type != column.BaseType) return undo();
    if (IsText(column.BaseType)) {
      TextRef ref;
      if (!value.Null) {
        const std::size_t length =
            value.Data == nullptr ? 0 : strnlen(reinterpret_cast<const char*>(value.Data), static_cast<std::size_t>(value.Size));
        if (length > static_cast<std::size_t>(column.Size)) return undo();
        // An offset is kept instead of a pointer, since texts_ may move as it grows.
        ref = TextRef{texts_.size(), static_cast<std::uint32_t>(length), false};
        texts_.insert(texts_.end(), value.Data, value.Data + length);
      }
      text_refs_[static_cast<std::size_t>(text_list_of_column_[c])].push_back(ref);
      ++texts_added;
      words_.push_back(0);  // the rank comes with Finish
      continue;
    }
    std::int64_t v = 0;
    if (!value.Null) {
      const bool read = column.BaseType == bftSmallInt ? ReadInt<std::int16_t>(value, v)
                        : column.BaseType == bftInt64  ? ReadInt<std::int64_t>(value, v)
                                                       : ReadInt<std::int32_t>(value, v);
      if (!read) return undo();
    }
    if (column.BaseType == bftInt64) {
      // A 64-bit value can use every bit pattern, which leaves none for NULL, hence the class
      // word. Descending, 5 gives class 0 and 2^63 - 6, and 7 gives class 0 and 2^63 - 8, so 7
      // comes first; NULL has class 1 and follows both.
      const std::uint64_t present = value.Null ? 0 : 1;
      const std::uint64_t number = value.Null ? 0 : static_cast<std::uint64_t>(v) ^ kSignBit;
      words_.push_back(column.Descending ? 1 - present : present);
      words_.push_back(column.Descending && !value.Null ? ~number : number);
      continue;
    }
    // The sum is made in 64 bits and cannot overflow. The value 0 gives 2147483649, or 2147483648
    // when descending, while a descending NULL gives 4294967297 and comes last.
    const std::uint64_t number = value.Null ? 0 : static_cast<std::uint64_t>(v + (std::int64_t{1} << 31)) + 1;
    words_.push_back(column.Descending ? kReversed - number : number);
  }
  ++rows_;
  return true;
}

void TKRBSortKeys::DropLast() {
  // With a text column nothing is dropped, as removing the words alone would leave the text lists
  // one entry too long.
  if (finished_ || rows_ == 0 || !NumbersKnownAtAdd()) return;
  --rows_;
  words_.resize(rows_ * width_);
}

// Also lifts the mark set by Finish, so rows can be added again.
void TKRBSortKeys::Clear() {
  rows_ = 0;
  finished_ = false;
  words_.clear();
  texts_.clear();
  for (std::vector<TextRef>& refs : text_refs_) refs.clear();
}

void TKRBSortKeys::Finish() {
  if (finished_) return;
  finished_ = true;
  for (std::size_t c = 0; c < columns_.size(); ++c)
    if (text_list_of_column_[c] >= 0) RankTexts(c);
  // Must wait until every text column is ranked, since ranking reads its texts from here.
  texts_.clear();
  // The lists are emptied but stay in place, so NumbersKnownAtAdd keeps its answer.
  for (std::vector<TextRef>& refs : text_refs_) refs.clear();
}

// The number of each row's text of column `c`: 1 + its rank by the column's collation.
void TKRBSortKeys::RankTexts(std::size_t c) {
  const std::vector<TextRef>& refs = text_refs_[static_cast<std::size_t>(text_list_of_column_[c])];
  auto text = [&](const TextRef& ref) { return std::string_view(texts_.data() + ref.Offset, ref.Length); };
  std::unordered_map<std::string_view, std::uint32_t> ids;
  std::vector<std::string_view> distinct;
  std::vector<std::uint32_t> row_ids(rows_, 0);
  for (std::size_t row = 0; row < rows_; ++row) {
    if (refs[row].Null) continue;
    // The candidate id is used only if the text is new; otherwise the id given earlier comes back.
    const auto found = ids.emplace(text(refs[row]), static_cast<std::uint32_t>(distinct.size()));
    if (found.second) distinct.push_back(text(refs[row]));
    row_ids[row] = found.first->second;
  }
  std::vector<std::uint32_t> by_text(distinct.size());
  std::iota(by_text.begin(), by_text.end(), std::uint32_t{0});
  const bool no_case = columns_[c].NoCase;
  std::sort(by_text.begin(), by_text.end(), [&](std::uint32_t a, std::uint32_t b) {
    return rtl::CompareText(distinct[a], distinct[b], no_case) < 0;
  });
  std::vector<std::uint64_t> number_of_id(distinct.size());
  std::uint64_t rank = 1;
  for (std::size_t i = 0; i < by_text.size(); ++i) {
    if (i > 0 && rtl::CompareText(distinct[by_text[i - 1]], distinct[by_text[i]], no_case) != 0) ++rank;
    number_of_id[by_text[i]] = rank;
  }
  const std::size_t word = word_of_column_[c];
  const bool descending = columns_[c].Descending;
  for (std::size_t row = 0; row < rows_; ++row) {
    const std::uint64_t number = refs[row].Null ? 0 : number_of_id[row_ids[row]];
    words_[row * width_ + word] = descending ? kReversed - number : number;
  }
}

// Least significant number and byte first, each pass stable; a byte all rows share takes no pass.
std::span<const std::uint32_t> TKRBSortKeys::StableOrder() {
  order_.resize(rows_);
  std::iota(order_.begin(), order_.end(), std::uint32_t{0});
  if (rows_ < 2) return order_;
  next_.resize(rows_);
  for (std::size_t word = width_; word-- > 0;) {
    std::uint64_t all = ~std::uint64_t{0};
    std::uint64_t any = 0;
    for (std::size_t row = 0; row < rows_; ++row) {
      all &= words_[row * width_ + word];
      any |= words_[row * width_ + word];
    }
    // Has a bit set where rows differ. For the words 5 and 7 this is 5 ^ 7 = 2, so only the lowest
    // byte takes a pass.
    const std::uint64_t varying = all ^ any;
    for (unsigned shift = 0; shift < 64; shift += 8) {
      if (((varying >> shift) & 0xFF) == 0) continue;
      std::array<std::uint32_t, 256> start{};
      for (std::size_t row = 0; row < rows_; ++row) ++start[(words_[row * width_ + word] >> shift) & 0xFF];
      std::uint32_t sum = 0;
      // Turns counts into start positions: counts 2, 0, 3 become 0, 2, 2.
      for (std::uint32_t& s : start) sum += std::exchange(s, sum);
      // Rows are taken in the order of the previous pass, which keeps ties as the less significant
      // bytes left them.
      for (std::uint32_t row : order_) next_[start[(words_[row * width_ + word] >> shift) & 0xFF]++] = row;
      // The newest order is thus in order_ again, where the next pass and the returned span read
      // it.
      order_.swap(next_);
    }
  }
  return order_;
}

}  // namespace krb
