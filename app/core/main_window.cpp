#include "app/core/main_window.h"

#include <exception>
#include <initializer_list>

#include "app/core/message_box.h"
#include "app/core/restore_window.h"
#include "app/core/show_folder_rules.h"
#include "app/core/schema_upgrade.h"
#include "app/core/show_archive.h"
#include "app/core/show_settings.h"
#include "app/core/splash_window.h"
#include "app/core/wait_window.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"

namespace kw {
namespace {

// The texts name the program's folders as they lie on this machine.
std::string AlreadyRunning() {
  return "das Ausstellungsprogramm ist bereits gestartet, bitte warten Sie bis die Bearbeitung möglich ist. "
         "Kommt diese Meldung, weil das Programm beim letzten Mal nicht kontrolliert beendet wurde, löschen Sie "
         "bitte die Datei \"Kammwerk_gestartet\". Diese Datei liegt im Ordner: " +
         rtl::MapPath("C:\\ZRW");
}
constexpr const char* kEndLine = "\n   -----Anwendung wird beendet-----   ";
constexpr const char* kDamaged = "Datenbank ist beschädigt und kann nicht vollständig gelesen werden";

constexpr const char* kStartHint[] = {
    "Nachdem Sie diese Information gelesen und OK angeklickt haben, startet das Programm endgültig.",
    "Sie können dann eine zuvor ausgelagerte Ausstellung oder zum Probieren die mitgelieferte Musterschau zur "
    "Bearbeitung einstellen.",
    " ",
    "Zum Anlegen einer neuen Ausstellung müssen zuerst die allgemein gültigen Daten eingegeben werden.",
    "Klicken Sie dazu auf dem nun folgenden Formular den Button -allgemeine Daten verwalten- an und bearbeiten "
    "dann die dort angezeigten Teilbereiche.",
    "Mit der Funktion -Verwalten der allgemeinen Daten- muss der Eintrag \"Name der Ausstellung\" verändert "
    "werden, damit alle anderen Funktionen aufgerufen werden können.",
    " ",
    "Wenn Sie die Programmbeschreibung noch nicht gelesen / ausgedruckt haben, sollten Sie es jetzt, nach dem "
    "endgültigen Programmstart, tun.",
    "Und wenn es ein Problem gibt, das Sie trotz der Hilfen selbst nicht lösen können, bitte anrufen oder mailen. "
    "Wir helfen gerne!",
    " "};

constexpr const char* kNoEngine =
    "Die Datenbank-Anbindung ist in diesem Programmstand noch nicht eingebaut - keine Ausstellungsdaten";

// The upgrade's wait window and the address file's copy.
class TMainUpgradeHooks : public TUpgradeHooks {
 public:
  explicit TMainUpgradeHooks(TShowDatabases& databases) : databases_(databases) {}
  void ShowWait() override {
    if (!FNRInfo) return;
    FNRInfo->FModus = "Scripts erweitern";
    FNRInfo->LInfo.SetCaption("Datenbankfelder werden erweitert");
    FNRInfo->Show();
    ui::Application().ProcessMessages();
  }
  void CloseWait() override {
    if (FNRInfo && FNRInfo->Showing()) FNRInfo->Close();
  }
  void KeepAddressCopy() override { databases_.KeepAddressCopy(); }
  void DropAddressCopy() override { databases_.DropAddressCopy(); }
  std::string FilePath(const std::string& alias) const override { return databases_.FilePath(alias); }

 private:
  TShowDatabases& databases_;
};

constexpr const char* kCannotDeleteHints[] = {
    "Prüfen Sie, ob dieses Programm evtl. noch mal gestartet wurde.",
    "Prüfen Sie, ob ein anderes Programm die aktuellen Ausstellungsdaten geöffnet hat.",
    "Beenden Sie alle anderen Programme und versuchen es noch mal."};

void CannotDelete(const std::string& first_line, const std::string& reason = {}) {
  if (!FNR) return;
  FNR->MNR.Lines().Add(first_line);
  if (!reason.empty()) FNR->MNR.Lines().Add(reason);
  for (const char* line : kCannotDeleteHints) FNR->MNR.Lines().Add(line);
  FNR->SetColor(ui::clRed);
  FNR->ShowModal();
}

}  // namespace

TFVeradirad::TFVeradirad(TShowDatabases& databases) : ui::TForm("FVeradirad"), databases_(databases) {
  SetCaption("Verwalten von Geflügelausstellungen Version 6.6.4");
  SetPosition(ui::poScreenCenter);
  SetWidth(760);
  SetHeight(560);
  LAusstellung.SetAlign(ui::alTop);
  LAusstellung.SetAlignment(ui::taCenter);
  LAusstellung.SetFontSize(18);
  LAusstellung.SetFontBold(true);
  LAusstellung.SetFontColor(ui::clNavy);
  LAusstellung.SetHeight(40);
  MInfo.SetAlign(ui::alTop);
  MInfo.SetHeight(44);
  MInfo.SetReadOnly(true);
  MInfo.SetColor(ui::clYellow);
  MInfo.SetTabStop(false);
  MInfo.Lines().Add("Allgemeine Informationen, ein A-Bogen-Vorschlag und Beschreibungen zum Programm ");
  MInfo.Lines().Add("liegen als .rtf und .PDF - Dokumente im Ordner: " +
                    rtl::MapPath("C:\\ZRW\\Veradirad\\Beschreibung"));

  PnlMenu.SetAlign(ui::alClient);
  PnlMenu.SetLayoutKind(ui::lkRow);
  PnlLinks.SetLayoutKind(ui::lkColumn);
  struct Item {
    ui::TButton* button;
    const char* caption;
  } menu[] = {{&BtnKonst, "Allgemeine Daten verwalten"},
              {&BtnStammdaten, "Stammdaten verwalten"},
              {&BtnABogen, "A-(Melde-)Bögen erfassen"},
              {&BtnKatalog, "Katalog aufbauen und drucken"},
              {&BtnPreisrichter, "Preisrichter"},
              {&BtnBewertung, "Bewertung"},
              {&BtnAusPapiere, "Ausstellerformulare"},
              {&BtnTierverkauf, "Tierverkauf"},
              {&BtnSEPA, "SEPA -Lastschrift -Gutschrift "},
              {&BtnExport, "Daten exportieren "},
              {&BtnInfo, "zum lesen (drucken) der Programmbeschreibungen hier klicken"}};
  for (const Item& item : menu) {
    item.button->SetCaption(item.caption);
    item.button->SetWidth(330);
    item.button->SetHeight(30);
  }
  BtnKonst.SetFontBold(true);
  PnlRechts.SetLayoutKind(ui::lkColumn);
  GB1.SetCaption("alle Daten der aktuellen Ausstellung");
  BtnDatenAuslagern.SetCaption("aus dem Arbeitsordner auslagern");
  BtnDatenLoeschen.SetCaption("aus dem  Arbeitsordner löschen");
  GB2.SetCaption("eine ausgelagerte Ausstellung wieder");
  BtnDatenHerstellen.SetCaption("zur Bearbeitung einstellen");
  GB3.SetCaption("Gibt es was Neues?");
  BtnNews.SetCaption("Nachschauen");
  for (ui::TButton* b : {&BtnDatenAuslagern, &BtnDatenLoeschen, &BtnDatenHerstellen, &BtnNews}) {
    b->SetWidth(260);
    b->SetHeight(28);
  }
  ListBoxInfo.SetVisible(false);
  ListBoxInfo.SetColor(ui::clYellow);
  ListBoxInfo.SetHeight(150);
  for (const char* line : {"Mit dieser Funktion können auf dem Server", "bereit stehende Informationen geholt werden",
                           "z.B. Information über neuen Programmstand", "", "Das Betriebssystem XP unterstützt diese",
                           "Funktion wahrscheinlich nicht mehr"})
    ListBoxInfo.Items().Add(line);
  BtnEnde.SetCaption("P R O J E K T - &E N D E");
  BtnEnde.SetAlign(ui::alBottom);
  BtnEnde.SetHeight(34);
  BtnEnde.SetFontBold(true);
  BtnEnde.SetCancel(true);

  for (ui::TButton* b : {&BtnKonst, &BtnStammdaten, &BtnABogen, &BtnKatalog, &BtnPreisrichter, &BtnBewertung,
                         &BtnAusPapiere, &BtnTierverkauf, &BtnSEPA, &BtnExport, &BtnInfo, &BtnDatenAuslagern,
                         &BtnDatenLoeschen, &BtnDatenHerstellen}) {
    allowed_[b] = true;
    b->OnClick = [this, b](ui::TObject&) { RunAction(*b); };
  }
  actions_[&BtnDatenAuslagern] = [this] { BtnDatenAuslagernClick(); };
  actions_[&BtnDatenLoeschen] = [this] { BtnDatenLoeschenClick(); };
  actions_[&BtnDatenHerstellen] = [this] { BtnDatenHerstellenClick(); };
  // The focus leaves the group "alle Daten der aktuellen Ausstellung" when it enters any control
  // outside it.
  for (ui::TButton* b : {&BtnKonst, &BtnStammdaten, &BtnABogen, &BtnKatalog, &BtnPreisrichter, &BtnBewertung,
                         &BtnAusPapiere, &BtnTierverkauf, &BtnSEPA, &BtnExport, &BtnInfo, &BtnDatenHerstellen,
                         &BtnNews, &BtnEnde})
    b->OnEnter = [this](ui::TObject&) { GB1Exit(); };
  BtnKonst.OnClick = [this](ui::TObject&) { BtnKonstClick(); };
  BtnNews.OnClick = [this](ui::TObject&) { BtnNewsClick(); };
  // The note on "Nachschauen" shows while the pointer rests on the button; the pointer on the
  // window itself hides it again.
  BtnNews.OnMouseEnter = [this](ui::TObject&) { ListBoxInfo.SetVisible(true); };
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{this, &PnlMenu, &PnlLinks, &PnlRechts, &GB1, &GB2, &GB3})
    c->OnMouseEnter = [this](ui::TObject&) { ListBoxInfo.SetVisible(false); };
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  OnCreate = [this](ui::TObject&) { FormCreate(); };
  OnShow = [this](ui::TObject&) { FormShow(); };
  OnClose = [this](ui::TObject&, ui::TCloseAction&) { FormClose(); };
  ApplyButtonStates();
  if (!FVeradirad) FVeradirad = this;
}

TFVeradirad::~TFVeradirad() {
  if (FVeradirad == this) FVeradirad = nullptr;
}

void TFVeradirad::SetMenuAction(ui::TButton& button, std::function<void()> action) {
  actions_[&button] = std::move(action);
  ApplyButtonStates();
}

void TFVeradirad::ApplyButtonStates() {
  for (const auto& [button, allowed] : allowed_) button->SetEnabled(allowed && actions_.count(button) != 0);
}

void TFVeradirad::RunAction(ui::TButton& button) {
  const auto it = actions_.find(&button);
  if (it != actions_.end()) it->second();
}

void TFVeradirad::EndStart(const std::string& text) {
  ui::MessageDlg(text, ui::mtError, ui::mbOK);
  marker_.Release();
  ui::Application().Terminate();
}

// The message names the file and the engine's reason, so that the user knows what to look at.
void TFVeradirad::EndOverFile(const std::string& alias, const std::string& text, const std::string& reason) {
  EndStart(text + "\n" + databases_.FilePath(alias) + ":\n" + reason + kEndLine);
}

void TFVeradirad::FormCreate() {
  switch (marker_.Acquire()) {
    case TInstanceMarker::TResult::kRunning:
      // Nothing of this start touches the marker, the connections or the files.
      ui::ShowMessage(AlreadyRunning());
      ui::Application().Terminate();
      return;
    case TInstanceMarker::TResult::kFailed:
      ui::MessageDlg("Die Datei \"Kammwerk_gestartet\" im Ordner " + rtl::MapPath("C:\\ZRW") +
                         " kann nicht angelegt werden:\n" +
                         marker_.ErrorText() + kEndLine,
                     ui::mtError, ui::mbOK);
      ui::Application().Terminate();
      return;
    case TInstanceMarker::TResult::kAcquired: break;
  }
  const auto connect = [&](const char* alias, const char* text) {
    std::string reason;
    if (databases_.Connect(alias, reason)) return true;
    EndOverFile(alias, text, reason);
    return false;
  };
  if (!connect(kAliasShow, "Datenbank konnte nicht geöffnet werden")) return;
  if (!connect(kAliasAddresses, "Adress-Datenbank konnte nicht geöffnet werden")) return;
  // The upgrade changes the files in place, step by step: a file that cannot be read whole or
  // lacks a table is left as it is, before any step writes to it.
  if (databases_.Available())
    if (const auto unusable = ReadStartFilesWhole(databases_))
      return EndOverFile(unusable->alias, std::string(kDamaged) + "; sie bleibt unverändert", unusable->reason);
  started_ = true;
}

void TFVeradirad::FormShow() {
  if (shown_ || !started_) return;
  shown_ = true;
  if (FLogoHaupt) FLogoHaupt->ShowModal();
  allowed_[&BtnDatenAuslagern] = true;
  allowed_[&BtnDatenLoeschen] = false;
  allowed_[&BtnDatenHerstellen] = false;
  ApplyButtonStates();
  if (!databases_.Available()) {
    LAusstellung.SetCaption(kNoEngine);
    LAusstellung.SetFontSize(11);
    Lock();
    return;
  }
  AusstellungLesen();
  if (FAusstellung == kDefaultShowName) {
    if (FNR) {
      FNR->MNR.SetFontSize(12);
      FNR->MNR.SetColor(ui::clYellow);
      for (const char* line : kStartHint) FNR->MNR.Lines().Add(line);
      FNR->ShowModal();
    }
    Lock();
  }
  DatenbankAktualisieren();
  try {
    FPosErfKey1 = TShowSettings(databases_.Executor()).MakerKey();
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
  }
}

void TFVeradirad::FormClose() { marker_.Release(); }

void TFVeradirad::AusstellungLesen() {
  FAusstellung.clear();
  try {
    FAusstellung = TShowSettings(databases_.Executor()).ShowName();
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
  }
  LAusstellung.SetCaption(FAusstellung);
}

void TFVeradirad::DatenbankAktualisieren() {
  TMainUpgradeHooks hooks(databases_);
  const TUpgradeResult result = TSchemaUpgrade(databases_.Executor(), hooks).Run();
  if (!result.ok) {
    ui::MessageDlg(result.Message(), ui::mtError, ui::mbOK);
    return;
  }
  // The steps done have made every table of the current layout; a file that still lacks one is not
  // worked with.
  if (const auto unusable = CheckUpgradedFiles(databases_))
    EndOverFile(unusable->alias, kDamaged, unusable->reason);
}

void TFVeradirad::Lock() {
  locked_ = true;
  for (ui::TButton* b : {&BtnStammdaten, &BtnSEPA, &BtnABogen, &BtnKatalog, &BtnAusPapiere, &BtnPreisrichter,
                         &BtnBewertung, &BtnTierverkauf, &BtnExport, &BtnDatenAuslagern, &BtnDatenLoeschen})
    allowed_[b] = false;
  allowed_[&BtnDatenHerstellen] = true;
  ApplyButtonStates();
}

void TFVeradirad::Unlock() {
  locked_ = false;
  for (ui::TButton* b : {&BtnStammdaten, &BtnSEPA, &BtnABogen, &BtnKatalog, &BtnAusPapiere, &BtnPreisrichter,
                         &BtnBewertung, &BtnTierverkauf, &BtnExport, &BtnDatenAuslagern})
    allowed_[b] = true;
  ApplyButtonStates();
}

void TFVeradirad::BtnKonstClick() {
  RunAction(BtnKonst);
  AusstellungLesen();
  if (FAusstellung != kDefaultShowName) Unlock();
}

void TFVeradirad::BtnNewsClick() {
  if (!FNR) return;
  FNR->MNR.Lines().Add("Neuigkeiten und neue Programmstände werden auf der Internetseite");
  FNR->MNR.Lines().Add("des Programms und im Mitteilungsblatt des Verbandes bekannt gegeben.");
  FNR->ShowModal();
}

std::optional<std::string> TFVeradirad::CurrentArchiveFolder(std::string& problem) {
  return ArchiveFolder(FAusstellung, &problem);
}

void TFVeradirad::BtnDatenAuslagernClick() {
  AusstellungLesen();
  std::string problem;
  const std::optional<std::string> folder =
      FAusstellung == kDefaultShowName ? std::nullopt : CurrentArchiveFolder(problem);
  if (!folder) {
    // The default name, and any name that cannot be a folder inside "Ausgelagert".
    if (problem.empty())
      ShowNR({"Unter diesem Namen kann die Ausstellung nicht ausgelagert werden!",
              "Bitte geben Sie erst der Ausstellung einen gültigen Namen"});
    else
      ShowNR({"Unter diesem Namen kann die Ausstellung nicht ausgelagert werden!", problem,
              "Bitte geben Sie erst der Ausstellung einen gültigen Namen"});
    return;
  }
  if (!ShowNR({"Wollen Sie die aktuellen Ausstellungsdaten wirklich auslagern?"}, ui::clBtnFace, true)) return;
  if (!AusstellungAuslagern()) return;
  allowed_[&BtnDatenLoeschen] = true;
  allowed_[&BtnDatenHerstellen] = false;
  ApplyButtonStates();
  ShowNR({"Die aktuellen Ausstellungsdaten wurden in das Verzeichnis:", *folder, "ausgelagert.",
          "Um eine neue Ausstellung anzufangen oder eine bestehende wieder einzustellen, muss die akutelle "
          "Ausstellung gelöscht werden!"});
  ShowNR({"Bitte überprüfen Sie vor dem Löschen der aktuellen Ausstellungsdaten, ob die Datenbank -Daten.vlt- im "
          "angegebenen Verzeichnis vorhanden ist!",
          "Überprüfen Sie auch, ob die Dateigröße und das letzte Änderungsdatum der Quell- und Zieldatei identisch "
          "sind!"},
      ui::clBlue);
}

bool TFVeradirad::AusstellungAuslagern() {
  const TShowArchive::TArchived archived = archive_.Archive(FAusstellung);
  if (archived.reopen_failed)
    ui::MessageDlg("Die aktuelle Datenbank konnte nach dem Auslagern nicht geöffnet werden", ui::mtError,
                   ui::mbOK);
  if (!archived.error.empty()) {
    ui::MessageDlg(archived.error, ui::mtError, ui::mbOK);
    return false;
  }
  return true;
}

void TFVeradirad::GB1Exit() {
  allowed_[&BtnDatenLoeschen] = false;
  ApplyButtonStates();
}

void TFVeradirad::BtnDatenLoeschenClick() {
  AusstellungLesen();
  if (const auto refusal = archive_.DeleteRefusal(FAusstellung))
    return CannotDelete(refusal->first_line, refusal->reason);
  if (!ShowNR({"Sind Sie sicher dass Sie die aktuelle Ausstellung löschen wollen?"}, ui::clBtnFace, true)) return;
  const TShowArchive::TDeleted deleted = archive_.Delete(FAusstellung);
  if (!deleted.disconnect_failure.empty()) {
    ui::MessageDlg(deleted.disconnect_failure, ui::mtError, ui::mbOK);
    return;
  }
  if (deleted.refusal) {
    GB1Exit();
    return CannotDelete(deleted.refusal->first_line, deleted.refusal->reason);
  }
  ShowNR({"Die Ausstellungsdaten wurden gelöscht - das Programm wird jetzt automatisch beendet.",
          "Um eine ausgelagerte Ausstellung wieder zur Bearbeitung einzustellen", "  oder",
          "um eine neue Ausstellung anzulegen", "muss das Programm neu gestartet werden."},
      ui::clBtnFace, false, 12);
  Close();
}

void TFVeradirad::BtnDatenHerstellenClick() {
  bool has_entries = true;
  try {
    has_entries = TShowSettings(databases_.Executor()).HasEntries();
  } catch (const std::exception& error) {
    // Whether the show has entries is unknown: it is not overwritten.
    ui::Application().HandleException(error);
    return;
  }
  if (has_entries) {
    ui::MessageDlg("Bitte erst die aktuelle Ausstellung auslagern und/oder löschen", ui::mtError, ui::mbOK);
    return;
  }
  if (FDatenherstellen) FDatenherstellen->ShowModal();
  AusstellungLesen();
  if (FAusstellung == kDefaultShowName) return;
  Unlock();
  DatenbankAktualisieren();
}

}  // namespace kw
