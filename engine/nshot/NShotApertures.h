#pragma once
// Aperture of a shot. A table's f-stop code counts tenths of a stop from the first full stop the
// attached lens offers, (widest index / 10) x 10 in the f-number list; the lens is set in tenths
// of a stop from its own widest aperture. One mapping serves the editor, the run and the
// picture's record, so that the f-number shown is the one the lens is set to and the file states.
// lensMin and lensMax are the f-number list indices of the lens's widest and narrowest apertures.
//
// The f-number list index of code, kept within the lens's range (a code below the lens's widest
// aperture is taken at it, one beyond its narrowest at that).
int LXFStopIndex(int code, int lensMin, int lensMax);
// The aperture position the lens is sent for code: its index counted from the lens's widest.
int LXFStopAperture(int code, int lensMin, int lensMax);
// The aperture position of the lens's narrowest aperture: the lens takes positions 0 (its widest)
// to this one, the f-number shown for position p being entry lensMin + p of the list.
int LXNarrowestAperture(int lensMin, int lensMax);
// A position kept within the lens's range.
int LXLensAperture(int position, int lensMin, int lensMax);
