#ifndef TEVO_APP_WARNINGS_H_
#define TEVO_APP_WARNINGS_H_

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace tevo {

// Every text that a run or a check says through Warnings, as the fixed
// texts around what the run fills in: each "{}" a path, a name, a number
// or a value, possibly empty. One table, so that the manual's quotations
// can be held to what tevo says.
enum class Warning : size_t {
  kNoSettingsFile,
  kSettingsUnreadable,
  kKeyBeforeSection,
  kSecondMain,
  kOtherSection,
  kOtherSectionNearMain,
  kUnknownKey,
  kUnknownKeyMeant,
  kSecondKey,
  kSwitchNotANumber,
  kSlotMinutesFallback,
  kTextFormFallback,
  kGoesNowhere,
  kUnreadableLastMeasureTime,
  kWrittenUnderLocale,
  kNotUtf8,
  kZeroByte,
  kNoLineToTake,
  kLineStopsEveryRun,
  kPassedOverOffTheSlots,
  kPassedOverNewestFirst,
  kPassedOverFileTime,
  kTemplateEmpty,
  kTemplateWithoutPlaceholder,
  kNoReportFile,
  kDoesNotContinue,
  kStateNotReplaced,
  kNotOwnFile,
  kAcceptedAsItIs,
};

inline constexpr std::u16string_view kWarningForms[] = {
    u"no settings file {}: every setting takes its default, and no output "
    u"file is written",
    u"{}; every setting takes its default",
    u"{} line {}: {}= stands before any section and is not read; move it "
    u"under [main]",
    u"{} line {}: a second section [main] is not read, only the first; join "
    u"the two",
    u"{} line {}: section [{}] is not read, only [main] is",
    u"{} line {}: section [{}] is not read, only [main] is; did you mean "
    u"[main]?",
    u"{} line {}: {} is not a setting tevo reads",
    u"{} line {}: {} is not a setting tevo reads; did you mean {}?",
    u"{} line {}: a second {} is not read, only the first; remove one of them",
    u"{}={} is not a number, so it counts as 1 (on); write {}=0 to turn it "
    u"off",
    u"SlotMinutes={} is not one of 1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 30 and "
    u"60: slots of {} minutes are used",
    u"TextForm={} is neither plain nor windows: the output file and the "
    u"history are written in the windows form",
    u"no OutFileName or HistoryFileName is set and ConfShowData is 0: the "
    u"measurements a run takes go nowhere; set OutFileName or HistoryFileName",
    u"LastMeasureTime={} cannot be read under the locale {}, which writes 30 "
    u"March 2023, 23:00 as {}; every report counts as new. Run tevo under the "
    u"locale that wrote it, or write the time in this form",
    u"{} was written under the locale {}; its LastMeasureTime is read as tevo "
    u"wrote it",
    u"data.metar is not UTF-8{}, so none of its reports is read; have its "
    u"writer save it as UTF-8 (or with a UTF-16 byte-order mark)",
    u"data.metar holds a zero byte{}, where its text ends: no line after it "
    u"is read; remove it",
    u"data.metar holds no report line to take: its last line is never taken, "
    u"as its writer may still be adding to it",
    u"data.metar line {} cannot be read, and every run stops on it: mend or "
    u"remove that line",
    u"{} of the {} reports visited were passed over: most lie at minutes off "
    u"the {}-minute slots; set SlotMinutes=1 in {} to place each at its own "
    u"minute",
    u"{} of the {} reports visited were passed over: data.metar lists the "
    u"newest report first, and tevo takes the newest from the bottom; turn it "
    u"round (see examples/feeds/oldest-first.sh)",
    u"{} of the {} reports visited were passed over: their times lie after "
    u"data.metar's last-write time, or far before it; its writer should give "
    u"the file the time of its newest report (see "
    u"examples/feeds/copy-keeping-time.sh)",
    u"Template is empty: every line a run writes is the same text, without "
    u"the time, temperature or dew point; set Template, as in "
    u"Template=%dt%;%te%;%dp%",
    u"Template={} holds no placeholder: every line a run writes is the same "
    u"text, without the time, temperature or dew point; set Template, as in "
    u"Template=%dt%;%te%;%dp%",
    u"there is no {}: nothing to take; tevo takes the reports of data.metar "
    u"in the folder it is started in",
    u"data.metar does not continue the reports taken before: the report in "
    u"the slot of LastMeasureTime is not the one taken last, nor a "
    u"correction of it, as when a writer has rewritten only the first part "
    u"of the file yet; nothing is taken from it while it stays so. To take "
    u"what is new in it as it is, run tevo once with --accept-file",
    u"the state {} cannot be replaced by this user ({}), so it no longer "
    u"says how LastMeasureTime was written and a run under another locale "
    u"may take every report again; give it to the user that runs tevo, or "
    u"remove it",
    u"{} {} is not a file of this user's own (another user's, one others may "
    u"write, a link or a pipe), so it is not read; remove it",
    u"data.metar does not continue the reports taken before; what is new in "
    u"it is taken as it is (--accept-file)",
};
static_assert(std::size(kWarningForms) ==
              static_cast<size_t>(Warning::kAcceptedAsItIs) + 1);

// What stands in a form for what a run fills in.
inline constexpr std::u16string_view kWarningHole = u"{}";

// The text of `warning` with `parts` in its holes, in order; one part for
// each hole.
std::u16string WarningText(Warning warning,
                           std::initializer_list<std::u16string_view> parts);

// What a run passes over quietly by the rules it keeps, said so that a user
// learns of it: one line on standard error each, "tevo: " first, never on
// standard output, and never a change of the exit code (but for a strict
// run, see RunOptions::strict). A text is said once
// per run however often it comes up. A check keeps the texts for its own
// report instead.
class Warnings {
 public:
  explicit Warnings(Platform& platform) : platform_(platform) {}
  Warnings(const Warnings&) = delete;
  Warnings& operator=(const Warnings&) = delete;

  // Says `text` unless it was said before in this run: something that
  // needs attention, which a check lists and a strict run exits 4 for.
  void Say(std::u16string_view text);
  // Says the text of `warning` with `parts` in its holes.
  void Say(Warning warning,
           std::initializer_list<std::u16string_view> parts = {}) {
    Say(WarningText(warning, parts));
  }

  // Says `text` as Say does, as a note that needs no attention: the run is
  // as it should be, and a user only learns why.
  void Note(std::u16string_view text);

  // From now on the texts are kept, not written.
  void KeepForReport() { write_ = false; }

  // Every text that needs attention said so far, in order, and every note.
  const std::vector<std::u16string>& said() const { return said_; }
  const std::vector<std::u16string>& noted() const { return noted_; }

  // Whether anything that needs attention was said.
  bool any() const { return !said_.empty(); }

 private:
  void Write(std::u16string_view text);

  Platform& platform_;
  bool write_ = true;
  std::vector<std::u16string> said_;
  std::vector<std::u16string> noted_;
};

}  // namespace tevo

#endif  // TEVO_APP_WARNINGS_H_
