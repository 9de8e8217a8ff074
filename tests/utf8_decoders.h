#ifndef TEVO_TESTS_UTF8_DECODERS_H_
#define TEVO_TESTS_UTF8_DECODERS_H_

#include <vector>

#include "platform/platform.h"
#include "report/report_file.h"

namespace tevo::testing {

struct NamedUtf8Decoder {
  const char* name;
  Utf8Decoder decode;
};

// The strict UTF-8 decoders of this build: tevo's own and, where the
// report file is decoded by the system (Windows), the system's. Both must
// judge and decode every input alike.
inline std::vector<NamedUtf8Decoder> Utf8Decoders() {
  std::vector<NamedUtf8Decoder> decoders = {{"own", &DecodeWellFormedUtf8}};
  if (const Utf8Decoder system = DefaultPlatform().system_utf8_decoder()) {
    decoders.push_back({"system", system});
  }
  return decoders;
}

}  // namespace tevo::testing

#endif  // TEVO_TESTS_UTF8_DECODERS_H_
