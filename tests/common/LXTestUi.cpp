// Linked into the test programs that link the window library: they start the toolkit on a
// display, and the engine opens the program's own windows and dialogs, as in the program, from
// the start of every test. A test that replaces an opener puts them back with
// LXInstallProgramOpeners().
#include "common/LXTestStart.h"
#include "ui/frame/LXProgramOpeners.h"

namespace {

[[maybe_unused]] const bool installed = (LXInstallProgramOpeners(), LXTestStartChoice().needsDisplay = true, true);

}  // namespace
