#include "common/error.h"

#include <gtest/gtest.h>

#include <string>

namespace tevo {
namespace {

// What a caller that knows only std::exception sees is the whole error
// line, message included, in UTF-8.
TEST(Error, WhatIsTheErrorLine) {
  const Error error(ErrorClass::kEConvertError,
                    u"''A\u00B0'' is not a valid integer value");
  EXPECT_EQ(u"EConvertError: ''A\u00B0'' is not a valid integer value",
            error.LineText());
  EXPECT_EQ(std::string("EConvertError: ''A\xC2\xB0'' is not a valid integer "
                        "value"),
            static_cast<const std::exception&>(error).what());
}

}  // namespace
}  // namespace tevo
