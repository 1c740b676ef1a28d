#pragma once

namespace vrk {

// Prepares the process for the suite: a fixed C numeric locale for the C
// library (Qt would otherwise take it from the environment) and, when none
// exists yet, the GUI application object. Safe to call more than once.
// Without a display to show windows on (and no headless platform chosen) it
// ends the program with a one-line message saying how to run headless.
void InitPlatform(int& argc, char** argv);

// Destroys the application object that InitPlatform created, if any. A
// program may leave it out: that object is then destroyed as main returns,
// before the objects of static storage.
void ShutdownPlatform();

}  // namespace vrk
