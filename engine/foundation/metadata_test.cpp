#include "engine/foundation/metadata_lists.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_stream.h"
#include "engine/foundation/test_data.h"
#include "engine/foundation/variant.h"
#include "platform/rtl/exceptions.h"

namespace krb {
namespace {

using Bytes = std::vector<uint8_t>;

template <typename T>
Bytes Saved(const T& def) {
  TKRBMemoryStream s;
  def.SaveToStream(s);
  return Bytes(s.Memory(), s.Memory() + s.Size());
}

// Reads `bytes` back into `def` and checks that it writes the same bytes again.
template <typename T>
void RoundTrip(const Bytes& bytes, T& def) {
  TKRBMemoryStream s;
  s.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  s.SetPosition(0);
  def.LoadFromStream(s);
  EXPECT_EQ(s.Position(), static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(Saved(def), bytes);
}

template <typename T>
int LoadError(const Bytes& bytes, T& def) {
  TKRBMemoryStream s;
  if (!bytes.empty()) s.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  s.SetPosition(0);
  try {
    def.LoadFromStream(s);
  } catch (const EKRBException& e) {
    return e.NativeError();
  }
  return 0;
}

void Append(Bytes& b, std::initializer_list<uint8_t> more) { b.insert(b.end(), more); }

TEST(MetadataStreams, IntegerFieldID) {
  TKRBFieldDef f;
  f.SetName("ID");
  f.ObjectID = 5;
  f.SetDataType(aftInteger, 0);
  const Bytes expected = {0x02, 'I', 'D', 0x05, 0x00, 0x00, 0x00, 0x07, 0x07,
                          0x00, 0x00, 0x00, 0x00, 0x00, 0xFF};
  EXPECT_EQ(Saved(f), expected);
  TKRBFieldDef back;
  RoundTrip(expected, back);
  EXPECT_EQ(back.Name(), "ID");
  EXPECT_EQ(back.DataSize, 4);
  EXPECT_EQ(back.DiskSize, 4);
  EXPECT_TRUE(back.DefaultValue.IsNull());
}

TEST(MetadataStreams, StringFieldCompressionBytesDependOnTheFormatVersion) {
  TKRBFieldDef f;
  f.SetName("N");
  f.ObjectID = 1;
  f.SetDataType(aftVarchar, 20);
  f.FormatVersion = 2.0;
  const Bytes v2 = {0x01, 'N', 0x01, 0x00, 0x00, 0x00, 0x03, 0x02, 0x14, 0x00, 0x00, 0x00, 0x00, 0xFF};
  EXPECT_EQ(Saved(f), v2);
  f.FormatVersion = 4.97;
  f.BlobCompressionAlgorithm = 1;
  f.BlobCompressionLevel = 6;
  f.DefaultValue.Clear(bftString);
  f.DefaultValue.SetAsString("x");
  const Bytes v497 = {0x01, 'N', 0x01, 0x00, 0x00, 0x00, 0x03, 0x02, 0x14, 0x00, 0x00, 0x00,
                      0x01, 0x06, 0x00, 0x90, 0x01, 0x00,  // algorithm, level, 102400
                      0x03, 0x00, 0x02, 0x00, 0x00, 0x00, 'x', 0x00};
  EXPECT_EQ(Saved(f), v497);
  TKRBFieldDef back;
  back.FormatVersion = 4.97;
  RoundTrip(v497, back);
  EXPECT_EQ(back.DefaultValue.AsString(), "x");
  EXPECT_EQ(back.DiskSize, 6);
  EXPECT_EQ(back.DataSize, 21);
}

TEST(MetadataStreams, AutoincFieldStoresItsSequenceInsteadOfADefault) {
  TKRBFieldDef f;
  f.SetName("A");
  f.ObjectID = 2;
  f.SetDataType(aftAutoInc, 0);
  f.SequenceID = 9;
  f.DefaultValue.SetAsInteger(4);
  Bytes expected = {0x01, 'A', 0x02, 0x00, 0x00, 0x00, 0x07, 0x0C, 0x00, 0x00, 0x00, 0x00,
                    0x09, 0x00, 0x00, 0x00};
  Append(expected, {1, 0, 0, 0, 0, 0, 0, 0});
  Append(expected, {0, 0, 0, 0, 0, 0, 0, 0});
  Append(expected, {0, 0, 0, 0, 0, 0, 0, 0});
  Append(expected, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
  Append(expected, {0x00});
  EXPECT_EQ(Saved(f), expected);
  TKRBFieldDef back;
  RoundTrip(expected, back);
  EXPECT_EQ(back.SequenceID, 9);
}

TEST(MetadataStreams, Sequence) {
  TKRBSequenceDef s;
  s.SetName("S");
  s.ObjectID = 3;
  Bytes expected = {0x01, 'S', 0x03, 0x00, 0x00, 0x00, 0x0B};
  Append(expected, {0, 0, 0, 0, 0, 0, 0, 0});
  Append(expected, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});
  Append(expected, {0, 0, 0, 0, 0, 0, 0, 0});
  Append(expected, {1, 0, 0, 0, 0, 0, 0, 0});
  Append(expected, {0x01});
  EXPECT_EQ(Saved(s), expected);
  TKRBSequenceDef back;
  RoundTrip(expected, back);
}

TEST(MetadataStreams, Index) {
  TKRBIndexDef i;
  i.SetName("IX");
  i.ObjectID = 7;
  i.Unique = true;
  i.SetColumnCount(2);
  i.GetColumn(0).Name = "A";
  i.GetColumn(1).Name = "BC";
  i.GetColumn(1).Descending = true;
  i.GetColumn(1).CaseInsensitive = true;
  const Bytes expected = {0x02, 'I', 'X', 0x07, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
                          0x02, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                          0x01, 'A', 0x00, 0x00, 0x02, 'B', 'C', 0x01, 0x01};
  EXPECT_EQ(Saved(i), expected);
  TKRBIndexDef back;
  RoundTrip(expected, back);
  i.GetColumn(0).Name = "";
  EXPECT_THROW(Saved(i), rtl::ERangeError);
  EXPECT_THROW(i.GetColumn(2), rtl::ERangeError);
}

TEST(MetadataStreams, NotNullAndCheck) {
  TKRBConstraintDefNotNull n;
  EXPECT_EQ(n.ObjectID, 0);
  n.SetName("C");
  n.NameB = "T";
  n.NameC = "F";
  n.IDC = 4;
  const Bytes nn = {0x01, 'C', 0x00, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0,
                    0x01, 0x00, 0x02, 0x01, 'T', 0x02, 0x01, 'F'};
  EXPECT_EQ(Saved(n), nn);
  TKRBConstraintDefNotNull nback;
  RoundTrip(nn, nback);
  n.NameB = std::string(255, 'x');
  EXPECT_THROW(Saved(n), rtl::ERangeError);

  TKRBConstraintDefCheck c;
  c.SetName("K");
  c.MinValue.Clear(bftInteger);
  c.MinValue.SetAsInteger(1);
  const Bytes ck = {0x01, 'K', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                    0x01, 0x00, 0x01, 0x00, 0x01, 0x00,
                    0x07, 0x00, 0x04, 0, 0, 0, 0x01, 0, 0, 0, 0x00, 0xFF};
  EXPECT_EQ(Saved(c), ck);
  TKRBConstraintDefCheck cback;
  RoundTrip(ck, cback);
  EXPECT_EQ(cback.MinValue.AsInteger(), 1);
  // A length byte that disagrees with the short string inside is damage.
  Bytes bad = nn;
  bad[19] = 0x05;
  TKRBConstraintDefNotNull nbad;
  EXPECT_EQ(LoadError(bad, nbad), 10253);
}

TEST(MetadataStreams, UniqueAndForeignKey) {
  TKRBConstraintDefPrimary p;
  p.SetName("P");
  p.IDA = 1;
  p.IDB = 2;
  p.IDC = 3;
  p.NameC = "IX";
  p.Columns = {{"ID", 5}};
  const Bytes pk = {0x01, 'P', 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0,
                    1, 0, 0, 0, 0x00, 1, 0, 0, 0, 0x00, 3, 0, 0, 0, 0x02, 'I', 'X',
                    1, 0, 0, 0, 5, 0, 0, 0, 3, 0, 0, 0, 0x02, 'I', 'D'};
  EXPECT_EQ(Saved(p), pk);
  TKRBConstraintDefPrimary pback;
  RoundTrip(pk, pback);
  EXPECT_EQ(pback.Columns[0].Name, "ID");

  TKRBConstraintDefForeignKey f;
  f.SetName("F");
  f.Name1 = "T";
  f.ID1 = 8;
  f.Name2 = "F_Action";
  f.ID2 = 9;
  f.OnDelete = frCascade;
  f.OnUpdate = frNoRule;
  f.MatchType = 2;
  f.Columns = {{"X", 6}};
  Bytes fk = {0x01, 'F', 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 'T', 8, 0, 0, 0, 8, 0, 0, 0};
  for (char c : std::string("F_Action")) fk.push_back(static_cast<uint8_t>(c));
  Append(fk, {9, 0, 0, 0, 1, 4, 2, 1, 0, 0, 0, 6, 0, 0, 0, 1, 0, 0, 0, 'X'});
  EXPECT_EQ(Saved(f), fk);
  TKRBConstraintDefForeignKey fback;
  RoundTrip(fk, fback);
  Bytes long_name = fk;
  long_name[6] = 0x00;
  long_name[7] = 0x01;  // 256 bytes: no short string
  TKRBConstraintDefForeignKey fbad;
  EXPECT_EQ(LoadError(long_name, fbad), 11398);
}

TEST(MetadataLists, ConstraintListStreamsTypesAndRefusesUnknownOnes) {
  TKRBConstraintDefs list;
  list.AddNotNull()->SetName("N");
  TKRBConstraintDefForeignKeyAction* action = list.AddForeignKeyAction();
  action->SetName("A");
  EXPECT_TRUE(list.HasAction);
  EXPECT_TRUE(list.HasUpdateActions());  // rule 0 refuses the change: still an action
  action->OnUpdate = frNoRule;
  EXPECT_FALSE(list.HasUpdateActions());
  TKRBMemoryStream s;
  list.SaveToStream(s);
  s.SetPosition(0);
  TKRBConstraintDefs back;
  back.LoadFromStream(s);
  ASSERT_EQ(back.GetCount(), 2);
  EXPECT_EQ(back.GetConstraintDef(0)->ConstraintType, ctNotNull);
  EXPECT_TRUE(back.HasAction);
  back.Delete(1);
  EXPECT_FALSE(back.HasAction);

  const Bytes unknown = {1, 0, 0, 0, 6, 0x01, 'X', 0, 0, 0, 0};
  TKRBConstraintDefs bad;
  try {
    TKRBMemoryStream u;
    u.Write(unknown.data(), static_cast<int64_t>(unknown.size()));
    u.SetPosition(0);
    bad.LoadFromStream(u);
    FAIL();
  } catch (const EKRBException& e) {
    EXPECT_EQ(e.NativeError(), 30316);
    EXPECT_STREQ(e.what(), "Unknown Constraint Type: '6' - Native error: 30316");
  }
}

TEST(MetadataLists, DamagedCountsRaise) {
  TKRBFieldDefs fields;
  EXPECT_EQ(LoadError({0xFF, 0xFF, 0xFF, 0x7F}, fields), 10159);
  EXPECT_EQ(LoadError({0xFF, 0xFF, 0xFF, 0xFF}, fields), 10159);
  TKRBIndexDefs indexes;
  const Bytes huge_columns = {1, 0, 0, 0, 0x01, 'I', 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x0F, 0, 0, 0, 0};
  EXPECT_EQ(LoadError(huge_columns, indexes), 10352);
  TKRBFieldDefs bad_type;
  const Bytes type_99 = {1, 0, 0, 0, 0x01, 'F', 0, 0, 0, 0, 99, 99, 0, 0, 0, 0, 0x00, 0xFF};
  EXPECT_EQ(LoadError(type_99, bad_type), 30050);
}

// Definitions and values from damaged files are refused when they are loaded, before anything
// compares, saves or counts with them.
TEST(MetadataStreams, DamagedDefinitionsAndValuesAreRefusedOnLoad) {
  struct Case {
    const char* file;
    std::function<int(const Bytes&)> load;
    int code;
  } cases[] = {
      {"variant-short-data-time", [](const Bytes& b) { TKRBVariant v; return LoadError(b, v); }, 10186},
      {"variant-short-data-double", [](const Bytes& b) { TKRBVariant v; return LoadError(b, v); }, 10186},
      {"index-empty-column-name", [](const Bytes& b) { TKRBIndexDefs d; return LoadError(b, d); }, 10358},
      {"sequence-next-value-overflow", [](const Bytes& b) { TKRBSequenceDef d; return LoadError(b, d); }, 10216},
  };
  for (const auto& c : cases) EXPECT_EQ(c.load(ReadTestData(c.file)), c.code) << c.file;

  // A field's declared size is held to what a record can take; a size at the limit loads.
  auto field = [](std::uint8_t advanced, std::int32_t size) {
    TKRBFieldDef f;
    f.SetName("F");
    f.SetDataType(advanced, 1);
    Bytes b = Saved(f);
    for (int i = 0; i < 4; ++i) b[8 + i] = static_cast<std::uint8_t>(size >> (8 * i));  // after name, ID, types
    return b;
  };
  TKRBFieldDef f;
  EXPECT_EQ(LoadError(field(aftChar, 0x7F00000C), f), 10189);
  EXPECT_EQ(LoadError(field(aftWideVarchar, MaxRecordBufferSize / 2), f), 10189);
  EXPECT_EQ(LoadError(field(aftBytes, MaxRecordBufferSize), f), 0);
  EXPECT_EQ(f.DataSize, MaxRecordBufferSize);
}

// Values whose size does not fit their type: a number of the wrong width, a text without its
// terminator. A sound value of each kind loads.
TEST(MetadataStreams, ValueSizesAreCheckedAgainstTheirType) {
  struct Case {
    Bytes bytes;
    int code;
  } cases[] = {
      {{bftInteger, 0, 4, 0, 0, 0, 1, 2, 3, 4}, 0},
      {{bftInteger, 0, 5, 0, 0, 0, 1, 2, 3, 4, 5}, 10186},
      {{bftString, 0, 3, 0, 0, 0, 'a', 'b', 0}, 0},
      {{bftString, 0, 2, 0, 0, 0, 'a', 'b'}, 10186},
      {{bftWideString, 0, 3, 0, 0, 0, 'a', 0, 0}, 10186},
      {{bftMemo, 0, 3, 0, 0, 0, 'a', 0, 0}, 0},
      {{bftBlob, 0, 2, 0, 0, 0, 'a', 'b'}, 0},
      {{0, 0, 1, 0, 0, 0, 'a'}, 10186},
  };
  for (const auto& c : cases) {
    TKRBVariant v;
    EXPECT_EQ(LoadError(c.bytes, v), c.code) << int(c.bytes[0]) << "/" << c.bytes.size();
  }
}

TEST(MetadataLists, AssignRefusesDuplicateNamesAndBaseCannotCreate) {
  TKRBFieldDefs src;
  src.AddFieldDef()->SetName("a");
  src.AddFieldDef()->SetName("A");
  TKRBFieldDefs dst;
  try {
    dst.Assign(src);
    FAIL();
  } catch (const EKRBException& e) {
    EXPECT_EQ(e.NativeError(), 10424);
    EXPECT_STREQ(e.what(), "Duplicate field name A - Native error: 10424");
  }
  TKRBMetaObjectDefs base;
  try {
    base.InternalAddCreated();
    FAIL();
  } catch (const EKRBException& e) {
    EXPECT_EQ(e.NativeError(), 30339);
  }
  EXPECT_EQ(src.IndexOfName("A"), 0);
  EXPECT_EQ(src.FindByName("b"), nullptr);
}

// A list assigned over an earlier copy (a cursor refreshing its table's definitions) holds what a
// fresh copy holds: nothing of the earlier definitions stays, whether the source has more, fewer
// or other definitions, and a duplicate name keeps the definitions before it.
TEST(MetadataLists, AssignOverAnEarlierCopyEqualsAFreshCopy) {
  TKRBFieldDefs wide;
  for (const char* name : {"KEY", "NAME", "NOTE"}) wide.AddFieldDef()->SetName(name);
  wide.GetFieldDef(0)->SetDataType(aftInteger, 0);
  wide.GetFieldDef(1)->SetDataType(aftVarchar, 30);
  wide.GetFieldDef(1)->DefaultValue.SetAsString("x");
  wide.GetFieldDef(2)->SetDataType(aftMemo, 0);
  wide.CalcOffsets();
  TKRBFieldDefs narrow;
  narrow.AddFieldDef()->SetName("OTHER");
  narrow.GetFieldDef(0)->SetDataType(aftVarchar, 5);
  narrow.AddFieldDef()->SetName("KEY");
  narrow.GetFieldDef(1)->SetDataType(aftLargeInt, 0);
  narrow.CalcOffsets();

  TKRBFieldDefs copy;
  for (const TKRBFieldDefs* source : {&wide, &narrow, &wide, &wide}) {
    for (int32_t i = 0; i < copy.GetCount(); ++i) copy.GetFieldDef(i)->TableFieldNo = 7;
    copy.Assign(*source);
    TKRBFieldDefs fresh;
    fresh.Assign(*source);
    EXPECT_EQ(Saved(copy), Saved(fresh));
    ASSERT_EQ(copy.GetCount(), source->GetCount());
    for (int32_t i = 0; i < copy.GetCount(); ++i) {
      EXPECT_EQ(copy.GetFieldDef(i)->TableFieldNo, 0);
      EXPECT_EQ(copy.GetFieldDef(i)->BufferOffset, source->GetFieldDef(i)->BufferOffset);
    }
  }

  TKRBFieldDefs twice;
  for (const char* name : {"A", "B", "a"}) twice.AddFieldDef()->SetName(name);
  EXPECT_THROW(copy.Assign(twice), EKRBException);
  ASSERT_EQ(copy.GetCount(), 2);
  EXPECT_EQ(copy.GetFieldDef(1)->Name(), "B");

  TKRBIndexDefs two_columns;
  TKRBIndexDef* pk = two_columns.AddIndexDef();
  pk->SetName("PK");
  pk->Primary = true;
  pk->RootPage = 4;
  pk->SetColumnCount(2);
  pk->GetColumn(0).Name = "A";
  pk->GetColumn(1).Name = "B";
  pk->GetColumn(1).Descending = true;
  TKRBIndexDefs one_column;
  TKRBIndexDef* other = one_column.AddIndexDef();
  other->SetName("BY_C");
  other->SetColumnCount(1);
  other->GetColumn(0).Name = "C";
  other->GetColumn(0).CaseInsensitive = true;
  TKRBIndexDefs indexes;
  for (const TKRBIndexDefs* source : {&two_columns, &one_column, &two_columns}) {
    indexes.Assign(*source);
    EXPECT_EQ(Saved(indexes), Saved(*source));
  }
}

TEST(Metadata, CalcOffsets) {
  TKRBFieldDefs fields;
  for (int i = 0; i < 10; ++i) {
    TKRBFieldDef* f = fields.AddFieldDef();
    f->SetName("F" + std::to_string(i));
    f->SetDataType(i == 2 ? aftVarchar : aftInteger, i == 2 ? 20 : 0);
  }
  fields.CalcOffsets();
  EXPECT_EQ(fields.GetFieldDef(0)->BufferOffset, 2);
  EXPECT_EQ(fields.GetFieldDef(0)->DiskOffset, 2);
  EXPECT_EQ(fields.GetFieldDef(2)->DataSize, 21);
  EXPECT_EQ(fields.GetFieldDef(2)->DiskSize, 6);
  EXPECT_EQ(fields.GetFieldDef(3)->BufferOffset - fields.GetFieldDef(3)->DiskOffset, 15);
  EXPECT_EQ(fields.RecordBufferSize(), 2 + 9 * 4 + 21);
  EXPECT_EQ(fields.DiskRowSize(), 2 + 9 * 4 + 6);
  EXPECT_TRUE(fields.HasOutOfLine);
  EXPECT_FALSE(fields.HasAutoInc);
  EXPECT_FALSE(fields.HasDefault);
  TKRBFieldDef f;
  try {
    f.SetDataType(99, 0);
    FAIL();
  } catch (const EKRBException& e) {
    EXPECT_STREQ(e.what(), "Unsuported data type 'Unknown' - Native error: 30007");
  }
}

TEST(Metadata, SequenceCycles) {
  TKRBSequenceDef s;
  s.SetName("SEQ");
  s.MinValue = 1;
  s.MaxValue = 3;
  EXPECT_EQ(s.GetNextValue(), 1);
  EXPECT_EQ(s.GetNextValue(), 2);
  EXPECT_EQ(s.GetNextValue(), 3);
  EXPECT_EQ(s.GetNextValue(), 1);
  TKRBSequenceDef t;
  t.SetName("SEQ");
  t.MaxValue = 3;
  t.Cycled = false;
  for (int i = 0; i < 3; ++i) t.GetNextValue();
  for (int i = 0; i < 2; ++i) {
    try {
      t.GetNextValue();
      FAIL();
    } catch (const EKRBException& e) {
      EXPECT_STREQ(e.what(), "Sequence 'SEQ' overflow - Native error: 30009");
    }
  }
  TKRBSequenceDef u;
  u.CurrentValue = INT64_MAX;
  u.MaxValue = INT64_MAX;
  EXPECT_THROW(u.GetNextValue(), rtl::EIntOverflow);
}

TEST(Metadata, FindIndexForFields) {
  TKRBIndexDefs defs;
  TKRBIndexDef* asc = defs.AddIndexDef();
  asc->ObjectID = 1;
  asc->SetColumnCount(1);
  asc->GetColumn(0).Name = "NAME";
  TKRBIndexDef* desc = defs.AddIndexDef();
  desc->ObjectID = 2;
  desc->SetColumnCount(2);
  desc->GetColumn(0).Name = "Name";
  desc->GetColumn(0).Descending = true;
  desc->GetColumn(1).Name = "X";
  const std::vector<std::string> name{"name"}, d{"DESC"}, any{""}, nocase{"NO_CASE"}, empty;
  EXPECT_EQ(FindIndexForFields(defs, &name, &d, &any), 2);
  EXPECT_EQ(FindIndexForFields(defs, &name, &any, &any), 1);
  EXPECT_EQ(FindIndexForFields(defs, &name, &any, &nocase), -1);
  EXPECT_EQ(FindIndexForFields(defs, &empty, &empty, &empty), 1);
  try {
    FindIndexForFields(defs, &name, &empty, &any);
    FAIL();
  } catch (const EKRBException& e) {
    EXPECT_STREQ(e.what(), "Error - different lists length. L1 = 1, L2 = 0 - Native error: 10276");
  }
  try {
    FindIndexForFields(defs, &name, &d, nullptr);
    FAIL();
  } catch (const EKRBException& e) {
    EXPECT_EQ(e.NativeError(), 10391);
  }
}

}  // namespace
}  // namespace krb
