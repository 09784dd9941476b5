// Grids, lists, rich text, pictures and folder listings as the windows use them.
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/file_list_boxes.h"
#include "platform/ui/headless_driver.h"
#include "platform/ui/image.h"
#include "platform/ui/rich_edit.h"
#include "platform/ui/string_grid.h"
#include "platform/testing/temp_folder.h"

namespace ui {
namespace {

class TFSammel : public TForm {
 public:
  TFSammel() : TForm("FSammel") { SetCaption("Sammelfenster"); }
  TStringGrid Grid{this, "Grid"};
  TComboBox CbLand{this, "CbLand"};
  TListBox LbRasse{this, "LbRasse"};
  TRadioGroup RgZahlart{this, "RgZahlart"};
  TEdit EdNach{this, "EdNach"};
};

class ControlsTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_TRUE(driver.Failures().empty()); }
  kwtest::ScopedTempFolder folder{"kw_ui_"};
  std::filesystem::path dir = folder.Path();
  THeadlessDriver driver;
  TFSammel form;
};

TEST_F(ControlsTest, StringGridEditsTabsAndAsksBeforeSelecting) {
  TStringGrid& g = form.Grid;
  g.SetColCount(3);
  g.SetRowCount(3);
  g.Options().Editing = true;
  g.Options().Tabs = true;
  g.SetCells(0, 0, "Nr");
  std::vector<std::string> edits;
  g.OnSetEditText = [&](TObject&, int c, int r, const std::string& v) {
    edits.push_back(std::to_string(c) + "," + std::to_string(r) + "=" + v);
  };
  g.OnSelectCell = [](TObject&, int col, int row, bool& can) { can = !(col == 1 && row == 2); };
  int exits = 0;
  g.OnExit = [&](TObject&) { ++exits; };
  driver.ExpectWindow("FSammel", [&](TForm&) {
    driver.Type(g, "ab");
    EXPECT_EQ(g.Cells(1, 1), "ab");
    driver.Tab(form);
    EXPECT_EQ(g.Col(), 2);
    driver.Type(g, "x");
    driver.Tab(form);  // to the next row: (1,2) is refused, the grid stays
    EXPECT_EQ(g.Col(), 2);
    EXPECT_EQ(g.Row(), 1);
    driver.SelectCell(g, 2, 2);
    driver.Tab(form);  // past the last cell the focus leaves the grid
    EXPECT_EQ(form.ActiveControl(), &form.CbLand);
    driver.CloseBox(form);
  });
  form.ShowModal();
  EXPECT_EQ(edits, (std::vector<std::string>{"1,1=a", "1,1=ab", "2,1=x"}));
  EXPECT_EQ(exits, 1);
  EXPECT_THROW(g.SetCells(5, 0, "?"), rtl::EInvalidOperation);
}

// A column moved by the user is shown elsewhere and keeps its index: its cells, its width, the
// current cell and the edit events name it as before; Tab and the arrows follow the shown order.
TEST_F(ControlsTest, AMovedColumnKeepsItsIndexAndTabFollowsTheShownOrder) {
  TStringGrid& g = form.Grid;
  g.SetColCount(4);
  g.SetRowCount(2);
  g.Options().Editing = true;
  g.Options().Tabs = true;
  for (int c = 0; c < 4; ++c) g.SetCells(c, 0, "H" + std::to_string(c));
  g.SetColWidths(3, 90);
  std::vector<std::string> log;
  g.OnColumnMoved = [&](TObject&, bool, int from, int to) { log.push_back(std::to_string(from) + "->" + std::to_string(to)); };
  g.OnSetEditText = [&](TObject&, int c, int, const std::string& v) { log.push_back(std::to_string(c) + "=" + v); };
  g.MoveColumn(3, 1);
  EXPECT_EQ(std::vector<int>({g.ColumnAt(0), g.ColumnAt(1), g.ColumnAt(2), g.ColumnAt(3)}), std::vector<int>({0, 3, 1, 2}));
  EXPECT_EQ(g.ColumnPosition(3), 1);
  EXPECT_EQ(g.Cells(3, 0), "H3");
  EXPECT_EQ(g.ColWidths(3), 90);
  driver.ExpectWindow("FSammel", [&](TForm&) {
    driver.SelectCell(g, 3, 1);
    driver.Type(g, "v");
    driver.Tab(form);  // the column shown right of it
    EXPECT_EQ(g.Col(), 1);
    driver.PressKey(form, VK_RIGHT);
    EXPECT_EQ(g.Col(), 2);
    driver.PressKey(form, VK_LEFT);
    driver.PressKey(form, VK_LEFT);
    EXPECT_EQ(g.Col(), 3);
    driver.PressKey(form, VK_LEFT);  // the fixed column is no cell to enter
    EXPECT_EQ(g.Col(), 3);
    driver.CloseBox(form);
  });
  form.ShowModal();
  EXPECT_EQ(log, (std::vector<std::string>{"3->1", "3=v"}));
  EXPECT_EQ(g.Cells(3, 1), "v");
  // Fewer columns take the gone ones out of the order; more are shown after the others.
  g.MoveColumn(3, 2);
  g.SetColCount(3);
  g.SetColCount(5);
  EXPECT_EQ(std::vector<int>({g.ColumnAt(0), g.ColumnAt(1), g.ColumnAt(2), g.ColumnAt(3), g.ColumnAt(4)}),
            std::vector<int>({0, 2, 1, 3, 4}));
}

TEST_F(ControlsTest, ListsAndCombosAreChosenLikeAUserDoes) {
  form.CbLand.Items().Add("D");
  form.CbLand.Items().Add("A");
  form.CbLand.SetStyle(csDropDownList);
  form.LbRasse.Items().Add("Brahma");
  form.LbRasse.Items().Add("Cochin");
  form.RgZahlart.Items().Add("Bankeinzug");
  form.RgZahlart.Items().Add("Scheck");
  std::vector<std::string> log;
  form.CbLand.OnChange = [&](TObject&) { log.push_back("change " + form.CbLand.Text()); };
  form.LbRasse.OnClick = [&](TObject&) { log.push_back("click " + form.LbRasse.Items()[form.LbRasse.ItemIndex()]); };
  form.RgZahlart.OnClick = [&](TObject&) { log.push_back("zahlart " + std::to_string(form.RgZahlart.ItemIndex())); };
  form.CbLand.SetItemIndex(0);  // by program: no OnChange
  driver.ExpectWindow("FSammel", [&](TForm&) {
    driver.ChooseItem(form.CbLand, "A");
    driver.ChooseItem(form.LbRasse, 1);
    driver.ChooseItem(form.RgZahlart, 1);
    driver.CloseBox(form);
  });
  form.ShowModal();
  EXPECT_EQ(log, (std::vector<std::string>{"change A", "click Cochin", "zahlart 1"}));
  EXPECT_THROW(form.LbRasse.SetItemIndex(5), rtl::Exception);
}

// Return on a list or grid chosen from by a double click does what the double click does, and
// the window's default button stays unpressed; where the list has no double click, or its own
// OnKeyDown takes Return, or a grid's cell is being edited, Return is what it was.
TEST_F(ControlsTest, ReturnOnAListOrGridDoesWhatItsDoubleClickDoes) {
  class TFWahl : public TForm {
   public:
    TFWahl() : TForm("FWahl") {}
    TListBox Liste{this, "Liste"};
    TStringGrid Gitter{this, "Gitter"};
    TDBGrid DatenGitter{this, "DatenGitter"};
    TButton BtnOK{this, "BtnOK"};
  };
  struct TCase {
    const char* name;
    std::function<TControl&(TFWahl&)> control;
    bool double_click;
    std::function<void(TFWahl&)> prepare;
    std::string done;
  };
  const auto list = [](TFWahl& w) -> TControl& { return w.Liste; };
  const auto grid = [](TFWahl& w) -> TControl& { return w.Gitter; };
  const TCase cases[] = {
      {"list", list, true, nullptr, "double click Liste"},
      {"grid", grid, true, nullptr, "double click Gitter"},
      {"data grid", [](TFWahl& w) -> TControl& { return w.DatenGitter; }, true, nullptr, "double click DatenGitter"},
      {"list without a double click", list, false, nullptr, "OK"},
      {"list taking Return in OnKeyDown", list, true,
       [](TFWahl& w) { w.Liste.OnKeyDown = [](TObject&, std::uint16_t& key, TShiftState) { key = 0; }; }, ""},
      {"grid editing a cell", grid, true,
       [](TFWahl& w) {
         w.Gitter.Options().Editing = true;
         w.Gitter.UserShowEditor();
       },
       ""},
  };
  for (const TCase& c : cases) {
    TFWahl window;
    window.Liste.Items().Add("Musterschau");
    window.Gitter.SetColCount(2);
    window.Gitter.SetRowCount(3);
    std::string done;
    window.BtnOK.SetDefault(true);
    window.BtnOK.OnClick = [&](TObject&) { done += "OK"; };
    TControl& control = c.control(window);
    if (c.double_click)
      control.OnDblClick = [&](TObject& sender) { done += "double click " + static_cast<TControl&>(sender).Name(); };
    driver.ExpectWindow("FWahl", [&](TForm&) {
      control.SetFocus();
      if (c.prepare) c.prepare(window);
      driver.Enter(window);
      driver.CloseBox(window);
    });
    window.ShowModal();
    EXPECT_EQ(done, c.done) << c.name;
  }
}

TEST_F(ControlsTest, RichEditKeepsFormattingThroughTypingAndFiles) {
  TRichEdit rich(&form, "RichEdit1");
  rich.SetText("Sehr geehrter Herr\nZüchter");
  rich.SetSelStart(5);
  rich.SetSelLength(8);  // "geehrter"
  TFont bold = rich.Font();
  bold.Bold = true;
  bold.Size = 12;
  rich.SetSelAttributes(bold);
  EXPECT_TRUE(rich.SelAttributes().Bold);
  rich.SetSelStart(0);
  EXPECT_FALSE(rich.SelAttributes().Bold);
  ASSERT_EQ(rich.Document().paragraphs.size(), 2u);
  ASSERT_EQ(rich.Document().paragraphs[0].runs.size(), 3u);
  EXPECT_EQ(rich.Document().paragraphs[0].runs[1].text, "geehrter");
  // Typing inside the bold word stays bold.
  rich.SetSelStart(8);
  rich.InsertChar(U'X');
  EXPECT_EQ(rich.Document().paragraphs[0].runs[1].text, "geeXhrter");

  const std::string path = (dir / "TBBrief.txt").string();
  rich.SaveToFile(path);
  TRichEdit again(&form, "RichEdit2");
  again.LoadFromFile(path);
  EXPECT_EQ(again.Text(), "Sehr geeXhrter Herr\nZüchter");
  ASSERT_EQ(again.Document().paragraphs[0].runs.size(), 3u);
  EXPECT_TRUE(again.Document().paragraphs[0].runs[1].font.bold);
  EXPECT_THROW(again.LoadFromFile((dir / "fehlt.txt").string()), rtl::Exception);
}

void WriteJpeg(const std::string& path, int width, int height) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(width) * 3, 200);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::fclose(f);
}

TEST_F(ControlsTest, ImageReadsJpegAndKeepsThePictureOnError) {
  TImage image(&form, "Image1");
  const std::string path = (dir / "Logo.jpg").string();
  WriteJpeg(path, 16, 9);
  image.LoadFromFile(path);
  ASSERT_FALSE(image.Empty());
  EXPECT_EQ(image.Picture()->Width(), 16);
  EXPECT_EQ(image.Picture()->Height(), 9);
  std::ofstream((dir / "kaputt.jpg").string()) << "kein Bild";
  EXPECT_THROW(image.LoadFromFile((dir / "kaputt.jpg").string()), rtl::Exception);
  EXPECT_EQ(image.Picture()->Width(), 16);
}

TEST_F(ControlsTest, FileAndFolderListsFollowMaskAndFolder) {
  for (const char* name : {"a.txt", "B.TXT", "c.csv"}) std::ofstream((dir / name).string()) << "x";
  std::filesystem::create_directories(dir / "Vorlagen");
  std::ofstream((dir / "Vorlagen" / "TBBBogen.txt").string()) << "x";
  TFileListBox files(&form, "FileListBox1");
  TDirectoryListBox folders(&form, "DirectoryListBox1");
  files.SetMask("*.txt");
  folders.SetFileList(&files);
  folders.SetDirectory(dir.string());
  EXPECT_EQ(files.Items().Text(), "a.txt\r\nB.TXT\r\n");
  EXPECT_EQ(folders.Items().Text(), "..\r\nVorlagen\r\n");
  folders.SetItemIndex(1);
  folders.OpenCurrent();
  EXPECT_EQ(files.Items().Text(), "TBBBogen.txt\r\n");
  files.SetItemIndex(0);
  EXPECT_EQ(files.FileName(), (dir / "Vorlagen" / "TBBBogen.txt").string());
  files.SetMask("*.csv;*.txt");
  folders.SetItemIndex(0);
  folders.OpenCurrent();
  EXPECT_EQ(files.Items().Count(), 3);
}

}  // namespace
}  // namespace ui
