#pragma once
// A tool panel's set button as the user meets it: the toolkit's popup shown, "Save As" chosen
// with real input, the name typed into the set-name dialog; then the panel's set choice and its
// set file must both name the new set.

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "ground/platform/LXNarrowText.h"
#include "ui/settings/lxSetName.h"
#include "tests/settings/SetEditorTestSupport.h"

template <class Table>
void LXExpectRealSaveAs(wxWindow* setsButton, wxChoice* setChoice, Table& stored, const wxString& name)
{
    ASSERT_NE(setsButton, nullptr);
    ASSERT_TRUE(LXWaitUntilMapped(*wxGetTopLevelParent(setsButton)));
    const auto press = [setsButton] {
        wxCommandEvent event(wxEVT_BUTTON, setsButton->GetId());
        event.SetEventObject(setsButton);
        setsButton->GetEventHandler()->ProcessEvent(event);
    };
    ASSERT_TRUE(LXRealSetCommand<lxSetName>(press, "Save As", [&](lxSetName& d) {
        d.m_nameText->SetValue(name);
        Press(d.m_okButton);
    }));
    EXPECT_EQ(setChoice->GetStringSelection(), name);
    ASSERT_TRUE(stored.Load());
    bool found = false;
    for (int i = 0; i < stored.Count(); ++i)
        found = found || LXLoadNarrow(stored.Item(static_cast<typename Table::IndexType>(i))->name) == name;
    EXPECT_TRUE(found) << "the set file names \"" << name << "\"";
}
