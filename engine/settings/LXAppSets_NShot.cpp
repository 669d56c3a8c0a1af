// The N-shot tables and N-light sets held by the application object, and the planning of an
// N-shot run over the chain of tables.

#include <algorithm>
#include <cstring>
#include <memory>


#include "engine/capture/LXCameraGlue.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"
#include "engine/settings/LXAppSets.h"
#include "engine/settings/LXNShotTableList.h"

namespace {

bool ValidTableIndex(int n)
{
    return n >= 0 && n < kNShotTableCount;
}

bool UsesWheels(const NShotTable& t)
{
    // Indexed reads: the record is packed, so its int16 arrays may sit at odd addresses.
    for (int s = 0; s < kNShotShots; ++s)
        for (int w = 0; w < kNShotWheels; ++w)
            if (t.wheelPosition[s][w] != 0)
                return true;
    return false;
}

int EnabledShots(const NShotTable& t)
{
    return static_cast<int>(std::count_if(std::begin(t.shotEnabled), std::end(t.shotEnabled),
                                          [](std::uint8_t e) { return e != 0; }));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// N-light sets

bool LXAppSets::GetNLightSet(int n, NLightSet* out)
{
    if (n <= 0 || !out)
        return false;
    LXNLightSetList t(SetsFolder());
    if (!t.Load() || t.Count() == 0 || n > t.Count())
        return false;
    std::memcpy(static_cast<void*>(out), t.Item(static_cast<std::int16_t>(n - 1)), sizeof *out);
    return true;
}

bool LXAppSets::LoadNLightSets()
{
    // One read of the file fills every slot that has a record; the others keep their contents.
    LXNLightSetList t(SetsFolder());
    if (t.Load())
        for (std::int16_t i = 0; i < kNLightSetCount && i < t.Count(); ++i)
            std::memcpy(static_cast<void*>(&m_nlightSets[i]), t.Item(i), sizeof(NLightSet));
    return true;
}

bool LXAppSets::SaveNLightSets()
{
    LXNLightSetList t(SetsFolder());
    if (!t.Load() || t.Count() == 0)
        return false;
    for (std::int16_t i = 0; i < kNLightSetCount; ++i)
        t.Set(i, m_nlightSets[i]);
    return t.Write();
}

// ---------------------------------------------------------------------------------------------
// N-shot tables

int LXAppSets::GetActiveNShotIndex() const
{
    for (int i = 0; i < kNShotTableCount; ++i)
        if (m_nshotTables[i].isCurrent == 1)
            return i;
    return 0;
}

bool LXAppSets::CopyActiveNShotTable(NShotTable* out) const
{
    if (!out)
        return false;
    for (const NShotTable& t : m_nshotTables) {
        if (t.isCurrent == 1) {
            std::memcpy(static_cast<void*>(out), &t, sizeof *out);
            return true;
        }
    }
    return false;
}

bool LXAppSets::StoreActiveNShotTable(const NShotTable* table)
{
    if (!table)
        return false;
    for (NShotTable& t : m_nshotTables) {
        if (t.isCurrent == 1) {
            if (&t != table)
                std::memcpy(static_cast<void*>(&t), table, sizeof t);
            return true;
        }
    }
    return false;
}

bool LXAppSets::SetActiveNShotTable(int n)
{
    if (n < 0)
        return false;
    if (n < kNShotTableCount)
        for (int i = 0; i < kNShotTableCount; ++i)
            m_nshotTables[i].isCurrent = i == n ? 1 : 0;
    return true;
}

wxArrayString LXAppSets::NShotTableNames() const
{
    wxArrayString names;
    for (const NShotTable& t : m_nshotTables)
        names.Add(LXLoadNarrow(t.name));
    return names;
}

bool LXAppSets::LoadNShotTable(int n, NShotTable* out)
{
    if (!out || n < 0)
        return false;
    LXNShotTableList t(SetsFolder());
    if (!t.Load() || t.Count() == 0 || n >= t.Count())
        return false;
    std::memcpy(static_cast<void*>(out), t.Item(static_cast<std::int16_t>(n)), sizeof *out);
    return true;
}

bool LXAppSets::LoadNShotTables()
{
    // One read of the file fills all 26 slots (a bad file is re-initialised once, by this load).
    LXNShotTableList t(SetsFolder());
    if (t.Load())
        for (std::int16_t i = 0; i < kNShotTableCount && i < t.Count(); ++i)
            std::memcpy(static_cast<void*>(&m_nshotTables[i]), t.Item(i), sizeof(NShotTable));
    return true;
}

bool LXAppSets::SaveNShotTables()
{
    LXNShotTableList t(SetsFolder());
    if (!t.Load() || t.Count() == 0)
        return false;
    for (std::int16_t i = 0; i < kNShotTableCount; ++i)
        t.Set(i, m_nshotTables[i]);
    return t.Write();
}

bool LXAppSets::CheckNShotWheels(const int* index, bool* usesWheels) const
{
    if (usesWheels)
        *usesWheels = false;
    // The index comes from a record or a control: refuse it before any table is read.
    if (!index || !ValidTableIndex(*index))
        return false;
    if (usesWheels)
        *usesWheels = UsesWheels(m_nshotTables[*index]);
    return true;
}

void LXAppSets::PlanNShotSequence(LXNShotPlan& plan)
{
    plan.tripleShot = 0;
    plan.nshotUsesWheels = 0;
    plan.nshotSaved = 0;
    plan.nshotTaken = 0;

    for (int i = 0; i < kNShotTableCount; ++i) {
        if (m_nshotTables[i].isCurrent == 1) {
            plan.nshotTableIndex = i;
            break;
        }
    }
    // No active table and an index that names no table: there is nothing to run.
    if (!ValidTableIndex(plan.nshotTableIndex)) {
        plan.nshotTotal = 0;
        return;
    }

    // The start table is planned from a working copy: a loop back to it is cut there only.
    auto start = std::make_unique<NShotTable>();
    std::memcpy(static_cast<void*>(start.get()), &m_nshotTables[plan.nshotTableIndex], sizeof(NShotTable));
    const std::uint8_t startTriple = start->tripleShot;

    bool visited[kNShotTableCount + 1] = {};  // by table number 1..26
    NShotTable* table = start.get();
    int number = plan.nshotTableIndex + 1;
    int count = 0;
    for (;;) {
        visited[number] = true;
        count += EnabledShots(*table);
        const int next = table->nextTable;
        if (next < 1 || next > kNShotTableCount - 1)
            break;
        if (visited[next]) {
            table->nextTable = 0;
            break;
        }
        number = next;
        table = &m_nshotTables[next - 1];
    }
    plan.nshotTotal = count;

    if (count == 3 && startTriple != 0) {
        plan.tripleShot = 1;
        const bool nshotOn = NShotModeOn();
        // The sensor of the current camera back: the test's stand-in, else the running
        // application's; no value without a current back.
        std::optional<bool> mono;
        if (m_setsEnv.cameraIsMonochrome)
            mono = m_setsEnv.cameraIsMonochrome();
        else if (OwnApp() != nullptr)
            if (const PMTRS_STX* params = zpCurrentParams())
                mono = params->siCameraMono != 0;
        if (nshotOn && mono.has_value() && !*mono) {
            plan.tripleShot = 0;
            LXMessageBox("Triple shot requires a monochrome chip", "Triple-Shot",
                         wxOK | wxICON_EXCLAMATION);
        }
    }
    if (plan.tripleShot == 0 && UsesWheels(*start))
        plan.nshotUsesWheels = 1;
}
