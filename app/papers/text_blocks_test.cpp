/*
 * Drives the text block editor headless against files on disk: what is typed must reach the files
 * on closing, come back on reopening and survive a close whose save fails. Each test queues its
 * window handler before the step that opens the editor, because the handler has to run inside that
 * modal call.
 */
#include "app/papers/text_blocks.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/papers/papers_test_support.h"
#include "platform/report/rtf.h"
#include "platform/rtl/paths.h"

namespace kwtest {
namespace {

class TextBlocksTest : public TPapersSuite {
 protected:
  void SetUp() override {
    TPapersSuite::SetUp();
    // A file already there would fill its field, and the first test's check for an empty start
    // would fail.
    for (const char* file : {kw::kTextBlockBBogen, kw::kTextBlockRingkarte, kw::kTextBlockRingkarteMstr})
      std::filesystem::remove(rtl::MapPath(file));
  }
  kw::TFTBAusFormulare& editor = windows.tb_aus_formulare;
};

TEST_F(TextBlocksTest, FirstUseCreatesThreeFilesAndReopeningShowsThem) {
  driver.ExpectWindow("TFTBAusFormulare", [&](ui::TForm&) {
    EXPECT_EQ(editor.RichEdit2.Text(), "");
    driver.Type(editor.RichEdit2, "Vielen Dank");
    driver.Type(editor.RichEdit3, "Bitte abgeben");
    driver.Click(editor.BtnEnde);
  });
  editor.ShowModal();
  for (const char* file : {kw::kTextBlockBBogen, kw::kTextBlockRingkarte, kw::kTextBlockRingkarteMstr})
    EXPECT_TRUE(std::filesystem::exists(rtl::MapPath(file))) << file;
  // Nothing was typed into the field of this file, yet closing writes the file too, with empty
  // text.
  EXPECT_EQ(rpt::LoadRtfFile(kw::kTextBlockRingkarteMstr).PlainText(), "");
  driver.ExpectWindow("TFTBAusFormulare", [&](ui::TForm&) {
    EXPECT_EQ(editor.RichEdit2.Text(), "Vielen Dank");
    EXPECT_EQ(editor.RichEdit3.Text(), "Bitte abgeben");
    driver.Click(editor.BtnEnde);
  });
  editor.ShowModal();
}

TEST_F(TextBlocksTest, TickingTheBoxOpensTheEditorAndAFailedSaveKeepsTheText) {
  // With the folder gone, the save on closing has nowhere to write, which forces the failure.
  std::filesystem::remove_all(rtl::MapPath("C:\\ZRW\\Veradirad\\Vorlagen"));
  InMenu([&] {
    driver.ExpectWindow("TFTBAusFormulare", [&](ui::TForm& f) {
      driver.Type(editor.RichEdit2, "Schluss");
      // The B-sheet's field left for the button is saved by the close: one message.
      driver.ExpectMessage("TBRingkarteMstr.txt");
      driver.Click(editor.BtnEnde);
      EXPECT_TRUE(f.Showing());  // nothing saved, nothing lost
      EXPECT_EQ(editor.RichEdit2.Text(), "Schluss");
      // Once the folder exists again, the same button saves the text still in the field and
      // closes.
      std::filesystem::create_directories(rtl::MapPath("C:\\ZRW\\Veradirad\\Vorlagen"));
      driver.Click(editor.BtnEnde);
    });
    driver.Click(menu.CBVarText);
  });
  EXPECT_EQ(rpt::LoadRtfFile(kw::kTextBlockBBogen).PlainText(), "Schluss");
}

}  // namespace
}  // namespace kwtest
