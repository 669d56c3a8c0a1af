// A contact sheet of the whole bitmap table: every slot, labelled by number and name, at its own
// size and doubled, in one PNG (kept with LORVEX_KEEP_TEST_FILES).
#include <algorithm>

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "engine/app/LXApp.h"
#include "tests/app/BitmapTableSupport.h"

// Draws every slot, labelled by number and name, at its own size and doubled, into one PNG.
TEST_F(BitmapTableTest, ContactSheetOfTheWholeTable)
{
    // Labels on a memory device need the toolkit's display, which the test main opens when the
    // application object is part of the program (this reference links it in).
    ASSERT_NE(dynamic_cast<LXApp*>(wxTheApp), nullptr);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    const int cols = 10, cellW = 160, cellH = 100, busyCols = 3, busyW = 400, busyH = 130;
    int plain = 0;
    for (int slot = 0; slot < LXAppBitmaps::kBitmapSlots; ++slot)
        plain += !IsBusySlot(slot);
    const int plainRows = (plain + cols - 1) / cols;
    const int busyRows = (12 + busyCols - 1) / busyCols;
    const int width = std::max(cols * cellW, busyCols * busyW);
    const int height = plainRows * cellH + busyRows * busyH;

    wxBitmap sheet(width, height, 24);
    {
        wxMemoryDC dc(sheet);
        dc.SetBackground(wxBrush(wxColour(225, 225, 225)));
        dc.Clear();
        dc.SetFont(wxFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS)));
        dc.SetTextForeground(wxColour(40, 40, 40));
        dc.SetPen(wxPen(wxColour(190, 190, 190)));
        int cell = 0, busy = 0;
        for (int slot = 0; slot < LXAppBitmaps::kBitmapSlots; ++slot) {
            const wxString name = LXAppBitmaps::BitmapSlotName(slot);
            const wxString label = wxString::Format("%d %s", slot, name.empty() ? wxString("(empty)") : name);
            int x, y;
            if (IsBusySlot(slot)) {
                x = (busy % busyCols) * busyW;
                y = plainRows * cellH + (busy / busyCols) * busyH;
                ++busy;
            } else {
                x = (cell % cols) * cellW;
                y = (cell / cols) * cellH;
                ++cell;
            }
            const bool isBusy = IsBusySlot(slot);
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(x, y, isBusy ? busyW : cellW, isBusy ? busyH : cellH);
            dc.DrawText(label, x + 4, y + 2);
            const wxBitmap& b = Slot(slot);
            if (!b.IsOk())
                continue;
            dc.DrawBitmap(b, x + 6, y + 20);
            if (!isBusy) {
                const wxImage doubled =
                    b.ConvertToImage().Scale(b.GetWidth() * 2, b.GetHeight() * 2, wxIMAGE_QUALITY_NEAREST);
                dc.DrawBitmap(wxBitmap(doubled, 24), x + 6 + b.GetWidth() + 10, y + 20);
            }
        }
        dc.SelectObject(wxNullBitmap);
    }
    const wxString path = TempPath("bitmap-table.png");
    ASSERT_TRUE(sheet.SaveFile(path, wxBITMAP_TYPE_PNG));
    wxImage back;
    ASSERT_TRUE(back.LoadFile(path, wxBITMAP_TYPE_PNG));
    EXPECT_EQ(back.GetWidth(), width);
    EXPECT_EQ(back.GetHeight(), height);
    LXKeepTestFile(path, "bitmap-table.png");
}
