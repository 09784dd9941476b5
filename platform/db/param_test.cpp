// Parameters: finding ":name" in SQL text, typing by setter, NULL reads, lookup errors.
#include <gtest/gtest.h>

#include <functional>

#include "platform/db/names.h"
#include "platform/db/param.h"
#include "platform/db/database_error.h"

namespace db {
namespace {

std::vector<std::string> NamesOf(const TParams& params) {
  std::vector<std::string> names;
  for (int i = 0; i < params.Count(); ++i) names.push_back(params[i].Name());
  return names;
}

TEST(ParseSQL, FindsNamedParametersOutsideQuotesAndComments) {
  struct Case {
    const char* sql;
    std::vector<std::string> names;
    const char* parsed;
  };
  const Case cases[] = {
      {"SELECT * FROM AUSKOPF WHERE AUSNR >= :paausnr_von AND AUSNR <= :paausnr_bis",
       {"paausnr_von", "paausnr_bis"},
       "SELECT * FROM AUSKOPF WHERE AUSNR >= ? AND AUSNR <= ?"},
      {"WHERE NAME = ':x' AND ID=:dbid", {"dbid"}, "WHERE NAME = ':x' AND ID=?"},
      {"WHERE A = \"it's :y\" OR B=`:z`", {}, "WHERE A = \"it's :y\" OR B=`:z`"},
      {"WHERE A = 'O''Neil :n' AND B = :b", {"b"}, "WHERE A = 'O''Neil :n' AND B = ?"},
      {"SELECT 1 -- :kommentar\nFROM T WHERE X=:p", {"p"}, "SELECT 1 -- :kommentar\nFROM T WHERE X=?"},
      {"SELECT /* :a */ :b, [:c] FROM T", {"b"}, "SELECT /* :a */ ?, [:c] FROM T"},
      {"SELECT '12::30', X::Y FROM T", {}, "SELECT '12::30', X:Y FROM T"},
      {"VALUES (:a,:b);", {"a", "b"}, "VALUES (?,?);"},
      {"WHERE X=:a+1 OR Y=:B||'s' OR Z=:c.d", {"a", "B", "c"}, "WHERE X=?+1 OR Y=?||'s' OR Z=?.d"},
      {"WHERE X=:a OR Y=:A", {"a"}, "WHERE X=? OR Y=?"},
      {"WHERE Z=:'mit blank'", {"mit blank"}, "WHERE Z=?"},
      {"WHERE T = 12:30", {}, "WHERE T = 12:30"},
      {"WHERE T = : x", {}, "WHERE T = : x"},
      {"SELECT 'a\"b' FROM [T -- open", {}, "SELECT 'a\"b' FROM [T -- open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    TParams params;
    EXPECT_EQ(params.ParseSQL(c.sql, true), c.parsed);
    EXPECT_EQ(NamesOf(params), c.names);
  }
}

TEST(ParseSQL, WithoutCreateTheListStays) {
  TParams params;
  params.CreateParam(ftInteger, "alt");
  EXPECT_EQ(params.ParseSQL("X = :neu", false), "X = ?");
  EXPECT_EQ(NamesOf(params), std::vector<std::string>{"alt"});
}

TEST(Params, ParamByNameIgnoresCaseAndNamesAMissingOne) {
  TParams params("SQL_L");
  params.CreateParam(ftUnknown, "paAusnr");
  EXPECT_EQ(&params.ParamByName("PAAUSNR"), &params[0]);
  try {
    params.ParamByName("panr");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "SQL_L: Parameter 'panr' not found");
  }
}

// Names compare in ASCII letters' case alone: every pair of bytes, the letters' neighbours that
// differ from them by the case bit ('@' and '`', '[' and '{') and bytes above 127 included.
TEST(Params, NamesMatchWithoutRegardToTheCaseOfASCIILettersOnly) {
  const auto upper = [](int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
  for (int x = 0; x < 256; ++x) {
    for (int y = 0; y < 256; ++y) {
      const std::string a(1, static_cast<char>(x)), b(1, static_cast<char>(y));
      ASSERT_EQ(SameName(a, b), upper(x) == upper(y)) << x << " " << y;
    }
  }
  EXPECT_TRUE(SameName("paAusnr_Von", "PAAUSNR_von"));
  EXPECT_FALSE(SameName("paAusnr", "paAusn"));
  EXPECT_FALSE(SameName("pa@", "pa`"));
}

TEST(Params, SettersFixTheTypeAndNullReadsAsZero) {
  TParam p("x");
  EXPECT_TRUE(p.IsNull());
  EXPECT_FALSE(p.Bound());
  EXPECT_EQ(p.AsString(), "");
  EXPECT_EQ(p.AsInteger(), 0);
  EXPECT_EQ(p.AsFloat(), 0.0);
  EXPECT_FALSE(p.AsBoolean());
  p.SetAsFloat(2.5);
  EXPECT_EQ(p.DataType(), ftFloat);
  EXPECT_TRUE(p.Bound());
  EXPECT_EQ(p.AsString(), "2,5");
  p.SetAsString("2,5");
  EXPECT_EQ(p.DataType(), ftString);
  EXPECT_EQ(p.AsFloat(), 2.5);
  p.SetAsInteger(7);
  EXPECT_EQ(p.DataType(), ftInteger);
  EXPECT_EQ(p.AsString(), "7");
  p.SetAsBoolean(true);
  EXPECT_EQ(p.AsString(), "True");
  p.SetAsDateTime(45657.5);
  EXPECT_EQ(p.AsString(), "31.12.2024 12:00:00");
  p.Clear();
  EXPECT_TRUE(p.IsNull());
  EXPECT_TRUE(p.Bound());
  p.SetAsString("Grüße €");
  EXPECT_EQ(p.AsCp1252(), "Gr\xFC\xDF" "e \x80");

  TParam untyped("y");
  untyped.SetValue(Variant(std::int64_t{5}));
  EXPECT_EQ(untyped.DataType(), ftLargeint);
  TParam typed("z", ftString);
  typed.SetValue(Variant(5));
  EXPECT_EQ(typed.DataType(), ftString);
  EXPECT_EQ(typed.AsString(), "5");
}

TEST(Params, ANumberSetOverAnyValueHoldsThatNumberAlone) {
  TParam p("x");
  const std::function<void()> values_before[] = {
      [&p] { p.SetAsString("Grüße"); },
      [&p] { p.SetAsBlob(std::string("\x01\x02", 2)); },
      [&p] { p.SetAsInteger(3); },
  };
  for (const auto& before : values_before) {
    before();
    p.SetAsInteger(7);
    EXPECT_EQ(p.DataType(), ftInteger);
    EXPECT_TRUE(p.Value() == Variant(7));
    EXPECT_EQ(p.AsString(), "7");
    before();
    p.SetAsLargeInt(std::int64_t{1} << 40);
    EXPECT_EQ(p.DataType(), ftLargeint);
    EXPECT_TRUE(p.Value() == Variant(std::int64_t{1} << 40));
    before();
    p.SetAsSmallInt(-5);
    EXPECT_EQ(p.DataType(), ftSmallint);
    EXPECT_TRUE(p.Value() == Variant::OfType(varSmallint, -5));
    before();
    p.SetAsFloat(0.25);
    EXPECT_EQ(p.DataType(), ftFloat);
    EXPECT_TRUE(p.Value() == Variant(0.25));
    EXPECT_EQ(p.AsString(), "0,25");
  }
}

TEST(Params, AssignValuesCarriesValuesByName) {
  TParams old_params;
  old_params.CreateParam(ftUnknown, "a").SetAsInteger(1);
  old_params.CreateParam(ftUnknown, "gone").SetAsString("x");
  TParams fresh;
  fresh.ParseSQL("X = :A AND Y = :b", true);
  fresh.AssignValues(old_params);
  EXPECT_EQ(fresh.ParamByName("a").AsInteger(), 1);
  EXPECT_EQ(fresh[0].Name(), "A");  // the name stays as the text writes it
  EXPECT_TRUE(fresh.ParamByName("b").IsNull());
  EXPECT_FALSE(fresh.ParamByName("b").Bound());
  EXPECT_FALSE(fresh.IsEqual(old_params));
  TParams copy(fresh);
  EXPECT_TRUE(copy.IsEqual(fresh));
}

}  // namespace
}  // namespace db
