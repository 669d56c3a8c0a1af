// Linked into the test programs of the whole program: referring to the application object
// links it in, so that the toolkit creates an LXApp (and opens the display) whatever the
// program's tests use. Its OnInit does not run; each test sets up what it needs.
#include "app/LXApp.h"

namespace {

[[maybe_unused]] LXApp& (*volatile keepApp)() = &wxGetApp;

}  // namespace
