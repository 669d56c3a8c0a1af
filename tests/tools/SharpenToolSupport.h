#pragma once
// The sharpen tool's fixture: a picture window showing a small colour picture with edges, with the
// sharpen tool open, and helpers that drive its sliders and read its fields.

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include <wx/checkbox.h>
#include <wx/slider.h>

#include "formats/processing/LXPictureProcessing.h"
#include "formats/processing/LXSharpen.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXSystem.h"
#include "ui/tools/LXImageSharp.h"
#include "tools/ToolsTestSupport.h"
#include "ui/viewer/lxPictFrame.h"

inline std::vector<std::uint8_t> Bytes(const wxString& path)
{
    std::ifstream in(path.fn_str(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A picture with edges: bars and a diagonal, so that a sharpening changes it.
inline std::uint8_t Pattern(int x, int y, int c)
{
    const int bar = (x / 6) % 2 == 0 ? 60 : 190;
    const int diagonal = std::abs(x - y) < 3 ? 50 : 0;
    return static_cast<std::uint8_t>(std::min(255, bar + diagonal + 9 * c));
}

class SharpenToolTest : public LXToolsTest {
protected:
    void SetUp() override
    {
        LXToolsTest::SetUp();
        MakeMainWindowWithList();
        m_picture = AddPicture("sharp_001.dng");
        wxGetApp().m_currentPicture = 0;
    }
    void TearDown() override
    {
        ClosePictureWindows();
        wxGetApp().m_pictureWindowList.m_mode = 0;
        LXSetFreeDiskProvider({});
        LXToolsTest::TearDown();
    }

    // A picture window with the sharpen tool on a 48 x 40 colour picture.
    LXImageSharp* OpenTool()
    {
        const int w = 48, h = 40;
        LXpictureWindowEntry* entry = NewColourEntry(10392, w, h);
        LXimage& image = entry->m_image;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    image.m_colourPixels[(y * w + x) * 3 + c] = Pattern(x, y, c);
        image.SetupBitmapInfo(false);
        m_original.assign(image.m_colourPixels, image.m_colourPixels + image.m_colourBytes);
        m_window = ShowPictureWindow(entry, "picture", m_picture);
        m_image = &entry->m_image;
        return m_window->m_toolPane->m_sharpen;
    }

    bool ImageUntouched() const
    {
        return std::memcmp(m_image->m_colourPixels, m_original.data(), m_original.size()) == 0;
    }

    static void Release(wxSlider* slider, int position)
    {
        slider->SetValue(position);
        wxScrollEvent event(wxEVT_SCROLL_THUMBRELEASE, slider->GetId(), position, wxHORIZONTAL);
        event.SetEventObject(slider);
        slider->GetEventHandler()->ProcessEvent(event);
    }

    static std::vector<int> Values(const LXImageSharp* t) { return {t->m_blur, t->m_sharp, t->m_gain, t->m_kernel}; }
    static std::vector<wxString> Fields(const LXImageSharp* t)
    {
        std::vector<wxString> f;
        for (wxTextCtrl* c : t->m_fields)
            f.push_back(c->GetValue());
        return f;
    }
    static std::vector<int> Sliders(const LXImageSharp* t)
    {
        std::vector<int> s;
        for (wxSlider* c : t->m_sliders)
            s.push_back(c->GetValue());
        return s;
    }

    // A developed 8-bit colour picture with edges, written by the program's TIFF or JPEG writer.
    static void MakeDeveloped(const wxString& path, bool jpeg) { WriteDeveloped(path, 64, 48, 2, Pattern, jpeg); }

    // The tool's Apply, sharpened by the test itself: the developed file read, masked and
    // sharpened with the tool's values, written as TIFF to expected.
    void ExpectedSharpening(const wxString& developed, bool jpeg, const LXImageSharp* tool, const wxString& expected)
    {
        LXpicture p;
        LXStoreNarrow(p.m_path, developed);
        LXimage image(true);
        LXFile services = wxGetApp().FileServices();
        ASSERT_EQ(jpeg ? services.ReadJpeg(&p, &image, false) : services.ReadDeveloped(&p, &image, false), LXFE_OK);
        SharpenBuffers buffers;
        LXpixelView view = LXPixelViewOf(image);
        ASSERT_EQ(buffers.Allocate(view), 0);
        ASSERT_EQ(SharpenMask(buffers, view, 2 * tool->m_kernel), 0);
        ASSERT_EQ(SharpenApply(buffers, view, tool->m_blur, tool->m_sharp, tool->m_gain), 0);
        // The JPEG reader gives red-green-blue, the TIFF writer takes the display order
        // blue-green-red.
        if (jpeg)
            for (std::int32_t i = 0; i + 2 < image.m_colourBytes; i += 3)
                std::swap(image.m_colourPixels[i], image.m_colourPixels[i + 2]);
        ASSERT_EQ(services.WriteTiff(expected, &p.m_header, &image), LXFE_OK);
    }

    LXpicture* m_picture = nullptr;
    lxPictFrame* m_window = nullptr;
    LXimage* m_image = nullptr;
    std::vector<std::uint8_t> m_original;
};

