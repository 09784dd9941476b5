// Test support of the papers, sales, payments and export: one data folder per test suite with
// the show tables emptied before each test, the prize-money columns written as fixture rows,
// the driver with the program's message box, and the reading and schema check of SEPA files.
#pragma once

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/aliases.h"
#include "app/masterdata/show_test_suite.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/float_format.h"

namespace kwtest {

class TSalesSuite : public TWindowSuite<> {
 protected:
  void SetUp() override {
    for (const char* table : {"AUSKOPF", "AUSPOS", "VERKTIERE", "AUSMSTR", "VEREINE"}) Run(std::string("delete from ") + table);
  }
  void TearDown() override {
    rtl::ResetClockForTests();
    TWindowSuite::TearDown();
  }

  // An entry form with the prize-money columns as the prize money writes them.
  struct TExhibitor {
    int ausnr = 0;
    std::string name = "", first_name = "";
    std::string zahlart = "B";
    std::string iban = "";
    double stand_fee = 0;
    double payout = 0;
    std::string holder = "";
    std::string bic = "";
  };
  void Exhibitor(const TExhibitor& e) {
    Run("insert into AUSKOPF (AUSNR, NAME, VORNAME, ZAHLART, IBAN, BIC, KONTOINHABER, STANDGELD_ERR, PREISUNDTVKGELD)\n"
        "values (:a, :n, :v, :z, :i, :b, :k, :s, :p)",
        {{"a", std::to_string(e.ausnr)}, {"n", e.name}, {"v", e.first_name}, {"z", e.zahlart}, {"i", e.iban},
         {"b", e.bic}, {"k", e.holder}, {"s", rtl::FloatToStr(e.stand_fee)}, {"p", rtl::FloatToStr(e.payout)}});
  }
  // An animal offered for sale (price 0: not for sale), its exhibitor's row written once.
  void SaleAnimal(int cage, const std::string& letter, int price, const std::string& sold = "N", int ausnr = 1,
                  const std::string& sex = "1", const std::string& breed = "Wyandotten",
                  const std::string& colour = "weiß") {
    Run("insert into AUSPOS (KEY1_AUSNR, KEY1_POSNR, KEY3_KAEFIGNR, KEY3_KAEFIGALPHA, KEY2_GESCHLECHT, VK_PREIS,\n"
        " VERKAUFT, GRUPPE, RASSE, FARBE, RASSETEXT, FARBETEXT, NAME)\n"
        "values (:a, :p, :k, :l, :g, :vk, :v, '010', '020', '030', :rt, :ft, 'Weiß')",
        {{"a", std::to_string(ausnr)}, {"p", std::to_string(cage)}, {"k", std::to_string(cage)}, {"l", letter},
         {"g", sex}, {"vk", std::to_string(price)}, {"v", sold}, {"rt", breed}, {"ft", colour}});
  }
  // All texts of the pages of the report host's last run, one string per page.
  static std::vector<std::string> PageTexts(const rpt::THeadlessReportHost& host) {
    std::vector<std::string> out;
    for (const rpt::TPage& page : host.Pages()) {
      std::string text;
      for (const std::string& t : page.Texts()) text += t + "|";
      out.push_back(text);
    }
    return out;
  }
  // The clock at dd.mm.yyyy hh:nn:ss,zzz.
  static void Clock(int year, int month, int day, int hour, int minute = 0, int second = 0, int ms = 0) {
    rtl::SetClockForTests(rtl::EncodeDate(year, month, day) + rtl::EncodeTime(hour, minute, second, ms));
  }

  // Shows `window` modally and runs `act` in it, then closes it.
  void In(ui::TForm& window, const std::function<void()>& act) {
    driver.ExpectWindow(window.ClassName(), [&](ui::TForm& form) {
      act();
      form.Close();
    });
    window.ShowModal();
  }
};

// A parsed XML file whose elements are read by path in the message's namespace ("p:").
class TXmlDoc {
 public:
  explicit TXmlDoc(const std::string& bytes)
      : doc_(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "sepa.xml", nullptr, XML_PARSE_NONET),
             xmlFreeDoc) {
    if (!doc_) return;
    context_.reset(xmlXPathNewContext(doc_.get()));
    const xmlNode* root = xmlDocGetRootElement(doc_.get());
    if (root && root->ns) xmlXPathRegisterNs(context_.get(), BAD_CAST "p", root->ns->href);
  }
  bool Parsed() const { return doc_ != nullptr; }
  // The texts of the nodes the path selects, in document order.
  std::vector<std::string> Texts(const std::string& path) const {
    std::vector<std::string> out;
    if (!context_) return out;
    std::unique_ptr<xmlXPathObject, void (*)(xmlXPathObjectPtr)> result(
        xmlXPathEvalExpression(BAD_CAST path.c_str(), context_.get()), xmlXPathFreeObject);
    if (!result || !result->nodesetval) return out;
    for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
      xmlChar* text = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
      out.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
      xmlFree(text);
    }
    return out;
  }
  std::string Text(const std::string& path) const {
    const auto texts = Texts(path);
    return texts.size() == 1 ? texts.front() : "<" + std::to_string(texts.size()) + " nodes>";
  }
  std::size_t Count(const std::string& path) const { return Texts(path).size(); }

 private:
  std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc_;
  std::unique_ptr<xmlXPathContext, void (*)(xmlXPathContextPtr)> context_{nullptr, xmlXPathFreeContext};
};

// Validates a written file against the vendored schema of its message; the output of xmllint
// on failure.
inline ::testing::AssertionResult ValidAgainst(const std::string& schema, const std::string& file) {
  const char* data = std::getenv("KW_TEST_DATA");
  const std::string xsd = std::string(data ? data : "app/papers/testdata") + "/sepa/" + schema;
  const std::string out = file + ".xmllint";
  const int rc = std::system(("xmllint --noout --schema '" + xsd + "' '" + file + "' >'" + out + "' 2>&1").c_str());
  if (rc == 0) return ::testing::AssertionSuccess();
  std::string text;
  if (FILE* f = std::fopen(out.c_str(), "rb")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  return ::testing::AssertionFailure() << file << " fails " << schema << ":\n" << text;
}

}  // namespace kwtest
