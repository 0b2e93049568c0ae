// The framework's version and problem-report address.
#include "cpp/com/dravix/products/vestrel/Framework.h"

namespace com::dravix::products::vestrel {

std::string getFrameworkVersion() { return "0.038b"; }

std::string getBugReportAddress() { return "vestrel-bugs@dravix.example"; }

}  // namespace com::dravix::products::vestrel
