// Start-up and the life of the program: the definitions, the selection, the
// main frame and the event loop. Needs a QApplication and a CMessagePump.
#pragma once

#include <string>
#include <vector>

// Returns the exit code: 1 after the frame was closed, 0 when it could not be made.
int Run();
// The same, with the folders of definitions files to read beside the
// embedded definitions (DefinitionFolders() for Run()).
int Run(const std::vector<std::string>& definitionFolders);
