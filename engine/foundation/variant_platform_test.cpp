/*
 * Checks that values survive the crossing between engine and platform variants, and that array
 * elements are read within their bounds. Successful cases compare kind and content, while failing
 * ones compare the engine's native error code.
 */
#include "engine/foundation/variant_platform.h"

#include <gtest/gtest.h>

#include "engine/base/krb_exception.h"
#include "engine/foundation/variant.h"

namespace krb {
namespace {

// Returns 0 when nothing is raised, so a missing error shows up as a wrong code. Exceptions of
// other types pass through and fail the test.
int CodeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EKRBException& e) {
    return e.NativeError();
  }
  return 0;
}

TEST(VariantPlatform, ValuesCrossToThePlatformVariantAndBack) {
  TKRBVariant cardinal;
  // All 32 bits are set, which reads as -1 in a signed platform integer.
  cardinal.SetAsCardinal(4294967295u);
  EXPECT_EQ(cardinal.AsVariant().VarType(), db::varInteger);
  EXPECT_EQ(cardinal.AsVariant().AsInt64(), -1);
  TKRBVariant bytes(bftBytes);
  EXPECT_TRUE(bytes.AsVariant().IsEmpty());
  // An untyped value takes the type of its first setter, here LargeInt.
  TKRBVariant large;
  large.SetAsLargeInt(5);
  EXPECT_EQ(CodeOf([&] { large.AsVariant(); }), 30114);
  TKRBVariant null_large(bftInt64);
  EXPECT_TRUE(null_large.AsVariant().IsNull());
  // Text is cp1252 in the engine and UTF-8 on the platform's side.
  TKRBVariant text;
  // The letter ä is two bytes in UTF-8 but the single byte E4 in cp1252.
  text.SetAsVariant(db::Variant("Bär"));
  EXPECT_EQ(text.AsString(), "B\xE4r");
  EXPECT_EQ(text.AsVariant().AsString(), "Bär");
  TKRBVariant date;
  // The half is noon, so this covers the time as well as the day.
  date.SetAsVariant(db::Variant::DateTime(45356.5));
  EXPECT_EQ(date.DataType(), bftDateTime);
  EXPECT_DOUBLE_EQ(date.AsVariant().AsDateTime(), 45356.5);
  TKRBVariant blob;
  blob.SetAsVariant(db::Variant::Bytes({1, 2, 3}));
  EXPECT_EQ(blob.DataType(), bftBytes);
  EXPECT_EQ(blob.AsVariant().AsBytes(), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(CodeOf([&] { blob.SetAsVariant(db::Variant()); }), 30113);
  EXPECT_EQ(CodeOf([&] { blob.SetAsVariant(db::Variant(std::int64_t{7})); }), 30113);
}

TEST(VariantPlatform, ArrayElementsAreReadByIndex) {
  db::Variant target;
  const db::Variant items = db::Variant::Array({db::Variant(4), db::Variant("x")});
  VarArrayGet(target, items, {1});
  EXPECT_EQ(target.AsString(), "x");
  VarArrayGet(target, db::Variant::Bytes({9, 8}), {1});
  EXPECT_EQ(target.VarType(), db::varByte);
  EXPECT_EQ(target.AsInt64(), 8);
  EXPECT_EQ(CodeOf([&] { VarArrayGet(target, db::Variant(3), {0}); }), 10433);
  // The index count is checked before the bounds, so two indices give 10435 although 0 itself is a
  // valid position.
  EXPECT_EQ(CodeOf([&] { VarArrayGet(target, items, {0, 1}); }), 10435);
  EXPECT_EQ(CodeOf([&] { VarArrayGet(target, items, {2}); }), 10436);
  EXPECT_EQ(CodeOf([&] { VarArrayGet(target, db::Variant::Bytes({1}), {5}); }), 10438);
}

}  // namespace
}  // namespace krb
