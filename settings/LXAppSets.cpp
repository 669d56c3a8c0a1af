/*
 * Both start-up steps have empty bodies, so calling them changes nothing.
 */
#include "settings/LXAppSets.h"

void LXAppSets::SelectRangeSet(const wxString&) {}
void LXAppSets::LoadStartupSets() {}
