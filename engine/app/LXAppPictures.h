#pragma once
// Picture state of the application object: the picture, capture and picture-window lists,
// capture naming and folders, the capture hand-off stack and the develop queue, and the small
// services (messages, the external-tool runner, the camera notification router).
//
// LXApp derives from this class, so every member is reached as wxGetApp().m_name.

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "ground/records/LXPictureRecords.h"

class LXApp;
class wxFrame;
struct LXSavingJob;  // the saving thread's hand-off record (capture/)
struct LXfileSettings;
struct LXflatsSettings;
struct LXiptcMeta;

// One separate picture window: the window, and the header and image it shows.
struct LXpictureWindowEntry {
    std::int16_t m_word = 0;
    wxFrame* m_window = nullptr;  // the lxPictFrame; owned by the toolkit
    LXheader m_header;
    LXimage m_image{false};
};

// The camera glue's text of a status code, and the serial number of the active camera's
// parameter record (empty when none is attached); capture/.
wxString LXCameraStatusText(int status);
wxString LXCurrentCameraSerial();

// The capture session's reception of a camera-back capture, and the main window's handling of a
// new camera-back live frame (capture/); nothing without a main window.
void LXFrameCaptureReceived(int captureNumber);
void LXFrameLiveFrame();

// Where the camera router hands its GUI-thread work: a received capture (given its number) goes to
// the capture session's reception, the live-frame handler is set by the live view; the texts and the
// serial number come from the camera glue. Tests put their own recorders here.
struct LXcameraRoute {
    std::function<void(int captureNumber)> captureReceived = LXFrameCaptureReceived;
    std::function<void()> liveFrame = LXFrameLiveFrame;
    std::function<wxString(int status)> statusText = LXCameraStatusText;
    std::function<wxString()> cameraSerial = LXCurrentCameraSerial;
};

// The parts of a capture's names, kept whole in memory; the records' fixed fields receive them
// only when they fit.
struct LXcaptureNames {
    wxString folder;           // capture folder, ending in a separator
    wxString stem;             // name without "_" and suffix
    wxString suffix;           // suffix text
    wxString rawExtension;     // "dng", "zep" or "tif"
    wxString processedFolder;  // ending in a separator
    wxString processedExtension;
    wxString lowresFolder;     // ending in a separator
    wxString lowresExtension;

    wxString FileName() const { return stem + "_" + suffix; }
    wxString RawPath() const { return folder + FileName() + "." + rawExtension; }
    wxString ProcessedPath() const { return processedFolder + FileName() + "." + processedExtension; }
    wxString LowresPath() const { return lowresFolder + stem + "_lo_" + suffix + "." + lowresExtension; }
};

class LXAppPictures {
public:
    LXAppPictures();
    ~LXAppPictures();

    // ---- Start-up steps
    void CreateCaptureList();
    void CreatePictureList();
    void CreateWindowList();

    // ---- Open-picture list (GUI thread only)
    void DestroyPictureList();
    void AddPicture(const LXpicture& picture, std::int32_t captureNumber);
    void AppendPicture(const LXpicture& picture, std::int32_t captureNumber);
    LXpicture* NewPicture();
    LXpicture* GetPicture(std::int32_t position);
    // The position of the open picture whose path is exactly path (UTF-8), or -1.
    std::int32_t FindPicture(const std::string& path) const;
    std::int32_t PictureCount() const;
    void RemovePictureAt(std::int32_t position);
    void CloseAllPictures();
    void FreePictureBuffers();
    void MovePicture(std::int32_t a, std::int32_t b);
    void SwapPictures(std::int32_t a, std::int32_t b);
    void SortPictures(std::int32_t sortId);
    void MarkAllPictures();
    void SelectPictureByName(const wxString& path);
    void SetCurrentIndex(std::int32_t position);
    void SetCurrentPicture(std::int32_t position);
    // Counts the changes of the open-picture list's order and length: every operation above that
    // adds, removes, moves or sorts pictures counts one, and so must code that changes the list
    // directly. Readers that keep a place in the list (the thumbnail strip) know by it whether
    // that place still holds.
    std::uint64_t PictureListChanges() const { return m_pictureListChanges; }
    void NotePictureListChanged() { ++m_pictureListChanges; }
    // Any thread: asks the GUI thread to remove this record from the open-picture list (the
    // contact-sheet thread reports pictures it cannot read this way). Nothing happens when the
    // record has left the list by then.
    void RemovePictureLater(const LXpicture* picture);

    // ---- Capture list (GUI thread only)
    void DestroyCaptureList();
    LXcapture* NewCapture();
    LXcapture* FirstCapture();
    std::int32_t CaptureCount() const;
    void RemoveCapture(const LXcapture* capture);
    void RemoveLastCapture();
    void ClearCaptures();

    // ---- Picture-window list (GUI thread only)
    void DestroyPictureWindowList();
    LXpictureWindowEntry* NewPictureWindowEntry();
    LXpictureWindowEntry* GetPictureWindowEntry(std::int32_t position);
    std::int32_t PictureWindowCount() const;
    void RemovePictureWindowEntry(std::int32_t position);
    void RemovePictureWindow(std::int32_t position);
    void RaiseLastPictureWindow();
    void LayoutTiles(std::int32_t windowCount);
    void ShowPictureWindows();

    // ---- Capture hand-off stack and develop queue (each under its own lock)
    static constexpr std::int32_t kCaptureStackSlots = 512;
    bool PushSavingJob(LXSavingJob* job);
    // Takes the newest job. With inHand, the flag goes to 1 under the stack's lock when a job
    // is taken, so that a job is always either on the stack or marked as held.
    LXSavingJob* PopSavingJob(std::atomic<std::uint8_t>* inHand = nullptr);
    std::int32_t SavingJobCount();
    // True while a job waits on the stack or inHand marks one as held (both read under the
    // stack's lock).
    bool SavingWorkLeft(const std::atomic<std::uint8_t>& inHand);
    // GUI thread: pushes the job, waiting while the stack is full (with a status message)
    // until the saving thread frees a slot. Returns false, keeping the job with the caller,
    // only when consumerAlive says that no saving thread is left to free one.
    bool PushSavingJobWaiting(LXSavingJob* job, const std::function<bool()>& consumerAlive);
    void QueueDevelop(const wxString& path);
    void ClearDevelopQueue();
    bool TakeDevelop(wxString& path);
    std::size_t DevelopQueueSize();

    // ---- Folder listing
    void ListSubfolders(const wxString& folder, wxArrayString& names);
    bool ListFiles(const wxString& folder, const wxString& pattern, wxArrayString& names);
    bool ListFilesContaining(const wxString& folder, const wxString& pattern, const wxString& text,
                             wxArrayString& names);
    // Appends the files of folder (and of its sub-folders when withSubfolders) whose extension
    // is one of m_fileExtensions to m_fileList. A folder named exactly "View" is skipped, and
    // links to folders are not followed.
    void CollectFolderFiles(const wxString& folder, bool withSubfolders);
    // The same, descending into sub-folders when the preferences' sub-folder switch is set.
    void CollectFolderFiles(const wxString& folder);

    // ---- Folder resolution (GUI thread). A null settings record means the working one. Each
    // returns false when the resolved folder does not fit the record's field (reported under
    // "Invalid Folder"; the field is left unchanged, the application's folder member holds it).
    bool ResolveCaptureFolder(LXfileSettings* settings);
    bool ResolveProcessedFolder(LXfileSettings* settings);
    bool ResolveLowresFolder(LXfileSettings* settings);
    bool ResolveFlatsFolder(LXfileSettings* settings, LXflatsSettings* flats);
    bool ResolveFlattenedFolder(LXfileSettings* settings, LXflatsSettings* flats);
    bool ResolveTargetFolder(LXfileSettings* settings);
    void AppendTileSubfolder(const LXfileSettings& settings, wxString& folder) const;
    void AppendTileToFolderName(const LXfileSettings& settings, wxString& folder) const;
    // A text that becomes part of a folder or file name: the characters of m_badNameChars and
    // the path separators become "_", and "." or ".." never stand alone.
    wxString CleanNamePart(const wxString& text) const;

    // ---- Capture file naming (GUI thread)
    // Each returns false when a name could not be given without cutting a path (reported under
    // "File Naming"); the capture must then not be saved under the picture's fields.
    bool BuildCaptureNames(LXpicture& picture);
    bool BuildFlatsName(LXpicture& picture);
    bool BuildTargetName(LXpicture& picture);
    bool AdvanceNameSuffix();
    void ResetNameSuffix();
    void ContinueNameSuffix(const LXpicture& picture);
    bool PrepareCaptureFolder();
    // The file name (stem, "_", suffix) of a capture; also sets m_untitledNameA and m_suffixText.
    void BuildCaptureFileName(const LXfileSettings& settings, const wxString& lighting, wxString& out);
    wxString BuildFlatsFileName(const LXfileSettings& settings);
    wxString BuildTargetFileName(const LXfileSettings& settings);
    wxString FormatNameSuffix() const;
    // Moves the names to a suffix under which none of the capture's files exists, in the
    // capture folder or in the recycle folder.
    bool AvoidNumberCollision(LXpicture& picture, LXcaptureNames& names);
    bool NextRenumberSuffix(const LXfileSettings& settings, wxString& text);
    wxString FormatRenumberSuffix(const LXfileSettings& settings, const wxString& number) const;
    static void SplitPictureFileName(const wxString& path, wxString& base, wxString& number,
                                     wxString& extension);
    static bool SplitRenameTail(const wxString& path, wxString& name, wxString& tail, bool foldLowres);
    // The recycle folder that holds deleted pictures of a folder ("DEVevudor" at the drive root).
    wxString RecycleFolderFor(const wxString& folder) const;

    // ---- Working folder, picture listing and metadata copies (GUI thread)
    bool SetWorkingFolder(const wxString& path);
    // Lists the working folder's raw and TIFF pictures into the open-picture list, in file-name
    // order; the number listed. A file whose texts do not fit a picture record goes to
    // m_unlistedPaths instead.
    int ListPictureFiles();
    // The same in steps, for a caller that lists a large folder a slice at a time between
    // events: StartPictureListing collects and sorts the folder's files into m_fileList
    // (m_unlistedPaths emptied) and returns how many there are; ListPictureSlice makes the
    // records of up to `count` more of `paths`, from `next` on, at the end of `into` (the number
    // made), and adds the paths too long for a record to `unlisted`; AdoptPictures moves the
    // records to the end of the open-picture list in one step (false, leaving them in `listed`,
    // while the list is locked or missing).
    std::size_t StartPictureListing();
    static int ListPictureSlice(const wxArrayString& paths, std::size_t& next, std::size_t count,
                                std::list<LXpicture>& into, wxArrayString& unlisted);
    bool AdoptPictures(std::list<LXpicture>& listed);
    void CopyMetadataBlocks(bool calibrateOnly);
    void SetSavedFileName(const wxString& name);
    void CopyIptcFields(LXiptcMeta& target, const LXiptcMeta& source);
    void SetIptcField(LXiptcMeta& record, int type, const wxString& text);
    bool MakeRenamePath(const wxString& folder, const wxString& name, const wxString& extension,
                        wxString& out);
    bool MakeRenumberPath(const wxString& prefix, const wxString& folder, const wxString& number,
                          const wxString& extension, wxString& out);

    // ---- Services
    int ShowMessage(const wxString& caption, const wxString& message, int style);
    // Runs an outside tool in folder without a shell: command is split into arguments the way
    // a command line is (quotes group words). Returns the tool's exit code, or -1 when it
    // cannot be started. What the tool prints goes to output when given; its error output
    // follows there too, or goes to errors when that is given.
    int RunBatchCommand(const wxString& folder, const wxString& command,
                        wxArrayString* output = nullptr);
    int RunBatchCommand(const wxString& folder, const std::vector<wxString>& argv,
                        wxArrayString* output = nullptr, wxArrayString* errors = nullptr);
    // Any thread: brings a camera-library notification to the main window.
    void OnCameraNotification(int code, int status);
    // Forwarders to the main window (GUI thread; nothing while it does not exist).
    void PostToHorizWindow(int id);
    void RefreshFrameView();
    void UpdateSidePane();
    void RedisplayPicture(int mode);
    void UpdateFrameTitle();
    void LayoutFrame();
    // Repaints the view while the overview pane is shown, giving it the focus when asked.
    void RefreshView(bool setFocus);
    // Whether the view's display palette carries the range marks.
    bool RangeMarksOn() const;

    // ---- Thumbnail size
    std::int32_t GetThumbnailSize() const;
    bool UseAltThumbnailScale() const;

    // ---- Members
    // Open-picture list and current picture.
    std::unique_ptr<std::list<LXpicture>> m_pictures;
    std::int32_t m_currentPicture = 0;
    std::int32_t m_previousPicture = 0;
    std::uint64_t m_pictureListChanges = 0;
    // (m_pictureListLocked and m_contactRunning, the guards of this list, are flags of the
    // application object.)

    // Capture list.
    std::unique_ptr<std::list<LXcapture>> m_captures;

    // Working picture records: the live-preview picture, and scratch for the picture windows,
    // the tiles and the develop-file command.
    LXpicture m_livePicture;
    LXpicture m_sparePicture;
    // The live view's capture description; its frame image holds the live frames (a camera back
    // writes three buffers of m_pixelBytes each in turn, m_plane names the newest).
    LXcaptureSettings m_liveSettings;
    // The balance sample: while the panel mode is above 0 a pick samples the stored sample point
    // (full-resolution pixels) instead of the clicked one.
    int m_balancePanelMode = 0;
    int m_balanceSamplePoint[2] = {0, 0};

    // Working images of the central view (GUI thread; the capture code exchanges new images
    // into them while m_viewSwapping is set).
    LXimage m_displayImage;   // the current picture developed at view size (fitted view); also
                              // the decimated live frame, and it carries the light-meter box
    LXimage m_loupeImage;     // the zoomed view's square (m_applPane x m_applPane)
    LXimage m_developImage;   // the current picture at full resolution, source of the zoomed view
    // The quick correction of a capture already took the black level off m_developImage's
    // samples (its record still says they hold it: the file keeps them as they arrived). Cleared
    // by everything else that fills m_developImage.
    std::uint8_t m_developBlackTaken = 0;
    LXimage m_overviewImage;  // the decimated whole live frame beside the zoomed live view
    LXimage m_previewImage;   // the preview mosaic of the current raw picture
    LXimage m_tripleImage;    // the combined samples of a three-shot capture
    // The exposure of each of its shots (LXShotExposure: seconds over the f-number squared; 0
    // while not taken).
    double m_tripleExposure[3] = {0, 0, 0};
    LXimage m_spareImage;     // scratch for the picture windows and the tiles
    // The view rectangle handed to the view builders and readers: x and y -1 until a view
    // fills it.
    LXcropRect m_viewGeometry{-1, -1, 0, 0, 0, 0, 0};
    // Size of the loupe buffer that set-up gives m_loupeImage (640 x 640 one-byte pixels).
    static constexpr std::int32_t kLoupeBufferBytes = 409600;
    // Set-up step 9: the working images and the two working picture records made ready.
    void PrepareWorkingImages();

    // Picture windows and their tiling grid.
    struct PictureWindowList {
        std::vector<std::int16_t> m_indices;  // picture indices
        // The listed pictures' paths, beside their indices: a develop that the request starts
        // adds its pictures to the list, which moves the positions the indices name.
        std::vector<std::string> m_paths;
        std::int16_t m_count = 0;
        std::int16_t m_mode = 0;              // 10392 sharpen, 10394 measurement, 0 developed
    } m_pictureWindowList;
    std::unique_ptr<std::list<LXpictureWindowEntry>> m_pictureWindows;
    std::int32_t m_pictureWindowCount = 0;
    std::int32_t m_currentPictureWindow = 0;
    std::int32_t m_pictureWindowKind = 0;
    std::uint8_t m_multipleTiles = 0;
    std::int32_t m_tileColumns = 1;
    std::int32_t m_tileRows = 1;
    std::int32_t m_tileWidth = 128;
    std::int32_t m_tileHeight = 256;
    std::int32_t m_tileOrigin[4] = {0, 0, 0, 0};

    // Capture hand-off stack.
    LXSavingJob* m_captureStack[kCaptureStackSlots] = {};
    std::int32_t m_captureStackCount = 0;
    std::mutex m_captureStackLock;  // (m_pushingJob is a flag of the application object)

    // Develop queue: newest at the end.
    wxArrayString m_developQueue;
    std::mutex m_developQueueLock;

    // Folder listing.
    wxArrayString m_fileExtensions;
    wxArrayString m_fileList;
    // The picture files ListPictureFiles left out because their path or name is too long for a
    // picture record (the bytes of the path, the folder, the name or the extension).
    wxArrayString m_unlistedPaths;

    // Capture naming: the suffix text of the last name.
    wxString m_suffixText;

    // Camera router hand-over points.
    LXcameraRoute m_cameraRoute;

private:
    LXApp& App();
    const LXApp& App() const;
    bool StoreNames(LXpicture& picture, const LXcaptureNames& names);
    bool OnGuiThread(const char* operation) const;
    void RunCameraError(int status);
};

// Tiling grid for n picture windows: the smallest c with c x c >= n columns and as many rows as
// needed.
struct LXtileGrid {
    std::int32_t columns;
    std::int32_t rows;
};
LXtileGrid LXComputeTileGrid(std::int32_t windowCount);

