// NumericValue: the number at the start of a text.
#ifndef TOLVAN_TEXT_NUMERIC_VALUE_H_
#define TOLVAN_TEXT_NUMERIC_VALUE_H_

#include <string_view>

namespace tolvan {

/// The value of the number at the start of the text; 0 when it holds none.
/// Only the 128 bytes after leading blanks, tabs and line feeds count.
///
/// "&H" (hexadecimal), "&O" or "&" (octal) forms: a value worth at most 16
/// bits is signed 16-bit ("&HFFFF" is -1), one worth 17 to 32 bits signed
/// 32-bit; leading zeros are worth nothing. A value worth more than 32 bits
/// raises 6. A sign after the prefix ends the number (0); whatever follows
/// the digits, a type mark included, is ignored.
///
/// Decimal form: blanks, tabs, line feeds and carriage returns inside are
/// ignored; the first 19 significant digits are rounded once to the nearest
/// double. Raises 6 when that rounds beyond the largest double, and 13 for
/// a type mark ("%", "&", "@") that does not fit the number as written; an
/// overflow is raised before a type mismatch.
double NumericValue(std::string_view text);

}  // namespace tolvan

#endif  // TOLVAN_TEXT_NUMERIC_VALUE_H_
