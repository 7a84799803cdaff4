#include "jet/fenmark_template.h"

#include "jet/error.h"

namespace jet {

void createFenmarkTemplate(const std::filesystem::path&) { throw Error(ErrorKind::Unsupported, "not yet"); }

} // namespace jet
