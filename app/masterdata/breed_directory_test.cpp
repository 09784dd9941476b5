// The breed directory on the sample breed file, laid out into pages without a printer.
#include "app/masterdata/breed_directory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "app/masterdata/test_master_data.h"
#include "platform/report/headless_report_host.h"

namespace kw {
namespace {

using ::testing::Contains;
using ::testing::Not;

// The texts of every page, trailing blanks of the fixed-width columns cut off.
std::vector<std::string> PageTexts(const rpt::THeadlessReportHost& host) {
  std::vector<std::string> texts;
  for (const rpt::TPage& page : host.Pages())
    for (std::string text : page.Texts()) {
      text.erase(text.find_last_not_of(' ') + 1);
      texts.push_back(text);
    }
  return texts;
}

class BreedDirectoryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { folder_ = new kwtest::TMasterDataFolder(); }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  bool Run(const std::string& von, const std::string& bis, rpt::TReportOutput output = rpt::TReportOutput::kPreview) {
    return directory_.Ausgeben(von, bis, output, [this] { ++empty_; });
  }

  static kwtest::TMasterDataFolder* folder_;
  rpt::THeadlessReportHost host_;
  TFRasseVerz directory_;
  int empty_ = 0;
};

kwtest::TMasterDataFolder* BreedDirectoryTest::folder_ = nullptr;

TEST_F(BreedDirectoryTest, OneGroupWithItsBreedsAndColours) {
  ASSERT_TRUE(Run("030", "030"));
  EXPECT_EQ(empty_, 0);
  ASSERT_EQ(host_.Pages().size(), 1u);
  const auto texts = PageTexts(host_);
  for (const char* text : {"Rasse-Verzeichnis", "Seite 1", "Käfiggröße", "Hühner", "Italiener", "Orpington", "060",
                           "weiß", "rebhuhnfarbig", "silber-schwarzgesäumt"})
    EXPECT_THAT(texts, Contains(text));
  for (const char* text : {"Gänse", "Enten", "Zwerghühner", "Laufenten", "forellenfarbig", "blau-gesäumt"})
    EXPECT_THAT(texts, Not(Contains(text)));
  // Group, breeds in key order, and each breed's colours below it.
  const auto at = [&](const char* text) { return std::find(texts.begin(), texts.end(), text) - texts.begin(); };
  EXPECT_LT(at("Hühner"), at("Italiener"));
  EXPECT_LT(at("Italiener"), at("rebhuhnfarbig"));
  EXPECT_LT(at("rebhuhnfarbig"), at("Orpington"));
  EXPECT_LT(at("Orpington"), at("gelb"));
  EXPECT_THAT(host_.Calls(), ::testing::ElementsAre("Vorschau QRRasseVerz"));
  EXPECT_FALSE(directory_.QRasseVerz.Active());
}

TEST_F(BreedDirectoryTest, OnlyBreedsLeavesOutEveryColourLine) {
  directory_.FNurRasse = true;
  ASSERT_TRUE(Run("020", "040", rpt::TReportOutput::kPrint));
  const auto texts = PageTexts(host_);
  for (const char* text : {"Enten", "Pekingenten", "Laufenten", "Hühner", "Orpington", "Zwerghühner"})
    EXPECT_THAT(texts, Contains(text));
  for (const char* text : {"weiß", "forellenfarbig", "wildfarbig", "schwarz", "gelb", "blau-gesäumt"})
    EXPECT_THAT(texts, Not(Contains(text)));
  for (const rpt::TPage& page : host_.Pages())
    for (const rpt::TBandPlacement& band : page.bands) EXPECT_NE(band.band, "QRBdFarbe");
  EXPECT_THAT(host_.Calls(), ::testing::ElementsAre("Druckereinrichtung QRRasseVerz", "Druck QRRasseVerz"));
}

TEST_F(BreedDirectoryTest, EmptyFieldsOrARangeWithoutBreedsFindNothing) {
  EXPECT_FALSE(Run("", ""));
  EXPECT_FALSE(Run("900", "999"));
  EXPECT_FALSE(Run("040", "030"));
  EXPECT_EQ(empty_, 3);
  EXPECT_TRUE(host_.Calls().empty());
  EXPECT_FALSE(directory_.QRasseVerz.Active());
}

}  // namespace
}  // namespace kw
