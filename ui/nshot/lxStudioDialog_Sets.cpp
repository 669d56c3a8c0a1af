// The N-shot editor's two set editors, on the shared set-editor steps (menu of set commands,
// then the set-name or set-copy dialog): the selected panel's ten N-light entries (rename,
// delete) and the N-shot tables (rename, copy). They change only the dialog's copies; OK or
// Ctrl+S stores them. The backup table is never offered.

#include <cstring>

#include "engine/app/LXApp.h"
#include "ui/frame/LXHandlerTrace.h"
#include "engine/nshot/NShotFlagScope.h"
#include "ui/nshot/lxStudioDialog.h"
#include "ground/platform/LXNarrowText.h"
#include "engine/settings/LXSetEditor.h"

namespace {

constexpr int kBackupTable = kNShotTableCount - 1;


}  // namespace

void lxStudioDialog::OnNLightSetsButton(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioDialog::OnNLightSetsButton", event);
    CommitPendingCells();
    if (m_tableIndex < 0 || m_nlightIndex < 0 || m_nlightIndex >= kNLightSetCount)
        return;
    LXSetMenuSwitches offer;
    offer.rename = true;
    offer.remove = true;
    const int command = LXSetEditMenu(this, wxDefaultPosition, "Sets Editor", offer);
    if (command == 0)
        return;
    const int first = m_panelIndex * kNLightSetsPerPanel;
    const int last = first + kNLightSetsPerPanel - 1;
    const int c = m_nlightIndex;
    if (c < first || c > last)
        return;

    if (command == kLXSetRename) {
        wxArrayString names;
        for (int e = first; e <= last; ++e)
            names.Add(LXLoadNarrow(m_nlights[e].name));
        const NLightSet& current = m_nlights[c];
        const LXSetNameAnswer answer = LXAskSetName(this, "Set Name", kLXSetRename, LXLoadNarrow(current.name),
                                                    c - first, current.reserved2, names);
        if (!answer.accepted || answer.name.empty())
            return;
        LXStoreNarrow(m_nlights[c].name, answer.name);
        NShotFlagScope building(m_building);
        m_nlightName = LXLoadNarrow(m_nlights[c].name);
        // The refill also rebuilds the panel's colour-choice list, which names the entries.
        FillNLightChoice();
        FillBandRows();
        return;
    }
    if (command != kLXSetDelete)
        return;
    // Delete at once, without a dialog: the following entries move up a slot, the last slot is
    // freed by its name (its data stays), and the entry before becomes current.
    const NLightSet lastSlot = m_nlights[last];
    for (int e = c; e < last; ++e)
        std::memcpy(static_cast<void*>(&m_nlights[e]), &m_nlights[e + 1], sizeof(NLightSet));
    if (c == last)
        std::memcpy(static_cast<void*>(&m_nlights[last]), &lastSlot, sizeof(NLightSet));
    LXStoreNarrow(m_nlights[last].name, "none");
    NShotFlagScope building(m_building);
    m_nlightIndex = static_cast<std::int16_t>(std::max(c - 1, first));
    m_nlightName = LXLoadNarrow(m_nlights[m_nlightIndex].name);
    FillNLightChoice();
    FillBandRows();
}

void lxStudioDialog::OnSetsEditorButton(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("lxStudioDialog::OnSetsEditorButton", event);
    CommitPendingCells();
    if (m_tableIndex < 0 || m_tableIndex >= kBackupTable)
        return;
    LXSetMenuSwitches offer;
    offer.rename = true;
    offer.copy = true;
    const int command = LXSetEditMenu(this, wxDefaultPosition, "Studio Sets Editor", offer);
    const int c = m_tableIndex;
    NShotTable& current = m_tables[c];
    wxArrayString names;
    for (int i = 0; i < kBackupTable; ++i)
        names.Add(command == kLXSetCopy && i == c ? wxString("(unavailable)") : LXLoadNarrow(m_tables[i].name));

    if (command == kLXSetRename) {
        const LXSetNameAnswer answer = LXAskSetName(this, "Studio Set Name", kLXSetRename,
                                                    LXLoadNarrow(current.name), c, current.reserved2, names);
        if (!answer.accepted || answer.name.empty())
            return;
        LXStoreNarrow(current.name, answer.name);
        FillTableChoice();
        FillNextChoice();
        return;
    }
    if (command != kLXSetCopy)
        return;
    const int target =
        LXAskSetCopy(this, wxString::Format("Copy data FROM SET: '%s'", LXLoadNarrow(current.name)), names);
    if (target < 0 || target >= kBackupTable || target == c)
        return;
    // The target takes everything but its name and its own protection of that name; it is not
    // the current table, and a link to the next table that would name the target itself ends
    // its sequence instead.
    NShotTable& t = m_tables[target];
    char name[sizeof t.name];
    std::memcpy(name, t.name, sizeof name);
    const std::int16_t fixed = t.reserved2;
    std::memcpy(static_cast<void*>(&t), &current, sizeof t);
    std::memcpy(t.name, name, sizeof name);
    t.reserved2 = fixed;
    t.isCurrent = 0;
    if (t.nextTable == target + 1)
        t.nextTable = 0;
}
