// The four pick lists of the catalogue order that the partial-range window and the class-moving
// window share: the departments, the order groups of a department, the order breeds of a group
// and the order colours of a breed (read-only queries of the show file).
#pragma once

#include <string>

#include "engine/components/query_component.h"
#include "platform/db/data_source.h"
#include "platform/ui/db_controls.h"

namespace kw {

class TOrderKeyLists {
 public:
  TOrderKeyLists();
  krb::TKRBQuery SQLAbteilung, SQLGruppe, SQLRasse, SQLFarbe;
  db::TDataSource DSAbteilung{&SQLAbteilung}, DSGruppe{&SQLGruppe}, DSRasse{&SQLRasse}, DSFarbe{&SQLFarbe};

  // Binds the four grids with their columns.
  void Bind(ui::TDBGrid& abteilung, ui::TDBGrid& gruppe, ui::TDBGrid& rasse, ui::TDBGrid& farbe);
  void OpenAbteilungen();
  void OpenGruppen(const std::string& abt);
  void OpenRassen(const std::string& abt, const std::string& gruppe);
  void OpenFarben(const std::string& abt, const std::string& gruppe, const std::string& rasse);
  void CloseBelow(int level);  // 0: groups, breeds and colours; 1: breeds and colours; 2: colours
  void CloseAll();
  // A field of a list's current row, without trailing blanks.
  static std::string Value(krb::TKRBQuery& list, const char* field);
};

}  // namespace kw
