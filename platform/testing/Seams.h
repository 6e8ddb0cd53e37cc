#pragma once

// The places where a test reaches inside the platform: outputs it captures,
// failures it injects and shared state it puts back between tests. Each area
// declares its own in its testing/ folder and defines them; only tests and
// their helpers include this.

#include "platform/bluez/testing/BluezSeams.h"
#include "platform/foundation/testing/FoundationSeams.h"
#include "platform/oidc/testing/OidcSeams.h"
#include "platform/persistence/testing/PersistenceSeams.h"
#include "platform/security/testing/SecuritySeams.h"
#include "platform/ui/testing/UiSeams.h"
