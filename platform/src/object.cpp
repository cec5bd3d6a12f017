/*
 * Gives TObject's Compare a default that ranks any two objects equal.
 */
#include "platform/object.h"

int TObject::Compare(const TObject&) const { return 0; }
