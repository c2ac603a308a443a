#pragma once

namespace vormak {

// The decimal separator of the user's locale (LC_ALL, LC_NUMERIC, LANG), as
// the window finds it; "." when it is not a single Latin-1 character.
char SystemDecimalSeparator();

}  // namespace vormak
