/*
 * Drops the program's name when argc counts one, then sets up the process before running the
 * command line.
 */
#include <string_view>
#include <vector>

#include "app/command_line.h"

int main(int argc, char* argv[]) {
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0),
                                                argv + argc);
  tevo::SetUpProcess();
  return tevo::RunCommandLine(tevo::DefaultPlatform(), arguments);
}
