#pragma once
// Narrow text in fixed-size fields of stored records and device buffers.
//
// Text is written as UTF-8, cut at a character boundary so that it fits the field together with
// its terminating zero. Text is read as UTF-8 when the bytes are valid UTF-8, otherwise as
// Windows-1252 (what older stored files hold). Nothing here depends on the C locale.

#include <cstddef>
#include <string>

#include <wx/string.h>

// Encodes text as UTF-8 and cuts it to at most maxBytes bytes without splitting a character.
std::string LXToUtf8Cut(const wxString& text, std::size_t maxBytes);

// Writes text into field[0..size): UTF-8 cut to size - 1 bytes, a terminating zero, and zeros
// in the rest of the field. Returns false when the text had to be cut. size 0 writes nothing.
bool LXStoreNarrow(char* field, std::size_t size, const wxString& text);

template <std::size_t N>
bool LXStoreNarrow(char (&field)[N], const wxString& text)
{
    return LXStoreNarrow(field, N, text);
}

// Reads a zero-terminated text of at most size bytes (a field without a zero ends at size).
wxString LXLoadNarrow(const char* field, std::size_t size);

template <std::size_t N>
wxString LXLoadNarrow(const char (&field)[N])
{
    return LXLoadNarrow(field, N);
}

// Decodes bytes as UTF-8 when valid, else as Windows-1252.
wxString LXDecodeNarrow(const char* bytes, std::size_t length);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool LXIsValidUtf8(const char* bytes, std::size_t length);
