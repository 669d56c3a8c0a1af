#pragma once
// The commands of one wheel of the wheel table (GUI thread): each returns false, with the reason
// in the error log, when the wheel number is not in the table, a step failed or the wheel did not
// become ready. A failure after the wheel was moved marks its position unknown; a home or a turn
// that worked keeps the wheel's position.

bool LXWheelCheck(int wheel);
bool LXWheelHome(int wheel, bool wait);
// A wheel whose position is unknown is homed first.
bool LXWheelTurn(int wheel, bool wait);
