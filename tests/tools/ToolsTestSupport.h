#pragma once
// The main window and a sets folder of its own for each test of the tool panels; helpers that
// drive a panel's controls with the events the toolkit sends for them.

#include <cstring>
#include <functional>
#include <set>

#include <wx/choice.h>
#include <wx/image.h>
#include <wx/filename.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "common/LXScreenShots.h"
#include "frame/FrameTestSupport.h"
#include "ui/frame/lxHorizWindow.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXTagList.h"
#include "formats/files/LXTiffRewrite.h"
#include "ground/records/PMTRS_STX.h"
#include "engine/settings/LXSetTable.h"
#include "ui/viewer/lxPictFrame.h"

wxFrame* LXCreatePictureWindow(wxWindow* parent, int windowIndex, const wxString& title, LXpicture* picture,
                               int reduced);

class LXToolsTest : public LXFrameTest {
protected:
    void SetUp() override
    {
        LXFrameTest::SetUp();
        LXApp& app = wxGetApp();
        m_savedSetsFolder = app.m_setsEnv.folder;
        app.m_setsEnv.folder = TempPath("sets");
        ASSERT_TRUE(wxFileName::Mkdir(app.m_setsEnv.folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        // The button pictures, as start-up loads them.
        if (!app.m_bitmaps[17].IsOk()) {
            wxString err;
            app.LoadBitmaps(err);
        }
        m_dialogs.Install();
    }
    void TearDown() override
    {
        LXApp& app = wxGetApp();
        app.m_setsEnv.folder = m_savedSetsFolder;
        m_dialogs.Uninstall();
        DestroyFrame();
        app.m_frame = nullptr;
        app.DestroyPictureList();
        app.m_currentPicture = 0;
        LXFrameTest::TearDown();
    }

    // Builds and shows the main window as the application's.
    void MakeMainWindow()
    {
        MakeFrame();
        wxGetApp().m_frame = m_frame;
        m_frame->Show();
    }

    // An open picture of that file name under the temporary root, with develop settings.
    LXpicture* AddPicture(const wxString& name)
    {
        LXApp& app = wxGetApp();
        if (app.PictureCount() == 0)
            app.CreatePictureList();
        LXpicture* p = app.NewPicture();
        EXPECT_TRUE(LXNamePicture(*p, m_root + "/" + name));
        p->m_header.m_params = LXNewParams();
        p->m_header.m_hasParams = 1;
        return p;
    }

    // Builds the main window as the application's, with an empty list of picture windows that
    // open on developed pictures.
    void MakeMainWindowWithList()
    {
        MakeMainWindow();
        LXApp& app = wxGetApp();
        app.CreateWindowList();
        app.m_pictureWindowList.m_mode = 0;
    }

    // Destroys every picture window and lets their closing run.
    void ClosePictureWindows()
    {
        LXApp& app = wxGetApp();
        for (int i = app.PictureWindowCount() - 1; i >= 0; --i)
            if (LXpictureWindowEntry* e = app.GetPictureWindowEntry(i); e != nullptr && e->m_window != nullptr)
                e->m_window->Destroy();
        Drain();
        wxTheApp->ProcessIdle();
    }

    // A new entry of the picture window list, for a window that opens in `mode` (10392 sharpen,
    // 10394 measurement), holding a w x h picture of 8-bit colour pixels for the caller to fill:
    // rowPixels pixels a row, padding included (0: w); 0 x 0 leaves it without pixels.
    static LXpictureWindowEntry* NewColourEntry(int mode, int w, int h, int rowPixels = 0)
    {
        const int row = rowPixels > 0 ? rowPixels : w;
        LXApp& app = wxGetApp();
        app.m_pictureWindowList.m_mode = static_cast<std::int16_t>(mode);
        LXpictureWindowEntry* entry = app.NewPictureWindowEntry();
        LXimage& image = entry->m_image;
        image.m_width = static_cast<std::int16_t>(w);
        image.m_height = static_cast<std::int16_t>(h);
        image.m_bytesPerSample = 1;
        image.m_samplesPerPixel = 3;
        image.m_bits = 24;
        if (w > 0 && h > 0) {
            image.m_colourBytes = row * h * 3;
            image.m_colourPixels = new std::uint8_t[static_cast<std::size_t>(row * h * 3)];
        }
        return entry;
    }

    // The picture window of the newest entry, made as the list makes it, and shown.
    lxPictFrame* ShowPictureWindow(LXpictureWindowEntry* entry, const wxString& title, LXpicture* picture)
    {
        const int position = wxGetApp().PictureWindowCount() - 1;
        auto* window = static_cast<lxPictFrame*>(LXCreatePictureWindow(m_frame, position, title, picture, 0));
        entry->m_window = window;
        window->Show();
        return window;
    }

    wxString SetFile(int fileId) const { return LXSetFilePath(wxGetApp().m_setsEnv.folder, fileId); }

    // Enter in a field after its text was set, as the field sends it.
    static void Enter(wxTextCtrl* field, const wxString& text)
    {
        field->SetValue(text);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
        enter.SetEventObject(field);
        enter.SetString(text);
        field->GetEventHandler()->ProcessEvent(enter);
    }
    // A choice's selection as the control sends it.
    static void Choose(wxChoice* choice, int n)
    {
        choice->SetSelection(n);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(n);
        choice->GetEventHandler()->ProcessEvent(event);
    }
    static void Click(wxWindow* button)
    {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    }

    // A developed 8-bit picture of three samples per pixel (kind 2 RGB, 8 CIELAB) written by the
    // program's TIFF (or JPEG) writer; pixel(x, y, c) gives each byte.
    // A TIFF's `extra` may add tags to its directory (LXWriteTiffWith).
    static void WriteDeveloped(const wxString& path, int w, int h, int kind,
                               const std::function<std::uint8_t(int, int, int)>& pixel, bool jpeg = false,
                               const std::function<void(LXtagList&)>& extra = {})
    {
        LXheader header;
        header.Init(static_cast<std::int16_t>(w), static_cast<std::int16_t>(h));
        header.m_kind = static_cast<std::int16_t>(kind);
        header.m_samplesPerPixel = 3;
        header.m_bitsPerPixel = 24;
        header.m_bytesPerSample = 1;
        header.m_imageBytes = w * h * 3;
        LXimage image(true);
        ASSERT_EQ(image.SetupFromHeaderPlanes(header, false, true), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    image.m_colourPixels[(y * w + x) * 3 + c] = pixel(x, y, c);
        LXFile services = wxGetApp().FileServices();
        ASSERT_EQ(jpeg    ? services.WriteJpeg(path, &header, &image, 10, false)
                  : extra ? LXWriteTiffWith(path, &header, &image, services.m_colorFolder, extra)
                          : services.WriteTiff(path, &header, &image),
                  LXFE_OK);
    }

    // Photographs the screen (after the windows settled) and keeps the part that `window` covers
    // as <name>.png in $LORVEX_KEEP_TEST_FILES. The shot must show more than one colour.
    void Photograph(wxWindow* window, const wxString& name)
    {
        window->Raise();
        window->Refresh();
        window->Update();
        const wxImage whole = LXShootSettled([window] { return window->GetScreenRect(); });
        ASSERT_TRUE(whole.IsOk());
        wxRect rect = window->GetScreenRect();
        rect.Intersect(wxRect(0, 0, whole.GetWidth(), whole.GetHeight()));
        ASSERT_FALSE(rect.IsEmpty()) << name;
        const wxImage cut = whole.GetSubImage(rect);
        std::set<std::uint32_t> colours;
        const unsigned char* p = cut.GetData();
        for (int i = 0; i < cut.GetWidth() * cut.GetHeight() && colours.size() < 3; ++i, p += 3)
            colours.insert(static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]));
        EXPECT_GE(colours.size(), 3u) << name << " shows nothing";
        const wxString path = m_root + "/" + name + ".png";
        ASSERT_TRUE(cut.SaveFile(path, wxBITMAP_TYPE_PNG));
        LXKeepTestFile(path, name + ".png");
    }

    wxString m_savedSetsFolder;
};
