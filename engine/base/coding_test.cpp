/*
 * Pins down the stored byte order and the reader's bounds checks. Values go into a buffer or
 * string through the store and append helpers, single bytes are compared where the order matters,
 * and the same bytes are then loaded back. The reader tests walk a mixed record from front to
 * back, then try to pass its end from a fixed position and check both the error raised and the
 * unmoved position.
 */
#include "engine/base/coding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace krb {
namespace {

TEST(Coding, StoresLittleEndianAndLoadsBack) {
  std::uint8_t b[8] = {};
  StoreLE32(b, 0x11223344u);
  EXPECT_EQ(b[0], 0x44);
  EXPECT_EQ(b[3], 0x11);
  EXPECT_EQ(LoadLE32(b), 0x11223344u);

  StoreLE16(b, static_cast<std::uint16_t>(-2));
  EXPECT_EQ(LoadLEInt16(b), -2);
  StoreLE32(b, static_cast<std::uint32_t>(-1));
  EXPECT_EQ(LoadLEInt32(b), -1);
  StoreLE64(b, 0x0102030405060708ull);
  EXPECT_EQ(b[0], 0x08);
  EXPECT_EQ(b[7], 0x01);
  EXPECT_EQ(LoadLEInt64(b), 0x0102030405060708ll);

  // 1.0 is 3FF0000000000000: the exponent bytes come last.
  StoreLEDouble(b, 1.0);
  EXPECT_EQ(b[7], 0x3F);
  EXPECT_EQ(b[6], 0xF0);
  EXPECT_EQ(LoadLEDouble(b), 1.0);

  std::string out;
  AppendLE<std::int32_t>(out, -2);
  AppendLE(out, 0.5);
  // 4 bytes of integer plus 8 of double, without padding. This is an ASSERT because the loads
  // below would read outside a shorter string.
  ASSERT_EQ(out.size(), 12u);
  EXPECT_EQ(LoadLEInt32(out.data()), -2);
  EXPECT_EQ(LoadLEDouble(out.data() + 4), 0.5);
}

TEST(Coding, ReaderReadsInOrder) {
  std::string bytes;
  AppendLE<std::uint8_t>(bytes, 7);
  AppendLE<std::uint16_t>(bytes, 0xBEEF);
  AppendLE<std::int32_t>(bytes, -5);
  // Needs more than 32 bits, so a load that dropped the upper half would return 0.
  AppendLE<std::uint64_t>(bytes, 1ull << 40);
  AppendLE(bytes, -2.25);
  bytes += "xyz";
  // The fields start at offsets 0, 1, 3, 7, 15 and 23, so most of the multi-byte reads are
  // unaligned.
  TKRBByteReader r(bytes.data(), bytes.size(), 12345);
  EXPECT_EQ(r.U8(), 7);
  EXPECT_EQ(r.U16(), 0xBEEF);
  EXPECT_EQ(r.I32(), -5);
  EXPECT_EQ(r.U64(), 1ull << 40);
  EXPECT_EQ(r.F64(), -2.25);
  char text[3];
  r.Read(text, 3);
  EXPECT_EQ(std::string(text, 3), "xyz");
  EXPECT_EQ(r.Remaining(), 0u);
  r.Read(text, 0);  // nothing asked, nothing raised
  r.Seek(1);
  EXPECT_EQ(r.U16(), 0xBEEF);
}

// Every way past the end raises the read error under the owner's code and leaves the
// position where it was.
TEST(Coding, ReaderRaisesOnOverrun) {
  const std::uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
  struct Case {
    const char* name;
    void (*read)(TKRBByteReader&);
  } cases[] = {
      {"U32 across the end", [](TKRBByteReader& r) { r.U32(); }},
      {"U64", [](TKRBByteReader& r) { r.U64(); }},
      {"Skip", [](TKRBByteReader& r) { r.Skip(3); }},
      {"Take", [](TKRBByteReader& r) { r.Take(static_cast<std::size_t>(-1)); }},
      {"Seek", [](TKRBByteReader& r) { r.Seek(7); }},
      {"NeedItems overflowing", [](TKRBByteReader& r) { r.NeedItems(std::numeric_limits<std::uint64_t>::max() / 2, 4); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TKRBByteReader r(bytes, sizeof bytes, 10461);
    // Leaves 2 of the 6 bytes, so Skip(3) and Seek(7) each miss by a single byte.
    r.Skip(4);
    try {
      c.read(r);
      ADD_FAILURE() << "no error";
    } catch (const EKRBException& e) {
      EXPECT_EQ(e.NativeError(), 10461);
      EXPECT_NE(e.Message().find("Cannot read from stream. Position = 4, Stream size = 6"), std::string::npos)
          << e.Message();
    }
    EXPECT_EQ(r.Position(), 4u);
  }
  TKRBByteReader r(bytes, sizeof bytes, 1);
  // The exact fits must pass: 3 items of 2 bytes use up all 6, and the end itself is a valid
  // position.
  r.NeedItems(3, 2);
  r.Seek(6);
  EXPECT_EQ(r.Remaining(), 0u);
}

}  // namespace
}  // namespace krb
