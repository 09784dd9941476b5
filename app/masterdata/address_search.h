// TFAdrSuch: "Adresse suchen", the pick list in which the user chooses one address among those
// of the same or a similar name. The caller sets FName (and FVorname for an exact search),
// shows it modally and reads FAdrNr / FKeiner.
//
// With a first name the list holds the addresses of exactly that name and first name; without
// one, every address whose name begins with FName: the first characters of NAME equal FName in
// the engine's collation (so names after "z" and with umlauts are found as well).
#pragma once

#include <string>

#include "engine/components/query_component.h"
#include "platform/db/data_source.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

// Sets the pick list's query to the search the caller asked for (see above).
void SetAddressSearch(krb::TKRBQuery& query, const std::string& name, const std::string& vorname);

class TFAdrSuch : public ui::TForm {
 public:
  TFAdrSuch();
  ~TFAdrSuch() override;
  const char* ClassName() const override { return "TFAdrSuch"; }

  ui::TDBGrid DBGrid1{this, "DBGrid1"};
  ui::TPanel Panel1{this, "Panel1"};
  ui::TButton BtnOK{&Panel1, "BtnOK"};
  ui::TButton BtnKeiner{&Panel1, "BtnKeiner"};

  krb::TKRBQuery SQLAdrSuch;
  db::TDataSource DSAdrSuch{&SQLAdrSuch};

  // In: the name and first name to search; FMitVorname is set when FVorname is not empty.
  std::string FName;
  std::string FVorname;
  bool FMitVorname = false;
  // Out: the chosen address's ID (0: none) and whether none was chosen.
  int FAdrNr = 0;
  bool FKeiner = false;

  void FormShow();
  void FormClose();
  void BtnOKClick();
  void BtnKeinerClick();
};

inline TFAdrSuch* FAdrSuch = nullptr;

}  // namespace kw
