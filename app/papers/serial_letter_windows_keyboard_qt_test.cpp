// The serial letter's windows under Qt with real key events, one table each: their typed fields
// get an empty, a refused or a valid value and are left, acted on or closed in each way a user
// has; then where the focus is, how many messages and windows came up and what the letter is
// given (place, date, subject and sender, the letters previewed, the file written).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/papers/sales_test_support.h"
#include "app/papers/serial_letter_report.h"
#include "app/papers/serial_letter_windows.h"
#include "platform/report/rtf.h"
#include "platform/rtl/paths.h"

#ifdef KW_HAVE_QT
#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QTimer>

#include "platform/qt/qt_keyboard_table_support.h"
#include "app/setup/setup_keyboard_rows.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
using kwtest::TExit;

// While it lives (within a row's steps, where the front end runs), the platform's file and font
// dialogs are answered as soon as they come up: a file dialog with `file` (cancelled where it is
// empty), a font dialog cancelled; each is noted.
class TPlatformDialogs {
 public:
  explicit TPlatformDialogs(std::string file) : file_(std::move(file)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* shown = QApplication::activeModalWidget();
      if (auto* files = qobject_cast<QFileDialog*>(shown); files && files->isVisible()) {
        shown_.push_back("Datei");
        if (file_.empty()) {
          files->reject();
        } else {
          files->selectFile(QString::fromStdString(file_));
          static_cast<QDialog*>(files)->accept();  // the file dialog's own accept checks the name
        }
      } else if (auto* font = qobject_cast<QFontDialog*>(shown); font && font->isVisible()) {
        shown_.push_back("Schrift");
        font->reject();
      }
    });
    timer_.start(5);
  }
  const std::vector<std::string>& Shown() const { return shown_; }

 private:
  std::string file_;
  QTimer timer_;
  std::vector<std::string> shown_;
};

class SerialLetterKeyboardQtTest : public kwtest::TSalesSuite {
 protected:
  void SetUp() override {
    TSalesSuite::SetUp();
    Clock(2026, 12, 12, 9);
    Exhibitor({17, "Weber", "Wilhelm"});
    Exhibitor({3, "Meier", "Maria"});
    Run("update KONDA4 set ABSENDER = 'KTZV Schauort'");
  }
  // The letters of the last preview after `since` calls of the report host: their count and the
  // recipients' names, or "keine Vorschau".
  std::string Previewed(std::size_t since) const {
    if (host.Calls().size() == since) return "keine Vorschau";
    std::string names;
    for (const std::string& page : PageTexts(host))
      for (const char* name : {"Meier Maria", "Weber Wilhelm"})
        if (page.find(name) != std::string::npos)
          names += std::string(names.empty() ? "" : ",") + name;
    return "Vorschau " + names;
  }

  TFQR_Serienbrief report{Executor()};
  TFSerienbrief letters{Executor()};
  TFBetreffAnrede subject;
  TFFormkopfdatei_erzeugen head;
  TFTextdatei_erzeugen editor;
};

// The ways out of a rich-text editor of the serial letter: its save through the save dialog, a
// button of its own beside it, its way back and the window's close.
enum class TEditorWay {
  kTab,
  kShiftTab,
  kReturn,
  kEscape,
  kClickSave,
  kClickOther,
  kClickBack,
  kCloseBox,
  kReturnOnSave
};

// A window of one rich-text editor whose save asks the save dialog for `file`; `shown` reads
// what the row is checked for besides the file, `expected` says what it is after `how`.
struct TRichTextWindow {
  ui::TForm& window;
  ui::TRichEdit& editor;
  ui::TButton& save;
  bool save_closes;
  ui::TButton& other;
  std::string other_way;
  ui::TButton& back;
  ui::TControl& after_tab;
  ui::TControl& after_shift_tab;
  std::string file;
  std::function<void()> prepare = [] {};
  std::function<void()> before_typing = [] {};
  std::function<std::string()> shown;
  std::function<std::string(const std::string&, TEditorWay)> expected;
  int other_dialogs = 0;  // the platform's dialogs `other` brings
  std::string other_focus;
};

// The editor starts with "Alt"; each of `texts` is typed over it and the editor left, saved or
// closed each way; then the focus, the messages, what `shown` reads, the file and the dialogs.
void RunRichTextTable(TRichTextWindow& t, const std::vector<std::string>& texts) {
  std::size_t dialogs = 0;
  const auto stored = [&t, &dialogs] {
    const std::string file =
        std::filesystem::exists(t.file) ? rpt::LoadRtfFile(t.file).PlainText() : "-";
    return t.shown() + ", Datei " + file + ", Dialoge " + std::to_string(dialogs);
  };
  const char* const way_names[] = {"Tab", "Shift+Tab",    "Return",    "Escape", "Klick Speichern",
                                   "",    "Klick Zurück", "Schließen", "Return auf Speichern"};
  std::vector<kwtest::TKeyboardRow> rows;
  for (const std::string& text : texts) {
    // Return held on "Speichern" once: it asks for the file once and saves once.
    const bool held = &text == &texts.front();
    for (int way = 0; way <= static_cast<int>(held ? TEditorWay::kReturnOnSave : TEditorWay::kCloseBox); ++way) {
      const TEditorWay how = static_cast<TEditorWay>(way);
      kwtest::TKeyboardRow row;
      row.name = t.editor.Name() + " \"" + text + "\", " +
                 (how == TEditorWay::kClickOther ? t.other_way : way_names[way]);
      row.prepare = [&t] {
        std::filesystem::remove(t.file);
        t.editor.SetText("Alt");
        t.prepare();
      };
      row.act = [&t, &dialogs, text, how] {
        TPlatformDialogs answers(t.file);
        t.before_typing();
        qtfe::MouseClick(t.editor);
        t.editor.SetText("");
        qtfe::TypeAtKeyboard(text);
        switch (how) {
          case TEditorWay::kTab:
            kwtest::Tab();
            break;
          case TEditorWay::kShiftTab:
            kwtest::ShiftTab();
            break;
          case TEditorWay::kReturn:
            kwtest::Return();
            break;
          case TEditorWay::kEscape:
            kwtest::Escape();
            break;
          case TEditorWay::kClickSave:
            qtfe::MouseClick(t.save);
            break;
          case TEditorWay::kReturnOnSave:
            qtfe::FocusControl(t.save);
            kwtest::Return();
            break;
          case TEditorWay::kClickOther:
            qtfe::MouseClick(t.other);
            break;
          case TEditorWay::kClickBack:
            qtfe::MouseClick(t.back);
            break;
          case TEditorWay::kCloseBox:
            kwtest::CloseBox(t.window);
            break;
        }
        dialogs = answers.Shown().size();
      };
      const std::string shown = t.expected(text, how);
      row.holds = shown + ", Datei -, Dialoge 0";
      row.messages = 0;
      row.focus = t.editor.Name();
      switch (how) {
        case TEditorWay::kTab:
          row.focus = t.after_tab.Name();
          break;
        case TEditorWay::kShiftTab:
          row.focus = t.after_shift_tab.Name();
          break;
        // Return starts a new paragraph: the default button is not pressed.
        case TEditorWay::kReturn:
        case TEditorWay::kEscape:
          break;
        case TEditorWay::kClickSave:
        case TEditorWay::kReturnOnSave:
          row.focus = t.save_closes ? "(zu)" : t.save.Name();
          row.holds = shown + ", Datei " + text + ", Dialoge 1";
          break;
        case TEditorWay::kClickOther:
          row.focus = t.other_focus;
          row.holds = shown + ", Datei -, Dialoge " + std::to_string(t.other_dialogs);
          break;
        case TEditorWay::kClickBack:
        case TEditorWay::kCloseBox:
          row.focus = "(zu)";
          break;
      }
      rows.push_back(how == TEditorWay::kReturnOnSave ? kwtest::HeldReturn(row) : row);
    }
  }
  kwtest::RunKeyboardTable(t.window, rows, stored, [&t] { kwtest::CloseBox(t.window); });
}

// Place, date and subject as the letter takes them; the date is checked where it is left only
// when the month is printed as a number.
TEST_F(SerialLetterKeyboardQtTest,
       SubjectAndSalutationKeepWhatTheirFieldsShowAndCheckANumericDate) {
  auto& w = subject;
  const auto stored = [&w] {
    return kwtest::JoinCells({w.EdOrt.Text(), w.EdDatum.Text(), w.EdBetreff.Text()});
  };
  struct TValue {
    std::string typed;
    bool refused;
    std::string shown;  // what the field holds once it is left
  };
  struct TField {
    ui::TEdit& edit;
    int column;  // of the stored line
    bool numeric_month;
    ui::TControl& previous;
    ui::TControl& next;
    ui::TControl& elsewhere;
    std::vector<TValue> values;
  };
  const std::vector<TValue> texts = {{"", false, ""}, {"Schauort", false, "Schauort"}};
  const std::vector<TField> fields = {
      {w.EdOrt, 0, false, w.BtnFertig, w.EdDatum, w.EdBetreff, texts},
      {w.EdBetreff, 2, false, w.CBMonat, w.EdAnredeneutral, w.EdOrt, texts},
      // "Name": the date is the long form's text and is taken as it is typed.
      {w.EdDatum, 1, false, w.EdOrt, w.CBMonat, w.EdBetreff, {{"", false, ""}, {"x", false, "x"}}},
      {w.EdDatum,
       1,
       true,
       w.EdOrt,
       w.CBMonat,
       w.EdBetreff,
       {{"", true, ""},
        {"x", true, "x"},
        {"31.02.2026", true, "31.02.2026"},
        {"010226", false, "01.02.2026"}}},
  };
  std::vector<kwtest::TKeyboardRow> rows;
  for (const TField& field : fields) {
    for (const TValue& value : field.values) {
      for (const TExit how : kwtest::kExits) {
        kwtest::TKeyboardRow row;
        row.name = std::string(field.numeric_month ? "Zahl, " : "") + field.edit.Name() + " \"" +
                   value.typed + "\", " + kwtest::ExitName(how);
        row.prepare = [&w, numeric = field.numeric_month] {
          w.EdOrt.SetText("Alt");
          w.EdBetreff.SetText("Alt");
          w.CBMonat.SetItemIndex(numeric ? 1 : 0);
        };
        row.act = [&w, &field, value, how] {
          qtfe::MouseClick(field.edit);
          field.edit.SetText("");
          qtfe::TypeAtKeyboard(value.typed);
          kwtest::Leave(how, w, field.elsewhere, w.BtnFertig);
        };
        std::vector<std::string> before = {
            "Alt", field.numeric_month ? "12.12.2026" : "12. Dezember 2026", "Alt"};
        // The date is read and rewritten where it is left.
        const bool left = how != TExit::kReturn && how != TExit::kAltSave &&
                          how != TExit::kEscape && how != TExit::kCloseBox;
        std::vector<std::string> after = before;
        after[static_cast<std::size_t>(field.column)] = left ? value.shown : value.typed;
        row.holds = kwtest::JoinCells(after);
        row.messages = 0;
        switch (how) {
          case TExit::kTab:
          case TExit::kShiftTab:
          case TExit::kClickElsewhere: {
            const ui::TControl& to = how == TExit::kTab        ? field.next
                                     : how == TExit::kShiftTab ? field.previous
                                                               : field.elsewhere;
            row.focus = value.refused ? field.edit.Name() : to.Name();
            row.messages = value.refused ? 1 : 0;
            break;
          }
          // No default button, no key to save, no cancel: the field keeps the keyboard.
          case TExit::kReturn:
          case TExit::kAltSave:
          case TExit::kEscape:
            row.focus = field.edit.Name();
            break;
          // "fertig" runs the field's check: a refused date keeps the window open.
          case TExit::kClickSave:
            row.focus = value.refused ? field.edit.Name() : "(zu)";
            row.messages = value.refused ? 1 : 0;
            break;
          // The title bar's close goes through without a check.
          case TExit::kCloseBox:
            row.focus = "(zu)";
            break;
        }
        rows.push_back(row);
      }
    }
  }
  // The month's form chosen with the arrow key and left: the date is written anew in it; a date
  // that cannot be read is named once and stays as typed.
  for (const auto& [date, written] : std::vector<std::pair<std::string, std::string>>{
           {"1. Februar 2026", "01.02.2026"}, {"x", "x"}}) {
    const bool readable = date != written;
    rows.push_back({"EdDatum \"" + date + "\", CBMonat Zahl, Tab",
                    [&w] {
                      w.EdOrt.SetText("Alt");
                      w.EdBetreff.SetText("Alt");
                      w.CBMonat.SetItemIndex(0);
                    },
                    [&w, date] {
                      qtfe::MouseClick(w.EdDatum);
                      w.EdDatum.SetText("");
                      qtfe::TypeAtKeyboard(date);
                      kwtest::Tab();
                      qtfe::PressArrow(qtfe::TArrow::kDown);
                      kwtest::Tab();
                    },
                    w.EdBetreff.Name(), readable ? 0 : 1, kwtest::JoinCells({"Alt", written, "Alt"})});
  }
  kwtest::RunKeyboardTable(w, rows, stored, [&w] { kwtest::CloseBox(w); });
}

// The letter editor: the number of "nur diese Nummer" is checked by "Vorschau", which previews
// the letters of the exhibitors chosen; Return saves the letter through the save dialog.
TEST_F(SerialLetterKeyboardQtTest, TheLetterEditorPreviewsOnlyTheExhibitorsItsNumberChooses) {
  auto& w = editor;
  const std::string saved = rtl::MapPath("C:\\ZRW\\Veradirad\\Brief.rtf");
  std::size_t calls = 0;
  std::size_t dialogs = 0;
  const auto prepare = [&] {
    std::filesystem::remove(saved);
    calls = host.Calls().size();
    w.RESerienbrief.SetText("Liebe Freunde");
  };
  const auto stored = [&] {
    const std::string file =
        std::filesystem::exists(saved) ? rpt::LoadRtfFile(saved).PlainText() : "-";
    return Previewed(calls) + ", Datei " + file + ", Dialoge " + std::to_string(dialogs);
  };
  enum class TWay {
    kTab,
    kShiftTab,
    kReturn,
    kClickElsewhere,
    kEscape,
    kClickPreview,
    kClickBack,
    kCloseBox,
    kReturnOnPreview
  };
  const char* const way_names[] = {"Tab",    "Shift+Tab",      "Return",       "Klick woanders",
                                   "Escape", "Klick Vorschau", "Klick Zurück", "Schließen",
                                   "Return auf Vorschau"};
  struct TValue {
    std::string typed;
    int messages;           // of the preview
    std::string previewed;  // by it
  };
  const std::string none = "keine Vorschau, Datei -, Dialoge 0";
  const std::vector<TValue> values = {{"", 1, ""},
                                      {"x", 1, ""},
                                      {"99", 1, ""},
                                      {"0", 0, "Vorschau Meier Maria,Weber Wilhelm"},
                                      {"17", 0, "Vorschau Weber Wilhelm"}};
  std::vector<kwtest::TKeyboardRow> rows;
  for (const TValue& value : values) {
    // Return held once on the save, the default button, and once on "Vorschau": each acts once.
    const bool held = value.typed == "17";
    for (int way = 0; way <= static_cast<int>(held ? TWay::kReturnOnPreview : TWay::kCloseBox); ++way) {
      const TWay how = static_cast<TWay>(way);
      kwtest::TKeyboardRow row;
      row.name = "EdSBAusnr \"" + value.typed + "\", " + way_names[way];
      row.prepare = prepare;
      row.act = [&w, &dialogs, saved, value, how] {
        TPlatformDialogs answers(saved);
        qtfe::MouseClick(w.RBAUK);
        qtfe::MouseClick(w.EdSBAusnr);
        w.EdSBAusnr.SetText("");
        qtfe::TypeAtKeyboard(value.typed);
        switch (how) {
          case TWay::kTab:
            kwtest::Tab();
            break;
          case TWay::kShiftTab:
            kwtest::ShiftTab();
            break;
          case TWay::kReturn:
            kwtest::Return();
            break;
          case TWay::kClickElsewhere:
            qtfe::MouseClick(w.RESerienbrief);
            break;
          case TWay::kEscape:
            kwtest::Escape();
            break;
          case TWay::kClickPreview:
            qtfe::MouseClick(w.BtnSerienbriefV);
            break;
          case TWay::kReturnOnPreview:
            qtfe::FocusControl(w.BtnSerienbriefV);
            kwtest::Return();
            break;
          case TWay::kClickBack:
            qtfe::MouseClick(w.BtnZurueck);
            break;
          case TWay::kCloseBox:
            kwtest::CloseBox(w);
            break;
        }
        dialogs = answers.Shown().size();
      };
      row.holds = none;
      row.messages = 0;
      switch (how) {
        case TWay::kTab:
          row.focus = w.RBPVV.Name();
          break;
        case TWay::kShiftTab:
          row.focus = w.RBAUK.Name();
          break;
        case TWay::kClickElsewhere:
          row.focus = w.RESerienbrief.Name();
          break;
        case TWay::kEscape:
          row.focus = w.EdSBAusnr.Name();
          break;
        // "Speichern und Schließen" is the default button: the letter is saved where the save
        // dialog says, and the window closes.
        case TWay::kReturn:
          row.focus = "(zu)";
          row.holds = "keine Vorschau, Datei Liebe Freunde, Dialoge 1";
          break;
        case TWay::kClickPreview:
        case TWay::kReturnOnPreview:
          row.focus = w.BtnSerienbriefV.Name();
          row.messages = value.messages;
          if (!value.previewed.empty()) row.holds = value.previewed + ", Datei -, Dialoge 0";
          break;
        case TWay::kClickBack:
        case TWay::kCloseBox:
          row.focus = "(zu)";
          break;
      }
      rows.push_back(row);
      if (held && how == TWay::kReturn) rows.push_back(kwtest::HeldReturn(row));
      if (how == TWay::kReturnOnPreview) rows.back() = kwtest::HeldReturn(row);
    }
  }
  kwtest::RunKeyboardTable(w, rows, stored, [&w] { kwtest::CloseBox(w); });
}

// The letter's body in the editor: a new paragraph where Return is typed, saved through the save
// dialog by "Speichern und Schließen", which closes the window, and previewed below the salutation.
TEST_F(SerialLetterKeyboardQtTest, TheLetterEditorSavesAndPreviewsTheBodyItShows) {
  auto& w = editor;
  std::size_t calls = 0;
  TRichTextWindow window{w,
                         w.RESerienbrief,
                         w.BtnDateispeichern,
                         true,
                         w.BtnSerienbriefV,
                         "Klick Vorschau",
                         w.BtnZurueck,
                         w.BtnSchrift,
                         w.BtnSerienbriefV,
                         rtl::MapPath("C:\\ZRW\\Veradirad\\Brief.rtf")};
  window.prepare = [&] {
    calls = host.Calls().size();
    w.EdSBAusnr.SetText("17");
  };
  window.before_typing = [&w] { qtfe::MouseClick(w.RBAUK); };
  // The body of the letter previewed.
  window.shown = [&] {
    std::string body = "-";
    if (host.Calls().size() > calls)
      for (const char* text : {"Alt", "Liebe Freunde"})
        if (PageTexts(host).at(0).find(text) != std::string::npos) body = text;
    return "Vorschau " + body;
  };
  window.expected = [](const std::string& text, TEditorWay how) {
    return "Vorschau " +
           (how == TEditorWay::kClickOther && !text.empty() ? text : std::string("-"));
  };
  window.other_dialogs = 0;
  window.other_focus = w.BtnSerienbriefV.Name();
  RunRichTextTable(window, {"", "Liebe Freunde"});
}

// The serial letter's steps: the sender typed or fetched, and the three windows each step opens.
TEST_F(SerialLetterKeyboardQtTest, TheSenderIsWhatItsFieldShowsAndEachStepOpensItsWindow) {
  auto& w = letters;
  const auto stored = [&w] { return w.EdAbsender.Text(); };
  enum class TWay {
    kTab,
    kShiftTab,
    kReturn,
    kEscape,
    kAltEnd,
    kCloseBox,
    kClickFetch,
    kClickSubject,
    kClickHead,
    kClickLetter,
    kReturnOnLetter
  };
  const char* const way_names[] = {"Tab",
                                   "Shift+Tab",
                                   "Return",
                                   "Escape",
                                   "Alt+E",
                                   "Schließen",
                                   "Klick Absender holen",
                                   "Klick Betreffzeile und Anrede",
                                   "Klick Briefkopf",
                                   "Klick Brief",
                                   "Return auf Brief"};
  std::vector<kwtest::TKeyboardRow> rows;
  for (const std::string text : {"", "Verein Schauort"}) {
    // Return held once on a step's button: its window comes up once, and no repeat reaches it
    // (the letter's editor would save and close on one).
    const bool held = !text.empty();
    for (int way = 0; way <= static_cast<int>(held ? TWay::kReturnOnLetter : TWay::kClickLetter); ++way) {
      const TWay how = static_cast<TWay>(way);
      kwtest::TKeyboardRow row;
      row.name = "EdAbsender \"" + text + "\", " + way_names[way];
      row.prepare = [&w] { w.EdAbsender.SetText("Alt"); };
      row.act = [&w, text, how] {
        qtfe::MouseClick(w.EdAbsender);
        w.EdAbsender.SetText("");
        qtfe::TypeAtKeyboard(text);
        switch (how) {
          case TWay::kTab:
            kwtest::Tab();
            break;
          case TWay::kShiftTab:
            kwtest::ShiftTab();
            break;
          case TWay::kReturn:
            kwtest::Return();
            break;
          case TWay::kEscape:
            kwtest::Escape();
            break;
          case TWay::kAltEnd:
            qtfe::PressAlt('e');
            break;
          case TWay::kCloseBox:
            kwtest::CloseBox(w);
            break;
          case TWay::kClickFetch:
            qtfe::MouseClick(w.BtnAbsender);
            break;
          case TWay::kClickSubject:
            qtfe::MouseClick(w.BtnBetreffAnrede);
            break;
          case TWay::kClickHead:
            qtfe::MouseClick(w.BtnFormKopf);
            break;
          case TWay::kClickLetter:
            qtfe::MouseClick(w.BtnSerienbrief);
            break;
          case TWay::kReturnOnLetter:
            qtfe::FocusControl(w.BtnSerienbrief);
            kwtest::Return();
            break;
        }
      };
      row.holds = text;
      row.messages = 0;
      switch (how) {
        // The field comes before the steps' buttons.
        case TWay::kTab:
          row.focus = w.BtnAbsender.Name();
          break;
        case TWay::kShiftTab:
          row.focus = w.BtnEnde.Name();
          break;
        case TWay::kReturn:
          row.focus = w.EdAbsender.Name();
          break;
        // "E n d e" is the cancel: Escape closes as well.
        case TWay::kEscape:
        case TWay::kAltEnd:
        case TWay::kCloseBox:
          row.focus = "(zu)";
          break;
        case TWay::kClickFetch:
          row.focus = w.BtnAbsender.Name();
          row.holds = "KTZV Schauort";
          break;
        // The step's window comes up (and is closed at once by the table).
        case TWay::kClickSubject:
        case TWay::kClickHead:
        case TWay::kClickLetter:
        case TWay::kReturnOnLetter:
          row.messages = 1;
          row.focus = how == TWay::kClickSubject ? w.BtnBetreffAnrede.Name()
                      : how == TWay::kClickHead  ? w.BtnFormKopf.Name()
                                                 : w.BtnSerienbrief.Name();
          row.says = how == TWay::kClickSubject ? "TFBetreffAnrede"
                     : how == TWay::kClickHead  ? "TFFormkopfdatei_erzeugen"
                                                : "TFTextdatei_erzeugen";
          break;
      }
      rows.push_back(row);
    }
  }
  kwtest::RunKeyboardTable(w, rows, stored, [&w] { kwtest::CloseBox(w); });
}

// The letterhead's editor: saved through the save dialog by its default button, which leaves the
// window open; the font dialog cancelled changes nothing.
TEST_F(SerialLetterKeyboardQtTest, TheLetterheadIsSavedAsItsEditorShowsIt) {
  auto& w = head;
  TRichTextWindow window{w,
                         w.REFormkopf,
                         w.BtnSpeichern,
                         false,
                         w.BtnSchrift,
                         "Klick Schrift",
                         w.BtnZurueck,
                         w.BtnSchrift,
                         w.BtnZurueck,
                         rtl::MapPath("C:\\ZRW\\Veradirad\\Kopf.rtf")};
  window.shown = [&w] { return "Kopf " + w.REFormkopf.Text(); };
  // Return's new paragraph stands in the editor.
  window.expected = [](const std::string& text, TEditorWay how) {
    return "Kopf " + text + (how == TEditorWay::kReturn ? "\n" : "");
  };
  window.other_dialogs = 1;
  window.other_focus = w.BtnSchrift.Name();
  RunRichTextTable(window, {"", "Kopf"});
}
#endif

}  // namespace
}  // namespace kw
