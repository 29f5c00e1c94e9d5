// A desktop session manager of the tests' own, speaking XSMP from a child
// process: it registers the program's connection, asks it to save itself as
// a logout would, grants every request to talk to the user at once, and
// tells the test each answer the program gave.
#pragma once

#include <sys/types.h>

#include <string>

namespace sorv::test {

class TestSessionManager {
 public:
  // Forks the manager and waits until it listens. Call before the
  // QGuiApplication exists: Qt connects to the manager as it starts.
  TestSessionManager();
  ~TestSessionManager();
  TestSessionManager(const TestSessionManager&) = delete;
  TestSessionManager& operator=(const TestSessionManager&) = delete;

  // The value of SESSION_MANAGER that leads to this manager.
  const std::string& address() const { return address_; }

  // Asks every registered program to save itself for a logout, letting it
  // talk to the user when `mayInteract`. After the program's answer the
  // manager cancels the logout, so the program goes on running.
  void startLogout(bool mayInteract);

  // The next thing the manager heard, without waiting: "interact-request",
  // "interact-done cancel" or "interact-done go on", "save-done success" or
  // "save-done failure"; empty when nothing more came yet.
  std::string nextHeard();

 private:
  pid_t pid_ = -1;
  int commands_ = -1;  // to the manager
  int heard_ = -1;     // from the manager, not blocking
  std::string address_;
  std::string pending_;
};

}  // namespace sorv::test
