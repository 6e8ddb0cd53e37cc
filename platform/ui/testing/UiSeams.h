#pragma once

// Where a test reaches inside the toolkit. The toolkit defines them; only its
// own sources and tests (through platform/testing/Seams.h) include this.

namespace platform::ui {

// Forgets the application's scenes, windows, state and records, so each test
// starts alike.
void resetApplicationForTesting();

// Puts the main screen back as it starts: not captured.
void resetScreenForTesting();

} // namespace platform::ui
