/*
 * Turns the result codes of the file layer into a label, a message text and finally a message box,
 * all from one table. ShowFileError asks LXFileErrorMessage, which asks LXFileErrorText, which
 * looks the code up through Find. An empty string is the signal for silence along this path: a
 * code outside the table and a code listed with an empty text both end in no box.
 */
#include "formats/files/LXFileError.h"

#include <wx/msgdlg.h>

#include "ground/platform/LXUserDialogs.h"

namespace {

// Both strings go straight into wxString::FromUTF8, so a row without a label or text holds "" and
// not a null pointer.
struct CodeText {
    LXFileError code;
    const char* name;
    const char* text;
};

// Codes 3, 11, 16, 47 and 100 are failures too: they carry a text so that the user is told
// that something went wrong instead of seeing nothing. Code 15 is no failure and stays silent.
const CodeText kCodes[] = {
    {LXFE_FILE_TYPE, "File Type", "File type error"},
    {LXFE_FILE_VERSION, "File Version", "Version error"},
    {LXFE_TAG_COUNT, "Tag Count", "No directory entries"},
    {LXFE_COMPRESSION, "Compression", "Compression error"},
    {LXFE_FILE_FORMAT, "File Format", "Format error"},
    {LXFE_FILE_BUFFER, "File Buffer", "Buffer/memory error"},
    {LXFE_FILE_PLANES, "File Planes", "Planes error"},
    {LXFE_FILE_SAMPLES, "File Samples", "Samples error"},
    {LXFE_FILE_BYTES, "File Bytes", "Bytes error"},
    {LXFE_FILE_ZEPH, "File Zeph", "Zeph-data error"},
    {LXFE_FILE_DATA, "File Data", "File data error"},
    {LXFE_NO_PARAMETER_DATA, "No parameter data in header.", ""},
    {LXFE_FOREIGN_DNG, "", ""},
    {LXFE_CONVERSION, "", "Conversion error"},
    {LXFE_FILE_CREATE, "File Create", "Error on creation"},
    {LXFE_FILE_OPEN, "File Open", "Error on opening"},
    {LXFE_HEADER_READ, "File Header Read", "Error on reading header"},
    {LXFE_PICTURE_READ, "File Picture Read", "Error on reading picture"},
    {LXFE_HEADER_WRITE, "File Header Write", "Error on writing header"},
    {LXFE_PICTURE_WRITE, "File Picture Write", "Error on writing picture"},
    {LXFE_FILE_EXISTS, "File Does Not Exists", "File already exists"},
    {LXFE_DISK_SPACE, "File Disk Space", "Not enough diskspace"},
    {LXFE_FILE_SIZE, "File Size Invalid", "File size invalid"},
    {LXFE_TILE_DATA, "", "Damaged picture data"},
};

// Linear search in which the first matching row wins. Null means the code is not listed, as with
// LXFE_OK, so callers must test the result.
const CodeText* Find(LXFileError code)
{
    for (const CodeText& c : kCodes)
        if (c.code == code)
            return &c;
    return nullptr;
}

}  // namespace

wxString LXFileErrorName(LXFileError code)
{
    const CodeText* c = Find(code);
    return c ? wxString::FromUTF8(c->name) : wxString();
}

wxString LXFileErrorText(LXFileError code)
{
    const CodeText* c = Find(code);
    return c ? wxString::FromUTF8(c->text) : wxString();
}

wxString LXFileErrorMessage(LXFileError code, const wxString& detail)
{
    const wxString text = LXFileErrorText(code);
    // The detail is dropped together with a missing text; otherwise code 14 would show a bare
    // "(detail)". Code 39 with detail "a.tif" gives "Error on opening(a.tif)".
    if (text.empty())
        return wxString();
    return text + "(" + detail + ")";
}

void ShowFileError(LXFileError code, const wxString& caption, const wxString& detail)
{
    const wxString message = LXFileErrorMessage(code, detail);
    if (message.empty())
        return;
    LXMessageBox(message, caption, wxOK);
}
