// The service's TLS settings from a certificate chain and its private key
// (PEM files): TLS 1.2 and 1.3 only.
#pragma once

#include <boost/asio/ssl/context.hpp>
#include <memory>
#include <string>

namespace kvpay::serve {

struct TlsSettings {
  std::unique_ptr<boost::asio::ssl::context> context;  // null when the files cannot be used
  std::string error;    // why they cannot be used, naming the option and the file
  std::string warning;  // the key file is open to others; empty when it is not
};

TlsSettings load_tls_settings(const std::string& cert_file, const std::string& key_file);

}  // namespace kvpay::serve
