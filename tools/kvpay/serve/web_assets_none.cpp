// Linked when the web page is not built: the server then has no page, and
// every path other than its API answers 404.
#include "serve/web_assets.h"

namespace kvpay::web {

const Asset* find_asset(std::string_view) { return nullptr; }

}  // namespace kvpay::web
