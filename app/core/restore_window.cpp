/*
 * Lets the user open an archived show folder and hands it to TShowArchive for restoring. FormShow
 * resets the window and fills the list, DLB1Change stores the opened folder in FDirectory, and
 * only then can BtnOKDirectoryClick start DatenWiederherstellen. Success and refusal both end in
 * Result, which swaps the buttons so that "OK" closes the window. FDirectory and the enabled state
 * of BtnOKDirectory link these steps and have to change together.
 */
#include "app/core/restore_window.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "app/core/schema_upgrade.h"
#include "app/core/show_archive.h"
#include "app/core/show_folder_rules.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"

namespace kw {
namespace {

constexpr const char* kNotRestored =
    "Die Ausstellung konnte nicht wieder hergestellt werden - Bitte überprüfen Sie die Auswahl";

}  // namespace

TFDatenherstellen::TFDatenherstellen(TShowDatabases& databases)
    : ui::TForm("FDatenherstellen"), databases_(databases) {
  SetCaption("ausgelagerte Ausstellungsdaten wiederherstellen");
  SetPosition(ui::poScreenCenter);
  SetWidth(560);
  SetHeight(480);
  Label1.SetCaption("Bitte wählen Sie die Ausstellung an ihrem Namen mit einem Doppelklick aus");
  Label2.SetCaption("und klicken Sie dann auf \"Daten wiederherstellen\".");
  DLB1.SetHeight(180);
  // By name, as a folder list shows them: the folder system lists them in no order of its own.
  DLB1.SetSorted(true);
  FLB1.SetHeight(100);
  Memo1.SetReadOnly(true);
  Memo1.SetHeight(90);
  Panel1.SetLayoutKind(ui::lkRow);
  BtnOKDirectory.SetCaption("Daten wieder herstellen");
  BtnOKDirectory.SetDefault(true);
  BtnEnde.SetCaption("&Abbrechen / Ende");
  BtnOK.SetCaption("&OK");
  // Bound to the double click and not to a change of selection, so moving the highlight leaves
  // FDirectory alone.
  DLB1.OnDblClick = [this](ui::TObject&) { DLB1Change(); };
  BtnOKDirectory.OnClick = [this](ui::TObject&) { BtnOKDirectoryClick(); };
  BtnEnde.OnClick = [this](ui::TObject&) { BtnEndeClick(); };
  BtnOK.OnClick = [this](ui::TObject&) { BtnOKClick(); };
  OnShow = [this](ui::TObject&) { FormShow(); };
  // The first instance takes the global pointer; a later one leaves it, and the destructor clears
  // it only if it points to itself.
  if (!FDatenherstellen) FDatenherstellen = this;
}

TFDatenherstellen::~TFDatenherstellen() {
  if (FDatenherstellen == this) FDatenherstellen = nullptr;
}

void TFDatenherstellen::FormShow() {
  FDirectory.clear();
  const std::string root = rtl::MapPath(kArchiveRoot);
  DLB1.Items().BeginUpdate();
  DLB1.Items().Clear();
  std::error_code error;
  // The error_code forms do not throw on file system errors: a missing archive folder simply gives
  // an empty list.
  for (std::filesystem::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    // Kept apart from the loop's error, so an entry that can't be examined is skipped without
    // ending the listing.
    std::error_code ignored;
    if (it->is_directory(ignored)) DLB1.Items().Add(it->path().filename().string());
  }
  DLB1.Items().EndUpdate();
  DLB1.SetItemIndex(-1);
  LDirectory.SetCaption(rtl::MapPath(kArchiveRoot));
  FLB1.SetDirectory(root);
  BtnOKDirectory.SetEnabled(false);
  // Needed again at each showing, because Result makes "OK" the default button.
  BtnOKDirectory.SetDefault(true);
  Memo1.Lines().Clear();
  Memo1.SetVisible(false);
  BtnEnde.SetVisible(true);
  BtnOK.SetVisible(false);
  // The choice begins in the folder list, also when the window is opened again after a restore
  // that left the focus on "OK".
  DLB1.SetFocus();
}

void TFDatenherstellen::DLB1Change() {
  if (DLB1.ItemIndex() < 0) return;
  FDirectory = (std::filesystem::path(rtl::MapPath(kArchiveRoot)) / DLB1.Items()[DLB1.ItemIndex()]).string();
  LDirectory.SetCaption(FDirectory);
  FLB1.SetDirectory(FDirectory);
  BtnOKDirectory.SetEnabled(true);
}

void TFDatenherstellen::BtnOKDirectoryClick() {
  // Disabled before the work starts: the restore processes messages while it runs, and a second
  // click must not start another one. Opening a folder enables it again.
  BtnOKDirectory.SetEnabled(false);
  DatenWiederherstellen();
}

void TFDatenherstellen::BtnOKClick() { Close(); }
void TFDatenherstellen::BtnEndeClick() { Close(); }

// Skips empty lines, so a caller can pass an optional text as "" without leaving a gap in the
// memo.
void TFDatenherstellen::Result(ui::TColor color, std::initializer_list<std::string> lines) {
  Memo1.Lines().Clear();
  for (const std::string& line : lines)
    if (!line.empty()) Memo1.Lines().Add(line);
  Memo1.SetColor(color);
  Memo1.SetVisible(true);
  BtnEnde.SetVisible(false);
  BtnOK.SetVisible(true);
  // The result is read and confirmed: "OK" takes the focus that "Daten wieder herstellen" gave
  // up, and Enter presses it.
  BtnOK.SetDefault(true);
  if (BtnOK.CanFocus()) BtnOK.SetFocus();
}

void TFDatenherstellen::DatenWiederherstellen() {
  TShowArchive archive(databases_);
  const TShowArchive::TRestored restored = archive.Restore(FDirectory, [this] {
    Memo1.Lines().Clear();
    Memo1.Lines().Add("            B i t t e   w a r t e n !");
    Memo1.SetColor(ui::clYellow);
    Memo1.SetVisible(true);
    // Lets the waiting notice be painted before the restore goes on, since it blocks this thread.
    ui::Application().ProcessMessages();
  });
  // Bypasses Result, so the buttons stay as they are.
  if (restored.disconnect_failed) {
    ui::MessageDlg("Datenbank konnte nicht geschlossen werden, deswegen kann keine Auswahl erfolgen", ui::mtError,
                   ui::mbOK);
    return;
  }
  if (!restored.restored) return Result(ui::clRed, {kNotRestored, restored.failure});
  // Templates that could not be copied don't undo the restore: the result stays yellow and gains
  // one more entry.
  Result(ui::clYellow, {"Die Ausstellung aus dem Verzeichnis:", FDirectory,
                        "wurde wieder als aktuelle Ausstellung eingestellt",
                        restored.templates_failure.empty()
                            ? ""
                            : "Nicht alle Vorlagen konnten kopiert werden:\n" + restored.templates_failure});
}

}  // namespace kw
