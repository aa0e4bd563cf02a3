// The boundary of every event handler (creation, drop, menu command, timer
// tick): the one place where platform errors are caught.
#pragma once

#include <functional>

#include "state/app.h"

namespace parvonel {

// Runs `handler`. A PlatformError (or any other std::exception) ends it and
// shows the error box with the error's text, a full stop added when the
// text does not end in one. Returns false when an error box was shown.
bool RunEvent(App& app, const std::function<void()>& handler);

}  // namespace parvonel
