#pragma once
// Points the client library at the sandbox server that ctest started: its
// socket, and its TCP port for the tests that connect over the network.
// Every test program's main calls it first.
namespace morvane::test {

void useSandboxServer();

} // namespace morvane::test
