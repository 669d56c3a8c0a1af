#include "engine/app/LXBitmapArt.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include <wx/font.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include "engine/app/LXBitmapGlyphs.h"

namespace {

enum class Style {
    Button, // a button face whose look follows the variant; the glyph on it
    Empty,  // the empty (disabled) button face, no glyph
    Plain,  // the glyph alone on the panel colour, filling the picture
    Busy,   // a busy-screen card: emblem, caption and "Please wait..."
};

// One picture family: base name, variant letters ("." is the plain name), glyph, colour, size.
struct Family {
    const char* base;
    const char* variants;
    LXGlyphFn glyph;
    int param;
    unsigned accent; // 0xRRGGBB
    Style style;
    int width;
    int height;
    const char* caption; // busy screens only
};

constexpr unsigned kArtRed = 0xCD2D28, kArtGreen = 0x239141, kArtBlue = 0x2864C8, kArtAmber = 0xE1961A,
                   kArtYellow = 0xF5C828, kArtTeal = 0x148796, kArtPurple = 0x824BAF;

constexpr int kBusyWidth = 380;
constexpr int kBusyHeight = 100;

using namespace LXGlyph;

#define BTN(base, variants, glyph, param, accent)                                                            \
    {                                                                                                        \
        base, variants, glyph, param, accent, Style::Button, 20, 20, nullptr                                 \
    }
#define BTNS(base, variants, glyph, param, accent, w, h)                                                     \
    {                                                                                                        \
        base, variants, glyph, param, accent, Style::Button, w, h, nullptr                                   \
    }
#define BUSY(base, glyph, param, accent, caption)                                                            \
    {                                                                                                        \
        base, ".", glyph, param, accent, Style::Busy, kBusyWidth, kBusyHeight, caption                       \
    }

const Family kFamilies[] = {
    {"none", ".", nullptr, 0, 0, Style::Empty, 20, 20, nullptr},
    {"none1", ".", nullptr, 0, 0, Style::Empty, 20, 18, nullptr},
    BTN("moul", ".", Mouse, 0, kArtBlue),
    BTN("mour", ".", Mouse, 1, kArtBlue),
    BTN("exbg", ".s", Exit, 0, kArtRed),
    BTN("pref", ".s", Gear, 0, kArtTeal),
    BTN("edit", ".st", Pencil, 0, kArtAmber),
    BTN("dgmenu", ".st", Menu, 0, kArtBlue),
    BTN("hist", ".s", HistogramBars, 0, kArtBlue),
    BTN("gshw", ".s", ToneCurve, 0, kArtPurple),
    BTN("ginc", ".s", GammaCurve, 1, kArtGreen),
    BTN("gdec", ".s", GammaCurve, 0, kArtRed),
    BTN("fold", ".s", Folder, 0, kArtAmber),
    BTN("view", ".s", Eye, 0, kArtBlue),
    BTN("pict", ".s", Picture, 0, kArtGreen),
    BTN("thumb", ".s", Thumbnails, 0, kArtTeal),
    BTN("sngle", ".s", SingleView, 0, kArtTeal),
    BTN("adju", ".s", Sliders, 0, kArtPurple),
    BTN("cmsetu", ".s", CameraSetup, 0, kArtTeal),
    BTN("check", ".", Check, 0, kArtGreen),
    BTN("pcstr", ".st", Stopwatch, 0, kArtGreen),
    BTN("pcfrm", ".st", Stopwatch, 1, kArtBlue),
    BTN("pcstp", ".st", Stopwatch, 2, kArtRed),
    BTN("pcset", ".s", Stopwatch, 3, kArtAmber),
    BTN("dgfil", ".st", DataSheet, 0, kArtBlue),
    BTN("dglamp", ".st", StudioLight, 0, kArtAmber),
    BTN("dgfire", ".st", Release, 0, kArtRed),
    BTN("laser", ".shd", Laser, 0, kArtRed),
    BTN("lamp", ".shd", Bulb, 0, kArtYellow),
    BTNS("dgbulb", ".st", BulbMode, 0, kArtPurple, 16, 16),
    BTN("dgcrp", ".s", Marquee, 0, kArtBlue),
    BTN("dgcam", ".s", Camera, 0, kArtBlue),
    BTN("dgapp", ".s", Apply, 0, kArtGreen),
    BTN("dgload", ".s", Load, 0, kArtBlue),
    BTN("dgass", ".s", Link, 0, kArtTeal),
    BTN("dgsav", ".s", Disk, 0, kArtBlue),
    BTN("dgbal", ".s", Scales, 0, kArtPurple),
    BTN("dgwht", ".st", Dropper, 0, kArtBlue),
    BTN("dgsam", ".s", Target, 0, kArtRed),
    BTN("dgundo", ".s", Undo, 0, kArtBlue),
    BTN("dgmet", ".ts", Meter, 0, kArtRed),
    BTN("dgmet1", ".t", Meter, 1, kArtRed),
    BTN("dgmet2", ".t", Meter, 2, kArtRed),
    BTN("dgmet3", ".t", Meter, 3, kArtRed),
    BTN("dgtvon", ".t", Monitor, 1, kArtBlue),
    BTN("dgtvoff", ".t", Monitor, 0, kArtBlue),
    BTN("dgcol", ".s", ColourCircles, 0, kArtPurple),
    BTN("dglum", ".s", GreySteps, 0, kArtTeal),
    BTNS("dgbrtu", ".st", Brightness, 0, kArtAmber, 20, 18),
    BTNS("dgbrtd", ".st", Brightness, 1, kArtAmber, 20, 18),
    BTNS("dgbrtn", ".st", Brightness, 2, kArtAmber, 20, 18),
    BTNS("dgbrtm", ".s", Brightness, 3, kArtAmber, 20, 18),
    BTNS("dgbrtp", ".s", Brightness, 4, kArtAmber, 20, 18),
    BTNS("dgbdn", ".st", ListMove, 1, kArtBlue, 20, 18),
    BTNS("dgbup", ".st", ListMove, 0, kArtBlue, 20, 18),
    BTNS("dgconu", ".st", Contrast, 0, kArtPurple, 20, 18),
    BTNS("dgcond", ".st", Contrast, 1, kArtPurple, 20, 18),
    BTNS("dgconn", ".st", Contrast, 2, kArtPurple, 20, 18),
    BTNS("dgconm", ".s", Contrast, 3, kArtPurple, 20, 18),
    BTNS("dgconp", ".s", Contrast, 4, kArtPurple, 20, 18),
    BTN("dgfrgb", ".st", ThreeShot, 0, kArtRed),
    BTN("dgfmul", ".st", MultiShot, 0, kArtRed),
    BTN("dghome", ".st", Home, 0, kArtAmber),
    BTN("dghomeok", ".ts", Home, 1, kArtAmber),
    BTN("dglin", ".s", Linear, 0, kArtBlue),
    BTN("dg100", ".ts", Iso, 100, kArtBlue),
    BTN("dg200", ".t", Iso, 200, kArtBlue),
    BTN("dg300", ".t", Iso, 300, kArtBlue),
    BTN("dg400", ".t", Iso, 400, kArtBlue),
    BTN("dgbinx1", ".t", Binning, 1, kArtTeal),
    BTN("dgbinx2", ".t", Binning, 2, kArtTeal),
    BTN("dgbinx3", ".t", Binning, 3, kArtTeal),
    BTN("dgbinx4", ".t", Binning, 4, kArtTeal),
    BTN("dglens", ".st", Aperture, 0, kArtTeal),
    BTN("dgfact", ".", Factory, 0, kArtAmber),
    BTN("dgdevs", ".", Plug, 0, kArtTeal),
    BTN("dgset", ".s", Wrench, 0, kArtBlue),
    BTN("dgbck", ".s", Transport, 0, kArtBlue),
    BTN("dgbeg", ".s", Transport, 1, kArtBlue),
    BTN("dgend", ".s", Transport, 2, kArtBlue),
    BTNS("dgloup", ".sh", Loupe, 0, kArtBlue, 13, 13),
    BTN("dgmin", ".st", Sign, 0, kArtBlue),
    BTN("dgplu", ".st", Sign, 1, kArtBlue),
    BTN("dglft", ".st", Rotate, 0, kArtTeal),
    BTN("dgrgt", ".st", Rotate, 1, kArtTeal),
    BTN("dgfor", ".s", Transport, 3, kArtBlue),
    BTN("dgpau", ".s", Transport, 4, kArtBlue),
    BTN("dgstp", ".s", Transport, 5, kArtRed),
    BTN("dgzdn", ".h", Zoom, 0, kArtTeal),
    BTN("dgzup", ".h", Zoom, 1, kArtTeal),
    BTN("dgleft", ".h", Move, 2, kArtBlue),
    BTN("dgright", ".h", Move, 0, kArtBlue),
    BTN("dgup", ".h", Move, 3, kArtBlue),
    BTN("dgdown", ".h", Move, 1, kArtBlue),
    BTN("dgcolor", ".h", Swatches, 0, kArtPurple),
    BTN("dgzwi", ".h", FitWindow, 0, kArtTeal),
    BTN("dgdel", ".s", Trash, 0, kArtRed),
    BTN("dgupd", ".s", Refresh, 0, kArtGreen),
    BTN("dgfocon", ".", Focus, 1, kArtGreen),
    BTN("dgfocoff", ".", Focus, 0, kArtRed),
    BTN("dgrem", ".s", RemoveBox, 0, kArtRed),
    BTN("dgremx", ".", RemoveBox, 1, kArtRed),
    BTN("dgflip", ".s", Flip, 0, kArtPurple),
    BTN("dgflipr", ".s", Flip, 1, kArtPurple),
    BTN("dgnone", ".", NoEntry, 0, kArtRed),
    BTN("dgrnhs", ".", RangeHistogram, 0, kArtAmber),
    BTN("dghist", ".", Mountain, 0, kArtBlue),
    BTN("dgrngn", ".", RangeBands, 0, kArtAmber),
    BTN("dgwhat", "ts", Question, 0, kArtBlue),
    BTN("brow", ".st", Browse, 0, kArtAmber),
    {"tileNormal", ".", Tile, 0, 0, Style::Plain, 13, 13, nullptr},
    {"tileCheck", ".", Tile, 1, 0, Style::Plain, 13, 13, nullptr},
    {"tileDone", ".", Tile, 2, 0, Style::Plain, 13, 13, nullptr},
    {"tileNone", ".", Tile, 3, 0, Style::Plain, 13, 13, nullptr},
    BTN("frst", ".s", Transport, 6, kArtBlue),
    BTN("back", ".s", Transport, 7, kArtBlue),
    BTN("forw", ".s", Transport, 8, kArtBlue),
    BTN("bala", ".s", WhiteBalance, 0, kArtBlue),
    BTN("crop", ".s", Crop, 0, kArtTeal),
    BTN("size", ".s", Resize, 0, kArtBlue),
    BTN("iccp", ".s", Icc, 0, kArtPurple),
    BTN("fast", ".s", Lightning, 0, kArtAmber),
    BTN("rnge", ".", RangeSlider, 0, kArtAmber),
    BTN("cropfix", ".t", Padlock, 0, kArtAmber),
    BTN("cropchk", ".t", Padlock, 1, kArtAmber),
    BTNS("bupt", ".st", Chevron, 0, kArtBlue, 17, 11),
    BTNS("bdnt", ".st", Chevron, 1, kArtBlue, 17, 11),
    BTN("pick", ".st", ColourTable, 0, kArtPurple),
    BUSY("develop", Develop, 0, kArtBlue, "Developing pictures"),
    BUSY("saving", Disk, 0, kArtBlue, "Finishing saved captures"),
    BUSY("gainflat", GainFlat, 0, kArtAmber, "Making gain calibration"),
    BUSY("adaptive", DarkFrame, 0, kArtTeal, "Capturing dark signature"),
    BUSY("labtorgb", LabToRgb, 0, kArtPurple, "Converting Lab to RGB"),
    BUSY("darkcapt", DarkFrame, 1, kArtTeal, "Capturing dark frame"),
    BUSY("darkquiet", DarkFrame, 2, kArtYellow, "Camera dark calibration"),
    BUSY("function", Gear, 0, kArtTeal, "Working"),
    BUSY("waiting", Hourglass, 0, kArtAmber, "Waiting"),
    BUSY("serial", SerialPort, 0, kArtAmber, "Looking for serial devices"),
    BUSY("firewire", CameraLink, 0, kArtBlue, "Connecting cameras"),
    BUSY("shutting", Power, 0, kArtRed, "Shutting down"),
    BTN("uppleft", ".bdh", Corner, 0, kArtBlue),
    BTN("uppright", ".bdh", Corner, 1, kArtBlue),
    BTN("lowright", ".bdh", Corner, 2, kArtBlue),
    BTN("lowleft", ".bdh", Corner, 3, kArtBlue),
    BTN("linbeg", ".hb", LineEnd, 0, kArtGreen),
    BTN("linend", ".hb", LineEnd, 1, kArtRed),
    BTN("samcol", ".", SampleAxis, 0, kArtTeal),
    BTN("samrow", ".", SampleAxis, 1, kArtTeal),
    BTN("samwid", ".", SampleAxis, 2, kArtTeal),
    BTN("samhig", ".", SampleAxis, 3, kArtTeal),
    BTN("setnext", ".", NextSet, 0, kArtBlue),
    BTNS("samquad0", ".h", SampleGrid, 0, kArtRed, 44, 44),
    BTNS("samquad1", ".h", SampleGrid, 1, kArtRed, 44, 44),
    BTNS("samquad2", ".h", SampleGrid, 2, kArtRed, 44, 44),
    BTNS("samquad3", ".h", SampleGrid, 3, kArtRed, 44, 44),
    BTN("useline", ".hs", SampleShape, 0, kArtTeal),
    BTN("userect", ".hs", SampleShape, 1, kArtTeal),
    BTN("usevert", ".hs", SampleShape, 2, kArtTeal),
    BTN("useport", ".hs", SampleShape, 3, kArtTeal),
    BTN("initdata", ".h", InitLayout, 0, kArtGreen),
    BTN("wrtfile", ".hd", WriteFile, 0, kArtBlue),
    BTN("wrtfilen", ".h", WriteFile, 1, kArtBlue),
};

#undef BTN
#undef BTNS
#undef BUSY

const wxColour kPanel(225, 225, 225);

wxColour FromRgb(unsigned rgb)
{
    return wxColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

unsigned char Lerp(int a, int b, double t)
{
    return static_cast<unsigned char>(std::lround(a + (b - a) * t));
}

wxColour MixArt(const wxColour& a, const wxColour& b, double t)
{
    return wxColour(Lerp(a.Red(), b.Red(), t), Lerp(a.Green(), b.Green(), t), Lerp(a.Blue(), b.Blue(), t));
}

// A name in ASCII lower case; empty when it holds any other character (no family's name does).
std::string LowerAsciiName(const wxString& s)
{
    std::string out;
    out.reserve(s.length());
    for (wxUniChar c : s) {
        if (!c.IsAscii())
            return std::string();
        const char a = static_cast<char>(c.GetValue());
        out += a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a;
    }
    return out;
}

// True when a family's base name, in lower case, is the first n characters of key (all of them).
bool BaseNameIs(const char* base, const std::string& key, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i, ++base) {
        const char b = *base >= 'A' && *base <= 'Z' ? static_cast<char>(*base - 'A' + 'a') : *base;
        if (b == '\0' || b != key[i])
            return false;
    }
    return *base == '\0';
}

LXBitmapRole RoleOfLetter(char c)
{
    switch (c) {
    case 's':
        return LXBitmapRole::Pressed;
    case 'd':
        return LXBitmapRole::Disabled;
    case 'b':
        return LXBitmapRole::Selected;
    case 'h':
        return LXBitmapRole::Hover;
    default:
        return LXBitmapRole::Normal; // 't'
    }
}

// The role of the plain name: the picture under the pointer when the family has a "t" picture.
LXBitmapRole PlainRole(const Family& f)
{
    return std::strchr(f.variants, 't') ? LXBitmapRole::Hover : LXBitmapRole::Normal;
}

const Family* FindFamily(const wxString& name, LXBitmapRole* role)
{
    const std::string key = LowerAsciiName(name);
    if (key.empty())
        return nullptr;
    for (const Family& f : kFamilies) {
        if (std::strchr(f.variants, '.') && BaseNameIs(f.base, key, key.size())) {
            *role = PlainRole(f);
            return &f;
        }
    }
    const char letter = key.back();
    if (!std::strchr("tshdb", letter))
        return nullptr;
    for (const Family& f : kFamilies) {
        if (std::strchr(f.variants, letter) && BaseNameIs(f.base, key, key.size() - 1)) {
            *role = RoleOfLetter(letter);
            return &f;
        }
    }
    return nullptr;
}

// Draws the family's glyph into a transparent layer of the given size; the glyph box is box
// pixels wide at (ox, oy).
wxImage DrawGlyph(const Family& f, int w, int h, double ox, double oy, double box)
{
    wxImage layer(w, h, true);
    layer.SetAlpha();
    std::memset(layer.GetAlpha(), 0, static_cast<std::size_t>(w) * h);
    {
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(layer));
        if (gc) {
            LXGlyphPainter painter(gc.get(), w, h, ox, oy, box / 16.0, FromRgb(f.accent));
            f.glyph(painter, f.param);
        }
    }
    return layer;
}

// Lays the glyph layer over the picture, moved by (dx, dy); a disabled glyph is turned into a
// faint grey.
void Composite(wxImage& out, const wxImage& layer, int dx, int dy, bool greyed)
{
    const int w = out.GetWidth(), h = out.GetHeight();
    const int lw = layer.GetWidth(), lh = layer.GetHeight();
    const unsigned char* src = layer.GetData();
    const unsigned char* alpha = layer.GetAlpha();
    unsigned char* dst = out.GetData();
    // Only the pixels that the moved layer covers.
    const int x0 = std::max(0, dx), x1 = std::min(w, lw + dx);
    const int y0 = std::max(0, dy), y1 = std::min(h, lh + dy);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const int sx = x - dx, sy = y - dy;
            const std::size_t si = static_cast<std::size_t>(sy) * lw + sx;
            double a = alpha[si] / 255.0;
            if (a <= 0)
                continue;
            int r = src[si * 3], g = src[si * 3 + 1], b = src[si * 3 + 2];
            if (greyed) {
                const int lum = static_cast<int>(0.3 * r + 0.59 * g + 0.11 * b);
                r = g = b = 150 + lum * 30 / 100;
                a *= 0.85;
            }
            unsigned char* d = dst + (static_cast<std::size_t>(y) * w + x) * 3;
            d[0] = Lerp(d[0], r, a);
            d[1] = Lerp(d[1], g, a);
            d[2] = Lerp(d[2], b, a);
        }
    }
}

void SetPixel(wxImage& img, int x, int y, const wxColour& c)
{
    img.SetRGB(x, y, c.Red(), c.Green(), c.Blue());
}

void FillFace(wxImage& img, const wxColour& top, const wxColour& bottom)
{
    const int w = img.GetWidth(), h = img.GetHeight();
    unsigned char* p = img.GetData();
    for (int y = 0; y < h; ++y) {
        const wxColour c = MixArt(top, bottom, h > 1 ? static_cast<double>(y) / (h - 1) : 0.0);
        const unsigned char r = c.Red(), g = c.Green(), b = c.Blue();
        for (int x = 0; x < w; ++x, p += 3) {
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    }
}

// A one-pixel frame: light on top and left, dark on bottom and right; corners in the panel
// colour so the face looks rounded.
void Frame(wxImage& img, int inset, const wxColour& topLeft, const wxColour& bottomRight)
{
    const int w = img.GetWidth(), h = img.GetHeight();
    for (int x = inset; x < w - inset; ++x) {
        SetPixel(img, x, inset, topLeft);
        SetPixel(img, x, h - 1 - inset, bottomRight);
    }
    for (int y = inset; y < h - inset; ++y) {
        SetPixel(img, inset, y, topLeft);
        SetPixel(img, w - 1 - inset, y, bottomRight);
    }
}

void RoundCorners(wxImage& img)
{
    const int w = img.GetWidth(), h = img.GetHeight();
    SetPixel(img, 0, 0, kPanel);
    SetPixel(img, w - 1, 0, kPanel);
    SetPixel(img, 0, h - 1, kPanel);
    SetPixel(img, w - 1, h - 1, kPanel);
}

// The glyph layer of a button family: the same for every picture of the family.
wxImage ButtonGlyphLayer(const Family& f)
{
    const int w = f.width, h = f.height;
    const int margin = 2;
    const double box = std::min(w, h) - 2 * margin;
    const double ox = (w - box) / 2.0, oy = (h - box) / 2.0;
    return DrawGlyph(f, w, h, ox, oy, box);
}

// A button picture; layer is the family's glyph layer (ButtonGlyphLayer), unused by a family
// without a glyph.
wxImage RenderButton(const Family& f, LXBitmapRole role, const wxImage& layer)
{
    const int w = f.width, h = f.height;
    const wxColour accent = FromRgb(f.accent);
    wxImage out(w, h);
    // The face and frame that every family shares for each role.
    switch (role) {
    case LXBitmapRole::Normal:
        FillFace(out, wxColour(244, 244, 244), wxColour(216, 216, 216));
        break;
    case LXBitmapRole::Hover:
        FillFace(out, wxColour(255, 255, 255), MixArt(accent, wxColour(255, 255, 255), 0.82));
        break;
    case LXBitmapRole::Pressed:
        FillFace(out, wxColour(184, 184, 184), wxColour(206, 206, 206));
        break;
    case LXBitmapRole::Disabled:
        FillFace(out, wxColour(228, 228, 228), wxColour(228, 228, 228));
        break;
    case LXBitmapRole::Selected:
        FillFace(out, MixArt(accent, wxColour(255, 255, 255), 0.72), MixArt(accent, wxColour(255, 255, 255), 0.6));
        break;
    }
    if (f.style == Style::Button && f.glyph) {
        const int shift = role == LXBitmapRole::Pressed ? 1 : 0;
        Composite(out, layer, shift, shift, role == LXBitmapRole::Disabled);
    }
    switch (role) {
    case LXBitmapRole::Normal:
        Frame(out, 0, wxColour(150, 150, 150), wxColour(120, 120, 120));
        break;
    case LXBitmapRole::Hover:
        Frame(out, 0, accent, MixArt(accent, wxColour(0, 0, 0), 0.25));
        break;
    case LXBitmapRole::Pressed:
        Frame(out, 0, wxColour(100, 100, 100), wxColour(235, 235, 235));
        break;
    case LXBitmapRole::Disabled:
        Frame(out, 0, wxColour(196, 196, 196), wxColour(196, 196, 196));
        break;
    case LXBitmapRole::Selected:
        Frame(out, 0, accent, accent);
        Frame(out, 1, MixArt(accent, wxColour(255, 255, 255), 0.35), MixArt(accent, wxColour(255, 255, 255), 0.35));
        break;
    }
    RoundCorners(out);
    return out;
}

wxImage RenderPlain(const Family& f)
{
    wxImage out(f.width, f.height);
    FillFace(out, kPanel, kPanel);
    const wxImage layer = DrawGlyph(f, f.width, f.height, 0, 0, std::min(f.width, f.height));
    Composite(out, layer, 0, 0, false);
    return out;
}

wxImage RenderBusy(const Family& f)
{
    const int w = f.width, h = f.height;
    const wxColour accent = FromRgb(f.accent);
    wxImage out(w, h);
    FillFace(out, wxColour(252, 252, 252), wxColour(232, 234, 238));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 6; ++x)
            SetPixel(out, x, y, accent);
    Frame(out, 0, wxColour(110, 110, 110), wxColour(110, 110, 110));
    const double box = 64;
    const wxImage layer = DrawGlyph(f, w, h, 20, (h - box) / 2, box);
    Composite(out, layer, 0, 0, false);
    {
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(out));
        if (gc) {
            gc->SetFont(wxFont(wxFontInfo(13).Family(wxFONTFAMILY_SWISS).Bold()), wxColour(40, 44, 52));
            gc->DrawText(wxString::FromUTF8(f.caption), 100, 26);
            gc->SetFont(wxFont(wxFontInfo(10).Family(wxFONTFAMILY_SWISS)), wxColour(100, 100, 110));
            gc->DrawText("Please wait...", 100, 56);
        }
    }
    return out;
}

} // namespace

bool LXFindBitmapResource(const wxString& name, LXBitmapResourceInfo* info)
{
    LXBitmapRole role = LXBitmapRole::Normal;
    const Family* f = FindFamily(name, &role);
    if (!f)
        return false;
    if (info) {
        info->family = wxString::FromUTF8(f->base).Lower();
        info->role = role;
        info->width = f->width;
        info->height = f->height;
    }
    return true;
}

wxBitmap LXBitmapResourceLoader::operator()(const wxString& name)
{
    LXBitmapRole role = LXBitmapRole::Normal;
    const Family* f = FindFamily(name, &role);
    if (!f)
        return wxBitmap();
    wxImage img;
    switch (f->style) {
    case Style::Button:
        if (f->glyph && m_layerFamily != f) {
            m_layer = ButtonGlyphLayer(*f);
            m_layerFamily = f;
        }
        img = RenderButton(*f, role, m_layer);
        break;
    case Style::Empty:
        img = RenderButton(*f, LXBitmapRole::Disabled, wxImage());
        break;
    case Style::Plain:
        img = RenderPlain(*f);
        break;
    case Style::Busy:
        img = RenderBusy(*f);
        break;
    }
    return wxBitmap(img, 24);
}

wxBitmap LXLoadBitmapResource(const wxString& name)
{
    return LXBitmapResourceLoader()(name);
}

std::vector<wxString> LXBitmapResourceNames()
{
    std::vector<wxString> names;
    for (const Family& f : kFamilies) {
        const wxString base = wxString::FromUTF8(f.base).Lower();
        for (const char* v = f.variants; *v; ++v)
            names.push_back(*v == '.' ? base : base + wxString(*v));
    }
    return names;
}
