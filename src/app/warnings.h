#ifndef TEVO_APP_WARNINGS_H_
#define TEVO_APP_WARNINGS_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace tevo {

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
