#include "DemoData.h"

namespace DemoData {
void fill(Connection &, const Options &) {}
int runCommandLine(int, char **) { return 0; }
} // namespace DemoData
