// The four pick lists of the catalogue order that the partial-range window and the class-moving
// window share: the departments, the order groups of a department, the order breeds of a group
// and the order colours of a breed (read-only queries of the show file).
#pragma once

#include <array>
#include <functional>
#include <string>

#include "engine/components/query_component.h"
#include "platform/db/data_source.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/std_controls.h"

namespace kw {

// One side of a choice (what to move or where to, the start or the end of a range): the keys
// of the four levels and the edits that show their texts.
struct TKeySide {
  std::array<std::string*, 4> keys;
  std::array<ui::TEdit*, 4> texts;
  std::string unset;  // what a level below the one picked becomes ("000", "999" or empty)
};

class TOrderKeyLists {
 public:
  // The lists' height: the nine departments a show has at most below the heading, all in view
  // (a list scrolls by its keys only, so a row below the edge would be hidden).
  static constexpr int kListHeight = 300;
  // The height of the panel that holds the four lists side by side.
  static constexpr int kPanelHeight = kListHeight + 20;

  TOrderKeyLists();
  krb::TKRBQuery SQLAbteilung, SQLGruppe, SQLRasse, SQLFarbe;
  db::TDataSource DSAbteilung{&SQLAbteilung}, DSGruppe{&SQLGruppe}, DSRasse{&SQLRasse}, DSFarbe{&SQLFarbe};

  // Binds the four grids with their columns; a click on a row of a grid calls `clicked` with its
  // level (0 department ... 3 colour).
  void Bind(ui::TDBGrid& abteilung, ui::TDBGrid& gruppe, ui::TDBGrid& rasse, ui::TDBGrid& farbe,
            const std::function<void(int level)>& clicked);
  void OpenAbteilungen();
  void OpenGruppen(const std::string& abt);
  void OpenRassen(const std::string& abt, const std::string& gruppe);
  void OpenFarben(const std::string& abt, const std::string& gruppe, const std::string& rasse);
  void CloseBelow(int level);  // 0: groups, breeds and colours; 1: breeds and colours; 2: colours
  void CloseAll();
  krb::TKRBQuery& List(int level);
  // The key of the current row of a level's list (0 department ... 3 colour); empty when none.
  std::string Key(int level);
  // Takes the current row of a level's list into `side`: the levels below become `unset` with
  // empty texts, and the next list opens for the keys chosen so far. False when the list has
  // no row.
  bool Pick(int level, const TKeySide& side);
  // A field of a list's current row, without trailing blanks.
  static std::string Value(krb::TKRBQuery& list, const char* field);
};

}  // namespace kw
