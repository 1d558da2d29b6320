#pragma once
// The process holds the passwords of its connections in memory: it leaves
// no core file behind for anyone to read them from.

namespace morvane {

// No core file, whatever the shell's limit or the system's core handler;
// true when both settings took.
bool keepOutOfCoreFiles();

} // namespace morvane
