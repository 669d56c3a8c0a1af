#include "settings/LXNShotTableList.h"

#include <wx/defs.h>

#include "platform/LXUserDialogs.h"

bool LXNShotTableList::Load()
{
    m_badPath.clear();
    SetPath();
    if (m_path.empty())
        return false;
    if (!FileExists()) {
        SetDefaults();
        m_loaded = Write();
        return m_loaded;
    }
    // Exactly 26 whole tables; a file with a partial table behind them is not one this program
    // wrote whole, so it is treated like any other count.
    std::vector<std::uint8_t> bytes;
    const LXSetReadResult res = LXReadWholeFile(m_path, bytes);
    if (res == LXSetReadResult::Ok && bytes.size() == kNShotTableCount * sizeof(NShotTable)) {
        AppendFromBytes(bytes);
        // Tables of the right count whose values the program never writes are kept aside too.
        if (const wxString fault = ListFault(); !fault.empty()) {
            Clear();
            m_badPath = LXSetAsideDamagedFile(m_path, fault);
            if (m_badPath.empty())
                return false;
            SetDefaults();
            m_loaded = Write();
            return m_loaded;
        }
        m_loaded = true;
        return true;
    }
    // Any other number of tables: keep the user's file aside, never delete it.
    Clear();
    m_badPath = LXSetAsideBadFile(m_path);
    if (m_badPath.empty())
        return false;
    SetDefaults();
    m_loaded = Write();
    LXMessageBox("File corrupted .... re-initialized\n\nThe old file was kept as:\n" + m_badPath, "N-Shot Table",
                 wxOK | wxICON_INFORMATION);
    return m_loaded;
}

bool LXNShotTableList::SetDefaults()
{
    for (int i = 1; i <= kNShotTableCount; ++i)
        LXFillDefaultNShotTable(*AppendNew(), i);
    SetCurrent(0);
    return true;
}

bool LXNLightSetList::Load()
{
    return LoadStandard([this] { SetDefaults(); });
}

bool LXNLightSetList::SetDefaults()
{
    for (int i = 0; i < kNLightSetCount; ++i)
        LXFillDefaultNLightSet(*AppendNew(), i);
    return true;
}
