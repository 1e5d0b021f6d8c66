// The game's side of the web page (web/shell.html): runs the application in the browser's display
// callbacks and hands the page what it needs: each trace line (the page prints it on the console
// when asked, flushes the settings to the browser's storage after each save and sorts the
// benchmark's figures by screen), each step's cost while benchmarking, and the end of the game.
// Built into the WebAssembly program only.
#pragma once

#include <functional>

namespace Framework {
class Application;
}

namespace Web {

// Runs `app` (set up by the entry point) in the page; `onEnd` gets the exit code when the loop
// has ended and the kit is shut down, before the page is told. Returns at once.
void RunInPage(Framework::Application& app, std::function<void(int)> onEnd);

// Tells the page that the program ended with `code` before its run began (a bad option, a replay
// it cannot read): the page shows that it stopped, as after any end.
void EndBeforeStart(int code);

} // namespace Web
