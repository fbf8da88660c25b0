#include "serve/tls_settings.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <boost/system/system_error.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kvpay::serve {
namespace {

namespace ssl = boost::asio::ssl;

// Why a file that OpenSSL refused cannot be used: it cannot be read, or
// it does not hold what: OpenSSL's reason (the error's code) in brackets.
std::string refusal(const boost::system::system_error& e, const std::string& file,
                    const std::string& what) {
  const auto code = static_cast<unsigned long>(e.code().value());
  ERR_clear_error();
  if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
    std::fclose(f);
  } else {
    return std::string("cannot read it: ") + std::strerror(errno);
  }
  if (ERR_GET_REASON(code) == X509_R_KEY_VALUES_MISMATCH) return "not the key of the certificate";
  const char* why = code != 0 ? ERR_reason_error_string(code) : nullptr;
  return "not " + what + (why != nullptr ? std::string(" (") + why + ")" : std::string());
}

// A key readable by group or others is worth a word, not a refusal: the
// operator may mean it (a group the service runs in).
std::string open_key_warning(const std::string& key_file) {
  struct stat st {};
  if (::stat(key_file.c_str(), &st) != 0 || (st.st_mode & (S_IRGRP | S_IROTH)) == 0) return {};
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  return std::string("warning: --tls-key ") + key_file + " is readable by " +
         ((st.st_mode & S_IROTH) != 0 ? "others" : "its group") + " (mode " + mode +
         "); chmod 600 it to keep the key private";
}

}  // namespace

TlsSettings load_tls_settings(const std::string& cert_file, const std::string& key_file) {
  TlsSettings out;
  auto context = std::make_unique<ssl::context>(ssl::context::tls_server);
  SSL_CTX* native = context->native_handle();
  SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
  context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                       ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 |
                       ssl::context::single_dh_use);
  try {
    context->use_certificate_chain_file(cert_file);
  } catch (const boost::system::system_error& e) {
    out.error = "--tls-cert " + cert_file + ": " + refusal(e, cert_file, "a PEM certificate chain");
    return out;
  }
  try {
    context->use_private_key_file(key_file, ssl::context::pem);
  } catch (const boost::system::system_error& e) {
    out.error = "--tls-key " + key_file + ": " + refusal(e, key_file, "a PEM private key");
    return out;
  }
  if (SSL_CTX_check_private_key(native) != 1) {
    ERR_clear_error();
    out.error = "--tls-key " + key_file + ": not the key of the certificate";
    return out;
  }
  out.warning = open_key_warning(key_file);
  out.context = std::move(context);
  return out;
}

}  // namespace kvpay::serve
