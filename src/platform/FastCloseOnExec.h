#pragma once

// Marks every descriptor above the standard three close-on-exec in one system call, where
// the system has one. False where it has none or refuses, so that the caller goes through
// the descriptors one by one. Async-signal-safe: it runs between fork and exec.
bool MarkAboveStandardCloseOnExec();
