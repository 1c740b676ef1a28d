#pragma once

// Hands a web address or a file to the desktop, and starts programs as
// processes of their own. Neither waits for what it started.

#include <functional>
#include <string>
#include <utility>

namespace vrk {

// Opening an address, or starting a program.
enum TShellAction { saOpenUrl, saStartProgram };

// What was asked of the desktop's handler: an address or a program and its parameters.
struct TShellRequest {
  // What is asked.
  TShellAction Action = saOpenUrl;
  std::string Target;      // the address, or the program's path or name
  std::string Parameters;  // command line of a program (double quotes group words)
};

// ErrorNumber is 0 on success, else an errno value (ENOENT: no such program,
// or no program set up to open the address; EACCES: not executable; EIO: the
// system refused, or there is no desktop).
struct TShellResult {
  // 0, or the errno value of the failure.
  int ErrorNumber = 0;
  // Whether the request succeeded.
  bool Succeeded() const { return ErrorNumber == 0; }
};

// Opens an address ("https://...", "file:///...") with the desktop's handler
// for its kind.
TShellResult ShellOpenUrl(const std::string& url);
// Starts a program (a path, or a name searched along PATH) detached from this
// process, with the parameters split as a shell would split them.
TShellResult ShellStartProgram(const std::string& program, const std::string& parameters);
// A path to an executable file, or a name that PATH finds one for.
bool IsProgram(const std::string& name);

// Answers every request in place of the desktop while a hook is set; returns
// the hook set before. Without a hook on the offscreen platform an address is
// not opened (there is no desktop) and the request fails with EIO; programs
// are started.
using TShellHook = std::function<TShellResult(const TShellRequest& request)>;
// Answers every request (tests) instead of the desktop; returns the previous hook.
TShellHook SetShellHook(TShellHook hook);

// Catches requests to the desktop's handler while it lives (for tests).
class TShellHookScope {
public:
  // Puts hook in force until the scope ends.
  explicit TShellHookScope(TShellHook hook) : previous_(SetShellHook(std::move(hook))) {}
  ~TShellHookScope() { SetShellHook(std::move(previous_)); }
  TShellHookScope(const TShellHookScope&) = delete;
  TShellHookScope& operator=(const TShellHookScope&) = delete;

private:
  TShellHook previous_;
};

}  // namespace vrk
