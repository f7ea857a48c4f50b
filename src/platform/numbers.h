#pragma once
// Number helpers shared by the whole program.

#include <QString>
#include <QStringView>
#include <cstdint>

namespace num {

// The number that a text begins with: optional blanks, optional sign, digits,
// optional fraction ("12.5px" gives 12.5, "-3" gives -3, ".5" gives 0.5).
// 0 when the text begins with no number. Always finite: a number too large
// for a double (hundreds of digits) gives the largest double of its sign.
double leadingNumber(QStringView text);

// Decimal text of a number: whole numbers without ".0", fractions in plain
// decimal notation without an exponent and without trailing zeros. An
// infinity is written as the largest double of its sign, NaN as 0.
QString numberText(double v);

// Rounds half away from zero (2.5 gives 3, -2.5 gives -3).
double roundHalfAway(double v);

// Saturating conversion to a 32-bit signed integer: NaN gives 0, values out of
// range give the nearest bound. The fraction is cut off (toward zero).
int32_t saturate(double v);

// roundHalfAway, then saturate.
int32_t roundInt(double v);

// Saturating integer arithmetic.
int32_t addSat(int32_t a, int32_t b);
int32_t subSat(int32_t a, int32_t b);
int32_t mulSat(int32_t a, int32_t b);

} // namespace num
