#include "engine.h"

namespace jet {

} // namespace jet
