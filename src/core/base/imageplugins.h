#pragma once

// Loads Qt's image format plugins on the calling thread, the first time only. Whatever hands
// pictures to a thread of its own calls it first, on the main thread. The first picture that
// any thread of a run reads or writes has Qt look through its image format plugins, and on
// Windows it loads each plugin's DLL to read its keys. A run whose plugins another thread loaded
// does not end under Wine: after main has returned, its last thread hangs in the system's exit.
void loadImagePluginsHere();
