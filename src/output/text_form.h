#ifndef TEVO_OUTPUT_TEXT_FORM_H_
#define TEVO_OUTPUT_TEXT_FORM_H_

#include <optional>
#include <string_view>

namespace tevo {

// The text form of the output file and the history. Windows: the narrow
// encoding, the UTF-8 mark first where that is the encoding, CR LF after
// every line. Plain: what the Unix tools read as they are (awk, cut,
// Python's csv), UTF-8 whatever the locale, no mark and LF; the caller
// renders the lines without the template's closing blank.
enum class TextForm { kWindows, kPlain };

// The form a "TextForm" value names, "plain" or "windows" without regard to
// ASCII case; nullopt for any other.
std::optional<TextForm> TextFormNamed(std::u16string_view value);

}  // namespace tevo

#endif  // TEVO_OUTPUT_TEXT_FORM_H_
