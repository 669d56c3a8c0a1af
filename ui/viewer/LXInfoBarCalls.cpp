// The capture-state message on the main window's info bar.
#include "ui/viewer/LXInfoBarCalls.h"

#include "ui/viewer/lxInfoWindow.h"

void LXInfoBarShow(lxInfoWindow& bar, const wxString& text, bool cancel)
{
    bar.ShowMessage(text, cancel);
}

void LXInfoBarDismiss(lxInfoWindow& bar)
{
    bar.Dismiss();
}
