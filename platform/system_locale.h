#pragma once

namespace vormak {

// The decimal separator of the user's locale (LC_ALL, LC_NUMERIC, LANG),
// from the C library; "." when it is not a single byte or the locale is not
// installed.
char SystemDecimalSeparator();

}  // namespace vormak
