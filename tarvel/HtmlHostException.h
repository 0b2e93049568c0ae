// Failure of the dialog's HTML host: the document cannot be shown.
#pragma once

#include "exceptions/Exception.h"

namespace tarvel {

class HtmlHostException : public exceptions::BasicException {
 public:
  using BasicException::BasicException;
};

}  // namespace tarvel
