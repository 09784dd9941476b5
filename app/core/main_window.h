// TFVeradirad: the main window. It takes the single-instance marker, connects the show and reads
// it whole (a show that cannot be read ends the start untouched), connects the address book,
// shows the splash, reads the show's name, runs the schema upgrade, and opens the
// program's top-level windows from its button menu.
//
// While the show still bears the default name "Name der Ausstellung" the menu is locked: only the
// general show data, the restore of an archived show, the information, the news and the end are
// usable; once the set-up window has given the show a name, the menu unlocks at once. A button
// whose window is not part of the program yet stays disabled whatever the lock says.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/core/instance_marker.h"
#include "app/core/show_archive.h"
#include "app/core/show_databases.h"
#include "app/core/show_settings.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFVeradirad : public ui::TForm {
 public:
  explicit TFVeradirad(TShowDatabases& databases);
  ~TFVeradirad() override;
  const char* ClassName() const override { return "TFVeradirad"; }

  static constexpr const char* kDefaultShowName = kw::kDefaultShowName;

  ui::TLabel LAusstellung{this, "LAusstellung"};
  ui::TMemo MInfo{this, "MInfo"};
  ui::TPanel PnlMenu{this, "PnlMenu"};
  ui::TPanel PnlLinks{&PnlMenu, "PnlLinks"};
  ui::TButton BtnKonst{&PnlLinks, "BtnKonst"};
  ui::TButton BtnStammdaten{&PnlLinks, "BtnStammdaten"};
  ui::TButton BtnABogen{&PnlLinks, "BtnABogen"};
  ui::TButton BtnKatalog{&PnlLinks, "BtnKatalog"};
  ui::TButton BtnPreisrichter{&PnlLinks, "BtnPreisrichter"};
  ui::TButton BtnBewertung{&PnlLinks, "BtnBewertung"};
  ui::TButton BtnAusPapiere{&PnlLinks, "BtnAusPapiere"};
  ui::TButton BtnTierverkauf{&PnlLinks, "BtnTierverkauf"};
  ui::TButton BtnSEPA{&PnlLinks, "BtnSEPA"};
  ui::TButton BtnExport{&PnlLinks, "BtnExport"};
  ui::TButton BtnInfo{&PnlLinks, "BtnInfo"};
  ui::TPanel PnlRechts{&PnlMenu, "PnlRechts"};
  ui::TGroupBox GB1{&PnlRechts, "GB1"};
  ui::TButton BtnDatenAuslagern{&GB1, "BtnDatenAuslagern"};
  ui::TButton BtnDatenLoeschen{&GB1, "BtnDatenLoeschen"};
  ui::TGroupBox GB2{&PnlRechts, "GB2"};
  ui::TButton BtnDatenHerstellen{&GB2, "BtnDatenHerstellen"};
  ui::TGroupBox GB3{&PnlRechts, "GB3"};
  ui::TButton BtnNews{&GB3, "BtnNews"};
  ui::TListBox ListBoxInfo{&PnlRechts, "ListBoxInfo"};
  ui::TButton BtnEnde{this, "BtnEnde"};

  // The current show's name (KONDA4.AUSSTELLUNG); empty when KONDA4 has no row.
  std::string FAusstellung;
  // KONDA1.POSERFKEY1, read at the first show: "J" switches on the maker mode.
  std::string FPosErfKey1;

  // False when this start ends (another program runs, a file cannot be opened, or the show
  // cannot be read whole).
  bool Started() const { return started_; }
  bool Locked() const { return locked_; }

  // The window (or the archive operation) behind a menu button, registered as it becomes part
  // of the program; a button without one stays disabled.
  void SetMenuAction(ui::TButton& button, std::function<void()> action);

  void FormCreate();
  void FormShow();
  void FormClose();
  void AusstellungLesen();
  void DatenbankAktualisieren();
  void BtnKonstClick();
  void BtnNewsClick();

  // Archive, delete and restore of the show. The archive copies the show file through the
  // engine's copy routine while its connection is closed, verifies every copy and returns
  // whether the archive is complete; the delete is possible only after a verified archive of
  // the current show; the restore checks the chosen folder before anything is closed or copied.
  void BtnDatenAuslagernClick();
  bool AusstellungAuslagern();
  void BtnDatenLoeschenClick();
  void BtnDatenHerstellenClick();
  // The focus left the group "alle Daten der aktuellen Ausstellung": no delete any more.
  void GB1Exit();

 private:
  void Lock();
  void Unlock();
  // Enables each button as its state allows and as far as its window exists.
  void ApplyButtonStates();
  void RunAction(ui::TButton& button);
  void EndStart(const std::string& text);
  // Ends the program over the file of `alias`: the text, the file and why.
  void EndOverFile(const std::string& alias, const std::string& text, const std::string& reason);
  // The archive folder of the show's name, refused names reported in `problem`.
  std::optional<std::string> CurrentArchiveFolder(std::string& problem);

  TShowDatabases& databases_;
  TInstanceMarker marker_;
  std::map<ui::TButton*, std::function<void()>> actions_;
  std::map<ui::TButton*, bool> allowed_;
  bool started_ = false;
  bool shown_ = false;
  bool locked_ = false;
  // Archive and delete of the show; it remembers the archive verified last.
  TShowArchive archive_{databases_};
};

inline TFVeradirad* FVeradirad = nullptr;

}  // namespace kw
