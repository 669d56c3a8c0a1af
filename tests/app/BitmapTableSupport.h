#pragma once
// The bitmap table loaded once for a test suite.

#include <gtest/gtest.h>
#include <wx/string.h>

#include "engine/app/LXAppBitmaps.h"
#include "common/LXTestSupport.h"

// The slots of the busy pictures (the splashes), larger than the controls' pictures.
inline bool IsBusySlot(int slot)
{
    return slot >= 287 && slot <= 298;
}

class BitmapTableTest : public LXTempDirTest {
protected:
    static void SetUpTestSuite()
    {
        s_table = new LXAppBitmaps;
        s_err = "not cleared";
        s_table->LoadBitmaps(s_err);
    }
    static void TearDownTestSuite()
    {
        delete s_table;
        s_table = nullptr;
    }
    static const wxBitmap& Slot(int i) { return s_table->m_bitmaps[i]; }

    static inline LXAppBitmaps* s_table = nullptr;
    static inline wxString s_err;
};
