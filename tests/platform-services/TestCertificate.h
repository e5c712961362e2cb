/*
 * Builds an EC key and a certificate signed with that same key in memory, and hands both back as
 * PEM text. makeTestCertificate fills in the certificate, signs it, then writes it and the key
 * into memory BIOs, which bioText copies into strings. Nothing touches the disk, and the OpenSSL
 * objects are released on return.
 */
#pragma once
// A throw-away self-signed certificate (EC P-256) for a test's TLS server, naming the given subject
// alternative names ("IP:127.0.0.1", "DNS:rummy.test").

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <memory>
#include <string>

namespace rummy::platform::testing {

struct TestCertificate {
  std::string certificatePem;
  std::string privateKeyPem;
};

// BIO_get_mem_data yields a pointer into the BIO's own buffer, without a closing NUL; the copy by
// size lets the text outlive the BIO.
inline std::string bioText(BIO* bio) {
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(size));
}

inline TestCertificate makeTestCertificate(const std::string& subjectAltNames) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), X509_free);
  // The version field counts from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(certificate.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
  // Valid from an hour ago until an hour from now, which tolerates small clock differences.
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 3600);
  X509_set_pubkey(certificate.get(), key.get());
  X509_NAME* name = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("rummy test"),
                             -1, -1, 0);
  // Issuer equals subject, as a self-signed certificate requires.
  X509_set_issuer_name(certificate.get(), name);
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, certificate.get(), certificate.get(), nullptr, nullptr, 0);
  for (auto [nid, value] : {std::pair{NID_subject_alt_name, subjectAltNames.c_str()},
                            std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    // The null configuration suffices because both values are written out in full.
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    // X509_add_ext stores a copy, at the end for -1, so the extension is still ours to free.
    X509_add_ext(certificate.get(), extension, -1);
    X509_EXTENSION_free(extension);
  }
  // The signature covers the fields and extensions set above, so signing comes last.
  X509_sign(certificate.get(), key.get(), EVP_sha256());

  TestCertificate result;
  std::unique_ptr<BIO, decltype(&BIO_free)> certificateText(BIO_new(BIO_s_mem()), BIO_free);
  PEM_write_bio_X509(certificateText.get(), certificate.get());
  result.certificatePem = bioText(certificateText.get());
  std::unique_ptr<BIO, decltype(&BIO_free)> keyText(BIO_new(BIO_s_mem()), BIO_free);
  // No cipher is given, so the key is written unencrypted and loads without a password.
  PEM_write_bio_PrivateKey(keyText.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  result.privateKeyPem = bioText(keyText.get());
  return result;
}

}  // namespace rummy::platform::testing
