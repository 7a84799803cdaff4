#include "engine.h"

namespace jet {

CheckReport Database::Impl::check() { return {}; }

} // namespace jet
