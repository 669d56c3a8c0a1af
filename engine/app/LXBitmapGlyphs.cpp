/*
 * Draws small pictograms with wxGraphicsContext. LXGlyphPainter holds the context, an origin and a
 * scale, and the functions in LXGlyph build each picture from its shape calls on a grid about 16
 * units wide with its centre at (8, 8) and y growing downward. Pen, brush and composition mode
 * stay set in the context until changed, so each shape depends on the calls before it, and later
 * shapes cover earlier ones. Pixel-font text is the exception to the grid: its positions are used
 * unscaled. The int argument picks a variant of a picture; functions with a single form leave it
 * unnamed.
 */
#include "engine/app/LXBitmapGlyphs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include <wx/brush.h>

using namespace LXArtColour;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Because y grows downward, growing angles turn clockwise on the picture: 0 points right, 90 down,
// 180 left and 270 (or -90) up. All the angles in the glyphs below are meant this way.
double Rad(double deg)
{
    return deg * kPi / 180.0;
}

// Blends channel by channel: t = 0 gives a, t = 1 gives b, and 100 towards 200 at 0.45 gives 145.
// Keep t within 0 to 1, since a result outside 0 to 255 would not survive the cast to unsigned
// char. Alpha is not carried over; the result is opaque.
wxColour Mix(const wxColour& a, const wxColour& b, double t)
{
    // Rounds before the cast, which alone would cut off the fraction: 10 towards 13 at 0.5 is 11.5
    // and becomes 12, not 11.
    auto m = [t](int x, int y) { return static_cast<unsigned char>(std::lround(x + (y - x) * t)); };
    return wxColour(m(a.Red(), b.Red()), m(a.Green(), b.Green()), m(a.Blue(), b.Blue()));
}

// Pixel fonts: each glyph is a width and up to seven rows of '1' (ink) and '0'.
struct PixelChar {
    char c;
    // Rows that the table leaves out are null, as in the small font, which fills five of the
    // seven; Text stops at the first null. All rows of one glyph need the same length, because
    // CharWidth measures just the first.
    const char* rows[7];
};

// 3 x 5 capitals for small captions.
const PixelChar kSmallFont[] = {
    {'I', {"111", "010", "010", "010", "111"}},
    {'S', {"011", "100", "010", "001", "110"}},
    {'O', {"010", "101", "101", "101", "010"}},
};

// Label font, seven rows high, four (five for W) columns wide.
const PixelChar kLabelFont[] = {
    {'0', {"0110", "1001", "1001", "1001", "1001", "1001", "0110"}},
    {'1', {"0010", "0110", "0010", "0010", "0010", "0010", "0111"}},
    {'2', {"0110", "1001", "0001", "0010", "0100", "1000", "1111"}},
    {'3', {"1110", "0001", "0001", "0110", "0001", "0001", "1110"}},
    {'4', {"0010", "0110", "1010", "1010", "1111", "0010", "0010"}},
    {'5', {"1111", "1000", "1110", "0001", "0001", "1001", "0110"}},
    {'6', {"0110", "1000", "1000", "1110", "1001", "1001", "0110"}},
    {'7', {"1111", "0001", "0010", "0010", "0100", "0100", "0100"}},
    {'8', {"0110", "1001", "1001", "0110", "1001", "1001", "0110"}},
    {'9', {"0110", "1001", "1001", "0111", "0001", "0001", "0110"}},
    {'B', {"1110", "1001", "1001", "1110", "1001", "1001", "1110"}},
    {'C', {"0111", "1000", "1000", "1000", "1000", "1000", "0111"}},
    {'I', {"111", "010", "010", "010", "010", "010", "111"}},
    {'W', {"10001", "10001", "10001", "10101", "10101", "11011", "10001"}},
};

// Searches the chosen table for an exact, case-sensitive match. The result points into the static
// table, or is null for a character the font lacks, which CharWidth and Text then treat as a
// blank.
const PixelChar* FindChar(char c, LXGlyphPainter::Font font)
{
    const PixelChar* table = font == LXGlyphPainter::Font::Small ? kSmallFont : kLabelFont;
    // Must test the same condition as the line above: once the array has become a pointer its size
    // is gone, and a mismatched count would run past the shorter table.
    const std::size_t n = font == LXGlyphPainter::Font::Small ? std::size(kSmallFont) : std::size(kLabelFont);
    for (std::size_t i = 0; i < n; ++i) {
        if (table[i].c == c)
            return &table[i];
    }
    return nullptr;
}

// Takes the width from the first row's length. A missing character counts as two blank columns, so
// text with a space in it still advances.
int CharWidth(const PixelChar* pc)
{
    return pc && pc->rows[0] ? static_cast<int>(std::strlen(pc->rows[0])) : 2;
}

} // namespace

// Uses gc at once, so it must not be null, and draws into it for as long as the painter is used.
// width and height serve to place text; ox, oy and s place and scale the grid shapes. Drawing
// starts with neither pen nor brush, so a shape drawn before either is set leaves no mark.
LXGlyphPainter::LXGlyphPainter(wxGraphicsContext* gc, int width, int height, double ox, double oy, double s,
                               const wxColour& accent)
    : m_gc(gc), m_width(width), m_height(height), m_ox(ox), m_oy(oy), m_s(s), m_accent(accent)
{
    m_gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
    NoPen();
    NoBrush();
}

// The width is in grid units and scales with the glyph, but never drops below 1: at scale 0.5 a
// 1.2 pen would be 0.6 and becomes 1, at scale 2 it is 2.4. At small scales thin pens therefore
// look alike. Round caps reach half the width past a line's ends.
void LXGlyphPainter::Pen(const wxColour& c, double width)
{
    m_gc->SetPen(m_gc->CreatePen(
        wxGraphicsPenInfo(c).Width(std::max(1.0, width * m_s)).Cap(wxCAP_ROUND).Join(wxJOIN_ROUND)));
}

void LXGlyphPainter::NoPen()
{
    m_gc->SetPen(wxNullPen);
}

void LXGlyphPainter::Brush(const wxColour& c)
{
    m_gc->SetBrush(wxBrush(c));
}

// Without a brush, closed shapes are outlined only and what lies under them stays visible.
void LXGlyphPainter::NoBrush()
{
    m_gc->SetBrush(wxNullBrush);
}

// Strokes with the current pen and ignores the brush; after NoPen it draws nothing.
void LXGlyphPainter::Line(double x1, double y1, double x2, double y2)
{
    m_gc->StrokeLine(X(x1), Y(y1), X(x2), Y(y2));
}

// Builds an open path in context coordinates and draws nothing itself; Polyline and Polygon decide
// whether it is stroked or closed and filled. An empty list gives an empty path.
wxGraphicsPath LXGlyphPainter::PathThrough(std::initializer_list<wxPoint2DDouble> pts) const
{
    wxGraphicsPath path = m_gc->CreatePath();
    bool first = true;
    for (const auto& pt : pts) {
        // The first point has to open the subpath, as the following line segments each start from
        // the current point.
        if (first)
            path.MoveToPoint(X(pt.m_x), Y(pt.m_y));
        else
            path.AddLineToPoint(X(pt.m_x), Y(pt.m_y));
        first = false;
    }
    return path;
}

// Only strokes, so a brush left over from an earlier shape does not fill the area between the
// points.
void LXGlyphPainter::Polyline(std::initializer_list<wxPoint2DDouble> pts)
{
    m_gc->StrokePath(PathThrough(pts));
}

void LXGlyphPainter::Polygon(std::initializer_list<wxPoint2DDouble> pts)
{
    wxGraphicsPath path = PathThrough(pts);
    // Adds the edge from the last point back to the first, so callers list each corner once.
    // DrawPath then fills with the current brush and outlines with the current pen.
    path.CloseSubpath();
    m_gc->DrawPath(path);
}

void LXGlyphPainter::Rect(double x, double y, double w, double h)
{
    m_gc->DrawRectangle(X(x), Y(y), L(w), L(h));
}

void LXGlyphPainter::RoundRect(double x, double y, double w, double h, double r)
{
    m_gc->DrawRoundedRectangle(X(x), Y(y), L(w), L(h), L(r));
}

// Turns centre and radius into the bounding box that DrawEllipse expects: centre 8 and radius 7
// give a box from 1 to 15.
void LXGlyphPainter::Circle(double cx, double cy, double r)
{
    m_gc->DrawEllipse(X(cx - r), Y(cy - r), L(2 * r), L(2 * r));
}

// Unlike Circle, takes the top left corner and size of the bounding box, not the centre.
void LXGlyphPainter::Ellipse(double x, double y, double w, double h)
{
    m_gc->DrawEllipse(X(x), Y(y), L(w), L(h));
}

// Strokes the arc clockwise from fromDeg to toDeg, so 180 to 360 is the upper half, from left over
// the top to right. Angles may pass 360 to carry the sweep through 0: 300 to 600 sweeps 300
// degrees. The brush plays no part.
void LXGlyphPainter::Arc(double cx, double cy, double r, double fromDeg, double toDeg)
{
    wxGraphicsPath path = m_gc->CreatePath();
    // Starts the path at the arc's own first point, so that AddArc has no connecting line to add
    // in front of it.
    path.MoveToPoint(X(cx + r * std::cos(Rad(fromDeg))), Y(cy + r * std::sin(Rad(fromDeg))));
    path.AddArc(X(cx), Y(cy), L(r), Rad(fromDeg), Rad(toDeg), true);
    m_gc->StrokePath(path);
}

// Strokes one cubic Bezier from (x0, y0) to (x1, y1). The curve leaves the start towards the first
// control point and arrives from the direction of the second, generally without passing through
// either.
void LXGlyphPainter::Curve(double x0, double y0, double c1x, double c1y, double c2x, double c2y, double x1,
                           double y1)
{
    wxGraphicsPath path = m_gc->CreatePath();
    path.MoveToPoint(X(x0), Y(y0));
    path.AddCurveToPoint(X(c1x), Y(c1y), X(c2x), Y(c2y), X(x1), Y(y1));
    m_gc->StrokePath(path);
}

// While on, shapes clear the pixels they cover back to transparent, including whatever was drawn
// there before. The colour does not matter, but a brush or pen must still be set for the shape to
// cover anything. The mode stays in the context, so each Erase(true) needs a matching
// Erase(false).
void LXGlyphPainter::Erase(bool on)
{
    m_gc->SetCompositionMode(on ? wxCOMPOSITION_CLEAR : wxCOMPOSITION_OVER);
}

// Fills a triangle whose tip is at (x, y) and points along deg. Its base lies size units behind
// the tip and is 1.1 times size wide: tip (15, 8), 0 degrees and size 5 give the corners (10,
// 10.75) and (10, 5.25). It leaves no pen and brush c, so a caller that goes on stroking must set
// its pen again.
void LXGlyphPainter::Head(double x, double y, double deg, double size, const wxColour& c)
{
    const double a = Rad(deg);
    const double bx = x - size * std::cos(a), by = y - size * std::sin(a);
    const double half = size * 0.55;
    const double px = -std::sin(a) * half, py = std::cos(a) * half;
    NoPen();
    Brush(c);
    Polygon({{x, y}, {bx + px, by + py}, {bx - px, by - py}});
}

void LXGlyphPainter::Arrow(double x1, double y1, double x2, double y2, const wxColour& c, double width,
                           double head)
{
    const double a = std::atan2(y2 - y1, x2 - x1);
    Pen(c, width);
    // The shaft stops 0.6 of a head short of the tip, or its round cap would blunt the point. From
    // x 6 to 15 with a head of 5 it ends at 12, while the head's base is at 10, so the two overlap
    // by 2 units and leave no gap.
    Line(x1, y1, x2 - std::cos(a) * head * 0.6, y2 - std::sin(a) * head * 0.6);
    Head(x2, y2, a * 180.0 / kPi, head, c);
}

// Adds the glyph widths and one column between neighbours, with none after the last: "ISO" in the
// small font is 3 + 1 + 3 + 1 + 3 = 11. An empty string gives 0. The spacing must stay in step
// with the advance in Text, or centred captions shift.
int LXGlyphPainter::TextWidth(const char* text, Font font)
{
    int w = 0;
    for (const char* c = text; *c; ++c)
        w += CharWidth(FindChar(*c, font)) + (c[1] ? 1 : 0);
    return w;
}

// x and y are the top left corner in the context's own units; they do not pass through X and Y, so
// letters keep their size whatever the glyph's scale. Leaves no pen and brush c behind.
void LXGlyphPainter::Text(const char* text, Font font, int x, int y, const wxColour& c)
{
    m_gc->SetPen(wxNullPen);
    m_gc->SetBrush(wxBrush(c));
    // Antialiasing is off so that each font pixel fills exactly one picture pixel with hard edges.
    // The last line of the method turns it back on for the shapes that follow.
    m_gc->SetAntialiasMode(wxANTIALIAS_NONE);
    for (const char* ch = text; *ch; ++ch) {
        const PixelChar* pc = FindChar(*ch, font);
        if (pc) {
            // The null test ends the five-row small glyphs; the count ends the seven-row ones,
            // which have no null after them.
            for (int row = 0; row < 7 && pc->rows[row]; ++row) {
                for (int col = 0; pc->rows[row][col]; ++col) {
                    if (pc->rows[row][col] == '1')
                        m_gc->DrawRectangle(x + col, y + row, 1, 1);
                }
            }
        }
        // Moves on by the glyph's width plus one column. A character missing from the font draws
        // nothing but still advances by 2 + 1.
        x += CharWidth(pc) + 1;
    }
    m_gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
}

void LXGlyphPainter::TextCentred(const char* text, Font font, int y, const wxColour& c)
{
    // Centres in the full picture width and ignores the grid's origin. An 11-column text in a
    // width of 16 starts at 5 / 2 = 2, leaving the odd spare column on the right; a text wider
    // than the picture can start left of it.
    Text(text, font, (m_width - TextWidth(text, font)) / 2, y, c);
}

namespace LXGlyph {
namespace {

// Draws eight thick strokes as teeth, covers their inner ends with a disc and then cuts the hub.
// For r = 5.6 the teeth run from 3.36 to 6.61, the disc reaches 4.76 and the hole 1.96. Leaves no
// pen and brush c.
void GearShape(LXGlyphPainter& p, double cx, double cy, double r, const wxColour& c)
{
    p.Pen(c, r * 0.5);
    for (int i = 0; i < 8; ++i) {
        const double a = Rad(i * 45.0 + 22.5);
        p.Line(cx + std::cos(a) * r * 0.6, cy + std::sin(a) * r * 0.6, cx + std::cos(a) * r * 1.18,
               cy + std::sin(a) * r * 1.18);
    }
    p.NoPen();
    p.Brush(c);
    p.Circle(cx, cy, r * 0.85);
    // The hole goes through everything already drawn at this place, not just the gear. The brush
    // set for the disc is still needed to fill the erasing circle.
    p.Erase(true);
    p.Circle(cx, cy, r * 0.35);
    p.Erase(false);
}

// Draws a sheet with its top right corner cut by 3 units, then the fold lines. Page(3, 1, 10, 14)
// is cut from (10, 1) to (13, 4) and folds at (10, 4). w and h need to be larger than 3. The ink
// pen and light brush stay set.
void Page(LXGlyphPainter& p, double x, double y, double w, double h)
{
    p.Pen(kInk, 1.0);
    p.Brush(kLight);
    p.Polygon({{x, y}, {x + w - 3, y}, {x + w, y + 3}, {x + w, y + h}, {x, y + h}});
    p.Polyline({{x + w - 3, y}, {x + w - 3, y + 3}, {x + w, y + 3}});
}

// The change marks shared by the brightness and contrast presets, drawn at column x.
void ChangeMark(LXGlyphPainter& p, int change, double x)
{
    const wxColour& c = p.Accent();
    // 0 is an arrow up (from y 14 to y 2), 1 an arrow down, 2 an equals sign, 3 a minus and any
    // other value a plus.
    switch (change) {
    case 0:
        p.Arrow(x, 14, x, 2, c, 1.8, 5);
        break;
    case 1:
        p.Arrow(x, 2, x, 14, c, 1.8, 5);
        break;
    case 2:
        p.Pen(c, 1.8);
        p.Line(x - 2.5, 6, x + 2.5, 6);
        p.Line(x - 2.5, 10, x + 2.5, 10);
        break;
    case 3:
        p.Pen(c, 2.2);
        p.Line(x - 3, 8, x + 3, 8);
        break;
    default:
        p.Pen(c, 2.2);
        p.Line(x - 3, 8, x + 3, 8);
        p.Line(x, 5, x, 11);
        break;
    }
}

// Fills a grid of dots whose first centre is (x0, y0). A step of 0 suits a single row or column:
// start (8, 3), steps 0 and 5, one column and three rows give centres at y 3, 8 and 13. Leaves no
// pen and brush c.
void Dots(LXGlyphPainter& p, double x0, double y0, double dx, double dy, int cols, int rows, double r,
          const wxColour& c)
{
    p.NoPen();
    p.Brush(c);
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i)
            p.Circle(x0 + i * dx, y0 + j * dy, r);
}

} // namespace

void Mouse(LXGlyphPainter& p, int side)
{
    p.NoPen();
    p.Brush(p.Accent());
    // The button is filled before the outline so that the ink lines cover its edges. The body must
    // then be drawn without a brush, or it would hide the button.
    if (side == 0)
        p.Rect(4, 1.5, 4, 5);
    else
        p.Rect(8, 1.5, 4, 5);
    p.Pen(kInk, 1.2);
    p.NoBrush();
    p.RoundRect(4, 1, 8, 14, 4);
    p.Line(8, 1.5, 8, 6.5);
    p.Line(4, 6.5, 12, 6.5);
}

void Exit(LXGlyphPainter& p, int)
{
    p.Pen(kInk, 1.2);
    p.Brush(Mix(kAmber, kLight, 0.5));
    p.Rect(2, 1.5, 7, 13);
    p.NoPen();
    p.Brush(kInk);
    p.Circle(7.3, 8.5, 0.8);
    // Starts inside the door and ends beyond its right edge at x 9, so it has to come after the
    // door.
    p.Arrow(6, 8, 15, 8, p.Accent(), 1.8, 5);
}

void Gear(LXGlyphPainter& p, int)
{
    // With this radius the teeth reach 6.6 units from the centre and their round caps 1.4 more,
    // about the 8 units available; a larger gear would run off the grid.
    GearShape(p, 8, 8, 5.6, p.Accent());
}

void Pencil(LXGlyphPainter& p, int)
{
    p.Pen(kInk, 1.0);
    p.Brush(p.Accent());
    p.Polygon({{3.2, 10.3}, {11, 2.5}, {13.5, 5}, {5.7, 12.8}});
    p.Brush(Mix(p.Accent(), kLight, 0.6));
    // The tip shares the edge from (3.2, 10.3) to (5.7, 12.8) with the body, so these two points
    // must be changed in both polygons together.
    p.Polygon({{1.8, 14.2}, {3.2, 10.3}, {5.7, 12.8}});
    p.Line(9.5, 4, 12, 6.5);
}

void Menu(LXGlyphPainter& p, int)
{
    p.Pen(p.Accent(), 2.0);
    p.Line(2, 3.5, 14, 3.5);
    p.Line(2, 8, 14, 8);
    p.Line(2, 12.5, 14, 12.5);
}

void HistogramBars(LXGlyphPainter& p, int)
{
    const double h[] = {4, 9, 13, 10, 6};
    p.NoPen();
    p.Brush(p.Accent());
    // The bars grow upward from y 14.5, so each top is 14.5 minus its height; the tallest, 13,
    // starts at y 1.5.
    for (int i = 0; i < 5; ++i)
        p.Rect(1.3 + i * 2.8, 14.5 - h[i], 2.2, h[i]);
    p.Pen(kInk, 1.0);
    p.Line(0.8, 14.8, 15.2, 14.8);
}

void ToneCurve(LXGlyphPainter& p, int)
{
    p.Pen(kGrey, 1.0);
    p.NoBrush();
    p.Rect(1.5, 1.5, 13, 13);
    p.Pen(p.Accent(), 1.8);
    // Both control points lie level with the end beside them, which makes the curve flat at each
    // end and steep in the middle, an S shape.
    p.Curve(1.5, 14.5, 10, 14.5, 6, 1.5, 14.5, 1.5);
}

// A non-zero argument bends the curve above the diagonal with an arrow pointing up in the free
// lower right; 0 bends it below the diagonal with an arrow pointing down in the upper left.
void GammaCurve(LXGlyphPainter& p, int up)
{
    p.Pen(kGrey, 1.0);
    p.Polyline({{1.5, 1.5}, {1.5, 14.5}, {14.5, 14.5}});
    p.Pen(p.Accent(), 1.8);
    if (up) {
        p.Curve(1.5, 14.5, 2.5, 6, 7, 2, 14.5, 1.5);
        p.Head(11.5, 8, -90, 4.5, kInk);
        // Head has removed the pen, so without this the shaft would not appear.
        p.Pen(kInk, 1.2);
        p.Line(11.5, 13, 11.5, 9);
    } else {
        p.Curve(1.5, 14.5, 9, 14, 13.5, 10, 14.5, 1.5);
        p.Head(5, 13, 90, 4.5, kInk);
        p.Pen(kInk, 1.2);
        p.Line(5, 3, 5, 9);
    }
}

void Folder(LXGlyphPainter& p, int)
{
    p.Pen(Mix(p.Accent(), kDark, 0.45), 1.0);
    p.Brush(p.Accent());
    p.Polygon({{1, 3}, {6, 3}, {7.5, 4.7}, {15, 4.7}, {15, 14}, {1, 14}});
    // A lighter front panel over the lower part of the folder; the darkened outline pen set at the
    // start still applies.
    p.Brush(Mix(p.Accent(), kLight, 0.35));
    p.Rect(1, 6.5, 14, 7.5);
}

void Eye(LXGlyphPainter& p, int)
{
    p.Pen(kInk, 1.2);
    p.Brush(kLight);
    p.Ellipse(1, 4, 14, 8);
    p.NoPen();
    p.Brush(p.Accent());
    p.Circle(8, 8, 3.3);
    p.Brush(kDark);
    p.Circle(8, 8, 1.4);
}

void Picture(LXGlyphPainter& p, int)
{
    p.Pen(kInk, 1.0);
    p.Brush(wxColour(200, 225, 250));
    p.Rect(1, 2.5, 14, 11);
    p.NoPen();
    p.Brush(p.Accent());
    p.Polygon({{1.5, 13}, {6, 6.5}, {9, 10.5}, {11, 8.5}, {14.5, 13}});
    p.Brush(kYellow);
    p.Circle(11.5, 5.5, 1.6);
}

void Thumbnails(LXGlyphPainter& p, int)
{
    p.Pen(kInk, 1.0);
    p.Brush(p.Accent());
    // A pitch of 7.5 with boxes of 5.5 leaves gaps of 2: the boxes span 1.5 to 7 and 9 to 14.5
    // both ways.
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
            p.Rect(1.5 + i * 7.5, 1.5 + j * 7.5, 5.5, 5.5);
}

void SingleView(LXGlyphPainter& p, int)
{
    p.Pen(kInk, 1.0);
    p.Brush(p.Accent());
    p.Rect(1.5, 1.5, 13, 13);
    p.Pen(kLight, 1.0);
    p.NoBrush();
    p.Rect(4, 4, 8, 8);
}

void Sliders(LXGlyphPainter& p, int)
{
    const double knob[] = {4.5, 10.5, 7};
    // Three tracks at y 3, 8 and 13, each with a knob 3 units wide centred on its x from the
    // table: 4.5 gives 3 to 6. The knob is drawn after its track so that it hides the line
    // beneath.
    for (int i = 0; i < 3; ++i) {
        const double y = 3 + i * 5;
        p.Pen(kInk, 1.2);
        p.Line(1.5, y, 14.5, y);
        p.Pen(kInk, 1.0);
        p.Brush(p.Accent());
        p.Rect(knob[i] - 1.5, y - 2, 3, 4);
    }
}

void CameraSetup(LXGlyphPainter& p, int)
{
    p.NoPen();
    p.Brush(kInk);
    p.RoundRect(1, 4.5, 14, 10, 1.5);
    p.Polygon({{5, 4.6}, {6.2, 2.5}, {9.8, 2.5}, {11, 4.6}});
    // The gear's hub is erased, not painted, so it also cuts through the dark camera body.
    GearShape(p, 8, 9.5, 3.4, p.Accent());
}

void Check(LXGlyphPainter& p, int)
{
    p.Pen(p.Accent(), 2.6);
    p.Polyline({{2.5, 8.5}, {6.5, 12.5}, {13.5, 3.5}});
}

void Stopwatch(LXGlyphPainter& p, int kind)
{
    p.NoPen();
    p.Brush(kInk);
    p.Rect(6.3, 0.6, 3.4, 1.6);
    p.Pen(kInk, 1.2);
    p.Line(8, 2.2, 8, 3.6);
    p.Line(12.3, 4.2, 13.3, 3.2);
    p.Pen(kInk, 1.4);
    p.Brush(kLight);
    p.Circle(8, 9.5, 5.8);
    // The case and dial above are common to all kinds; this adds the sign on the dial: 0 a
    // triangle, 1 two hands, 2 a square and anything else a circling arrow.
    switch (kind) {
    case 0:
        p.NoPen();
        p.Brush(p.Accent());
        p.Polygon({{6.3, 6.5}, {6.3, 12.5}, {11.3, 9.5}});
        break;
    case 1:
        p.Pen(p.Accent(), 1.5);
        p.Line(8, 9.5, 8, 5.3);
        p.Line(8, 9.5, 11, 9.5);
        p.NoPen();
        p.Brush(kInk);
        p.Circle(8, 9.5, 1);
        break;
    case 2:
        p.NoPen();
        p.Brush(p.Accent());
        p.Rect(5.8, 7.3, 4.4, 4.4);
        break;
    default:
        p.Pen(p.Accent(), 1.4);
        p.Arc(8, 9.5, 3, 0, 250);
        // The arc ends at 250 degrees, near (7.0, 6.7). The head's base centre is near (6.5, 6.8),
        // so the head covers that end; moving the arc means moving the head by hand.
        p.Head(9.3, 6.6, -5, 2.8, p.Accent());
        break;
    }
}

void DataSheet(LXGlyphPainter& p, int)
{
    Page(p, 3, 1, 10, 14);
    p.Pen(p.Accent(), 1.0);
    for (int i = 0; i < 4; ++i)
        p.Line(5, 5.5 + i * 2.5, 11, 5.5 + i * 2.5);
}

void StudioLight(LXGlyphPainter& p, int)
{
    p.Pen(kInk, 1.3);
    p.Line(4.5, 9, 4.5, 15);
    p.Line(1.5, 15, 7.5, 15);
    p.NoPen();
    p.Brush(kInk);
    p.Polygon({{1.5, 4}, {7, 1.5}, {7, 11}, {1.5, 8.5}});
    p.Pen(p.Accent(), 1.4);
    p.Line(9, 4, 14.5, 2);
    p.Line(9, 6.3, 15, 6.3);
    p.Line(9, 8.6, 14.5, 10.6);
}

void Release(LXGlyphPainter& p, int)
{
    p.Pen(kInk, 1.3);
    p.Brush(kLight);
    p.Circle(8, 8, 6.6);
    p.NoPen();
    p.Brush(p.Accent());
    p.Circle(8, 8, 4.2);
}

void Laser(LXGlyphPainter& p, int)
{
    p.NoPen();
    p.Brush(kInk);
    p.RoundRect(0.5, 5.5, 6, 5, 1);
    p.Pen(p.Accent(), 1.5);
    p.Line(6.5, 8, 12.5, 8);
    p.NoPen();
    p.Brush(p.Accent());
    p.Circle(13.3, 8, 1.8);
    p.Pen(p.Accent(), 1.0);
    p.Line(13.3, 3.5, 13.3, 5);
    p.Line(13.3, 11, 13.3, 12.5);
    p.Line(10.3, 5, 11.2, 5.9);
    p.Line(10.3, 11, 11.2, 10.1);
}

void Bulb(LXGlyphPainter& p, int)
{
    p.Pen(kInk, 1.1);
    p.Brush(p.Accent());
    p.Circle(8, 6.5, 5);
    p.Brush(kGrey);
    p.Rect(5.8, 11, 4.4, 2.5);
    p.Pen(kInk, 1.0);
    p.Line(6.8, 15, 9.2, 15);
    p.Pen(Mix(p.Accent(), kDark, 0.5), 0.9);
    p.Polyline({{6.5, 9}, {7.3, 6}, {8, 8}, {8.7, 6}, {9.5, 9}});
}

void BulbMode(LXGlyphPainter& p, int)
{
    p.Pen(p.Accent(), 1.3);
    p.NoBrush();
    p.Circle(8, 8, 7.2);
    // The circle is on the scaled grid but the letter is in unscaled units, so the row comes from
    // the real height: 16 gives (16 - 7) / 2 = 4 for the seven-row font.
    p.TextCentred("B", LXGlyphPainter::Font::Label, (p.Height() - 7) / 2, kInk);
}

void Marquee(LXGlyphPainter& p, int)
{
    p.Pen(kInk, 1.0);
    // Dashes of 1.5 start at 3, 6, 9 and 12 along all four sides. The corner handles are drawn
    // afterwards and cover the outer parts of the first and last dash.
    for (int i = 0; i < 4; ++i) {
        const double a = 3 + i * 3;
        p.Line(a, 2.5, a + 1.5, 2.5);
        p.Line(a, 13.5, a + 1.5, 13.5);
        p.Line(2.5, a, 2.5, a + 1.5);
        p.Line(13.5, a, 13.5, a + 1.5);
    }
    p.Pen(kInk, 0.8);
    p.Brush(p.Accent());
    p.Rect(1, 1, 3, 3);
    p.Rect(12, 1, 3, 3);
    p.Rect(1, 12, 3, 3);
    p.Rect(12, 12, 3, 3);
}

void Crop(LXGlyphPainter& p, int)
{
    p.Pen(kInk, 1.8);
    p.Polyline({{4, 0.8}, {4, 12}, {15.2, 12}});
    p.Pen(p.Accent(), 1.8);
    p.Polyline({{0.8, 4}, {12, 4}, {12, 15.2}});
}

void Camera(LXGlyphPainter& p, int)
{
    p.NoPen();
    p.Brush(kInk);
    p.RoundRect(1, 4.5, 14, 9.5, 1.5);
    p.Polygon({{5, 4.6}, {6.2, 2.5}, {9.8, 2.5}, {11, 4.6}});
    p.Brush(kLight);
    p.Circle(8, 9.2, 3.4);
    p.Brush(p.Accent());
    p.Circle(8, 9.2, 2.0);
    p.Brush(kLight);
    p.Rect(11.8, 6, 1.8, 1.1);
}

void Apply(LXGlyphPainter& p, int)
{
    p.NoPen();
    p.Brush(p.Accent());
    p.Circle(8, 8, 7);
    p.Pen(kLight, 2.0);
    p.Polyline({{4.3, 8.3}, {7, 11}, {11.8, 5.3}});
}

void Load(LXGlyphPainter& p, int)
{
    p.Pen(kInk, 1.5);
    p.Polyline({{1.5, 9.5}, {1.5, 14.5}, {14.5, 14.5}, {14.5, 9.5}});
    p.Arrow(8, 1, 8, 12, p.Accent(), 2.0, 5.5);
}

void Link(LXGlyphPainter& p, int)
{
    p.Pen(p.Accent(), 1.8);
    p.NoBrush();
    p.RoundRect(0.8, 5, 9, 6, 3);
    p.Pen(kInk, 1.8);
    // Overlaps the first ring between x 6.2 and 9.8. With no brush set, both outlines stay visible
    // there.
    p.RoundRect(6.2, 5, 9, 6, 3);
}

void Disk(LXGlyphPainter& p, int)
{
    p.Pen(Mix(p.Accent(), kDark, 0.4), 1.0);
    p.Brush(p.Accent());
    p.Polygon({{1.5, 1.5}, {12.5, 1.5}, {14.5, 3.5}, {14.5, 14.5}, {1.5, 14.5}});
    p.NoPen();
    p.Brush(kLight);
    p.Rect(4.2, 1.5, 7, 4.3);
    p.Rect(3.5, 8.5, 9, 6);
    p.Brush(kInk);
    p.Rect(8.8, 2.3, 1.6, 2.7);
}

void Scales(LXGlyphPainter& p, int)
{
    p.Pen(kInk, 1.3);
    p.Line(8, 2.5, 8, 14);
    p.Line(4.5, 14.5, 11.5, 14.5);
    p.Line(2, 4, 14, 4);
    p.Pen(kInk, 0.8);
    p.Line(2, 4, 0.8, 9);
    p.Line(2, 4, 3.2, 9);
    p.Line(14, 4, 12.8, 9);
    p.Line(14, 4, 15.2, 9);
    p.NoPen();
    p.Brush(p.Accent());
    p.Polygon({{0.2, 9}, {3.8, 9}, {2, 11}});
    p.Polygon({{12.2, 9}, {15.8, 9}, {14, 11}});
    p.Circle(8, 2.5, 1.2);
}

void Dropper(LXGlyphPainter& p, int)
{
    // A wide ink stroke with a thinner accent stroke on top makes an outlined tube: (3.4 - 1.6) /
    // 2 leaves a rim of 0.9 on each side.
    p.Pen(kInk, 3.4);
    p.Line(4.5, 11.5, 10.5, 5.5);
    p.Pen(p.Accent(), 1.6);
    p.Line(4.7, 11.3, 9.5, 6.5);
    p.NoPen();
    p.Brush(kInk);
    p.Circle(12, 4, 2.6);
    p.Pen(kInk, 1.2);
    p.Line(2.8, 13.2, 4.5, 11.5);
    p.NoPen();
    p.Brush(p.Accent());
    p.Circle(2, 14.5, 1.0);
}

void Target(LXGlyphPainter& p, int)
{
    p.Pen(kInk, 1.1);
    p.NoBrush();
    p.Circle(8, 8, 5.8);
    p.Circle(8, 8, 2.8);
    p.Pen(p.Accent(), 1.5);
    p.Line(8, 0.5, 8, 4.5);
    p.Line(8, 11.5, 8, 15.5);
    p.Line(0.5, 8, 4.5, 8);
    p.Line(11.5, 8, 15.5, 8);
    p.NoPen();
    p.Brush(p.Accent());
    p.Circle(8, 8, 1.2);
}

void Undo(LXGlyphPainter& p, int)
{
    p.Pen(p.Accent(), 2.0);
    p.Arc(8.5, 9.5, 5, 180, 360);
    p.Line(13.5, 9.5, 13.5, 13);
    // Sits on the arc's left end: the arc starts at (3.5, 9.5), and the head runs from its base at
    // y 8.5 down to its tip at 13.5, covering that start.
    p.Head(3.5, 13.5, 90, 5, p.Accent());
}

void Meter(LXGlyphPainter& p, int mode)
{
    // A half circle open at the bottom, with five ticks at 180, 225, 270, 315 and 360 degrees that
    // run 1.6 units inward from the rim.
    auto gauge = [&](double cy, double r, const wxColour& c) {
        p.Pen(c, 1.3);
        p.Arc(8, cy, r, 180, 360);
        p.Pen(c, 1.0);
        for (int i = 0; i <= 4; ++i) {
            const double a = Rad(180 + i * 45);
            p.Line(8 + std::cos(a) * r, cy + std::sin(a) * r, 8 + std::cos(a) * (r - 1.6),
                   cy + std::sin(a) * (r - 1.6));
        }
    };
    // Six bars standing on base and repeating red, green, blue. scale fits them to the room: in
    // mode 0 the tallest is 6 * 0.9 = 5.4 and stays under the gauge, in mode 1 it is 13.2 and
    // fills the picture. It leaves no pen, so lines drawn afterwards need one set.
    auto bars = [&](double base, double scale) {
        const wxColour cs[] = {kRed, kGreen, kBlue};
        const double h[] = {4, 6, 3.5, 5, 2.5, 4.5};
        p.NoPen();
        for (int i = 0; i < 6; ++i) {
            p.Brush(cs[i % 3]);
            p.Rect(1.5 + i * 2.2, base - h[i] * scale, 1.8, h[i] * scale);
        }
    };
    // 0 is a gauge above bars, 1 bars alone, 2 a grey gauge struck through, and any other value a
    // plain gauge with needle and hub.
    switch (mode) {
    case 0:
        gauge(8, 6.5, kInk);
        p.Pen(p.Accent(), 1.4);
        p.Line(8, 8, 11.5, 3.8);
        bars(15, 0.9);
        break;
    case 1:
        bars(14.5, 2.2);
        p.Pen(kInk, 1.0);
        p.Line(1, 15, 15, 15);
        break;
    case 2:
        gauge(11, 7, kGrey);
        p.Pen(kGrey, 1.2);
        p.Line(8, 11, 11, 6.5);
        p.Pen(p.Accent(), 1.8);
        p.Line(2, 14.5, 14, 2.5);
        break;
    default:
        gauge(11.5, 7.5, kInk);
        p.Pen(p.Accent(), 1.5);
        p.Line(8, 11.5, 4, 6);
        p.NoPen();
        p.Brush(kInk);
        p.Circle(8, 11.5, 1.3);
        break;
    }
}

void Monitor(LXGlyphPainter& p, int on)
{
    p.Pen(kInk, 1.2);
    // The screen colour tells the states apart along with its content: accent with a cross-hair
    // circle when on, dark with one grey stroke when off.
    p.Brush(on ? p.Accent() : kDark);
    p.RoundRect(1, 1.5, 14, 10, 1);
    p.Line(8, 11.5, 8, 13.8);
    p.Line(4.5, 14.3, 11.5, 14.3);
    if (on) {
        p.Pen(kLight, 1.0);
        p.NoBrush();
        p.Circle(8, 6.5, 2.6);
        p.Line(8, 2.8, 8, 4.5);
        p.Line(8, 8.5, 8, 10.2);
        p.Line(3.5, 6.5, 5.2, 6.5);
        p.Line(10.8, 6.5, 12.5, 6.5);
    } else {
        p.Pen(kGrey, 1.0);
        p.Line(3, 9.5, 6, 3.5);
    }
}

void ColourCircles(LXGlyphPainter& p, int)
{
    p.NoPen();
    // An alpha of 190 lets about a quarter of what is below show through, so the overlaps mix. The
    // mix depends on the order, with blue on top.
    p.Brush(wxColour(230, 40, 40, 190));
    p.Circle(8, 5.3, 4.3);
    p.Brush(wxColour(40, 190, 60, 190));
    p.Circle(5.2, 10.5, 4.3);
    p.Brush(wxColour(40, 90, 230, 190));
    p.Circle(10.8, 10.5, 4.3);
}

void GreySteps(LXGlyphPainter& p, int)
{
    const int v[] = {20, 90, 165, 245};
    p.NoPen();
    for (int i = 0; i < 4; ++i) {
        p.Brush(wxColour(v[i], v[i], v[i]));
        // Four steps of 3.25 make 13, the width of the frame drawn around them; the two must
        // change together.
        p.Rect(1.5 + i * 3.25, 2, 3.25, 12);
    }
    p.Pen(kInk, 1.0);
    p.NoBrush();
    p.Rect(1.5, 2, 13, 12);
}

void Brightness(LXGlyphPainter& p, int change)
{
    p.Pen(kInk, 0.8);
    p.Brush(kAmber);
    p.Circle(5.5, 8, 2.6);
    p.Pen(kAmber, 1.2);
    for (int i = 0; i < 8; ++i) {
        const double a = Rad(i * 45.0);
        p.Line(5.5 + std::cos(a) * 3.8, 8 + std::sin(a) * 3.8, 5.5 + std::cos(a) * 5.3,
               8 + std::sin(a) * 5.3);
    }
    // The rays end at 5.5 + 5.3 = 10.8, which leaves the column around x 13 free for the mark.
    ChangeMark(p, change, 13);
}

void Contrast(LXGlyphPainter& p, int change)
{
    p.Pen(kInk, 1.1);
    p.Brush(kLight);
    p.Circle(5.5, 8, 4.8);
    p.NoPen();
    p.Brush(kInk);
    // The painter's Arc can only stroke, so the dark half of the disc is a polygon whose points
    // follow the right side of the circle of radius 4.8 around (5.5, 8).
    p.Polygon({{5.5, 3.2},
               {7.3, 3.6},
               {9.0, 4.9},
               {10.1, 6.6},
               {10.3, 8},
               {10.1, 9.4},
               {9.0, 11.1},
               {7.3, 12.4},
               {5.5, 12.8}});
    ChangeMark(p, change, 13);
}

void ListMove(LXGlyphPainter& p, int down)
{
    p.Pen(kInk, 1.2);
    for (int i = 0; i < 4; ++i)
        p.Line(1.5, 3 + i * 3.3, 7.5, 3 + i * 3.3);
    if (down)
        p.Arrow(11.8, 1.5, 11.8, 14.5, p.Accent(), 2.2, 6);
    else
        p.Arrow(11.8, 14.5, 11.8, 1.5, p.Accent(), 2.2, 6);
}

void ThreeShot(LXGlyphPainter& p, int)
{
    const wxColour cs[] = {kRed, kGreen, kBlue};
    p.Pen(kInk, 1.0);
    for (int i = 0; i < 3; ++i) {
        p.Brush(cs[i]);
        p.Circle(3 + i * 5, 8, 2.7);
    }
}

void MultiShot(LXGlyphPainter& p, int)
{
    p.Pen(kInk, 1.0);
    p.Brush(kLight);
    p.Rect(1, 1, 9, 7);
    p.Rect(3.5, 4.5, 9, 7);
    // The sheets run from back to front, each covering part of the one before; the accent dot
    // marks the centre of this last one.
    p.Rect(6, 8, 9, 7);
    p.NoPen();
    p.Brush(p.Accent());
    p.Circle(10.5, 11.5, 2);
}

void Home(LXGlyphPainter& p, int ok)
{
    p.Pen(kInk, 1.0);
    p.Brush(p.Accent());
    p.Rect(3.5, 7.5, 9, 7);
    p.Pen(kInk, 1.7);
    p.Polyline({{1.5, 8.3}, {8, 1.8}, {14.5, 8.3}});
    p.NoPen();
    p.Brush(kLight);
    p.Rect(6.8, 10, 2.6, 4.5);
    if (ok) {
        // A wider light stroke goes under the same check mark in green, leaving an edge of 0.8 on
        // each side that keeps it readable over the house.
        p.Pen(kLight, 3.6);
        p.Polyline({{8.5, 11.5}, {10.7, 13.7}, {15, 8.5}});
        p.Pen(kGreen, 2.0);
        p.Polyline({{8.5, 11.5}, {10.7, 13.7}, {15, 8.5}});
    }
}

void Linear(LXGlyphPainter& p, int)
{
    p.Pen(kGrey, 1.0);
    p.Polyline({{1.5, 1.5}, {1.5, 14.5}, {14.5, 14.5}});
    p.Pen(p.Accent(), 1.8);
    p.Line(1.5, 14.5, 14.5, 1.5);
}

void Iso(LXGlyphPainter& p, int speed)
{
    // Holds seven characters and the terminator; snprintf cuts anything longer and still ends the
    // string.
    char digits[8];
    std::snprintf(digits, sizeof digits, "%d", speed);
    // The caption takes 14 rows: five of small font, two empty, seven of label font. At height 16
    // the top is 1, so "ISO" fills rows 1 to 5 and the digits rows 8 to 14. Heights under 14 do
    // not hold both lines.
    const int top = (p.Height() - 14) / 2;
    p.TextCentred("ISO", LXGlyphPainter::Font::Small, top, kGrey);
    p.TextCentred(digits, LXGlyphPainter::Font::Label, top + 7, p.Accent());
}

// Draws n by n boxes and needs n of at least 1, as it divides by n. Past 14 a cell becomes
// narrower than the gap and the box width turns negative.
void Binning(LXGlyphPainter& p, int n)
{
    const double cell = 13.0 / n;
    const double gap = n == 1 ? 0 : 0.9;
    p.NoPen();
    p.Brush(p.Accent());
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            p.Rect(1.5 + i * cell, 1.5 + j * cell, cell - gap, cell - gap);
    p.Pen(kInk, 1.0);
    p.NoBrush();
    // Each cell keeps its gap at the right and bottom, so the frame is one gap smaller than 13.
    // For n = 2 the cells are 6.5 and the boxes 5.6; the second starts at 8 and ends at 13.6,
    // where the frame ends too.
    p.Rect(1.5, 1.5, 13 - gap, 13 - gap);
}

void Aperture(LXGlyphPainter& p, int)
{
    p.NoPen();
    p.Brush(kInk);
    p.Circle(8, 8, 7);
    p.Brush(kLight);
    wxPoint2DDouble v[6];
    for (int i = 0; i < 6; ++i)
        v[i] = {8 + std::cos(Rad(i * 60.0 + 15)) * 3.2, 8 + std::sin(Rad(i * 60.0 + 15)) * 3.2};
    p.Polygon({v[0], v[1], v[2], v[3], v[4], v[5]});
    p.Pen(p.Accent(), 0.9);
    // Each line runs from a corner of the hexagon to a point near the rim 60 degrees further on,
    // which gives the slant of the blades. Corner 0 at 15 degrees, about (11.1, 8.8), joins 75
    // degrees, about (9.7, 14.4).
    for (int i = 0; i < 6; ++i) {
        const double a = Rad(i * 60.0 + 75);
        p.Line(v[i].m_x, v[i].m_y, 8 + std::cos(a) * 6.6, 8 + std::sin(a) * 6.6);
    }
}

void Factory(LXGlyphPainter& p, int)
{
    p.Pen(kInk, 1.0);
    p.Brush(p.Accent());
    p.Polygon({{1, 14.5},
               {1, 8},
               {4.5, 10.5},
               {4.5, 8},
               {8, 10.5},
               {8, 8},
               {10.5, 10},
               {10.5, 1.5},
               {13.5, 1.5},
               {13.5, 14.5}});
    p.NoPen();
    p.Brush(kLight);
    p.Rect(2.5, 12, 2, 1.5);
    p.Rect(6, 12, 2, 1.5);
}

void Plug(LXGlyphPainter& p, int)
{
    p.Pen(kInk, 1.6);
    p.Line(5.8, 1.5, 5.8, 6);
    p.Line(10.2, 1.5, 10.2, 6);
    p.Line(8, 12, 8, 15.5);
    p.Pen(kInk, 1.0);
    p.Brush(p.Accent());
    // Drawn last so that the body hides the inner ends of the prongs, which reach y 6 while the
    // body begins at 5.5.
    p.RoundRect(3, 5.5, 10, 6.5, 1.5);
}

void Wrench(LXGlyphPainter& p, int)
{
    p.Pen(p.Accent(), 3.0);
    p.Line(2.8, 13.2, 9.5, 6.5);
    p.NoPen();
    p.Brush(p.Accent());
    p.Circle(11, 5, 3.8);
    p.Erase(true);
    // The wedge starts at the centre of the head and ends outside its radius of 3.8, so the cut
    // opens the rim and forms the jaw. The circle then rounds the bottom of the opening.
    p.Polygon({{11, 5}, {13, 0}, {16.5, 3.5}});
    p.Circle(11, 5, 1.4);
    p.Erase(false);
}

// The opposite kinds 0 and 3, 1 and 2, and 7 and the default are mirror images about x 8, so a
// changed x in one needs 16 - x in the other.
void Transport(LXGlyphPainter& p, int kind)
{
    p.NoPen();
    p.Brush(p.Accent());
    switch (kind) {
    case 0: // back
        p.Polygon({{8, 3}, {1, 8}, {8, 13}});
        p.Polygon({{15, 3}, {8, 8}, {15, 13}});
        break;
    case 1: // to the beginning
        p.Rect(2, 3, 2, 10);
        p.Polygon({{14, 3}, {5, 8}, {14, 13}});
        break;
    case 2: // to the end
        p.Rect(12, 3, 2, 10);
        p.Polygon({{2, 3}, {11, 8}, {2, 13}});
        break;
    case 3: // forward
        p.Polygon({{1, 3}, {8, 8}, {1, 13}});
        p.Polygon({{8, 3}, {15, 8}, {8, 13}});
        break;
    case 4: // pause
        p.Rect(4, 3, 3, 10);
        p.Rect(9, 3, 3, 10);
        break;
    case 5: // stop
        p.Rect(3.5, 3.5, 9, 9);
        break;
    case 6: // first
        p.Rect(1, 3, 1.8, 10);
        p.Polygon({{8.8, 3}, {3.2, 8}, {8.8, 13}});
        p.Polygon({{15, 3}, {9.4, 8}, {15, 13}});
        break;
    case 7: // previous
        p.Polygon({{12, 2.5}, {3.5, 8}, {12, 13.5}});
        break;
    default: // next
        p.Polygon({{4, 2.5}, {12.5, 8}, {4, 13.5}});
        break;
    }
}

void Loupe(LXGlyphPainter& p, int)
{
    p.Pen(kInk, 2.8);
    p.Line(10, 10, 14.5, 14.5);
    p.Pen(p.Accent(), 1.8);
    p.Brush(kLight);
    p.Circle(6.5, 6.5, 4.8);
}

void Sign(LXGlyphPainter& p, int plus)
{
    p.NoPen();
    p.Brush(p.Accent());
    p.Circle(8, 8, 7);
    p.Brush(kLight);
    // The horizontal bar serves both signs; the upright one, with the same measures swapped, is
    // added for plus. Both are centred on 8: 3.8 + 8.4 / 2 and 6.9 + 2.2 / 2.
    p.Rect(3.8, 6.9, 8.4, 2.2);
    if (plus)
        p.Rect(6.9, 3.8, 2.2, 8.4);
}

void Zoom(LXGlyphPainter& p, int in)
{
    p.Pen(kInk, 2.8);
    p.Line(10.5, 10.5, 14.8, 14.8);
    p.Pen(kInk, 1.3);
    p.Brush(kLight);
    p.Circle(6.5, 6.5, 5.2);
    p.Pen(p.Accent(), 1.8);
    p.Line(4, 6.5, 9, 6.5);
    if (in)
        p.Line(6.5, 4, 6.5, 9);
}

void Rotate(LXGlyphPainter& p, int clockwise)
{
    // A picture with a curved arrow over it, turning the way the picture turns.
    p.Pen(kInk, 1.0);
    p.Brush(Mix(p.Accent(), kLight, 0.45));
    p.Rect(5.5, 7, 5, 7);
    p.Pen(p.Accent(), 1.7);
    const double r = 6.2, cx = 8, cy = 8.5;
    // Arc sweeps clockwise only, so both cases list the smaller angle first. The direction of
    // turning shows just in which end gets the head: the last for clockwise, the first for
    // counter-clockwise.
    const double from = clockwise ? 160 : 230, to = clockwise ? 310 : 380;
    p.Arc(cx, cy, r, from, to);
    const double end = clockwise ? to : from;
    // The direction of travel at a point of the circle is its angle plus 90 clockwise and minus 90
    // the other way: 310 gives 400, which is 40 degrees, and 230 gives 140.
    const double dir = clockwise ? end + 90 : end - 90;
    const double ex = cx + r * std::cos(Rad(end)), ey = cy + r * std::sin(Rad(end));
    // The tip is pushed 2.2 along the tangent, half the head's length of 4.4, so that the head
    // sits centred on the end of the arc.
    p.Head(ex + std::cos(Rad(dir)) * 2.2, ey + std::sin(Rad(dir)) * 2.2, dir, 4.4, p.Accent());
}

void Move(LXGlyphPainter& p, int direction)
{
    // A block arrow pointing right, turned by direction quarter turns clockwise.
    const wxPoint2DDouble base[] = {{1.5, 5.5}, {8, 5.5},  {8, 1.8},   {14.8, 8},
                                    {8, 14.2},  {8, 10.5}, {1.5, 10.5}};
    wxPoint2DDouble v[7];
    for (int i = 0; i < 7; ++i) {
        // Moves the origin to the centre for the turning, so the arrow stays in the middle of the
        // grid. Each pass maps (x, y) to (-y, x): the tip at (6.8, 0) becomes (0, 6.8), so
        // direction 1 points down, 2 left and 3 up.
        double x = base[i].m_x - 8, y = base[i].m_y - 8;
        for (int k = 0; k < direction; ++k) {
            const double t = x;
            x = -y;
            y = t;
        }
        v[i] = {x + 8, y + 8};
    }
    p.Pen(Mix(p.Accent(), kDark, 0.4), 0.8);
    p.Brush(p.Accent());
    p.Polygon({v[0], v[1], v[2], v[3], v[4], v[5], v[6]});
}

void Swatches(LXGlyphPainter& p, int)
{
    p.Pen(kInk, 1.0);
    p.Brush(kBlue);
    p.Rect(6, 6, 8.5, 8.5);
    p.Brush(kRed);
    // Drawn after the blue square so that red is in front where they overlap, from 6 to 10.
    p.Rect(1.5, 1.5, 8.5, 8.5);
}

void FitWindow(LXGlyphPainter& p, int)
{
    p.Pen(kGrey, 1.0);
    p.NoBrush();
    p.Rect(5, 5, 6, 6);
    const wxColour& c = p.Accent();
    p.Arrow(5.5, 5.5, 1.2, 1.2, c, 1.4, 3.8);
    p.Arrow(10.5, 5.5, 14.8, 1.2, c, 1.4, 3.8);
    p.Arrow(10.5, 10.5, 14.8, 14.8, c, 1.4, 3.8);
    p.Arrow(5.5, 10.5, 1.2, 14.8, c, 1.4, 3.8);
}

void Trash(LXGlyphPainter& p, int)
{
    p.Pen(kInk, 1.0);
    p.NoBrush();
    p.Rect(6, 1, 4, 2);
    p.Pen(kInk, 1.6);
    p.Line(2, 3.5, 14, 3.5);
    p.Pen(kInk, 1.0);
    p.Brush(p.Accent());
    p.Polygon({{3.5, 4.5}, {12.5, 4.5}, {11.5, 15}, {4.5, 15}});
    p.Pen(kLight, 1.0);
    p.Line(6.5, 6.5, 6.7, 13);
    p.Line(9.5, 6.5, 9.3, 13);
}

void Refresh(LXGlyphPainter& p, int)
{
    p.Pen(p.Accent(), 1.8);
    p.Arc(8, 8, 5.5, 200, 330);
    p.Head(13.6, 6.2, 75, 4, p.Accent());
    // Needed again because Head removed the pen. The second arc and head are the first pair turned
    // by half a circle about (8, 8): 200 becomes 20, 75 becomes 255 and the tip (13.6, 6.2)
    // becomes (2.4, 9.8).
    p.Pen(p.Accent(), 1.8);
    p.Arc(8, 8, 5.5, 20, 150);
    p.Head(2.4, 9.8, 255, 4, p.Accent());
}

void Focus(LXGlyphPainter& p, int on)
{
    p.Pen(kInk, 1.5);
    p.Polyline({{1.5, 5}, {1.5, 1.5}, {5, 1.5}});
    p.Polyline({{11, 1.5}, {14.5, 1.5}, {14.5, 5}});
    p.Polyline({{14.5, 11}, {14.5, 14.5}, {11, 14.5}});
    p.Polyline({{5, 14.5}, {1.5, 14.5}, {1.5, 11}});
    // The corner brackets are shared; on adds a filled dot, off a grey ring with an accent stroke
    // across it.
    if (on) {
        p.NoPen();
        p.Brush(p.Accent());
        p.Circle(8, 8, 2.8);
    } else {
        p.Pen(kGrey, 1.2);
        p.NoBrush();
        p.Circle(8, 8, 2.8);
        p.Pen(p.Accent(), 1.8);
        p.Line(3.5, 12.5, 12.5, 3.5);
    }
}

void RemoveBox(LXGlyphPainter& p, int cross)
{
    p.Pen(kInk, 1.2);
    p.Brush(kLight);
    p.Rect(2, 2, 12, 12);
    p.Pen(p.Accent(), 2.2);
    if (cross) {
        p.Line(5, 5, 11, 11);
        p.Line(11, 5, 5, 11);
    } else {
        p.Line(4.5, 8, 11.5, 8);
    }
}

void Flip(LXGlyphPainter& p, int vertical)
{
    // Swapping x and y mirrors the drawing about the diagonal, so one set of coordinates serves
    // both forms: (6.8, 3) becomes (3, 6.8) and the upright dashed axis becomes a level one.
    auto pt = [vertical](double x, double y) {
        return vertical ? wxPoint2DDouble(y, x) : wxPoint2DDouble(x, y);
    };
    p.Pen(kGrey, 1.0);
    for (int i = 0; i < 4; ++i) {
        const wxPoint2DDouble a = pt(8, 1 + i * 4), b = pt(8, 3 + i * 4);
        p.Line(a.m_x, a.m_y, b.m_x, b.m_y);
    }
    p.Pen(p.Accent(), 1.0);
    p.Brush(p.Accent());
    p.Polygon({pt(6.8, 3), pt(6.8, 13), pt(1.2, 13)});
    // The second triangle mirrors the first, with 16 - x for each x, and is left hollow to tell
    // the image from its source.
    p.NoBrush();
    p.Polygon({pt(9.2, 3), pt(9.2, 13), pt(14.8, 13)});
}

void NoEntry(LXGlyphPainter& p, int)
{
    p.Pen(p.Accent(), 2.0);
    p.NoBrush();
    p.Circle(8, 8, 6.4);
    p.Line(3.5, 12.5, 12.5, 3.5);
}

void Mountain(LXGlyphPainter& p, int)
{
    p.NoPen();
    p.Brush(p.Accent());
    p.Polygon(
        {{1, 14.5}, {2.5, 12}, {4.5, 6.5}, {6.5, 9.5}, {8.5, 3.5}, {10.5, 7.5}, {12.5, 11}, {15, 14.5}});
    p.Pen(kInk, 1.0);
    p.Line(0.8, 14.8, 15.2, 14.8);
}

void RangeHistogram(LXGlyphPainter& p, int)
{
    p.NoPen();
    p.Brush(kGrey);
    p.Polygon({{1, 13.5}, {3, 10}, {5, 5.5}, {7, 8.5}, {9, 3}, {11, 7}, {13, 10.5}, {15, 13.5}});
    p.Pen(p.Accent(), 1.5);
    p.Line(4.5, 1.5, 4.5, 13.5);
    p.Line(11.5, 1.5, 11.5, 13.5);
    p.Pen(kInk, 1.0);
    p.Line(0.8, 13.8, 15.2, 13.8);
    // The heads come after the axis because Head removes the pen. Their tips touch the axis from
    // below, under the two limit lines at x 4.5 and 11.5.
    p.Head(4.5, 13.8, -90, 2.6, p.Accent());
    p.Head(11.5, 13.8, -90, 2.6, p.Accent());
}

void RangeBands(LXGlyphPainter& p, int)
{
    const wxColour bands[] = {kDark, kBlue, kTeal, kGreen, kYellow, kAmber, kRed};
    p.NoPen();
    for (int i = 0; i < 7; ++i) {
        p.Brush(bands[i]);
        // Each band starts 0.6 further in and is 1.2 narrower, so all stay centred on x 8: the
        // first spans 1 to 15, the last 4.6 to 11.4.
        p.Rect(1 + i * 0.6, 1 + i * 2, 14 - i * 1.2, 2);
    }
}

void Question(LXGlyphPainter& p, int)
{
    p.Pen(p.Accent(), 2.2);
    p.Arc(8, 5.5, 3.4, 180, 400);
    // Begins where the arc ends: 400 degrees is 40, and 8 + 3.4 * cos 40 and 5.5 + 3.4 * sin 40
    // give about (10.6, 7.7).
    p.Polyline({{10.6, 7.7}, {8, 9.6}, {8, 11}});
    p.NoPen();
    p.Brush(p.Accent());
    p.Circle(8, 13.9, 1.3);
}

void Browse(LXGlyphPainter& p, int)
{
    const wxColour edge = Mix(p.Accent(), kDark, 0.45);
    p.Pen(edge, 1.0);
    p.Brush(p.Accent());
    p.Polygon({{1, 2.5}, {5.5, 2.5}, {7, 4.2}, {13, 4.2}, {13, 7}, {1, 7}});
    p.Brush(Mix(p.Accent(), kLight, 0.45));
    p.Polygon({{1, 14}, {3.5, 7}, {15.2, 7}, {12.7, 14}});
    Dots(p, 5.6, 10.5, 2.6, 0, 3, 1, 0.9, kInk);
}

void Tile(LXGlyphPainter& p, int state)
{
    // State 3 is a plain grey field over the whole grid without a frame, hence the early return.
    // The others share the framed box: 1 adds a check mark, 2 a filled square, and any other value
    // leaves it empty.
    if (state == 3) {
        p.NoPen();
        p.Brush(wxColour(205, 205, 205));
        p.Rect(0, 0, 16, 16);
        return;
    }
    p.Pen(kInk, 1.3);
    p.Brush(kLight);
    p.Rect(1, 1, 14, 14);
    if (state == 1) {
        p.Pen(kGreen, 2.4);
        p.Polyline({{3.8, 8.2}, {6.8, 11.4}, {12.2, 4.4}});
    } else if (state == 2) {
        p.NoPen();
        p.Brush(kInk);
        p.Rect(4.5, 4.5, 7, 7);
    }
}

void WhiteBalance(LXGlyphPainter& p, int)
{
    // Centres the seven-row text in the real height and lifts it by one for the grey steps below:
    // height 16 gives row 3, so the letters end at row 9. The steps themselves are placed on the
    // scaled grid at y 13.
    const int y = (p.Height() - 7) / 2 - 1;
    p.TextCentred("WB", LXGlyphPainter::Font::Label, y, p.Accent());
    const int g[] = {60, 130, 200};
    p.NoPen();
    for (int i = 0; i < 3; ++i) {
        p.Brush(wxColour(g[i], g[i], g[i]));
        p.Rect(3 + i * 3.4, 13, 3.4, 2);
    }
}

void Resize(LXGlyphPainter& p, int)
{
    p.Pen(kGrey, 1.0);
    p.NoBrush();
    p.Rect(1.5, 1.5, 13, 13);
    p.Pen(kInk, 1.0);
    p.Brush(Mix(p.Accent(), kLight, 0.5));
    p.Rect(1.5, 8.5, 6, 6);
    p.Arrow(6.5, 9.5, 13.8, 2.2, p.Accent(), 1.6, 4.5);
}

void Icc(LXGlyphPainter& p, int)
{
    const int y = (p.Height() - 7) / 2 - 1;
    p.TextCentred("ICC", LXGlyphPainter::Font::Label, y, p.Accent());
    const wxColour cs[] = {kRed, kGreen, kBlue};
    p.NoPen();
    for (int i = 0; i < 3; ++i) {
        p.Brush(cs[i]);
        p.Rect(2.5 + i * 3.7, 13, 3.7, 1.8);
    }
}

void Lightning(LXGlyphPainter& p, int)
{
    p.Pen(Mix(p.Accent(), kDark, 0.5), 0.8);
    p.Brush(p.Accent());
    p.Polygon({{9.5, 0.8}, {3, 9}, {7.3, 9}, {5.5, 15.2}, {13, 6.5}, {8.7, 6.5}, {11.2, 0.8}});
}

void RangeSlider(LXGlyphPainter& p, int)
{
    p.Pen(kInk, 1.5);
    p.Line(1.5, 6, 14.5, 6);
    p.NoPen();
    p.Brush(p.Accent());
    p.Rect(5, 4.8, 6, 2.4);
    p.Pen(kInk, 0.8);
    // The triangles are filled with the brush set for the bar, and their tips stand under its two
    // ends at x 5 and 11.
    p.Polygon({{5, 7.5}, {2.8, 12.5}, {7.2, 12.5}});
    p.Polygon({{11, 7.5}, {8.8, 12.5}, {13.2, 12.5}});
}

void Padlock(LXGlyphPainter& p, int locked)
{
    p.Pen(kInk, 1.8);
    if (locked) {
        p.Arc(8, 6.5, 3.3, 180, 360);
        p.Line(4.7, 6.5, 4.7, 8);
        p.Line(11.3, 6.5, 11.3, 8);
    } else {
        // The open shackle is the locked one moved 3 units right and 2 up. Its left leg still goes
        // down into the body, while the right leg stops at y 6.5, above the body's top at 7.5.
        p.Arc(11, 4.5, 3.3, 180, 360);
        p.Line(14.3, 4.5, 14.3, 6.5);
        p.Line(7.7, 4.5, 7.7, 8);
    }
    p.Pen(kInk, 1.0);
    p.Brush(p.Accent());
    p.RoundRect(2.5, 7.5, 11, 7.5, 1.2);
    p.NoPen();
    p.Brush(kInk);
    p.Circle(8, 10.5, 1.2);
    p.Rect(7.5, 10.5, 1, 2.5);
}

void Chevron(LXGlyphPainter& p, int down)
{
    p.Pen(p.Accent(), 3.0);
    if (down)
        p.Polyline({{2, 4}, {8, 12}, {14, 4}});
    else
        p.Polyline({{2, 12}, {8, 4}, {14, 12}});
}

void ColourTable(LXGlyphPainter& p, int)
{
    const wxColour cs[] = {kRed, kAmber, kYellow, kGreen, kTeal, kBlue, kPurple, kDark, kLight};
    p.Pen(kInk, 0.7);
    for (int i = 0; i < 9; ++i) {
        p.Brush(cs[i]);
        // i % 3 is the column and i / 3 the row: colour 5 lands in column 2, row 1, at (10.6,
        // 5.8).
        p.Rect(1 + (i % 3) * 4.8, 1 + (i / 3) * 4.8, 4.2, 4.2);
    }
}

void Corner(LXGlyphPainter& p, int corner)
{
    p.Pen(kGrey, 1.2);
    p.NoBrush();
    p.Rect(3, 3, 10, 10);
    // Corners count clockwise from the top left: 0 top left, 1 top right, 2 bottom right, 3 bottom
    // left. SampleGrid uses the same numbering.
    const double cx = (corner == 1 || corner == 2) ? 13 : 3;
    const double cy = (corner >= 2) ? 13 : 3;
    p.Pen(kInk, 1.0);
    p.Brush(p.Accent());
    p.Circle(cx, cy, 2.7);
}

void LineEnd(LXGlyphPainter& p, int end)
{
    p.Pen(kInk, 1.4);
    p.Line(3, 13, 13, 3);
    p.Pen(kInk, 1.0);
    p.Brush(kLight);
    // The conditions here and for the larger dot are exact opposites, so the dots keep to
    // different ends: for end 0 the accent dot is at (3, 13), otherwise at (13, 3).
    p.Circle(end ? 3 : 13, end ? 13 : 3, 1.8);
    p.Brush(p.Accent());
    p.Circle(end ? 13 : 3, end ? 3 : 13, 2.7);
}

void SampleAxis(LXGlyphPainter& p, int kind)
{
    const wxColour& c = p.Accent();
    // 0 marks the middle column of a dot grid and 1 its middle row; 2 shows arrows spreading
    // sideways between two upright lines, and other values the same turned upright.
    switch (kind) {
    case 0:
    case 1:
        p.NoPen();
        p.Brush(Mix(c, kLight, 0.55));
        if (kind == 0)
            p.RoundRect(5.5, 0.8, 5, 14.4, 1.5);
        else
            p.RoundRect(0.8, 5.5, 14.4, 5, 1.5);
        // The order is band, all nine ink dots, then three larger accent dots (1.6 against 1.3)
        // that fully cover the ink ones in the marked line.
        Dots(p, 3, 3, 5, 5, 3, 3, 1.3, kInk);
        p.Brush(c);
        if (kind == 0)
            Dots(p, 8, 3, 0, 5, 1, 3, 1.6, c);
        else
            Dots(p, 3, 8, 5, 0, 3, 1, 1.6, c);
        break;
    case 2:
        p.Pen(kInk, 1.2);
        p.Line(1.5, 3, 1.5, 13);
        p.Line(14.5, 3, 14.5, 13);
        p.Arrow(8, 8, 2.5, 8, c, 1.4, 4);
        p.Arrow(8, 8, 13.5, 8, c, 1.4, 4);
        break;
    default:
        p.Pen(kInk, 1.2);
        p.Line(3, 1.5, 13, 1.5);
        p.Line(3, 14.5, 13, 14.5);
        p.Arrow(8, 8, 8, 2.5, c, 1.4, 4);
        p.Arrow(8, 8, 8, 13.5, c, 1.4, 4);
        break;
    }
}

void NextSet(LXGlyphPainter& p, int)
{
    p.Pen(kInk, 1.2);
    for (int i = 0; i < 3; ++i)
        p.Line(1.5, 4 + i * 4, 7, 4 + i * 4);
    p.Arrow(8, 8, 15, 8, p.Accent(), 2.0, 5);
}

void SampleGrid(LXGlyphPainter& p, int corner)
{
    // Four columns by three rows of sample boxes; the start corner's box is filled and the
    // arrows show the order in which the boxes are read from it.
    const int cols = 4, rows = 3;
    const double x0 = 1.2, y0 = 3.2, step = 3.6, box = 2.6;
    // Corner 2, the bottom right, gives column 3 and row 2, so the filled box has its centre at
    // (13.3, 11.7).
    const int sc = (corner == 1 || corner == 2) ? cols - 1 : 0;
    const int sr = corner >= 2 ? rows - 1 : 0;
    p.Pen(kInk, 0.4);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            p.Brush(r == sr && c == sc ? p.Accent() : kLight);
            p.Rect(x0 + c * step, y0 + r * step, box, box);
        }
    }
    const double cx = x0 + sc * step + box / 2, cy = y0 + sr * step + box / 2;
    // The arrows end level with the centre of the box in the opposite column or row: for corner 2
    // they run to x 2.5 and y 4.5.
    const double ex = x0 + (cols - 1 - sc) * step + box / 2;
    const double ey = y0 + (rows - 1 - sr) * step + box / 2;
    // Both arrows run just outside the grid, on the sides next to the start box: above or below
    // it, and left or right of it. Corner 0 gives y 1.6 and x 0.5, corner 2 gives y 13.8 and x 15.
    const double rowY = sr == 0 ? y0 - 1.6 : y0 + rows * step - 0.2;
    const double colX = sc == 0 ? x0 - 0.7 : x0 + cols * step - 0.6;
    p.Arrow(cx, rowY, ex, rowY, p.Accent(), 0.6, 1.6);
    p.Arrow(colX, cy, colX, ey, p.Accent(), 0.6, 1.6);
}

void SampleShape(LXGlyphPainter& p, int kind)
{
    const wxColour& c = p.Accent();
    switch (kind) {
    case 0:
        p.Pen(kGrey, 1.0);
        p.Line(2, 14, 14, 2);
        Dots(p, 2.5, 13.5, 2.75, -2.75, 5, 1, 1.3, c);
        break;
    case 1:
        p.Pen(kGrey, 1.0);
        p.NoBrush();
        p.Rect(1.5, 2.5, 13, 11);
        // Three by three dots at x 4.5, 8 and 11.5 and y 5.5, 8 and 10.5, centred in the frame.
        Dots(p, 4.5, 5.5, 3.5, 2.5, 3, 3, 1.1, c);
        break;
    case 2:
        p.Pen(kGrey, 1.0);
        p.Line(8, 1.5, 8, 14.5);
        Dots(p, 8, 2.5, 0, 2.75, 1, 5, 1.3, c);
        break;
    default:
        p.Pen(kGrey, 1.0);
        p.NoBrush();
        p.Rect(4, 1, 8, 14);
        // Two columns at x 6.5 and 9.5 and four rows from y 3.5 to 12.5, centred in the tall
        // frame.
        Dots(p, 6.5, 3.5, 3, 3, 2, 4, 1.0, c);
        break;
    }
}

void InitLayout(LXGlyphPainter& p, int)
{
    Dots(p, 2.5, 2.5, 3.5, 3.5, 3, 3, 1.0, kInk);
    p.Pen(p.Accent(), 1.7);
    p.Arc(11, 11, 3.6, 120, 390);
    p.Head(5.8, 13.3, 200, 3.4, p.Accent());
}

void WriteFile(LXGlyphPainter& p, int batch)
{
    if (batch) {
        // Three pages step right by 2.5 and down by 2, each over the one before; the arrow is then
        // centred on the front page, which spans x 6 to 15.
        Page(p, 1, 0.5, 9, 11);
        Page(p, 3.5, 2.5, 9, 11);
        Page(p, 6, 4.5, 9, 11);
        p.Arrow(10.5, 6.5, 10.5, 14, p.Accent(), 1.8, 4.5);
    } else {
        Page(p, 3, 1, 10, 14);
        p.Arrow(8, 3, 8, 13, p.Accent(), 2.0, 5);
    }
}

void Develop(LXGlyphPainter& p, int)
{
    p.NoPen();
    p.Brush(kInk);
    p.Rect(0.5, 3, 15, 10);
    p.Brush(kLight);
    for (int i = 0; i < 7; ++i) {
        p.Rect(1.2 + i * 2.1, 3.6, 1.1, 1);
        p.Rect(1.2 + i * 2.1, 11.4, 1.1, 1);
    }
    const wxColour frames[] = {wxColour(120, 60, 30), Mix(kAmber, kLight, 0.3), p.Accent()};
    for (int i = 0; i < 3; ++i) {
        p.Brush(frames[i]);
        // Frames of 4.2 at a pitch of 5 end at 15.4, just inside the strip's edge at 15.5.
        p.Rect(1.2 + i * 5, 5.3, 4.2, 5.4);
    }
}

void GainFlat(LXGlyphPainter& p, int)
{
    p.Pen(kInk, 0.6);
    p.Brush(wxColour(150, 150, 150));
    p.Rect(1, 1, 14, 14);
    p.NoPen();
    const int levels[] = {170, 195, 220, 245};
    // Radii 6.6, 5, 3.4 and 1.8 go from large and darker to small and lighter; in the reverse
    // order the large disc would hide the rest.
    for (int i = 0; i < 4; ++i) {
        p.Brush(wxColour(levels[i], levels[i], levels[i]));
        p.Circle(8, 8, 6.6 - i * 1.6);
    }
    p.Pen(p.Accent(), 0.8);
    p.Line(1, 8, 15, 8);
}

void DarkFrame(LXGlyphPainter& p, int kind)
{
    p.Pen(kInk, 0.6);
    p.Brush(kDark);
    p.Rect(1, 1, 14, 14);
    switch (kind) {
    case 0:
        p.Pen(p.Accent(), 0.8);
        p.Curve(2, 8, 5, 3, 6, 13, 8, 8);
        p.Curve(8, 8, 10, 3, 11, 13, 14, 8);
        break;
    case 1:
        // Draws the whole aperture glyph over the dark square; its argument is ignored.
        Aperture(p, 0);
        break;
    default:
        p.NoPen();
        p.Brush(kYellow);
        p.Circle(8, 8, 4.5);
        // A second disc in the background's colour covers part of the yellow one and leaves a
        // crescent. It has to match the square's fill, since nothing is erased here.
        p.Brush(kDark);
        p.Circle(10, 6.5, 4);
        break;
    }
}

void LabToRgb(LXGlyphPainter& p, int)
{
    // The a*b* colour plane (green-red across, blue-yellow down) turned into red, green and
    // blue.
    const wxColour quarters[] = {kRed, wxColour(235, 200, 40), kGreen, kBlue};
    p.NoPen();
    for (int i = 0; i < 4; ++i) {
        p.Brush(quarters[i]);
        // Quarter i is centred on i * 90 degrees: red right, yellow down, green left and blue up.
        // The polygon stands in for a curved edge with one extra point halfway, at 1.1 times the
        // radius.
        const double a0 = Rad(-45 + i * 90.0), a1 = Rad(45 + i * 90.0);
        const double cx = 4.5, cy = 8, r = 4;
        p.Polygon({{cx, cy},
                   {cx + r * std::cos(a0), cy + r * std::sin(a0)},
                   {cx + r * 1.1 * std::cos((a0 + a1) / 2), cy + r * 1.1 * std::sin((a0 + a1) / 2)},
                   {cx + r * std::cos(a1), cy + r * std::sin(a1)}});
    }
    p.Pen(kInk, 0.5);
    p.NoBrush();
    p.Circle(4.5, 8, 4.2);
    p.Arrow(9, 8, 11.8, 8, kInk, 0.6, 1.6);
    const wxColour cs[] = {kRed, kGreen, kBlue};
    p.NoPen();
    for (int i = 0; i < 3; ++i) {
        p.Brush(cs[i]);
        p.Circle(14, 4 + i * 4, 1.6);
    }
}

void Hourglass(LXGlyphPainter& p, int)
{
    p.Pen(kInk, 0.8);
    p.Brush(kLight);
    // The sides narrow to a neck from x 7.4 to 8.6 at y 8; the two accent triangles above and
    // below must stay inside this outline.
    p.Polygon({{3, 1.5}, {13, 1.5}, {8.6, 8}, {13, 14.5}, {3, 14.5}, {7.4, 8}});
    p.NoPen();
    p.Brush(p.Accent());
    p.Polygon({{5.5, 4.5}, {10.5, 4.5}, {8, 7.6}});
    p.Polygon({{4.2, 14}, {11.8, 14}, {8, 10.5}});
    p.Pen(kInk, 1.2);
    p.Line(2, 1.3, 14, 1.3);
    p.Line(2, 14.7, 14, 14.7);
}

void SerialPort(LXGlyphPainter& p, int)
{
    p.Pen(kInk, 0.8);
    p.Brush(kGrey);
    p.Polygon({{1, 4}, {15, 4}, {13, 12}, {3, 12}});
    p.NoPen();
    p.Brush(p.Accent());
    for (int i = 0; i < 5; ++i)
        p.Circle(3.6 + i * 2.2, 6.6, 0.7);
    // The lower row has one pin fewer and starts half a pitch further in, 4.7 against 3.6, so its
    // pins sit between those above.
    for (int i = 0; i < 4; ++i)
        p.Circle(4.7 + i * 2.2, 9.4, 0.7);
}

void CameraLink(LXGlyphPainter& p, int)
{
    p.NoPen();
    p.Brush(kInk);
    p.RoundRect(0.5, 5, 8, 6, 1);
    p.Polygon({{2.5, 5.1}, {3.3, 3.8}, {5.7, 3.8}, {6.5, 5.1}});
    p.Brush(kLight);
    p.Circle(4.5, 8, 1.8);
    p.Arrow(9.5, 6.5, 15, 6.5, p.Accent(), 0.7, 1.8);
    p.Arrow(15, 9.5, 9.5, 9.5, p.Accent(), 0.7, 1.8);
}

void Power(LXGlyphPainter& p, int)
{
    p.Pen(p.Accent(), 1.6);
    // Sweeps 300 degrees, from 300 round to 600, which is 240 again. The gap from 240 to 300 is
    // centred on 270, the top, where the upright line passes through.
    p.Arc(8, 8.8, 5.6, 300, 600);
    p.Line(8, 1.5, 8, 8);
}

} // namespace LXGlyph
