// Linked into the test programs that link the window library: the engine opens the program's
// own windows and dialogs, as in the program, from the start of every test. A test that
// replaces an opener puts them back with LXInstallProgramOpeners().
#include "frame/LXProgramOpeners.h"

namespace {

[[maybe_unused]] const bool installed = (LXInstallProgramOpeners(), true);

}  // namespace
