/*
 * Exercises TEntryHeaderStore against a database: forms and addresses are written through the
 * store, then read back partly through it and partly with plain SQL, so that columns the store's
 * own reads do not return are checked too. The tests with forms start from the valid one Header
 * builds and change only what they need. The fixture's executor counts writes, which proves a
 * refusal came before any of them, and can be told to fail, which proves the rollback. Forms and
 * donations use entry numbers of their own and are deleted at the end of their test; address rows
 * are not.
 */
#include "app/core/aliases.h"
#include "app/entries/header_store.h"

#include <gtest/gtest.h>

#include "app/entries/entries_test_support.h"

namespace kw {
namespace {

using HeaderStoreTest = kwtest::TEntriesSuite;

// Has to pass CheckHeader as it stands: the refusal cases spoil one field each and expect exactly
// that field's message.
TEntryHeader Header(int ausnr) {
  TEntryHeader h;
  h.ausnr = ausnr;
  h.abtnr = "1";
  // Filled by position in the member order of TEntryAddress; all members are strings, so
  // reordering them there would swap values here without a compile error.
  h.address = {"Huhn",      "Hanna",
               "Hofweg 3",  "D",
               "12345",     "Musterstadt",
               "0123",      "hanna@example.org",
               "Sparkasse", "DE89370400440532013000",
               "RV-1",      "",
               ""};
  h.kontoinhaber = "Huhn Hanna";
  h.katalog = "J";
  h.unkosten = "J";
  h.zahlart = "B";
  h.standgeld = "50,00";
  h.ver_nr = "12";
  h.divk = {"0", "3", "0", "0", "0"};
  return h;
}

TEST_F(HeaderStoreTest, SavesAndReadsAHeaderWithItsCharge) {
  TEntryHeaderStore store(Executor());
  const THeaderCharge charge = store.Save(Header(101), true, 7, Fees(), false, 10.0f);
  // 4.5 for the count of 3 in divk[1], 10 donations, 5 cost contribution and 7.5 catalogue make
  // 27; the declared 50,00 is not part of it.
  EXPECT_FLOAT_EQ(charge.total, 4.5f + 10.0f + 5.0f + 7.5f);
  const auto stored = store.Find(101);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->adrnr, 7);
  EXPECT_EQ(stored->header.address.strasse, "Hofweg 3");
  EXPECT_EQ(stored->header.standgeld, "50,00");
  EXPECT_EQ(stored->header.divk[1], "3");
  EXPECT_FLOAT_EQ(stored->stiftdm1, 10.0f);
  EXPECT_EQ(Rows("select DIVK2, DIVK2_DM, UNKOSTEN_DM, KATALOG_DM, MEISTER_DM, TIERVERKAUFT, DIVK6 "
                 "from AUSKOPF "
                 "where AUSNR = 101"),
            (std::vector<TSqlRow>{{"3", "4,5", "5", "7,5", "0", " ", "0"}}));
  // An update in the youth group rewrites the charge; ADRNR stays.
  TEntryHeader youth = Header(101);
  youth.unkosten = "H";
  // The 99 must be ignored, since the form already has address 7. KATALOG is still "J", so its
  // change from 7,5 to 4 comes from the youth flag alone.
  store.Save(youth, false, 99, Fees(), true, 0);
  EXPECT_EQ(Rows("select ADRNR, UNKOSTEN_DM, KATALOG_DM from AUSKOPF where AUSNR = 101"),
            (std::vector<TSqlRow>{{"7", "10", "4"}}));
  EXPECT_FALSE(store.Find(102));
  store.Delete(101);
}

TEST_F(HeaderStoreTest, RefusesBadNumbersAndALongStreetBeforeWriting) {
  TEntryHeaderStore store(Executor());
  struct Case {
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*change)(TEntryHeader&);
    const char* message;
  };
  // The messages count the divk fields from 1, so divk[2] is reported as 3. "1e308" is a valid
  // number and is refused for its size, not its form.
  const Case cases[] = {
      {[](TEntryHeader& h) { h.divk[2] = "x"; },
       "Die Anzahl bei diverse Kosten 3 ist keine ganze Zahl"},
      {[](TEntryHeader& h) { h.divk[0] = "-1"; },
       "Die Anzahl bei diverse Kosten 1 darf nicht kleiner als 0 sein"},
      {[](TEntryHeader& h) { h.ver_nr = "1,5"; }, "Die Verein-Nummer ist keine ganze Zahl"},
      {[](TEntryHeader& h) { h.standgeld = "zehn"; },
       "Der Gesamtbetrag laut A-Bogen ist keine Zahl"},
      {[](TEntryHeader& h) { h.standgeld = "1e308"; },
       "Der Gesamtbetrag laut A-Bogen ist zu groß (höchstens 999.999.999,99)"},
      {[](TEntryHeader& h) { h.address.strasse = "Über den Hühnerhöfen 12345678901"; },
       "Die Straße darf höchstens 30 Zeichen lang sein"},
  };
  for (const Case& c : cases) {
    TEntryHeader h = Header(103);
    c.change(h);
    try {
      store.Save(h, true, 1, Fees(), false, 0);
      ADD_FAILURE() << "saved: " << c.message;
    } catch (const rtl::Exception& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // Still 0 in later rounds although Find has run by then, so reads do not count; the save after
    // the loop must stay behind it.
    EXPECT_EQ(Executor().Executes(), 0);
    EXPECT_FALSE(store.Find(103));
  }
  // Thirty characters, umlauts counted as one, fit.
  TEntryHeader h = Header(103);
  // 21 characters up to the last space plus 9 digits are 30, but 33 bytes in UTF-8: a check on
  // size() would refuse it.
  h.address.strasse = "Über den Hühnerhöfen 123456789";
  store.Save(h, true, 1, Fees(), false, 0);
  EXPECT_EQ(store.Find(103)->header.address.strasse, h.address.strasse);
  store.Delete(103);
}

TEST_F(HeaderStoreTest, AddressInsertAndUpdateMarkTheRow) {
  TEntryHeaderStore store(Executor());
  TEntryAddress a = Header(1).address;
  a.name = "Ente";
  const int first = store.InsertAddress(a, "2026");
  const int second = store.InsertAddress(a, "2026");
  EXPECT_EQ(second, first + 1);
  // Equal names are not merged: both rows come back, which is what makes the window offer a list.
  EXPECT_EQ(store.FindAddresses("Ente", "Hanna"), (std::vector<int>{first, second}));
  EXPECT_EQ(
      Rows("select KREIS, KREIS_VST from ADRESSE where ID = " + std::to_string(first), kw::kAliasAddresses),
      (std::vector<TSqlRow>{{"2026", "NE"}}));
  // "NE" stays on update; any other mark becomes "AE".
  a.ort = "Neustadt";
  store.UpdateAddress(first, a, "2027");
  // Set by plain SQL because InsertAddress leaves "NE", which an update would keep.
  Run("update ADRESSE set KREIS_VST = '' where ID = " + std::to_string(second), kw::kAliasAddresses);
  store.UpdateAddress(second, a, "2027");
  EXPECT_EQ(
      Rows("select ORT, KREIS, KREIS_VST from ADRESSE where NAME = 'Ente' order by ID", kw::kAliasAddresses),
      (std::vector<TSqlRow>{{"Neustadt", "2027", "NE"}, {"Neustadt", "2027", "AE"}}));
  // A failed insert leaves no row and no open transaction.
  Executor().FailAt(1);
  EXPECT_ANY_THROW(store.InsertAddress(a, "2026"));
  EXPECT_EQ(store.FindAddresses("Ente", "Hanna").size(), 2u);
}

TEST_F(HeaderStoreTest, DeleteCascadesButKeepsTheAddressAndIsAllOrNothing) {
  TEntryHeaderStore store(Executor());
  const int adr = store.InsertAddress(Header(1).address, "2026");
  store.Save(Header(104), true, adr, Fees(), false, 0);
  Run("insert into AUSPOS (KEY1_AUSNR, KEY1_POSNR, NOTE) values (104, 1, ' ')");
  Run("insert into AUSPOS (KEY1_AUSNR, KEY1_POSNR, NOTE) values (104, 2, 'sg')");
  Run("insert into AUSMSTR (AUSNR, POSNR, ART) values (104, 1, 'DM')");
  // With this row the form has data in all four tables that Delete has to clear.
  Run("insert into ABWPREISGELD (ABWID, ABWAUSNR) values (9104, 104)");
  // The grade stands on the second position, not the first read.
  EXPECT_TRUE(store.HasGradedPosition(104));
  // A blank NOTE counts as no grade.
  Run("update AUSPOS set NOTE = ' ' where KEY1_AUSNR = 104");
  EXPECT_FALSE(store.HasGradedPosition(104));
  // A failure at 3 or 4 comes after earlier deletes have run, so the rows found afterwards are
  // there only through the rollback.
  for (int fail_at : {1, 3, 4}) {
    Executor().FailAt(fail_at);
    EXPECT_ANY_THROW(store.Delete(104));
    EXPECT_TRUE(store.Find(104));
    EXPECT_EQ(Rows("select * from AUSPOS where KEY1_AUSNR = 104").size(), 2u);
    EXPECT_EQ(Rows("select * from ABWPREISGELD where ABWAUSNR = 104").size(), 1u);
  }
  Executor().FailAt(0);
  store.Delete(104);
  EXPECT_FALSE(store.Find(104));
  // The key column differs from table to table, so each entry carries its own condition.
  for (const char* table : {"AUSPOS where KEY1_AUSNR = 104", "AUSMSTR where AUSNR = 104",
                            "ABWPREISGELD where ABWAUSNR = 104"})
    EXPECT_TRUE(Rows(std::string("select * from ") + table).empty()) << table;
  EXPECT_TRUE(store.ReadAddress(adr));
}

TEST_F(HeaderStoreTest, LookupsOfTheForm) {
  TEntryHeaderStore store(Executor());
  EXPECT_EQ(store.Departments()[1], "2");
  EXPECT_EQ(store.Department("5")->zeile, 5);
  EXPECT_EQ(store.Department("5")->text, "Jugendgruppe");
  EXPECT_FALSE(store.Department("9"));
  EXPECT_EQ(store.ClubName(12), "GZV Musterstadt");
  EXPECT_EQ(store.ShowNames().first, "Kreisschau Musterstadt");
  Run("insert into ABWPREISGELD (ABWID, ABWAUSNR, ABWWERT, ABWANZAHL) values (9201, 201, 5, 2)");
  Run("insert into ABWPREISGELD (ABWID, ABWAUSNR, ABWWERT, ABWANZAHL) values (9202, 201, 2.5, 1)");
  // 5 x 2 + 2.5 x 1 = 12.5; no header is stored for 201, so the sum rests on the donation rows
  // alone.
  EXPECT_FLOAT_EQ(store.DonationTotal(201), 12.5f);
  EXPECT_TRUE(store.HasDonations(201));
  EXPECT_FALSE(store.HasDonations(202));
  Run("delete from ABWPREISGELD where ABWAUSNR = 201");
}

}  // namespace
}  // namespace kw
