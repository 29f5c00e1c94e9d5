/*
 * Runs an XSMP session manager in a forked child and talks to it over two pipes. The constructor
 * forks; the child serves through libSM and libICE, and the parent takes the child's first line as
 * the address it listens on. For each logout the parent writes one command byte to the commands
 * pipe. The child's callbacks write one line per answer from the program to the heard pipe, which
 * nextHeard reads without waiting and splits into lines. The destructor closes the commands pipe,
 * which ends the child's loop, and then reaps the child.
 */
#include "test_session_manager.h"

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace sorv::test {
namespace {

// The child's side: what it tells the test, and the one program it serves.
int heardOut = -1;
// The connection that registered last. A logout goes only to it, and closeConnection clears it
// when that connection closes.
SmsConn client = nullptr;

void say(const std::string& line) {
  const std::string text = line + "\n";
  // A short write means the test can no longer hear the child, so the child leaves at once; _exit
  // skips the exit handlers it inherited from the parent through the fork.
  if (::write(heardOut, text.data(), text.size()) != static_cast<ssize_t>(text.size())) ::_exit(3);
}

// Accepts every host. It serves both as SmsInitialize's authentication check and as each
// listener's host-based check.
Bool anyHost(char*) { return True; }

Status registerClient(SmsConn connection, SmPointer, char*) {
  client = connection;
  char* id = SmsGenerateClientID(connection);
  // Without a network address libSM makes no id; any unique string will do.
  static char fallback[] = "1sorvtest0000000000000000000000";
  SmsRegisterClientReply(connection, id != nullptr ? id : fallback);
  // An id of null frees nothing, and the static fallback is never passed to free.
  std::free(id);
  return 1;
}

void interactRequest(SmsConn connection, SmPointer, int) {
  say("interact-request");
  // The interaction is granted as soon as it is asked for.
  SmsInteract(connection);
}

void interactDone(SmsConn, SmPointer, Bool cancelShutdown) {
  say(cancelShutdown ? "interact-done cancel" : "interact-done go on");
}

void saveYourselfDone(SmsConn connection, SmPointer, Bool success) {
  // These lines are what nextHeard hands the test, one per answer.
  say(success ? "save-done success" : "save-done failure");
  // The logout ends here: the program stays, for the next case.
  SmsShutdownCancelled(connection);
}

// A save the program asks for itself is ignored; only a command from the test starts a logout.
void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
void phase2Request(SmsConn connection, SmPointer) { SmsSaveYourselfPhase2(connection); }
void closeConnection(SmsConn connection, SmPointer, int count, char** reasons) {
  // The reasons are handed to the callback, which must free them.
  SmFreeReasons(count, reasons);
  if (connection == client) client = nullptr;
  SmsCleanUp(connection);
}
void setProperties(SmsConn, SmPointer, int count, SmProp** properties) {
  // Properties are not kept; each one and the array that holds them are freed.
  for (int i = 0; i < count; ++i) SmFreeProperty(properties[i]);
  std::free(properties);
}
void deleteProperties(SmsConn, SmPointer, int count, char** names) { SmFreeReasons(count, names); }
void getProperties(SmsConn connection, SmPointer) { SmsReturnProperties(connection, 0, nullptr); }

// libSM calls this once for each new client. The mask names each callback set below, and returning
// 1 accepts the client.
Status newClient(SmsConn, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**) {
  *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
          SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
          SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
          SmsGetPropertiesProcMask;
  callbacks->register_client.callback = registerClient;
  callbacks->interact_request.callback = interactRequest;
  callbacks->interact_done.callback = interactDone;
  callbacks->save_yourself_request.callback = saveYourselfRequest;
  callbacks->save_yourself_phase2_request.callback = phase2Request;
  callbacks->save_yourself_done.callback = saveYourselfDone;
  callbacks->close_connection.callback = closeConnection;
  callbacks->set_properties.callback = setProperties;
  callbacks->delete_properties.callback = deleteProperties;
  callbacks->get_properties.callback = getProperties;
  return 1;
}

// A connection that broke is dropped below; libICE's default would exit.
void ignoreBrokenConnection(IceConn) {}

// Serves until the test closes `commands`: 'a' starts a logout that lets the
// program interact, 'n' one that does not.
[[noreturn]] void serve(int commands) {
  IceSetIOErrorHandler(ignoreBrokenConnection);
  char error[256] = {};
  // A failure to start goes to the test as a line that begins with "error", which the constructor
  // treats as failure.
  if (!SmsInitialize("sorv-test", "1", newClient, nullptr, anyHost, sizeof error, error)) {
    say(std::string("error ") + error);
    ::_exit(2);
  }
  int count = 0;
  IceListenObj* listening = nullptr;
  if (!IceListenForConnections(&count, &listening, sizeof error, error)) {
    say(std::string("error ") + error);
    ::_exit(2);
  }
  for (int i = 0; i < count; ++i) IceSetHostBasedAuthProc(listening[i], anyHost);
  // The network ids of all listeners are joined into one string, the form SESSION_MANAGER takes.
  // It is the first line the parent reads.
  char* address = IceComposeNetworkIdList(count, listening);
  say(address);
  std::free(address);

  std::vector<IceConn> connections;
  for (;;) {
    // The poll list is built again on every turn. Slot 0 is the commands pipe, then one slot per
    // listener, then one per open connection in the order of connections; the indices below rely
    // on this order.
    std::vector<pollfd> watched{{commands, POLLIN, 0}};
    for (int i = 0; i < count; ++i) watched.push_back({IceGetListenConnectionNumber(listening[i]), POLLIN, 0});
    for (IceConn connection : connections) watched.push_back({IceConnectionNumber(connection), POLLIN, 0});
    // A failed poll, such as one a signal interrupts, is simply tried again.
    if (::poll(watched.data(), watched.size(), -1) < 0) continue;
    if (watched[0].revents != 0) {
      char command = 0;
      // Reading zero bytes means the test closed its end, so the loop ends and the child exits
      // with 0.
      if (::read(commands, &command, 1) != 1) break;
      if (client != nullptr) {
        // Shutdown True asks for a save as a logout would. The interact style follows the command
        // byte: 'a' allows any interaction and every other byte allows none.
        SmsSaveYourself(client, SmSaveBoth, True, command == 'a' ? SmInteractStyleAny : SmInteractStyleNone, False);
      } else {
        say("error no program registered");
      }
    }
    // The connections polled first: one accepted below joins the next poll.
    std::vector<IceConn> kept;
    for (std::size_t i = 0; i < connections.size(); ++i) {
      // Connection i sits after the command slot and the count listener slots. With 2 listeners,
      // for example, connection 0 is at slot 3.
      const bool ready = watched[1 + static_cast<std::size_t>(count) + i].revents != 0;
      // Only an I/O error closes and drops a connection; every other result keeps it.
      if (ready && IceProcessMessages(connections[i], nullptr, nullptr) == IceProcessMessagesIOError) {
        IceCloseConnection(connections[i]);
        continue;
      }
      kept.push_back(connections[i]);
    }
    connections = kept;
    for (int i = 0; i < count; ++i) {
      if (watched[1 + static_cast<std::size_t>(i)].revents == 0) continue;
      IceAcceptStatus status;
      // A failed accept adds nothing, and the listener stays in the poll list.
      if (IceConn connection = IceAcceptConnection(listening[i], &status); connection != nullptr) {
        connections.push_back(connection);
      }
    }
  }
  ::_exit(0);
}

}  // namespace

TestSessionManager::TestSessionManager() {
  int commands[2];
  int heard[2];
  if (::pipe(commands) != 0 || ::pipe(heard) != 0) throw std::runtime_error("pipe");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    ::close(commands[1]);
    ::close(heard[0]);
    heardOut = heard[1];
    serve(commands[0]);
  }
  ::close(commands[0]);
  ::close(heard[1]);
  commands_ = commands[1];
  heard_ = heard[0];
  // The first line is the address, once the manager listens.
  char c = 0;
  while (::read(heard_, &c, 1) == 1 && c != '\n') address_ += c;
  // A child that failed sends an "error" line. One that died sends nothing, which leaves address_
  // empty. Either case throws.
  if (address_.empty() || address_.rfind("error", 0) == 0) {
    throw std::runtime_error("the session manager did not start: " + address_);
  }
  ::fcntl(heard_, F_SETFL, ::fcntl(heard_, F_GETFL) | O_NONBLOCK);
}

// Closing the commands pipe first lets the child leave its loop, so waitpid can return. The heard
// pipe closes last, and any unread lines are dropped with it.
TestSessionManager::~TestSessionManager() {
  ::close(commands_);  // the manager ends when it reads the end
  ::waitpid(pid_, nullptr, 0);
  ::close(heard_);
}

void TestSessionManager::startLogout(bool mayInteract) {
  const char command = mayInteract ? 'a' : 'n';
  // One byte per logout. A failed write means the child has closed its end.
  if (::write(commands_, &command, 1) != 1) throw std::runtime_error("the session manager is gone");
}

std::string TestSessionManager::nextHeard() {
  char buffer[256];
  // Drains what the pipe holds right now. The non-blocking read stops the loop once the pipe is
  // empty, so a line split across reads waits in pending_.
  for (ssize_t got; (got = ::read(heard_, buffer, sizeof buffer)) > 0;) pending_.append(buffer, static_cast<std::size_t>(got));
  const std::size_t end = pending_.find('\n');
  // A partial line stays in pending_ until its newline arrives.
  if (end == std::string::npos) return "";
  std::string line = pending_.substr(0, end);
  pending_.erase(0, end + 1);
  return line;
}

}  // namespace sorv::test
