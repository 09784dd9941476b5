// The cipher base: chaining modes, key set-up, message boundaries, registry. Rijndael
// stands in for a concrete cipher (its own vectors are in cipher_block_test.cpp).
#include "engine/crypto/cipher.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>
#include <fstream>
#include <unistd.h>
#include <string>

#include <gtest/gtest.h>

#include "engine/crypto/cipher_blowfish.h"
#include "engine/crypto/cipher_des.h"
#include "engine/crypto/cipher_rijndael.h"
#include "engine/crypto/cipher_square.h"
#include "engine/crypto/cipher_twofish.h"
#include "engine/crypto/hash_ripemd.h"
#include "engine/crypto/hex_test_support.h"
#include "engine/crypto/string_format.h"
#include "platform/testing/temp_folder.h"

namespace krb {
namespace {

const std::string kKey128 = Hex("2b7e151628aed2a6abf7158809cf4f3c");
const std::string kIV = Hex("000102030405060708090a0b0c0d0e0f");

std::string Encipher(TCipher& c, std::string data) {
  c.EncipherBuffer(data.data(), data.data(), static_cast<std::int32_t>(data.size()));
  return data;
}
std::string Decipher(TCipher& c, std::string data) {
  c.DecipherBuffer(data.data(), data.data(), static_cast<std::int32_t>(data.size()));
  return data;
}

std::string Pattern(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(i * 31 + 7));
  return s;
}

TEST(CipherModes, Sp800_38aCbcAes128) {
  const std::string plain = Hex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  const std::string cipher =
      "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
      "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7";
  TCipher_Rijndael c;
  c.SetMode(TCipherChainMode::chCBC);
  c.Init(kKey128.data(), 16, kIV.data());
  EXPECT_EQ(ToHex(Encipher(c, plain)), cipher);
  c.ResetChain();
  EXPECT_EQ(Decipher(c, Hex(cipher)), plain);
}

TEST(CipherModes, Sp800_38aCfb8Aes128) {
  const std::string plain = Hex("6bc1bee22e409f96e93d7e117393172aae2d");
  const std::string cipher = "3b79424c9c0dd436bace9e0ed4586a4f32b9";
  TCipher_Rijndael c;
  c.SetMode(TCipherChainMode::chCFB);
  c.Init(kKey128.data(), 16, kIV.data());
  EXPECT_EQ(ToHex(Encipher(c, plain)), cipher);
  c.ResetChain();
  EXPECT_EQ(Decipher(c, Hex(cipher)), plain);
}

TEST(CipherModes, EveryModeRoundTripsAnyLengthWithoutPadding) {
  for (int mode = 0; mode <= 4; ++mode) {
    for (std::size_t len : {1u, 8u, 15u, 16u, 17u, 40u, 100u}) {
      TCipher_Rijndael c;
      c.SetMode(static_cast<std::uint8_t>(mode));
      c.Init(kKey128.data(), 16, nullptr);
      const std::string plain = Pattern(len);
      const std::string enc = Encipher(c, plain);
      ASSERT_EQ(enc.size(), len);
      EXPECT_NE(enc, plain) << "mode " << mode << " len " << len;
      c.ResetChain();
      EXPECT_EQ(Decipher(c, enc), plain) << "mode " << mode << " len " << len;
    }
  }
}

TEST(CipherModes, CbcTailIsXoredWithEnciphredRegister) {
  // 40 bytes with B = 16: two CBC blocks, then 8 bytes xored with E(F) where F = C2.
  const std::string plain = Pattern(40);
  TCipher_Rijndael c;
  c.SetMode(TCipherChainMode::chCBC);
  c.Init(kKey128.data(), 16, kIV.data());
  const std::string enc = Encipher(c, plain);
  std::string k = enc.substr(16, 16);
  TCipher_Rijndael ecb;
  ecb.SetMode(TCipherChainMode::chECB);
  ecb.Init(kKey128.data(), 16, kIV.data());
  k = Encipher(ecb, k);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(enc[32 + i], static_cast<char>(plain[32 + i] ^ k[i])) << i;
}

TEST(CipherModes, CtsChainsTheRunningXorOfCipherBlocks) {
  const std::string plain = Pattern(32);
  TCipher_Rijndael c, ecb;
  c.SetMode(TCipherChainMode::chCTS);
  c.Init(kKey128.data(), 16, kIV.data());
  ecb.SetMode(TCipherChainMode::chECB);
  ecb.Init(kKey128.data(), 16, kIV.data());
  const std::string enc = Encipher(c, plain);
  // C1 = E(P1 ^ IV); F = IV ^ C1; C2 = E(P2 ^ F).
  std::string x1(16, 0), f(16, 0), x2(16, 0);
  for (int i = 0; i < 16; ++i) x1[i] = static_cast<char>(plain[i] ^ kIV[i]);
  EXPECT_EQ(Encipher(ecb, x1), enc.substr(0, 16));
  for (int i = 0; i < 16; ++i) x2[i] = static_cast<char>(plain[16 + i] ^ kIV[i] ^ enc[i]);
  EXPECT_EQ(Encipher(ecb, x2), enc.substr(16, 16));
}

TEST(CipherModes, ConsecutiveCallsContinueOneMessage) {
  for (int mode = 0; mode <= 7; ++mode) {
    TCipher_Rijndael a, b;
    a.SetMode(static_cast<std::uint8_t>(mode));
    b.SetMode(static_cast<std::uint8_t>(mode));
    a.Init(kKey128.data(), 16, nullptr);
    b.Init(kKey128.data(), 16, nullptr);
    const std::string plain = Pattern(32);
    const std::string whole = Encipher(a, plain);
    std::string split = Encipher(b, plain.substr(0, 16));
    split += Encipher(b, plain.substr(16));
    EXPECT_EQ(split, whole) << "mode " << mode;
    EXPECT_EQ(std::memcmp(a.Feedback(), b.Feedback(), 16), 0) << "mode " << mode;
  }
}

TEST(CipherModes, MacModesLeaveDataAndComputeTheSameBothWays) {
  for (int mode = 5; mode <= 7; ++mode) {
    TCipher_Rijndael c;
    c.SetMode(static_cast<std::uint8_t>(mode));
    c.Init(kKey128.data(), 16, nullptr);
    const std::string plain = Pattern(37);
    EXPECT_EQ(Encipher(c, plain), plain);
    const std::string mac(reinterpret_cast<const char*>(c.Feedback()), 16);
    c.ResetChain();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.WorkBlock()), 16), mac);  // the MAC after ResetChain
    EXPECT_EQ(Decipher(c, plain), plain);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.Feedback()), 16), mac);
    // A changed byte changes the MAC.
    std::string other = plain;
    other[20] ^= 1;
    c.ResetChain();
    Encipher(c, other);
    EXPECT_NE(std::string(reinterpret_cast<const char*>(c.Feedback()), 16), mac) << "mode " << mode;
  }
}

TEST(CipherModes, CbcMacEqualsLastCbcBlock) {
  const std::string plain = Pattern(48);
  TCipher_Rijndael mac, cbc;
  mac.SetMode(TCipherChainMode::chCBCMAC);
  cbc.SetMode(TCipherChainMode::chCBC);
  mac.Init(kKey128.data(), 16, kIV.data());
  cbc.Init(kKey128.data(), 16, kIV.data());
  Encipher(mac, plain);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(mac.Feedback()), 16), Encipher(cbc, plain).substr(32));
}

TEST(CipherModes, UnknownModeLeavesDataUntouched) {
  TCipher_Rijndael c;
  c.SetMode(std::uint8_t{8});
  c.Init(kKey128.data(), 16, nullptr);
  EXPECT_EQ(Encipher(c, Pattern(20)), Pattern(20));
  EXPECT_EQ(Decipher(c, Pattern(20)), Pattern(20));
}

TEST(CipherBase, ProcessBufferResetsTheChainEachTime) {
  TCipher_Rijndael c;
  c.Init(kKey128.data(), 16, nullptr);
  std::string a = Pattern(50), b = Pattern(50);
  c.ProcessBuffer(a.data(), 50, TCodingAction::actEncode);
  c.ProcessBuffer(b.data(), 50, TCodingAction::actEncode);
  EXPECT_EQ(a, b);
  c.ProcessBuffer(a.data(), 50, TCodingAction::actDecode);
  EXPECT_EQ(a, Pattern(50));
}

TEST(CipherBase, VectorDefaultsToEncipheredAllOnes) {
  TCipher_Rijndael with_default, ecb;
  with_default.Init(kKey128.data(), 16, nullptr);
  ecb.SetMode(TCipherChainMode::chECB);
  ecb.Init(kKey128.data(), 16, kIV.data());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(with_default.Vector()), 16), Encipher(ecb, std::string(16, '\xFF')));
  TCipher_Rijndael given;
  const std::string v = Pattern(32);
  given.Init(kKey128.data(), 16, v.data());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(given.Vector()), 16), v.substr(0, 16));
}

TEST(CipherBase, LongKeyIsCutAndEmptyKeyRefused) {
  const std::string key40 = Pattern(40);
  TCipher_Rijndael a, b;
  a.Init(key40.data(), 40, nullptr);
  b.Init(key40.data(), 32, nullptr);
  EXPECT_EQ(Encipher(a, Pattern(32)), Encipher(b, Pattern(32)));

  TCipher_Rijndael c;
  for (int size : {0, -5}) {
    try {
      c.Init(key40.data(), size, nullptr);
      FAIL() << size;
    } catch (const ECipherException& e) {
      EXPECT_EQ(e.Code(), 2);
    }
    EXPECT_FALSE(c.Initialized());
  }
}

TEST(CipherBase, UninitializedCipherRaisesCode3) {
  TCipher_Rijndael c;
  std::string data = Pattern(16);
  try {
    c.EncipherBuffer(data.data(), data.data(), 16);
    FAIL();
  } catch (const ECipherException& e) {
    EXPECT_EQ(e.Code(), 3);
    EXPECT_EQ(e.Message(), "TCipher_Rijndael is not initialized call Init() or InitKey() before.");
  }
  EXPECT_THROW(c.ProcessBuffer(data.data(), 16, TCodingAction::actEncode), ECipherException);
}

TEST(CipherBase, InitKeyUsesTheKeyHashDigestAndHidesIt) {
  const std::string password = "Geheim";
  const std::string digest = DigestOfText(HashClassOf<THash_RipeMD256>(), password);
  TCipher_Rijndael from_text(password), from_key;
  from_key.Init(digest.data(), 32, nullptr);
  EXPECT_EQ(Encipher(from_text, Pattern(33)), Encipher(from_key, Pattern(33)));
  EXPECT_EQ(from_text.KeyHash().Digest(), std::string(32, '\0'));  // the key does not stay in the hash
  TCipher_Rijndael mac_mode;
  mac_mode.SetMode(TCipherChainMode::chCBCMAC);
  mac_mode.InitKey(password, nullptr);
  EXPECT_EQ(mac_mode.KeyHash().Digest(), std::string(32, '\0'));
  EXPECT_EQ(from_text.StateFlags() & 3u, 3u);
  // Another key hash: RIPEMD-128 gives a 16-byte key.
  TCipher_Rijndael r128;
  r128.SetKeyHashClass(HashClassOf<THash_RipeMD128>());
  r128.InitKey(password, nullptr);
  const std::string d128 = DigestOfText(HashClassOf<THash_RipeMD128>(), password);
  TCipher_Rijndael k128;
  k128.Init(d128.data(), 16, nullptr);
  EXPECT_EQ(Encipher(r128, Pattern(16)), Encipher(k128, Pattern(16)));
}

TEST(CipherBase, WipeStateLeavesTheDocumentedPattern) {
  TCipher_Rijndael c;
  c.Init(kKey128.data(), 16, kIV.data());
  c.WipeState();
  EXPECT_FALSE(c.Initialized());
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(c.Vector()[i], 0xFF);
    EXPECT_EQ(c.Feedback()[i], 0xFF);
    EXPECT_EQ(c.WorkBlock()[i], 0x00);
  }
}

TEST(Protection, CircularChainIsRefused) {
  auto a = std::make_shared<TCipher_Rijndael>();
  auto b = std::make_shared<TCipher_Rijndael>();
  b->SetNextProtection(a);
  try {
    a->SetNextProtection(b);
    FAIL();
  } catch (const EProtection& e) {
    EXPECT_EQ(e.Message(), "Circular Protection detected, Protection Object is invalid.");
  }
  EXPECT_EQ(a->NextProtection(), nullptr);
  EXPECT_THROW(a->SetNextProtection(a), EProtection);
}

TEST(Protection, ChainedCiphersDecodeInReverseOrder) {
  auto inner = std::make_shared<TCipher_Rijndael>("inner");
  TCipher_Rijndael outer("outer", inner);
  std::string data = Pattern(70);
  outer.ProcessBuffer(data.data(), 70, TCodingAction::actEncode);
  std::string only_outer = Pattern(70);
  TCipher_Rijndael("outer").ProcessBuffer(only_outer.data(), 70, TCodingAction::actEncode);
  EXPECT_NE(data, only_outer);
  outer.ProcessBuffer(data.data(), 70, TCodingAction::actDecode);
  EXPECT_EQ(data, Pattern(70));
}

TEST(Protection, ProcessTextAndStreamRoundTrip) {
  TCipher_Rijndael c("pw");
  const std::string text = "Kammwerk Ausstellung 2026, ein Text der länger als ein Block ist.";
  const std::string coded = c.ProcessText(text, TCodingAction::actEncode, 4196);
  EXPECT_NE(coded, text);
  EXPECT_EQ(c.ProcessText(coded, TCodingAction::actDecode, 4196), text);
  EXPECT_EQ(c.ProcessText("", TCodingAction::actEncode, 4196), "");

  // Larger than one 4096-byte piece: the stream is one message.
  std::string big = Pattern(10000);
  std::string buffer = big;
  c.ProcessBuffer(buffer.data(), 10000, TCodingAction::actEncode);
  const std::string via_text = DecodeStringFormat(c.ProcessText(big, TCodingAction::actEncode, 16), 16);
  EXPECT_EQ(via_text, buffer);
}

TEST(CipherBase, EveryClassRoundTripsInEveryModeFromAPassword) {
  for (const auto& entry : RegisteredCiphers()) {
    const TCipherClass* cls = entry.cipher_class;
    const auto b = static_cast<std::size_t>(cls->geometry.block_size);
    for (int mode = 0; mode <= 7; ++mode) {
      for (std::size_t len : {std::size_t{1}, b - 1, b, b + 1, 3 * b + 5}) {
        auto c = cls->create("Passwort", nullptr);
        ASSERT_TRUE(c->Initialized());
        EXPECT_EQ(c->BlockSize(), cls->geometry.block_size);
        c->SetMode(static_cast<std::uint8_t>(mode));
        const std::string plain = Pattern(len);
        const std::string enc = Encipher(*c, plain);
        if (mode >= 5) {
          EXPECT_EQ(enc, plain);
          continue;
        }
        if (len >= 4) {
          EXPECT_NE(enc, plain) << cls->class_name << " mode " << mode << " len " << len;
        }
        c->ResetChain();
        EXPECT_EQ(Decipher(*c, enc), plain) << cls->class_name << " mode " << mode << " len " << len;
      }
    }
  }
}

TEST(CipherBase, BlowfishPasswordKeyIsTheWholeRipeMD256Digest) {
  const std::string digest = DigestOfText(HashClassOf<THash_RipeMD256>(), "Kennwort");
  TCipher_Blowfish from_password("Kennwort"), from_key;
  from_key.Init(digest.data(), 32, nullptr);
  EXPECT_EQ(Encipher(from_password, Pattern(24)), Encipher(from_key, Pattern(24)));
  TCipher_Blowfish shorter;
  shorter.Init(digest.data(), 31, nullptr);
  EXPECT_NE(Encipher(shorter, Pattern(24)), Encipher(from_key, Pattern(24)));
}

TEST(Protection, ProcessFileSeparateInPlaceAndCalculate) {
  const kwtest::ScopedTempFolder folder("kw_cipher_test_");
  const std::filesystem::path dir = folder.Path();
  const std::string plain = Pattern(9000);
  const std::string src = (dir / "plain.bin").string(), dst = (dir / "coded.bin").string();
  auto read = [](const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  std::ofstream(src, std::ios::binary) << plain;

  TCipher_Twofish c("pw");
  c.ProcessFile(src, dst, TCodingAction::actEncode);
  std::string expected = plain;
  c.ProcessBuffer(expected.data(), static_cast<std::int32_t>(expected.size()), TCodingAction::actEncode);
  EXPECT_EQ(read(dst), expected);
  EXPECT_EQ(read(src), plain);

  c.ProcessFile(dst, "  ", TCodingAction::actDecode);  // blank destination: in place
  EXPECT_EQ(read(dst), plain);
  c.ProcessFile(dst, dst, TCodingAction::actEncode);   // same name: in place
  EXPECT_EQ(read(dst), expected);

  THash_RipeMD160 h;
  h.ProcessFile(src, dst, TCodingAction::actCalculate);  // reads only
  EXPECT_EQ(h.Digest(), DigestOfText(HashClassOf<THash_RipeMD160>(), plain));
  EXPECT_EQ(read(dst), expected);

  EXPECT_THROW(c.ProcessFile((dir / "missing").string(), dst, TCodingAction::actEncode), rtl::EOSError);
}

TEST(Protection, ProcessStreamCodesTheGivenRangeAndReportsProgress) {
  std::vector<std::pair<std::int64_t, std::int64_t>> reports;
  SetProgressHandler([&](const TProtection*, std::int64_t done, std::int64_t total) { reports.emplace_back(done, total); });
  const std::string data = Pattern(10000);
  std::stringstream stream(data, std::ios::in | std::ios::out | std::ios::binary);
  stream.seekg(100);
  TCipher_Square c("pw");
  c.ProcessStream(&stream, nullptr, 5000, TCodingAction::actEncode);  // in place, bytes 100..5099
  SetProgressHandler(nullptr);

  std::string expected = data.substr(100, 5000);
  c.ProcessBuffer(expected.data(), 5000, TCodingAction::actEncode);
  const std::string result = stream.str();
  EXPECT_EQ(result.substr(0, 100), data.substr(0, 100));
  EXPECT_EQ(result.substr(100, 5000), expected);
  EXPECT_EQ(result.substr(5100), data.substr(5100));
  ASSERT_GE(reports.size(), 3u);
  EXPECT_EQ(reports.front(), (std::pair<std::int64_t, std::int64_t>{0, 5000}));
  EXPECT_EQ(reports[reports.size() - 2], (std::pair<std::int64_t, std::int64_t>{5000, 5000}));
  EXPECT_EQ(reports.back(), (std::pair<std::int64_t, std::int64_t>{0, 0}));
}

TEST(CipherRegistry, StartUpOrder) {
  const auto entries = RegisteredCiphers();
  ASSERT_GE(entries.size(), 10u);
  const char* expected[] = {"Blowfish=",         "Square=",           "Twofish=",         "DES Single 8byte=",
                            "DES Double 8byte=", "DES Double 16byte=", "DES Triple 8byte=", "DES Triple 16byte=",
                            "DES Triple 24byte=", "Rijndael="};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(entries[i].text, expected[i]) << i;
  EXPECT_EQ(entries[0].cipher_class->geometry.max_key_size, 56);
}

TEST(CipherRegistry, NamesAndReplacement) {
  EXPECT_FALSE(AddCipherClass(nullptr, "x", "y"));
  EXPECT_TRUE(AddCipherClass(CipherClassOf<TCipher_Rijndael>(), "", ""));
  auto find = [] {
    for (const auto& e : RegisteredCiphers())
      if (e.cipher_class == CipherClassOf<TCipher_Rijndael>()) return e.text;
    return std::string("(none)");
  };
  EXPECT_EQ(find(), "Rijndael=");
  const std::size_t count = RegisteredCiphers().size();
  AddCipherClass(CipherClassOf<TCipher_Rijndael>(), "  AES  ", "block cipher");
  EXPECT_EQ(find(), "AES=block cipher");
  EXPECT_EQ(RegisteredCiphers().size(), count);
  AddCipherClass(CipherClassOf<TCipher_Rijndael>(), "", "");
}

}  // namespace
}  // namespace krb
