// Facts about the framework the product is built on.
#pragma once

#include <string>

namespace com::dravix::products::vestrel {

// Shown in the pages and written in the fix log as the engine version.
std::string getFrameworkVersion();
// Where users report problems; named in unexpected-error texts.
std::string getBugReportAddress();

}  // namespace com::dravix::products::vestrel
