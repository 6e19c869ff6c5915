// The program's built-in resource table: the art, the default texts and the
// application records, complete and read-only when first returned. main()
// registers it as BResources::Application() for the kit.
#pragma once

#include <storage/Resources.h>

BResources* ApplicationResources();
