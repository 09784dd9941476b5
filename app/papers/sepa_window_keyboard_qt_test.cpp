// The SEPA window under Qt with real key events: each field gets an empty, a refused or a valid
// value and is left, checked ("Prüfen") or run from (the debit's and the transfer's file
// buttons) in each way a user has, with no pre-notification and files yet or with both from
// before; then where the focus is, how many messages came, what the show keeps as its
// pre-notification and whether each file was written, holding exactly what the fields show.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "app/papers/sales_test_support.h"
#include "app/papers/sepa_window.h"
#include "platform/rtl/paths.h"

#ifdef KW_HAVE_QT
#include "platform/qt/qt_keyboard_table_support.h"
#endif

namespace kw {
namespace {

#ifdef KW_HAVE_QT
class SepaWindowKeyboardQtTest : public kwtest::TSalesSuite {
 protected:
  static std::string FilePath(const char* name) { return rtl::MapPath(std::string(kSepaFolder) + "\\" + name); }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void WriteOld(const char* name) {
    std::filesystem::create_directories(rtl::MapPath(kSepaFolder));
    std::ofstream(FilePath(name), std::ios::binary) << "alt";
  }
  // dd.mm.yyyy as yyyy-mm-dd; anything else as it stands.
  static std::string Iso(const std::string& shown) {
    return shown.size() == 10 && shown[2] == '.' && shown[5] == '.'
               ? shown.substr(6, 4) + "-" + shown.substr(3, 2) + "-" + shown.substr(0, 2)
               : "[" + shown + "]";
  }
  // "-" without a file, "alt" for the file of before, else the entry-form numbers it pays or
  // collects and whether it holds what the fields show (or what differs).
  static std::string FileSummary(const char* name, const std::vector<std::pair<std::string, std::string>>& fields,
                                 const std::string& ids_path) {
    const std::string path = FilePath(name);
    if (!std::filesystem::exists(path)) return "-";
    const std::string bytes = ReadFile(path);
    if (bytes == "alt") return "alt";
    const kwtest::TXmlDoc xml(bytes);
    std::string s = kwtest::JoinCells(xml.Texts(ids_path));
    std::string differs;
    for (const auto& [xpath, shown] : fields) {
      for (const std::string& written : xml.Texts(xpath))
        if (written != shown) differs += " " + xpath.substr(xpath.rfind(':') + 1) + " " + written + "<>" + shown;
    }
    return s + (differs.empty() ? " wie angezeigt" : " anders:" + differs);
  }
};

TEST_F(SepaWindowKeyboardQtTest, EachFieldIsCheckedOnceAndTheFilesHoldWhatTheFieldsShow) {
  TFSEPA window(Executor());
  auto& w = window;
  // The lines of the program's messages since it was last cleared, as the boxes show them, one
  // box after the other.
  std::string note;
  box.OnShow = [&note, &box = box, shown = box.OnShow](ui::TObject& sender) {
    std::vector<std::string> lines;
    for (int i = 0; i < box.MNR.Lines().Count(); ++i) lines.push_back(box.MNR.Lines()[i]);
    note += (note.empty() ? "" : "|") + kwtest::JoinCells(lines);
    if (shown) shown(sender);
  };
  const auto prepare_with = [this](bool existing, const std::function<void()>& more) {
    return [this, existing, more] {
      Run("update KONDA4 set AUSSTELLUNG = 'Kreisschau', AUFTRAGGEBER = 'GZV Umstadt', IBAN = 'DE02120300000000202051',\n"
          " BIC = 'BYLADEM1001', GLAEUBID = 'DE98ZZZ09999999999', KONTONR = :k",
          {{"k", existing ? "2026-06-01" : ""}});
      Run("delete from AUSKOPF");
      Exhibitor({12, "Weiß", "Jürgen", "B", "DE89370400440532013000", 10, 10});
      Exhibitor({3, "Albers", "Anna", "B", "DE12500105170648489890", 10, 25.5});
      Clock(2026, 6, 12, 14, 3, 7, 5);
      std::filesystem::remove_all(rtl::MapPath(kSepaFolder));
      if (existing) {
        WriteOld(kSepaDebitFile);
        WriteOld(kSepaTransferFile);
      }
      if (more) more();
    };
  };
  const std::string debit = "/p:Document/p:CstmrDrctDbtInitn/p:PmtInf/";
  const std::string transfer = "/p:Document/p:CstmrCdtTrfInitn/p:PmtInf/";
  const auto stored = [&] {
    std::vector<std::pair<std::string, std::string>> debit_fields = {
        {debit + "p:ReqdColltnDt", Iso(w.EdFaellDatum.Text())},
        {debit + "p:PmtTpInf/p:SeqTp", w.RBRCUR.Checked() ? "RCUR" : "FRST"},
        {debit + "p:DrctDbtTxInf/p:PmtId/p:EndToEndId", w.EdEndToEndID.Text()},
        {debit + "p:DrctDbtTxInf/p:RmtInf/p:Ustrd", w.EdEndToEndID.Text()},
        {debit + "p:DrctDbtTxInf/p:DrctDbtTx/p:MndtRltdInf/p:DtOfSgntr",
         w.EdEEJJJJ.Text() + "-" + w.EdEEMM.Text() + "-" + w.EdEETT.Text()}};
    const std::string ld = FileSummary(kSepaDebitFile, debit_fields, debit + "p:DrctDbtTxInf/p:DrctDbtTx/p:MndtRltdInf/p:MndtId");
    std::vector<std::pair<std::string, std::string>> transfer_fields = {
        {transfer + "p:ReqdExctnDt", Iso(w.EdFaellDatumUebw.Text())},
        {transfer + "p:CdtTrfTxInf[1]/p:PmtId/p:EndToEndId", w.EdEndToEndIDUebw.Text() + " 3"},
        {transfer + "p:CdtTrfTxInf[2]/p:PmtId/p:EndToEndId", w.EdEndToEndIDUebw.Text() + " 12"},
        {transfer + "p:CdtTrfTxInf/p:RmtInf/p:Ustrd", w.EdUstrd.Text()}};
    const std::string uw = FileSummary(kSepaTransferFile, transfer_fields,
                                       transfer + "p:CdtTrfTxInf/p:Amt/p:InstdAmt");
    return "KONTONR " + Value("select KONTONR from KONDA4") + "; LS " + ld + "; UW " + uw;
  };
  // Every field with a valid value, as a user fills the window (a pre-notification other than
  // the one kept from before).
  const auto fill = [&w] {
    w.EdEETT.SetText("02");
    w.EdEEMM.SetText("06");
    w.EdEEJJJJ.SetText("2026");
    w.EdFaellDatum.SetText("20.06.2026");
    w.EdEndToEndID.SetText("Standgeld fuer");
    w.EdLSAusnr_von.SetText("1");
    w.EdLSAusnr_bis.SetText("1000");
    w.EdFaellDatumUebw.SetText("15.06.2026");
    w.EdEndToEndIDUebw.SetText("Kreisschau");
    w.EdUstrd.SetText("Preisgeld");
    w.EdUWAusnr_von.SetText("1");
    w.EdUWAusnr_bis.SetText("1000");
  };
  // The window filled, then `text` typed into `edit` in place of its value.
  const auto type_into = [&fill](ui::TEdit& edit, const std::string& text) {
    fill();
    qtfe::MouseClick(edit);
    edit.SetText("");
    qtfe::TypeAtKeyboard(text);
  };

  enum class TWay { kTab, kShiftTab, kReturn, kClickElsewhere, kClickPruefen, kClickDebit, kClickTransfer, kAltEnd, kEscape };
  const char* const way_names[] = {"Tab",          "Shift+Tab",          "Return", "Klick woanders", "Klick Prüfen",
                                   "Klick Lastschrift", "Klick Überweisung", "Alt+E", "Escape"};
  // What a value does: leaving the field refuses it (one message, the focus kept); "Prüfen"
  // refuses it; the field's run refuses it with one message, the focus on `run_focus`; the run
  // goes through without a file (one message); `kontonr` is what "Prüfen" stores from it.
  struct TValue {
    std::string text;
    bool exit_refused = false;
    bool check_refused = false;
    std::string run_focus = "";
    bool no_file = false;
    std::string kontonr = "";
  };
  struct TField {
    ui::TEdit& edit;
    bool prenotification, transfer;
    std::string next, previous;
    ui::TControl& elsewhere;
    std::vector<TValue> values;
  };
  const std::vector<TField> fields = {
      {w.EdEETT, true, false, "EdEEMM", "BtnEnde", w.EdUstrd,
       {{"", false, true, "EdEETT"}, {"32", false, true, "EdEETT"}, {"3", false, false, "", false, "2026-06-03"},
        // Four days ago: kept, but too late for the debit.
        {"09", false, false, "EdEETT", false, "2026-06-09"}}},
      {w.EdEEMM, true, false, "EdEEJJJJ", "EdEETT", w.EdUstrd,
       {{"", false, true, "EdEETT"}, {"13", false, true, "EdEETT"}, {"5", false, false, "", false, "2026-05-02"}}},
      {w.EdEEJJJJ, true, false, "BtnEEPruefen", "EdEEMM", w.EdUstrd,
       {{"", false, true, "EdEETT"}, {"20x6", false, true, "EdEETT"}, {"2025", false, false, "", false, "2025-06-02"}}},
      {w.EdFaellDatum, false, false, "EdEndToEndID", "RBRCUR", w.EdUstrd,
       {{"", false, false, "EdFaellDatum"}, {"32062026", true}, {"13062026", true}, {"200626"}}},
      {w.EdEndToEndID, false, false, "EdLSAusnr_von", "EdFaellDatum", w.EdUstrd,
       {{"", false, false, "EdEndToEndID"}, {"€", false, false, "EdEndToEndID"}, {"Standgeld für 2026"},
        // 35 characters that the conversion lengthens.
        {"Standgeld Groß & Klein Schau Ämter", false, false, ""}}},
      {w.EdLSAusnr_von, false, false, "EdLSAusnr_bis", "EdEndToEndID", w.EdUstrd, {{""}, {"x", true}, {"1"}}},
      {w.EdLSAusnr_bis, false, false, "BtnSEPALS", "EdLSAusnr_von", w.EdUstrd,
       {{"", false, false, "", true}, {"x", true}, {"1000"}}},
      {w.EdFaellDatumUebw, false, true, "EdEndToEndIDUebw", "BtnSEPALS", w.EdEndToEndID,
       {{"", false, false, "EdFaellDatumUebw"}, {"32062026", true}, {"13062026"}}},
      {w.EdEndToEndIDUebw, false, true, "EdUstrd", "EdFaellDatumUebw", w.EdEndToEndID,
       {{"", false, false, "EdEndToEndIDUebw"}, {"€", false, false, "EdEndToEndIDUebw"}, {"Schau & Schau & Schau & Schau"}}},
      {w.EdUstrd, false, true, "EdUWAusnr_von", "EdEndToEndIDUebw", w.EdEndToEndID, {{""}, {"Preisgeld & Verkauf"}}},
      {w.EdUWAusnr_von, false, true, "EdUWAusnr_bis", "EdUstrd", w.EdEndToEndID, {{""}, {"x", true}, {"1"}}},
      {w.EdUWAusnr_bis, false, true, "BtnSEPAUebw", "EdUWAusnr_von", w.EdEndToEndID,
       {{"", false, false, "", true}, {"x", true}, {"1000"}}},
  };
  const std::string written = "3|12 wie angezeigt";
  const std::string paid = "25.50|10.00 wie angezeigt";
  std::vector<kwtest::TKeyboardRow> rows;
  for (const TField& field : fields) {
    std::vector<TWay> ways = {TWay::kTab, TWay::kShiftTab, TWay::kReturn, TWay::kClickElsewhere, TWay::kAltEnd,
                              TWay::kEscape};
    if (field.prenotification) ways.push_back(TWay::kClickPruefen);
    if (!field.transfer) ways.push_back(TWay::kClickDebit);
    if (field.transfer || field.prenotification) ways.push_back(TWay::kClickTransfer);
    for (const TValue& value : field.values) {
      for (const TWay how : ways) {
        // Where something is kept or written, both with nothing from before and with a
        // pre-notification and files from before.
        const bool keeps = how == TWay::kReturn || how == TWay::kClickPruefen || how == TWay::kClickDebit ||
                           how == TWay::kClickTransfer || how == TWay::kAltEnd;
        for (const bool existing : keeps ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
          const std::string before_kontonr = existing ? "2026-06-01" : "";
          const std::string before_file = existing ? "alt" : "-";
          kwtest::TKeyboardRow row;
          row.name = std::string(field.edit.Name()) + " \"" + value.text + "\", " + way_names[static_cast<int>(how)] +
                     (existing ? ", mit Vorigem" : "");
          row.prepare = prepare_with(existing, nullptr);
          row.act = [&w, &type_into, &edit = field.edit, &elsewhere = field.elsewhere, value, how] {
            type_into(edit, value.text);
            switch (how) {
              case TWay::kTab: kwtest::Tab(); break;
              case TWay::kShiftTab: kwtest::ShiftTab(); break;
              case TWay::kReturn: kwtest::Return(); break;
              case TWay::kClickElsewhere: qtfe::MouseClick(elsewhere); break;
              case TWay::kClickPruefen: qtfe::MouseClick(w.BtnEEPruefen); break;
              case TWay::kClickDebit: qtfe::MouseClick(w.BtnSEPALS); break;
              case TWay::kClickTransfer: qtfe::MouseClick(w.BtnSEPAUebw); break;
              case TWay::kAltEnd: qtfe::PressAlt('e'); break;
              case TWay::kEscape: kwtest::Escape(); break;
            }
          };
          const std::string self = field.edit.Name();
          // The pre-notification the window shows when the field is not one of its parts.
          const std::string shown_kontonr = "2026-06-02";
          std::string kontonr = before_kontonr, ls = before_file, uw = before_file;
          switch (how) {
            case TWay::kTab:
            case TWay::kShiftTab:
            case TWay::kClickElsewhere:
              row.focus = value.exit_refused ? self
                          : how == TWay::kTab ? field.next
                          : how == TWay::kShiftTab ? field.previous
                                                    : field.elsewhere.Name();
              row.messages = value.exit_refused ? 1 : 0;
              break;
            case TWay::kEscape:
              row.focus = self;
              break;
            case TWay::kAltEnd:
              row.focus = "(zu)";
              break;
            case TWay::kReturn:
            case TWay::kClickPruefen:
              // "Prüfen" is the default button: Return presses it where the focus stands.
              if (field.prenotification && value.check_refused) {
                row.focus = "EdEETT";
                row.messages = 1;
              } else {
                row.focus = how == TWay::kReturn ? self : "BtnEEPruefen";
                kontonr = field.prenotification ? value.kontonr : shown_kontonr;
              }
              break;
            case TWay::kClickDebit:
            case TWay::kClickTransfer: {
              const bool own_run = field.prenotification ? how == TWay::kClickDebit : true;
              std::string& file = how == TWay::kClickDebit ? ls : uw;
              if (value.exit_refused) {
                row.focus = self;
                row.messages = 1;
              } else if (own_run && !value.run_focus.empty()) {
                row.focus = value.run_focus;
                row.messages = 1;
              } else if (own_run && value.no_file) {
                row.focus = how == TWay::kClickDebit ? "BtnSEPALS" : "BtnSEPAUebw";
                row.messages = 1;
              } else {
                row.focus = how == TWay::kClickDebit ? "BtnSEPALS" : "BtnSEPAUebw";
                file = how == TWay::kClickDebit ? written : paid;
              }
              break;
            }
          }
          row.holds = "KONTONR " + kontonr + "; LS " + ls + "; UW " + uw;
          rows.push_back(row);
        }
      }
    }
  }

  // A run refuses what the show's or an exhibitor's data hold with one message: the show's
  // account writes no file; an exhibitor is left out and named in the list of those left out,
  // and with nobody left no file is written. A bank whose BIC is not found is named in a message
  // of its own as the BICs are looked up, before that list.
  struct TData {
    std::string name;
    std::function<void()> arrange;
    bool debit;
    std::string holds;
    std::string says;
    int messages = 1;
  };
  const std::vector<TData> data = {
      {"IBAN der Ausstellung ungültig", [this] { Run("update KONDA4 set IBAN = 'DE02120300000000202052'"); }, true,
       "LS -; UW -", "die IBAN der Ausstellung ist ungültig"},
      {"BIC der Ausstellung ungültig", [this] { Run("update KONDA4 set BIC = 'BYLADEM'"); }, false, "LS -; UW -",
       "die BIC der Ausstellung ist ungültig"},
      {"IBAN eines Ausstellers ungültig",
       [this] { Run("update AUSKOPF set IBAN = 'DE89370400440532013001' where AUSNR = 12"); }, true, "LS 3 wie angezeigt; UW -",
       "Melde-Nr. 12  Weiß Jürgen: IBAN ungültig"},
      {"keine BIC zur Bankleitzahl",
       [this] { Exhibitor({5, "Brontë", "Zoë", "B", "AT611904300234573201", 4, 7.5}); }, true, "LS 3|12 wie angezeigt; UW -",
       "wurde keine BIC gefunden|nicht in die Lastschrift aufgenommen:|Melde-Nr. 5  Brontë Zoë: keine BIC", 2},
      {"Betrag negativ", [this] { Run("update AUSKOPF set STANDGELD_ERR = -4 where AUSNR = 3"); }, true,
       "LS 12 wie angezeigt; UW -", "Melde-Nr. 3  Albers Anna: Betrag 0,00 oder kleiner"},
      {"Betrag zu hoch", [this] { Run("update AUSKOPF set PREISUNDTVKGELD = 1000000000 where AUSNR = 12"); }, false,
       "LS -; UW 25.50 wie angezeigt", "Melde-Nr. 12  Weiß Jürgen: Betrag zu hoch"},
  };
  for (const TData& d : data) {
    rows.push_back({d.name, prepare_with(false, d.arrange),
                    [&w, &fill, &note, d] {
                      fill();
                      note.clear();
                      qtfe::MouseClick(d.debit ? w.BtnSEPALS : w.BtnSEPAUebw);
                      EXPECT_NE(note.find(d.says), std::string::npos) << d.name << ": " << note;
                    },
                    d.debit ? "BtnSEPALS" : "BtnSEPAUebw", d.messages, "KONTONR ; " + d.holds});
  }
  // Nobody in the range but one without a BIC: the bank not found, no file, and who was left out.
  rows.push_back({"keine BIC zur Bankleitzahl, allein im Bereich",
                  prepare_with(false, [this] { Exhibitor({5, "Brontë", "Zoë", "B", "AT611904300234573201", 4, 7.5}); }),
                  [&w, &fill, &note] {
                    fill();
                    w.EdLSAusnr_von.SetText("5");
                    w.EdLSAusnr_bis.SetText("5");
                    note.clear();
                    qtfe::MouseClick(w.BtnSEPALS);
                    EXPECT_EQ(note, "bei Aussteller-Nr. 5|Name:  Brontë Zoë|wurde keine BIC gefunden|"
                                    "im Bereich der Melde-Nummern ist keine Lastschrift möglich,|"
                                    "es wurde keine Datei erstellt|"
                                    "nicht in die Lastschrift aufgenommen:|Melde-Nr. 5  Brontë Zoë: keine BIC");
                  },
                  "BtnSEPALS", 3, "KONTONR ; LS -; UW -"});
  // No pre-notification at all: one message, not the date routine's notice as well.
  for (const bool run : {false, true}) {
    rows.push_back({std::string("Benachrichtigung leer, ") + (run ? "Klick Lastschrift" : "Return"),
                    prepare_with(false, nullptr),
                    [&w, &fill, run] {
                      fill();
                      qtfe::MouseClick(w.EdEEJJJJ);
                      for (ui::TEdit* e : {&w.EdEETT, &w.EdEEMM, &w.EdEEJJJJ}) e->SetText("");
                      if (run) qtfe::MouseClick(w.BtnSEPALS);
                      else kwtest::Return();
                    },
                    "EdEETT", 1, "KONTONR ; LS -; UW -"});
  }
  // A pre-notification of one-digit day and month is the date the fields show.
  rows.push_back({"Benachrichtigung 1.11.2025, Prüfen", prepare_with(false, nullptr),
                  [&w, &type_into] {
                    type_into(w.EdEETT, "");
                    w.EdEEMM.SetText("");
                    w.EdEEJJJJ.SetText("");
                    qtfe::TypeAtKeyboard("1\t11\t2025");
                    kwtest::Return();
                  },
                  "EdEEJJJJ", 0, "KONTONR 2025-11-01; LS -; UW -"});
  rows.push_back(kwtest::HeldReturn(rows.back()));
  rows.push_back({"Benachrichtigung 1.11.2025, Klick Lastschrift", prepare_with(false, nullptr),
                  [&w, &type_into] {
                    type_into(w.EdEETT, "");
                    w.EdEEMM.SetText("");
                    w.EdEEJJJJ.SetText("");
                    qtfe::TypeAtKeyboard("1\t11\t2025");
                    qtfe::MouseClick(w.BtnSEPALS);
                  },
                  "BtnSEPALS", 0, "KONTONR ; LS " + written + "; UW -"});
  // A close refused by the due date's check lets nothing through; the date put right, the run
  // writes it. The close box closes without the check and keeps nothing.
  rows.push_back({"EdFaellDatum falsch, Klick Ende, berichtigt, Klick Lastschrift", prepare_with(false, nullptr),
                  [&w, &type_into] {
                    type_into(w.EdFaellDatum, "13062026");
                    qtfe::MouseClick(w.BtnEnde);
                    qtfe::MouseClick(w.BtnSEPALS);
                    EXPECT_EQ(kwtest::FocusName(w), "EdFaellDatum");
                    w.EdFaellDatum.SetText("");
                    qtfe::TypeAtKeyboard("22062026");
                    qtfe::MouseClick(w.BtnSEPALS);
                  },
                  "BtnSEPALS", 2, "KONTONR ; LS " + written + "; UW -"});
  rows.push_back({"EdFaellDatum falsch, Schließfeld", prepare_with(false, nullptr),
                  [&w, &type_into] {
                    type_into(w.EdFaellDatum, "13062026");
                    kwtest::CloseBox(w);
                  },
                  "(zu)", 0, "KONTONR ; LS -; UW -"});
  // Return on the debit's button, reached with Tab.
  rows.push_back({"EdLSAusnr_bis, Tab, Return", prepare_with(false, nullptr),
                  [&w, &fill] {
                    fill();
                    qtfe::MouseClick(w.EdLSAusnr_bis);
                    kwtest::Tab();
                    kwtest::Return();
                  },
                  "BtnSEPALS", 0, "KONTONR ; LS " + written + "; UW -"});
  // Held on either run's button, Return writes its file once.
  rows.push_back(kwtest::HeldReturn(rows.back()));
  rows.push_back(kwtest::HeldReturn({"Return auf Überweisung", prepare_with(false, nullptr),
                                     [&w, &fill] {
                                       fill();
                                       qtfe::FocusControl(w.BtnSEPAUebw);
                                       kwtest::Return();
                                     },
                                     "BtnSEPAUebw", 0, "KONTONR ; LS -; UW " + paid}));
  kwtest::RunKeyboardTable(window, rows, stored, [] { qtfe::PressAlt('e'); });
}

// The message on a refused pre-notification is answered only by a key typed in it: Return held
// down in the day's field checks once, and its repeats leave the message open.
TEST_F(SepaWindowKeyboardQtTest, AHeldReturnNeverAnswersTheMessageItsPressOpened) {
  TFSEPA window(Executor());
  Run("update KONDA4 set KONTONR = '2026-06-01'");
  int shown = 0;
  std::string open_after_release;
  box.OnShow = [&, show = box.OnShow](ui::TObject& sender) {
    ++shown;
    if (show) show(sender);
  };
  {
    kwtest::TKeyboardShowing showing;
    showing.Open(window, [&] {
      qtfe::MouseClick(window.EdEETT);
      window.EdEETT.SetText("");
      qtfe::TypeAtKeyboard("32");
      qtfe::HoldAtKeyboard("\r", 5, [&] {
        if (box.Showing()) {
          open_after_release = box.MNR.Lines()[0];
          kwtest::Return();
        }
      });
      qtfe::PressAlt('e');
    });
  }
  EXPECT_EQ(open_after_release, "Datum ist falsch oder ungültig");
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(Value("select KONTONR from KONDA4"), "2026-06-01");
}
#endif

}  // namespace
}  // namespace kw
