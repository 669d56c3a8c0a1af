#include "engine/settings/LXSetChecks.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/nshot/NShotRecords.h"
#include "ground/records/LXIptcMeta.h"
#include "engine/settings/LXCaptureSet.h"
#include "engine/settings/LXCustomMeta.h"
#include "engine/settings/LXCropSet.h"
#include "engine/settings/LXDeveloperSet.h"
#include "engine/settings/LXFolderSet.h"
#include "engine/settings/LXGraphicSet.h"
#include "engine/settings/LXMeasureSet.h"
#include "engine/settings/LXRangeSet.h"
#include "engine/settings/LXSharpenSet.h"

LXRecordCheck& LXRecordCheck::Text(const char* name, const char* field, std::size_t size, bool needed)
{
    if (m_fault.empty() && (std::memchr(field, 0, size) == nullptr || (needed && field[0] == 0)))
        m_fault = name;
    return *this;
}

LXRecordCheck& LXRecordCheck::Number(const char* name, double value)
{
    if (m_fault.empty() && !std::isfinite(value))
        m_fault = name;
    return *this;
}

LXRecordCheck& LXRecordCheck::Range(const char* name, double value, double low, double high)
{
    if (m_fault.empty() && !(value >= low && value <= high))
        m_fault = name;
    return *this;
}

namespace {

// Numbers of a record are only checked to be numbers: the editors and the runs give some of them
// meanings outside their usual ranges (a negative delay, a field code with its high bit set).
void CheckDeveloper(LXRecordCheck& c, const LXdeveloperSet& d)
{
    c.Text("name", d.name, sizeof d.name, true)
        .Text("toneCode", d.toneCode, sizeof d.toneCode)
        .Text("toneCurveName", d.toneCurveName, sizeof d.toneCurveName)
        .Text("colorCode", d.colorCode, sizeof d.colorCode)
        .Text("inputRgb", d.inputRgb, sizeof d.inputRgb)
        .Text("inputGrey", d.inputGrey, sizeof d.inputGrey)
        .Number("density", d.density)
        .Number("push", d.push)
        .Number("gamma", d.gamma);
}

}  // namespace

wxString LXNShotTableFault(const NShotTable& t)
{
    LXRecordCheck c;
    c.Switch("isCurrent", t.isCurrent).Text("name", t.name, sizeof t.name, true);
    for (int s = 0; s < kNShotShots; ++s) {
        c.Switch("shotEnabled", t.shotEnabled[s]).Number("speed", t.speed[s]).Number("delay", t.delay[s]);
        for (int p = 0; p < kNShotPanels; ++p)
            c.Number("duration", t.shotLight[s].duration[p]).Number("power", t.shotLight[s].power[p]);
    }
    for (int p = 0; p < kNShotPanels; ++p) {
        c.Switch("panelChecked", t.panelChecked[p]);
        for (int ch = 0; ch < kNShotChannels; ++ch)
            c.Text("channel name", t.channel[p][ch].name, sizeof t.channel[p][ch].name)
                .Text("colorChoice", t.colorChoice[p][ch], sizeof t.colorChoice[p][ch]);
    }
    c.Number("viewingPower", t.viewingPower).Range("nextTable", t.nextTable, 0, kNShotTableCount - 1);
    return c.Fault();
}

wxString LXNLightSetFault(const NLightSet& n)
{
    LXRecordCheck c;
    c.Switch("isCurrent", n.isCurrent)
        .Range("panel", n.panel, 0, kNShotPanels - 1)
        .Text("name", n.name, sizeof n.name, true)
        .Text("comment", n.comment, sizeof n.comment)
        .Number("factor", n.factor);
    for (int ch = 0; ch < kNShotChannels; ++ch)
        c.Text("row name", n.row[ch].name, sizeof n.row[ch].name);
    return c.Fault();
}

wxString LXCaptureSetFault(const LXcaptureSet& s)
{
    LXRecordCheck c;
    c.Text("name", s.name, sizeof s.name, true).Switch("active", s.active).Range("activePreset", s.activePreset, 0, 2);
    for (const LXcapturePreset& p : s.preset) {
        c.Text("preset name", p.name, sizeof p.name)
            .Text("range", p.range, sizeof p.range)
            .Text("sharpenName", p.sharpenName, sizeof p.sharpenName)
            .Text("outputRgb", p.outputRgb, sizeof p.outputRgb)
            .Text("outputGry", p.outputGry, sizeof p.outputGry)
            .Text("outputCmy", p.outputCmy, sizeof p.outputCmy)
            .Text("toneFile", p.toneFile, sizeof p.toneFile)
            .Range("units", p.units, 0, 2)
            .Number("brightness", p.brightness)
            .Number("resolution", p.resolution);
        CheckDeveloper(c, p.developer);
    }
    return c.Fault();
}

wxString LXCustomMetaFault(const LXcustomMeta& m)
{
    LXRecordCheck c;
    c.Switch("current", m.current)
        .Text("Name", m.Name, sizeof m.Name, true)
        .Switch("builtIn", m.builtIn)
        .Switch("assignDate", m.assignDate)
        .Switch("elapsedTime", m.elapsedTime);
    for (const LXcustomField& f : m.fields)
        c.Text("Label", f.Label, sizeof f.Label);
    return c.Fault();
}

wxString LXIptcMetaFault(const LXiptcMeta& m)
{
    // The IPTC fields themselves may fill their slots without a terminator (they are read up to
    // their length); the set's own name and switches are checked.
    LXRecordCheck c;
    c.Switch("m_current", m.m_current)
        .Text("m_customSetName", m.m_customSetName, sizeof m.m_customSetName)
        .Text("m_name", m.m_name, sizeof m.m_name, true)
        .Switch("m_setFlag", m.m_setFlag);
    return c.Fault();
}

// The crop file is written once with the built-in print sizes and never again: every entry has a
// picture size, print lengths and a resolution.
wxString LXCropSetFault(const LXcropSet& c)
{
    LXRecordCheck check;
    check.Switch("current", c.current)
        .Text("label", c.label, sizeof c.label)
        .Range("fullWidth", c.fullWidth, 1, 32767)
        .Range("fullHeight", c.fullHeight, 1, 32767)
        .Range("cropWidth", c.cropWidth, 1, 32767)
        .Range("cropHeight", c.cropHeight, 1, 32767)
        .Number("cropValue1", c.cropValue1)
        .Number("cropValue2", c.cropValue2)
        .Number("unnamed60", c.unnamed60)
        .Range("widthLength", c.widthLength, 1e-6, 1e6)
        .Range("heightLength", c.heightLength, 1e-6, 1e6)
        .Range("resolution", c.resolution, 1e-6, 1e6);
    return check.Fault();
}

// A measurement set lays out at least one row of at least one column; corners are fractions of
// the picture.
wxString LXMeasureSetFault(const LXmeasureSet& m)
{
    LXRecordCheck check;
    check.Switch("current", m.current)
        .Text("name", m.name, sizeof m.name, true)
        .Range("startCorner", m.startCorner, 0, 3)
        .Range("nextSet", m.nextSet, 0, 32767);
    for (const double corner : {m.ax, m.ay, m.bx, m.by, m.cx, m.cy, m.dx, m.dy})
        check.Number("corner", corner);
    check.Range("columns", m.columns, 1, 32767)
        .Range("rows", m.rows, 1, 32767)
        .Number("columnPixels", m.columnPixels)
        .Number("rowPixels", m.rowPixels);
    return check.Fault();
}

// The sharpen values are any 16-bit numbers: a set made elsewhere may hold values the tool's
// sliders do not reach, which the capture presets take by their low bytes.
wxString LXSharpenSetFault(const LXsharpenSet& s)
{
    LXRecordCheck check;
    check.Switch("current", s.current).Text("name", s.name, sizeof s.name, true).Switch("fixed", s.fixed);
    return check.Fault();
}

// Levels and colours of a range set are 8-bit values.
wxString LXRangeSetFault(const LXrangeSet& r)
{
    LXRecordCheck check;
    check.Switch("current", r.current).Text("name", r.name, sizeof r.name, true).Switch("fixed", r.fixed);
    for (int i = 0; i < 7; ++i)
        check.Range("low", r.low[i], 0, 255)
            .Range("high", r.high[i], 0, 255)
            .Range("red", r.red[i], 0, 255)
            .Range("green", r.green[i], 0, 255)
            .Range("blue", r.blue[i], 0, 255);
    return check.Fault();
}

wxString LXGraphicSetFault(const LXgraphicSet& g)
{
    LXRecordCheck check;
    check.Switch("current", g.current)
        .Text("name", g.name, sizeof g.name, true)
        .Switch("option", g.option)
        .Text("text", g.text, sizeof g.text);
    return check.Fault();
}

// A folder list names a folder in every entry; only the default entry has a name.
wxString LXFolderSetFault(const LXfolderSet& f)
{
    LXRecordCheck check;
    check.Switch("current", f.current).Text("name", f.name, sizeof f.name).Text("folder", f.folder, sizeof f.folder, true);
    return check.Fault();
}
