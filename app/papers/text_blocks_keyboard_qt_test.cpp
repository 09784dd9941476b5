// The text blocks under Qt with real key events: with no files yet, with the three files written
// before, and with the template folder gone, a text block is emptied or given a text and left,
// saved with "Speichern und Ende" or closed in each way a user has; then where the focus is, how
// many messages came and what the three files hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/papers/papers_test_support.h"
#include "platform/report/rtf.h"
#include "platform/rtl/paths.h"

#ifdef KW_HAVE_QT
#include "app/setup/setup_keyboard_rows.h"
#endif

namespace kwtest {
namespace {

#ifdef KW_HAVE_QT
class TextBlocksKeyboardQtTest : public TPapersSuite {};

// The three files in the order of the window's fields: the B-sheet's, the championship's and the
// ring card's.
const char* const kFiles[] = {kw::kTextBlockBBogen, kw::kTextBlockRingkarteMstr, kw::kTextBlockRingkarte};

TEST_F(TextBlocksKeyboardQtTest, ATextBlockIsSavedAsItsFieldShowsItOrTheWindowStaysOpenWithIt) {
  auto& w = windows.tb_aus_formulare;
  const std::string folder = rtl::MapPath("C:\\ZRW\\Veradirad\\Vorlagen");
  // Where the texts go: no files yet, the three files with a text of their own, or a folder that
  // is taken away once the field to type in has the keyboard (the B-sheet's text, which has it
  // when the window opens, is saved as it is left for another field).
  enum class TState { kNew, kExisting, kNoFolder };
  const char* const state_names[] = {"neu", "vorhanden", "ohne Ordner"};
  const auto prepare = [&w, folder](TState state) {
    return [&w, folder, state] {
      // The window opens with the keyboard in its first field, whatever a row before left.
      w.SetActiveControl(nullptr);
      std::filesystem::remove_all(folder);
      std::filesystem::create_directories(folder);
      if (state == TState::kExisting)
        for (const char* file : kFiles) rpt::SaveRtfFile(file, rpt::TRichDocument::FromPlainText("alt", rpt::TFont{}));
    };
  };
  // The files as a row's steps left them, before the window is closed after it ("-": none).
  std::string files;
  const auto read_files = [&files] {
    std::vector<std::string> texts;
    for (const char* file : kFiles)
      texts.push_back(std::filesystem::exists(rtl::MapPath(file)) ? rpt::LoadRtfFile(file).PlainText() : "-");
    files = JoinCells(texts);
  };
  const auto stored = [&files] { return files; };
  using kwtest::TExit;
  struct TField {
    ui::TRichEdit& edit;
    bool saved_when_left;
    ui::TControl& previous;
    ui::TControl& next;
    ui::TControl& elsewhere;
  };
  const std::vector<TField> fields = {
      {w.RichEdit2, true, w.BtnEnde, w.BtnFontSelectRE2, w.RichEdit3},
      {w.RichEdit1, true, w.BtnFontSelectRE2, w.BtnFontSelectRE1, w.RichEdit2},
      {w.RichEdit3, false, w.BtnFontSelectRE1, w.BtnFontSelectRE3, w.RichEdit2},
  };
  std::vector<TKeyboardRow> rows;
  for (std::size_t f = 0; f < fields.size(); ++f) {
    const TField& field = fields[f];
    for (const TState state : {TState::kNew, TState::kExisting, TState::kNoFolder}) {
      for (const std::string text : {"", "Neu"}) {
        for (const TExit how : kExits) {
          TKeyboardRow row;
          row.name = std::string(state_names[static_cast<int>(state)]) + ", " + field.edit.Name() + " \"" + text +
                     "\", " + ExitName(how);
          row.prepare = prepare(state);
          row.act = [&w, &field, &read_files, folder, state, text, how] {
            qtfe::MouseClick(field.edit);
            if (state == TState::kNoFolder) std::filesystem::remove_all(folder);
            field.edit.SetText("");
            qtfe::TypeAtKeyboard(text);
            Leave(how, w, field.elsewhere, w.BtnEnde);
            read_files();
          };
          // What the files hold: before (the B-sheet's text saved as the window opened it where
          // another field was clicked), and after the field alone or all three were saved.
          const bool folder_gone = state == TState::kNoFolder;
          std::vector<std::string> before(3, state == TState::kExisting ? "alt" : "-");
          if (f != 0 && state == TState::kNew) before[0] = "";
          std::vector<std::string> field_saved = before, all_saved = before;
          field_saved[f] = text;
          for (std::string& file : all_saved)
            if (file == "-") file = "";
          all_saved[f] = text;
          row.holds = JoinCells(before);
          row.messages = 0;
          row.focus = field.edit.Name();
          switch (how) {
            case TExit::kTab:
            case TExit::kShiftTab:
            case TExit::kClickElsewhere:
            {
              // The B-sheet's and the championship's text are saved where they are left (for
              // "Speichern und Ende", which saves all three, by the close); a file that cannot be
              // written is named once, and the text stays in its field.
              const ui::TControl& to = how == TExit::kTab        ? field.next
                                       : how == TExit::kShiftTab ? field.previous
                                                                : field.elsewhere;
              row.focus = to.Name();
              const bool saved = field.saved_when_left && &to != &w.BtnEnde;
              if (saved && folder_gone) row.messages = 1;
              if (saved && !folder_gone) row.holds = JoinCells(field_saved);
              break;
            }
            // A new line, and nothing for Alt+S and Escape: the window has no key to save and no
            // cancel.
            case TExit::kReturn:
            case TExit::kAltSave:
            case TExit::kEscape: break;
            // Saving all three closes the window; where a file cannot be written it is named
            // once and the window stays open with every text in it.
            case TExit::kClickSave:
            case TExit::kCloseBox:
              if (folder_gone) {
                row.messages = 1;
                if (how == TExit::kClickSave) row.focus = w.BtnEnde.Name();
                break;
              }
              row.focus = "(zu)";
              row.holds = JoinCells(all_saved);
              break;
          }
          rows.push_back(row);
        }
      }
    }
  }
  // A close refused for want of the folder, then "Speichern und Ende" once the folder is back:
  // every text typed is saved.
  rows.push_back({"ohne Ordner, Schließen, dann Klick Speichern und Ende", prepare(TState::kNoFolder),
                  [&w, &read_files, folder] {
                    qtfe::MouseClick(w.RichEdit3);
                    std::filesystem::remove_all(folder);
                    qtfe::TypeAtKeyboard("Ring");
                    CloseBox(w);
                    std::filesystem::create_directories(folder);
                    qtfe::MouseClick(w.BtnEnde);
                    read_files();
                  },
                  "(zu)", 1, "||Ring"});
  // Whatever a row left unsaved is closed with the folder back.
  RunKeyboardTable(w, rows, stored, [&w, folder] {
    std::filesystem::create_directories(folder);
    CloseBox(w);
  });
}
#endif

}  // namespace
}  // namespace kwtest
