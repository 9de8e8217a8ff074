/*
 * Passes the process's arguments to RunCommandLine, whose result is the exit code.
 */
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"

int main(int argc, char* argv[]) {
  const std::vector<std::string> given = tevo::ProcessArguments(argc, argv);
  // Views into `given`, which must outlive them.
  const std::vector<std::string_view> arguments(given.begin(), given.end());
  tevo::SetUpProcess();
  return tevo::RunCommandLine(tevo::DefaultPlatform(), arguments);
}
