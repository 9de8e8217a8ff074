#include "report/report_file.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "common/error.h"
#include "common/text.h"

namespace tevo {
namespace {

constexpr std::u16string_view kReportFileName = u"data.metar";

// Report files are nearly all ASCII, so eight bytes are tested at once
// where they can be.
bool AllAscii8(const unsigned char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return (word & 0x8080808080808080ull) == 0;
}

// UTF-16 code units of well-formed UTF-8: one per sequence, two for a
// four-byte sequence (a surrogate pair).
size_t Utf16Length(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t units = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    units += static_cast<size_t>((p[i] & 0xC0) != 0x80) +
             static_cast<size_t>(p[i] >= 0xF0);
  }
  return units;
}

// Decodes well-formed UTF-8 into `out`, which holds exactly enough room.
void DecodeUtf8(std::string_view bytes, char16_t* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* const end = p + bytes.size();
  while (p < end) {
    if (end - p >= 16 && AllAscii8(p) && AllAscii8(p + 8)) {
      for (int i = 0; i < 16; ++i) out[i] = p[i];
      out += 16;
      p += 16;
      continue;
    }
    const unsigned char lead = *p;
    if (lead < 0x80) {
      *out++ = lead;
      ++p;
    } else if (lead < 0xE0) {
      *out++ = static_cast<char16_t>(((lead & 0x1F) << 6) | (p[1] & 0x3F));
      p += 2;
    } else if (lead < 0xF0) {
      *out++ = static_cast<char16_t>(((lead & 0x0F) << 12) |
                                     ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
      p += 3;
    } else {
      const uint32_t code = ((lead & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) |
                            ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
      const uint32_t offset = code - 0x10000;
      *out++ = static_cast<char16_t>(0xD800 + (offset >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
      p += 4;
    }
  }
}

std::u16string DecodeUtf16Text(std::string_view bytes, bool big_endian) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t high = big_endian ? 0 : 1;
  const size_t low = 1 - high;
  size_t units = bytes.size() / 2;  // an odd last byte is dropped
  for (size_t i = 0; i < units; ++i) {
    if (p[2 * i] == 0 && p[2 * i + 1] == 0) {
      units = i;
      break;
    }
  }
  std::u16string text(units, u'\0');
  for (size_t i = 0; i < units; ++i) {
    text[i] = static_cast<char16_t>((p[2 * i + high] << 8) | p[2 * i + low]);
  }
  return text;
}

}  // namespace

bool IsWellFormedUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t left = bytes.size();
  while (left > 0) {
    if (left >= 8 && AllAscii8(p)) {
      p += 8;
      left -= 8;
      continue;
    }
    const size_t length = Utf8SequenceLength(
        std::string_view(reinterpret_cast<const char*>(p), left));
    if (length == 0) return false;
    p += length;
    left -= length;
  }
  return true;
}

std::optional<std::u16string> DecodeWellFormedUtf8(std::string_view bytes) {
  // Validity is judged on the whole content, the part after a U+0000 too,
  // as the system decoders judge it.
  if (!IsWellFormedUtf8(bytes)) return std::nullopt;
  // In UTF-8 a zero byte is always U+0000, so the cut can be made on bytes.
  const size_t zero = bytes.find('\0');
  if (zero != bytes.npos) bytes = bytes.substr(0, zero);
  std::u16string text(Utf16Length(bytes), u'\0');
  DecodeUtf8(bytes, text.data());
  return text;
}

std::u16string DecodeReportBytes(std::string_view bytes,
                                 Utf8Decoder decode_utf8) {
  // The rows are tested in this order, so FF FE 00 00 (a UTF-32 mark) is
  // taken as UTF-16 little-endian.
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    return decode_utf8(bytes.substr(3)).value_or(std::u16string());
  }
  if (bytes.starts_with("\xFF\xFE")) {
    return DecodeUtf16Text(bytes.substr(2), /*big_endian=*/false);
  }
  if (bytes.starts_with("\xFE\xFF")) {
    return DecodeUtf16Text(bytes.substr(2), /*big_endian=*/true);
  }
  return decode_utf8(bytes).value_or(std::u16string());
}

LineList ReportFile(Platform& platform) {
  std::string bytes;
  const OsError error = platform.ReadWholeFile(kReportFileName, &bytes);
  if (!error.ok()) {
    throw Error(kEFOpenError, FileErrorMessage(platform, u"Cannot open file",
                                               kReportFileName, error));
  }
  const Utf8Decoder system_decoder = platform.system_utf8_decoder();
  std::u16string text = DecodeReportBytes(
      bytes, system_decoder ? system_decoder : DecodeWellFormedUtf8);
  // The bytes go before the lines are indexed, so that the bytes, the text
  // and the line index are never held all at once.
  std::string().swap(bytes);
  return LineList::FromText(std::move(text));
}

}  // namespace tevo
