/*
 * Builds the program's windows, connects them to the main window's buttons and lists them for the
 * application object. Where a window of one group needs one of another, the constructor joins them
 * with a lambda, as when the prize-money window prints labels from the papers. These lambdas keep
 * the address of this object, so it must live as long as the buttons and callbacks can be used.
 */
#include "app/program/program_windows.h"

#include "platform/ui/application.h"

namespace kw {

// Members are built in the order in which the header declares them, whatever the order of this
// list, so a window that needs another one early must be declared after it.
TProgramWindows::TProgramWindows(TEngineDatabases& databases, TFVeradirad& main)
    : datenherstellen(databases),
      adresse(databases),
      verein(databases),
      stamm_laender(databases),
      rasse_farbe(databases.Executor()),
      rasse(databases.Executor()),
      rasse_latein(databases.Executor()),
      codieren(databases.Executor()),
      stamm_email(databases),
      catalogue(databases.Executor()),
      setup(databases.Executor()),
      judges(databases.Executor()),
      judging(databases.Executor()),
      entries(databases.Executor()),
      papers(databases.Executor()) {
  main.SetMenuAction(main.BtnStammdaten, [this] { stammdaten.ShowModal(); });
  setup.Register(main);
  // The catalogue offers the fee window when a catalogued show is to be catalogued again.
  catalogue.Register(main, [this] { setup.konda1.ShowModal(); });
  judges.Register(main);
  judging.Register(main);
  entries.Register(main);
  papers.Register(main, stammdaten);
  // The prize-money window prints the object-prize winners' labels and opens the label formats,
  // whose "Zurück" also updates its summary.
  judging.bewert_pg.FSachpreisAufkleber = [this](const std::string&, const std::string& prize, rpt::TReportOutput output) {
    papers.adr_aufkl_sach_preise.Ausgeben(prize, output, [] { ui::ShowMessage("keine Daten vorhanden"); });
  };
  judging.bewert_pg.FEtikettenformat = [this] { papers.adr_aufkl_format.ShowModal(); };
  // All three values are strings, so a swapped order would still compile: columns, count and size
  // must arrive as the captions below use them.
  papers.adr_aufkl_format.OnSummary = [this](const std::string& columns, const std::string& count,
                                             const std::string& size) {
    judging.bewert_pg.LSpalten.SetCaption(columns);
    judging.bewert_pg.LAnzjeSpalte.SetCaption(count);
    judging.bewert_pg.LAdrAufklFormat.SetCaption(size);
  };
}

// The pointers lead to members of this object and must not outlive it. The single windows come
// first, then the lists of the groups in the order of the loop.
std::vector<ui::TForm*> TProgramWindows::Forms() {
  std::vector<ui::TForm*> forms = {
      &datenherstellen, &nr,         &fn,          &nr_info,         &logo,          &hilfe_tauschen,
      &hilfe_manuell,   &hilfe_reihenfg, &hilfe_vereine, &hilfe_rasse, &hilfe_pruefsumme, &hilfe_spalte,
      &hilfe_konda2,    &hilfe_ausnr, &hilfe_rasse_suchen, &hilfe_konda1_ausnr, &hilfe_stiftung, &rassuch,
      &farbsuch,        &gruppen_anz, &adr_such,    &verein_suchen,   &stamm_verein_suchen, &adresse,
      &verein,          &stamm_laender, &rasse_farbe, &rasse,         &rasse_latein,  &codieren,
      &stammdaten,      &stamm_email};
  for (const std::vector<ui::TForm*>& folder : {judges.Forms(), judging.Forms(), catalogue.Forms(), entries.Forms(), setup.Forms(),
                           papers.Forms()})
    forms.insert(forms.end(), folder.begin(), folder.end());
  return forms;
}

}  // namespace kw
