/*
 * Prepares the search in ADRESSE and runs the window in which the user picks one of the addresses
 * found. The caller sets FName and FVorname before showing the form; FormShow passes them to
 * SetAddressSearch and opens the query. The outcome is left in FAdrNr and FKeiner, and the query
 * is closed again with the window.
 */
#include "app/masterdata/address_search.h"

#include "app/masterdata/address_book.h"
#include "platform/db/field.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf8_string.h"
#include "platform/ui/application.h"

namespace kw {

// The first name decides the kind of search: when given, both names must match exactly; when
// empty, the name is taken as a prefix.
void SetAddressSearch(krb::TKRBQuery& query, const std::string& name, const std::string& vorname) {
  query.Close();
  query.SetDatabaseName(kAliasAddresses);
  if (!vorname.empty()) {
    query.SetSQL("select *\nfrom ADRESSE\nwhere NAME =  :paname\nand VORNAME = :pavorname\norder by NAME, VORNAME");
    query.ParamByName("paname").SetAsString(name);
    query.ParamByName("pavorname").SetAsString(vorname);
    return;
  }
  // Every name that begins with the text: its first characters equal the text. The lower bound
  // is implied by that (a text sorts before every longer text that begins with it) and lets the
  // engine start at the text in the index of NAME.
  query.SetSQL(
      "select *\nfrom ADRESSE\nwhere NAME >= :paname_von\n"
      "and SUBSTRING(NAME FROM 1 FOR :paname_laenge) = :paname_von\norder by NAME, VORNAME");
  query.ParamByName("paname_von").SetAsString(name);
  // The length is in characters, as SUBSTRING counts: "Mü" gives 2 although it takes three bytes.
  query.ParamByName("paname_laenge").SetAsInteger(static_cast<int>(rtl::Utf8Length(name)));
}

TFAdrSuch::TFAdrSuch() : ui::TForm("FAdrSuch") {
  SetCaption("Adresse suchen");
  SetPosition(ui::poScreenCenter);
  SetWidth(900);
  SetHeight(420);
  DBGrid1.SetAlign(ui::alClient);
  DBGrid1.SetReadOnly(true);
  DBGrid1.SetDataSource(&DSAdrSuch);
  struct TGridColumn {
    const char* field;
    int width;
  };
  // Only the first entry names its type; the list takes its element type from it.
  for (const TGridColumn& c : {TGridColumn{"ID", 45}, {"NAME", 120}, {"VORNAME", 100}, {"STRASSE", 140}, {"LAND", 40},
                               {"PLZ", 50}, {"ORT", 110}, {"EMAIL", 140}, {"TELEFON", 90}, {"BANKNAME", 110},
                               {"IBAN", 160}, {"KREIS", 110}})
    DBGrid1.Columns().push_back(ui::TColumn{c.field, "", c.width, true});
  DBGrid1.ColumnsChanged();
  Panel1.SetAlign(ui::alBottom);
  Panel1.SetLayoutKind(ui::lkRow);
  BtnOK.SetCaption("&OK");
  BtnOK.SetDefault(true);
  BtnKeiner.SetCaption("&Keiner");
  SQLAdrSuch.SetDatabaseName(kAliasAddresses);
  OnShow = [this](ui::TObject&) { FormShow(); };
  OnClose = [this](ui::TObject&, ui::TCloseAction&) { FormClose(); };
  BtnOK.OnClick = [this](ui::TObject&) { BtnOKClick(); };
  BtnKeiner.OnClick = [this](ui::TObject&) { BtnKeinerClick(); };
  DBGrid1.OnDblClick = [this](ui::TObject&) { BtnOKClick(); };
  // The first form built takes the global pointer, and the destructor clears it only if it is that
  // form, so a second instance does not disturb it.
  if (!FAdrSuch) FAdrSuch = this;
}

TFAdrSuch::~TFAdrSuch() {
  if (FAdrSuch == this) FAdrSuch = nullptr;
  SQLAdrSuch.Close();
}

void TFAdrSuch::FormShow() {
  // Both results are reset on each showing, so no earlier choice survives.
  FAdrNr = 0;
  FKeiner = false;
  if (!FVorname.empty()) FMitVorname = true;
  BtnOK.SetDefault(true);
  SetActiveControl(&BtnOK);
  SetAddressSearch(SQLAdrSuch, FName, FVorname);
  SQLAdrSuch.Open();
}

void TFAdrSuch::FormClose() {
  BtnOK.SetDefault(true);
  // Needed for a window closed without either button, whose handlers close the query themselves.
  SQLAdrSuch.Close();
}

void TFAdrSuch::BtnOKClick() {
  if (!SQLAdrSuch.Active() || SQLAdrSuch.IsEmpty()) {
    // Nothing to take: the window stays open for "Keiner".
    ui::Application().HandleException(rtl::EConvertError("'' ist kein gültiger Integerwert"));
    return;
  }
  // The ID must be read before the query is closed. An ID of 0 counts as no address.
  FAdrNr = SQLAdrSuch.FieldByName("ID").AsInteger();
  if (FAdrNr == 0) FKeiner = true;
  SQLAdrSuch.Close();
  Close();
}

void TFAdrSuch::BtnKeinerClick() {
  // FAdrNr keeps the 0 from FormShow; FKeiner tells this choice from a window that was simply
  // closed.
  FKeiner = true;
  SQLAdrSuch.Close();
  Close();
}

}  // namespace kw
