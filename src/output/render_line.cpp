/*
 * Takes a line template apart into parts once, then builds output lines by appending those parts
 * in order. The constructor swaps placeholders for negative tokens and cuts the result into parts
 * twice, first with the time tokens kept and then with them erased. RenderLine picks one of the
 * two lists by whether the time text is empty and leaves the object unchanged.
 */
#include "output/render_line.h"

#include <cstdint>

#include "common/text.h"

namespace tevo {
namespace {

// A template as code units (0 and up) and placeholders already replaced
// (below 0), which no later search can match.
using Tokens = std::vector<int32_t>;
constexpr int32_t kTimeToken = -1;
constexpr int32_t kTemperatureToken = -2;
constexpr int32_t kDewPointToken = -3;

// ReplaceAll on tokens: left to right, never overlapping, and a
// placeholder token never part of a match.
Tokens ReplaceToken(const Tokens& tokens, std::u16string_view pattern,
                    int32_t token) {
  Tokens out;
  size_t i = 0;
  while (i < tokens.size()) {
    // The length test comes first so that tokens[i + j] stays in range. Code units are 0 to 65535
    // here, so a negative token equals none of them and ends the match.
    bool match = i + pattern.size() <= tokens.size();
    for (size_t j = 0; match && j < pattern.size(); ++j) {
      match = tokens[i + j] == static_cast<int32_t>(pattern[j]);
    }
    if (match) {
      out.push_back(token);
      i += pattern.size();
    } else {
      out.push_back(tokens[i++]);
    }
  }
  return out;
}

}  // namespace

LineTemplate::LineTemplate(std::u16string_view template_text) {
  Tokens tokens(template_text.begin(), template_text.end());
  tokens = ReplaceToken(tokens, u"%dt%", kTimeToken);
  const auto finish = [](Tokens rest, std::vector<Part>* parts) {
    rest = ReplaceToken(rest, u"%te%", kTemperatureToken);
    rest = ReplaceToken(rest, u"%dp%", kDewPointToken);
    for (const int32_t token : rest) {
      if (token >= 0) {
        // Neighbouring code units gather in one part; a new part starts only at the beginning or
        // after a placeholder.
        if (parts->empty() || parts->back().content != Content::kOwnText) {
          parts->push_back({Content::kOwnText, {}});
        }
        parts->back().text.push_back(static_cast<char16_t>(token));
      } else {
        parts->push_back({token == kTimeToken          ? Content::kTime
                          : token == kTemperatureToken ? Content::kTemperature
                                                       : Content::kDewPoint,
                          {}});
      }
    }
  };
  finish(tokens, &with_time_);
  // Must follow the first call of finish, which still needs the time tokens. Erasing can join a
  // new placeholder: "%t%dt%e%" yields "%t", the time and "e%" above, but a single "%te%", so the
  // temperature, below.
  std::erase(tokens, kTimeToken);
  finish(tokens, &without_time_);
}

void LineTemplate::RenderLine(std::u16string_view measure_time_text,
                              std::u16string_view temperature_text,
                              std::u16string_view dew_point_text,
                              std::u16string* line) const {
  for (const Part& part : Parts(measure_time_text.empty())) {
    switch (part.content) {
      case Content::kOwnText:
        line->append(part.text);
        break;
      case Content::kTime:
        line->append(measure_time_text);
        break;
      case Content::kTemperature:
        line->append(temperature_text);
        break;
      case Content::kDewPoint:
        line->append(dew_point_text);
        break;
    }
  }
}

}  // namespace tevo
