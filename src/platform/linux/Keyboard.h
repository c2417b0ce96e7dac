#pragma once
// The key prompt's keyboard: a terminal on standard input, read in non-canonical mode.
#include <functional>

/// True when standard input is a terminal (someone can press a key).
bool StdinIsTerminal();

/// Waits until a key is pressed on standard input: non-canonical, no echo, a look every
/// 10 ms. Keys typed earlier do not count, and the key pressed is taken from the input so
/// that it never reaches the shell. The terminal's mode is restored afterwards, and also when
/// SIGINT, SIGTERM, SIGHUP or SIGQUIT end the wait. Returns at once when stdin is not a
/// terminal. `eachPoll` runs between looks (the console acts on stops and resizes there).
void WaitForKeyPress(const std::function<void()>& eachPoll = {});

/// The same on terminal `fd`; false when `fd` is not a terminal or hung up before a key. When
/// the run already holds the terminal's mode (InputMode), the mode is left to it.
bool WaitForKeyPressOn(int fd, const std::function<void()>& eachPoll = {});
