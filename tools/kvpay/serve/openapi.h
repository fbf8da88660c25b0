// The service's OpenAPI 3.0 document. The schemas of a claim and of a
// priced row are generated from the layout description (every column with
// its kind, width and scale), so the document cannot drift from the code.
#pragma once

#include <string>

namespace kvpay::serve {

std::string openapi_json();

}  // namespace kvpay::serve
