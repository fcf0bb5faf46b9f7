// version.cpp: orvith::version, the version the programs' --version prints.
#include "orvith/orvith.h"

namespace orvith {

const char* version() { return ORVITH_VERSION; }

}  // namespace orvith
