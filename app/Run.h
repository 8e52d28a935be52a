// Start-up and the life of the program: the definitions, the selection, the
// main frame and the event loop. Needs a QApplication and a CMessagePump.
#pragma once

// Returns the exit code: 1 after the frame was closed, 0 when it could not be made.
int Run();
