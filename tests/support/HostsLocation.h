// Points the registry store in use at a HOSTS folder of the test's own.
#pragma once

#include <string>

namespace testing_support {

// Sets "DataBasePath" of the Tcpip parameters to directory (type REG_SZ, or REG_EXPAND_SZ
// when expand is set), creating the key when it is missing.
void setHostsDirectory(const std::string& directory, bool expand = false);

}  // namespace testing_support
