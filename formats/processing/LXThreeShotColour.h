#pragma once
// The colour description of a three-shot picture as its shots were taken: three frames of a
// monochrome back, each through one filter of the back's set and each with its own exposure.

#include "ground/records/PMTRS_STX.h"

// What a shot's exposure gives its plane: the time in seconds over the f-number squared (the
// time alone where no f-number is known); 0 when the time is not above 0.
double LXShotExposure(double seconds, double fNumber);

// Writes into a three-shot picture's record the colour of its planes as taken. The record's
// matrix (a monochrome back's is that of its filter set) turns planes taken through the three
// filters at one exposure into colour and keeps their white neutral: the planes it keeps
// neutral, M^-1 (1, 1, 1), are the filters' responses to white at one exposure. A plane taken at
// another exposure holds its filter's response times that exposure. So the white point becomes
// the planes' white as taken (each filter's white times its shot's exposure, scaled to the old
// white point's largest value), and each column of the matrix is divided by its shot's exposure
// (relative to the longest), so that the develop, the previews and the raw readers (which read
// the two from the file) take every plane back to one exposure before the matrix applies: equal
// exposures render grey as grey, and so do exposures balanced by filter factors. False, with the
// record unchanged, when an exposure is not above 0 or the matrix keeps no white of three
// positive planes.
bool LXBalanceThreeShot(PMTRS_STX& record, const double exposure[3]);
