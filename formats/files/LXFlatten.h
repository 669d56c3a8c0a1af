#pragma once
// Flattening of a new capture: division by the flats picture assigned to it and the saving of
// the result as a separate flattened file, on the thread that saves the capture. The capture
// itself, its file and its samples are never changed; only two bytes of its header in memory
// say what happened (the flattened file saved, at 14,329 of the files-and-folders record).

#include <functional>
#include <optional>

#include <wx/string.h>

#include "ground/records/LXPictureRecords.h"
#include "formats/files/LXFileError.h"

// Shows a status text. Flattening runs on the saving thread, so the sink hands the text to the
// GUI thread itself; an empty sink shows nothing.
using LXStatusSink = std::function<void(const wxString& text)>;

// What a flattening did: the flattened file's name, the message of the code, the code (0
// "successfully processed.", 1 to 6 the step that failed) and whether anything was attempted.
struct LXFlattenResult {
    wxString fileName;
    wxString message;
    int code = 0;
    bool done = false;
};

// The message of a flattening code ("successfully processed.", "error in file sizes.", ...);
// empty for other codes.
wxString LXFlattenMessage(int code);

// Flattens the frame when the header asks for it and a flats file is assigned, saving the
// flattened file. No result (nothing attempted, nothing posted) without a parameter record, for
// a flats or target capture, with the flatten switch off or without a flats file. Status texts
// go to status ("Flattening: ...", "Saving: ..."), which may be empty. Any thread.
std::optional<LXFlattenResult> FlattenPicture(LXimage& frame, LXheader& header, const LXStatusSink& status);

// Formats text into format (one "%s") and, when status is not empty, hands it to status. Any
// thread.
void PostStatusText(const LXStatusSink& status, const wxString& format, const wxString& text);

// Writes the flattened image with its header at path, replacing a file there only once the new
// one is whole: 46 when the path's folder has less free space than twice the image bytes, else
// the writer's code (0 success). source is the capture's own path, which is never written.
LXFileError SaveFlattened(const wxString& path, LXimage& image, LXheader& header,
                          const wxString& source = wxString());

// Reads a flats file, exactly as ReadPictureFile.
LXFileError ReadFlatsFile(const wxString& path, LXimage* image, LXheader* header = nullptr);

// Whether a flats picture can divide a picture: the same width, height, samples per pixel and
// bytes per sample, and sample buffers that hold them.
bool LXFlatsFit(const LXimage& flats, const LXheader& flatsHeader, const LXimage& picture,
                const LXheader& pictureHeader);

// The header a flattened file is written with: a copy of the picture's whose shifted-samples byte
// says how the flattened samples are stored (msb), and whose samples a ".tif" name stores in
// strips (the program's TIFF reader takes no tiles).
void LXMakeFlattenedHeader(LXheader& out, const LXheader& picture, const wxString& path, bool msb);
