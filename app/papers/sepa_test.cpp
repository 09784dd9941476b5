/*
 * Tests the SEPA papers from the text helpers up to the window. The first group checks conversion,
 * account numbers and amounts with plain tables of cases. The SepaTest fixture then fills the
 * database with one exhibitor per situation, sets the clock, and lets the tests type into the
 * window, click and read back captions, tables and the written XML. Message boxes have to be
 * announced before the click that raises them, and in the order in which they appear. Many
 * expected numbers, such as counts and sums, follow from the exhibitors entered in SetUp.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/papers/bank_code_lookup.h"
#include "app/papers/sales_test_support.h"
#include "app/papers/sepa_files.h"
#include "app/papers/sepa_payments.h"
#include "app/papers/sepa_text.h"
#include "app/papers/sepa_window.h"
#include "platform/rtl/paths.h"

namespace kw {
namespace {

std::string ReadFile(const std::string& path) {
  // Read in binary, so that line ends and UTF-8 bytes are compared exactly as they were written.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SepaTextTest, NamesAreConvertedThenCutInCharacters) {
  struct Case {
    const char* in;
    std::size_t chars;
    const char* out;
  } cases[] = {
      {"Müller & Söhne", 70, "Mueller und Soehne"},
      {"Weiß Jürgen", 70, "Weiss Juergen"},
      {"ÄÖÜäöü é è", 70, "AeOeUeaeoeue e e"},
      {"Brontë Zoë <GbR>", 70, "Brontë Zoë <GbR>"},  // left to SepaLatin
      {"Groß & Klein", 10, "Gross und "},             // lengthened first, then cut
      {"ëëëë", 2, "ëë"},                               // never inside a character
  };
  // Both steps run here in the order the file builder relies on. "Groß & Klein" cut first to 10
  // characters would keep "Groß & Kle" and then grow past the limit again.
  for (const Case& c : cases) EXPECT_EQ(CutChars(UmlauteWandeln(c.in), c.chars), c.out) << c.in;
}

TEST(SepaTextTest, EverythingOutsideTheBankCharacterSetBecomesPlain) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Brontë Zoë", "Bronte Zoe"},
      {"Łukasz Wałęsa", "Lukasz Walesa"},
      {"Søren Ødegård", "Soren Odegard"},
      {"Œuvre Æsir Þór", "OEuvre AEsir THor"},
      {"Ștefan Țuțea Dvořák Šimůnek", "Stefan Tutea Dvorak Simunek"},
      {"Müller & Söhne", "Mueller und Soehne"},            // the umlauts first, as before
      {"„Zucht“ «Hof» 'Alt' \"Neu\"", "Zucht Hof 'Alt' Neu"},  // the apostrophe is in the set
      {"5 € Rabatt; 10% <GbR> @ #1 = *", "5 Rabatt 10 GbR 1"},
      {"a/b-c?d:(e).f,g+h", "a/b-c?d:(e).f,g+h"},           // every sign of the set kept
      {"  Zeile\teins\r\nzwei  ", "Zeile eins zwei"},
      {"€", ""},
  };
  // The cases also fix what happens to gaps: a sign that is dropped leaves no double blank behind,
  // and blanks at the ends go, so "€" alone ends up empty.
  for (const Case& c : cases) EXPECT_EQ(SepaText(c.in), c.out) << c.in;
}

TEST(SepaTextTest, AccountChecks) {
  struct Case {
    const char* iban;
    bool valid;
  } ibans[] = {
      {"DE89370400440532013000", true},  {"DE89370400440532013001", false},  // check digits
      {"AT611904300234573201", true},    {"NL91ABNA0417164300", true},         // letters in the account
      {"GB29NWBK60161331926819", true},  {"de89370400440532013000", true},    // checked as capitals
      {"DE8937040044053201300", false},  {"DE89 3704 0044 0532 0130 00", true},  // as typed in groups
      {"NO9386011117947", true},         {"DE893704004405320130000000000000000", false},  // 15 and 35 characters
      {"", false},                       {"1289370400440532013000", false},
      {"DE89-3704-0044-0532-0130-00", false},
  };
  // Blanks and tabs go wherever they stand, and letters become capitals; hyphens are not removed,
  // as the last case of the table shows.
  EXPECT_EQ(NormalIban(" de89 3704\t0044 0532 0130 00 "), "DE89370400440532013000");
  for (const Case& c : ibans) EXPECT_EQ(IsValidIban(c.iban), c.valid) << c.iban;
  for (const char* bic : {"COBADEFFXXX", "BYLADEM1001", "MARKDEF1", "GENODEM1GLS"}) EXPECT_TRUE(IsValidBic(bic)) << bic;
  for (const char* bic : {"", "COBADEFF1", "COBADE1FXXX", "COBADEFO", "COBADE1F", "cobadeffxxx", "COBADEFFXX X"})
    EXPECT_FALSE(IsValidBic(bic)) << bic;
  EXPECT_TRUE(IsValidCreditorId("DE98ZZZ09999999999"));
  EXPECT_TRUE(IsValidCreditorId("DE98AAA09999999999"));  // the business code takes no part
  EXPECT_FALSE(IsValidCreditorId("DE97ZZZ09999999999"));
  EXPECT_FALSE(IsValidCreditorId("DE98ZZZ"));
  // The bank code follows the country and check digits: eight digits for Germany, five for
  // Austria. The Dutch number gives none, and neither does one that is too short to hold it.
  EXPECT_EQ(BankCodeOfIban("DE89370400440532013000"), "37040044");
  EXPECT_EQ(BankCodeOfIban("AT611904300234573201"), "19043");
  EXPECT_EQ(BankCodeOfIban("NL91ABNA0417164300"), std::nullopt);
  EXPECT_EQ(BankCodeOfIban("DE8937"), std::nullopt);
  EXPECT_EQ(BankCodeOfIban("de89 3704 0044 0532 0130 00"), "37040044");
}

TEST(SepaTextTest, AmountsInCentsAndTheCreationStamp) {
  // 10.004 falls to 1000 cents, and the half cent of 0.005 rises to 1.
  EXPECT_EQ(ToCents(10.004), 1000);
  EXPECT_EQ(ToCents(0.005), 1);
  EXPECT_EQ(ToCents(1234.5), 123450);
  EXPECT_EQ(FormatCents(123450), "1234.50");
  // Small and negative amounts are the edge cases: 5 needs its leading zeros, and the sign of -305
  // may appear once only, in front of the whole number.
  EXPECT_EQ(FormatCents(5), "0.05");
  EXPECT_EQ(FormatCents(-305), "-3.05");
  // 5 milliseconds must be written as "005"; without the padding the fraction would read as half a
  // second.
  const rtl::TDateTime at = rtl::EncodeDate(2025, 6, 12) + rtl::EncodeTime(14, 3, 7, 5);
  EXPECT_EQ(CreationDateTime(at), "2025-06-12T14:03:07.005");
  EXPECT_EQ(CreationDateTime(rtl::EncodeDate(2025, 6, 12) + rtl::EncodeTime(14, 3, 7, 523)), "2025-06-12T14:03:07.523");
}

class SepaTest : public kwtest::TSalesSuite {
 protected:
  // Gives one exhibitor to each way through the code. 3 and 12 can be booked in both files, 5 in
  // the transfer only, and the others drop out for the reason noted beside them.
  // RefusalsWriteNothing calls this again before each case to undo the changes of the one before.
  void SetUp() override {
    TSalesSuite::SetUp();
    Run("update KONDA4 set AUSSTELLUNG = :a, AUFTRAGGEBER = :h, IBAN = 'DE02120300000000202051',\n"
        " BIC = 'BYLADEM1001', GLAEUBID = 'DE98ZZZ09999999999', KONTONR = ''",
        {{"a", "Kreisschau Groß-Umstadt & <Umgebung>"}, {"h", "GZV Müller & Söhne"}});
    // The two amounts are the stand fee and the sum to be paid out. 10.004 is chosen because two
    // of them add up differently when rounded one by one or at the end.
    Exhibitor({12, "Weiß", "Jürgen", "B", "DE89370400440532013000", 10.004, 10.004});
    // The last value is an account holder who differs from the exhibitor, so debtor and ultimate
    // debtor can be told apart in the file.
    Exhibitor({3, "Albers", "Anna", "B", "DE12500105170648489890", 10.004, 25.5, "Müller & Söhne <GbR>"});
    Exhibitor({5, "Brontë", "Zoë", "B", "AT611904300234573201", 4, 7.5});       // no BIC for the bank code
    Exhibitor({7, "Falsch", "Fritz", "B", "DE89370400440532013001", 4, 4});      // wrong check digits
    Exhibitor({8, "Leer", "Lena", "B", "", 4, 4});                                // no IBAN
    Exhibitor({9, "Scheck", "Stefan", "S", "DE02100500000054540402", 4, 4});     // pays by cheque
    Exhibitor({10, "Null", "Norbert", "B", "DE02100500000054540402", 0, 0});     // owes and gets nothing
    Exhibitor({2000, "Fern", "Franz", "B", "DE13430609671234567890", 4, 4});     // outside the range
    // A fixed time down to the millisecond makes the message ids and the creation stamp
    // predictable.
    Clock(2026, 6, 12, 14, 3, 7, 5);
    // Without the folder a file found later must come from the test itself, and writing has to
    // create the folder as well.
    std::filesystem::remove_all(rtl::MapPath(kSepaFolder));
  }
  // Put together here rather than through SepaFilePath, which would create the folder as a side
  // effect.
  std::string DebitPath() { return rtl::MapPath(std::string(kSepaFolder) + "\\" + kSepaDebitFile); }
  std::string TransferPath() { return rtl::MapPath(std::string(kSepaFolder) + "\\" + kSepaTransferFile); }

  // Fills the debit group as a user does; the pre-notification as dd, mm, yyyy.
  void FillDebit(const std::string& due, const std::string& dd = "01", const std::string& mm = "06",
                 const std::string& yyyy = "2026") {
    driver.Type(window.EdEETT, dd);
    driver.Type(window.EdEEMM, mm);
    driver.Type(window.EdEEJJJJ, yyyy);
    driver.Type(window.EdFaellDatum, due);
    // The range 1 to 1000 shuts out exhibitor 2000, who can be booked in every other respect.
    driver.Type(window.EdLSAusnr_von, "1");
    driver.Type(window.EdLSAusnr_bis, "1000");
  }
  // The reference holds an "&" on purpose: it shows up as "und" in the message id and the
  // end-to-end ids.
  void FillTransfer(const std::string& date) {
    driver.Type(window.EdFaellDatumUebw, date);
    driver.Type(window.EdEndToEndIDUebw, "Kreisschau & Co");
    driver.Type(window.EdUstrd, "Preisgeld und Tierverkauf");
    driver.Type(window.EdUWAusnr_von, "1");
    driver.Type(window.EdUWAusnr_bis, "1000");
  }

  TFSEPA window{Executor()};
};

TEST_F(SepaTest, DirectDebitHoldsTheBookableExhibitorsAndListsTheOthers) {
  In(window, [&] {
    FillDebit("20062026");
    // Two boxes are expected from one click: first the BIC pass reports exhibitor 5, then the list
    // of those left out of the file. Exhibitors 9, 10 and 2000 are not in that list, because the
    // query for payers does not return them.
    ExpectNote({"bei Aussteller-Nr. 5", "Name:  Brontë Zoë", "wurde keine BIC gefunden"});
    ExpectNote({"nicht in die Lastschrift aufgenommen:", "Melde-Nr. 5  Brontë Zoë: keine BIC",
                "Melde-Nr. 7  Falsch Fritz: IBAN ungültig", "Melde-Nr. 8  Leer Lena: keine IBAN"});
    std::vector<std::string> progress;
    // Takes down the caption each time messages are processed. Seven exhibitors have an IBAN and
    // two are written, which makes nine entries.
    driver.OnProcessMessages = [&] { progress.push_back(window.LAnzeigeXML.Caption()); };
    driver.Click(window.BtnSEPALS);
    // The BIC pass shows each entry-form number, the file each exhibitor as he is written.
    ASSERT_EQ(progress.size(), 9u);
    EXPECT_EQ(std::count(progress.begin(), progress.end(), "2000"), 1);
    // The last entries are the names in writing order, as stored and with their umlauts; only the
    // file carries the converted form.
    EXPECT_EQ(std::vector<std::string>(progress.end() - 2, progress.end()),
              (std::vector<std::string>{"Albers Anna", "Weiß Jürgen"}));
    EXPECT_EQ(window.LAnzeigeXML.Caption(), "die SEPA-Lastschriftdatei.xml ist unter:");
    EXPECT_EQ(window.LAnzeigeXMLPfad.Caption(), rtl::MapPath(kSepaFolder));
    // The window shows the sum with a comma, the file with a point.
    EXPECT_EQ(window.LAnzeigeXMLerstellt.Caption(), "erstellt: 2 Lastschriften, Summe 20,00 EUR");
  });
  // Checked against the schema first, and with ASSERT, since the detailed checks below mean little
  // on a document that is not valid.
  ASSERT_TRUE(kwtest::ValidAgainst("pain.008.001.02.xsd", DebitPath()));
  const std::string bytes = ReadFile(DebitPath());
  // The declaration is exactly 38 characters long and is compared as raw bytes, which a parsed
  // document would no longer show.
  EXPECT_EQ(bytes.substr(0, 38), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  EXPECT_NE(bytes.find("\n<MsgId>Standgeld12.06.2026.14:03:07</MsgId>\n"), std::string::npos) << "one element per line";
  // The document uses a default namespace, which XPath 1.0 can address only through a prefix;
  // hence the "p:" in the paths.
  const kwtest::TXmlDoc xml(bytes);
  ASSERT_TRUE(xml.Parsed());
  const std::string hdr = "/p:Document/p:CstmrDrctDbtInitn/p:GrpHdr/";
  EXPECT_EQ(xml.Text(hdr + "p:MsgId"), "Standgeld12.06.2026.14:03:07");
  EXPECT_EQ(xml.Text(hdr + "p:CreDtTm"), "2026-06-12T14:03:07.005");
  EXPECT_EQ(xml.Text(hdr + "p:NbOfTxs"), "2");
  EXPECT_EQ(xml.Text(hdr + "p:CtrlSum"), "20.00");  // each 10.004 rounded once, not 20.008 -> 20.01
  EXPECT_EQ(xml.Text(hdr + "p:InitgPty/p:Nm"), "Kreisschau Gross-Umstadt und Umgebung");
  const std::string pmt = "/p:Document/p:CstmrDrctDbtInitn/p:PmtInf/";
  EXPECT_EQ(xml.Text(pmt + "p:PmtInfId"), "GZV Mueller und Soehne");
  EXPECT_EQ(xml.Text(pmt + "p:NbOfTxs") + " " + xml.Text(pmt + "p:CtrlSum"), "2 20.00");
  EXPECT_EQ(xml.Text(pmt + "p:PmtTpInf/p:SeqTp"), "FRST");
  EXPECT_EQ(xml.Text(pmt + "p:PmtTpInf/p:LclInstrm/p:Cd"), "CORE");
  EXPECT_EQ(xml.Text(pmt + "p:ReqdColltnDt"), "2026-06-20");
  EXPECT_EQ(xml.Text(pmt + "p:Cdtr/p:Nm"), "GZV Mueller und Soehne");
  EXPECT_EQ(xml.Text(pmt + "p:CdtrAcct/p:Id/p:IBAN"), "DE02120300000000202051");
  EXPECT_EQ(xml.Text(pmt + "p:CdtrAgt/p:FinInstnId/p:BIC"), "BYLADEM1001");
  EXPECT_EQ(xml.Text(pmt + "p:CdtrSchmeId/p:Id/p:PrvtId/p:Othr/p:Id"), "DE98ZZZ09999999999");
  // By name: Albers before Weiß.
  const std::string tx = pmt + "p:DrctDbtTxInf/";
  EXPECT_EQ(xml.Texts(tx + "p:DrctDbtTx/p:MndtRltdInf/p:MndtId"), (std::vector<std::string>{"3", "12"}));
  EXPECT_EQ(xml.Texts(tx + "p:InstdAmt"), (std::vector<std::string>{"10.00", "10.00"}));
  EXPECT_EQ(xml.Texts(tx + "p:InstdAmt/@Ccy"), (std::vector<std::string>{"EUR", "EUR"}));
  // Albers has a separate account holder, who appears as the debtor. Weiß has none, so his own
  // name stands in both places.
  EXPECT_EQ(xml.Texts(tx + "p:Dbtr/p:Nm"), (std::vector<std::string>{"Mueller und Soehne GbR", "Weiss Juergen"}));
  EXPECT_EQ(xml.Texts(tx + "p:UltmtDbtr/p:Nm"), (std::vector<std::string>{"Albers Anna", "Weiss Juergen"}));
  // SetUp enters no BICs for the exhibitors, so these values can only come from the pass that ran
  // before the file was built.
  EXPECT_EQ(xml.Texts(tx + "p:DbtrAgt/p:FinInstnId/p:BIC"), (std::vector<std::string>{"INGDDEFFXXX", "COBADEFFXXX"}));
  EXPECT_EQ(xml.Texts(tx + "p:DrctDbtTx/p:MndtRltdInf/p:DtOfSgntr"),
            (std::vector<std::string>{"2026-06-01", "2026-06-01"}));
  // FillDebit does not touch the text field, so this is the text the window offers by itself,
  // converted and trimmed.
  EXPECT_EQ(xml.Texts(tx + "p:PmtId/p:EndToEndId"), (std::vector<std::string>{"Standgeld fuer", "Standgeld fuer"}));
  EXPECT_EQ(xml.Texts(tx + "p:RmtInf/p:Ustrd"), (std::vector<std::string>{"Standgeld fuer", "Standgeld fuer"}));
  // The BIC pass stored every BIC found, also outside the range and for the cheque payer.
  EXPECT_EQ(Value("select BIC from AUSKOPF where AUSNR = 2000"), "GENODEM1GLS");
  EXPECT_EQ(Value("select BIC from AUSKOPF where AUSNR = 9"), "BELADEBEXXX");
  // For an unknown bank the field stays empty, which is why the file left exhibitor 5 out.
  EXPECT_EQ(Value("select BIC from AUSKOPF where AUSNR = 5"), "");
}

// The same exhibitors as in the debit, but 5 is now booked, because a transfer accepts an empty
// BIC.
TEST_F(SepaTest, CreditTransferPaysByIbanAloneWhereNoBicIsKnown) {
  In(window, [&] {
    FillTransfer("15062026");
    // One box only: the transfer does not stop for exhibitor 5, whose bank was not found.
    ExpectNote({"nicht in die Überweisung aufgenommen:", "Melde-Nr. 7  Falsch Fritz: IBAN ungültig",
                "Melde-Nr. 8  Leer Lena: keine IBAN"});
    std::vector<std::string> progress;
    driver.OnProcessMessages = [&] { progress.push_back(window.LAnzeigeXML.Caption()); };
    driver.Click(window.BtnSEPAUebw);
    // Seven exhibitors with an IBAN in the BIC pass and three transfers.
    ASSERT_EQ(progress.size(), 10u);
    EXPECT_EQ(std::count(progress.begin(), progress.end(), "BIC wird ermittelt 2000"), 1);
    // Sorted by entry-form number, 3, 5 and 12, where the debit sorts by name.
    EXPECT_EQ(std::vector<std::string>(progress.end() - 3, progress.end()),
              (std::vector<std::string>{"Albers Anna", "Brontë Zoë", "Weiß Jürgen"}));
    EXPECT_EQ(window.LAnzeigeXML.Caption(), "die SEPA-Ueberweisungsdatei.xml ist unter:");
    // 25.50, 7.50 and 10.00 make 43.00; the 10.00 comes from 10.004.
    EXPECT_EQ(window.LAnzeigeXMLerstellt.Caption(), "erstellt: 3 Überweisungen, Summe 43,00 EUR");
  });
  ASSERT_TRUE(kwtest::ValidAgainst("pain.001.001.03.xsd", TransferPath()));
  const kwtest::TXmlDoc xml(ReadFile(TransferPath()));
  const std::string hdr = "/p:Document/p:CstmrCdtTrfInitn/p:GrpHdr/";
  // The converted reference has 17 characters and the stamp 15, together 32, so nothing is cut
  // here.
  EXPECT_EQ(xml.Text(hdr + "p:MsgId"), "Kreisschau und Co 20260612140307");
  EXPECT_EQ(xml.Text(hdr + "p:NbOfTxs") + " " + xml.Text(hdr + "p:CtrlSum"), "3 43.00");
  const std::string pmt = "/p:Document/p:CstmrCdtTrfInitn/p:PmtInf/";
  EXPECT_EQ(xml.Text(pmt + "p:PmtMtd") + " " + xml.Text(pmt + "p:BtchBookg"), "TRF true");
  EXPECT_EQ(xml.Text(pmt + "p:ReqdExctnDt"), "2026-06-15");
  EXPECT_EQ(xml.Text(pmt + "p:Dbtr/p:Nm"), "Kreisschau Gross-Umstadt und Umgebung");
  EXPECT_EQ(xml.Text(pmt + "p:DbtrAgt/p:FinInstnId/p:BIC"), "BYLADEM1001");
  const std::string tx = pmt + "p:CdtTrfTxInf/";
  EXPECT_EQ(xml.Texts(tx + "p:PmtId/p:EndToEndId"),
            (std::vector<std::string>{"Kreisschau und Co 3", "Kreisschau und Co 5", "Kreisschau und Co 12"}));
  EXPECT_EQ(xml.Texts(tx + "p:Amt/p:InstdAmt"), (std::vector<std::string>{"25.50", "7.50", "10.00"}));
  EXPECT_EQ(xml.Texts(tx + "p:Cdtr/p:Nm"),
            (std::vector<std::string>{"Mueller und Soehne GbR", "Bronte Zoe", "Weiss Juergen"}));
  EXPECT_EQ(xml.Texts(tx + "p:CdtrAcct/p:Id/p:IBAN")[1], "AT611904300234573201");
  // The Austrian exhibitor's bank is found by his IBAN alone: no creditor agent.
  EXPECT_EQ(xml.Texts(tx + "p:CdtrAgt/p:FinInstnId/p:BIC"), (std::vector<std::string>{"INGDDEFFXXX", "COBADEFFXXX"}));
  // Picks the transaction by its end-to-end id, so the check does not depend on its place in the
  // file.
  EXPECT_EQ(xml.Count(pmt + "p:CdtTrfTxInf[p:PmtId/p:EndToEndId='Kreisschau und Co 5']/p:CdtrAgt"), 0u);
  EXPECT_EQ(xml.Texts(tx + "p:RmtInf/p:Ustrd").size(), 3u);
}

TEST_F(SepaTest, EmptyRemittanceLineLeavesItOutAndLongTextsAreCut) {
  // The holder is built so that the limit of 70 falls into the converted umlauts.
  Run("update AUSKOPF set KONTOINHABER = :k where AUSNR = 12", {{"k", std::string(60, 'x') + " & ÄÖÜ ß"}});
  In(window, [&] {
    FillTransfer("15062026");
    // 29 characters as typed, but 35 once each "&" has become "und". Cutting to the field's 30
    // ends right behind the third "und ", whose blank is trimmed before the number is added.
    driver.Type(window.EdEndToEndIDUebw, "Schau & Schau & Schau & Schau");
    window.EdUstrd.SetText("");
    // The list of exhibitors left out appears here too; its content is tested elsewhere, so the
    // box is just closed.
    driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Click(box.BtnOK); });
    driver.Click(window.BtnSEPAUebw);
  });
  ASSERT_TRUE(kwtest::ValidAgainst("pain.001.001.03.xsd", TransferPath()));
  const kwtest::TXmlDoc xml(ReadFile(TransferPath()));
  const std::string tx = "/p:Document/p:CstmrCdtTrfInitn/p:PmtInf/p:CdtTrfTxInf/";
  EXPECT_EQ(xml.Count(tx + "p:RmtInf"), 0u);
  // The reference as its field shows it once left: converted, cut to the field's 30 characters.
  EXPECT_EQ(xml.Texts(tx + "p:PmtId/p:EndToEndId").back(), "Schau und Schau und Schau und 12");
  // 60 letters and " und " make 65, which leaves five characters for "AeOeUe ss": the last umlaut
  // keeps its "U" and loses its "e".
  EXPECT_EQ(xml.Texts(tx + "p:Cdtr/p:Nm").back(), std::string(60, 'x') + " und AeOeU");
}

TEST_F(SepaTest, RecurringSequenceWhenNotTheFirstDebit) {
  // With neither button chosen the file must still name a sequence, and that is the first debit.
  for (const auto& [first, recurring, expected] : {std::tuple{false, false, "FRST"}, std::tuple{true, false, "FRST"},
                                                    std::tuple{false, true, "RCUR"}}) {
    In(window, [&] {
      window.RBFRST.SetChecked(first);
      window.RBRCUR.SetChecked(recurring);
      FillDebit("20062026");
      // Two boxes as in the full debit test: the BIC not found for exhibitor 5 and the list of
      // those left out.
      driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Click(box.BtnOK); });
      driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Click(box.BtnOK); });
      driver.Click(window.BtnSEPALS);
    });
    const kwtest::TXmlDoc xml(ReadFile(DebitPath()));
    EXPECT_EQ(xml.Text("/p:Document/p:CstmrDrctDbtInitn/p:PmtInf/p:PmtTpInf/p:SeqTp"), expected);
  }
}

// Covers bad show data as well as bad dates. One note is announced per case, so the run has to end
// at the first obstacle.
TEST_F(SepaTest, RefusalsWriteNothing) {
  struct Case {
    const char* what;
    // Changes the database or the clock for its case, run after SetUp and before the window opens.
    std::function<void()> arrange;
    bool debit;
    std::string due;
    std::string prenote_day;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"no creditor id", [&] { Run("update KONDA4 set GLAEUBID = ''"); }, true, "20062026", "01", {"Gläubiger-ID fehlt"}},
      {"bad show IBAN", [&] { Run("update KONDA4 set IBAN = 'DE02120300000000202052'"); }, true, "20062026", "01",
       {"die IBAN der Ausstellung ist ungültig"}},
      {"bad show BIC", [&] { Run("update KONDA4 set BIC = 'BYLADEM'"); }, false, "20062026", "01",
       {"die BIC der Ausstellung ist ungültig"}},
      {"no due date", [] {}, true, "", "01", {"Fälligkeitsdatum muss eingegeben werden"}},
      {"no execution date", [] {}, false, "", "01", {"Fälligkeitsdatum muss eingegeben werden"}},
      {"pre-notification 4 days ago before noon", [] { Clock(2026, 6, 5, 11, 59); }, true, "20062026", "01",
       {"das Benachrichtigungsdatum musss mindestens 5 Arbeitstage in der Vergangenheit liegen"}},
      {"due date 5 days ahead from noon", [] { Clock(2026, 6, 15, 12, 0); }, true, "20062026", "01",
       {"das Fälligkeitsdatum muss mindestens 5 Arbeitstage in der Zukunft liegen"}},
      {"unreadable pre-notification", [] {}, true, "20062026", "32", {"Benachrichtigungsdatum ist falsch oder ungültig"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.arrange();
    In(window, [&] {
      if (c.debit) {
        // The form is filled with good values first and then the dates of the case are put in, so
        // nothing but the arranged fault can cause the refusal.
        FillDebit("");
        window.EdEETT.SetText(c.prenote_day);
        window.EdFaellDatum.SetText(c.due);
      } else {
        FillTransfer("");
        window.EdFaellDatumUebw.SetText(c.due);
      }
      ExpectNote(c.lines);
      driver.Click(c.debit ? window.BtnSEPALS : window.BtnSEPAUebw);
    });
    EXPECT_FALSE(std::filesystem::exists(c.debit ? DebitPath() : TransferPath()));
    // An empty BIC for an exhibitor whose bank is known proves that the refusal came before the
    // BIC pass, not just before the file.
    EXPECT_EQ(Value("select BIC from AUSKOPF where AUSNR = 12"), "");
  }
}

TEST_F(SepaTest, TheDateRulesRoundTheCurrentDay) {
  // Pre-notification 4 days ago is taken from noon on, a due date 5 days ahead only before noon.
  for (const auto& [hour, prenote_ok, due_ok] : {std::tuple{11, false, true}, std::tuple{12, true, false}}) {
    Clock(2026, 6, 5, hour, 0);
    // The results are those of a current moment rounded to the nearest day. At 11:00 it counts as
    // 5 June, so 1 June lies 4 days back and 10 June 5 ahead; at 12:00 it counts as 6 June, and
    // the distances become 5 and 4.
    EXPECT_EQ(DaysFromToday(rtl::EncodeDate(2026, 6, 1)) <= -5, prenote_ok) << hour;
    EXPECT_EQ(DaysFromToday(rtl::EncodeDate(2026, 6, 10)) >= 5, due_ok) << hour;
  }
  // Through the window: 4 days ago in the afternoon, due 6 days ahead.
  Clock(2026, 6, 5, 15, 0);
  In(window, [&] {
    // At 15:00 the day counts as 6 June, so 1 June is 5 days back and 11 June 5 days ahead: both
    // dates pass exactly at their limit.
    FillDebit("11062026");
    driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Click(box.BtnOK); });
    driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Click(box.BtnOK); });
    driver.Click(window.BtnSEPALS);
  });
  EXPECT_TRUE(std::filesystem::exists(DebitPath()));
}

TEST_F(SepaTest, PreNotificationIsStoredAndShownAgain) {
  In(window, [&] {
    driver.Type(window.EdEETT, "03");
    driver.Type(window.EdEEMM, "05");
    driver.Type(window.EdEEJJJJ, "2026");
    driver.Click(window.BtnEEPruefen);
  });
  // Typed as day, month and year, stored as year, month and day.
  EXPECT_EQ(Value("select KONTONR from KONDA4"), "2026-05-03");
  // Opened a second time, the window has to fill the three fields from the stored date.
  In(window, [&] {
    EXPECT_EQ(window.EdEETT.Text() + window.EdEEMM.Text() + window.EdEEJJJJ.Text(), "03052026");
    // 30 and 02 are possible as day and month on their own; only the date they form does not
    // exist.
    window.EdEETT.SetText("30");
    window.EdEEMM.SetText("02");
    ExpectNote({"Datum ist falsch oder ungültig"});
    driver.Click(window.BtnEEPruefen);
  });
  // The refused date must not replace the good one stored before.
  EXPECT_EQ(Value("select KONTONR from KONDA4"), "2026-05-03");
}

// Writes a good file first, then makes the second attempt fail and compares the bytes.
TEST_F(SepaTest, FailedWriteKeepsThePreviousFile) {
  In(window, [&] {
    FillDebit("20062026");
    driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Click(box.BtnOK); });
    driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Click(box.BtnOK); });
    driver.Click(window.BtnSEPALS);
  });
  const std::string before = ReadFile(DebitPath());
  ASSERT_FALSE(before.empty());
  // The temporary file cannot be created where a folder of its name stands.
  std::filesystem::create_directory(DebitPath() + ".kwtmp");
  // An hour later the message id would differ, so equal bytes at the end prove that the old file
  // was kept and not written again with the same content.
  Clock(2026, 6, 12, 15, 0);
  In(window, [&] {
    FillDebit("20062026");
    driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Click(box.BtnOK); });
    // The second box reports the failed writing, where a successful run would list the exhibitors
    // left out.
    driver.ExpectWindow("TFNR", [&](ui::TForm&) {
      EXPECT_EQ(box.MNR.Lines()[0], "die SEPA-Lastschriftdatei wurde nicht erstellt:");
      EXPECT_EQ(box.MNR.Lines()[1], "Datei SEPA-Lastschrift.xml kann nicht erstellt werden");
      driver.Click(box.BtnOK);
    });
    driver.Click(window.BtnSEPALS);
    // No line about a created file may stand in the window after a failure.
    EXPECT_EQ(window.LAnzeigeXMLerstellt.Caption(), "");
  });
  EXPECT_EQ(ReadFile(DebitPath()), before);
}

TEST_F(SepaTest, TheBicPassStoresAllOrNothing) {
  TSepaPayments payments(Executor());
  // Makes the database fail while the pass is running; the count of 0 below shows that no BIC from
  // the broken pass stays behind.
  Executor().FailAt(3);
  EXPECT_THROW(payments.LookUpBics(), rtl::Exception);
  EXPECT_EQ(Value("select COUNT(*) as N from AUSKOPF where BIC <> ''"), "0");
  // Switches the failure off, so the same object can run the pass to its end.
  Executor().FailAt(0);
  const std::vector<TSepaMissingBic> missing = payments.LookUpBics();
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0].ausnr, 5);
  // Six of the seven exhibitors with an IBAN. Number 7 is among them despite his wrong check
  // digits, since the lookup needs only the bank code.
  EXPECT_EQ(Value("select COUNT(*) as N from AUSKOPF where BIC <> ''"), "6");
}

TEST_F(SepaTest, NoBookableExhibitorWritesNoFile) {
  In(window, [&] {
    FillTransfer("15062026");
    // Within 7 to 8 one exhibitor has a wrong IBAN and the other has none, so the payers are found
    // but none is accepted.
    driver.Type(window.EdUWAusnr_von, "7");
    driver.Type(window.EdUWAusnr_bis, "8");
    ExpectNote({"im Bereich der Melde-Nummern ist keine Überweisung möglich,", "es wurde keine Datei erstellt"});
    driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Click(box.BtnOK); });
    driver.Click(window.BtnSEPAUebw);
  });
  EXPECT_FALSE(std::filesystem::exists(TransferPath()));
}

// Every character between the tags is one the banks take.
::testing::AssertionResult OnlySepaCharacters(const std::string& xml) {
  // Blank, carriage return and line feed belong to the set here because the text between the tags
  // includes the line breaks from one element to the next.
  const std::string set = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/-?:().,'+ \r\n";
  // Names and attributes inside a tag are skipped, as the namespace addresses hold signs outside
  // the set. The text is tested byte by byte, so part of a multi-byte character fails, and so does
  // an "&" from an escaped sign.
  bool in_tag = false;
  for (std::size_t i = 0; i < xml.size(); ++i) {
    const char c = xml[i];
    if (c == '<') in_tag = true;
    else if (c == '>') in_tag = false;
    else if (!in_tag && set.find(c) == std::string::npos)
      return ::testing::AssertionFailure() << "'" << c << "' in: " << xml.substr(i < 40 ? 0 : i - 40, 80);
  }
  return ::testing::AssertionSuccess();
}

TEST_F(SepaTest, NamesOutsideTheBankCharacterSetAreWrittenPlain) {
  // Mixes signs that are dropped, such as quotes, dashes and the euro, with letters that have a
  // plain form, so that both kinds meet in one name.
  Run("update KONDA4 set AUSSTELLUNG = :a, AUFTRAGGEBER = :h",
      {{"a", "„Große“ Schau 2026 – Ærø & Øresund € 5,-"}, {"h", "«Šumava» Œuvre; Nr. 7"}});
  Run("update AUSKOPF set NAME = :n, VORNAME = :v, KONTOINHABER = :k where AUSNR = 12",
      {{"n", "Brontë-Šimák"}, {"v", "Zoë \"Zo\" Ñúñez"}, {"k", "Þórdís Ægisdóttir ‘Hof’ ×"}});
  // Stored as typed in lower case: checked, looked up and written in capitals.
  Run("update AUSKOPF set IBAN = 'de12500105170648489890' where AUSNR = 3");
  In(window, [&] {
    FillDebit("20062026");
    window.EdEndToEndID.SetText("Standgeld für Łódź 2026 – „Dank“");
    driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Click(box.BtnOK); });
    driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Click(box.BtnOK); });
    driver.Click(window.BtnSEPALS);
    // The field shows the text as the file carries it.
    EXPECT_EQ(window.EdEndToEndID.Text(), "Standgeld fuer Lodz 2026 Dank");
    // The same opening of the window writes both files, so the loop below can put them through the
    // same two checks.
    FillTransfer("15062026");
    window.EdUstrd.SetText("Preisgeld € & Verkauf – «Ærø»");
    driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Click(box.BtnOK); });
    driver.Click(window.BtnSEPAUebw);
  });
  for (const auto& [schema, path] : {std::pair{"pain.008.001.02.xsd", DebitPath()},
                                     std::pair{"pain.001.001.03.xsd", TransferPath()}}) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(kwtest::ValidAgainst(schema, path));
    EXPECT_TRUE(OnlySepaCharacters(ReadFile(path)));
  }
  const kwtest::TXmlDoc debit(ReadFile(DebitPath()));
  const std::string pmt = "/p:Document/p:CstmrDrctDbtInitn/p:PmtInf/";
  // Quotes, dash and euro sign vanish together with the surplus blanks, while the comma and the
  // hyphen of "5,-" belong to the set and stay.
  EXPECT_EQ(debit.Text("/p:Document/p:CstmrDrctDbtInitn/p:GrpHdr/p:InitgPty/p:Nm"),
            "Grosse Schau 2026 AEro und Oresund 5,-");
  EXPECT_EQ(debit.Text(pmt + "p:Cdtr/p:Nm"), "Sumava OEuvre Nr. 7");
  EXPECT_EQ(debit.Texts(pmt + "p:DrctDbtTxInf/p:Dbtr/p:Nm"),
            (std::vector<std::string>{"Mueller und Soehne GbR", "THordis AEgisdottir Hof"}));
  // Exhibitor 12 comes last because his new name still sorts behind Albers.
  EXPECT_EQ(debit.Texts(pmt + "p:DrctDbtTxInf/p:UltmtDbtr/p:Nm").back(), "Bronte-Simak Zoe Zo Nunez");
  EXPECT_EQ(debit.Texts(pmt + "p:DrctDbtTxInf/p:DbtrAcct/p:Id/p:IBAN").front(), "DE12500105170648489890");
  EXPECT_EQ(debit.Texts(pmt + "p:DrctDbtTxInf/p:DbtrAgt/p:FinInstnId/p:BIC").front(), "INGDDEFFXXX");
  const kwtest::TXmlDoc transfer(ReadFile(TransferPath()));
  EXPECT_EQ(transfer.Texts("/p:Document/p:CstmrCdtTrfInitn/p:PmtInf/p:CdtTrfTxInf/p:RmtInf/p:Ustrd").front(),
            "Preisgeld und Verkauf AEro");
}

TEST_F(SepaTest, EachFileOfADayHasItsOwnMessageId) {
  auto message_ids = [&] {
    const std::string debit = kwtest::TXmlDoc(ReadFile(DebitPath())).Text("/p:Document/p:CstmrDrctDbtInitn/p:GrpHdr/p:MsgId");
    const std::string transfer =
        kwtest::TXmlDoc(ReadFile(TransferPath())).Text("/p:Document/p:CstmrCdtTrfInitn/p:GrpHdr/p:MsgId");
    return std::pair{debit, transfer};
  };
  std::vector<std::pair<std::string, std::string>> ids;
  // Two runs on the same day that differ in the minute alone, so an id built from the date only
  // would repeat.
  for (int minute : {3, 47}) {
    Clock(2026, 6, 12, 14, minute, 7, 5);
    In(window, [&] {
      FillDebit("20062026");
      driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Click(box.BtnOK); });
      driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Click(box.BtnOK); });
      driver.Click(window.BtnSEPALS);
      FillTransfer("15062026");
      // The longest reference the field takes: the stamp still fits the schema's 35 characters.
      driver.Type(window.EdEndToEndIDUebw, std::string(30, 'R'));
      driver.ExpectWindow("TFNR", [&](ui::TForm&) { driver.Click(box.BtnOK); });
      driver.Click(window.BtnSEPAUebw);
    });
    ids.push_back(message_ids());
  }
  EXPECT_EQ(ids[0].first, "Standgeld12.06.2026.14:03:07");
  EXPECT_EQ(ids[1].first, "Standgeld12.06.2026.14:47:07");
  // 35 characters less the 15 of the blank and stamp leave 20 of the 30 letters.
  EXPECT_EQ(ids[0].second, std::string(20, 'R') + " 20260612140307");
  EXPECT_EQ(ids[1].second, std::string(20, 'R') + " 20260612144707");
  // The id now has exactly the 35 characters that the schema allows, which makes this the limit
  // case.
  EXPECT_TRUE(kwtest::ValidAgainst("pain.001.001.03.xsd", TransferPath()));
}

}  // namespace
}  // namespace kw
