#ifndef TEVO_COMMON_UNICODE_TABLES_H_
#define TEVO_COMMON_UNICODE_TABLES_H_

namespace tevo {

// Two small facts about UTF-16 code units, from tables generated from the
// Unicode Character Database (see unicode_tables.cpp), so that they are the
// same on every machine and under every locale.

// Whether the code unit is a letter or a digit: Unicode general category
// L (Lu, Ll, Lt, Lm, Lo) or N (Nd, Nl, No). Surrogates are neither.
bool IsLetterOrDigit(char16_t c);

// The simple case folding of a code unit (its one-character case fold, or
// else its one-character lower case; itself when it has neither). Two texts
// compare without regard to case when their folded code units are equal.
char16_t FoldCase(char16_t c);

}  // namespace tevo

#endif  // TEVO_COMMON_UNICODE_TABLES_H_
