#pragma once
// Dark selection and loading for the camera backs.
//
// Before a camera back captures, the program decides how its captures are dark-corrected and
// prepares that in the camera's working parameter record: with a standard dark frame (a dark
// TIFF of the camera's folder) or with an adaptive dark signature (".ads"). For a standard dark
// the black level of every readout tap is worked out once and kept in a 128-byte block written
// into the first samples of the dark file itself, so that the next selection only reads it.
//
// The operations run on the GUI thread over an LXDarkContext: the camera's working record, the
// camera values they need, the application's three dark settings and the services they call
// (frame files, folder listing, message boxes through LXMessageBox, the signature capture).

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "ground/records/PMTRS_STX.h"

class LXDarkFrameIO;

// The 128-byte level block at the start of a standard dark frame's samples, little-endian.
struct LXDarkBlock {
    std::int16_t blackLevel;
    std::int16_t tapLevels[16];  // tap (column j, row i) at j + tapsX x i
    std::uint8_t zero1[34];
    char zeph[4];                // "ZEPH"
    std::int32_t darkTime;
    char name[32];               // the dark's file name, NUL-padded
    std::uint8_t zero2[20];
};
static_assert(sizeof(LXDarkBlock) == 128, "the dark level block is 128 bytes");
static_assert(offsetof(LXDarkBlock, tapLevels) == 2 && offsetof(LXDarkBlock, zeph) == 68 &&
                  offsetof(LXDarkBlock, darkTime) == 72 && offsetof(LXDarkBlock, name) == 76,
              "dark level block layout");

constexpr std::size_t kLXDarkBlockSamples = 64;

// True, with the block, when the samples carry "ZEPH" at byte 68.
bool LXReadDarkBlock(const std::uint16_t* samples, std::size_t count, LXDarkBlock& block);
// The block's black level, tap levels and dark time into the record.
void LXTakeDarkBlockLevels(PMTRS_STX& rec, const LXDarkBlock& block);

// "serial_bin_iso/100_%05d" + "d.tif" ("c.tif" while clamping on capture).
wxString LXStandardDarkName(const wxString& serial, int binning, int iso, int exposure, bool clamp);
// "serial_bin_iso/100.ads".
wxString LXDarkSignatureName(const wxString& serial, int binning, int iso);

// The fields of a dark name: exposure (after the last "_", every "d"/"D" removed), ISO / 100 and
// binning, each read as leading decimal digits. False when a field has no digits.
bool LXParseDarkName(const wxString& name, int& binning, int& isoField, int& exposure);

// The candidate that suits ISO, binning and exposure: the smallest distance |exposure field -
// exposure| that is at most 30 or at most the exposure field / 4; the earlier wins a tie. -1 when
// none qualifies.
int LXBestDarkCandidate(const wxArrayString& names, int iso, int binning, int exposure);

// Tap levels of a dark frame: the first tapsX x tapsY slots of levels[1..16] get the integer mean
// of their columns-per-tap x rows-per-tap samples (starting at `start`, rows `stride` apart),
// empty slots 1, levels[0] the mean of the filled slots. False (levels untouched) for a tap count
// of 0 or above 16 in total, or a tap area outside the buffer.
bool LXComputeTapLevels(const std::uint16_t* samples, std::size_t count, std::size_t start,
                        std::size_t stride, int width, int height, int tapsX, int tapsY,
                        std::int16_t levels[17]);

// The camera values the dark selection uses.
struct LXDarkCamera {
    wxString paramFolder;  // where its darks and signatures lie
    wxString serial;
    wxString sensorCode;   // "K0", "K4", "K746", ...
    int width = 0;         // image
    int height = 0;
    int largeWidth = 0;    // full sensor frame
    int largeHeight = 0;
    int tapsX = 1;
    int tapsY = 1;
    int exposure = 0;      // integration time of the last capture
    std::uint8_t largeSensor = 0;
    std::vector<std::uint16_t> darkFrame;  // the dark held, empty when none
    std::uint32_t darkWidth = 0;
    std::uint32_t darkHeight = 0;
};

// The application's dark settings.
struct LXDarkSettings {
    std::uint8_t clampOnCapture = 0;
    std::uint8_t dynamicDark = 0;
    wxString dynamicDarkName;
};

struct LXDarkContext {
    PMTRS_STX* params = nullptr;  // the camera's working record; null: no record
    LXDarkCamera* camera = nullptr;  // null: the camera records cannot be read
    LXDarkSettings* settings = nullptr;
    LXDarkFrameIO* io = nullptr;
    // LXAppPictures::ListFilesContaining.
    std::function<bool(const wxString&, const wxString&, const wxString&, wxArrayString&)> listFiles;
    // Captures a dark signature after asking the user; true when a signature now exists.
    std::function<bool()> captureSignature;
    // Refreshes the main window's panes and processes pending events.
    std::function<void()> refreshPanes;
    // True once the program closes (a signature series the close stopped is no news to tell).
    std::function<bool()> closing;
    // The signature whose absence the user was last told of, shared by every road that looks for
    // one so that a missing signature is told once; null: told at each call.
    wxString* toldMissing = nullptr;
    // Seconds since 1970, low 32 bits (the clock of fresh darks).
    std::function<std::int32_t()> now;
};

// The dark a camera's captures take when the settings ask for the adaptive one (requested set):
// 1 the adaptive signature, 0 the standard dark. Only the large sensors take a signature ("K0"
// and "K4" always, "K746" never); without the request it is always the standard dark.
std::uint8_t LXDynamicDarkOfCamera(const LXDarkCamera& camera, std::uint8_t requested);
// The standard dark of a capture follows its binning and ISO: when the record names a dark taken
// at another binning or ISO, the newest dark of the capture's binning and ISO (and exposure, as
// FindLatestDarkFile finds it) takes its place, or, when there is none, the record names no
// dark. Returns the words that tell the user there is none (empty when a fitting dark is named,
// or no standard dark was named at all).
wxString LXChooseCaptureDark(LXDarkContext& ctx);
// Chooses between adaptive and standard dark on connection and prepares it. False when the
// camera records cannot be read or the signature fails to load.
bool SelectDarkSignature(LXDarkContext& ctx);
// Makes the dark named in achFileCorDark current and brings its levels into the record.
void SelectStandardDark(LXDarkContext& ctx);
// Whether the camera's folder holds the standard dark frame that SelectStandardDark would take.
bool LXHasStandardDark(const LXDarkContext& ctx);
// How the camera's captures are dark-corrected while it has no signature, as the boxes that tell
// of a missing signature say it ("captures are corrected with ...", which may run on a second
// line), to be followed by a full stop: with the standard dark frame
// when there is one; without, a "K4" back's with each readout tap's dark level from the sensor's
// masked columns, any other back's not at all.
wxString LXCorrectionWithoutSignature(const LXDarkContext& ctx, bool standardDark);
// Levels of the dark held in (or, fromFile, read into) darkFrame; writes the block.
bool LoadStandardDark(LXDarkContext& ctx, bool fromFile);
bool ReadStandardDark(LXDarkContext& ctx, std::int32_t& darkTime, const wxString& path);
bool WriteStandardDark(LXDarkContext& ctx);
// Makes the camera's adaptive signature current. False when there is no record, the signature
// fails to load, or none exists (the dynamic dark then falls back to the standard dark).
bool SelectDynamicDark(LXDarkContext& ctx, bool offerCapture);
// 0 registered (or no record); 2 not loaded.
int LoadDynamicDark(LXDarkContext& ctx);
// The same, telling its failure in `error` (both texts, one after the other) instead of boxes,
// for a caller that says it in its own.
int LoadDynamicDark(LXDarkContext& ctx, wxString& error);
bool FindLatestDarkFile(LXDarkContext& ctx, wxString& name, bool store);

// The folder with exactly one trailing separator.
wxString LXFolderWithSeparator(const wxString& folder);
