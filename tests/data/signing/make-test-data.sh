#!/usr/bin/env bash
# Remakes the signing test data with the openssl command and shell tools only, so that
# the tests compare our code with an independent implementation. Test keys only: never
# use them for anything else. Usage: tests/data/signing/make-test-data.sh
set -euo pipefail
cd "$(dirname "$0")"

reverse_bytes() { xxd -p -c1 | tac | xxd -p -r; }
le32() { printf "%08x" "$1" | sed 's/\(..\)\(..\)\(..\)\(..\)/\4\3\2\1/' | xxd -p -r; }

openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out test-private-key.pem 2>/dev/null

# PUBLICKEYBLOB: PUBLICKEYBLOB, version 2, reserved, CALG_RSA_KEYX; "RSA1", bit length,
# exponent; modulus least significant byte first.
modulus=$(openssl rsa -in test-private-key.pem -noout -modulus | cut -d= -f2)
{
  printf '\x06\x02\x00\x00\x00\xa4\x00\x00RSA1'
  le32 2048
  le32 65537
  echo "$modulus" | xxd -p -r | reverse_bytes
} > test-publickey.dat

# The signature of test-definitions.xml, reversed into CryptoAPI order, in the
# sixteen-line signature text.
digest=$(openssl dgst -sha1 -binary test-definitions.xml | base64 -w0)
value=$(openssl dgst -sha1 -sign test-private-key.pem test-definitions.xml | reverse_bytes | base64 -w0)
cat > test-definitions-sig.xml <<SIG
<?xml version="1.0" ?>
<Signature xmlns="http://www.w3.org/2000/09/xmldsig#">
  <SignedInfo>
    <CanonicalizationMethod Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/>
    <SignatureMethod Algorithm="http://www.w3.org/2000/09/xmldsig#rsa-sha1"/>
    <Reference URI="test-definitions.xml">
      <Transforms>
        <Transform Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/>
      </Transforms>
      <DigestMethod Algorithm="http://www.w3.org/2000/09/xmldsig#sha1"/>
      <DigestValue>$digest</DigestValue>
    </Reference>
  </SignedInfo>

  <SignatureValue>$value</SignatureValue>
</Signature>
SIG
