// OpenSSL's error queue as text for our messages.
#include "encryption/pki/OpenSslHandles.h"

#include <openssl/err.h>

namespace encryption::pki {

std::string openSslError() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "unknown error";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

}  // namespace encryption::pki
