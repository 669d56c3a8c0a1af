#include "app/LXAppBitmaps.h"

// Not yet supported: the pictures are not drawn yet; every slot stays empty.
void LXAppBitmaps::LoadBitmaps(wxString& err) { err.clear(); }
