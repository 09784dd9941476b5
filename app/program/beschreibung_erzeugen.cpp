// Writes a document of the folder Beschreibung from its text source in the repository, as PDF
// through the report engine and as RTF for the program's document viewer:
//
//   beschreibung_erzeugen <quelle.txt> <ziel>     writes <ziel>.pdf and <ziel>.rtf
//
// The source is UTF-8 text, one block per group of lines, blocks apart by an empty line:
//   = Titel            the title (large, bold, centred)
//   == Überschrift     a heading; === a smaller one
//   - Punkt            an item of a list (its following lines continue it)
//   | Zeile            a line kept as it is, in a fixed-width font (form lines, table rows, so
//                      that their columns line up); "|" alone is an empty line
//   anything else      a paragraph; its lines are joined with a space
// Inside a block, *Wort* is printed bold (the captions of buttons and windows).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/qt/front_end.h"
#include "platform/qt/pdf_writer.h"
#include "platform/qt/report_font_metrics.h"
#include "platform/report/quick_rep.h"
#include "platform/report/report_controls.h"
#include "platform/report/rtf.h"
#include "platform/report/units.h"

namespace {

rpt::TFont Font(double size, bool bold) {
  rpt::TFont font;
  font.size = size;
  font.bold = bold;
  return font;
}

// One paragraph of `text` in `font`, with *...* as bold runs.
rpt::TRichParagraph Paragraph(const std::string& text, const rpt::TFont& font,
                              rpt::TAlignment alignment = rpt::taLeftJustify) {
  rpt::TRichParagraph paragraph;
  paragraph.alignment = alignment;
  rpt::TFont bold = font;
  bold.bold = true;
  bool in_bold = false;
  std::string run;
  auto flush = [&] {
    if (!run.empty()) paragraph.runs.push_back({run, in_bold ? bold : font});
    run.clear();
  };
  for (char c : text) {
    if (c == '*') {
      flush();
      in_bold = !in_bold;
    } else {
      run += c;
    }
  }
  flush();
  if (paragraph.runs.empty()) paragraph.runs.push_back({"", font});
  return paragraph;
}

std::string Rest(const std::string& line, size_t from) {
  size_t start = line.find_first_not_of(' ', from);
  return start == std::string::npos ? "" : line.substr(start);
}

rpt::TRichDocument Parse(std::istream& in) {
  const rpt::TFont body = Font(10, false);
  rpt::TRichDocument document;
  std::string block;  // a paragraph or list item being gathered
  bool item = false;
  auto space = [&] { document.paragraphs.push_back(Paragraph("", body)); };
  auto flush = [&] {
    if (block.empty()) return;
    document.paragraphs.push_back(Paragraph(item ? "•  " + block : block, body));
    if (!item) space();
    block.clear();
  };
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      const bool was_item = item;
      flush();
      if (was_item) space();
      item = false;
      continue;
    }
    if (line.rfind("===", 0) == 0 || line.rfind("==", 0) == 0 || line.rfind("= ", 0) == 0) {
      flush();
      item = false;
      // After kept lines (which have no space below them) a heading needs one above it.
      if (!document.paragraphs.empty() && !document.paragraphs.back().runs.front().text.empty()) space();
      const size_t level = line.find_first_not_of('=');
      const double size = level == 1 ? 16 : level == 2 ? 13 : 11;
      document.paragraphs.push_back(Paragraph(Rest(line, level), Font(size, true), level == 1 ? rpt::taCenter : rpt::taLeftJustify));
      space();
    } else if (line[0] == '|') {
      flush();
      item = false;
      rpt::TFont fixed = Font(8.5, false);
      fixed.name = "Courier New";
      document.paragraphs.push_back(Paragraph(line.size() > 2 ? line.substr(2) : "", fixed));
    } else if (line.rfind("- ", 0) == 0) {
      flush();
      item = true;
      block = Rest(line, 2);
    } else {
      block += (block.empty() ? "" : " ") + Rest(line, 0);
    }
  }
  flush();
  while (!document.paragraphs.empty() && document.paragraphs.back().runs.front().text.empty())
    document.paragraphs.pop_back();
  return document;
}

// The document on A4 pages with margins of 20 mm and the page number at the foot.
int WritePdf(const rpt::TRichDocument& document, const std::string& path) {
  rpt::TQuickRep report("QRBeschreibung");
  report.Page().SetPaperSize(rpt::psA4);
  report.Page().SetOrientation(rpt::poPortrait);
  report.Page().top_margin_mm = report.Page().bottom_margin_mm = 20;
  report.Page().left_margin_mm = report.Page().right_margin_mm = 20;
  report.SetFontMetrics(std::make_shared<qtfe::TQtFontMetrics>());
  rpt::TQRBand& text = report.AddBand("QRBdText", rpt::rbDetail);
  text.SetHeightMm(10);
  rpt::TQRRichText& rich = text.Add<rpt::TQRRichText>("QRRichText");
  rich.SetBounds(0, 0, rpt::MmToUnits(170), rpt::MmToUnits(8));
  rich.SetAutoStretch(true);
  rich.SetDocument(document);
  rpt::TQRBand& foot = report.AddBand("QRBdFuss", rpt::rbPageFooter);
  foot.SetHeightMm(8);
  rpt::TQRSysData& page = foot.Add<rpt::TQRSysData>("QRSeite");
  page.SetData(rpt::qrsPageNumber);
  page.SetText("Seite ");
  page.SetBounds(rpt::MmToUnits(140), rpt::MmToUnits(3), rpt::MmToUnits(30), rpt::MmToUnits(5));
  page.SetAlignment(rpt::taRightJustify);
  qtfe::TPdfSink sink(path);
  return report.Run(sink);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "Aufruf: beschreibung_erzeugen <quelle.txt> <ziel>\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "beschreibung_erzeugen: %s kann nicht gelesen werden\n", argv[1]);
    return 1;
  }
  try {
    const rpt::TRichDocument document = Parse(in);
    // A build step: the fonts are measured without a display.
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
      setenv("QT_QPA_PLATFORM", "offscreen", 0);
    qtfe::TQtFrontEnd front_end;
    const std::string target = argv[2];
    rpt::SaveRtfFile(target + ".rtf", document);
    const int pages = WritePdf(document, target + ".pdf");
    std::printf("%s.pdf: %d Seiten, %s.rtf\n", target.c_str(), pages, target.c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "beschreibung_erzeugen: %s\n", error.what());
    return 1;
  }
  return 0;
}
