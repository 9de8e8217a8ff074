#!/usr/bin/env python3
"""Writes src/common/unicode_tables.cpp from the Unicode Character Database.

Usage: tools/gen_unicode_tables.py [--check] UCD_FOLDER

UCD_FOLDER holds UnicodeData.txt, CaseFolding.txt and SpecialCasing.txt of
one Unicode version (Debian's unicode-data package puts them in
/usr/share/unicode). The version written into the file is the one that
CaseFolding.txt and SpecialCasing.txt name in their first lines.

With --check the file is not written: the exit code is 0 when it already
holds what the data gives, 1 (with a diff on standard output) when not.

Only the Python standard library is used, and not its unicodedata module:
that one follows the Unicode version of whichever Python runs this, so the
tables would change with the Python.
"""

import argparse
import difflib
import pathlib
import re
import sys

OUTPUT = pathlib.Path(__file__).resolve().parent.parent / "src" / "common" / (
    "unicode_tables.cpp")

# The tables cover UTF-16 code units, that is the Basic Multilingual Plane.
PLANE_END = 0x10000
SURROGATES = range(0xD800, 0xE000)

# What clang-format (the repository's .clang-format) does to a braced list
# of many short items: as many columns as fit in this width, each as wide
# as its widest item. The generated file has to pass the format check.
COLUMN_LIMIT = 80
INDENT = "    "


def read_fields(path):
    """Yields the fields of each data line, comments and blank lines dropped."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield [field.strip() for field in line.split(";")]


def code_points(text):
    return [int(cp, 16) for cp in text.split()]


def version_of(path):
    """The version that a data file names in its first line."""
    with open(path, encoding="utf-8") as f:
        first = f.readline()
    match = re.match(r"#\s*" + re.escape(path.stem) + r"-(\d+\.\d+\.\d+)\.txt",
                     first)
    if not match:
        sys.exit(f"{path}: no version in its first line: {first.strip()!r}")
    return match.group(1)


def read_unicode_data(path):
    """General category and simple lower case of every BMP code point."""
    category = ["Cn"] * PLANE_END
    simple_lower = {}
    range_start = None
    for fields in read_fields(path):
        cp = int(fields[0], 16)
        if cp >= PLANE_END:
            break
        name, gc, lower = fields[1], fields[2], fields[13]
        if name.endswith(", First>"):
            range_start = cp
            continue
        if name.endswith(", Last>"):
            for c in range(range_start, cp + 1):
                category[c] = gc
            range_start = None
            continue
        category[cp] = gc
        if lower:
            simple_lower[cp] = int(lower, 16)
    return category, simple_lower


def read_case_folding(path):
    """The full case folding: statuses C (common) and F (full)."""
    folding = {}
    for fields in read_fields(path):
        if fields[1] in ("C", "F"):
            folding[int(fields[0], 16)] = code_points(fields[2])
    return folding


def read_special_lower(path):
    """Lower-case mappings of SpecialCasing.txt that hold in every context.

    Those with a condition (Final_Sigma, a language) would make the mapping
    of one code unit depend on its neighbours or on a language.
    """
    lower = {}
    for fields in read_fields(path):
        # code; lower; title; upper; [condition;] -- a trailing ";" leaves
        # an empty last field.
        condition = fields[4] if len(fields) > 4 else ""
        if not condition:
            lower[int(fields[0], 16)] = code_points(fields[1])
    return lower


def letter_or_digit_ranges(category):
    ranges = []
    start = None
    for c in range(PLANE_END + 1):
        inside = c < PLANE_END and category[c][0] in "LN"
        if inside and start is None:
            start = c
        elif not inside and start is not None:
            ranges.append((start, c - 1))
            start = None
    return ranges


def fold_deltas(folding, special_lower, simple_lower):
    """Code unit -> fold minus code unit, for every code unit that changes.

    The fold is the full case folding when that is one character (a code
    point without one folds to itself), else the full lower case when that
    is one character, else the code unit itself.
    """
    deltas = {}
    for c in range(PLANE_END):
        if c in SURROGATES:
            continue
        fold = folding.get(c, [c])
        if len(fold) != 1:
            fold = special_lower.get(c, [simple_lower.get(c, c)])
        if len(fold) == 1 and fold[0] != c:
            deltas[c] = fold[0] - c
    return deltas


def fold_runs(deltas):
    """Runs (first, last, delta, stride) that cover each delta exactly once.

    From the lowest code unit not yet covered, a run takes every code unit
    (stride 1) or every other one (stride 2) while the delta stays the same
    and the code unit is not yet covered; of the two, the one that reaches
    further wins, stride 1 on a tie. Upper and lower case alternate in many
    scripts, so stride 2 keeps the table short.
    """
    covered = set()
    runs = []
    for first in sorted(deltas):
        if first in covered:
            continue
        delta = deltas[first]
        best_last, best_stride = first, 1
        for stride in (1, 2):
            last = first
            while (deltas.get(last + stride) == delta and
                   last + stride not in covered):
                last += stride
            if last > best_last:
                best_last, best_stride = last, stride
        runs.append((first, best_last, delta, best_stride))
        covered.update(range(first, best_last + 1, best_stride))
    return runs


def braced_list(items):
    """The items one per cell, laid out in columns as clang-format does."""
    cells = [item + "," for item in items]
    columns = 1
    for n in range(len(cells), 0, -1):
        widths = [max(len(cell) for cell in cells[i::n]) for i in range(n)]
        if len(INDENT) + sum(widths) + n - 1 <= COLUMN_LIMIT:
            columns = n
            break
    widths = [max(len(cell) for cell in cells[i::columns])
              for i in range(columns)]
    lines = []
    for row in range(0, len(cells), columns):
        row_cells = cells[row:row + columns]
        padded = [cell.ljust(widths[i]) for i, cell in enumerate(row_cells)]
        padded[-1] = row_cells[-1]
        lines.append(INDENT + " ".join(padded))
    return "\n".join(lines)


PROLOGUE = """\
// Generated by tools/gen_unicode_tables.py from the Unicode Character
// Database; change the generator, not this file. To write it anew from a
// folder that holds UnicodeData.txt, CaseFolding.txt and SpecialCasing.txt
// (Debian's unicode-data package installs them in /usr/share/unicode):
//
//   python3 tools/gen_unicode_tables.py /usr/share/unicode
//
// With --check it only says whether this file is what those files give.

#include "common/unicode_tables.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace tevo {
namespace {

struct CodeRange {
  uint16_t first;
  uint16_t last;
};

// A run of code units first, first + stride, ... up to last whose fold is
// the code unit plus delta.
struct FoldRun {
  uint16_t first;
  uint16_t last;
  int32_t delta;
  uint16_t stride;
};

// Unicode {version}, Basic Multilingual Plane. kLetterOrDigit holds the
// ranges whose general category (UnicodeData.txt) starts with "L" or "N".
// kFold maps each code unit but the surrogates to its full case folding
// (CaseFolding.txt, statuses C and F) when that is one character, else to
// its full lower case (SpecialCasing.txt without conditions, then
// UnicodeData.txt) when that is one character; runs of equal delta, every
// code unit or every other one, make one FoldRun.
"""

EPILOGUE = """\
}  // namespace

bool IsLetterOrDigit(char16_t c) {
  // The ranges are sorted and disjoint: find the last one starting at or
  // before c.
  const auto* it =
      std::upper_bound(std::begin(kLetterOrDigit), std::end(kLetterOrDigit), c,
                       [](char16_t value, const CodeRange& range) {
                         return value < range.first;
                       });
  return it != std::begin(kLetterOrDigit) && c <= (it - 1)->last;
}

char16_t FoldCase(char16_t c) {
  if (c < 0x80)
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c;
  for (const FoldRun& run : kFold) {
    if (c >= run.first && c <= run.last && (c - run.first) % run.stride == 0) {
      return static_cast<char16_t>(c + run.delta);
    }
  }
  return c;
}

}  // namespace tevo
"""


def generate(ucd):
    versions = {version_of(ucd / name)
                for name in ("CaseFolding.txt", "SpecialCasing.txt")}
    if len(versions) != 1:
        sys.exit(f"{ucd}: data files of different versions: {sorted(versions)}")
    category, simple_lower = read_unicode_data(ucd / "UnicodeData.txt")
    ranges = letter_or_digit_ranges(category)
    runs = fold_runs(
        fold_deltas(read_case_folding(ucd / "CaseFolding.txt"),
                    read_special_lower(ucd / "SpecialCasing.txt"),
                    simple_lower))
    return "".join([
        PROLOGUE.replace("{version}", versions.pop()),
        "constexpr CodeRange kLetterOrDigit[] = {\n",
        braced_list(f"{{0x{first:04X}, 0x{last:04X}}}"
                    for first, last in ranges),
        "\n};\n",
        "constexpr FoldRun kFold[] = {\n",
        braced_list(f"{{0x{first:04X}, 0x{last:04X}, {delta}, {stride}}}"
                    for first, last, delta, stride in runs),
        "\n};\n\n",
        EPILOGUE,
    ])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true",
                        help="compare with the file instead of writing it")
    parser.add_argument("ucd", type=pathlib.Path,
                        help="folder of the Unicode Character Database files")
    args = parser.parse_args()
    text = generate(args.ucd)
    if not args.check:
        OUTPUT.write_text(text, encoding="utf-8", newline="\n")
        return 0
    current = OUTPUT.read_text(encoding="utf-8")
    if current == text:
        return 0
    sys.stdout.writelines(
        difflib.unified_diff(current.splitlines(keepends=True),
                             text.splitlines(keepends=True),
                             str(OUTPUT), "generated"))
    return 1


if __name__ == "__main__":
    sys.exit(main())
