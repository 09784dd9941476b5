/*
 * Builds the bytes of a direct debit or credit transfer document from a show, an order and a list
 * of exhibitors. Accept runs first and fills the count, the sum and the omissions of the
 * TSepaFile, because the group header states the totals before the first transaction is written.
 * The builder then walks down the document through TXmlOut, opening and closing elements in file
 * order, and Finish hands over the text. Names and free texts pass through Value, while account
 * numbers, dates and the creditor id go in as given. Nothing is stored here; that is left to the
 * caller.
 */
#include "app/papers/sepa_files.h"

#include <libxml/xmlwriter.h>

#include <memory>

#include "app/core/field_routines.h"
#include "app/papers/sepa_text.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/utf8_string.h"

namespace kw {

namespace {

// The schema's limits in characters.
constexpr std::size_t kNameChars = 70;
constexpr std::size_t kIdChars = 35;
constexpr std::size_t kRemittanceChars = 140;
// SEPA books at most 999,999,999.99 euros in one transaction.
constexpr std::int64_t kMaxCents = 99'999'999'999;

// A value as the files write it: in the banks' character set, cut to `chars` characters.
std::string Value(const std::string& text, std::size_t chars) {
  // Converting can lengthen a text, so the cut comes after it: "Groß & Klein" at 10 characters
  // becomes "Gross und ", and the trim then takes off the blank that the cut left at the end.
  return rtl::TrimRight(CutChars(SepaText(text), chars));
}

// The message ids: a bank refuses a file whose id it has seen before, so each carries the time
// of day of its file as well.
std::string DebitMessageId(rtl::TDateTime now) { return "Standgeld" + rtl::FormatDateTime("dd.mm.yyyy.hh:nn:ss", now); }
std::string TransferMessageId(const std::string& reference, rtl::TDateTime now) {
  // The blank and 14 digits take 15 characters, which leaves 20 of the 35 to the reference. The
  // stamp is kept whole, since it is what tells two files with the same reference apart.
  const std::string stamp = " " + rtl::FormatDateTime("yyyymmddhhnnss", now);
  return rtl::TrimRight(CutChars(reference, kIdChars - stamp.size())) + stamp;
}

std::string FullName(const TSepaPayer& p) { return rtl::Trim(p.name + " " + p.first_name); }
// The account may belong to someone other than the exhibitor; a holder of blanks alone counts as
// none, and the exhibitor's own name stands in.
std::string HolderName(const TSepaPayer& p) { return rtl::Trim(p.holder).empty() ? FullName(p) : p.holder; }

// Writes the document through libxml2's text writer into memory; every call is checked.
class TXmlOut {
 public:
  TXmlOut() : buffer_(xmlBufferCreate(), xmlBufferFree) {
    if (!buffer_) Fail();
    writer_.reset(xmlNewTextWriterMemory(buffer_.get(), 0));
    if (!writer_) Fail();
    // Indenting with an empty string puts elements on lines of their own without leading blanks.
    Check(xmlTextWriterSetIndent(writer_.get(), 1));
    Check(xmlTextWriterSetIndentString(writer_.get(), BAD_CAST ""));
    Check(xmlTextWriterStartDocument(writer_.get(), "1.0", "UTF-8", nullptr));
  }
  // Leaves the Document element open, so the builder has to end it. The attributes must follow
  // Start directly: once a child or text is written, the start tag is closed and takes no more.
  void Document(const char* message) {
    const std::string ns = std::string("urn:iso:std:iso:20022:tech:xsd:") + message;
    Start("Document");
    Attribute("xmlns", ns);
    Attribute("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
    Attribute("xsi:schemaLocation", ns + " " + message + ".xsd");
  }
  void Start(const char* name) { Check(xmlTextWriterStartElement(writer_.get(), BAD_CAST name)); }
  void End() { Check(xmlTextWriterEndElement(writer_.get())); }
  void Attribute(const char* name, const std::string& value) {
    Check(xmlTextWriterWriteAttribute(writer_.get(), BAD_CAST name, BAD_CAST value.c_str()));
  }
  // The writer escapes markup characters in the value itself, so values are passed unescaped.
  void Leaf(const char* name, const std::string& value) {
    Check(xmlTextWriterWriteElement(writer_.get(), BAD_CAST name, BAD_CAST value.c_str()));
  }
  // Not a Leaf, because the currency attribute has to go between the start tag and the text.
  void Amount(const char* name, std::int64_t cents) {
    Start(name);
    Attribute("Ccy", "EUR");
    Check(xmlTextWriterWriteString(writer_.get(), BAD_CAST FormatCents(cents).c_str()));
    End();
  }
  // Start tags of `path` (outermost first), the leaf, and the end tags again.
  void Nested(std::initializer_list<const char*> path, const char* leaf, const std::string& value) {
    for (const char* p : path) Start(p);
    Leaf(leaf, value);
    for (std::size_t i = 0; i < path.size(); ++i) End();
  }
  // May be called once, as the last step: the writer is flushed and freed before the buffer is
  // read, so that no text is still held back in it, and nothing can be written afterwards.
  std::string Finish() {
    Check(xmlTextWriterEndDocument(writer_.get()));
    Check(xmlTextWriterFlush(writer_.get()));
    writer_.reset();
    return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer_.get())),
                       static_cast<std::size_t>(xmlBufferLength(buffer_.get())));
  }

 private:
  // The writer's functions answer -1 on failure and otherwise a number of bytes, so 0 is a
  // success.
  static void Check(int result) {
    if (result < 0) Fail();
  }
  [[noreturn]] static void Fail() { throw rtl::Exception("die XML-Datei konnte nicht aufgebaut werden"); }

  // Declared before the writer that writes into it: members are destroyed in reverse order, so the
  // writer goes first while its buffer still exists.
  std::unique_ptr<xmlBuffer, void (*)(xmlBufferPtr)> buffer_;
  std::unique_ptr<xmlTextWriter, void (*)(xmlTextWriterPtr)> writer_{nullptr, xmlFreeTextWriter};
};

// Points into the caller's vector of payers, which must stay unchanged as long as this is used.
// The cents are kept so that the transaction and the sums use the same rounded amount.
struct TAccepted {
  const TSepaPayer* payer;
  std::int64_t cents;
};

// The payers that the bank can book, in their order, and the others with their reason.
std::vector<TAccepted> Accept(const std::vector<TSepaPayer>& payers, bool bic_required, TSepaFile& file) {
  std::vector<TAccepted> accepted;
  accepted.reserve(payers.size());
  for (const TSepaPayer& p : payers) {
    // Rounded per payer before adding up, so the control sum equals the sum of the amounts
    // written.
    const std::int64_t cents = ToCents(p.amount);
    const char* reason = nullptr;
    // The first reason that applies ends the chain, so a payer left out is listed once; empty
    // fields are tested before invalid ones to give the more exact reason.
    if (p.iban.empty()) reason = "keine IBAN";
    else if (!IsValidIban(p.iban)) reason = "IBAN ungültig";
    else if (bic_required && p.bic.empty()) reason = "keine BIC";
    else if (!p.bic.empty() && !IsValidBic(p.bic)) reason = "BIC ungültig";
    else if (Value(HolderName(p), kNameChars).empty()) reason = "kein Name";
    else if (cents <= 0) reason = "Betrag 0,00 oder kleiner";
    else if (cents > kMaxCents) reason = "Betrag zu hoch";
    if (reason) {
      file.left_out.push_back({p.ausnr, FullName(p), reason});
      continue;
    }
    accepted.push_back({&p, cents});
    ++file.count;
    file.cents += cents;
  }
  return accepted;
}

// Must come after Accept, which has filled the count and the sum it writes.
void GroupHeader(TXmlOut& out, const std::string& message_id, const TSepaShow& show, const TSepaFile& file,
                 rtl::TDateTime now) {
  out.Start("GrpHdr");
  out.Leaf("MsgId", message_id);
  out.Leaf("CreDtTm", CreationDateTime(now));
  out.Leaf("NbOfTxs", std::to_string(file.count));
  out.Leaf("CtrlSum", FormatCents(file.cents));
  out.Nested({"InitgPty"}, "Nm", Value(show.name, kNameChars));
  out.End();
}

void Account(TXmlOut& out, const char* element, const std::string& iban) {
  out.Nested({element, "Id"}, "IBAN", iban);
}

void Agent(TXmlOut& out, const char* element, const std::string& bic) {
  out.Nested({element, "FinInstnId"}, "BIC", bic);
}

}  // namespace

// Answers the first obstacle found. The builders do not repeat these checks, and the names are
// tested in converted form because that is what gets written.
std::optional<std::string> ShowRefusal(const TSepaShow& show, bool debit) {
  if (debit && show.creditor_id.empty()) return "Gläubiger-ID fehlt";
  if (debit && !IsValidCreditorId(show.creditor_id)) return "die Gläubiger-ID der Ausstellung ist ungültig";
  if (show.iban.empty()) return "die IBAN der Ausstellung fehlt";
  if (!IsValidIban(show.iban)) return "die IBAN der Ausstellung ist ungültig";
  if (show.bic.empty()) return "die BIC der Ausstellung fehlt";
  if (!IsValidBic(show.bic)) return "die BIC der Ausstellung ist ungültig";
  if (Value(show.holder, kNameChars).empty()) return "der Auftraggeber (Kontoinhaber) der Ausstellung fehlt";
  if (Value(show.name, kNameChars).empty()) return "der Name der Ausstellung fehlt";
  return std::nullopt;
}

// The schema fixes the order of the elements, so these calls cannot be rearranged freely. With
// nobody accepted a document with a count of 0 still results; the caller must look at the count
// before storing it.
TSepaFile BuildDebitFile(const TSepaShow& show, const TSepaDebitOrder& order, const std::vector<TSepaPayer>& payers,
                         rtl::TDateTime now, const TSepaProgress& progress) {
  TSepaFile file;
  const std::vector<TAccepted> accepted = Accept(payers, true, file);
  // Cut to the length of an id because the same text serves as end-to-end id and as remittance
  // line.
  const std::string text = Value(order.text, kIdChars);
  TXmlOut out;
  out.Document("pain.008.001.02");
  out.Start("CstmrDrctDbtInitn");
  GroupHeader(out, DebitMessageId(now), show, file, now);
  out.Start("PmtInf");
  out.Leaf("PmtInfId", Value(show.holder, kIdChars));
  out.Leaf("PmtMtd", "DD");
  out.Leaf("NbOfTxs", std::to_string(file.count));
  out.Leaf("CtrlSum", FormatCents(file.cents));
  out.Start("PmtTpInf");
  out.Nested({"SvcLvl"}, "Cd", "SEPA");
  out.Nested({"LclInstrm"}, "Cd", "CORE");
  out.Leaf("SeqTp", order.recurring ? "RCUR" : "FRST");
  out.End();
  out.Leaf("ReqdColltnDt", order.due_date);
  out.Nested({"Cdtr"}, "Nm", Value(show.holder, kNameChars));
  Account(out, "CdtrAcct", show.iban);
  Agent(out, "CdtrAgt", show.bic);
  out.Leaf("ChrgBr", "SLEV");
  out.Start("CdtrSchmeId");
  out.Start("Id");
  out.Start("PrvtId");
  out.Start("Othr");
  out.Leaf("Id", show.creditor_id);
  out.Nested({"SchmeNm"}, "Prtry", "SEPA");
  // Closes Othr, PrvtId, Id and CdtrSchmeId.
  for (int i = 0; i < 4; ++i) out.End();
  for (const TAccepted& a : accepted) {
    const TSepaPayer& p = *a.payer;
    if (progress) progress(FullName(p));
    out.Start("DrctDbtTxInf");
    out.Nested({"PmtId"}, "EndToEndId", text);
    out.Amount("InstdAmt", a.cents);
    out.Start("DrctDbtTx");
    out.Start("MndtRltdInf");
    out.Leaf("MndtId", std::to_string(p.ausnr));
    out.Leaf("DtOfSgntr", order.signature_date);
    out.Leaf("AmdmntInd", "false");
    out.End();
    out.End();
    Agent(out, "DbtrAgt", p.bic);
    out.Nested({"Dbtr"}, "Nm", Value(HolderName(p), kNameChars));
    Account(out, "DbtrAcct", p.iban);
    // The debtor is the account holder, the ultimate debtor the exhibitor himself. Accept has
    // checked only the holder's name, so this one can still convert to nothing, and an empty name
    // element would break the schema.
    const std::string ultimate = Value(FullName(p), kNameChars);
    if (!ultimate.empty()) out.Nested({"UltmtDbtr"}, "Nm", ultimate);
    out.Nested({"RmtInf"}, "Ustrd", CutChars(text, kRemittanceChars));
    out.End();
  }
  out.End();  // PmtInf
  out.End();  // CstmrDrctDbtInitn
  out.End();  // Document
  file.xml = out.Finish();
  return file;
}

// The roles are turned round against the debit: here the show is the debtor and the exhibitors are
// the creditors.
TSepaFile BuildTransferFile(const TSepaShow& show, const TSepaTransferOrder& order,
                            const std::vector<TSepaPayer>& payers, rtl::TDateTime now, const TSepaProgress& progress) {
  TSepaFile file;
  const std::vector<TAccepted> accepted = Accept(payers, false, file);
  const std::string reference = Value(order.reference, kIdChars);
  const std::string remittance = Value(order.remittance, kRemittanceChars);
  TXmlOut out;
  out.Document("pain.001.001.03");
  out.Start("CstmrCdtTrfInitn");
  GroupHeader(out, TransferMessageId(reference, now), show, file, now);
  out.Start("PmtInf");
  out.Leaf("PmtInfId", Value(show.holder, kIdChars));
  out.Leaf("PmtMtd", "TRF");
  out.Leaf("BtchBookg", "true");
  out.Leaf("NbOfTxs", std::to_string(file.count));
  out.Leaf("CtrlSum", FormatCents(file.cents));
  out.Nested({"PmtTpInf", "SvcLvl"}, "Cd", "SEPA");
  out.Leaf("ReqdExctnDt", order.execution_date);
  out.Nested({"Dbtr"}, "Nm", Value(show.name, kNameChars));
  Account(out, "DbtrAcct", show.iban);
  Agent(out, "DbtrAgt", show.bic);
  out.Leaf("ChrgBr", "SLEV");
  for (const TAccepted& a : accepted) {
    const TSepaPayer& p = *a.payer;
    if (progress) progress(FullName(p));
    // The entry-form number makes the id; the reference gives way to it.
    const std::string suffix = " " + std::to_string(p.ausnr);
    out.Start("CdtTrfTxInf");
    // For entry-form number 12 the suffix takes 3 characters, so up to 32 of the reference remain.
    out.Nested({"PmtId"}, "EndToEndId", rtl::TrimRight(CutChars(reference, kIdChars - suffix.size())) + suffix);
    out.Start("Amt");
    out.Amount("InstdAmt", a.cents);
    out.End();
    // Without a BIC the bank finds the creditor's bank by the IBAN alone.
    if (!p.bic.empty()) Agent(out, "CdtrAgt", p.bic);
    out.Nested({"Cdtr"}, "Nm", Value(HolderName(p), kNameChars));
    Account(out, "CdtrAcct", p.iban);
    if (!remittance.empty()) out.Nested({"RmtInf"}, "Ustrd", remittance);
    out.End();
  }
  out.End();  // PmtInf
  out.End();  // CstmrCdtTrfInitn
  out.End();  // Document
  file.xml = out.Finish();
  return file;
}

}  // namespace kw
