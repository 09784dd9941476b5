// TFKatUeb: the organiser's own catalogue headings and the page or column breaks before a
// department or a breed, kept in KATUEBSCHR. Showing the window gives every department in use a
// row (its name, "C") when it has none. A breed row is stored under the breed's standard key
// (GRUPPE, RASSE), which the layouts look up, so it stays with its breed when the order is
// re-keyed. Saving or deleting with no department chosen writes nothing. The rows are read and
// written through TCatalogueHeadingStore; the two grids show their fixed queries directly.
#pragma once

#include <string>

#include "app/catalogue/heading_store.h"
#include "app/core/sql_executor.h"
#include "engine/components/query_component.h"
#include "platform/db/data_source.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFKatUeb : public ui::TForm {
 public:
  explicit TFKatUeb(TSqlExecutor& executor);
  ~TFKatUeb() override;
  const char* ClassName() const override { return "TFKatUeb"; }

  ui::TLabel LHinweis1{this, "LHinweis1"};
  ui::TLabel LHinweis2{this, "LHinweis2"};
  ui::TLabel LHinweis3{this, "LHinweis3"};
  ui::TDBGrid DBGridAbteilung{this, "DBGridAbteilung"};
  ui::TDBGrid DBGridRasse{this, "DBGridRasse"};
  ui::TEdit EdUebschr{this, "EdUebschr"};
  ui::TLabel LUmbruch{this, "LUmbruch"};
  ui::TCheckBox CBSpalte{this, "CBSpalte"};
  ui::TCheckBox CBSeite{this, "CBSeite"};
  ui::TButton BtnSpeichern{this, "BtnSpeichern"};
  ui::TButton BtnLoeschen{this, "BtnLoeschen"};
  ui::TButton BtnEnde{this, "BtnEnde"};

  krb::TKRBQuery SQLAbteilung, SQLRasse;
  db::TDataSource DSAbteilung{&SQLAbteilung}, DSRasse{&SQLRasse};

  void FormShow();
  void FormClose();
  void DBGridAbteilungCellClick();
  void DBGridRasseCellClick();
  void BtnSpeichernClick();
  void BtnLoeschenClick();

  const std::string& Abt() const { return FAbt; }

 private:
  void Reset();
  THeadingKey Key() const;
  void ShowRow();
  bool NoDepartment();

  TCatalogueHeadingStore store_;
  std::string FAbt = "0", FGruppe = "000", FRasse = "000", FFarbe = "000";
};

inline TFKatUeb* FKatUeb = nullptr;

}  // namespace kw
