#include "platform/report/band_writer.h"

#include <gtest/gtest.h>

#include "platform/report/quick_rep.h"
#include "platform/report/units.h"

namespace rpt {
namespace {

struct Bounds {
  double left, top, width, height;
};
void ExpectBounds(const TQRPrintable& control, Bounds expected) {
  EXPECT_DOUBLE_EQ(control.Left(), expected.left) << control.Name();
  EXPECT_DOUBLE_EQ(control.Top(), expected.top) << control.Name();
  EXPECT_DOUBLE_EQ(control.Width(), expected.width) << control.Name();
  EXPECT_DOUBLE_EQ(control.Height(), expected.height) << control.Name();
}

// A report measured in millimetres: positions and given heights are converted, a line's
// height comes from the report's own rule in layout units and is not converted again.
TEST(BandWriter, PlacesTextsInTheReportsUnitWithItsLineHeightAndTypeface) {
  TQuickRep report;
  TQRBand& band = report.AddBand("Band", rbDetail);
  const TBandWriter mm({.length = MmToUnits,
                        .line_height = [](double points) { return points + 5; },
                        .font = "Liberation Sans"});

  TQRLabel& title = mm.Label(band, "Title", "Preisrichter", {10, 2, 50},
                             {.size = 12, .bold = true, .alignment = taCenter, .fit_floor = 7});
  ExpectBounds(title, {MmToUnits(10), MmToUnits(2), MmToUnits(50), 17});
  EXPECT_EQ(title.Caption(), "Preisrichter");
  EXPECT_EQ(title.Font().name, "Liberation Sans");
  EXPECT_TRUE(title.Font().bold);
  EXPECT_EQ(title.Alignment(), taCenter);
  EXPECT_DOUBLE_EQ(title.FitFloor(), 7);

  TQRExpr& tall = mm.Expr(band, "Tall", [] { return "x"; }, {0, 0, 20, 8});
  ExpectBounds(tall, {0, 0, MmToUnits(20), MmToUnits(8)});
  EXPECT_DOUBLE_EQ(tall.FitFloor(), 0);  // unfitted unless asked

  // Without a measure: layout units, the default line, the control's own typeface.
  const TBandWriter plain;
  TQRLabel& label = plain.Label(band, "Plain", "", {4, 1, 100}, {.size = 10});
  ExpectBounds(label, {4, 1, 100, 18});
  EXPECT_EQ(label.Font().name, TFont{}.name);
}

TEST(BandWriter, RulesAreAsThickAsTheirPen) {
  TQuickRep report;
  TQRBand& band = report.AddBand("Band", rbDetail);
  const TBandWriter mm({.length = MmToUnits});
  TQRShape& across = mm.Rule(band, "Across", 0, 10, 190, 2);
  ExpectBounds(across, {0, MmToUnits(10), MmToUnits(190), 2});
  EXPECT_EQ(across.Shape(), qrsHorLine);
  EXPECT_DOUBLE_EQ(across.PenWidth(), 2);
  TQRShape& down = mm.VerticalRule(band, "Down", 100, 0, 5);
  ExpectBounds(down, {MmToUnits(100), 0, 1, MmToUnits(5)});
  EXPECT_EQ(down.Shape(), qrsVertLine);
}

}  // namespace
}  // namespace rpt
