// The browser keeps the data folder in memory; the page mounts it on
// IndexedDB and copies the stored files in before the game starts (web/). This
// copies changes out again: after a frame that replaced or removed a file,
// and now and then for files that grow by appending (analytics, a log), so a
// closed tab loses at most the last frame's writes.
#pragma once

namespace engine {

class Log;

// Called once a frame; starts a copy when something changed and none is
// running (one that is running is followed by another when it ends).
void PersistDataFolderIfChanged(Log& log);

}  // namespace engine
