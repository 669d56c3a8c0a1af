// The older strip reader: header of TIFF, DNG and ".zep" files and their uncompressed strips.

#include "files/LXFile_Tiff.h"

// Not yet supported: these readers are being written; until then they refuse every file.
LXFileError LXtiffFile::ReadHeader(LXpicture&, LXheader&) { return LXFE_COMPRESSION; }
LXFileError LXtiffFile::ReadStrips(LXpicture&, LXheader&, LXimage&) { return LXFE_COMPRESSION; }
LXFileError LXtiffFile::ReadRawRows(const wxString&, const LXheader&, std::uint16_t*, std::size_t)
{
    return LXFE_COMPRESSION;
}
LXFileError LXtiffFile::ReadDevelopedPicture(const LXheader&, LXimage&, bool) { return LXFE_COMPRESSION; }
LXFileError LXtiffFile::ReadFileBlock(const wxString&, void*, std::int64_t, std::size_t) { return LXFE_COMPRESSION; }
LXFileError LXtiffFile::ReadDataStart(const wxString&, void*, std::size_t) { return LXFE_COMPRESSION; }
