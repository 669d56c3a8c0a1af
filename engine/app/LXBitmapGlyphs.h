#pragma once
// The glyphs of the program's button and busy pictures, drawn with the toolkit's vector
// graphics. Every glyph is designed in a 16 x 16 unit box; the painter maps that box onto the
// part of the picture that holds the glyph, so one glyph serves every picture size.

#include <initializer_list>

#include <wx/colour.h>
#include <wx/geometry.h>
#include <wx/graphics.h>
#include <wx/string.h>

// Colours shared by the artwork.
namespace LXArtColour {
inline const wxColour kInk(55, 60, 70);
inline const wxColour kRed(205, 45, 40);
inline const wxColour kGreen(35, 145, 65);
inline const wxColour kBlue(40, 100, 200);
inline const wxColour kAmber(225, 150, 25);
inline const wxColour kYellow(250, 205, 40);
inline const wxColour kTeal(20, 135, 150);
inline const wxColour kPurple(130, 75, 175);
inline const wxColour kGrey(135, 135, 140);
inline const wxColour kLight(250, 250, 250);
inline const wxColour kDark(30, 30, 35);
} // namespace LXArtColour

// Draws on a graphics context in glyph units: (0, 0) to (16, 16) is the glyph box, placed at
// (ox, oy) in pixels and scaled by s pixels per unit.
class LXGlyphPainter {
public:
    LXGlyphPainter(wxGraphicsContext* gc, int width, int height, double ox, double oy, double s,
                   const wxColour& accent);

    const wxColour& Accent() const { return m_accent; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Outline colour and width in units (never thinner than one pixel); fill colour.
    void Pen(const wxColour& c, double width = 1.5);
    void NoPen();
    void Brush(const wxColour& c);
    void NoBrush();

    void Line(double x1, double y1, double x2, double y2);
    void Polyline(std::initializer_list<wxPoint2DDouble> pts);
    void Polygon(std::initializer_list<wxPoint2DDouble> pts);
    void Rect(double x, double y, double w, double h);
    void RoundRect(double x, double y, double w, double h, double r);
    void Circle(double cx, double cy, double r);
    void Ellipse(double x, double y, double w, double h);
    // An arc of a circle, angles in degrees, clockwise from the positive x axis (y down).
    void Arc(double cx, double cy, double r, double fromDeg, double toDeg);
    // A cubic curve from (x0, y0) to (x1, y1) with two control points.
    void Curve(double x0, double y0, double c1x, double c1y, double c2x, double c2y, double x1, double y1);
    // While on, drawing clears what it covers (for cut-outs).
    void Erase(bool on);
    // A filled triangular arrow head with its tip at (x, y), pointing at angle deg.
    void Head(double x, double y, double deg, double size, const wxColour& c);
    // A stroked arrow from (x1, y1) to (x2, y2) with a head at the end.
    void Arrow(double x1, double y1, double x2, double y2, const wxColour& c, double width = 1.5,
               double head = 4.5);

    // Pixel text in one of the built-in fonts (small 3 x 5 or label 4 x 7), crisp at any
    // size; x, y are pixels of the picture. TextWidth gives the width in pixels.
    enum class Font { Small, Label };
    static int TextWidth(const char* text, Font font);
    void Text(const char* text, Font font, int x, int y, const wxColour& c);
    // The same, centred horizontally on the picture.
    void TextCentred(const char* text, Font font, int y, const wxColour& c);

    double X(double u) const { return m_ox + u * m_s; }
    double Y(double u) const { return m_oy + u * m_s; }
    double L(double u) const { return u * m_s; }

private:
    // A path of straight lines through the points (in units).
    wxGraphicsPath PathThrough(std::initializer_list<wxPoint2DDouble> pts) const;

    wxGraphicsContext* m_gc;
    int m_width;
    int m_height;
    double m_ox;
    double m_oy;
    double m_s;
    wxColour m_accent;
};

using LXGlyphFn = void (*)(LXGlyphPainter& p, int param);

// The glyphs, one per picture family (param selects a number, corner or level where a family
// has several).
namespace LXGlyph {
void Mouse(LXGlyphPainter& p, int side);
void Exit(LXGlyphPainter& p, int);
void Gear(LXGlyphPainter& p, int);
void Pencil(LXGlyphPainter& p, int);
void Menu(LXGlyphPainter& p, int);
void HistogramBars(LXGlyphPainter& p, int);
void ToneCurve(LXGlyphPainter& p, int);
void GammaCurve(LXGlyphPainter& p, int up);
void Folder(LXGlyphPainter& p, int);
void Eye(LXGlyphPainter& p, int);
void Picture(LXGlyphPainter& p, int);
void Thumbnails(LXGlyphPainter& p, int);
void SingleView(LXGlyphPainter& p, int);
void Sliders(LXGlyphPainter& p, int);
void CameraSetup(LXGlyphPainter& p, int);
void Check(LXGlyphPainter& p, int);
void Stopwatch(LXGlyphPainter& p, int kind);
void DataSheet(LXGlyphPainter& p, int);
void StudioLight(LXGlyphPainter& p, int);
void Release(LXGlyphPainter& p, int);
void Laser(LXGlyphPainter& p, int);
void Bulb(LXGlyphPainter& p, int);
void BulbMode(LXGlyphPainter& p, int);
void Marquee(LXGlyphPainter& p, int);
void Crop(LXGlyphPainter& p, int);
void Camera(LXGlyphPainter& p, int);
void Apply(LXGlyphPainter& p, int);
void Load(LXGlyphPainter& p, int);
void Link(LXGlyphPainter& p, int);
void Disk(LXGlyphPainter& p, int);
void Scales(LXGlyphPainter& p, int);
void Dropper(LXGlyphPainter& p, int);
void Target(LXGlyphPainter& p, int);
void Undo(LXGlyphPainter& p, int);
void Meter(LXGlyphPainter& p, int mode);
void Monitor(LXGlyphPainter& p, int on);
void ColourCircles(LXGlyphPainter& p, int);
void GreySteps(LXGlyphPainter& p, int);
void Brightness(LXGlyphPainter& p, int change);
void Contrast(LXGlyphPainter& p, int change);
void ListMove(LXGlyphPainter& p, int down);
void ThreeShot(LXGlyphPainter& p, int);
void MultiShot(LXGlyphPainter& p, int);
void Home(LXGlyphPainter& p, int ok);
void Linear(LXGlyphPainter& p, int);
void Iso(LXGlyphPainter& p, int speed);
void Binning(LXGlyphPainter& p, int n);
void Aperture(LXGlyphPainter& p, int);
void Factory(LXGlyphPainter& p, int);
void Plug(LXGlyphPainter& p, int);
void Wrench(LXGlyphPainter& p, int);
void Transport(LXGlyphPainter& p, int kind);
void Loupe(LXGlyphPainter& p, int);
void Sign(LXGlyphPainter& p, int plus);
void Zoom(LXGlyphPainter& p, int in);
void Rotate(LXGlyphPainter& p, int clockwise);
void Move(LXGlyphPainter& p, int direction);
void Swatches(LXGlyphPainter& p, int);
void FitWindow(LXGlyphPainter& p, int);
void Trash(LXGlyphPainter& p, int);
void Refresh(LXGlyphPainter& p, int);
void Focus(LXGlyphPainter& p, int on);
void RemoveBox(LXGlyphPainter& p, int cross);
void Flip(LXGlyphPainter& p, int vertical);
void NoEntry(LXGlyphPainter& p, int);
void RangeHistogram(LXGlyphPainter& p, int);
void Mountain(LXGlyphPainter& p, int);
void RangeBands(LXGlyphPainter& p, int);
void Question(LXGlyphPainter& p, int);
void Browse(LXGlyphPainter& p, int);
void Tile(LXGlyphPainter& p, int state);
void WhiteBalance(LXGlyphPainter& p, int);
void Resize(LXGlyphPainter& p, int);
void Icc(LXGlyphPainter& p, int);
void Lightning(LXGlyphPainter& p, int);
void RangeSlider(LXGlyphPainter& p, int);
void Padlock(LXGlyphPainter& p, int locked);
void Chevron(LXGlyphPainter& p, int down);
void ColourTable(LXGlyphPainter& p, int);
void Corner(LXGlyphPainter& p, int corner);
void LineEnd(LXGlyphPainter& p, int end);
void SampleAxis(LXGlyphPainter& p, int kind);
void NextSet(LXGlyphPainter& p, int);
void SampleGrid(LXGlyphPainter& p, int corner);
void SampleShape(LXGlyphPainter& p, int kind);
void InitLayout(LXGlyphPainter& p, int);
void WriteFile(LXGlyphPainter& p, int batch);
// Busy-screen emblems.
void Develop(LXGlyphPainter& p, int);
void GainFlat(LXGlyphPainter& p, int);
void DarkFrame(LXGlyphPainter& p, int kind);
void LabToRgb(LXGlyphPainter& p, int);
void Hourglass(LXGlyphPainter& p, int);
void SerialPort(LXGlyphPainter& p, int);
void CameraLink(LXGlyphPainter& p, int);
void Power(LXGlyphPainter& p, int);
} // namespace LXGlyph
