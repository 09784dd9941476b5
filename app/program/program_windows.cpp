#include "app/program/program_windows.h"

#include "platform/ui/application.h"

namespace kw {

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
      katalog(databases.Executor()),
      katalog_vorarbeiten(databases.Executor()),
      reihenfg_komfort(databases.Executor()),
      reihenfg(databases.Executor()),
      sas(databases.Executor()),
      katalog_nacharbeiten(databases.Executor()),
      tauschen(databases.Executor()),
      manuell(databases.Executor()),
      mehrals3(databases.Executor()),
      katalog_druck_aufruf(databases.Executor()),
      kat_din_a4(databases.Executor()),
      kat_din_a5_1(databases.Executor()),
      kat_din_a4_1(databases.Executor()),
      kat_din_a5_2(databases.Executor()),
      kat_din_a4_2(databases.Executor()),
      kat_schmal(databases.Executor()),
      inhalt_verz(databases.Executor()),
      kat_ueb(databases.Executor()),
      setup(databases.Executor()),
      stamm_prr_suchen(databases.Executor()),
      preint_such(databases.Executor()),
      qr_vvpfl(databases.Executor()),
      stamm_prr(databases.Executor()),
      ausstellung(databases.Executor()),
      vorverpflichtung(databases.Executor()),
      preint(databases.Executor()),
      pr_preis_vorbelegung(databases.Executor()),
      pr_preis_verteilung(databases.Executor()),
      pr_preisver_stiftung(databases.Executor()),
      pr_anz_tiere(databases.Executor()),
      pr_verzeichnis(databases.Executor()),
      pr_anz_rasse_farbe(databases.Executor()),
      qr_pr_preise(databases.Executor()),
      qr_prpv_liste(databases.Executor()),
      qr_prpv_liste_kolmsee(databases.Executor()),
      qr_sonderschauen(databases.Executor()),
      qr_ss_gemeldet(databases.Executor()),
      pr_druck_programme(databases.Executor()),
      preisrichter(databases.Executor()),
      bewert(databases.Executor()),
      bew_erf(databases.Executor()),
      vereinsmeister(databases.Executor()),
      bewert_pg(databases.Executor()),
      meisterschaft(databases.Executor()),
      auskopf(databases.Executor()),
      auspos(databases.Executor(), auskopf),
      ausmstr(databases.Executor(), auskopf),
      aus_stiftungen(databases.Executor(), auskopf),
      email_erzeugen(databases.Executor()),
      papers(databases.Executor()),
      sepa(databases.Executor()),
      tvk_belege_neutral(true),
      tvk_direkt(databases.Executor()),
      tvk_erf(databases.Executor()),
      tierverkauf(databases.Executor()),
      exportieren(databases.Executor()),
      qr_serienbrief(databases.Executor()),
      serienbrief(databases.Executor()) {
  main.SetMenuAction(main.BtnStammdaten, [this] { stammdaten.ShowModal(); });
  setup.Register(main);
  // The catalogue offers the fee window when a catalogued show is to be catalogued again.
  TFKatalog::FKonda1Zeigen = [this] { setup.konda1.ShowModal(); };
  TFKatalog::FKatalogDruckAufrufZeigen = [this] { katalog_druck_aufruf.ShowModal(); };
  main.SetMenuAction(main.BtnKatalog, [this] { katalog.ShowModal(); });
  main.SetMenuAction(main.BtnPreisrichter, [this] { preisrichter.ShowModal(); });
  main.SetMenuAction(main.BtnBewertung, [this] { bewert.ShowModal(); });
  auspos.ShowEMail = [this](int ausnr, const std::string& address) {
    email_erzeugen.EdAusnr.SetText(std::to_string(ausnr));
    email_erzeugen.EdEmpfaenger.SetText(address);
    email_erzeugen.ShowModal();
  };
  auskopf.ShowChampionships = [this] { ausmstr.ShowModal(); };
  auskopf.ShowDonations = [this] { aus_stiftungen.ShowModal(); };
  auskopf.ShowAnimals = [this] { auspos.ShowModal(); };
  main.SetMenuAction(main.BtnABogen, [this] { auskopf.ShowModal(); });
  papers.Register(main, stammdaten);
  papers.aus_formulare.OnSerienbrief = [this] { serienbrief.ShowModal(); };
  // The prize-money window prints the object-prize winners' labels and opens the label formats,
  // whose "Zurück" also updates its summary.
  bewert_pg.FSachpreisAufkleber = [this](const std::string&, const std::string& prize, rpt::TReportOutput output) {
    papers.adr_aufkl_sach_preise.Ausgeben(prize, output, [] { ui::ShowMessage("keine Daten vorhanden"); });
  };
  bewert_pg.FEtikettenformat = [this] { papers.adr_aufkl_format.ShowModal(); };
  papers.adr_aufkl_format.OnSummary = [this](const std::string& columns, const std::string& count,
                                             const std::string& size) {
    bewert_pg.LSpalten.SetCaption(columns);
    bewert_pg.LAnzjeSpalte.SetCaption(count);
    bewert_pg.LAdrAufklFormat.SetCaption(size);
  };
  main.SetMenuAction(main.BtnSEPA, [this] { sepa.ShowModal(); });
  main.SetMenuAction(main.BtnTierverkauf, [this] { tierverkauf.ShowModal(); });
  main.SetMenuAction(main.BtnExport, [this] { exportieren.ShowModal(); });
  main.SetMenuAction(main.BtnInfo, [this] {
    textdatei_erzeugen.FAufrufer = "FGef";
    textdatei_erzeugen.ShowModal();
  });
}

std::vector<ui::TForm*> TProgramWindows::Forms() {
  std::vector<ui::TForm*> forms = {
      &datenherstellen, &nr,         &fn,          &nr_info,         &logo,          &hilfe_tauschen,
      &hilfe_manuell,   &hilfe_reihenfg, &hilfe_vereine, &hilfe_rasse, &hilfe_pruefsumme, &hilfe_spalte,
      &hilfe_konda2,    &hilfe_ausnr, &hilfe_rasse_suchen, &hilfe_konda1_ausnr, &hilfe_stiftung, &rassuch,
      &farbsuch,        &gruppen_anz, &adr_such,    &verein_suchen,   &stamm_verein_suchen, &adresse,
      &verein,          &stamm_laender, &rasse_farbe, &rasse,         &rasse_latein,  &codieren,
      &stammdaten,      &stamm_email, &stamm_prr_suchen, &preint_such, &eingaben, &hilfe_preisrichter,
      &stamm_prr,       &ausstellung, &vorverpflichtung, &preint, &pr_preis_vorbelegung, &pr_preis_verteilung,
      &pr_preisver_stiftung, &preisrichter, &bewert, &bew_erf, &vereinsmeister, &bewert_pg, &meisterschaft,
      &katalog,         &katalogisieren, &katalog_vorarbeiten, &reihenfg_komfort, &reihenfg, &katalog_nacharbeiten,
      &tauschen,        &manuell,  &auskopf, &auspos, &ausmstr, &aus_stiftungen, &email_erzeugen};
  for (ui::TForm* form : setup.Forms()) forms.push_back(form);
  for (ui::TForm* form : papers.Forms()) forms.push_back(form);
  for (ui::TForm* form : std::initializer_list<ui::TForm*>{&sepa, &tvk_direkt, &tvk_erf, &tierverkauf, &exportieren,
                                                           &betreff_anrede, &formkopfdatei_erzeugen, &textdatei_erzeugen,
                                                           &serienbrief})
    forms.push_back(form);
  return forms;
}

}  // namespace kw
