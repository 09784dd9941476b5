#include "platform/report/rtf.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/rtl/exceptions.h"
#include "platform/testing/temp_folder.h"

namespace rpt {
namespace {

TFont Font(std::string name, double size, bool bold = false, bool italic = false, bool underline = false,
           std::uint32_t color = 0) {
  TFont font;
  font.name = std::move(name);
  font.size = size;
  font.bold = bold;
  font.italic = italic;
  font.underline = underline;
  font.color = color;
  return font;
}

TEST(Rtf, ReadsTheSubsetARichEditWrites) {
  const std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}"
      "{\\f1\\froman Times New Roman;}}\r\n"
      "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
      "{\\*\\generator Riched20 10.0;}\\viewkind4\\uc1 \r\n"
      "\\pard\\qc\\f0\\fs24 Gr\\'fc\\'dfe \\b fett\\b0  \\i kursiv\\i0\\par\r\n"
      "\\pard\\qr\\cf1\\ul rot\\ulnone\\cf0\\line neu\\f1\\fs20  Zeile\\par\r\n"
      "\\pard\\unknownword123 x\\{y\\}\\\\z\\u8364?\\par\r\n}";
  TRichDocument doc = ReadRtf(rtf);
  ASSERT_EQ(doc.paragraphs.size(), 3u);
  EXPECT_EQ(doc.paragraphs[0].alignment, taCenter);
  EXPECT_THAT(doc.paragraphs[0].runs,
              ::testing::ElementsAre(TRichRun{"Grüße ", Font("Arial", 12)}, TRichRun{"fett", Font("Arial", 12, true)},
                                     TRichRun{" ", Font("Arial", 12)}, TRichRun{"kursiv", Font("Arial", 12, false, true)}));
  EXPECT_EQ(doc.paragraphs[1].alignment, taRightJustify);
  EXPECT_THAT(doc.paragraphs[1].runs,
              ::testing::ElementsAre(TRichRun{"rot", Font("Arial", 12, false, false, true, 0xFF0000)},
                                     TRichRun{"\nneu", Font("Arial", 12)},
                                     TRichRun{" Zeile", Font("Times New Roman", 10)}));
  EXPECT_EQ(doc.paragraphs[2].alignment, taLeftJustify);
  EXPECT_EQ(doc.paragraphs[2].runs.at(0).text, "x{y}\\z€");
  EXPECT_EQ(doc.PlainText(), "Grüße fett kursiv\nrot\nneu Zeile\nx{y}\\z€");
}

TEST(Rtf, WriteThenReadGivesTheSameDocument) {
  TRichDocument doc;
  doc.paragraphs.push_back({taCenter, {{"Wir danken Ihnen für Ihre Zusage {1}\\", Font("Arial", 11, true)}}});
  doc.paragraphs.push_back({taLeftJustify, {}});
  doc.paragraphs.push_back({taRightJustify,
                            {{"15.00 Uhr\tab", Font("Courier New", 9, false, true, true, 0x0000FF)},
                             {"Zeile\nzwei – ☺", Font("Arial", 10)}}});
  std::string rtf = WriteRtf(doc);
  EXPECT_EQ(rtf.find_first_of("\x80\xff"), std::string::npos) << "RTF stays 7-bit";
  EXPECT_NE(rtf.find("f\\'fcr"), std::string::npos);
  EXPECT_EQ(ReadRtf(rtf), doc);
}

TEST(Rtf, PlainTextFileIsReadLineByLine) {
  TRichDocument doc = ReadRtf("erste Zeile\r\nzweite Zeile \xe4", Font("Arial", 9));
  ASSERT_EQ(doc.paragraphs.size(), 2u);
  EXPECT_EQ(doc.paragraphs[1].runs[0].text, "zweite Zeile ä");
  EXPECT_EQ(doc.paragraphs[1].runs[0].font, Font("Arial", 9));
}

TEST(Rtf, DamagedInputNeitherCrashesNorLoops) {
  for (std::string bad : {std::string("{\\rtf1 {{{{ \\'"), std::string("{\\rtf1 \\fs99999999999999 a}"),
                          std::string("{\\rtf1 }}}}} b \\u-3 c"), std::string("{\\rtf1") + std::string(5000, '{') + "x"}) {
    EXPECT_NO_THROW(ReadRtf(bad)) << bad.substr(0, 30);
  }
  EXPECT_EQ(ReadRtf("{\\rtf1 }}}}} b").PlainText(), " b");
}

TEST(Rtf, FilesRoundTripAndAMissingFileRaises) {
  const kwtest::ScopedTempFolder folder("rpt_rtf_");
  const std::filesystem::path dir = folder.Path();
  std::string path = (dir / "TBVpflPR1.txt").string();
  TRichDocument doc = TRichDocument::FromPlainText("Textbaustein\nnach Andruck", Font("Arial", 10));
  SaveRtfFile(path, doc);
  EXPECT_EQ(LoadRtfFile(path), doc);
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  EXPECT_THROW(LoadRtfFile((dir / "fehlt.txt").string()), rtl::Exception);
  EXPECT_THROW(SaveRtfFile((dir / "nicht" / "da.txt").string(), doc), rtl::Exception);
}

}  // namespace
}  // namespace rpt
