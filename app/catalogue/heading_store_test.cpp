// The catalogue headings' store on the engine, and with a write that fails: nothing half-written.
#include "app/catalogue/heading_store.h"

#include <gtest/gtest.h>

#include "app/catalogue/catalogue_test_support.h"

namespace kw {
namespace {

// Each test starts without headings and with exactly two named departments, so the expected rows
// can be written out in full. AddMissingDepartments joins to the show's animals, which have to be
// there from the base set-up already.
class HeadingStoreTest : public kwtest::TCatalogueSuite {
 protected:
  void SetUp() override {
    TCatalogueSuite::SetUp();
    Run("delete from KATUEBSCHR");
    Run("delete from ABTEILUNG");
    Run("insert into ABTEILUNG (ZEILE, ABTNR, TEXT) values (1, '1', 'Hauptabteilung')");
    Run("insert into ABTEILUNG (ZEILE, ABTNR, TEXT) values (2, '2', 'Jugendabteilung')");
  }
  // The sorted rows come back as one string each, so comparing the whole vector also catches a
  // missing or an extra row.
  std::vector<std::string> Headings() {
    std::vector<std::string> rows;
    for (const TSqlRow& r : Rows("select KUABT, KUGRUPPE, KURASSE, KUTEXT, KUNPC from KATUEBSCHR order by KUABT, "
                                 "KUGRUPPE, KURASSE"))
      rows.push_back(r.at(0) + " " + r.at(1) + " " + r.at(2) + " " + r.at(3) + " " + r.at(4));
    return rows;
  }
};

TEST_F(HeadingStoreTest, DepartmentsInUseGetTheirRowsInOneTransaction) {
  // The key's other parts default to "000", which makes this department 1's own row. Its own text
  // and "P" show below that an existing row is left alone.
  TCatalogueHeadingStore(Engine()).Save({"1"}, "Eigener Kopf", false, true);
  TCatalogueHeadingStore(Engine()).AddMissingDepartments();
  EXPECT_EQ(Headings(), (std::vector<std::string>{"1 000 000 Eigener Kopf P", "2 000 000 Jugendabteilung C"}));

  Run("delete from KATUEBSCHR");
  // Failing at the second write lets the first insert through, so an empty table proves a
  // rollback.
  Failing().FailAt(2);
  EXPECT_THROW(TCatalogueHeadingStore(Failing()).AddMissingDepartments(), rtl::Exception);
  EXPECT_TRUE(Headings().empty()) << "the first department's row is rolled back with the second";
}

TEST_F(HeadingStoreTest, SaveKeepsTheBreakUnlessOneIsCheckedAndDeleteRemovesTheRow) {
  TCatalogueHeadingStore store(Engine());
  const THeadingKey breed{"1", "030", "005"};
  store.Save(breed, "Italiener – Zwerghühner", true, false);
  // The second save finds the row and updates it; with no flag set, the "C" from the first save
  // stays.
  store.Save(breed, "Italiener", false, false);
  ASSERT_TRUE(store.Read(breed));
  EXPECT_EQ(store.Read(breed)->text, "Italiener");
  EXPECT_EQ(store.Read(breed)->npc, "C");
  // The same breed in another department is a different key.
  EXPECT_FALSE(store.Read({"2", "030", "005"}));

  Failing().FailAt(1);
  EXPECT_THROW(TCatalogueHeadingStore(Failing()).Save(breed, "Anders", false, true), rtl::Exception);
  // Armed anew for Remove; the one comparison below then shows that neither failed call changed
  // the row.
  Failing().FailAt(1);
  EXPECT_THROW(TCatalogueHeadingStore(Failing()).Remove(breed), rtl::Exception);
  EXPECT_EQ(Headings(), (std::vector<std::string>{"1 030 005 Italiener C"}));

  store.Remove(breed);
  EXPECT_TRUE(Headings().empty());
}

}  // namespace
}  // namespace kw
