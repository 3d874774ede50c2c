// Reading a whole text as a decimal number, the same on every platform and in every C locale.
//
//   float x = 0;
//   if (!engine::parseDecimal("12.5", x)) ...            // plain decimal text, an exponent allowed
//   engine::parseDecimal("1e3", x, engine::DecimalForm::Fixed);   // false: no exponent in this form
//
// The text is an optional '-', digits with at most one '.' (at least one digit), and in the General form an
// optional exponent ('e' or 'E', an optional sign, digits). Nothing else is read: no spaces, no '+' in front,
// no hexadecimal, no "inf" or "nan". The value is the nearest one of the type; a text beyond the type's range
// (or one so small it would read as zero) is refused.
#pragma once

#include <string_view>

namespace engine {

enum class DecimalForm { General, Fixed };

// Reads all of `text` into `out`; false (and `out` untouched) when it is not a number of that form.
bool parseDecimal(std::string_view text, float& out, DecimalForm form = DecimalForm::General);
bool parseDecimal(std::string_view text, double& out, DecimalForm form = DecimalForm::General);

}  // namespace engine
