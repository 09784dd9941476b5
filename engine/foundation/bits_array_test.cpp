#include "engine/foundation/bits_array.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/base/krb_exception.h"
#include "engine/foundation/memory_stream.h"

namespace krb {
namespace {

TEST(BitsArray, GrowsBitByBitAndCountsOnes) {
  TKRBBitsArray bits;
  for (std::int32_t i = 0; i < 20; ++i) {
    bits.SetSize(i + 1);
    bits.SetBit(i, i % 3 == 0);
  }
  EXPECT_EQ(bits.BitCount(), 20);
  EXPECT_EQ(bits.OneCount(), 7);
  EXPECT_EQ(bits.CountSetBits(), 7);
  bits.SetBit(3, true);  // unchanged: no count change
  EXPECT_EQ(bits.OneCount(), 7);
  std::int32_t n = -1;
  ASSERT_TRUE(bits.FindFirst(false, n));
  EXPECT_EQ(n, 1);
  bits.SetSize(10);
  EXPECT_EQ(bits.OneCount(), 4);
  bits.SetSize(16);
  EXPECT_FALSE(bits.GetBit(12));  // cut-off bits come back as zeros

  struct Case {
    std::int32_t bit;
    bool set;
    int code;
  } bad[] = {{16, false, 10394}, {16, true, 10395}, {-1, false, 10394}};
  for (const auto& c : bad) {
    try {
      if (c.set) bits.SetBit(c.bit, true);
      else bits.GetBit(c.bit);
      FAIL();
    } catch (const EKRBException& e) {
      EXPECT_EQ(e.NativeError(), c.code);
    }
  }
}

TEST(BitsArray, StreamFormatAndCheckedLoading) {
  TKRBBitsArray bits;
  bits.SetSize(10);
  bits.SetBit(0, true);
  bits.SetBit(9, true);
  TKRBMemoryStream s;
  bits.SaveToStream(s);
  const std::vector<std::uint8_t> expected = {10, 0, 0, 0, 2, 0, 0, 0, 0x01, 0x02};
  EXPECT_EQ(std::vector<std::uint8_t>(s.Memory(), s.Memory() + s.Size()), expected);

  s.SetPosition(0);
  TKRBBitsArray back;
  back.LoadFromStream(s);
  EXPECT_EQ(back.BitCount(), 10);
  EXPECT_EQ(back.OneCount(), 2);
  EXPECT_TRUE(back.GetBit(9));

  struct Case {
    std::vector<std::uint8_t> bytes;
    int code;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0}, 0},                     // empty: 8 bytes, no bit bytes
      {{10, 0, 0}, 10401},                               // cut inside BitCount
      {{10, 0, 0, 0, 2, 0}, 10426},                      // cut inside OneCount
      {{10, 0, 0, 0, 2, 0, 0, 0, 1}, 10402},             // one bit byte missing
      {{0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}, 10402},     // a bit count the stream cannot hold
      {{8, 0, 0, 0, 9, 0, 0, 0, 0xFF}, 10402},           // more ones than bits
  };
  for (const auto& c : cases) {
    TKRBMemoryStream in;
    in.Write(c.bytes.data(), static_cast<std::int64_t>(c.bytes.size()));
    in.SetPosition(0);
    TKRBBitsArray target;
    target.SetSize(3);
    int code = 0;
    try {
      target.LoadFromStream(in);
    } catch (const EKRBException& e) {
      code = e.NativeError();
    }
    EXPECT_EQ(code, c.code) << c.bytes.size();
    if (c.code == 0) {
      EXPECT_EQ(target.BitCount(), 0);
      EXPECT_EQ(in.Position(), 8);
    } else {
      EXPECT_EQ(target.BitCount(), 3);  // unchanged
    }
  }
}

}  // namespace
}  // namespace krb
