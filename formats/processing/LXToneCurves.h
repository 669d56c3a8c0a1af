#pragma once
// Tone curves: the 4096-entry table that maps 12-bit linear values to toned values before the
// display gamma. A curve is either computed from the characteristic-curve model (density 1.0..3.0
// and push) or one of the 17 stored, named curves. Also the naming, parsing, snapping and
// recognising of curves and develop parameters on a record.

#include <cstdint>
#include <string>

#include "ground/records/PMTRS_STX.h"

// The characteristic-curve model: a toe with a quadratic blend, evaluated in log space.
class ToneCurve {
public:
    ToneCurve();
    void SetShape(double x0, double y0, double sl, double su, double w);
    // 0; 1 density outside 1.0..3.0; 2 density < 3.0 and push outside 0..3.0; 3 density 3.0 and
    // push outside -0.5..3.0. A refused call changes nothing.
    int SetRange(double density, double push);
    // The curve at x (clamped to 0.0001..1), 0..1.
    double Evaluate(double x) const;

    bool Positive() const { return m_positive; }
    double Mix() const { return m_mix; }
    double Floor() const { return m_f0; }
    double Normaliser() const { return m_f1; }

private:
    double m_x0 = 0, m_y0 = 0, m_sl = 0, m_su = 0, m_w = 0;
    double m_xa = 0, m_xb = 0, m_ya = 0, m_yb = 0;
    bool m_positive = true;
    double m_mix = 0, m_k = 1, m_u0 = 0, m_f0 = 0, m_f1 = 1;
};

// The tone table of a density and push; a refused pair gives the curve of density 3.0, push 0.
void ComputeToneLut(double density, double push, std::uint16_t out[kPmtrsToneLutSize]);
// The stored curve of that name; the identity for any other name. Entries past the stored length
// continue with the curve's last value.
void BuildToneLut(const char* name, std::uint16_t out[kPmtrsToneLutSize]);

// parName from parColor, density and push ("Nn2710", "Ln2500-").
void ComposeParName(PMTRS_STX& record);
// parDens and parPush from the digits of parName, after the colour setting's letters of a composed
// name and with the sign its closing '-' gives: what ComposeParName wrote reads back. A part that
// is no number leaves its field. parFactory 0.
void ParseToneCurveName(PMTRS_STX& record);
// Snaps density and push to a stored curve: parName, parDens, parPush, parFactory 2.
void ToneCurveFromDensity(PMTRS_STX& record);
// Names the record's tone table after the first stored curve it equals ("4000" otherwise);
// parFactory 0. Always true.
bool MatchToneCurveName(PMTRS_STX& record);
// True when the tone table is the computed curve of the record's density and push.
bool IsStandardToneCurve(const PMTRS_STX& record);

// The stored curves, for tests and tools.
struct LXstoredToneCurve {
    const char* name;
    int length;
    const std::uint16_t* values;  // length entries
};
int StoredToneCurveCount();
LXstoredToneCurve StoredToneCurve(int index);
