// "Save Selected Files": the current picture saved under a new name, as a raw file with its
// stored view, read again from its own file and never over it.
#include <vector>

#include <wx/filename.h>

#include "engine/app/LXApp.h"
#include "formats/files/LXFile.h"
#include "formats/files/LXPictureReplace.h"
#include "formats/files/LXTiffReader.h"
#include "formats/files/LXTiffStripWriter.h"
#include "ui/frame/LXFrame.h"
#include "ui/frame/LXHandlerTrace.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"
#include "ground/records/LXPaths.h"
#include "ground/records/PMTRS_STX.h"

namespace {

const char* const kSaveCopyCaption = "Save File";

// The chooser's file types, the picture's own type first.
wxString FilterFor(const wxString& extension)
{
    if (extension == "zep" || extension == "ZEP")
        return "Zeph File (*.zep)|*.zep|Tiff File (*.tif)|*.tif|Jpeg File (*.jpg)|*.jpg";
    if (extension == "tif" || extension == "TIF")
        return "Tiff File (*.tif)|*.tif|Jpeg File (*.jpg)|*.jpg";
    if (extension == "jpg" || extension == "JPG")
        return "Jpeg File (*.jpg)|*.jpg|Tiff File (*.tif)|*.tif";
    return wxString();
}

// The stored view behind the picture data of a raw file: the bytes from the end of the picture
// to the end of the file when they are exactly the picture's view; empty otherwise.
std::vector<std::uint8_t> StoredView(const wxString& path, const LXpicture& picture)
{
    std::vector<std::uint8_t> view;
    if (picture.m_reducedBytes <= 0)
        return view;
    LXpicture named;
    if (!LXNamePicture(named, path))
        return view;
    LXtiffReader reader(path);
    const LXFileError rc = reader.ReadHeader(named, named.m_header);
    if (rc != LXFE_OK && rc != LXFE_FOREIGN_DNG)
        return view;
    const std::int64_t end = reader.PictureDataEnd();
    if (end <= 0 || named.m_header.m_fileSize - end != picture.m_reducedBytes)
        return view;
    view.resize(static_cast<std::size_t>(picture.m_reducedBytes));
    LXtiffFile file;
    if (!file.Open(path, true, 0) || !file.ReadAt(end, view.data(), view.size()))
        view.clear();
    file.Close();
    return view;
}

}  // namespace

void LXFrame::OnSaveSelectedFiles(wxCommandEvent& event)
{
    LX_HANDLER_ENTRY("LXFrame::OnSaveSelectedFiles", event);
    LXApp& app = wxGetApp();
    LXpicture* current = app.PictureCount() > 0 ? app.GetPicture(app.m_currentPicture) : nullptr;
    if (current == nullptr)
        return;
    const wxString source = LXLoadNarrow(current->m_path);
    const wxString chosen = LXChooseFile(kSaveCopyCaption, LXLoadNarrow(current->m_folder), LXLoadNarrow(current->m_fileName),
                                         FilterFor(LXLoadNarrow(current->m_extension)), wxFD_SAVE, this);
    if (chosen.empty())
        return;
    // The copy is a raw file with its view: only names that say so are taken.
    const wxString extension = wxFileName(chosen).GetExt().Lower();
    if (extension != "tif" && extension != "zep") {
        LXMessageBox("Only a \".tif\" or \".zep\" name can be given to the copy:\n" + chosen, kSaveCopyCaption,
                     wxOK | wxICON_INFORMATION, this);
        return;
    }
    if (LXSameFile(chosen, source)) {
        LXMessageBox("A picture cannot be saved over its own file:\n" + chosen, kSaveCopyCaption, wxOK | wxICON_INFORMATION, this);
        return;
    }
    if (FileExists(chosen) &&
        LXMessageBox(chosen + "\nexists. Do you want to replace it?", kSaveCopyCaption, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) != wxYES)
        return;

    LXpicture work;
    LXimage image(true);
    LXFileError rc = LXNamePicture(work, source) ? app.FileServices().ReadPicture(&work, &image) : LXFE_FILE_BUFFER;
    if (rc != LXFE_OK && rc != LXFE_FOREIGN_DNG) {
        LXMessageBox("The picture could not be read:\n" + LXFileErrorMessage(rc, source), kSaveCopyCaption,
                     wxOK | wxICON_INFORMATION, this);
        return;
    }
    LXheader& header = work.m_header;
    if (header.m_params != nullptr && current->m_header.m_params != nullptr)
        *header.m_params = *current->m_header.m_params;
    const std::vector<std::uint8_t> view = StoredView(source, *current);
    // The reader brought samples stored shifted back down; they are stored as they were.
    const bool shiftUp = header.m_bytesPerSample == 2 && header.m_shiftedSamples != 0 && !source.Contains("flat");
    wxString profileFolder = app.m_colorFolder;
    EnsureTrailingBackslash(profileFolder);

    // The capture time stays the picture's: the header is written as it was read.
    LXreplaceCheck check;
    check.header = &header;
    check.samples = shiftUp ? nullptr : image.Samples16();
    check.trailingBytes = static_cast<std::int64_t>(view.size());
    rc = LXWritePictureReplacing(chosen, source, check, [&](const wxString& temporary) {
        LXheader written;
        written.CopyFrom(header);
        LXtiffFile file;
        LXFileError step = WriteTiffHeader(file, temporary, written, profileFolder, nullptr);
        if (step == LXFE_OK)
            step = WriteTiffBuffer(file, temporary, image.m_pixels, written.m_imageBytes, written.m_bytesPerSample, false,
                                   shiftUp);
        if (step == LXFE_OK && !view.empty())
            step = AppendData(file, temporary, view.data(), static_cast<std::int64_t>(written.m_dataOffset) + written.m_imageBytes,
                              static_cast<std::int64_t>(view.size()));
        return step;
    });
    if (rc != LXFE_OK)
        LXMessageBox("The picture could not be saved:\n" + LXFileErrorMessage(rc, chosen), kSaveCopyCaption,
                     wxOK | wxICON_INFORMATION, this);
}
