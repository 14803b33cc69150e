// The image's entry: AcpiFixupEntryPoint (AcpiFixupEntry.cpp) is called by the generated entry.
#include "SocAcpiFixup.h"
