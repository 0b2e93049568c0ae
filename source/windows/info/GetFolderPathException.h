// Failure to find a shell folder such as the user's documents.
#pragma once

#include "exceptions/Exception.h"

namespace windows::info {

class GetFolderPathException : public exceptions::BasicException {
 public:
  using BasicException::BasicException;
};

}  // namespace windows::info
