#ifndef TEVO_TESTS_UTF8_VALIDATORS_H_
#define TEVO_TESTS_UTF8_VALIDATORS_H_

#include <vector>

#include "common/text.h"
#include "platform/platform.h"

namespace tevo::testing {

struct NamedUtf8Validator {
  const char* name;
  Utf8Validator is_well_formed;
};

// The strict UTF-8 validators of this build: tevo's own and, where the
// report file is judged by the system (Windows), the system's. Both must
// judge every input alike.
inline std::vector<NamedUtf8Validator> Utf8Validators() {
  std::vector<NamedUtf8Validator> validators = {{"own", &IsWellFormedUtf8}};
  const Utf8Validator platform = DefaultPlatform().utf8_validator();
  if (platform != &IsWellFormedUtf8) validators.push_back({"system", platform});
  return validators;
}

}  // namespace tevo::testing

#endif  // TEVO_TESTS_UTF8_VALIDATORS_H_
