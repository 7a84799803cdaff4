#pragma once

namespace pondra {

// A short tone: the X keyboard bell at the given pitch and length (the user's bell settings are put
// back afterwards); elsewhere the platform's plain beep.
void Beep(int hertz, int milliseconds);

} // namespace pondra
