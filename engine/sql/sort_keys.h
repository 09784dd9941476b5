// The sort values of a sorted result's rows, turned into unsigned numbers whose order is the
// order a sort index over the same columns gives: NULL first, integers, dates and times of the
// column's own type by value, texts that fit their column by the collation (case-insensitively
// for NOCASE, texts the collation holds equal sharing one number), each reversed for DESC. A
// result sorted by these numbers needs no sort index and compares no texts per row pair.
//
// The numbers of one row (Words): one per sort column, two for a 64-bit integer column.
//   SmallInt, Integer, Date, Time  0 for NULL, else the value + 2^31 + 1 (1 .. 2^32)
//   LargeInt                       a class (0 NULL, 1 a value), then the value with its sign bit
//                                  flipped
//   String                         0 for NULL, else 1 + the text's rank among the column's
//                                  distinct texts (known once all rows are in: Finish)
// DESC takes 2^32 + 1 - n for a one-number column, 1 - class and ~value for LargeInt: NULL then
// comes after the values, as in a descending index.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/foundation/field_types.h"

namespace krb {

class TKRBSortKeys {
 public:
  struct Column {
    TKRBBaseFieldType BaseType = bftUnknown;
    std::int32_t Size = 0;  // the declared size of a text column
    bool Descending = false;
    bool NoCase = false;
  };
  // One sort value as its bytes in the storage form of its type.
  struct Value {
    const unsigned char* Data = nullptr;
    std::int32_t Size = 0;
    std::uint8_t Type = 0;
    bool Null = true;
  };

  // Whether a sort column of this type and size is taken.
  static bool TakesColumn(TKRBBaseFieldType type, std::int32_t size);

  // Room is made for `expected_rows` at once.
  TKRBSortKeys(std::vector<Column> columns, std::size_t expected_rows);
  ~TKRBSortKeys();
  TKRBSortKeys(const TKRBSortKeys&) = delete;
  TKRBSortKeys& operator=(const TKRBSortKeys&) = delete;

  // Adds the next row's sort values, one per column; false, and nothing added, when a value
  // cannot be ordered here (a value of another type than its column's, a text longer than its
  // column) or the rows cannot be numbered in 32 bits.
  bool Add(std::span<const Value> values);
  std::size_t Rows() const { return rows_; }
  // Without a text column every number is known as its row is added: Words of a row can be
  // compared before Finish, and the row added last can be dropped again (DropLast).
  bool NumbersKnownAtAdd() const { return text_refs_.empty(); }
  void DropLast();
  // Drops every row, keeping the room they took.
  void Clear();
  // Ranks the texts; after it the numbers are complete and no row is added.
  void Finish();
  // The numbers of each row (after Finish, or NumbersKnownAtAdd), Width() of them.
  std::size_t Width() const { return width_; }
  const std::uint64_t* Words(std::size_t row) const { return &words_[row * width_]; }
  // The rows (numbered as added) in order, rows of equal values in the order they were added
  // (after Finish; valid while the keys live).
  std::span<const std::uint32_t> StableOrder();

 private:
  // Where a text of a text column lies in texts_.
  struct TextRef {
    std::uint64_t Offset = 0;
    std::uint32_t Length = 0;
    bool Null = true;
  };
  void RankTexts(std::size_t c);

  std::vector<Column> columns_;
  // The first number of each column within a row.
  std::vector<std::size_t> word_of_column_;
  // For each text column the index of its list in text_refs_, else -1.
  std::vector<std::int32_t> text_list_of_column_;
  std::size_t width_ = 0;
  std::size_t rows_ = 0;
  bool finished_ = false;
  std::vector<std::uint64_t> words_;
  // The order and the room a radix pass writes into.
  std::vector<std::uint32_t> order_;
  std::vector<std::uint32_t> next_;
  std::vector<std::vector<TextRef>> text_refs_;
  std::vector<char> texts_;
};

}  // namespace krb
