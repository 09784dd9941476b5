#include "engine/crypto/random_gen.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/crypto/checksums.h"
#include "engine/crypto/crypto_util.h"
#include "engine/crypto/string_format.h"

namespace krb {
namespace {

using ByteVector = std::vector<std::uint8_t>;

ByteVector Fill(TRandom& g, int n) {
  ByteVector b(static_cast<std::size_t>(n));
  g.FillBuffer(b.data(), n);
  return b;
}

template <typename F>
std::string MessageOf(F&& f) {
  try {
    f();
  } catch (const ERandom& e) {
    return e.Message();
  }
  return "(no ERandom)";
}

TEST(RandomGenTest, RegisterSizePicksTheLargestTableLengthNotAbove) {
  TRandom_LFSR g("", 2032, false);
  EXPECT_EQ(g.RegisterBits(), 2032);
  EXPECT_EQ(g.RegisterLength(), 254);
  struct Case {
    int asked, got;
  };
  for (Case c : {Case{2031, 1232}, Case{20, 128}, Case{0, 128}, Case{-5, 128}, Case{32, 32}, Case{129, 128},
                 Case{100000, 2032}}) {
    g.SetRegisterSize(c.asked);
    EXPECT_EQ(g.RegisterBits(), c.got) << c.asked;
    EXPECT_EQ(g.RegisterLength(), c.got / 8);
  }
  TRandom lcg("", 2032, false);
  EXPECT_EQ(lcg.RegisterBits(), 32);
  EXPECT_EQ(TRandom_LFSR::RegisterLengths().front(), 32);
  EXPECT_EQ(TRandom_LFSR::RegisterLengths().back(), 2032);
}

TEST(RandomGenTest, LinearCongruentialStepsAndSeedBytes) {
  // Seed bytes are added into the state bytes cyclically: "abcde" puts 'a' + 'e' into byte 0.
  TRandom g("abcde", 32, false);
  EXPECT_EQ(g.State(), std::uint32_t('a' + 'e') | 'b' << 8 | 'c' << 16 | std::uint32_t('d') << 24);
  std::uint32_t s = g.State();
  ByteVector out = Fill(g, 3);
  for (std::uint8_t b : out) {
    s = s * 134775813u + 1;
    EXPECT_EQ(b, s >> 24);
  }
  EXPECT_EQ(g.State(), s);
  EXPECT_EQ(g.Count(), 3u);
  TRandom unseeded("", 32, false);
  EXPECT_EQ(unseeded.State(), kRandomDefaultSeed);
}

TEST(RandomGenTest, SameSeedTextSameBytesClockSeedDiffers) {
  TRandom_LFSR a("Geheimnis", 2032, false), b("Geheimnis", 2032, false), c("Geheimnix", 2032, false);
  ByteVector xa = Fill(a, 600), xb = Fill(b, 600), xc = Fill(c, 600);
  EXPECT_EQ(xa, xb);
  EXPECT_NE(xa, xc);
  TRandom_LFSR t1("Geheimnis", 2032, true), t2("Geheimnis", 2032, true);
  EXPECT_NE(Fill(t1, 64), ByteVector(xa.begin(), xa.begin() + 64));
  // Two clock seeds apart in time differ (the time value includes the high-resolution counter).
  EXPECT_NE(Fill(t1, 64), Fill(t2, 64));
}

TEST(RandomGenTest, LfsrFillsTheBufferFromItsEnd) {
  TRandom_LFSR a("x", 128, false), b("x", 128, false);
  ByteVector four = Fill(a, 4);
  ByteVector singles;
  for (int i = 0; i < 4; ++i) singles.push_back(Fill(b, 1)[0]);
  EXPECT_EQ(four, (ByteVector{singles[3], singles[2], singles[1], singles[0]}));
  EXPECT_EQ(a.Count(), 4u);
}

TEST(RandomGenTest, SavedStateContinuesTheSameOutput) {
  TRandom_LFSR lfsr("seed", 1232, false);
  Fill(lfsr, 77);
  std::string state = lfsr.SaveState();
  TRandom_LFSR restored("other", 64, false);
  restored.LoadState(state);
  EXPECT_EQ(restored.RegisterBits(), 1232);
  EXPECT_EQ(restored.Count(), 77u);
  EXPECT_EQ(Fill(restored, 300), Fill(lfsr, 300));

  TRandom lcg("seed", 32, false);
  Fill(lcg, 5);
  TRandom lcg2("", 32, false);
  lcg2.LoadState(lcg.SaveState());
  EXPECT_EQ(Fill(lcg2, 40), Fill(lcg, 40));
}

TEST(RandomGenTest, DamagedOrProtectedStatesAreRefused) {
  TRandom_LFSR g("seed", 2032, false);
  std::string state = g.SaveState();
  // The last Base64 group changed: the flags no longer read back.
  std::string bad = state;
  bad.replace(bad.size() - 4, 4, "AAAA");
  EXPECT_EQ(MessageOf([&] { g.LoadState(bad); }), "Invalid Random Data detected.");
  // A register byte changed: the check value no longer matches.
  bad = state;
  bad[20] = bad[20] == 'A' ? 'B' : 'A';
  EXPECT_EQ(MessageOf([&] { g.LoadState(bad); }), "Invalid Random Data detected.");
  // A record of the other class's size.
  TRandom lcg("seed", 32, false);
  EXPECT_EQ(MessageOf([&] { g.LoadState(lcg.SaveState()); }), "Invalid Random Data detected.");

  // A record with a sound check value but a position outside the register.
  std::string record = DecodeStringFormat(state, kFormatMIME64);
  record[270] = static_cast<char>(0xFF);
  std::uint16_t check = static_cast<std::uint16_t>(~ChecksumCRC16(0xFFFF, record.data(), 278));
  record[278] = static_cast<char>(check & 0xFF);
  record[279] = static_cast<char>(check >> 8);
  std::uint32_t count_before = g.Count();
  EXPECT_EQ(MessageOf([&] { g.LoadState(EncodeStringFormat(record, kFormatMIME64)); }),
            "Invalid Random Data detected.");
  EXPECT_EQ(g.Count(), count_before);

  // Coded by a chained object: only a generator with the same chain reads it.
  auto chain = std::make_shared<TRandom>("Kette", 32, false);
  TRandom_LFSR protected_gen("seed", 2032, false, chain);
  std::string sealed = protected_gen.SaveState();
  EXPECT_EQ(MessageOf([&] { g.LoadState(sealed); }), "Random Data are protected.");
  TRandom_LFSR reader("", 128, false, std::make_shared<TRandom>("Kette", 32, false));
  reader.LoadState(sealed);
  EXPECT_EQ(reader.RegisterBits(), 2032);
  EXPECT_EQ(Fill(reader, 50), Fill(protected_gen, 50));
}

TEST(RandomGenTest, StateStreamFormat) {
  TRandom_LFSR g("seed", 2032, false);
  std::ostringstream out;
  g.WriteStateTo(out);
  std::string written = out.str();
  // 282 bytes -> 376 Base64 characters -> five full lines with CR LF and a rest of 56.
  ASSERT_GE(written.size(), 10u);
  EXPECT_EQ(written.substr(0, 10), "LFSR0182\r\n");
  std::string body = written.substr(10);
  EXPECT_EQ(body.size(), 0x182u);
  for (std::size_t line = 0; line < 5; ++line) EXPECT_EQ(body.substr(line * 66 + 64, 2), "\r\n");

  TRandom_LFSR back("", 128, false);
  std::istringstream in(written);
  back.ReadStateFrom(in);
  EXPECT_EQ(Fill(back, 20), Fill(g, 20));

  // A short state stays on one line; another class's state ends the read silently.
  TRandom lcg("seed", 32, false);
  std::ostringstream lcg_out;
  lcg.WriteStateTo(lcg_out);
  EXPECT_EQ(lcg_out.str().substr(0, 12), "Random0020\r\n");
  EXPECT_EQ(lcg_out.str().find('\r', 12), std::string::npos);
  std::istringstream wrong(lcg_out.str());
  EXPECT_THROW(back.ReadStateFrom(wrong), rtl::EAbort);
  std::istringstream cut(written.substr(0, 100));
  EXPECT_THROW(back.ReadStateFrom(cut), ERandom);
}

TEST(RandomGenTest, KeyStreamCodingIsItsOwnInverse) {
  TRandom_LFSR g("Schluessel", 2032, false);
  ByteVector data(10000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  ByteVector coded = data;
  g.ProcessBuffer(coded.data(), static_cast<std::int32_t>(coded.size()), TCodingAction::actEncode);
  EXPECT_NE(coded, data);
  ByteVector again = coded;
  g.ProcessBuffer(again.data(), static_cast<std::int32_t>(again.size()), TCodingAction::actDecode);
  EXPECT_EQ(again, data);
  ByteVector untouched = data;
  g.ProcessBuffer(untouched.data(), static_cast<std::int32_t>(untouched.size()), TCodingAction::actCalculate);
  EXPECT_EQ(untouched, data);
}

TEST(RandomGenTest, NextIntStaysInRange) {
  TRandom_LFSR g("n", 256, false);
  for (int i = 0; i < 2000; ++i) {
    std::int32_t v = g.NextInt(10);
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 10);
    std::int32_t w = g.NextInt(-10);
    EXPECT_GE(w, -10);
    EXPECT_LE(w, 10);
  }
  std::uint32_t count = g.Count();
  g.NextInt(0x7FFFFFFF);
  EXPECT_EQ(g.Count(), count + 8);
}

}  // namespace
}  // namespace krb
