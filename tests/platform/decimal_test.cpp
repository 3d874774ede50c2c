// The decimal reader behind the input scripts, the frame-time option and the salon's action messages: what
// it takes and what it refuses.
#include "platform/decimal.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using engine::DecimalForm;
using engine::parseDecimal;

// One text read in one form. The same value serves the double and the float reading.
struct Case {
  const char* text;
  DecimalForm form;
  bool ok;
  double value;  // expected when ok
};

// A sign is taken only as a leading minus or inside an exponent, so "+1" fails and "1e+2" gives
// 100. "1e3" appears twice because the form decides: General reads 1000, Fixed refuses the
// exponent. Numbers too large or too small for the type are refused, not turned into infinity or
// zero.
constexpr Case kCases[] = {
    {"0", DecimalForm::General, true, 0.0},        {"12.5", DecimalForm::General, true, 12.5},
    {"-3.25", DecimalForm::General, true, -3.25},  {"1.", DecimalForm::General, true, 1.0},
    {".5", DecimalForm::General, true, 0.5},       {"1e3", DecimalForm::General, true, 1000.0},
    {"2.5E-2", DecimalForm::General, true, 0.025}, {"1e+2", DecimalForm::General, true, 100.0},
    {"", DecimalForm::General, false, 0},          {".", DecimalForm::General, false, 0},
    {"-", DecimalForm::General, false, 0},         {"+1", DecimalForm::General, false, 0},
    {" 1", DecimalForm::General, false, 0},        {"1 ", DecimalForm::General, false, 0},
    {"1e", DecimalForm::General, false, 0},        {"1e+", DecimalForm::General, false, 0},
    {"0x10", DecimalForm::General, false, 0},      {"inf", DecimalForm::General, false, 0},
    {"nan", DecimalForm::General, false, 0},       {"1,5", DecimalForm::General, false, 0},
    {"1.2.3", DecimalForm::General, false, 0},     {"--1", DecimalForm::General, false, 0},
    {"1e999", DecimalForm::General, false, 0},     {"1e-999", DecimalForm::General, false, 0},
    {"1e3", DecimalForm::Fixed, false, 0},         {"-0.75", DecimalForm::Fixed, true, -0.75},
};

TEST(Decimal, ReadsWholeDecimalTextOnly) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string("text '") + c.text + "'");
    // No accepted text in the table gives -42, so a refused parse that wrote to its output would
    // show.
    double d = -42.0;
    EXPECT_EQ(parseDecimal(c.text, d, c.form), c.ok);
    EXPECT_EQ(d, c.ok ? c.value : -42.0);  // untouched when refused
    float f = -42.0f;
    EXPECT_EQ(parseDecimal(c.text, f, c.form), c.ok);
    EXPECT_EQ(f, c.ok ? static_cast<float>(c.value) : -42.0f);
  }
}

TEST(Decimal, FloatRangeIsTheFloatsOwn) {
  float f = 0;
  // The largest float is about 3.4e38. The limit must therefore come from the output's type, since
  // the same text is read into a double below.
  EXPECT_FALSE(parseDecimal("1e39", f));  // beyond float, within double
  double d = 0;
  EXPECT_TRUE(parseDecimal("1e39", d));
  EXPECT_EQ(d, 1e39);
  EXPECT_TRUE(parseDecimal("0.1", f));
  EXPECT_EQ(f, 0.1f);  // the nearest float, not a double rounded twice
}

}  // namespace
