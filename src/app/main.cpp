#include "app/run.h"

// Command-line arguments are ignored: everything comes from tevo.ini.
int main() { return tevo::RunTevo(tevo::DefaultPlatform()); }
