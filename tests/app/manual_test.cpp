// The manual as the build makes it, held to the program: its synopsis is
// the usage that --help prints, its options are those that --help lists,
// and each warning it quotes is one of the forms in which tevo says them.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/warnings.h"
#include "common/text.h"
#include "e2e/tevo_runner.h"

namespace tevo {
namespace {

using testing::TevoSandbox;

std::vector<std::string> PageLines() {
  const std::optional<std::string> page =
      TevoSandbox::ReadFile(TevoSandbox::BuildPath(TEVO_MAN_PAGE));
  EXPECT_TRUE(page.has_value()) << TEVO_MAN_PAGE;
  std::vector<std::string> lines;
  size_t begin = 0;
  while (page && begin < page->size()) {
    const size_t end = page->find('\n', begin);
    lines.push_back(page->substr(begin, end - begin));
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  return lines;
}

// The lines of section `name`, up to the next section.
std::vector<std::string> Section(const std::string& name) {
  const std::vector<std::string> lines = PageLines();
  auto at = std::find(lines.begin(), lines.end(), ".SH " + name);
  EXPECT_NE(lines.end(), at) << "no section " << name;
  if (at == lines.end()) return {};
  const auto end = std::find_if(at + 1, lines.end(), [](const std::string& l) {
    return l.starts_with(".SH ");
  });
  return std::vector<std::string>(at + 1, end);
}

// The escapes the page uses, as man shows them.
std::string Unescaped(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    if (next == '-' || next == 'e') {
      out += next == '-' ? '-' : '\\';
    } else if (next == 'f') {
      ++i;  // a font: \fB, \fI, \fP, \fR
    } else if (next == '(' && text.substr(i + 1, 2) == "dq") {
      out += '"';
      i += 2;
    } else if (next != '%' && next != '&') {
      out += next;
    }
  }
  return out;
}

// The text of one line of the page, fonts dropped: a macro line's
// arguments, joined by blanks or, for the macros that alternate fonts
// (.BR, .RB, .IR, ...), without; nothing for other macros.
std::string LineText(std::string_view line) {
  if (!line.starts_with('.')) return Unescaped(line);
  const size_t blank = line.find(' ');
  const std::string_view macro = line.substr(1, blank - 1);
  const bool alternating =
      macro.size() == 2 &&
      std::string_view("BIR").find(macro[0]) != std::string_view::npos &&
      std::string_view("BIR").find(macro[1]) != std::string_view::npos;
  if (macro != "B" && macro != "I" && !alternating) return "";
  std::vector<std::string> arguments;
  std::string_view rest =
      blank == std::string_view::npos ? "" : line.substr(blank + 1);
  while (!rest.empty()) {
    if (rest.front() == ' ') {
      rest.remove_prefix(1);
      continue;
    }
    std::string argument;
    if (rest.front() == '"') {
      size_t i = 1;
      for (; i < rest.size(); ++i) {
        if (rest[i] == '"' && i + 1 < rest.size() && rest[i + 1] == '"') {
          argument += '"';
          ++i;
        } else if (rest[i] == '"') {
          break;
        } else {
          argument += rest[i];
        }
      }
      rest.remove_prefix(std::min(i + 1, rest.size()));
    } else {
      const size_t end = rest.find(' ');
      argument = rest.substr(0, end);
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    }
    arguments.push_back(Unescaped(argument));
  }
  std::string text;
  for (const std::string& argument : arguments) {
    if (!text.empty() && !alternating) text += ' ';
    text += argument;
  }
  return text;
}

// `text` with every run of blanks one blank, none at its ends.
std::string Squeezed(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::vector<std::string> HelpLines() {
  const std::string help =
      ToUtf8(HelpText(u"/srv/metar/LEBL/tevo.ini", false, std::nullopt));
  std::vector<std::string> lines;
  size_t begin = 0;
  while (begin < help.size()) {
    const size_t end = help.find('\n', begin);
    lines.push_back(help.substr(begin, end - begin));
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  return lines;
}

TEST(Manual, SynopsisIsTheUsageOfHelp) {
  std::vector<std::string> usage;
  for (const std::string& line : HelpLines()) {
    if (line.empty()) break;
    usage.push_back(
        Squeezed(line.starts_with("Usage:") ? line.substr(6) : line));
  }
  std::vector<std::string> synopsis(1);
  for (const std::string& line : Section("SYNOPSIS")) {
    if (line == ".PP") break;
    if (line == ".br") {
      synopsis.emplace_back();
    } else {
      synopsis.back() = Squeezed(synopsis.back() + " " + LineText(line));
    }
  }
  ASSERT_GE(usage.size(), 2u);
  EXPECT_EQ(usage, synopsis);
}

// The letters, long names and value names that an option's text gives,
// such as "-c FILE, --config=FILE", each kind sorted: "c|config|FILE".
// What follows the last name and its value (a description) is left out.
std::string OptionKey(std::string_view text) {
  std::set<std::string> letters, names, values;
  const auto value_at = [&](std::string_view rest) {
    size_t n = 0;
    while (n < rest.size() && rest[n] >= 'A' && rest[n] <= 'Z') ++n;
    if (n > 0) values.insert(std::string(rest.substr(0, n)));
    return n;
  };
  while (text.starts_with('-')) {
    size_t i = 1;
    if (text.starts_with("--")) {
      i = 2;
      while (i < text.size() && text[i] != '=' && text[i] != ' ' &&
             text[i] != ',') {
        ++i;
      }
      names.insert(std::string(text.substr(2, i - 2)));
    } else {
      letters.insert(std::string(text.substr(1, 1)));
      i = 2;
      i += value_at(text.substr(i));  // "-cFILE"
    }
    if (i < text.size() && (text[i] == '=' || text[i] == ' ')) {
      const size_t n = value_at(text.substr(i + 1));
      if (n > 0) i += 1 + n;
    }
    text.remove_prefix(i);
    if (!text.starts_with(", -")) break;
    text.remove_prefix(2);
  }
  std::string key;
  for (const auto* kind : {&letters, &names, &values}) {
    if (!key.empty()) key += '|';
    for (const std::string& name : *kind) key += name + " ";
  }
  return key;
}

TEST(Manual, OptionsAreThoseOfHelp) {
  std::vector<std::string> help;
  bool in_options = false;
  for (const std::string& line : HelpLines()) {
    if (line == "Options:") {
      in_options = true;
    } else if (line.empty()) {
      in_options = false;
    } else if (in_options && line.starts_with("  -")) {
      help.push_back(OptionKey(line.substr(2)));
    }
  }
  std::vector<std::string> manual;
  const std::vector<std::string> lines = Section("OPTIONS");
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] == ".TP") manual.push_back(OptionKey(LineText(lines[i + 1])));
  }
  std::sort(help.begin(), help.end());
  std::sort(manual.begin(), manual.end());
  ASSERT_GE(help.size(), 5u);
  EXPECT_EQ(help, manual);
}

// Whether `text` is `pieces` with any text in each hole between them.
bool FillsForm(std::string_view text,
               const std::vector<std::string_view>& pieces, size_t piece) {
  const std::string_view fixed = pieces[piece];
  if (!text.starts_with(fixed)) return false;
  text.remove_prefix(fixed.size());
  if (piece + 1 == pieces.size()) return text.empty();
  for (size_t hole = 0; hole <= text.size(); ++hole) {
    if (FillsForm(text.substr(hole), pieces, piece + 1)) return true;
  }
  return false;
}

bool IsSaidByTevo(std::string_view text) {
  for (const std::u16string_view form : kWarningForms) {
    const std::string bytes = ToUtf8(form);
    std::vector<std::string_view> pieces;
    std::string_view rest = bytes;
    for (size_t hole; (hole = rest.find("{}")) != std::string_view::npos;) {
      pieces.push_back(rest.substr(0, hole));
      rest.remove_prefix(hole + 2);
    }
    pieces.push_back(rest);
    if (FillsForm(text, pieces, 0)) return true;
  }
  return false;
}

TEST(Manual, EachWarningItQuotesIsOneTevoSays) {
  // The matching itself: whole texts only, the holes filled.
  EXPECT_TRUE(IsSaidByTevo(
      "SlotMinutes=45 is not one of 1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 30 and "
      "60: slots of 30 minutes are used"));
  EXPECT_FALSE(IsSaidByTevo(
      "SlotMinutes=45 is not one of 1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 30 and "
      "60"));
  EXPECT_FALSE(IsSaidByTevo(
      "no OutFileName is set and ConfShowData is 0: the measurements a run "
      "takes go nowhere; set OutFileName"));

  // Each quoted in full, so that every word of it counts.
  const std::vector<std::string> lines = Section("WARNINGS");
  int quoted = 0;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] != ".TP" || !lines[i + 1].starts_with(".B \"tevo: ")) {
      continue;
    }
    ++quoted;
    const std::string text = LineText(lines[i + 1]).substr(6);
    EXPECT_TRUE(IsSaidByTevo(text)) << text;
  }
  EXPECT_GE(quoted, 10);
}

}  // namespace
}  // namespace tevo
