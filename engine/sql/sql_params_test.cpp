/*
 * Checks the SQL parameter list and its single parameters: lookup by name and hash, the values
 * signature beside the exact comparison, the saved byte form with the errors for damaged streams,
 * and the rewriting of question marks into named parameters. The stream tests save a parameter,
 * rewind and load it into a fresh one, because reading goes on from the stream's current position.
 */
#include "engine/sql/sql_params.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/foundation/memory_stream.h"
#include "engine/sql/sql_test_util.h"

namespace krb {
namespace {

using sqltest::RaisesEngineError;

std::vector<std::uint8_t> Saved(const TKRBSQLParam& p) {
  TKRBMemoryStream stream;
  p.SaveToStream(stream);
  return {stream.Memory(), stream.Memory() + stream.Size()};
}

// Items 0 and 1 differ in case alone, so the lookup has to stop at index 0. A name that is not
// there gives null, a hash that is not there gives -1.
TEST(SQLParams, ParamByNameIgnoresCaseAndTakesTheFirst) {
  TKRBSQLParams params;
  params.Add()->SetName("paausnr");
  params.Add()->SetName("PAAUSNR");
  params.Add()->SetName("x");
  EXPECT_EQ(params.ParamByName("PAAUSNR"), params.GetItem(0));
  EXPECT_EQ(params.ParamByName("nix"), nullptr);
  EXPECT_EQ(params.IndexOfNameHash(params.GetItem(2)->NameHashValue()), 2);
  EXPECT_EQ(params.IndexOfNameHash(12345), -1);
}

// An empty list signs as 0. Renaming "a" to "b" keeps the signature, while changing the value from
// 1 to 2 moves it.
TEST(SQLParams, SignatureFollowsValuesNotNames) {
  TKRBSQLParams params;
  EXPECT_EQ(params.GetValuesSignature(), 0u);
  TKRBSQLParam* p = params.Add();
  p->SetName("a");
  p->SetAsInteger(1);
  const std::uint32_t first = params.GetValuesSignature();
  EXPECT_NE(first, 0u);
  p->SetName("b");
  EXPECT_EQ(params.GetValuesSignature(), first);
  p->SetAsInteger(2);
  EXPECT_NE(params.GetValuesSignature(), first);
}

// The signature only hashes bytes: Integer 1 and Cardinal 1 sign alike. A kept statement must
// still see the change of type, so the exact comparison tells them apart.
TEST(SQLParams, ExactComparisonSeesWhatTheSignatureMisses) {
  TKRBSQLParams a, b;
  a.Add()->SetAsInteger(1);
  b.Add()->SetAsCardinal(1);
  EXPECT_EQ(a.GetValuesSignature(), b.GetValuesSignature());
  EXPECT_FALSE(a.HasSameValues(b));
  TKRBSQLParams c;
  c.Assign(a);
  EXPECT_TRUE(a.HasSameValues(c));
  // A null in place of 1 counts as a difference, and so does a list with another number of
  // parameters.
  c.GetItem(0)->SetNull();
  EXPECT_FALSE(a.HasSameValues(c));
  EXPECT_FALSE(a.HasSameValues(TKRBSQLParams()));
}

TEST(SQLParams, StreamFormIsByteExact) {
  TKRBSQLParam p;
  p.SetName("ab");
  p.SetAsSmallInt(0x0102);
  // The name is stored as a four-byte length, low byte first, and then its characters. The value
  // 0x0102 ends the form as 0x02, 0x01.
  const std::vector<std::uint8_t> expected = {2, 0, 0, 0, 'a', 'b', 6, 0, 2, 0, 0, 0, 0x02, 0x01};
  EXPECT_EQ(Saved(p), expected);

  TKRBSQLParam empty;
  const std::vector<std::uint8_t> empty_form = {0, 0, 0, 0, 0, 255};
  EXPECT_EQ(Saved(empty), empty_form);

  TKRBMemoryStream stream;
  p.SaveToStream(stream);
  stream.SetPosition(0);
  TKRBSQLParam loaded;
  loaded.LoadFromStream(stream);
  EXPECT_EQ(loaded.Name(), "ab");
  // Lookups go by the hash, so a loaded parameter must have the same one as the parameter that was
  // saved.
  EXPECT_EQ(loaded.NameHashValue(), p.NameHashValue());
  EXPECT_EQ(loaded.AsSmallInt(), 0x0102);
}

// Two bytes cannot hold the four-byte length (11190), and a length of 5 with one character behind
// it runs short in the name (11191). A length with all bits set is refused with the first code.
TEST(SQLParams, ShortOrBadStreamsRaise) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    int code;
  } cases[] = {
      {{2, 0}, 11190},
      {{5, 0, 0, 0, 'a'}, 11191},
      {{0xFF, 0xFF, 0xFF, 0xFF}, 11190},
  };
  for (const auto& c : cases) {
    TKRBMemoryStream stream;
    stream.Write(c.bytes.data(), static_cast<std::int64_t>(c.bytes.size()));
    stream.SetPosition(0);
    TKRBSQLParam p;
    EXPECT_TRUE(RaisesEngineError([&] { p.LoadFromStream(stream); }, c.code));
  }
}

// A plain variant has no name to give: the second Assign changes the value to 3 and leaves "n" in
// place.
TEST(SQLParams, AssignTakesTheNameOnlyFromAParameter) {
  TKRBSQLParam source;
  source.SetName("n");
  source.SetAsString("v");
  TKRBSQLParam target;
  target.Assign(source, 1);
  EXPECT_EQ(target.Name(), "n");
  EXPECT_EQ(target.AsString(), "v");
  TKRBVariant plain;
  plain.SetAsInteger(3);
  target.Assign(plain, 1);
  EXPECT_EQ(target.Name(), "n");
  EXPECT_EQ(target.AsInteger(), 3);
}

// Numbering starts at 0 and runs on across a semicolon. A rewritten text is put together again
// from its tokens, so comments vanish and 'O''B' becomes "O'B"; a text without question marks
// comes back unchanged, comment included.
TEST(SQLParams, PositionalRewrite) {
  struct Case {
    const char* sql;
    const char* rewritten;
  } cases[] = {
      {"SELECT ?, ? FROM t WHERE a = :x", "SELECT :KRB_MS_Param0 , :KRB_MS_Param1 FROM t WHERE a = :`x` ; "},
      {"insert into t values (?, 'O''B', \"d\"\"q\", [n]]m], `b`)",
       "insert into t values ( :KRB_MS_Param0 , \"O'B\" , \"d\"\"q\" , [n]]m] , `b` ) ; "},
      {"a = ? -- c\n; b = ?", "a = :KRB_MS_Param0 ; b = :KRB_MS_Param1 ; "},
      {"SELECT 1 -- no positional\n", "SELECT 1 -- no positional\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(RewritePositionalParams(c.sql), c.rewritten) << c.sql;
}

}  // namespace
}  // namespace krb
