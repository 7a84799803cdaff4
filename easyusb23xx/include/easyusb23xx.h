#pragma once

// The force gauge's USB transfer library. C linkage; the gauge program links it at load time.
//
// Channels: 0 acknowledgement in, 1 command byte out, 2 status frame in, 3 parameter block out.
// Every call returns within its time-out (plus the time to connect once). The backend is chosen by the
// environment variable EASYUSB23XX (see README). When a call fails because the gauge could not be opened,
// errno tells why: ENODEV (no gauge with the ids), EACCES (there, but this user may not open it), EBUSY
// (another program holds it).

#ifdef __cplusplus
extern "C" {
#endif

// Writes `count` bytes on `channel`. Returns the number of bytes written; 0 when nothing could be written.
int WriteData23xx(int channel, const unsigned char* bytes, int count, int timeout_ms);

// Reads at most `max` bytes from `channel` into `buffer`. Returns -1 on failure, else the number read.
int ReadData23xx(int channel, unsigned char* buffer, int max, int timeout_ms);

#ifdef __cplusplus
}
#endif
