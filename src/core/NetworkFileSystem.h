#pragma once

#include <string>

// Whether dir lies on a file system shared between hosts, which share no memory: the
// store's write-ahead log cannot be used there. True when it cannot be told.
bool OnNetworkFileSystem(const std::string& dir);
