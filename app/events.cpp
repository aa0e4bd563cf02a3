#include "app/events.h"

#include <exception>
#include <new>

#include "base/byte_rules.h"

namespace parvonel {

namespace {

// An error can end an event with a text file still open; close them so the
// next event starts clean and no handle stays on the user's files.
void CloseTextFiles(RunState& rs) {
  rs.InFile.Abandon();
  rs.TmpFile.Abandon();
  rs.PartFile.Abandon();
}

}  // namespace

bool RunEvent(App& app, const std::function<void()>& handler) {
  std::string text;
  try {
    handler();
    return true;
  } catch (const PlatformError& e) {
    text = e.what();
  } catch (const std::bad_alloc&) {
    text = "Out of memory";
  } catch (const std::exception& e) {
    text = e.what();
  }
  CloseTextFiles(app.rs);
  app.pf.window.ShowError(WithFullStop(text));
  return false;
}

}  // namespace parvonel
