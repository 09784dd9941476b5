#include "platform/rtl/collator.h"

#include <gtest/gtest.h>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rtl/codepage.h"

namespace rtl {
namespace {

int Sign(int v) {
  return (v > 0) - (v < 0);
}

// ICU's German collation with punctuation non-ignorable, the reference of the order.
class IcuGerman {
 public:
  explicit IcuGerman(bool case_insensitive) {
    UErrorCode status = U_ZERO_ERROR;
    coll_.reset(ucol_open("de", &status));
    ucol_setAttribute(coll_.get(), UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    ucol_setStrength(coll_.get(), case_insensitive ? UCOL_SECONDARY : UCOL_TERTIARY);
    if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
  }
  int Compare(std::u16string_view a, std::u16string_view b) const {
    const UCollationResult r = ucol_strcoll(coll_.get(), a.data(), static_cast<int32_t>(a.size()),
                                            b.data(), static_cast<int32_t>(b.size()));
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
  }
  int CompareCp1252(std::string_view a, std::string_view b) const {
    return Compare(Cp1252ToUtf16(a), Cp1252ToUtf16(b));
  }

 private:
  struct Closer {
    void operator()(UCollator* c) const { ucol_close(c); }
  };
  std::unique_ptr<UCollator, Closer> coll_;
};

// A German word list with the hard cases: umlauts and their spellings, ß, hyphens,
// apostrophes, blanks, digits, trailing blanks, case, and foreign letters.
std::vector<std::string> WordList() {
  const char* const utf8[] = {
      "Müller",
      "Mueller",
      "Muller",
      "Mülller",
      "müller",
      "MÜLLER",
      "Müller-Lüdenscheidt",
      "Müller Lüdenscheidt",
      "Müllers",
      "Straße",
      "Strasse",
      "Strase",
      "STRASSE",
      "straße",
      "Meyer-Lansky",
      "Meyer Lansky",
      "Meyerhof",
      "Meyer",
      "Meyer ",
      "Meyer  ",
      "O'Brien",
      "OBrien",
      "O Brien",
      "D'Angelo",
      "Zucht 2",
      "Zucht 10",
      "Zucht2",
      "1. Preis",
      "10. Preis",
      "2. Preis",
      "Abel",
      "abel",
      "ABEL",
      "Abel ",
      "à la carte",
      "a la carte",
      "Café",
      "Cafe",
      "café",
      "Rôtisserie",
      "Rotisserie",
      "Señor",
      "Senor",
      "Façade",
      "Facade",
      "Cæsar",
      "Caesar",
      "Casar",
      "Œuvre",
      "Oeuvre",
      "oeuvre",
      "œuvre",
      "Šimon",
      "Simon",
      "Žofka",
      "Zofka",
      "Ÿvonne",
      "Yvonne",
      "Äpfel",
      "Apfel",
      "Öl",
      "Ol",
      "Übel",
      "Ubel",
      "Zoë",
      "Zoe",
      "Groß",
      "Gross",
      "Grosz",
      "groß",
      "Hühner",
      "Huhner",
      "Hühnerhof",
      "Hühner-Hof",
      "Hühner Hof",
      "Zwerg-Wyandotten",
      "Zwergwyandotten",
      "Zwerg Wyandotten",
      "Ähre",
      "Ära",
      "Arm",
      "a",
      "A",
      "",
      " ",
      "-",
      "'",
      "_",
      "0",
      "9",
      "z",
      "Z",
      "ß",
      "ss",
      "SS",
  };
  std::vector<std::string> words;
  for (const char* w : utf8) words.push_back(Utf8ToCp1252(w));
  return words;
}

std::string Describe(const std::vector<std::string>& words) {
  std::string s;
  for (const auto& w : words) s += "[" + Cp1252ToUtf8(w) + "] ";
  return s;
}

TEST(Collator, SortsGermanWordListLikeIcu) {
  for (bool ci : {false, true}) {
    const IcuGerman icu(ci);
    auto ours = WordList();
    auto theirs = ours;
    std::stable_sort(ours.begin(), ours.end(), [ci](const std::string& a, const std::string& b) {
      return CompareText(a, b, ci) < 0;
    });
    std::stable_sort(
        theirs.begin(), theirs.end(),
        [&icu](const std::string& a, const std::string& b) { return icu.CompareCp1252(a, b) < 0; });
    EXPECT_EQ(ours, theirs) << "ours:   " << Describe(ours) << "\nICU's:  " << Describe(theirs);
    auto wide = WordList();
    std::stable_sort(wide.begin(), wide.end(), [ci](const std::string& a, const std::string& b) {
      return CompareWideText(Cp1252ToUtf16(a), Cp1252ToUtf16(b), ci) < 0;
    });
    EXPECT_EQ(wide, theirs) << "wide:   " << Describe(wide);
  }
}

TEST(Collator, GermanRules) {
  struct Case {
    const char* a;
    const char* b;
    int sensitive;    // expected sign, case-sensitive
    int insensitive;  // expected sign, case-insensitive
  };
  const Case cases[] = {
      {"abc", "abc ", -1, -1},  // trailing blanks count
      {"abc ", "abc  ", -1, -1},
      {"abc", "abcd", -1, -1},      // a prefix sorts first
      {"müller", "Müller", -1, 0},  // lower before upper
      {"MÜLLER", "müller", 1, 0},
      {"Muller", "Müller", -1, -1},  // accents before case
      {"Müller", "Mueller", 1, 1},   // ü is u with an accent, not ue
      {"Müller", "Mulm", -1, -1},    // letters before accents
      {"Straße", "Strasse", 1, 1},   // ß = ss at the first level only
      {"Straße", "Strast", -1, -1},
      {"Cæsar", "Caesar", 1, 1},  // æ = ae likewise
      {"Cæsar", "Caesas", -1, -1},
      {"STRASSE", "strasse", 1, 0},
      {"Œuvre", "oeuvre", 1, 1},  // œ = oe likewise
      {"Œuvre", "oeuvrf", -1, -1},
      {"Œuvre", "œuvre", 1, 0},
      {"Meyer-Lansky", "Meyerhof", -1, -1},  // punctuation is not ignored
      {"Meyer Lansky", "Meyer-Lansky", -1, -1},
      {"Zucht 10", "Zucht 2", -1, -1},  // digits as characters
      {"9", "a", -1, -1},
      {"Ÿvonne", "Yvonne", 1, 1},
      {"ÿvonne", "Ÿvonne", -1, 0},
      {"Šimon", "šimon", 1, 0},
      {"Žofka", "Zofka", 1, 1},
      {"Zofka", "Zofkb", -1, -1},
      {"same", "same", 0, 0},
  };
  for (const auto& c : cases) {
    const std::string a = Utf8ToCp1252(c.a), b = Utf8ToCp1252(c.b);
    EXPECT_EQ(Sign(CompareText(a, b, false)), c.sensitive) << c.a << " / " << c.b;
    EXPECT_EQ(Sign(CompareText(b, a, false)), -c.sensitive) << c.b << " / " << c.a;
    EXPECT_EQ(Sign(CompareText(a, b, true)), c.insensitive) << c.a << " / " << c.b << " (ci)";
    EXPECT_EQ(Sign(CompareWideText(Utf8ToUtf16(c.a), Utf8ToUtf16(c.b), false)), c.sensitive)
        << c.a << " / " << c.b << " (wide)";
    EXPECT_EQ(Sign(CompareWideText(Utf8ToUtf16(c.a), Utf8ToUtf16(c.b), true)), c.insensitive)
        << c.a << " / " << c.b << " (wide, ci)";
  }
}

TEST(Collator, ComparesOnlyTheFirstCharactersWhenLimited) {
  const std::string a = Utf8ToCp1252("Müllerin"), b = Utf8ToCp1252("MÜLLER");
  EXPECT_EQ(CompareText(a, Utf8ToCp1252("Müller"), false, 6), 0);
  EXPECT_GT(CompareText(a, Utf8ToCp1252("Müller"), false, 7), 0);
  EXPECT_EQ(CompareText(a, b, true, 6), 0);
  EXPECT_LT(CompareText(a, b, false, 6), 0);
  EXPECT_EQ(CompareText("abc", "abd", false, 0), 0);
  EXPECT_EQ(CompareText("ab", "abc", false, 100), -1);
  EXPECT_EQ(CompareWideText(u"Müllerin", u"Müller", false, 6), 0);
  EXPECT_GT(CompareWideText(u"Müllerin", u"Müller", false, 7), 0);
}

// Random texts over an alphabet rich in near-equal characters, so that the decision
// often falls on the second or third level.
std::string RandomCp1252(std::mt19937& rng) {
  static const std::string kConfusable =
      Utf8ToCp1252("aAäÄáàâåeEéèsSßšŠoOöœŒæÆ -'.,0129¹²½ªyYÿŸzž");
  std::uniform_int_distribution<int> length(0, 6), coin(0, 3), any(0, 255);
  std::string s;
  for (int n = length(rng); n > 0; --n) {
    if (coin(rng) == 0) {
      s += static_cast<char>(any(rng));
    } else {
      s += kConfusable[std::uniform_int_distribution<size_t>(0, kConfusable.size() - 1)(rng)];
    }
  }
  return s;
}

TEST(Collator, RandomCp1252TextsCompareLikeIcu) {
  std::mt19937 rng(20261213);
  for (bool ci : {false, true}) {
    const IcuGerman icu(ci);
    for (int i = 0; i < 30000; ++i) {
      std::string a = RandomCp1252(rng), b = RandomCp1252(rng);
      if (i % 3 == 0) b = a.substr(0, a.size() / 2) + b;  // shared prefixes
      ASSERT_EQ(Sign(CompareText(a, b, ci)), icu.CompareCp1252(a, b))
          << "[" << Cp1252ToUtf8(a) << "] / [" << Cp1252ToUtf8(b) << "] ci=" << ci;
    }
  }
}

// Texts in fixed fields: terminated early with other bytes behind the terminator, or filling
// the whole field, across the eight-byte steps of the prefix scan.
TEST(Collator, TextFieldsCompareLikeTheirTexts) {
  std::mt19937 rng(1412);
  std::uniform_int_distribution<int> any(0, 255);
  for (size_t size : {size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{17}, size_t{31}}) {
    for (int i = 0; i < 20000; ++i) {
      std::string a = RandomCp1252(rng),
                  b = i % 2 ? a.substr(0, a.size() / 2) + RandomCp1252(rng) : RandomCp1252(rng);
      if (i % 5 == 0) a = b + a;  // long equal prefixes
      std::string fa(size, '\0'), fb(size, '\0');
      for (auto [field, text] : {std::pair{&fa, &a}, std::pair{&fb, &b}}) {
        for (char& c : *field) c = static_cast<char>(any(rng));
        const size_t n = std::min(size, text->size());
        std::copy_n(text->begin(), n, field->begin());
        if (n < size) (*field)[n] = '\0';
      }
      const std::string ta(fa.c_str(), strnlen(fa.data(), size)),
          tb(fb.c_str(), strnlen(fb.data(), size));
      for (bool ci : {false, true})
        ASSERT_EQ(Sign(CompareTextFields(fa.data(), fb.data(), size, ci)),
                  Sign(CompareText(ta, tb, ci)))
            << "[" << Cp1252ToUtf8(ta) << "] / [" << Cp1252ToUtf8(tb) << "] size=" << size
            << " ci=" << ci;
    }
  }
}

TEST(Collator, CollationKeysCompareAsTheirTexts) {
  std::mt19937 rng(20261214);
  auto key = [](std::string_view text, bool ci) {
    std::string k;
    AppendCollationKey(k, text, ci);
    return k;
  };
  const std::string control_a = std::string("a") + '\x01';
  for (bool ci : {false, true}) {
    for (int i = 0; i < 30000; ++i) {
      std::string a = RandomCp1252(rng), b = RandomCp1252(rng);
      if (i % 3 == 0) b = a.substr(0, a.size() / 2) + b;
      if (i % 7 == 0) b = a + static_cast<char>(i % 32);  // an ignorable control character
      ASSERT_EQ(Sign(key(a, ci).compare(key(b, ci))), Sign(CompareText(a, b, ci)))
          << "[" << Cp1252ToUtf8(a) << "] / [" << Cp1252ToUtf8(b) << "] ci=" << ci;
    }
    EXPECT_EQ(key("a", ci), key(control_a, ci));
    EXPECT_NE(key(Utf8ToCp1252("Straße"), ci), key("Strasse", ci));
    EXPECT_LT(key("ab", ci), key("ab ", ci));
  }
  EXPECT_NE(key("a", false), key("A", false));
  EXPECT_EQ(key("a", true), key("A", true));
  // A key goes after what the text already holds (a row's earlier columns).
  std::string row = "row";
  AppendCollationKey(row, Utf8ToCp1252("Straße Œuvre"), false);
  EXPECT_EQ(row, "row" + key(Utf8ToCp1252("Straße Œuvre"), false));
}

TEST(Collator, RandomWideTextsCompareLikeIcu) {
  std::mt19937 rng(4711);
  const std::u16string alphabet = u"aAäÄeEsSßoOöœæ -'1²łŁčČřŘśŚżŻĳĲ€™…";
  std::uniform_int_distribution<int> length(0, 6), coin(0, 2), latin(0, 0x17F);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  for (bool ci : {false, true}) {
    const IcuGerman icu(ci);
    for (int i = 0; i < 20000; ++i) {
      std::u16string a, b;
      for (auto* s : {&a, &b}) {
        for (int n = length(rng); n > 0; --n) {
          *s += coin(rng) == 0 ? static_cast<char16_t>(latin(rng)) : alphabet[pick(rng)];
        }
      }
      ASSERT_EQ(Sign(CompareWideText(a, b, ci)), icu.Compare(a, b))
          << "[" << Utf16ToUtf8(a) << "] / [" << Utf16ToUtf8(b) << "] ci=" << ci;
    }
  }
}

TEST(Collator, WideCharactersBeyondTheTableSortAfterLettersAndFoldCase) {
  EXPECT_LT(CompareWideText(u"zzz", u"Ω", false), 0);
  EXPECT_LT(CompareWideText(u"ω", u"Ω", false), 0);
  EXPECT_EQ(CompareWideText(u"ωx", u"Ωx", true), 0);
  EXPECT_LT(CompareWideText(u"Ωa", u"ωb", false), 0);
  EXPECT_LT(CompareWideText(u"α", u"β", false), 0);
}

// The weight tables of the collator are derived from ICU's German collation: for each
// character of the collator's repertoire, its collation elements with the weights of
// each level replaced by their rank among all weights of that level.
struct IcuElement {
  uint32_t primary, secondary, tertiary;
};

std::vector<IcuElement> IcuElements(UCollator* coll, char16_t ch) {
  UErrorCode status = U_ZERO_ERROR;
  UCollationElements* it = ucol_openElements(coll, &ch, 1, &status);
  std::vector<uint32_t> raw;
  for (int32_t ce; (ce = ucol_next(it, &status)) != UCOL_NULLORDER;) {
    raw.push_back(static_cast<uint32_t>(ce));
  }
  ucol_closeElements(it);
  // ICU hands out 64-bit elements as two 32-bit halves; the second is marked 0xC0.
  // Case bits (0xC0 of the first tertiary byte) are not part of the tertiary weight
  // when case-first is off.
  std::vector<IcuElement> out;
  for (size_t i = 0; i < raw.size(); ++i) {
    const uint32_t first = raw[i];
    uint32_t second = 0;
    if (i + 1 < raw.size() && (raw[i + 1] & 0xC0) == 0xC0) second = raw[++i];
    const IcuElement e{(first & 0xFFFF0000u) | (second >> 16),
                       (((first >> 8) & 0xFF) << 8) | ((second >> 8) & 0xFF),
                       ((first & 0x3F) << 8) | (second & 0x3F)};
    if (e.primary != 0 || e.secondary != 0 || e.tertiary != 0) out.push_back(e);
  }
  return out;
}

std::string GenerateWeightTables() {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* coll = ucol_open("de", &status);
  ucol_setAttribute(coll, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
  std::vector<char16_t> latin, high;
  for (char16_t c = 0; c < 0x180; ++c) latin.push_back(c);
  for (int b = 0x80; b < 0xA0; ++b) high.push_back(Cp1252ToUnicode(static_cast<unsigned char>(b)));
  std::map<char16_t, std::vector<IcuElement>> elements;
  std::set<uint32_t> levels[3];
  for (const auto* list : {&latin, &high}) {
    for (char16_t c : *list) {
      auto v = IcuElements(coll, c);
      for (const auto& e : v) {
        if (e.primary) levels[0].insert(e.primary);
        if (e.secondary) levels[1].insert(e.secondary);
        if (e.tertiary) levels[2].insert(e.tertiary);
      }
      elements[c] = std::move(v);
    }
  }
  ucol_close(coll);
  auto rank = [&levels](int level, uint32_t w) -> unsigned {
    if (w == 0) return 0;
    return 1 + static_cast<unsigned>(std::distance(levels[level].begin(), levels[level].find(w)));
  };
  auto entry = [&](char16_t c) {
    const auto& v = elements[c];
    if (v.size() > 3) throw std::runtime_error("more than three elements");
    std::string p, s, t;
    for (size_t i = 0; i < 3; ++i) {
      const IcuElement e = i < v.size() ? v[i] : IcuElement{0, 0, 0};
      p += (i ? "," : "") + std::to_string(rank(0, e.primary));
      s += (i ? "," : "") + std::to_string(rank(1, e.secondary));
      t += (i ? "," : "") + std::to_string(rank(2, e.tertiary));
    }
    return "{" + std::to_string(v.size()) + ",{" + p + "},{" + s + "},{" + t + "}}";
  };
  std::string out = "// clang-format off\n";
  out += "constexpr CharWeights kLatinWeights[0x180] = {  // U+0000..U+017F\n";
  for (size_t i = 0; i < latin.size(); ++i) {
    out += (i % 4 == 0 ? "    " : " ") + entry(latin[i]) + "," + (i % 4 == 3 ? "\n" : "");
  }
  out += "};\nconstexpr CharWeights kCp1252HighWeights[32] = {  // bytes 0x80..0x9F\n";
  for (size_t i = 0; i < high.size(); ++i) {
    out += (i % 4 == 0 ? "    " : " ") + entry(high[i]) + "," + (i % 4 == 3 ? "\n" : "");
  }
  out += "};\n";
  out += "constexpr uint16_t kPrimaryCount = " + std::to_string(levels[0].size()) + ";\n";
  out += "constexpr uint8_t kCommonSecondary = " + std::to_string(rank(1, 0x0500)) + ";\n";
  out += "constexpr uint8_t kLowerTertiary = " + std::to_string(rank(2, 0x0500)) + ";\n";
  out +=
      "constexpr uint8_t kUpperTertiary = " + std::to_string(rank(2, elements[u'A'][0].tertiary)) +
      ";\n";
  out += "// clang-format on\n";
  return out;
}

// Prints the weight tables of collator.cpp:
//   rtl_tests --gtest_also_run_disabled_tests --gtest_filter=*PrintWeightTables
TEST(Collator, DISABLED_PrintWeightTables) {
  std::fputs(GenerateWeightTables().c_str(), stdout);
}

}  // namespace
}  // namespace rtl
