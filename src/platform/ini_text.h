#ifndef TEVO_PLATFORM_INI_TEXT_H_
#define TEVO_PLATFORM_INI_TEXT_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "platform/text_encoding.h"

namespace tevo {

// The content of a settings file, as its bytes. A file that begins with the
// UTF-16 little-endian byte-order mark is UTF-16 little-endian text, and one
// that begins with the UTF-8 mark is UTF-8 text whatever the locale (some
// Windows editors save such files); the mark is no part of the first line.
// Any other file is 8-bit text in the platform's narrow encoding. 8-bit and
// UTF-8 text are decoded line by line, so that a byte that cannot be read
// spoils no other line.
//
// Lines end at CR LF, LF or CR. A section line starts, after blanks and
// tabs, with "[" and holds a "]"; its name is the text between, trimmed of
// blanks and tabs. Any other line with "=" is a key line: the key before the
// first "=", the value after it, both trimmed. Other lines, and every line
// before the first section, mean nothing. Names compare without regard to
// ASCII case, and only the first section `section` and the first matching
// key in it count.

// Whether `content` starts with the UTF-8 byte-order mark, which makes a
// settings file UTF-8 text.
bool StartsWithUtf8Mark(std::string_view content);

// Longest value a read gives, in UTF-16 code units.
inline constexpr size_t kMaxIniValueLength = 2047;

// The value of `key` in `section` of `content`: trimmed, one pair of equal
// quotation marks around it removed, cut to kMaxIniValueLength. Nullopt
// when the section or the key is missing.
std::optional<std::u16string> FindIniValue(std::string_view content,
                                           std::u16string_view section,
                                           std::u16string_view key,
                                           TextEncoding& encoding);

// The new content of a settings file once `key` in `section` is `value`;
// `content` is nullopt for a missing file. Only the key's line changes (its
// line break stays), or one key line, or a section line and a key line, are
// added; every other byte stays as it was, so that a user's comments,
// spacing and other sections survive a write. New lines are written as
// `key`=`value`, in the file's own encoding, and end in the file's first
// line break (CR LF, LF or CR), or in CR LF when it has none; a CR that
// would come just before an LF becomes CR LF, so that no line is lost.
std::string SetIniValue(std::optional<std::string_view> content,
                        std::u16string_view section, std::u16string_view key,
                        std::u16string_view value, TextEncoding& encoding);

// A section line or a key line of a settings file, for a look at the names
// a user wrote, which a read of one key never shows.
struct IniName {
  int line_number = 0;  // counted from 1
  // The section the line opens or stands in; nullopt for a key line before
  // every section, which means nothing.
  std::optional<std::u16string> section;
  // Nullopt for a section line.
  std::optional<std::u16string> key;
  // Whether it is the first section of its name: only that one is read.
  bool first_of_its_name = true;
};

// Whether two section or key names are one: ASCII letters compare without
// regard to case, as the settings file's names do.
bool SameIniName(std::u16string_view a, std::u16string_view b);

// Every section line and key line of `content`, in order.
std::vector<IniName> ListIniNames(std::string_view content,
                                  TextEncoding& encoding);

}  // namespace tevo

#endif  // TEVO_PLATFORM_INI_TEXT_H_
