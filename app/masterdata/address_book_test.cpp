// The address book's rules without a window: numbers, exact and prefix search, load, save and
// delete with the transaction closed on every path, the IBAN proposal and the postcode check.
#include "app/masterdata/address_book.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/field_routines.h"
#include "app/masterdata/address_search.h"
#include "app/masterdata/address_test_support.h"

namespace kw {
namespace {

class AddressBookTest : public kwtest::TMasterDataSuite {
 protected:
  void SetUp() override { data.Execute(kAliasAddresses, "delete from ADRESSE"); }
  void TearDown() override { EXPECT_FALSE(InTransaction()); }
  bool InTransaction() { return data.databases.Database(kAliasAddresses).InTransaction(); }
  int Add(const std::string& name, const std::string& vorname) {
    TAddress a;
    a.Name = name;
    a.Vorname = vorname;
    return book.Insert(a);
  }
  // The names the pick list shows for this search, as "NAME VORNAME".
  std::vector<std::string> Search(const std::string& name, const std::string& vorname = "") {
    krb::TKRBQuery q;
    SetAddressSearch(q, name, vorname);
    q.Open();
    std::vector<std::string> found;
    for (q.First(); !q.Eof(); q.Next())
      found.push_back(q.FieldByName("NAME").AsString() + " " + q.FieldByName("VORNAME").AsString());
    return found;
  }

  kwtest::TMasterDataFolder& data = Data();
  TAddressBook book{data.databases};
};

TEST_F(AddressBookTest, NumbersStartAtOneAndFollowTheHighest) {
  EXPECT_EQ(book.NaechsteAdrNr(), 1);
  EXPECT_EQ(Add("Amsel", "Anna"), 1);
  data.Execute(kAliasAddresses, "insert into ADRESSE (ID, NAME) values (41, 'Buchfink')");
  EXPECT_EQ(book.NaechsteAdrNr(), 42);
  EXPECT_EQ(Add("Dohle", "Dieter"), 42);
}

TEST_F(AddressBookTest, SaveLoadAndDeleteRoundTrip) {
  TAddress a{"Müller", "Jürgen", "Hauptstraße 1", "12345", "Überlingen", "07551 1234", "jm@example.org",
             "Sparkasse", "DE89370400440532013000", "DE-BW-123", "D", "", ""};
  const int id = book.Insert(a);
  EXPECT_EQ(book.Load(id), a);
  a.Ort = "Öhringen";
  a.IBAN = "";
  book.Update(id, a);
  EXPECT_EQ(book.Load(id), a);
  EXPECT_EQ(book.FindExact("Müller", "Jürgen"), std::vector<int>{id});
  book.Delete(id);
  EXPECT_FALSE(book.Load(id).has_value());
  // An address that is gone is not "saved" by an update that changes nothing.
  EXPECT_THROW(book.Update(id, a), rtl::Exception);
}

// A second workplace holds the address table in its transaction: every load and write fails with the
// engine's error, the transaction is rolled back and closed, and nothing was written.
TEST_F(AddressBookTest, AFailedWriteLeavesNoTransactionOpen) {
  const int id = Add("Amsel", "Anna");
  TAddress changed = *book.Load(id);
  changed.Ort = "Bonn";
  kwtest::UseQuickLockRetries(data.databases, kAliasAddresses);
  {
    kwtest::TOtherWorkplace other(data.databases, kAliasAddresses, "update ADRESSE set ORT = 'Anderswo' where ID = 1");
    EXPECT_THROW(book.Load(id), std::exception);
    EXPECT_FALSE(InTransaction());
    EXPECT_THROW(book.Update(id, changed), std::exception);
    EXPECT_FALSE(InTransaction());
    EXPECT_THROW(book.Insert(changed), std::exception);
    EXPECT_FALSE(InTransaction());
    EXPECT_THROW(book.Delete(id), std::exception);
    EXPECT_FALSE(InTransaction());
  }
  // The other workplace is gone: the next write goes through.
  EXPECT_EQ(book.Load(id)->Ort, "");
  EXPECT_EQ(book.NaechsteAdrNr(), 2);
  book.Delete(id);
  EXPECT_FALSE(book.Load(id).has_value());
}

TEST_F(AddressBookTest, ExactAndPrefixSearch) {
  for (auto [name, vorname] : std::vector<std::pair<std::string, std::string>>{
           {"Müller", "Jürgen"}, {"Müller", "Anna"}, {"Muller", "Hans"}, {"Müllerschön", "Eva"}, {"Mü", "Kurz"},
           {"Zz-Top", "Zacharias"}, {"Zöllner", "Zora"}, {"Zwerg", "Zeno"}, {"Zz", "Zeta"}, {"mü", "klein"},
           {"Mu", "Ohne"}, {"Zzzyx", "Xaver"}, {"Müzzi", "Mia"}})
    Add(name, vorname);
  EXPECT_EQ(Search("Müller", "Anna"), std::vector<std::string>{"Müller Anna"});
  EXPECT_EQ(Search("Müll"), (std::vector<std::string>{"Müller Anna", "Müller Jürgen", "Müllerschön Eva"}));
  // Names that sort after the text followed by "z" ("Müzzi" after "Müz", "Zzzyx" after "Zzz").
  EXPECT_EQ(Search("Mü"),
            (std::vector<std::string>{"Mü Kurz", "Müller Anna", "Müller Jürgen", "Müllerschön Eva", "Müzzi Mia"}));
  EXPECT_EQ(Search("Zz"), (std::vector<std::string>{"Zz Zeta", "Zz-Top Zacharias", "Zzzyx Xaver"}));
  EXPECT_EQ(Search("Z"),
            (std::vector<std::string>{"Zöllner Zora", "Zwerg Zeno", "Zz Zeta", "Zz-Top Zacharias", "Zzzyx Xaver"}));
  EXPECT_EQ(Search("Zö"), std::vector<std::string>{"Zöllner Zora"});
  EXPECT_TRUE(Search("Zy").empty());
  // Case and accents count, as the memo of the address window tells the user.
  EXPECT_EQ(Search("mü"), std::vector<std::string>{"mü klein"});
  EXPECT_EQ(Search("Mu"), (std::vector<std::string>{"Mu Ohne", "Muller Hans"}));
}

TEST(AddressRulesTest, IbanProposalFromBankCodeAndAccount) {
  TFFn fn;
  EXPECT_EQ(ProposeIban(fn, "37040044", "532013000"), "DE89370400440532013000");
  EXPECT_EQ(ProposeIban(fn, "37040044", "0532013000"), "DE89370400440532013000");
  // Check digits below 10 keep their leading zero.
  EXPECT_EQ(ProposeIban(fn, "12030000", "202051"), "DE02120300000000202051");
  EXPECT_EQ(ProposeIban(fn, "50010517 ", " 137075030 "), "DE02500105170137075030");
  // Nothing sound to propose.
  for (auto [blz, konto] : std::vector<std::pair<std::string, std::string>>{
           {"37040044", ""}, {"37040044", "0"}, {"37040044", "0000000000"}, {"37040044", "12345678901"},
           {"37040044", "12 345"}, {"3704004", "532013000"}, {"", "532013000"}, {"3704004X", "532013000"}})
    EXPECT_EQ(ProposeIban(fn, blz, konto), "") << blz << " / " << konto;
}

TEST(AddressRulesTest, PostcodeNeedsFiveCharacters) {
  EXPECT_FALSE(PostcodeIncomplete(""));
  EXPECT_TRUE(PostcodeIncomplete("1"));
  EXPECT_TRUE(PostcodeIncomplete("1234"));
  EXPECT_FALSE(PostcodeIncomplete("12345"));
  EXPECT_TRUE(PostcodeIncomplete("Ö123"));
}

}  // namespace
}  // namespace kw
