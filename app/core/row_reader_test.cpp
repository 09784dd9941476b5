#include "app/core/row_reader.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kw {
namespace {

TEST(RowReaderTest, CellsReadTextsWithoutTrailingBlanksAndBadNumbersAsZero) {
  const TSqlRow row{"Müller    ", "  42 ", "", "x7", "12,50", "1.5"};
  EXPECT_EQ(cells::Text(row, 0), "Müller");
  EXPECT_EQ(cells::Text(row, 1), "  42");
  EXPECT_EQ(cells::Int(row, 1), 42);
  EXPECT_EQ(cells::Int(row, 2), 0);  // NULL
  EXPECT_EQ(cells::Int(row, 3), 0);
  EXPECT_FLOAT_EQ(cells::Float(row, 4), 12.5f);
  EXPECT_FLOAT_EQ(cells::Float(row, 5), 0.0f);  // the decimal separator is the comma
  EXPECT_THROW(cells::Text(row, 6), std::out_of_range);
}

TEST(RowReaderTest, ReadsEachColumnByItsNameOrAlias) {
  constexpr TColumnList kColumns("NAME,VORNAME ,\n  ORT, max (ID) as LETZTE, STANDGELD");
  EXPECT_EQ(kColumns.Select("ADRESSE where ID = :id"),
            "select NAME,VORNAME ,\n  ORT, max (ID) as LETZTE, STANDGELD from ADRESSE where ID = :id");
  const TSqlRow r{"Groß ", "Jörg", "Bad Kötzting   ", "17", "3,25"};
  const TRowReader row(kColumns, r);
  EXPECT_EQ(row.Text("ORT"), "Bad Kötzting");
  EXPECT_EQ(row.Raw("NAME"), "Groß ");
  EXPECT_EQ(row.Text("VORNAME"), "Jörg");
  EXPECT_EQ(row.Int("LETZTE"), 17);
  EXPECT_FLOAT_EQ(row.Float("STANDGELD"), 3.25f);
  // A name that is only part of a listed one, or not listed at all, is the caller's fault.
  EXPECT_THROW(row.Text("NAM"), std::logic_error);
  EXPECT_THROW(row.Text("ID"), std::logic_error);
}

}  // namespace
}  // namespace kw
