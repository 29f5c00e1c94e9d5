// How both programs start: the command line first, then the display, then
// the window.
#pragma once

#include <QApplication>
#include <functional>
#include <string>

#include "start/command_line.h"

namespace sorv {

// Exit status when no graphical display can be opened.
inline constexpr int kNoDisplayStatus = 1;

// The part of a program that needs the display: builds the window, opens
// `file` (an absolute path, or empty when none was named) and runs the event
// loop; returns the exit status.
using WindowProgram = std::function<int(QApplication& app, const std::string& file)>;

// Answers --help and --version on standard output without opening any
// display. Otherwise, without a display the program cannot open, prints one
// line saying so on standard error and returns kNoDisplayStatus instead of
// letting Qt abort; a usage error is one line on standard error and
// kUsageErrorStatus. Otherwise builds the application, which takes Qt's own
// options such as -platform out of the arguments, and returns what `run`
// returns. TERM, HUP and INT then end the event loop in order (EndSignals):
// `run` returns endStatusOf(the signal) from QApplication::exec(), once the
// handler under way has finished, and nothing is asked.
int runProgram(int& argc, char** argv, const ProgramIdentity& program, const WindowProgram& run);

}  // namespace sorv
