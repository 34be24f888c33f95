/*
 * Checks at compile time that enumerations and set values keep their stored sizes.
 */
#include "types_Harnwell.h"

static_assert(sizeof(TOSVerType) == 1 && sizeof(TRegistryRoot) == 1 && sizeof(THnwlFileAttributes) == 1,
              "one-byte enumerations");
static_assert(oswinXP < 16 && hfaTemporary < 16, "the kit's sets fit in two bytes");
