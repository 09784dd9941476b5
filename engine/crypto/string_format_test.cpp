#include "engine/crypto/string_format.h"

#include <string>

#include <gtest/gtest.h>

namespace krb {
namespace {

std::string ByteText(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s.push_back(static_cast<char>(b));
  return s;
}

std::string DecodeMessage(std::string_view text, int id) {
  try {
    DecodeStringFormat(text, id);
  } catch (const EStringFormat& e) {
    return e.Message();
  }
  return "(no error)";
}

struct Vector {
  const char* plain;
  int id;
  const char* text;
};

TEST(StringFormat, PublishedVectorsRoundTrip) {
  // RFC 4648 section 10 (BASE64 and BASE16), plus the lower-case hexadecimal form.
  const Vector vectors[] = {
      {"f", 4196, "Zg=="},         {"fo", 4196, "Zm8="},         {"foo", 4196, "Zm9v"},
      {"foob", 4196, "Zm9vYg=="},  {"fooba", 4196, "Zm9vYmE="},  {"foobar", 4196, "Zm9vYmFy"},
      {"f", 16, "66"},             {"foobar", 16, "666F6F626172"}, {"foobar", 1016, "666f6f626172"},
      {"abcd", -1, "YWJjZA=="},    {"foobar", 1, "foobar"},
  };
  for (const Vector& v : vectors) {
    EXPECT_EQ(EncodeStringFormat(std::string_view(v.plain), v.id), v.text) << v.plain << " " << v.id;
    EXPECT_EQ(DecodeStringFormat(std::string_view(v.text), v.id), v.plain) << v.text << " " << v.id;
  }
}

TEST(StringFormat, HexDecodingToleratesCaseAndPrefixes) {
  const std::string expected = ByteText({0x01, 0xAB});
  EXPECT_EQ(EncodeStringFormat(expected, 16), "01AB");
  EXPECT_EQ(EncodeStringFormat(expected, 1016), "01ab");
  for (int id : {16, 1016})
    for (const char* text : {"01ab", "01AB", "0x01AB", "$01AB", "01 ab", "(01-AB)"})
      EXPECT_EQ(DecodeStringFormat(std::string_view(text), id), expected) << text << " " << id;
  EXPECT_EQ(DecodeStringFormat(std::string_view("ABC"), 16), ByteText({0xAB}));  // odd digit dropped
}

TEST(StringFormat, Base64DecodingSkipsWhitespaceAndMissingPadding) {
  for (const char* text : {"YWJjZA", "YWJj ZA==", "YWJj\r\nZA==", "YWJjZA="})
    EXPECT_EQ(DecodeStringFormat(std::string_view(text), 4196), "abcd") << text;
}

TEST(StringFormat, AllByteValuesRoundTripInEveryFormat) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  all += all.substr(0, 77);  // lengths that are not multiples of 3 or 45
  for (int id : {1, 16, 1016, 4196, 21845, 22616}) {
    for (std::size_t len : {std::size_t{1}, std::size_t{2}, std::size_t{44}, std::size_t{46}, all.size()}) {
      const std::string data = all.substr(0, len);
      EXPECT_EQ(DecodeStringFormat(EncodeStringFormat(data, id), id), data) << id << " len " << len;
    }
  }
}

TEST(StringFormat, UUCodingCutsLinesOf45Bytes) {
  const std::string text = EncodeStringFormat(std::string(46, 'A'), 21845);
  ASSERT_EQ(text.size(), 1u + 60u + 1u + 4u);
  EXPECT_EQ(text[0], 'M');   // 45 = 32 + 13 -> 'M' in the UU alphabet
  EXPECT_EQ(text[61], '!');  // 1
  EXPECT_EQ(DecodeStringFormat(std::string_view("!00``"), 21845), "A");
  EXPECT_EQ(EncodeStringFormat(std::string_view("A"), 22616), "-EE++");
}

TEST(StringFormat, EmptyAndNullInputs) {
  EXPECT_EQ(EncodeStringFormat(nullptr, 5, 16), "");
  EXPECT_EQ(EncodeStringFormat("ab", 2, 0), "");
  EXPECT_EQ(EncodeStringFormat("ab", 0, 16), "");
  EXPECT_EQ(EncodeStringFormat("ab\0cd", -1, 16), "6162");  // negative length: up to the NUL
  EXPECT_EQ(DecodeStringFormat(nullptr, 4, 16), "");
  EXPECT_EQ(DecodeStringFormat("6162", 0, 16), "");
  EXPECT_EQ(DecodeStringFormat("6162", -1, 16), "ab");
}

TEST(StringFormat, ErrorsCarryTheirTexts) {
  try {
    EncodeStringFormat(std::string_view("x"), 5);
    FAIL();
  } catch (const EStringFormat& e) {
    EXPECT_EQ(e.Message(), "String Format \"5\" not exists.");
  }
  EXPECT_THROW(DecodeStringFormat("AA", 2, 5), EStringFormat);
  EXPECT_EQ(DecodeMessage("0G", 16), "Input is not an valid Hexadecimal Format.");
  EXPECT_EQ(DecodeMessage("0g", 1016), "Input is not an valid Hexadecimal lowercase Format.");
  EXPECT_EQ(DecodeMessage("YW?j", 4196), "Input is not an valid MIME Base 64 Format.");
  EXPECT_EQ(DecodeMessage("YWJ\x80", 4196), "Input is not an valid MIME Base 64 Format.");
  EXPECT_EQ(DecodeMessage("M00", 21845), "Input is not an valid UU Coding Format.");  // line cut short
  EXPECT_EQ(DecodeMessage("a", 22616), "Input is not an valid XX Coding Format.");  // count 38, no data
}

TEST(StringFormat, RegistryAndNames) {
  EXPECT_EQ(FindStringFormat(-1), &TStringFormat_MIME64::Instance());
  EXPECT_EQ(FindStringFormat(1016), &TStringFormat_HEXL::Instance());
  EXPECT_EQ(FindStringFormat(5), nullptr);
  EXPECT_EQ(ShortClassName(TStringFormat_HEX::Instance()), "HEX");
  EXPECT_EQ(TStringFormat::Instance().DisplayName(), "copy Input to Output");

  struct Unnamed : TStringFormat_HEX {
    std::int32_t FormatId() const override { return 16; }
    std::string ClassName() const override { return "TStringFormat_Custom"; }
    std::string DisplayName() const override { return TStringFormat::DisplayName(); }
  };
  static const Unnamed custom;
  AddStringFormats({nullptr, &custom});
  EXPECT_EQ(FindStringFormat(16), &custom);
  EXPECT_EQ(DecodeMessage("0G", 16), "Input is not an valid Custom Format.");
  AddStringFormats({&TStringFormat_HEX::Instance()});
  EXPECT_EQ(FindStringFormat(16), &TStringFormat_HEX::Instance());
}

}  // namespace
}  // namespace krb
