// The editor of the judges' letter's text blocks under Qt with real key events: each block
// emptied or typed anew, with its file writable or not, left or saved from in each way a user
// has; then where the focus is, how many messages came and what the two files hold.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDialog>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/message_box.h"
#include "app/judges/judge_letter.h"
#include "app/judges/judges_test_support.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
// What a text block's file holds: "-" none, "Ordner" a folder in its place, else the marker typed
// into it or "leer".
std::string FileHolds(int block) {
  const std::string path = JudgeLetterTextPath(block);
  if (std::filesystem::is_directory(path)) return "Ordner";
  if (!std::filesystem::exists(path)) return "-";
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  for (const char* marker : {"Neu1", "Neu2", "Alt1", "Alt2"})
    if (s.find(marker) != std::string::npos) return marker;
  return "leer";
}

// Clicks `button` and cancels the platform's font dialog that the click opens, if it does.
void ClickCancellingFontDialog(ui::TButton& button) {
  QTimer cancel;
  QObject::connect(&cancel, &QTimer::timeout, [] {
    if (auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget())) dialog->reject();
  });
  cancel.start(10);
  qtfe::MouseClick(button);
}

class LetterTextBlocksKeyboardQtTest : public kwtest::TJudgesSuite {};

TEST_F(LetterTextBlocksKeyboardQtTest, EveryBlockLeftOrSavedInEveryWay) {
  TFNR box;
  TFTBVpflPR window;
  auto& w = window;
  // Each editor holds its block's earlier text; neither file is there yet, or a folder stands in
  // each file's place, so that the block cannot be written.
  const auto files_at_first = [](bool writable) {
    for (int block : {1, 2}) {
      std::filesystem::remove_all(JudgeLetterTextPath(block));
      if (!writable) std::filesystem::create_directories(JudgeLetterTextPath(block));
    }
  };
  const auto prepare = [&w, files_at_first] {
    w.RichEdit1.SetText("Alt1");
    w.RichEdit2.SetText("Alt2");
    files_at_first(true);
  };
  // The files as the row's steps left them, before the window is closed after the row.
  std::string files;
  const auto stored = [&files] { return files; };
  enum class TWay { kTab, kShiftTab, kReturn, kClickElsewhere, kClickSave, kFont, kEscape, kCloseBox };
  const char* const way_names[] = {"Tab",          "Shift+Tab", "Return", "Klick anderer Baustein", "Klick Speichern und Ende",
                                   "Schrift ändern", "Escape",    "Schließen"};
  std::vector<kwtest::TKeyboardRow> rows;
  for (bool writable : {true, false}) {
    for (int block : {1, 2}) {
      ui::TRichEdit& editor = block == 1 ? w.RichEdit1 : w.RichEdit2;
      ui::TRichEdit& other = block == 1 ? w.RichEdit2 : w.RichEdit1;
      ui::TButton& font = block == 1 ? w.BtnSchrift1 : w.BtnSchrift2;
      for (const std::string value : {"", "Neu"}) {
        for (int way = 0; way < 8; ++way) {
          const TWay how = static_cast<TWay>(way);
          kwtest::TKeyboardRow row;
          row.name = std::string(writable ? "" : "nicht schreibbar, ") + editor.Name() + " \"" + value + "\", " +
                     way_names[way];
          row.prepare = prepare;
          const std::string typed = value.empty() ? "" : value + std::to_string(block);
          row.act = [&w, &editor, &other, &font, &files, files_at_first, writable, typed, how] {
            // The window comes back with the focus in the editor last left, which the click
            // leaves: the files are laid out once the editor has the focus.
            qtfe::MouseClick(editor);
            files_at_first(writable);
            editor.SetText("");
            qtfe::TypeAtKeyboard(typed);
            switch (how) {
              case TWay::kTab: kwtest::Tab(); break;
              case TWay::kShiftTab: kwtest::ShiftTab(); break;
              case TWay::kReturn: kwtest::Return(); break;
              case TWay::kClickElsewhere: qtfe::MouseClick(other); break;
              case TWay::kClickSave: qtfe::MouseClick(w.BtnSpeichernEnde); break;
              case TWay::kFont: ClickCancellingFontDialog(font); break;
              case TWay::kEscape: kwtest::Escape(); break;
              case TWay::kCloseBox: kwtest::CloseBox(w); break;
            }
            files = FileHolds(1) + "|" + FileHolds(2);
          };
          // What the block's file holds once it is written.
          const std::string written = !writable ? "Ordner" : typed.empty() ? "leer" : typed;
          const std::string none = writable ? "-" : "Ordner";
          const auto only_this = [&] { return block == 1 ? written + "|" + none : none + "|" + written; };
          row.messages = 0;
          row.holds = none + "|" + none;
          // Left for another control, the block is written; one that cannot be written is said
          // once and keeps the focus (a click that left it goes no further).
          const auto left_for = [&](ui::TControl& next) {
            row.holds = only_this();
            row.focus = writable ? next.Name() : editor.Name();
            row.messages = writable ? 0 : 1;
          };
          switch (how) {
            case TWay::kTab: left_for(font); break;
            case TWay::kShiftTab: left_for(block == 1 ? static_cast<ui::TControl&>(w.BtnSpeichernEnde) : w.BtnSchrift1); break;
            case TWay::kClickElsewhere: left_for(other); break;
            // The font dialog, cancelled: the block is written once more.
            case TWay::kFont: left_for(font); break;
            case TWay::kReturn:
            case TWay::kEscape:
              // A new line in the text, or nothing: the editor keeps the focus, nothing is written.
              row.focus = editor.Name();
              break;
            case TWay::kClickSave:
              if (!writable) {
                left_for(w.BtnSpeichernEnde);
                break;
              }
              [[fallthrough]];
            case TWay::kCloseBox: {
              // Both blocks written and the window closed; a block that cannot be written is said
              // once and keeps the window open, its text in the editor.
              const std::string first = block == 1 ? written : writable ? "Alt1" : "Ordner";
              const std::string second = block == 2 ? written : writable ? "Alt2" : "Ordner";
              row.holds = first + "|" + second;
              row.focus = writable ? "(zu)" : editor.Name();
              row.messages = writable ? 0 : 1;
              break;
            }
          }
          rows.push_back(row);
        }
      }
    }
  }
  // A window left open is closed with its blocks writable again (the files it then writes are
  // not looked at).
  kwtest::RunKeyboardTable(w, rows, stored, [&w] {
    for (int block : {1, 2}) std::filesystem::remove_all(JudgeLetterTextPath(block));
    kwtest::CloseBox(w);
  });
}
#endif

}  // namespace
}  // namespace kw
