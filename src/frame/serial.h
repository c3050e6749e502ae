// The serial output link: text sent to a connected computer; the general log's port. Not
// built yet: the sender only writes what it was given to the trace, and the other routines
// are placeholders that leave a "stub" line in the trace.
#pragma once

namespace frame {

// Start-up of the serial output; the general log's port freed at shutdown.
void SerialOutputInit();
void LogPortFree();
// Sends count bytes to the connected computer; with owned set the scratch buffer is taken
// over (given back here). 1 when sent.
int SendToHost(char* data, int count, int owned);

// Text to the connected computer: a run of plain text (OUTPUT-MARKER), and the rest of a
// message for the computer kind (which: 0 IBM, 1 Mac).
void HostSendText(const char* text, int length);
void HostSendMessage(const char* text, int length, int which);

}  // namespace frame
