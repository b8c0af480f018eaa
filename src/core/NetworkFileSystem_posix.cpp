#include "NetworkFileSystem.h"

// POSIX has no portable way to tell a network file system; taking every one for such only
// costs the write-ahead log's speed.
bool OnNetworkFileSystem(const std::string&) { return true; }
