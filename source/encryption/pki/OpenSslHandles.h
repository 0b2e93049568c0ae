// Owners of OpenSSL objects: each released with its own free function when it goes.
#pragma once

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>

#include <memory>
#include <string>

namespace encryption::pki {

// Calls Free on the object it is handed; the free function is part of the owner's type,
// so an object cannot be handed to the wrong one.
template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* object) const noexcept {
    Free(object);
  }
};

template <class T, auto Free>
using OpenSslOwner = std::unique_ptr<T, FreeWith<Free>>;

using BigNumber = OpenSslOwner<BIGNUM, BN_free>;
using BigNumberContext = OpenSslOwner<BN_CTX, BN_CTX_free>;
using Bio = OpenSslOwner<BIO, BIO_free_all>;
using DigestContext = OpenSslOwner<EVP_MD_CTX, EVP_MD_CTX_free>;
using Digest = OpenSslOwner<EVP_MD, EVP_MD_free>;
using Key = OpenSslOwner<EVP_PKEY, EVP_PKEY_free>;
using KeyContext = OpenSslOwner<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;

// The text of OpenSSL's oldest queued error, or "unknown error"; empties the queue.
std::string openSslError();

}  // namespace encryption::pki
