// Runs a piece of a test in a child process without the superuser's rights, so
// that folder permissions bind even when the tests run as root.
#pragma once

#include <functional>
#include <string>

namespace kelvo::test {

// The user id the child takes when the tests run as root.
inline constexpr unsigned kUnprivilegedId = 65534;

// Forks, drops to kUnprivilegedId when running as root, runs `body` and
// returns what it returned ("" for success), or a line saying how the child
// died. Paths the body touches must be reachable by that user.
std::string RunUnprivileged(const std::function<std::string()>& body);

}  // namespace kelvo::test
