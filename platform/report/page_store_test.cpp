#include "platform/report/page_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/report/jpeg_test_support.h"
#include "platform/report/sample_catalogue.h"
#include <filesystem>
#include <fstream>

#include "platform/rtl/exceptions.h"
#include "platform/testing/temp_folder.h"

namespace rpt {
namespace {

bool SameItems(const TPage& a, const TPage& b) {
  if (a.items.size() != b.items.size() || a.bands.size() != b.bands.size()) return false;
  for (size_t i = 0; i < a.items.size(); ++i) {
    if (a.items[i].index() != b.items[i].index()) return false;
    if (const auto* t = std::get_if<TTextItem>(&a.items[i])) {
      const auto& u = std::get<TTextItem>(b.items[i]);
      if (t->text != u.text || !(t->font == u.font) || t->x != u.x || t->y != u.y || t->alignment != u.alignment) {
        return false;
      }
    }
  }
  for (size_t i = 0; i < a.bands.size(); ++i) {
    if (a.bands[i].band != b.bands[i].band || a.bands[i].y != b.bands[i].y || a.bands[i].column != b.bands[i].column) {
      return false;
    }
  }
  return true;
}

TEST(PageStore, GivesBackEveryPageAsLaidOutAndKeepsEqualPicturesOnce) {
  const kwtest::ScopedTempFolder folder("rpt_store_");
  const std::filesystem::path dir = folder.Path();
  const std::string picture = (dir / "Rasse.jpg").string();
  std::ofstream(picture, std::ios::binary) << testing::MakeJpeg(40, 20);
  testing::SampleCatalogue sample(600, 30, picture);
  TPageCollector collected;
  sample.report.Run(collected);
  TPageStore store;
  sample.report.Run(store);
  EXPECT_TRUE(store.Complete());
  ASSERT_EQ(store.Count(), static_cast<int>(collected.Pages().size()));
  for (int i = store.Count(); i-- > 0;) {
    TPage page = store.Page(i);
    EXPECT_TRUE(SameItems(page, collected.Pages()[static_cast<size_t>(i)])) << "page " << i + 1;
    for (const TPageItem& item : page.items) {
      if (const auto* image = std::get_if<TImageItem>(&item)) {
        EXPECT_EQ(image->picture->Width(), 40);
      }
    }
  }
  EXPECT_EQ(store.PictureCount(), 1) << "each breed loads its picture anew; the store keeps one";
  EXPECT_THAT([&] { store.Page(store.Count()); }, ::testing::Throws<rtl::Exception>());
  EXPECT_THAT([&] { store.Page(-1); }, ::testing::Throws<rtl::Exception>());
}

}  // namespace
}  // namespace rpt
