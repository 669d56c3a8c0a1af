/*
 * Keeps the application's open pictures, captures and picture windows in three lists that exist
 * between their Create and Destroy calls. Callers address entries by position, which the helpers
 * turn into list nodes; a node keeps its address while others come and go, so a returned pointer
 * holds until its own entry is removed. Changes to the order or length of the picture list are
 * counted through NotePictureListChanged, and the flag m_pictureListLocked in LXApp holds off the
 * operations that test it. Selecting a picture also drives the main window, and the window list
 * supplies the tiling grid.
 */
#include "engine/app/LXAppPictures.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/log.h>
#include <wx/thread.h>

#include "engine/app/LXApp.h"
#include "ground/records/PMTRS_STX.h"
#include "engine/app/LXFrameIds.h"

namespace {

// Walks node by node from the front, so the cost grows with the position. The position must
// already have passed InRange: nothing is checked here, and a position equal to the size would
// give end(), which must not be dereferenced.
template <typename T>
typename std::list<T>::iterator At(std::list<T>& list, std::int32_t position)
{
    auto it = list.begin();
    std::advance(it, position);
    return it;
}

// Accepts 0 to count - 1, so an empty list accepts no position at all.
bool InRange(std::int32_t position, std::size_t count)
{
    return position >= 0 && static_cast<std::size_t>(position) < count;
}

// Case-insensitive comparison of narrow texts, byte by byte with ASCII letters folded (the C
// runtime's comparison for file names).
int CompareNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        // The bytes are read as unsigned so that UTF-8 bytes above 127 sort after the ASCII
        // letters instead of turning negative.
        int ca = static_cast<unsigned char>(*a);
        int cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z')
            ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z')
            cb += 'a' - 'A';
        // Stops at the first difference or at the common end. "IMG_2" against "img_10" gives '2' -
        // '1' = 1, so "img_10" comes first: digits are compared as characters, not as numbers. A
        // name that is the beginning of another gives a negative result and sorts before it.
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

}  // namespace

LXAppPictures::LXAppPictures() = default;

// The downcast holds because LXApp derives from this class. It must not be used once the LXApp
// part is destroyed, which is the case inside this class's destructor.
LXApp& LXAppPictures::App()
{
    return static_cast<LXApp&>(*this);
}

const LXApp& LXAppPictures::App() const
{
    return static_cast<const LXApp&>(*this);
}

LXAppPictures::~LXAppPictures()
{
    // The application object's own members are gone by now: release the lists directly.
    m_pictures.reset();
    // These two only reset their own pointers, whereas DestroyPictureList reads the lock flag
    // through App() and so cannot be called from here.
    DestroyPictureWindowList();
    DestroyCaptureList();
}

// A refused operation returns without touching its list; the void ones give their caller no other
// sign of it.
bool LXAppPictures::OnGuiThread(const char* operation) const
{
    if (wxIsMainThread())
        return true;
    // Worker threads report to the GUI thread (RemovePictureLater); they never change a list.
    wxLogDebug("%s refused outside the GUI thread", operation);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Creation and release

void LXAppPictures::CreateCaptureList()
{
    m_captures = std::make_unique<std::list<LXcapture>>();
}

// Replaces any list already there, which ends every picture pointer handed out before, and puts
// both positions back to 0.
void LXAppPictures::CreatePictureList()
{
    m_pictures = std::make_unique<std::list<LXpicture>>();
    NotePictureListChanged();
    m_currentPicture = 0;
    m_previousPicture = 0;
}

void LXAppPictures::CreateWindowList()
{
    m_pictureWindows = std::make_unique<std::list<LXpictureWindowEntry>>();
    m_pictureWindowCount = 0;
    m_currentPictureWindow = 0;
}

void LXAppPictures::PrepareWorkingImages()
{
    m_displayImage.Clear();
    m_displayImage.SetupBitmapInfo(false);
    m_loupeImage.Clear();
    // The trailing () zero-fills the buffer. m_pixelBytes must state the same size as the
    // allocation.
    m_loupeImage.m_pixels = new std::uint8_t[kLoupeBufferBytes]();
    m_loupeImage.m_pixelBytes = kLoupeBufferBytes;
    m_livePicture.Reset();
    m_sparePicture.Reset();
}

void LXAppPictures::DestroyPictureList()
{
    // While the lock is set the list stays as it is, and the caller is not told.
    if (App().m_pictureListLocked)
        return;
    m_pictures.reset();
    NotePictureListChanged();
}

void LXAppPictures::DestroyPictureWindowList()
{
    m_pictureWindows.reset();
}

void LXAppPictures::DestroyCaptureList()
{
    m_captures.reset();
}

// ---------------------------------------------------------------------------------------------
// Open-picture list

void LXAppPictures::AddPicture(const LXpicture& picture, std::int32_t captureNumber)
{
    if (!m_pictures || App().m_pictureListLocked || !OnGuiThread("AddPicture"))
        return;
    // The record is made in place at the end and then filled, so the caller keeps its own picture.
    m_pictures->emplace_back().CopyFrom(picture);
    NotePictureListChanged();
    m_currentPicture = static_cast<std::int32_t>(m_pictures->size()) - 1;
    // The capture that became this picture leaves the capture list, found by its number. A
    // negative number means that no capture belongs to the picture. Only the first match goes, and
    // the loop must end there because erase invalidates the iterator.
    if (m_captures && captureNumber >= 0) {
        for (auto it = m_captures->begin(); it != m_captures->end(); ++it) {
            if (it->m_settings.m_captureNumber == captureNumber) {
                m_captures->erase(it);
                break;
            }
        }
    }
}

void LXAppPictures::AppendPicture(const LXpicture& picture, std::int32_t captureNumber)
{
    AddPicture(picture, captureNumber);
}

// Unlike AddPicture, this leaves the current position alone and returns an empty record for the
// caller to fill, or null when refused.
LXpicture* LXAppPictures::NewPicture()
{
    if (!m_pictures || App().m_pictureListLocked || !OnGuiThread("NewPicture"))
        return nullptr;
    NotePictureListChanged();
    return &m_pictures->emplace_back();
}

LXpicture* LXAppPictures::GetPicture(std::int32_t position)
{
    if (!m_pictures || !InRange(position, m_pictures->size()))
        return nullptr;
    return &*At(*m_pictures, position);
}

std::int32_t LXAppPictures::FindPicture(const std::string& path) const
{
    if (!m_pictures)
        return -1;
    std::int32_t position = 0;
    for (const LXpicture& p : *m_pictures) {
        if (path == p.m_path)
            return position;
        ++position;
    }
    return -1;
}

std::int32_t LXAppPictures::PictureCount() const
{
    return m_pictures ? static_cast<std::int32_t>(m_pictures->size()) : 0;
}

void LXAppPictures::RemovePictureAt(std::int32_t position)
{
    if (!m_pictures || !OnGuiThread("RemovePictureAt"))
        return;
    // The picture that followed the removed one takes over its position and becomes current. With
    // three pictures, removing position 0 leaves 0 current; removing position 2 leaves a count of
    // 2, so the current position steps back to 1. When the last picture goes, it stays 0.
    m_currentPicture = position;
    if (!InRange(position, m_pictures->size()))
        return;
    m_pictures->erase(At(*m_pictures, position));
    NotePictureListChanged();
    const auto count = static_cast<std::int32_t>(m_pictures->size());
    if (m_currentPicture == count && m_currentPicture > 0)
        m_currentPicture = count - 1;
}

void LXAppPictures::RemovePictureLater(const LXpicture* picture)
{
    if (wxTheApp == nullptr)
        return;
    // The lambda runs later, from the GUI thread's event loop. The pointer is only compared with
    // the addresses of the records in the list, not followed, since the record may be gone by
    // then. A request that arrives while the list is locked is dropped, not repeated.
    wxTheApp->CallAfter([this, picture] {
        if (!m_pictures || App().m_pictureListLocked)
            return;
        std::int32_t position = 0;
        for (const LXpicture& p : *m_pictures) {
            if (&p == picture) {
                RemovePictureAt(position);
                return;
            }
            ++position;
        }
    });
}

void LXAppPictures::CloseAllPictures()
{
    // This test has to come before the loop: RemovePictureAt refuses on another thread, so the
    // count would not fall and the loop would not end.
    if (!OnGuiThread("CloseAllPictures"))
        return;
    // The lock keeps out the operations that test it while the list is emptied. RemovePictureAt
    // does not test it, which is what lets this loop work.
    App().m_pictureListLocked = 1;
    while (PictureCount() > 0)
        RemovePictureAt(PictureCount() - 1);
    App().m_pictureListLocked = 0;
}

void LXAppPictures::FreePictureBuffers()
{
    if (!m_pictures || App().m_pictureListLocked)
        return;
    // The records themselves stay in the list, so the change count is not raised.
    for (LXpicture& p : *m_pictures)
        p.FreeBuffer();
}

void LXAppPictures::MovePicture(std::int32_t a, std::int32_t b)
{
    if (!m_pictures || App().m_pictureListLocked || a == b || !OnGuiThread("MovePicture"))
        return;
    const std::size_t count = m_pictures->size();
    if (!InRange(a, count) || !InRange(b, count))
        return;
    // Takes the picture at b out and puts it directly before the one at a. With A B C D, a = 1 and
    // b = 3 give A D B C, while a = 3 and b = 1 give A C B D. Splicing relinks the node without
    // copying, so picture pointers stay valid.
    m_pictures->splice(At(*m_pictures, a), *m_pictures, At(*m_pictures, b));
    NotePictureListChanged();
}

void LXAppPictures::SwapPictures(std::int32_t a, std::int32_t b)
{
    if (!m_pictures || App().m_pictureListLocked || a == b || !OnGuiThread("SwapPictures"))
        return;
    const std::size_t count = m_pictures->size();
    if (!InRange(a, count) || !InRange(b, count))
        return;
    const auto itA = At(*m_pictures, a);
    const auto itB = At(*m_pictures, b);
    const auto afterB = std::next(itB);
    m_pictures->splice(itA, *m_pictures, itB);
    m_pictures->splice(afterB, *m_pictures, itA);
    NotePictureListChanged();
}

void LXAppPictures::SortPictures(std::int32_t sortId)
{
    // The contact-sheet run blocks sorting as well as the list lock does.
    if (!m_pictures || App().m_contactRunning || App().m_pictureListLocked || !OnGuiThread("SortPictures"))
        return;
    if (sortId != LXId::kSortByName)
        return;  // no picture goes before another: the order stays
    // std::list::sort is a stable merge sort.
    m_pictures->sort([](const LXpicture& x, const LXpicture& y) {
        return CompareNoCase(x.m_fileName, y.m_fileName) < 0;
    });
    NotePictureListChanged();
}

void LXAppPictures::MarkAllPictures()
{
    if (!m_pictures || App().m_pictureListLocked)
        return;
    for (LXpicture& p : *m_pictures)
        p.m_marked = 1;
}

void LXAppPictures::SelectPictureByName(const wxString& path)
{
    if (!m_pictures || App().m_pictureListLocked)
        return;
    // The buffer is held in a variable because its text must outlive the whole loop.
    const wxScopedCharBuffer wanted = path.utf8_str();
    std::int32_t position = 0;
    for (LXpicture& p : *m_pictures) {
        // Marks are cleared on the way to the match, and SetCurrentPicture clears the rest. When
        // no path matches, every mark is gone and the current picture stays.
        p.m_marked = 0;
        if (std::strcmp(p.m_path, wanted.data()) == 0) {
            SetCurrentPicture(position);
            return;
        }
        ++position;
    }
}

// Bookkeeping only: no range check, no change of marks and no redraw, in contrast to
// SetCurrentPicture.
void LXAppPictures::SetCurrentIndex(std::int32_t position)
{
    m_previousPicture = m_currentPicture;
    m_currentPicture = position;
}

void LXAppPictures::SetCurrentPicture(std::int32_t position)
{
    if (!m_pictures || App().m_pictureListLocked || position < 0 || m_pictures->empty())
        return;
    for (LXpicture& p : *m_pictures)
        p.m_marked = 0;
    m_previousPicture = m_currentPicture;
    m_currentPicture = position;
    LXMainWindow* frame = App().MainWindow();
    // The positions and marks are already updated at this point, so the selection holds even
    // without a main window.
    if (frame == nullptr)
        return;
    frame->ShowCurrentPicture(false);
    // The capture control bar, or the crop panel when it is shown, takes the picture.
    frame->ReloadCaptureBar();
    // Colour separations make no sense for a monochrome or diagnostic picture, unless it
    // completes a three-shot colour capture.
    const LXpicture* current = GetPicture(m_currentPicture);
    // A position past the end or a picture without parameters leaves the separations as they were.
    if (current == nullptr || current->m_header.m_params == nullptr)
        return;
    const PMTRS_STX& params = *current->m_header.m_params;
    const bool tripleComplete = params.shotCount == 3 && params.shotTotal == 3 && params.tripleShot != 0;
    const bool mono = params.siDevelopMono != 0 || params.siCameraMono != 0 || params.diagBytes != 0;
    // A monochrome picture with shotCount 3, shotTotal 3 and tripleShot set keeps separations
    // enabled; the same picture with shotCount 2 disables them.
    const bool enable = !mono || tripleComplete;
    frame->EnableSeparations(enable);
}

// ---------------------------------------------------------------------------------------------
// Capture list

LXcapture* LXAppPictures::NewCapture()
{
    if (!m_captures || !OnGuiThread("NewCapture"))
        return nullptr;
    LXcapture& capture = m_captures->emplace_back();
    // The index is the capture's place when it was added, 0 for the first.
    capture.m_listIndex = static_cast<std::int16_t>(m_captures->size() - 1);
    return &capture;
}

LXcapture* LXAppPictures::FirstCapture()
{
    if (!m_captures || m_captures->empty())
        return nullptr;
    return &m_captures->front();
}

std::int32_t LXAppPictures::CaptureCount() const
{
    return m_captures ? static_cast<std::int32_t>(m_captures->size()) : 0;
}

void LXAppPictures::RemoveCapture(const LXcapture* capture)
{
    if (!m_captures || !OnGuiThread("RemoveCapture"))
        return;
    for (auto it = m_captures->begin(); it != m_captures->end(); ++it) {
        // Captures are told apart by address, not by content, so a pointer that is not in the list
        // removes nothing.
        if (&*it == capture) {
            m_captures->erase(it);
            return;
        }
    }
}

void LXAppPictures::RemoveLastCapture()
{
    if (!m_captures || m_captures->empty() || !OnGuiThread("RemoveLastCapture"))
        return;
    m_captures->pop_back();
}

void LXAppPictures::ClearCaptures()
{
    if (!m_captures || !OnGuiThread("ClearCaptures"))
        return;
    m_captures->clear();
}

// ---------------------------------------------------------------------------------------------
// Picture-window list

LXpictureWindowEntry* LXAppPictures::NewPictureWindowEntry()
{
    if (!m_pictureWindows)
        return nullptr;
    LXpictureWindowEntry& entry = m_pictureWindows->emplace_back();
    // m_pictureWindowCount has to follow the list here and on removal, because ShowPictureWindows
    // loops by it.
    m_pictureWindowCount = static_cast<std::int32_t>(m_pictureWindows->size());
    return &entry;
}

LXpictureWindowEntry* LXAppPictures::GetPictureWindowEntry(std::int32_t position)
{
    if (!m_pictureWindows || !InRange(position, m_pictureWindows->size()))
        return nullptr;
    return &*At(*m_pictureWindows, position);
}

std::int32_t LXAppPictures::PictureWindowCount() const
{
    return m_pictureWindows ? static_cast<std::int32_t>(m_pictureWindows->size()) : 0;
}

void LXAppPictures::RemovePictureWindowEntry(std::int32_t position)
{
    if (!m_pictureWindows)
        return;
    // Follows the same rule as RemovePictureAt: the next entry takes over the position, and
    // removing the last one steps back by one.
    m_currentPictureWindow = position;
    if (!InRange(position, m_pictureWindows->size()))
        return;
    m_pictureWindows->erase(At(*m_pictureWindows, position));
    const auto count = static_cast<std::int32_t>(m_pictureWindows->size());
    if (m_currentPictureWindow == count && m_currentPictureWindow > 0)
        --m_currentPictureWindow;
    --m_pictureWindowCount;
}

void LXAppPictures::RemovePictureWindow(std::int32_t position)
{
    RemovePictureWindowEntry(position);
    LXApp& app = App();
    // With no window left, the grid returns to a single tile of the display size less 10 pixels in
    // width and 30 in height, the same margins LayoutTiles uses.
    if (PictureWindowCount() == 0) {
        m_tileColumns = 1;
        m_tileWidth = app.m_displayWidth - 10;
        m_tileRows = 1;
        m_tileHeight = app.m_displayHeight - 30;
        m_pictureWindowKind = 0;
    }
    // The windows keep their own index (the picture window renumbers itself from its entry).
    app.m_measurementPath.clear();
    if (app.m_frame != nullptr)
        app.MainWindow()->Frame().Iconize(false);
}

void LXAppPictures::RaiseLastPictureWindow()
{
    if (!m_pictureWindows || m_pictureWindows->empty())
        return;
    wxFrame* window = m_pictureWindows->back().m_window;
    if (window != nullptr && window->IsIconized())
        window->Iconize(false);
}

// Any count below 1 is treated as 1, so neither result is ever 0 and LayoutTiles can divide by
// them. For 5 windows the root truncates to 2, 2 x 2 is too small, so there are 3 columns and (5 +
// 2) / 3 = 2 rows. The two loops also correct a root that floating point put slightly off.
LXtileGrid LXComputeTileGrid(std::int32_t windowCount)
{
    const std::int32_t n = std::max<std::int32_t>(windowCount, 1);
    auto columns = static_cast<std::int32_t>(std::sqrt(static_cast<double>(n)));
    while (columns * columns < n)
        ++columns;
    while (columns > 1 && (columns - 1) * (columns - 1) >= n)
        --columns;
    return LXtileGrid{columns, (n + columns - 1) / columns};
}

void LXAppPictures::LayoutTiles(std::int32_t windowCount)
{
    m_multipleTiles = windowCount > 1 ? 1 : 0;
    // The main window switches to the tiling view, which clears the tile origin.
    if (App().m_frame != nullptr)
        App().MainWindow()->SetViewMode(LXId::kBeforeTiling);
    for (std::int32_t& v : m_tileOrigin)
        v = 0;
    const LXtileGrid grid = LXComputeTileGrid(windowCount);
    m_tileColumns = grid.columns;
    m_tileRows = grid.rows;
    LXApp& app = App();
    // The display size is read afresh and stored, and RemovePictureWindow later relies on these
    // values.
    const wxSize display = wxGetDisplaySize();
    app.m_displayWidth = display.GetWidth();
    app.m_displayHeight = display.GetHeight();
    // With the origin at zero, 5 windows on a 1920 x 1080 display get tiles of 1910 / 3 = 636 by
    // 1050 / 2 = 525 pixels; integer division drops the remainder.
    m_tileWidth = (app.m_displayWidth - m_tileOrigin[2] - 10) / m_tileColumns;
    m_tileHeight = (app.m_displayHeight - m_tileOrigin[3] - 30) / m_tileRows;
}

void LXAppPictures::ShowPictureWindows()
{
    for (std::int32_t i = 0; i < m_pictureWindowCount; ++i) {
        LXpictureWindowEntry* entry = GetPictureWindowEntry(i);
        if (entry != nullptr && entry->m_window != nullptr) {
            entry->m_window->Raise();
            entry->m_window->Show();
        }
    }
    // Blocks the calling thread for 30 milliseconds, even when there was no window to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}
