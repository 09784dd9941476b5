// The pick lists of clubs: TFVerein_Suchen ("Verein dieser Ausstellung suchen", the clubs of the
// show) and, on the same design, TFStamm_VereinSuchen (the special clubs, special_club_search.h).
// The user types a part of a club's name and clicks a row of the matches; "Abbrechen" chooses
// nothing. The result is 0 at every showing until a row is clicked.
//
// The search text matches anywhere in the name, character for character as typed ("%" and "_"
// are ordinary characters here, not wildcards).
#pragma once

#include <string>

#include "engine/components/query_component.h"
#include "platform/db/data_source.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

// Which table a club pick list reads.
struct TClubTable {
  const char* alias;
  const char* table;
  const char* number_column;
  const char* name_column;
  // Lists every club as the window opens (otherwise the list stays empty until a search).
  bool list_all_on_show;
  // Without a search text the list holds the clubs without a name too.
  bool list_nameless = false;
};

// Sets `query` to the clubs whose name holds `text` (every club with a name when it is empty),
// ordered by name.
void SetClubSearch(krb::TKRBQuery& query, const TClubTable& table, const std::string& text);

class TClubSearchWindow : public ui::TForm {
 public:
  TClubSearchWindow(std::string name, std::string caption, TClubTable table);
  ~TClubSearchWindow() override;

  ui::TPanel PnlSuche{this, "PnlSuche"};
  ui::TEdit EdVereinname{&PnlSuche, "EdVereinname"};
  ui::TButton BtnSuchen{&PnlSuche, "BtnSuchen"};
  ui::TLabel LHinweis1{this, "LHinweis1"};
  ui::TLabel LHinweis2{this, "LHinweis2"};
  ui::TDBGrid DBGrid1{this, "DBGrid1"};
  ui::TPanel PnlKnoepfe{this, "PnlKnoepfe"};
  ui::TButton BtnAbbrechen{&PnlKnoepfe, "BtnAbbrechen"};

  krb::TKRBQuery SQLSuche;
  db::TDataSource DSSuche{&SQLSuche};

  void FormShow();
  void BtnSuchenClick();
  void DBGrid1Click();
  void BtnAbbrechenClick();

  static constexpr const char* kNoMatch =
      "mit dieser Eingabe wurde kein Verein gefunden. Der Suchbegriff muss mit einem zusammenhägenden Teil des "
      "Verein-Namens übereinstimmen";

 protected:
  // Where the chosen number goes (0: none chosen).
  virtual void SetResult(int number) = 0;

 private:
  TClubTable table_;
};

class TFVerein_Suchen : public TClubSearchWindow {
 public:
  TFVerein_Suchen();
  ~TFVerein_Suchen() override;
  const char* ClassName() const override { return "TFVerein_Suchen"; }

  // The chosen VER_NR; 0 after "Abbrechen".
  int FVerNr = 0;

 protected:
  void SetResult(int number) override { FVerNr = number; }
};

inline TFVerein_Suchen* FVerein_Suchen = nullptr;

}  // namespace kw
