// Fields: NULL reads, German conversions, the UTF-8 / cp1252 boundary, BLOB and memo
// streams, native forms and the platform's type ordinals.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/database_error.h"
#include "platform/db/field_types.h"
#include "platform/db/memory_dataset.h"
#include "platform/db/stream.h"
#include "platform/rtl/datetime.h"

namespace db {
namespace {

// One record with a column of every kind the program uses.
class FieldTest : public ::testing::Test {
 protected:
  // The order of the Add calls matters, since field numbers and indexes are checked against it.
  // Append leaves the dataset editing a fresh record, so the tests can set fields at once without
  // a Post.
  void SetUp() override {
    auto& d = ds.FieldDefs();
    d.Add("S", ftString, 10);
    d.Add("F", ftFixedChar, 2);
    d.Add("W", ftWideString, 4);
    d.Add("SI", ftSmallint);
    d.Add("I", ftInteger);
    d.Add("WO", ftWord);
    d.Add("AI", ftAutoInc);
    d.Add("LI", ftLargeint);
    d.Add("FL", ftFloat);
    d.Add("CU", ftCurrency);
    d.Add("B", ftBoolean);
    d.Add("D", ftDate);
    d.Add("T", ftTime);
    d.Add("DT", ftDateTime);
    d.Add("BY", ftBytes, 3);
    d.Add("VB", ftVarBytes, 4);
    d.Add("BL", ftBlob);
    d.Add("M", ftMemo);
    d.Add("G", ftGraphic);
    d.Add("FM", ftFmtMemo);
    ds.Open();
    ds.Append();
  }
  TField& F(const char* name) { return ds.FieldByName(name); }
  TMemoryDataSet ds;
};

TEST(FieldTypes, OrdinalsAreThePlatforms) {
  // Plain integers stand on the right, so a value inserted into the middle of the enumeration
  // shifts those after it and fails here.
  EXPECT_EQ(ftUnknown, 0);
  EXPECT_EQ(ftString, 1);
  EXPECT_EQ(ftInteger, 3);
  EXPECT_EQ(ftCurrency, 7);
  EXPECT_EQ(ftDateTime, 11);
  EXPECT_EQ(ftAutoInc, 14);
  EXPECT_EQ(ftBlob, 15);
  EXPECT_EQ(ftMemo, 16);
  EXPECT_EQ(ftGraphic, 17);
  EXPECT_EQ(ftFmtMemo, 18);
  EXPECT_EQ(ftFixedChar, 23);
  EXPECT_EQ(ftWideString, 24);
  EXPECT_EQ(ftLargeint, 25);
  EXPECT_EQ(ftGuid, 35);
  EXPECT_EQ(ftTimeStamp, 36);
  EXPECT_EQ(ftFMTBcd, 37);
  EXPECT_EQ(ftWideMemo, 39);
  EXPECT_STREQ(FieldTypeName(ftLargeint), "Largeint");
}

// dynamic_cast checks the real class of the created field, so a more general kind in its place
// would fail. ftFmtMemo has no class of its own here: a memo field serves it.
TEST_F(FieldTest, DefaultFieldsHaveTheKindOfTheirType) {
  EXPECT_NE(dynamic_cast<TSmallintField*>(&F("SI")), nullptr);
  EXPECT_NE(dynamic_cast<TAutoIncField*>(&F("AI")), nullptr);
  EXPECT_NE(dynamic_cast<TCurrencyField*>(&F("CU")), nullptr);
  EXPECT_NE(dynamic_cast<TDateField*>(&F("D")), nullptr);
  EXPECT_NE(dynamic_cast<TMemoField*>(&F("FM")), nullptr);
  EXPECT_NE(dynamic_cast<TGraphicField*>(&F("G")), nullptr);
  EXPECT_NE(dynamic_cast<TVarBytesField*>(&F("VB")), nullptr);
  // FieldNo counts from 1 and Index from 0: "I" is the fifth column added, "FL" the ninth, which
  // gives 5 and 8.
  EXPECT_EQ(F("I").FieldNo(), 5);
  EXPECT_EQ(F("S").Size(), 10);
  EXPECT_EQ(F("FL").Index(), 8);
}

// Relies on the record appended in SetUp, in which no column has been set, and covers all twenty
// columns, BLOBs included.
TEST_F(FieldTest, NullReadsAsEmptyZeroAndFalse) {
  for (int i = 0; i < ds.FieldCount(); ++i) {
    TField& f = ds.Fields()[i];
    SCOPED_TRACE(f.FieldName());
    EXPECT_TRUE(f.IsNull());
    EXPECT_EQ(f.AsString(), "");
    EXPECT_TRUE(f.Value().IsNull());
  }
  // The text column belongs in this list because its numeric getters test for empty text first;
  // without that, NULL would end in a conversion error instead of 0.
  for (const char* name : {"S", "SI", "I", "LI", "FL", "CU"}) {
    EXPECT_EQ(F(name).AsInteger(), 0) << name;
    EXPECT_EQ(F(name).AsFloat(), 0.0) << name;
  }
  EXPECT_FALSE(F("B").AsBoolean());
  EXPECT_EQ(F("DT").AsDateTime(), 0.0);
}

// Kinds reach NULL by different ways: the integer field turns empty text into Clear() itself,
// while the string field only hands over a zeroed buffer. Both must read as NULL afterwards.
TEST_F(FieldTest, ClearAndEmptyTextMakeNull) {
  F("I").SetAsInteger(5);
  F("I").Clear();
  EXPECT_TRUE(F("I").IsNull());
  F("S").SetAsString("x");
  F("S").SetAsString("");
  EXPECT_TRUE(F("S").IsNull());
  F("I").SetAsString("");
  EXPECT_TRUE(F("I").IsNull());
  F("FL").SetValue(Variant::Null());
  EXPECT_TRUE(F("FL").IsNull());
}

TEST_F(FieldTest, GermanNumberTexts) {
  F("FL").SetAsString("2,5");
  EXPECT_EQ(F("FL").AsFloat(), 2.5);
  F("FL").SetAsFloat(1234.5);
  // Plain text has a decimal comma but no thousands separator and no padding of decimals; those
  // come only with DisplayText.
  EXPECT_EQ(F("FL").AsString(), "1234,5");
  EXPECT_EQ(F("FL").AsInteger(), 1234);  // banker's rounding of .5
  F("CU").SetAsFloat(1234.5);
  EXPECT_EQ(F("CU").AsString(), "1234,5");
  // No display format is set on this column, so the currency branch of DisplayText applies, with
  // grouping, two decimals and the sign.
  EXPECT_EQ(F("CU").DisplayText(), "1.234,50 €");
  // The pattern is written with a comma for groups and a point for decimals, whatever the output
  // uses: 1234.5 comes out as 1.234,50.
  static_cast<TFloatField&>(F("FL")).SetDisplayFormat("#,##0.00");
  EXPECT_EQ(F("FL").DisplayText(), "1.234,50");
  F("S").SetAsString("2,5");
  EXPECT_EQ(F("S").AsFloat(), 2.5);
  F("S").SetAsFloat(0.25);
  EXPECT_EQ(F("S").AsString(), "0,25");
  F("I").SetAsString("-17");
  EXPECT_EQ(F("I").AsInteger(), -17);
  EXPECT_EQ(F("I").AsString(), "-17");
  F("S").SetAsString("abc");
  // The exception types differ by direction. Reading a text column as a number lets the
  // conversion's own error through, while the number fields try the conversion first and raise a
  // database error that names the field.
  EXPECT_THROW(F("S").AsInteger(), rtl::EConvertError);
  EXPECT_THROW(F("FL").SetAsString("2.5.1"), EDatabaseError);
  // A fraction given as text is refused, not rounded; only SetAsFloat rounds for an integer field.
  EXPECT_THROW(F("I").SetAsString("1,5"), EDatabaseError);
}

TEST_F(FieldTest, IntegerKindsKeepTheirRanges) {
  F("SI").SetAsInteger(-32768);
  EXPECT_EQ(F("SI").AsInteger(), -32768);
  // One above the largest 16-bit value. Without the range check the narrowing cast would store
  // -32768.
  EXPECT_THROW(F("SI").SetAsInteger(32768), EDatabaseError);
  F("WO").SetAsInteger(65535);
  // The largest unsigned value shows that the two stored bytes are not read back as signed, which
  // would give -1.
  EXPECT_EQ(F("WO").AsInteger(), 65535);
  EXPECT_THROW(F("WO").SetAsInteger(-1), EDatabaseError);
  F("LI").SetAsLargeInt(1LL << 40);
  EXPECT_EQ(F("LI").AsLargeInt(), 1LL << 40);
  EXPECT_EQ(F("LI").Value().VarType(), varInt64);
  // The value has only bit 40 set, so cutting it to four bytes would store 0 without notice.
  EXPECT_THROW(F("I").SetAsLargeInt(1LL << 40), EDatabaseError);
  // Only the Largeint kind yields a 64-bit variant; the narrower kinds come out as a plain
  // integer.
  EXPECT_EQ(F("SI").Value().VarType(), varInteger);
}

TEST_F(FieldTest, BooleanTexts) {
  F("B").SetAsBoolean(true);
  EXPECT_EQ(F("B").AsString(), "True");
  // Any beginning of "True" or "False" is accepted in either case, so "f" is enough; "ja" begins
  // neither word and is refused.
  F("B").SetAsString("f");
  EXPECT_FALSE(F("B").AsBoolean());
  EXPECT_EQ(F("B").AsString(), "False");
  EXPECT_THROW(F("B").SetAsString("ja"), EDatabaseError);
}

TEST_F(FieldTest, DatesAndTimesKeepDayAndMilliseconds) {
  const double day = rtl::EncodeDate(2024, 12, 31);
  const double time = rtl::EncodeTime(23, 59, 59, 999);
  // Day and time are given together on purpose: the date column must drop the time, so the next
  // line compares with the bare day.
  F("D").SetAsDateTime(day + time);
  EXPECT_EQ(F("D").AsDateTime(), day);
  EXPECT_EQ(F("D").AsString(), "31.12.2024");
  F("T").SetAsDateTime(time);
  EXPECT_NEAR(F("T").AsDateTime(), time, 1e-12);
  // The text leaves the 999 milliseconds out rather than rounding them up to midnight.
  EXPECT_EQ(F("T").AsString(), "23:59:59");
  F("DT").SetAsDateTime(day + time);
  // The stored form counts milliseconds, so the value is converted on the way in and out. The
  // tolerance of 1e-9 days is about 0.09 ms, fine enough to catch a lost millisecond.
  EXPECT_NEAR(F("DT").AsDateTime(), day + time, 1e-9);
  int h, m, s, ms;
  rtl::DecodeTime(F("DT").AsDateTime(), h, m, s, ms);
  EXPECT_EQ(ms, 999);
  F("DT").SetAsString("01.02.2025 08:05:09");
  EXPECT_EQ(F("DT").AsString(), "01.02.2025 08:05:09");
  F("D").SetAsString("29.02.2024");
  // 2024 is a leap year: the 29th is accepted and the 30th, tried next, is not.
  EXPECT_EQ(F("D").AsDateTime(), rtl::EncodeDate(2024, 2, 29));
  EXPECT_THROW(F("D").SetAsString("30.02.2024"), rtl::EConvertError);
  // A day before 1899 keeps its time of day.
  F("DT").SetAsDateTime(-1.25);
  EXPECT_DOUBLE_EQ(F("DT").AsDateTime(), -1.25);
}

// GetData with one argument gives the native form, unlike the date getters, which pass false to
// get a date value. The variables must therefore have the native type: 32-bit for date and time,
// double for date with time.
TEST_F(FieldTest, NativeFormsOfDatesCountFromTheYearOne) {
  F("D").SetAsDateTime(rtl::EncodeDate(1899, 12, 30));
  std::int32_t days = 0;
  ASSERT_TRUE(F("D").GetData(&days));
  // This day is 0 as a date value, so the number read is the bare offset between the two ways of
  // counting.
  EXPECT_EQ(days, 693594);
  F("T").SetAsDateTime(0.5);
  std::int32_t msecs = 0;
  ASSERT_TRUE(F("T").GetData(&msecs));
  // Half a day in milliseconds: 0.5 * 86400000.
  EXPECT_EQ(msecs, 43200000);
  F("DT").SetAsDateTime(1.5);
  double stamp = 0;
  ASSERT_TRUE(F("DT").GetData(&stamp));
  // 1.5 is one day after the base, at noon: day 693594 + 1, times the milliseconds of a day, plus
  // 43200000 for the half day.
  EXPECT_EQ(stamp, (693595.0 * 86400000.0) + 43200000.0);
}

TEST_F(FieldTest, TextCrossesBetweenUtf8AndCp1252) {
  F("S").SetAsString("Bär € ß");
  std::string raw = static_cast<TStringField&>(F("S")).RawValue();
  // RawValue shows the stored bytes before they are turned back into UTF-8: one byte for each
  // character, where UTF-8 needs two for the umlaut and three for the euro sign.
  EXPECT_EQ(raw, "B\xE4r \x80 \xDF");
  EXPECT_EQ(F("S").AsString(), "Bär € ß");
  F("S").SetAsString("Łódź");  // Ł and ź are not in cp1252
  // The replacement happens on writing, so the question marks are what is stored and the letters
  // cannot be recovered; ó does exist in cp1252 and survives.
  EXPECT_EQ(F("S").AsString(), "?ód?");
  // Size counts cp1252 bytes: ten umlauts fit, the eleventh is cut.
  F("S").SetAsString("ääääääääääö");
  // The cut must come after the conversion. In UTF-8 these umlauts take two bytes each, so cutting
  // first at ten bytes would leave only five of them.
  EXPECT_EQ(F("S").AsString(), "ääääääääää");
  F("F").SetAsString("ab");
  EXPECT_EQ(F("F").AsString(), "ab");
}

TEST_F(FieldTest, WideStringsHoldUtf16) {
  // The same word loses two letters in the cp1252 column; here it must come back whole, and its
  // four units just fill the column.
  F("W").SetAsString("Łódź");
  EXPECT_EQ(F("W").AsString(), "Łódź");
  F("W").SetAsString("a€😀b");  // the pair fills units 3 and 4: b is cut
  // Five units are cut to four. The last one kept is the second half of the pair, so the pair is
  // complete and stays.
  EXPECT_EQ(F("W").AsString(), "a€😀");
  F("W").SetAsString("ab€😀");  // the pair would be split at unit 4: it goes whole
  // Again five units, but the cut leaves only the first half of the pair at the end. That half is
  // dropped, so three units remain in a column of four.
  EXPECT_EQ(F("W").AsString(), "ab€");
  EXPECT_EQ(F("W").Value().VarType(), varOleStr);
}

TEST_F(FieldTest, BytesAreRaw) {
  // The explicit length is needed: built from the literal alone, the string would end before the
  // zero byte in the middle.
  F("BY").SetAsString(std::string("\x01\x00\x02", 3));
  EXPECT_EQ(F("BY").AsString(), std::string("\x01\x00\x02", 3));
  F("VB").SetAsString("xy");
  // Two bytes in a column of four come back as two, since the variable kind stores their length;
  // the fixed kind returns its full width.
  EXPECT_EQ(F("VB").AsString(), "xy");
  EXPECT_EQ(F("VB").Value().AsBytes(), (std::vector<std::uint8_t>{'x', 'y'}));
}

TEST_F(FieldTest, MemoAndBlobGoThroughStreams) {
  auto& memo = static_cast<TMemoField&>(F("M"));
  EXPECT_FALSE(memo.Modified());
  memo.SetAsString("Zeile 1\r\nGrüße");
  EXPECT_TRUE(memo.Modified());
  EXPECT_EQ(memo.AsString(), "Zeile 1\r\nGrüße");
  {
    // The block ends the life of this stream before the next one is opened on the same field.
    auto stream = ds.CreateBlobStream(&memo, bmRead);
    // The literal is split because a hex escape takes in as many hex digits as follow, and the "e"
    // would become part of it.
    EXPECT_EQ(stream->ReadRest(), "Zeile 1\r\nGr\xFC\xDF" "e");  // cp1252 inside
  }
  {
    auto stream = ds.CreateBlobStream(&memo, bmReadWrite);
    // Opened for reading and writing, the stream keeps the old text and the write lands after it.
    // The bytes reach the field when the stream is freed at the end of the block, so the check has
    // to stand below it.
    stream->WriteBytes("!");
  }
  EXPECT_EQ(memo.AsString(), "Zeile 1\r\nGrüße!");
  auto& graphic = static_cast<TBlobField&>(F("G"));
  ds.CreateBlobStream(&graphic, bmReadWrite).reset();  // opened, nothing written
  EXPECT_FALSE(graphic.Modified());
  // The temporary stream is freed at the end of this statement, which hands the bytes over before
  // the checks.
  ds.CreateBlobStream(&graphic, bmWrite)->WriteBytes("GIF");
  EXPECT_TRUE(graphic.Modified());
  EXPECT_EQ(graphic.AsString(), "GIF");

  auto& blob = static_cast<TBlobField&>(F("BL"));
  // The zero byte would end a C string, and the two others would become two-byte sequences if a
  // code page were applied, so a raw round trip is visible.
  const std::string bytes("\xFF\x00\xE4", 3);
  TMemoryStream source(bytes);
  blob.LoadFromStream(source);
  EXPECT_EQ(blob.BlobSize(), 3);
  // A plain column is set along with the BLOBs, so the Post stores a record with both.
  ds.FieldByName("I").SetAsInteger(1);
  ds.Post();
  EXPECT_FALSE(memo.Modified());  // the posted record starts afresh
  EXPECT_EQ(blob.AsString(), bytes);  // raw, no code page
  EXPECT_EQ(memo.AsString(), "Zeile 1\r\nGrüße!");
  TMemoryStream out;
  blob.SaveToStream(out);
  EXPECT_EQ(out.Bytes(), bytes);

  // A BLOB edit that is cancelled leaves the stored value.
  ds.Edit();
  memo.SetAsString("anders");
  ds.Cancel();
  EXPECT_EQ(memo.AsString(), "Zeile 1\r\nGrüße!");
  ds.Edit();
  memo.Clear();
  // Clear writes no bytes at all, and a BLOB without bytes must read as NULL, both before and
  // after the Post.
  EXPECT_TRUE(memo.IsNull());
  ds.Post();
  EXPECT_TRUE(memo.IsNull());
  EXPECT_THROW(ds.CreateBlobStream(&memo, bmWrite), EDatabaseError);  // not editing
}

TEST_F(FieldTest, WrongAccessNamesTheFieldAndType) {
  // The exception is caught by hand because its message is compared; FAIL() reports the case in
  // which nothing is thrown.
  try {
    F("B").AsDateTime();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Cannot access field 'B' as type DateTime");
  }
  EXPECT_THROW(F("I").AsBoolean(), EDatabaseError);
}

TEST_F(FieldTest, ValueSetsThroughTheMatchingSetter) {
  // The variant's own type chooses the way in: a number becomes decimal text here, and the text
  // given to "FL" below is parsed with a decimal comma.
  F("S").SetValue(Variant(12));
  EXPECT_EQ(F("S").AsString(), "12");
  F("FL").SetValue(Variant("3,25"));
  EXPECT_EQ(F("FL").AsFloat(), 3.25);
  F("DT").SetValue(Variant::DateTime(2.0));
  EXPECT_EQ(F("DT").Value().VarType(), varDate);
  F("CU").SetValue(Variant(2.5));
  // The type read back is that of the column, not of the variant that was set: a plain double went
  // in.
  EXPECT_EQ(F("CU").Value().VarType(), varCurrency);
  EXPECT_EQ(Variant(2.5).AsString(), "2,5");
}

TEST(FieldBinding, PersistentFieldsMustMatchTheirColumns) {
  TMemoryDataSet ds;
  ds.FieldDefs().Add("A", ftInteger);
  // The name matches but the kind does not: a string field cannot be bound to an integer column.
  ds.AddField<TStringField>("A", 5);
  EXPECT_THROW(ds.Open(), EDatabaseError);
  // An Open that throws must leave the dataset closed, not half open.
  EXPECT_FALSE(ds.Active());

  TMemoryDataSet missing;
  missing.FieldDefs().Add("A", ftInteger);
  // Here the kind would fit, but no column has the name "B".
  missing.AddField<TIntegerField>("B");
  EXPECT_THROW(missing.Open(), EDatabaseError);
  EXPECT_FALSE(missing.Active());
}

// Default fields go with the close; the next open shows fields as new ones are, whatever was set
// on those of the last open, and of the definitions it finds then.
TEST(FieldBinding, DefaultFieldsOfAReopenAreAsNew) {
  TMemoryDataSet ds;
  ds.FieldDefs().Add("NAME", ftString, 10);
  ds.FieldDefs().Add("BETRAG", ftFloat);
  ds.Open();
  ds.Append();
  ds.FieldByName("NAME").SetAsString("Adler");
  ds.FieldByName("BETRAG").SetAsFloat(2.5);
  ds.Post();
  // The first entry changes nothing and gives the plain reopen as a base case. The lambdas look
  // their field up when called, since Close takes the fields off the list.
  const std::vector<std::function<void()>> changes = {
      [] {},
      [&] { ds.FieldByName("NAME").SetDisplayLabel("Name"); },
      [&] { ds.FieldByName("NAME").SetReadOnly(true); },
      [&] { ds.FieldByName("NAME").SetRequired(true); },
      [&] { static_cast<TFloatField&>(ds.FieldByName("BETRAG")).SetDisplayFormat("0.00"); },
      [&] { static_cast<TFloatField&>(ds.FieldByName("BETRAG")).SetCurrency(true); },
  };
  // One dataset serves all passes and the full set of properties is checked each time, so a
  // setting that outlives its own pass is caught in a later one too.
  for (std::size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE(i);
    changes[i]();
    ds.Close();
    EXPECT_EQ(ds.FieldCount(), 0);
    EXPECT_EQ(ds.FindField("NAME"), nullptr);
    ds.Open();
    // An assertion that ends the test, as the lines below use both fields.
    ASSERT_EQ(ds.FieldCount(), 2);
    const TField& name = ds.FieldByName("NAME");
    const auto& amount = static_cast<const TFloatField&>(ds.FieldByName("BETRAG"));
    EXPECT_EQ(name.DisplayLabel(), "NAME");
    EXPECT_FALSE(name.ReadOnly());
    EXPECT_FALSE(name.Required());
    EXPECT_TRUE(amount.DisplayFormat().empty());
    EXPECT_FALSE(amount.Currency());
    // Only the fields are new: the posted record outlives the close.
    EXPECT_EQ(name.AsString(), "Adler");
    EXPECT_EQ(amount.DisplayText(), "2,5");
  }
  // Other definitions: fields of those.
  ds.Close();
  ds.FieldDefs().Clear();
  // The name stays the same and the type changes, so fields matched by name alone would bring the
  // old string field back.
  ds.FieldDefs().Add("NAME", ftInteger);
  ds.Open();
  ASSERT_EQ(ds.FieldCount(), 1);
  EXPECT_EQ(ds.Fields()[0].DataType(), ftInteger);
  EXPECT_NE(dynamic_cast<TIntegerField*>(&ds.Fields()[0]), nullptr);
}

// The fields kept over a close are taken back only as the fields of the definitions found at the
// next open: not when the list was changed while open, nor when the definitions were made anew
// (other names of the same types and sizes), also after a reopen that took them back.
TEST(FieldBinding, KeptDefaultFieldsFollowChangesOfTheListAndTheDefinitions) {
  TMemoryDataSet ds;
  ds.FieldDefs().Add("A", ftInteger);
  ds.FieldDefs().Add("B", ftInteger);
  const auto names = [&] {
    std::vector<std::string> list;
    // The field number is part of the text compared, so wrong numbering fails as well as a wrong
    // name.
    for (int i = 0; i < ds.FieldCount(); ++i) list.push_back(ds.Fields()[i].FieldName() + ":" + std::to_string(ds.Fields()[i].FieldNo()));
    return list;
  };
  ds.Open();
  // One reopen comes before the change, so the list changed below has already been through a
  // close.
  ds.Close();
  ds.Open();
  // The first field gives way to one of another name, of the same type.
  ds.Fields().Remove(ds.FindField("A"));
  // Count and types are the same as before, so a comparison of those alone would miss the
  // exchange.
  ds.Fields().Add(std::make_unique<TIntegerField>("C"));
  ds.Close();
  ds.Open();
  EXPECT_EQ(names(), (std::vector<std::string>{"A:1", "B:2"}));
  ds.Close();
  // Only the names differ from the old definitions. The generation tells them apart: two Adds had
  // brought it to 2, and this Clear with the two Adds below brings it to 5.
  ds.FieldDefs().Clear();
  ds.FieldDefs().Add("X", ftInteger);
  ds.FieldDefs().Add("Y", ftInteger);
  ds.Open();
  EXPECT_EQ(names(), (std::vector<std::string>{"X:1", "Y:2"}));
  ds.Close();
  ds.Open();
  EXPECT_EQ(names(), (std::vector<std::string>{"X:1", "Y:2"}));
}

// A few fields are looked up by a scan, many through an index built at the first lookup: the
// same answers either way, also for fields added or removed after it.
TEST(FieldNames, LookupIgnoresAsciiCaseAndDuplicatesInAnotherCaseAreRefused) {
  // With the two fields added below, the first lookup sees lists of 2, 5 and 14 fields.
  for (const int others : {0, 3, 12}) {
    SCOPED_TRACE(others);
    TFields fields(nullptr);
    for (int i = 0; i < others; ++i) fields.Add(std::make_unique<TIntegerField>("F" + std::to_string(i)));
    TField& nr = fields.Add(std::make_unique<TIntegerField>("AusNr"));
    fields.Add(std::make_unique<TIntegerField>("NAME"));
    EXPECT_EQ(fields.FindField("ausnr"), &nr);
    EXPECT_EQ(&fields.FieldByName("AUSNR"), &nr);
    // The whole name must match: neither a beginning of it nor a trailing blank may find the
    // field.
    EXPECT_EQ(fields.FindField("AusN"), nullptr);
    EXPECT_EQ(fields.FindField("Ausnr "), nullptr);
    EXPECT_THROW(fields.Add(std::make_unique<TIntegerField>("ausNR")), EDatabaseError);
    EXPECT_THROW(fields.FieldByName("Nummer"), EDatabaseError);
    // Added after the first lookup, so an index that already exists must take the new name in.
    TField& late = fields.Add(std::make_unique<TIntegerField>("Ort"));
    EXPECT_EQ(fields.FindField("ORT"), &late);
    // The list owned this field, so nr must not be used from here on.
    fields.Remove(&nr);
    EXPECT_EQ(fields.FindField("AUSNR"), nullptr);
    EXPECT_NE(fields.FindField("name"), nullptr);
    fields.Clear();
    EXPECT_EQ(fields.FindField("name"), nullptr);
    // This differs only in case from a name held before Clear; a name left behind would make it a
    // refused duplicate.
    fields.Add(std::make_unique<TIntegerField>("Name"));
    EXPECT_NE(fields.FindField("NAME"), nullptr);
  }
}

// A list handed over and taken back finds its fields by name as before, through its index or by a
// scan; a list changed in between finds only what it holds.
TEST(FieldNames, AListTakenBackFindsItsOwnFields) {
  for (const int count : {2, 12}) {
    SCOPED_TRACE(count);
    TFields fields(nullptr);
    for (int i = 0; i < count; ++i) fields.Add(std::make_unique<TIntegerField>("F" + std::to_string(i)));
    // This lookup comes before the list is handed over, so in the longer case an index exists by
    // then. The pointer is kept to show later that the very same field comes back.
    TField* last = fields.FindField("f" + std::to_string(count - 1));
    ASSERT_NE(last, nullptr);
    std::vector<std::unique_ptr<TField>> taken;
    fields.TakeAll(taken);
    EXPECT_EQ(fields.Count(), 0);
    EXPECT_EQ(fields.FindField("F0"), nullptr);
    fields.Restore(taken);
    EXPECT_TRUE(taken.empty());
    EXPECT_EQ(fields.FindField("F" + std::to_string(count - 1)), last);
    // The duplicate check must know the restored names too, not only the lookup.
    EXPECT_THROW(fields.Add(std::make_unique<TIntegerField>("f0")), EDatabaseError);

    fields.TakeAll(taken);
    // Other fields are added and looked up while the first ones are away, so an index built now
    // holds the G names and must not answer for the restored list.
    for (int i = 0; i < count; ++i) fields.Add(std::make_unique<TIntegerField>("G" + std::to_string(i)));
    EXPECT_EQ(fields.FindField("F0"), nullptr);
    EXPECT_NE(fields.FindField("g1"), nullptr);
    fields.Clear();
    fields.Restore(taken);
    EXPECT_EQ(fields.FindField("G1"), nullptr);
    EXPECT_EQ(fields.FindField("F" + std::to_string(count - 1)), last);
  }
}

}  // namespace
}  // namespace db
