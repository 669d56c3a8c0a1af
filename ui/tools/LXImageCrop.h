#pragma once
// The crop and size panel of the main window's horizontal pane ("Setup Crop/Size"). It edits the
// crop, output size, resolution and scale of the current picture's develop record (or, without
// a picture, of the current camera's), shows the crop box on the main view and lets the user drag
// it there, offers stored print sizes fitted to the picture, and saves the crop into the current
// and selected pictures and the camera's record.
//
// Coordinate spaces: full pixels are the raw picture's grid (the record's crop is in full pixels
// of the unturned picture); working pixels are the full grid divided by the decimation step,
// the grid of the view's picture, in the orientation the picture is shown in. The box covers
// m_width x m_scale by m_height x m_scale working pixels; the output is m_width x m_factorX by
// m_height x m_factorY full pixels; resolutions are pixels per millimetre.
//
// The three locks choose how the box follows the mouse: all locked, the box keeps its aspect;
// the aspect unlocked, width and height change freely; the resolution unlocked, the output size
// changes and the resolution follows; the scale unlocked, the covered box changes and the scale
// follows. At most one is unlocked at a time.
//
// GUI thread only.

#include <cstdint>

#include "ui/tools/LXImageParent.h"
#include "ui/viewer/lxViewWindow.h"

class LXCropSetList;
class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;
struct PMTRS_STX;
struct LXpicture;

class LXImageCrop : public LXImageParent, public LXCropBoxTool {
public:
    // Control ids.
    enum : int {
        kSave = 5100,
        kCancel = 5101,
        kWidth = 8001,
        kHeight = 8002,
        kResolution = 8003,
        kResolutionLock = 8004,
        kAspect = 8005,
        kAspectLock = 8006,
        kScale = 8007,
        kScaleLock = 8008,
        kMask = 8013,
        kCropList = 8017,
    };

    LXImageCrop(wxWindow* host, LXpicture* picture, LXimage* image);
    ~LXImageCrop() override;

    // Loads the crop sets, builds the controls and loads the current picture's (or camera's)
    // record; false when there is no record to edit.
    bool Open() override;
    // Takes the current picture (or, without one, the current camera) again. Without a record
    // the panel forgets its record, picture and box and returns false.
    bool UpdateFromPicture();
    // Rewrites the number fields, unit labels, summary and crop list in the present units.
    void FillControls();

    // The view's side (working pixels; the moves in window pixels).
    bool GetCropBox(int& x, int& y, int& width, int& height) override;
    void MoveCropBox(int dx, int dy, int dwidth, int dheight) override;
    bool MaskOutside() const override { return m_mask != 0; }

    // Geometry.
    void LoadFromRecord();
    void ToViewOrientation();
    void ToRecordOrientation();

    // The crop list.
    void FillCropList();
    void ApplyListEntry(int n);
    void UpdateCurrentEntry();
    void StoreIntoSet(int n);
    // The description of a set: "<width> x <height> @ <resolution>" in the present units.
    wxString Describe(int n) const;

    // Texts.
    void ShowFileSize();
    void ShowAspect();
    void ShowScale();

    // Locks and number fields.
    void SetLocks(bool unlockResolution, bool unlockAspect, bool unlockScale, bool leaveAspect);
    void NormalizeNumber(wxTextCtrl* field);

    void CreateControls();
    void RemoveControls();

    // Handlers.
    void OnSave(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnCropList(wxCommandEvent& event);
    void OnLock(wxCommandEvent& event);
    void OnTextChanged(wxCommandEvent& event);
    void OnWidthEnter(wxCommandEvent& event);
    void OnHeightEnter(wxCommandEvent& event);
    void CentreTypedSize(bool rewriteWidth, bool rewriteHeight);
    void OnResolutionEnter(wxCommandEvent& event);
    void OnAspectEnter(wxCommandEvent& event);
    void OnScaleEnter(wxCommandEvent& event);
    void OnMask(wxCommandEvent& event);

    // The record the panel edits (null when none), and whether it still belongs to an open
    // picture or the current camera.
    PMTRS_STX* Record() const { return m_record; }

    std::uint8_t m_mask = 0;
    LXpicture* m_curPicture;
    PMTRS_STX* m_record = nullptr;
    std::uint8_t m_mono = 0;
    std::uint8_t m_sixteen = 0;
    std::uint8_t m_noPicture = 1;
    std::int32_t m_listSel = 0;
    std::int32_t m_pictureIndex = -1;
    LXCropSetList* m_cropSets = nullptr;
    std::uint8_t m_savedShowCropBox = 0;
    std::int32_t m_fullWidth = 2048;
    std::int32_t m_fullHeight = 2048;
    std::int32_t m_orientation = 0;
    double m_x = 0, m_y = 0;
    double m_width = 512, m_height = 512;
    double m_aspect = 1.0;
    double m_widthMm = 512 * 4 / 12.0, m_heightMm = 512 * 4 / 12.0;
    double m_pendWidth = 512, m_pendHeight = 512;
    double m_resolution = 12.0;
    double m_scale = 1.0;
    double m_boxWidth = 512, m_boxHeight = 512;
    double m_mmPerInch = 25.4;
    std::uint8_t m_aspectLocked = 0;
    std::uint8_t m_resolutionLocked = 1;
    std::uint8_t m_scaleLocked = 1;
    double m_workWidth;
    double m_workHeight;
    std::int32_t m_step = 1;
    double m_factorX = 4.0, m_factorY = 4.0;
    std::uint8_t m_settingWidth = 0, m_settingHeight = 0, m_settingResolution = 0, m_settingAspect = 0,
                 m_settingScale = 0;

    wxButton* m_saveButton = nullptr;
    wxButton* m_cancelButton = nullptr;
    wxStaticText* m_resolutionLabel = nullptr;
    wxStaticText* m_resolutionUnitLabel = nullptr;
    wxTextCtrl* m_resolutionText = nullptr;
    wxBitmapButton* m_resolutionLockButton = nullptr;
    wxStaticText* m_scaleLabel = nullptr;
    wxTextCtrl* m_scaleText = nullptr;
    wxBitmapButton* m_scaleLockButton = nullptr;
    wxStaticText* m_widthLabel = nullptr;
    wxStaticText* m_widthUnitLabel = nullptr;
    wxTextCtrl* m_widthText = nullptr;
    wxStaticText* m_heightLabel = nullptr;
    wxStaticText* m_heightUnitLabel = nullptr;
    wxTextCtrl* m_heightText = nullptr;
    wxStaticText* m_aspectLabel = nullptr;
    wxTextCtrl* m_aspectText = nullptr;
    wxBitmapButton* m_aspectLockButton = nullptr;
    wxCheckBox* m_maskCheck = nullptr;
    wxStaticText* m_unitsNote = nullptr;
    wxStaticText* m_unitsSummary = nullptr;
    wxChoice* m_cropList = nullptr;
    wxStaticText* m_fileSizeText = nullptr;

private:
    // The mode the locks select.
    enum class Mode { Box, FreeBox, Size, Scale, Undefined };
    Mode CurrentMode() const;
    // When the record's picture was closed or the camera went, the panel takes the current
    // picture again (or forgets its record). True while a record is held.
    bool KeepRecordCurrent();
    void Forget();
    void RecomputePhysical();
    void CommitPending();
    void RefreshView(bool focus);
    void Status(const wxString& text);
    // Writes text into a field as the panel's own write (not taken for typing).
    void WriteField(wxTextCtrl* field, std::uint8_t& flag, const wxString& text);
    void WriteLength(wxTextCtrl* field, std::uint8_t& flag, double fullPixels);
    // Reads a typed number above 0 from a field; otherwise says why in the status line.
    bool ReadPositive(wxTextCtrl* field, const wxString& what, double& value);
    void SetLockBitmap(wxBitmapButton* button, bool locked);

    wxDECLARE_EVENT_TABLE();
};
